/*
 * Collects the search conditions for the component list and up to three other warning thresholds,
 * then has the module check the components again. The query panels are tied to fields of the
 * module's T_Master, while the thresholds have plain check boxes and edits of their own. On commit
 * the thresholds are parsed first, then the base class commits the conditions, then the module
 * runs its check and keeps the numbers for its next filter statement. The module creates the
 * dialog through GetFilterClass, which is defined here too.
 */
#include "flights/records/AgregatyFlt_f.h"
#include "core/PomProc.h"
#include "flights/records/Agregaty_DM.h"
#include "framework/QueryPanels.h"
#include "framework/u_TTableCopy.h"
#include "platform/Exception.h"
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TAgregatyFlt::TAgregatyFlt(QWidget* owner, TSearchConditions* conditions, TDM_Agregaty* module)
    : TFilter(owner), Module(module)
{
    setWindowTitle(QString::fromUtf8("Filtr agregátů, servisu, omezení"));
    // Gives the panel back with its own type, so that it can be added and assigned to its typed
    // member in one statement.
    const auto add = [this](auto* panel) {
        objMainPanel->AddPanel(panel);
        return panel;
    };
    QueryPanel_Prosly = add(new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Prosly")));
    QueryPanel_Imatrikulace = add(new TQueryPanel_text(nullptr, QStringLiteral("QueryPanel_Imatrikulace")));
    QueryPanel_Provedeno = add(new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Provedeno")));
    QueryPanel_DatZadani = add(new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_DatZadani")));
    QueryPanel_DatProvedeni = add(new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_DatProvedeni")));
    QueryPanel_Tisknout = add(new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Tisknout")));
    TTable& t = *module->T_Master;
    QueryPanel_Prosly->SetField(&t.FieldByName("Prosly"));
    QueryPanel_Prosly->SetFixedCaption(QString::fromUtf8("Je prošlý?"));
    QueryPanel_Imatrikulace->SetField(&t.FieldByName("Imatrikulace"));
    QueryPanel_Imatrikulace->SetFixedCaption(QStringLiteral("Imatrikulace"));
    QueryPanel_Provedeno->SetField(&t.FieldByName("Provedeno"));
    QueryPanel_Provedeno->SetFixedCaption(QStringLiteral("Provedeno"));
    QueryPanel_DatZadani->SetField(&t.FieldByName("DatZadani"));
    QueryPanel_DatZadani->SetFixedCaption(QString::fromUtf8("Datum zadání"));
    QueryPanel_DatProvedeni->SetField(&t.FieldByName("DatProvedeni"));
    QueryPanel_DatProvedeni->SetFixedCaption(QString::fromUtf8("Datum provedení"));
    QueryPanel_Tisknout->SetField(&t.FieldByName("Tisknout"));
    QueryPanel_Tisknout->SetFixedCaption(QStringLiteral("Tisknout"));

    auto* box = new QGroupBox(QString::fromUtf8("Jiná hranice upozornění"), ClientArea());
    auto* grid = new QGridLayout(box);
    const auto row = [&](int r, const char* text, const char* name, QCheckBox*& chk, QLineEdit*& edit) {
        chk = new QCheckBox(QString::fromUtf8(text), box);
        chk->setObjectName(QString::fromLatin1(name));
        edit = new QLineEdit(box);
        // The edit's name comes from the check box's: "chkDays" without its first three letters is
        // "Days", which gives "edtDays". A new row therefore needs a name with a three-letter
        // prefix.
        edit->setObjectName(QStringLiteral("edt") + QString::fromLatin1(name).mid(3));
        edit->setMaximumWidth(90);
        edit->setEnabled(false);
        // Unticking disables the edit but keeps its text; Thresholds looks at the tick first, so
        // the text left there has no effect.
        connect(chk, &QCheckBox::toggled, edit, &QLineEdit::setEnabled);
        grid->addWidget(chk, r, 0);
        grid->addWidget(edit, r, 1);
    };
    row(0, "Počet dní", "chkDays", chkDays, edtDays);
    row(1, "Počet startů", "chkStarts", chkStarts, edtStarts);
    grid->addWidget(new QLabel(QString::fromUtf8("údaj platí i pro kontrolu dnů v provozu"), box), 1, 2);
    row(2, "Počet hodin", "chkHours", chkHours, edtHours);
    edtHours->setPlaceholderText(QStringLiteral("h:mm"));
    grid->setColumnStretch(3, 1);
    static_cast<QVBoxLayout*>(ClientArea()->layout())->addWidget(box);
    fSetSearchConditions(conditions);
    resize(660, 460);
}

void TAgregatyFlt::Thresholds(int& days, int& starts, int& minutes) const
{
    // An unticked box gives 0 whatever the edit holds. "15" gives 15, while "-3", "abc" and an
    // empty text go to CheckControlValue, the empty one flagged as missing. A ticked 0 ends up the
    // same as an unticked box.
    const auto number = [](const QCheckBox* chk, QLineEdit* edit, const QString& caption) {
        if (!chk->isChecked()) return 0;
        bool ok = false;
        const int n = edit->text().trimmed().toInt(&ok);
        if (!ok || n < 0) CheckControlValue(edit, caption, edit->text().trimmed().isEmpty(), true);
        return n;
    };
    days = number(chkDays, edtDays, chkDays->text());
    starts = number(chkStarts, edtStarts, chkStarts->text());
    minutes = 0;
    if (chkHours->isChecked()) {
        // Empty text is sorted out before parsing, so that it is reported as missing and not as a
        // wrong time.
        if (edtHours->text().trimmed().isEmpty()) CheckControlValue(edtHours, chkHours->text(), true, false);
        minutes = TimeTextToMinutes(edtHours->text().trimmed());
        if (minutes < 0) CheckControlValue(edtHours, chkHours->text(), false, true);
    }
}

void TAgregatyFlt::DoCommit()
{
    int days = 0, starts = 0, minutes = 0;
    // Parsed before anything is committed: an exception here leaves the conditions uncommitted and
    // the check not started.
    Thresholds(days, starts, minutes);
    TFilter::DoCommit();
    Module->PrepareView(days, starts, minutes);
}

TFilterClass TDM_Agregaty::GetFilterClass()
{
    // The returned function holds a pointer to this module, so it must not be called once the
    // module is gone.
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TAgregatyFlt(owner, conditions, this); };
}
