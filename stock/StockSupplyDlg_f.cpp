/*
 * Holds the dialog for one supply and the smaller one for a single price of it. Both work straight
 * on the tables of one TDM_StockSupply: the price buttons first put T_SupplyPrice into insert or
 * edit state, and the price dialog then posts or cancels that row. Supply type and price type
 * can't be typed in; a chooser returns the key, which is written to the record and then shown. The
 * class function at the end links the data module to its dialog.
 */
#include "stock/StockSupplyDlg_f.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "framework/EditControls.h"
#include "framework/u_TTableCopy.h"
#include "stock/StockCodeLists_f.h"
#include "stock/StockSupply_DM.h"
#include "platform/data/DataSource.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TStockSupplyDlg::TStockSupplyDlg(QWidget* owner) : TDataDlg(owner)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava zásoby"));
    lblKey->setText(QStringLiteral("Číslo"));
    dedtKey->SetDataField(QStringLiteral("ZasID"));
    // Relies on the base dialog having set a QGridLayout on its client area; with another layout
    // the cast would be wrong.
    auto* grid = static_cast<QGridLayout*>(ClientArea()->layout());
    // Row 0 of the base dialog's grid is left alone.
    int row = 1;
    // Without a label the edit is bound to its field but neither placed nor given a row; the rate
    // uses this, as it shares a line with its check box.
    auto edit = [&](const char* field, const char* label, const char* name) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(DS_Master);
        e->SetDataField(QString::fromUtf8(field));
        if (label) {
            grid->addWidget(new QLabel(QString::fromUtf8(label), ClientArea()), row, 0);
            grid->addWidget(e, row++, 1);
        }
        return e;
    };
    dedtNazev = edit("Nazev", "Název", "dedtNazev");
    dedtJednotka = edit("Jednotka", "Jednotka", "dedtJednotka");
    dedtDenZvdn = edit("DenZvdn", "Den zavedení", "dedtDenZvdn");
    dedtDenUknc = edit("DenUknc", "Den ukončení", "dedtDenUknc");
    for (TDBEdit* e : {dedtJednotka, dedtDenZvdn, dedtDenUknc}) e->setMaximumWidth(110);
    chkSPDOddel = new TDBCheckBox(ClientArea());
    chkSPDOddel->setObjectName(QStringLiteral("chkSPDOddel"));
    chkSPDOddel->setText(QStringLiteral("Evidovat SPD se sazbou"));
    chkSPDOddel->SetDataSource(DS_Master);
    chkSPDOddel->SetDataField(QStringLiteral("SPDOddel"));
    dedtSazba = edit("SPDSazbaMena", nullptr, "dedtSazba");
    dedtSazba->setMaximumWidth(110);
    auto* levy = new QHBoxLayout;
    levy->addWidget(chkSPDOddel);
    levy->addWidget(dedtSazba);
    levy->addWidget(new QLabel(QStringLiteral("za 1000 jednotek"), ClientArea()));
    levy->addStretch(1);
    grid->addLayout(levy, row++, 1);
    // The signal comes with each change of the box, whether by a click or by the record, so the
    // rate field follows both.
    connect(chkSPDOddel, &QCheckBox::toggled, this, [this] { UpdateRate(); });
    edtTyp = new tButtonEdit(ClientArea());
    edtTyp->setObjectName(QStringLiteral("edtTyp"));
    edtTyp->Edit()->setReadOnly(true); // chosen through the button only
    edtTyp->OnButtonClick = [this](tButtonEdit&) { RunShowingErrors([this] { btnTypClick(); }); };
    grid->addWidget(new QLabel(QStringLiteral("Typ zásoby"), ClientArea()), row, 0);
    grid->addWidget(edtTyp, row++, 1);

    grid->addWidget(new QLabel(QStringLiteral("Ceny"), ClientArea()), row++, 0, 1, 2);
    grdPrices = new TDBGrid(ClientArea());
    grdPrices->setObjectName(QStringLiteral("grdPrices"));
    grdPrices->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPrices->horizontalHeader()->setStretchLastSection(true);
    grid->addWidget(grdPrices, row, 0, 1, 2);
    // The price grid takes all the spare height when the dialog grows.
    grid->setRowStretch(row++, 1);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), ClientArea());
        b->setObjectName(QString::fromUtf8(name));
        // Push buttons in a QDialog are auto-default, so Enter in a field could otherwise press
        // one of these.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnPriceInsert = button("Vložit", "btnPriceInsert");
    btnPriceEdit = button("Opravit", "btnPriceEdit");
    btnPriceDelete = button("Vyjmout", "btnPriceDelete");
    buttons->addStretch(1);
    grid->addLayout(buttons, row++, 0, 1, 2);
    // The clicks go through RunShowingErrors, because an exception must not escape from a slot
    // into Qt's event loop.
    connect(btnPriceInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnPriceInsertClick(); }); });
    connect(btnPriceEdit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnPriceEditClick(); }); });
    connect(btnPriceDelete, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnPriceDeleteClick(); }); });
    resize(520, 480);
}

// The cast holds as long as the module set is a TDM_StockSupply, the class whose GetDataDlgClass
// names this dialog.
TDM_StockSupply* TStockSupplyDlg::Supplies() const { return static_cast<TDM_StockSupply*>(DataModule()); }

void TStockSupplyDlg::SetDataModule(TDM_Main* module)
{
    // The base goes first, since Supplies() reads the module from there.
    TDataDlg::SetDataModule(module);
    grdPrices->SetDataSource(Supplies()->DS_SupplyPrice);
    // code, name, price, default
    if (TField* name = Supplies()->T_SupplyPrice->FindField(QStringLiteral("Nazev"))) {
        QHeaderView* h = grdPrices->horizontalHeader();
        const int column = grdPrices->Model()->FieldColumn(name);
        // moveSection wants positions as seen, so the column is translated first. The name moves
        // to place 1, right after the code; a field without a column is skipped.
        if (column >= 0) h->moveSection(h->visualIndex(column), 1);
    }
}

// The argument is ignored: the number stays locked even when the base asks to open it.
void TStockSupplyDlg::SetKeyEnabled(bool) { TDataDlg::SetKeyEnabled(false); }

void TStockSupplyDlg::SetOKEnabled(bool enabled)
{
    TDataDlg::SetOKEnabled(enabled);
    // Prices and type follow the OK button, so a record that can't be confirmed can't be changed
    // through them either.
    for (QPushButton* b : {btnPriceInsert, btnPriceEdit, btnPriceDelete}) b->setEnabled(enabled);
    edtTyp->Button()->setEnabled(enabled);
}

void TStockSupplyDlg::showEvent(QShowEvent* e)
{
    TDataDlg::showEvent(e);
    SetKeyEnabled(false);
    // edtTyp isn't bound to the data, so its text is copied by hand here and after each choice.
    if (Supplies()) edtTyp->SetText(Supplies()->T_Master->FieldByName("TypZasNazev").AsString());
    UpdateRate();
    dedtNazev->setFocus();
}

// The rate belongs to a supply kept with the levy.
void TStockSupplyDlg::UpdateRate()
{
    SetControlEditable(dedtSazba, btnOK->isEnabled() && chkSPDOddel->isChecked());
}

void TStockSupplyDlg::SetSupplyType(int id, int created)
{
    TTableCopy* t = Supplies()->T_Master;
    // A field may be set only in edit or insert state; an insert already under way is carried on.
    if (t->State() != dsEdit && t->State() != dsInsert) t->Edit();
    t->FieldByName("TypZasID").SetAsInteger(id);
    t->FieldByName("TypZasVytvoreno").SetAsInteger(created);
    // The chooser may have added a type, so the table is read anew before the name is taken from
    // the record.
    Supplies()->T_SupplyType->Refresh();
    edtTyp->SetText(t->FieldByName("TypZasNazev").AsString());
}

void TStockSupplyDlg::btnTypClick()
{
    int id = 0, created = 0;
    // A cancelled choice leaves record and text as they were.
    if (ChooseSupplyType(this, &id, &created)) SetSupplyType(id, created);
}

void TStockSupplyDlg::RunPriceDialog()
{
    TStockSupplyPrice dlg(this, Supplies());
    PriceDialog = &dlg;
    // Clears the pointer before dlg is destroyed, even after an exception, so PriceDialog is set
    // only while the dialog lives.
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{PriceDialog};
    dlg.Execute();
}

void TStockSupplyDlg::btnPriceInsertClick()
{
    // A price belongs to a supply, so a new supply is checked and stored before its first price
    // row is appended.
    ValidateRecord();
    PostInsertedMaster();
    Supplies()->T_SupplyPrice->Append();
    RunPriceDialog();
}

void TStockSupplyDlg::btnPriceEditClick()
{
    TTableCopy* t = Supplies()->T_SupplyPrice;
    if (t->IsEmpty()) return;
    t->Edit();
    RunPriceDialog();
}

void TStockSupplyDlg::btnPriceDeleteClick()
{
    TTableCopy* t = Supplies()->T_SupplyPrice;
    if (t->IsEmpty()) return;
    // Acts at once on the current row of the grid, hence the question.
    if (AskYesNo(QStringLiteral("Opravdu chcete smazat položku?"))) t->Delete();
}

TStockSupplyPrice::TStockSupplyPrice(QWidget* owner, TDM_StockSupply* module) : TAk_dialog(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Vložení/Oprava ceny zásoby"));
    auto* grid = new QGridLayout(ClientArea());
    grid->setContentsMargins(0, 0, 0, 0);
    edtTyp = new tButtonEdit(ClientArea());
    edtTyp->setObjectName(QStringLiteral("edtTyp"));
    edtTyp->Edit()->setReadOnly(true); // chosen through the button only
    edtTyp->setMaximumWidth(90);
    edtTyp->OnButtonClick = [this](tButtonEdit&) { RunShowingErrors([this] { btnTypClick(); }); };
    lblNazev = new TDBText(ClientArea());
    lblNazev->setObjectName(QStringLiteral("lblNazev"));
    lblNazev->SetDataSource(module->DS_SupplyPrice);
    lblNazev->SetDataField(QStringLiteral("Nazev"));
    dedtCenaJed = new TDBEdit(ClientArea());
    dedtCenaJed->setObjectName(QStringLiteral("dedtCenaJed"));
    dedtCenaJed->SetDataSource(module->DS_SupplyPrice);
    dedtCenaJed->SetDataField(QStringLiteral("CenaJed"));
    dedtCenaJed->setMaximumWidth(120);
    chkHlavni = new TDBCheckBox(ClientArea());
    chkHlavni->setObjectName(QStringLiteral("chkHlavni"));
    chkHlavni->setText(QStringLiteral("Nabízet"));
    chkHlavni->SetDataSource(module->DS_SupplyPrice);
    chkHlavni->SetDataField(QStringLiteral("Hlavni"));
    grid->addWidget(new QLabel(QStringLiteral("Typ ceny"), ClientArea()), 0, 0);
    grid->addWidget(edtTyp, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Označení"), ClientArea()), 1, 0);
    grid->addWidget(lblNazev, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Jedn. cena"), ClientArea()), 2, 0);
    grid->addWidget(dedtCenaJed, 2, 1);
    grid->addWidget(chkHlavni, 3, 1);
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(4, 1);
    // The row is already in insert or edit state by now, so this shows the code of an edited
    // price.
    edtTyp->SetText(module->T_SupplyPrice->FieldByName("CenaOzn").AsString());
    SetOKEnabled(module->CanModify());
    resize(380, 170);
}

void TStockSupplyPrice::SetPriceType(const QString& code)
{
    Module->T_PriceType->Refresh();
    Module->T_SupplyPrice->FieldByName("CenaOzn").SetAsString(code);
    edtTyp->SetText(code);
}

void TStockSupplyPrice::btnTypClick()
{
    QString code;
    if (ChoosePriceType(this, &code)) SetPriceType(code);
}

void TStockSupplyPrice::DoValidate()
{
    // Text still waiting in the edit is written to the field first, or the null test below would
    // judge the old value.
    if (dedtCenaJed->DataLink().IsModified()) dedtCenaJed->DataLink().UpdateRecord();
    TTableCopy* t = Module->T_SupplyPrice;
    // The field decides, not the text of the control. A price of 0 isn't null and passes.
    if (t->FieldByName("CenaOzn").IsNull()) CheckControlValue(edtTyp->Edit(), QStringLiteral("Typ ceny"), true, false);
    if (t->FieldByName("CenaJed").IsNull()) CheckControlValue(dedtCenaJed, QStringLiteral("Jedn. cena"), true, false);
}

void TStockSupplyPrice::DoCommit()
{
    TTableCopy* t = Module->T_SupplyPrice;
    try {
        if (t->State() == dsEdit || t->State() == dsInsert) t->Post();
    } catch (const engine::EEngineError& e) {
        // Only a duplicate key gets its own message; other engine errors go on unchanged. EAbort
        // then stops the commit, so the caller doesn't take the row as saved.
        if (e.ErrorCode() != engine::Code::KeyViolation) throw;
        ShowError(QString::fromUtf8(SDuplicateIndex));
        throw EAbort();
    }
}

void TStockSupplyPrice::DoCancel()
{
    TTableCopy* t = Module->T_SupplyPrice;
    // Takes back the Append or Edit made before the dialog opened; a new row disappears.
    if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
}

TDataDlgClass TDM_StockSupply::GetDataDlgClass()
{
    // The owner becomes the dialog's parent. The module isn't set here and must come through
    // SetDataModule before the price buttons are used.
    return [](QWidget* owner) -> TDataDlg* { return new TStockSupplyDlg(owner); };
}
