/*
 * Asks for the days, rates and limits of an interest run and keeps the entered texts in the
 * settings for the next time. The constructor builds the edits and fills them from the stored
 * texts; DoValidate refuses blank edits and dates that cannot be read, DoCommit stores the texts,
 * and Params turns them into dates and numbers. AskParams at the end ties the dialog to
 * TDM_Interests: it runs the dialog modally and hands the values over only when it was accepted.
 */
#include "accounts/activity/IntrSettings_f.h"
#include "core/Konstanty.h"
#include "core/Settings.h"
#include "framework/EditControls.h"
#include "platform/Exception.h"
#include "platform/registry/Registry.h"
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace {
const char* const Key = "Options\\Interests";

// Takes a comma or a point as the decimal sign: " 12,5 " gives 12.5. Text that is no number gives
// 0, a blank one too, so a missing value must be caught on the text, as DoValidate does.
double Number(const QLineEdit* e) { return e->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(); }
} // namespace

TIntrSettings::TIntrSettings(QWidget* parent) : TAk_dialog(parent)
{
    setObjectName(QStringLiteral("IntrSettings"));
    setWindowTitle(QString::fromUtf8("Výpočet úroků"));
    auto* grid = new QGridLayout(ClientArea());
    // The label takes its parent from the buddy, so one helper serves both the client area and the
    // group boxes.
    const auto label = [&](const QString& text, QWidget* buddy, QGridLayout* g, int row) {
        auto* l = new QLabel(text, buddy->parentWidget());
        l->setBuddy(buddy);
        g->addWidget(l, row, 0);
        g->addWidget(buddy, row, 1);
    };
    edtFirstDay = new TEditDate(ClientArea());
    edtFirstDay->setObjectName(QStringLiteral("edtFirstDay"));
    edtLastDay = new TEditDate(ClientArea());
    edtLastDay->setObjectName(QStringLiteral("edtLastDay"));
    label(QStringLiteral("Od"), edtFirstDay, grid, 0);
    label(QStringLiteral("Do"), edtLastDay, grid, 1);
    // rate and limit are references to the member pointers, so each call fills two members. The
    // prefix keeps the object names apart: "" gives edtRate, "Credit" gives edtCreditRate.
    const auto group = [&](const QString& title, QLineEdit*& rate, QLineEdit*& limit, const char* prefix, int row) {
        auto* box = new QGroupBox(title, ClientArea());
        auto* g = new QGridLayout(box);
        rate = new QLineEdit(box);
        rate->setObjectName(QStringLiteral("edt%1Rate").arg(QLatin1String(prefix)));
        // Whole percents only, from 0 to 100.
        rate->setValidator(new QIntValidator(0, 100, rate));
        limit = new QLineEdit(box);
        limit->setObjectName(QStringLiteral("edt%1Limit").arg(QLatin1String(prefix)));
        // A limit may be negative and has at most two decimals; the standard notation rules out
        // exponents such as 1e5.
        auto* v = new QDoubleValidator(-1e12, 1e12, 2, limit);
        v->setNotation(QDoubleValidator::StandardNotation);
        v->setLocale(QLocale::c());
        limit->setValidator(v);
        label(QString::fromUtf8("Úroková míra [%]"), rate, g, 0);
        label(QString::fromUtf8("Limit [Kč]"), limit, g, 1);
        grid->addWidget(box, row, 0, 1, 2);
    };
    group(QString::fromUtf8("Debetní úroky"), edtRate, edtLimit, "", 2);
    group(QString::fromUtf8("Kreditní úroky"), edtCreditRate, edtCreditLimit, "Credit", 3);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);

    try {
        TMainSettings settings;
        std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QString::fromLatin1(Key), false);
        // A missing key or a missing value gives an empty text, so that edit just stays blank.
        const auto read = [&](const char* name) {
            return key && key->ValueExists(QString::fromLatin1(name)) ? key->ReadString(QString::fromLatin1(name)) : QString();
        };
        edtFirstDay->setText(read("FirstDay"));
        edtLastDay->setText(read("LastDay"));
        edtRate->setText(read("Rate"));
        edtLimit->setText(read("Limit"));
        edtCreditRate->setText(read("CreditRate"));
        edtCreditLimit->setText(read("CreditLimit"));
    } catch (const std::exception&) {
        // no settings yet: empty edits
    }
}

TInterestParams TIntrSettings::Params() const
{
    TInterestParams p;
    p.FirstDay = edtFirstDay->GetDate();
    p.LastDay = edtLastDay->GetDate();
    p.Rate = Number(edtRate);
    p.Limit = Number(edtLimit);
    p.CreditRate = Number(edtCreditRate);
    p.CreditLimit = Number(edtCreditLimit);
    return p;
}

// Blank edits are looked for first, in the order of the dialog, and the first one found gets the
// focus and ends the check. A typed 0 counts as filled in.
void TIntrSettings::DoValidate()
{
    const auto required = [](QWidget* edit, bool empty, const QString& caption) {
        if (!empty) return;
        edit->setFocus();
        throw Exception(Format(SFieldRequired, caption));
    };
    required(edtFirstDay, edtFirstDay->IsEmpty(), QStringLiteral("Od"));
    required(edtLastDay, edtLastDay->IsEmpty(), QStringLiteral("Do"));
    for (QLineEdit* e : {edtRate, edtLimit, edtCreditRate, edtCreditLimit}) {
        const bool rate = e == edtRate || e == edtCreditRate;
        required(e, e->text().trimmed().isEmpty(), rate ? QString::fromUtf8("Úroková míra [%]") : QString::fromUtf8("Limit [Kč]"));
    }
    for (TEditDate* e : {edtFirstDay, edtLastDay}) {
        e->CompleteText();
        try {
            e->Validate();
        } catch (...) {
            // The focus goes to the wrong date before the same exception is passed on.
            e->setFocus();
            throw;
        }
    }
}

void TIntrSettings::DoCommit()
{
    TMainSettings settings;
    std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QString::fromLatin1(Key), true);
    if (!key) return;
    // The texts are stored as typed, not as converted values, so the constructor can put them back
    // unchanged.
    key->WriteString(QStringLiteral("FirstDay"), edtFirstDay->text());
    key->WriteString(QStringLiteral("LastDay"), edtLastDay->text());
    key->WriteString(QStringLiteral("Rate"), edtRate->text());
    key->WriteString(QStringLiteral("Limit"), edtLimit->text());
    key->WriteString(QStringLiteral("CreditRate"), edtCreditRate->text());
    key->WriteString(QStringLiteral("CreditLimit"), edtCreditLimit->text());
}

std::function<bool(QWidget*, TInterestParams&)> TDM_Interests::AskParams = [](QWidget* parent, TInterestParams& params) {
    TIntrSettings dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // params is written only here; after a cancel the caller's values stay as they were.
    params = dialog.Params();
    return true;
};
