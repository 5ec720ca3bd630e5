/*
 * Builds the currency panel and carries values both ways between its controls and the fields of a
 * parameter dataset. Setup has to come first: it fills the lists and captions, opens the
 * parameters and calls ShowValues, which passes on to UpdateControls and then UpdateInfo. After
 * that the edit handlers write through SetField into the dataset, and nothing here posts the row.
 * The Showing flag marks the moments when the code itself sets a control, so that the handlers do
 * not store this as a user's edit.
 */
#include "core/DualCurrencySettings_f.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Term_DM.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/ui/Guard.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace {
const char SOtherCurrencyCode[] = "Jiný kód měny v období %s:";
const char SRecalculate[] = "Provést přepočet částek při převodu do období %s";
// Ends in a space because the currency box stands beside it in the same grid row.
const char SDualPrices[] = "V období %s evidovat duální ceny v měně ";
const char SRateToPrevious[] = "Kurz měny v období %s k měně v předchozím období";
const char SWindowsCurrency[] = "Kód měny v období %s podle nastavení systému";
const char SReffRate[] = "Kurz vztažný";
const char SRoundTo[] = "Počítané částky zaokrouhlovat na:";
const char SInfo[] = "%s %s = %s %s";

// Gives up to 15 significant digits with a decimal comma: 25.5 becomes "25,5".
QString Number(double v) { return QString::number(v, 'g', 15).replace('.', ','); }
// Takes a comma or a point, so "25,5" and "25.5" both give 25.5; empty or unreadable text gives 0.
double ParseNumber(const QString& text) { return QString(text).replace(',', '.').trimmed().toDouble(); }
} // namespace

TDualCurrencySettings::TDualCurrencySettings(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DualCurrencySettings"));
    auto* g = new QGridLayout(this);
    const QStringList codes{QStringLiteral("Eur"), QStringLiteral("Kč"), QStringLiteral("Sk")};
    chkDefaultCurrencyCode = new QCheckBox(this);
    lblCurrencyCode = new QLabel(this);
    cmbCurrencyCode = new QComboBox(this);
    cmbCurrencyCode->setEditable(true);
    cmbCurrencyCode->addItems(codes);
    chkCalculate = new QCheckBox(this);
    chkUseDualCurrency = new QCheckBox(this);
    // The box keeps its normal look but takes neither clicks nor focus, so its state comes from
    // ShowValues alone.
    chkUseDualCurrency->setAttribute(Qt::WA_TransparentForMouseEvents); // read-only
    chkUseDualCurrency->setFocusPolicy(Qt::NoFocus);
    cmbDualCurrencyRate = new QComboBox(this);
    cmbDualCurrencyRate->addItems(codes);
    cmbDualCurrencyRate->setEnabled(false); // read-only
    lblDualCurrencyRate = new QLabel(this);
    edDualCurrencyRate = new QLineEdit(this);
    lblDualCurrencyReffRate = new QLabel(QString::fromUtf8(SReffRate), this);
    edDualCurrencyReffRate = new QLineEdit(this);
    lblRoundingMode = new QLabel(QString::fromUtf8(SRoundTo), this);
    cmbRoundingMode = new QComboBox(this);
    lblInfo = new QLabel(this);
    // r moves on only with the last widget of a row. The stretch at the end goes to the empty row
    // below, which takes up the spare height.
    int r = 0;
    g->addWidget(chkDefaultCurrencyCode, r++, 0, 1, 2);
    g->addWidget(lblCurrencyCode, r, 0);
    g->addWidget(cmbCurrencyCode, r++, 1);
    g->addWidget(chkCalculate, r++, 0, 1, 2);
    g->addWidget(chkUseDualCurrency, r, 0);
    g->addWidget(cmbDualCurrencyRate, r++, 1);
    g->addWidget(lblDualCurrencyRate, r, 0);
    g->addWidget(edDualCurrencyRate, r++, 1);
    g->addWidget(lblDualCurrencyReffRate, r, 0);
    g->addWidget(edDualCurrencyReffRate, r++, 1);
    g->addWidget(lblRoundingMode, r, 0);
    g->addWidget(cmbRoundingMode, r++, 1);
    g->addWidget(lblInfo, r++, 0, 1, 2);
    g->setRowStretch(r, 1);

    connect(chkDefaultCurrencyCode, &QCheckBox::toggled, this, Guard([this](bool on) {
        if (Showing) return;
        // An empty KodMeny stands for the system's currency code. Unticking stores nothing; the
        // field stays empty until a code is picked or typed.
        if (on) SetField("KodMeny", QString());
        ShowValues();
    }));
    connect(cmbCurrencyCode, &QComboBox::currentTextChanged, this, Guard([this](const QString& text) {
        if (Showing) return;
        SetField("KodMeny", text);
        UpdateInfo();
    }));
    connect(chkCalculate, &QCheckBox::toggled, this, Guard([this](bool on) {
        if (Showing) return;
        SetField("UpravitStavy", on);
        UpdateControls();
    }));
    // textEdited fires for typing but not for setText, so this handler and the next one need no
    // Showing test.
    connect(edDualCurrencyRate, &QLineEdit::textEdited, this, Guard([this](const QString& text) {
        SetField("KurzKDualM", ParseNumber(text));
        UpdateInfo();
    }));
    connect(edDualCurrencyReffRate, &QLineEdit::textEdited, this, Guard([this](const QString& text) {
        SetField("KurzVztaznyKDualM", ParseNumber(text));
        UpdateInfo();
    }));
    connect(cmbRoundingMode, &QComboBox::currentIndexChanged, this, Guard([this](int index) {
        // The index is -1 when the list is cleared or no mode matches, and then there is no value
        // to store.
        if (Showing || index < 0) return;
        SetField("ModZaokrouhleni", cmbRoundingMode->itemData(index).toInt());
    }));
}

// params must not be null and must outlive this widget, which keeps the bare pointer.
void TDualCurrencySettings::Setup(TDM_DualCurrencyParams* params, const QString& termName,
                                  const QString& previousCurrencyCode, const QString& windowsCurrencyCode)
{
    Params = params;
    PreviousCode = previousCurrencyCode;
    WindowsCode = windowsCurrencyCode;
    {
        // Both clear and the first addItem change the current index, which would store a mode
        // nobody chose. The previous flag value is put back afterwards, so nested use stays
        // correct.
        const bool was = std::exchange(Showing, true);
        QStringList names, values;
        FillRoundingModes(names, values);
        cmbRoundingMode->clear();
        for (int i = 0; i < names.size(); ++i)
            cmbRoundingMode->addItem(names[i], values[i].toInt());
        Showing = was;
    }
    lblCurrencyCode->setText(Format(SOtherCurrencyCode, termName));
    chkCalculate->setText(Format(SRecalculate, termName));
    chkUseDualCurrency->setText(Format(SDualPrices, termName));
    lblDualCurrencyRate->setText(Format(SRateToPrevious, termName));
    chkDefaultCurrencyCode->setText(Format(SWindowsCurrency, termName));
    // The parameters must be open before KodMeny is read below.
    Params->OpenParams();
    {
        const bool was = std::exchange(Showing, true);
        // This is the one place that derives the tick from the field. ShowValues leaves it alone,
        // because KodMeny is still empty right after unticking and the box would tick itself
        // again.
        chkDefaultCurrencyCode->setChecked(FieldText("KodMeny").isEmpty());
        Showing = was;
    }
    ShowValues();
}

// Before Setup there is no dataset and the value is dropped. Edit comes before the assignment
// because a dataset row takes new values only in edit state.
void TDualCurrencySettings::SetField(const char* name, const QVariant& value)
{
    if (!Params)
        return;
    TDataSet& m = *Params->T_DCParametryMemmory;
    m.Edit();
    m.FieldByName(QString::fromLatin1(name)).SetValue(value);
}

QString TDualCurrencySettings::FieldText(const char* name) const
{
    return Params ? Params->T_DCParametryMemmory->FieldByName(QString::fromLatin1(name)).AsString() : QString();
}

void TDualCurrencySettings::ShowValues()
{
    if (!Params)
        return;
    const bool was = std::exchange(Showing, true);
    TDataSet& m = *Params->T_DCParametryMemmory;
    cmbCurrencyCode->setCurrentText(FieldText("KodMeny"));
    chkCalculate->setChecked(m.FieldByName(QStringLiteral("UpravitStavy")).AsBoolean());
    chkUseDualCurrency->setChecked(m.FieldByName(QStringLiteral("PouzivatDualniCeny")).AsBoolean());
    cmbDualCurrencyRate->setCurrentText(FieldText("KodDualniM"));
    TField& rate = m.FieldByName(QStringLiteral("KurzKDualM"));
    TField& reff = m.FieldByName(QStringLiteral("KurzVztaznyKDualM"));
    // A null rate shows as an empty box, which tells it apart from a stored 0.
    edDualCurrencyRate->setText(rate.IsNull() ? QString() : Number(rate.AsFloat()));
    edDualCurrencyReffRate->setText(reff.IsNull() ? QString() : Number(reff.AsFloat()));
    // findData gives -1 for a mode that is not in the list, which leaves the box without a choice.
    cmbRoundingMode->setCurrentIndex(cmbRoundingMode->findData(m.FieldByName(QStringLiteral("ModZaokrouhleni")).AsInteger()));
    Showing = was;
    UpdateControls();
}

void TDualCurrencySettings::UpdateControls()
{
    // Either box alone is enough to need the rates; with both off the two rate boxes are locked.
    const bool rates = chkCalculate->isChecked() || chkUseDualCurrency->isChecked();
    SetControlEditable(edDualCurrencyRate, rates);
    SetControlEditable(edDualCurrencyReffRate, rates);
    cmbDualCurrencyRate->setEnabled(chkUseDualCurrency->isChecked());
    SetControlEditable(cmbCurrencyCode, !chkDefaultCurrencyCode->isChecked());
    UpdateInfo();
}

void TDualCurrencySettings::UpdateInfo()
{
    lblInfo->setVisible(!PreviousCode.isEmpty());
    if (PreviousCode.isEmpty())
        return;
    // Reads the controls rather than the fields, so the line follows the typing.
    const QString code = chkDefaultCurrencyCode->isChecked() ? WindowsCode : cmbCurrencyCode->currentText();
    // With the texts "25,5", "Kč", "1" and "Eur" the line reads "25,5 Kč = 1 Eur".
    lblInfo->setText(Format(SInfo, edDualCurrencyRate->text(), code, edDualCurrencyReffRate->text(), PreviousCode));
}
