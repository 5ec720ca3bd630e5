/*
 * Builds the windows for parachute jump receipts: the receipt editor with its fee dialog, the
 * receipt list, the filters, and the billing window from which receipts are made.
 * OpenBillingFromBook passes drop numbers to a billing module, MakeReceipt fills a receipt module
 * from that, and TPaBillDlg edits the result. The dialogs keep no copy of the record: their edits
 * write through data links into the module's tables. Typed text can wait in an edit before it
 * reaches its table, so handlers call UpdateRecord before they post, recalculate or print.
 */
#include "flights/para/PaBillDlg_f.h"
#include "core/PomProc.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/common/CodeListChoice.h"
#include "flights/para/PaBill_DM.h"
#include "flights/para/PaBilling_DM.h"
#include "flights/para/PaKnDlg_f.h"
#include "flights/para/PaKn_DM.h"
#include "flights/para/PaPriceListView_f.h"
#include "flights/common/RateTypes_f.h"
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
#include "framework/GridColumns.h"
#include "platform/engine/Engine.h"
#include "framework/QueryPanels.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A widget holds one layout at a time, so a grid already on the area is reused and callers add
// their rows to it. The area must have either a grid or no layout.
QGridLayout* BillGrid(QWidget* area)
{
    auto* g = qobject_cast<QGridLayout*>(area->layout());
    if (!g) g = new QGridLayout(area);
    return g;
}

// The parent widget owns the edit, which is why the dialogs can keep plain pointers to it.
TDBEdit* BillEdit(QWidget* parent, TDataSource* ds, const char* field, const char* name)
{
    auto* e = new TDBEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->SetDataSource(ds);
    e->SetDataField(QString::fromLatin1(field));
    return e;
}

// A null field is allowed and leaves the panel without one. The caption is read as UTF-8 because
// it may hold Czech letters; the name must stay within Latin-1. AddPanel hands the finished panel
// to mother, so the returned pointer serves only for further setup.
template <class T> T* BillPanel(TPanelsMother* mother, const char* name, TField* field, const char* caption = nullptr)
{
    auto* p = new T(nullptr, QString::fromLatin1(name));
    if (field) p->SetField(field);
    if (caption) p->SetFixedCaption(QString::fromUtf8(caption));
    mother->AddPanel(p);
    return p;
}

// An account typed whole: not empty and without wildcards.
QString BillOneAccount(const QString& text)
{
    // An empty result means "no single account". " 12 " is trimmed and goes to PadAccountIndex as
    // "12", while "12*", "1?" and "12;15" give an empty string.
    const QString t = text.trimmed();
    if (t.isEmpty() || t.contains(u'*') || t.contains(u'?') || t.contains(u';') || t.contains(u',')) return {};
    return PadAccountIndex(t);
}
} // namespace

// ---------------------------------------------------------------------------------------

TPaBillService::TPaBillService(QWidget* owner, TDM_PaBill* module) : TAk_dialog(owner), Module(module)
{
    // The fee row must already be in insert or edit state when this dialog is made: RunService
    // calls Append or Edit first, and the dialog then only posts or cancels that row.
    setObjectName(QStringLiteral("TPaBillService"));
    setWindowTitle(QStringLiteral("Jiné poplatky"));
    QGridLayout* g = BillGrid(ClientArea());
    int row = 0;
    // The last item of each tuple is the address of a member pointer, so one loop can both create
    // the edit and store it where DoCommit finds it.
    for (auto [field, label, name, target] :
         {std::tuple{"Popis", "Popis", "dedtPopis", &dedtPopis}, std::tuple{"Cena", "Cena vč. DPH", "dedtCena", &dedtCena},
          std::tuple{"SazbaDPH", "Sazba DPH", "dedtSazbaDPH", &dedtSazbaDPH}}) {
        g->addWidget(new QLabel(QString::fromUtf8(label), ClientArea()), row, 0);
        *target = BillEdit(ClientArea(), module->DS_PaUcetSluz, field, name);
        g->addWidget(*target, row++, 1);
    }
    resize(420, 130);
}

// Works in three steps whose order matters: bring the typed text into the row, check the row's
// fields, post it. Checking first would test the values from before the last keystrokes.
void TPaBillService::DoCommit()
{
    // An edit that still has the focus may not have passed on its text. Unmodified edits are
    // skipped, so their fields are not written again.
    for (TDBEdit* e : {dedtPopis, dedtCena, dedtSazbaDPH})
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    TTableCopy& t = *Module->T_PaUcetSluz;
    // Null and text made only of spaces are both reported to CheckFieldValue as missing.
    for (const char* name : {"Popis", "Cena", "SazbaDPH"})
        CheckFieldValue(t.FieldByName(name), t.FieldByName(name).IsNull() || t.FieldByName(name).AsString().trimmed().isEmpty(), false);
    t.Post();
}

// Leaves a row alone that is no longer being inserted or edited, since there is then nothing to
// take back.
void TPaBillService::DoCancel()
{
    TTableCopy& t = *Module->T_PaUcetSluz;
    if (t.State() == dsInsert || t.State() == dsEdit) t.Cancel();
}

// ---------------------------------------------------------------------------------------

TPaBillDlg::TPaBillDlg(QWidget* owner) : TDataDlg(owner)
{
    setObjectName(QStringLiteral("TPaBillDlg"));
    setWindowTitle(QStringLiteral("Para účtenka"));
    lblKey->setText(QStringLiteral("Číslo dokladu"));
    dedtKey->SetDataField(QStringLiteral("CisDokl"));
    // The grid may already hold rows of the base dialog, such as the document number, so the new
    // rows begin at rowCount().
    QGridLayout* g = BillGrid(ClientArea());
    int row = g->rowCount();
    const struct { const char* Field; const char* Label; } address[] = {
        {"Datum", "Datum"}, {"Titul", "Titul"}, {"Prijmeni", "Příjmení"}, {"Jmeno", "Jméno"}, {"Byd_Ul", "Bydliště - ulice"},
        {"Byd_Mes", "Bydliště - město"}, {"PSC", "Psč"}, {"ObdobiOd", "Období od"}, {"ObdobiDo", "Období do"},
        {"Vystavil", "Vystavil"}, {"CisPlatDokl", "Číslo platebního dokladu"}, {"Poznamka", "Poznámka"}};
    int col = 0;
    // Two label and edit pairs share a row: col switches between 0 and 2, and row advances when it
    // returns to 0. The twelve fields fill six rows.
    for (const auto& a : address) {
        g->addWidget(new QLabel(QString::fromUtf8(a.Label), ClientArea()), row, col);
        // The object name is "dedt" plus the field, for example dedtDatum. The temporary byte
        // array lives until the whole statement ends, long enough for BillEdit to copy the name.
        g->addWidget(BillEdit(ClientArea(), DS_Master, a.Field, (QByteArray("dedt") + a.Field).constData()), row, col + 1);
        col = col == 0 ? 2 : 0;
        if (col == 0) ++row;
    }
    // Closes a half-filled row. With an even number of fields col is 0 here and nothing is added;
    // with an odd one the next label would otherwise share the last row.
    if (col != 0) ++row;
    g->addWidget(new QLabel(QStringLiteral("Sazba"), ClientArea()), row, 0);
    bdedtSazba = new tButtonDBEdit(ClientArea());
    bdedtSazba->setObjectName(QStringLiteral("bdedtSazba"));
    bdedtSazba->SetDataSource(DS_Master);
    bdedtSazba->SetDataField(QStringLiteral("Sazba"));
    g->addWidget(bdedtSazba, row, 1);
    g->addWidget(new QLabel(QStringLiteral("Název sazby"), ClientArea()), row, 2);
    dtxtSazNazev = new TDBText(ClientArea());
    dtxtSazNazev->SetDataSource(DS_Master);
    dtxtSazNazev->SetDataField(QStringLiteral("SazNazev"));
    g->addWidget(dtxtSazNazev, row++, 3);
    g->addWidget(new QLabel(QStringLiteral("Ceník seskoků"), ClientArea()), row, 0);
    bdedtCenik = new tButtonDBEdit(ClientArea());
    bdedtCenik->setObjectName(QStringLiteral("bdedtCenik"));
    bdedtCenik->SetDataSource(DS_Master);
    bdedtCenik->SetDataField(QStringLiteral("Cenik"));
    g->addWidget(bdedtCenik, row++, 1);
    auto* rates = new QHBoxLayout;
    // These five edits are the manual rates. PricingTyped reads and clears the same five, so a
    // rate added here has to be added to its two lists and to the textEdited connections below.
    for (auto [field, label, name, target] :
         {std::tuple{"SazLetH", "Za let. h.", "dedtSazLetH", &dedtSazLetH}, std::tuple{"SazStart", "Za start", "dedtSazStart", &dedtSazStart},
          std::tuple{"SazMotH", "Za mot. h.", "dedtSazMotH", &dedtSazMotH},
          std::tuple{"SazbaDPH", "Sazba DPH", "dedtSazbaDPH", &dedtSazbaDPH}, std::tuple{"ZaSesk", "Za seskok", "dedtZaSesk", &dedtZaSesk}}) {
        rates->addWidget(new QLabel(QString::fromUtf8(label), ClientArea()));
        *target = BillEdit(ClientArea(), DS_Master, field, name);
        rates->addWidget(*target);
    }
    g->addLayout(rates, row++, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Přehled seskoků"), ClientArea()), row++, 0, 1, 2);
    grdSeskoky = new TDBGrid(ClientArea());
    grdSeskoky->setObjectName(QStringLiteral("grdSeskoky"));
    grdSeskoky->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSeskoky->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSeskoky->setMinimumHeight(140);
    // row is not advanced yet, so the recalculation button lands in column 4 beside this grid; the
    // button's own line moves on.
    g->addWidget(grdSeskoky, row, 0, 1, 4);
    btnPrepocitat = new QPushButton(QStringLiteral("Přepočítat"), ClientArea());
    btnPrepocitat->setObjectName(QStringLiteral("btnPrepocitat"));
    g->addWidget(btnPrepocitat, row++, 4, Qt::AlignTop);
    g->addWidget(new QLabel(QStringLiteral("Jiné poplatky"), ClientArea()), row++, 0, 1, 2);
    grdPoplatky = new TDBGrid(ClientArea());
    grdPoplatky->setObjectName(QStringLiteral("grdPoplatky"));
    // Cells cannot be opened for typing. Fees are changed through the buttons beside the grid, so
    // a new or corrected fee passes the checks in TPaBillService::DoCommit.
    grdPoplatky->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdPoplatky->setMinimumHeight(80);
    g->addWidget(grdPoplatky, row, 0, 1, 4);
    auto* feeButtons = new QVBoxLayout;
    btnVlozit = new QPushButton(QStringLiteral("Vložit"), ClientArea());
    btnOpravit = new QPushButton(QStringLiteral("Opravit"), ClientArea());
    btnVyjmout = new QPushButton(QStringLiteral("Vyjmout"), ClientArea());
    btnTisk = new QPushButton(QStringLiteral("Tisk"), ClientArea());
    // Push buttons in a dialog are auto-default in Qt, and Enter pressed in an edit could then
    // click one of them, for example start a print.
    for (QPushButton* b : {btnVlozit, btnOpravit, btnVyjmout, btnTisk, btnPrepocitat}) b->setAutoDefault(false);
    btnTisk->setObjectName(QStringLiteral("btnTisk"));
    for (QPushButton* b : {btnVlozit, btnOpravit, btnVyjmout}) feeButtons->addWidget(b);
    feeButtons->addStretch();
    g->addLayout(feeButtons, row++, 4);
    g->addWidget(btnTisk, row++, 4);

    // Pending text is written to the record first, so that the record matches the screen when
    // Recalculate runs. Edits whose link is not in edit state are left out.
    connect(btnPrepocitat, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            for (TDBEdit* e : findChildren<TDBEdit*>())
                if (e->DataLink().IsModified() && e->DataLink().Editing()) e->DataLink().UpdateRecord();
            Bill()->Recalculate();
        });
    });
    connect(btnVlozit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RunService(true); }); });
    connect(btnOpravit, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RunService(false); }); });
    // The empty test comes before the question, so nobody is asked about deleting a fee that does
    // not exist.
    connect(btnVyjmout, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            if (!Bill()->T_PaUcetSluz->IsEmpty() && AskYesNo(QString::fromUtf8(SDeleteItemQuestion))) Bill()->T_PaUcetSluz->Delete();
        });
    });
    connect(btnTisk, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnTiskClick(); }); });
    // textEdited is emitted for the user's typing only, not for setText() or clear(). PricingTyped
    // can therefore empty the rival edits without being called again for each of them. The pointer
    // passed on is the one it compares to tell the sources apart.
    for (QWidget* w : std::initializer_list<QWidget*>{bdedtSazba->Edit(), bdedtCenik->Edit(), dedtSazLetH, dedtSazStart,
                                                      dedtSazMotH, dedtSazbaDPH, dedtZaSesk})
        if (auto* e = qobject_cast<QLineEdit*>(w))
            connect(e, &QLineEdit::textEdited, this, [this, w] { RunShowingErrors([this, w] { PricingTyped(w); }); });
    bdedtSazba->OnButtonClick = [this](tButtonDBEdit&) {
        RunShowingErrors([this] {
            // The code is taken from the chooser's current row; a closed or empty list leaves the
            // receipt unchanged.
            RunCodeListChooser<TSprSaz>(Bill()->Engine, [&](TSprSaz& list) {
                if (!list.Table1->Active() || list.Table1->IsEmpty()) return;
                Bill()->T_Master->FieldByName("Sazba").SetAsString(list.Table1->FieldByName(QStringLiteral("Oznaceni")).AsString());
                // Setting the field from code emits no textEdited, so the rival pricing sources
                // have to be cleared by an explicit call.
                PricingTyped(bdedtSazba->Edit());
            });
        });
    };
    bdedtCenik->OnButtonClick = [this](tButtonDBEdit&) {
        RunShowingErrors([this] {
            QString chosen;
            // A false result leaves the receipt with the price list and rates it had.
            if (!RunPriceListView(this, *Bill()->GetPriceList(), &chosen)) return;
            Bill()->T_Master->FieldByName("Cenik").SetAsString(chosen);
            PricingTyped(bdedtCenik->Edit());
        });
    };
    resize(820, 640);
}

// Null until SetDataModule has received a TDM_PaBill. The button handlers use the result without
// testing it, so the module must be set before the dialog is shown.
TDM_PaBill* TPaBillDlg::Bill() const { return qobject_cast<TDM_PaBill*>(DataModule()); }

// The base call comes first because Bill() reads the module back through DataModule(). With a
// module of another type the grids stay unconnected.
void TPaBillDlg::SetDataModule(TDM_Main* module)
{
    TDataDlg::SetDataModule(module);
    if (!Bill()) return;
    grdSeskoky->SetDataSource(Bill()->DS_PaUcetSesk);
    grdPoplatky->SetDataSource(Bill()->DS_PaUcetSluz);
    StretchColumn(*grdPoplatky, QStringLiteral("Popis"));
    StretchColumn(*grdSeskoky, QStringLiteral("SazbaNaz"));
}

// Three sources compete: the rate code Sazba, the price list Cenik and the five manual rates.
// Typing a rate code while SazLetH shows 500 clears Cenik and the manual rates; typing 500 into
// SazLetH clears Sazba and Cenik.
void TPaBillDlg::PricingTyped(QWidget* edit)
{
    TDataSet& m = *Bill()->T_Master;
    // In browse state no record is being edited, so its fields must not be cleared.
    if (m.State() == dsBrowse) return;
    const auto text = [](QWidget* w) { auto* e = qobject_cast<QLineEdit*>(w); return e ? e->text().trimmed() : QString(); };
    // Tests the texts on screen and not the fields, since a keystroke arrives here before its
    // value has reached the table.
    const bool anyRate = !text(dedtSazLetH).isEmpty() || !text(dedtSazStart).isEmpty() || !text(dedtSazMotH).isEmpty() ||
                         !text(dedtSazbaDPH).isEmpty() || !text(dedtZaSesk).isEmpty();
    // Both places are cleared: the edits may hold text not yet written, and the module may hold
    // rates already stored.
    const auto clearRates = [&] {
        for (TDBEdit* e : {dedtSazLetH, dedtSazStart, dedtSazMotH, dedtSazbaDPH, dedtZaSesk}) e->clear();
        Bill()->ClearManualRates();
    };
    if (edit == bdedtSazba->Edit()) {
        // An empty edit over an empty field is no choice of a rate code, so the other sources
        // stay. If the edit is empty but the field still holds a code, the clearing goes on.
        if (text(edit).isEmpty() && m.FieldByName("Sazba").AsString().trimmed().isEmpty()) return;
        if (!m.FieldByName("Cenik").IsNull()) m.FieldByName("Cenik").Clear();
        if (anyRate) clearRates();
    } else if (edit == bdedtCenik->Edit()) {
        if (text(edit).isEmpty() && m.FieldByName("Cenik").AsString().trimmed().isEmpty()) return;
        if (anyRate) clearRates();
        if (!m.FieldByName("Sazba").IsNull()) m.FieldByName("Sazba").Clear();
    } else if (anyRate) {
        // Reached only while some manual rate has text. Deleting the last character of the only
        // rate therefore does not clear a rate code or price list.
        if (!m.FieldByName("Sazba").IsNull()) m.FieldByName("Sazba").Clear();
        if (!m.FieldByName("Cenik").IsNull()) m.FieldByName("Cenik").Clear();
    }
}

// Opens a fee row, new or current, and lets the fee dialog finish it.
void TPaBillDlg::RunService(bool insert)
{
    TDM_PaBill* b = Bill();
    // The document number is written first, so that a new receipt is posted under the number on
    // screen before a fee row is opened for it.
    if (dedtKey->DataLink().IsModified()) dedtKey->DataLink().UpdateRecord();
    PostInsertedMaster();
    // Correcting needs a current row, so with no fees the method ends without a dialog.
    if (insert) b->T_PaUcetSluz->Append();
    else if (b->T_PaUcetSluz->IsEmpty()) return;
    else b->T_PaUcetSluz->Edit();
    TPaBillService dlg(this, b);
    // With the hook set, Execute is not called, so a refused row is cancelled here; an error from
    // that Cancel is dropped because the row is being given up. Without the hook the dialog's
    // DoCommit and DoCancel finish the row.
    if (RunServiceDialog) {
        if (RunServiceDialog(dlg) != QDialog::Accepted) {
            try { b->T_PaUcetSluz->Cancel(); } catch (...) {}
        }
    } else {
        dlg.Execute();
    }
}

void TPaBillDlg::btnTiskClick()
{
    // saved first, then printed; the receipt stays open for editing
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().IsModified() && e->DataLink().Editing()) e->DataLink().UpdateRecord();
    // Validation and saving precede the print, so an exception from either ends the handler with
    // nothing printed. After the print EditCurrent is needed because posting ended the edit state.
    ValidateRecord();
    Bill()->PostRecord();
    // the print follows the list's row: the receipt just saved
    if (!Bill()->Q_Read->Active()) Bill()->Q_Read->Open();
    Bill()->LocateKey(Bill()->T_Master->FieldByName("CisDokl").Value());
    Bill()->PrintReceipt();
    Bill()->EditCurrent();
}

// The factory captures nothing, so it does not depend on a module; the dialog gets its module
// later through SetDataModule.
TDataDlgClass BillDialogClass()
{
    return [](QWidget* owner) -> TDataDlg* { return new TPaBillDlg(owner); };
}

// ---------------------------------------------------------------------------------------

TPaBillView::TPaBillView(QWidget* parent) : TRecordView(parent)
{
    setObjectName(QStringLiteral("TPaBillView"));
    setWindowTitle(QStringLiteral("Para účtenky"));
    resize(900, 520);
    mnuPrintList->setText(QStringLiteral("seznamu"));
    pmnuPrintItem->setText(QStringLiteral("dokladu"));
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            // A main module of another type and an empty list both end the click without a print.
            auto* b = qobject_cast<TDM_PaBill*>(MainModule());
            if (!b || b->Q_Read->IsEmpty()) return;
            b->PrintReceipt(); // the print opens the receipt at the list's row
        });
    });
}

// The base sets its buttons first and the two are switched off afterwards, whatever editable says.
// In the reverse order the base could enable them again.
void TPaBillView::SetEditable(bool editable)
{
    TRecordView::SetEditable(editable);
    // receipts are made from the jump billing only
    btnInsert->setEnabled(false);
    btnCopy->setEnabled(false);
}

// ---------------------------------------------------------------------------------------

TPaBillFlt::TPaBillFlt(QWidget* owner, TSearchConditions* conditions, TDM_PaBill* module) : TFilter(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Filtr"));
    resize(640, 560);
    fSetSearchConditions(conditions);
    TPanelsMother* m = objMainPanel;
    TTableCopy& t = *module->T_Master;
    engine::Engine* eng = &t.Engine();
    // A name that is not found gives a null field, which BillPanel accepts by making a panel
    // without one.
    const auto f = [](TTableCopy& table, const char* name) { return table.FindField(QString::fromLatin1(name)); };
    // a rate type of TypySaz with its code list, a price list of PaCenik with its window
    const auto rate = [&](const char* name, TField* field) {
        auto* p = BillPanel<TQueryPanel_listtable>(m, name, field);
        p->SetLookUp(QStringLiteral("Typysaz.DB"), QStringLiteral("data"), QStringLiteral("Oznaceni"), QStringLiteral("Oznaceni"));
        p->Edit->LookUp()->LookUpEngine = eng;
        // The callback runs after the constructor has ended, so it captures the engine pointer by
        // value and none of the constructor's locals. Key and text are the same because the code
        // is both what is stored and what is shown.
        p->Edit->CodeListForm = [eng](QString& key, QString& text) {
            return RunCodeListChooser<TSprSaz>(eng, [&](TSprSaz& w) { key = text = w.SelectedValue; });
        };
        return p;
    };
    const auto priceList = [&](const char* name, TField* field) {
        auto* p = BillPanel<TQueryPanel_listtable>(m, name, field);
        p->SetLookUp(QStringLiteral("PaCenik.DB"), QStringLiteral("data"), QStringLiteral("Nazev"), QStringLiteral("Nazev"));
        p->Edit->LookUp()->LookUpEngine = eng;
        // Returning false leaves key and text untouched; an accepted window with no name chosen
        // counts as no choice too.
        p->Edit->CodeListForm = [this](QString& key, QString& text) {
            QString chosen;
            if (!RunPriceListView(this, *Module->GetPriceList(), &chosen) || chosen.isEmpty()) return false;
            key = text = chosen;
            return true;
        };
        return p;
    };
    BillPanel<TQueryPanel_interval>(m, "QueryPanel_CisDokl", f(t, "CisDokl"));
    BillPanel<TQueryPanel_date>(m, "QueryPanel_ObdobiOd", f(t, "ObdobiOd"));
    BillPanel<TQueryPanel_date>(m, "QueryPanel_ObdobiDo", f(t, "ObdobiDo"));
    rate("QueryPanel_Sazba", f(t, "Sazba"));
    priceList("QueryPanel_Cenik", f(t, "Cenik"));
    for (const char* name : {"Titul", "Jmeno", "Prijmeni", "Byd_Ul", "Byd_Mes", "PSC"})
        BillPanel<TQueryPanel_text>(m, (QByteArray("QueryPanel_") + name).constData(), f(t, name));
    BillPanel<TQueryPanel_date>(m, "querypanel_date1", f(t, "Datum"));
    for (const char* name : {"Vystavil", "CisPlatDokl"})
        BillPanel<TQueryPanel_text>(m, (QByteArray("QueryPanel_") + name).constData(), f(t, name));

    // The panels from here on filter by the jump rows, not by the receipt itself. Field names
    // repeat between the tables, SazbaDPH for one, so the panels carry their own object names and
    // fixed captions.
    TTableCopy& jumps = *module->T_PaUcetSesk;
    m->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Přehled seskoků")));
    PanelJumpDate = BillPanel<TQueryPanel_date>(m, "QueryPanel_SeskDatum", f(jumps, "Datum"), "Datum seskoku");
    // Unlike the other panels this one dereferences its field, so T_PaUcetSesk must have
    // Imatrikulace. It is not made by BillPanel either, hence the separate AddPanel.
    PanelAircraft = NewAccountListPanel(QStringLiteral("QueryPanel_SeskImatrikulace"), *f(jumps, "Imatrikulace"), module, this,
                                        [] { return std::make_unique<TDM_NabLtd>(); });
    PanelAircraft->SetFixedCaption(QStringLiteral("Letadlo"));
    m->AddPanel(PanelAircraft);
    rate("QueryPanel_SeskSazba", f(jumps, "Sazba"))->SetFixedCaption(QStringLiteral("Sazba seskoku"));
    priceList("QueryPanel_SeskCenik", f(jumps, "Cenik"))->SetFixedCaption(QStringLiteral("Ceník seskoku"));
    BillPanel<TQueryPanel_interval>(m, "QueryPanel_SeskVyska", f(jumps, "Vyska"), "Výška");
    BillPanel<TQueryPanel_interval>(m, "QueryPanel_SeskZaSesk", f(jumps, "ZaSesk"), "Za seskok");
    BillPanel<TQueryPanel_interval>(m, "QueryPanel_SeskSazbaDPH", f(jumps, "SazbaDPH"), "Sazba DPH");

    TTableCopy& fees = *module->T_PaUcetSluz;
    m->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Jiné poplatky")));
    BillPanel<TQueryPanel_text>(m, "QueryPanel_SluzPopis", f(fees, "Popis"), "Popis poplatku");
    BillPanel<TQueryPanel_interval>(m, "QueryPanel_SluzCena", f(fees, "Cena"), "Cena poplatku");
    BillPanel<TQueryPanel_interval>(m, "QueryPanel_SluzSazbaDPH", f(fees, "SazbaDPH"), "Sazba DPH poplatku");
}

// The factory keeps the module pointer, so the module has to outlive both the factory and the
// filters made by it.
TFilterClass BillFilterClass(TDM_PaBill* module)
{
    return [module](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TPaBillFlt(owner, conditions, module); };
}

// ---------------------------------------------------------------------------------------

TPaBillingFlt::TPaBillingFlt(QWidget* owner, TSearchConditions* conditions, TDM_PaBilling* module)
    : TFilter(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Filtr"));
    resize(640, 420);
    fSetSearchConditions(conditions);
    TPanelsMother* m = objMainPanel;
    PanelDate = BillPanel<TQueryPanel_date>(m, "querypanel_date1", &module->T_PaKn->FieldByName("Datum"));
    // Both person panels filter on a field called Indx, but of different tables: T_Para for the
    // parachutist, T_ParaUhr for the payer.
    PanelPara = BillPanel<TQueryPanel_listtable>(m, "QueryPanel_Para", &module->T_Para->FieldByName("Indx"), "Parašutista");
    PanelPayer = BillPanel<TQueryPanel_listtable>(m, "QueryPanel_Platce", &module->T_ParaUhr->FieldByName("Indx"), "Plátce");
    // p is captured by value because the loop variable is gone when the button is clicked. An
    // empty index from the chooser keeps the text already in the panel.
    for (TQueryPanel_listtable* p : {PanelPara, PanelPayer})
        p->Edit->OnButtonClick = [this, p](tButtonEdit&) {
            RunShowingErrors([&] {
                const QString index = ChooseAccountIndex(Module, this);
                if (!index.isEmpty()) p->Edit->SetText(index);
            });
        };
    BillPanel<TQueryPanel_boolean>(m, "QueryPanel_VDanDokl", &module->T_Para->FieldByName("VDanDokl"));
    BillPanel<TQueryPanel_boolean>(m, "QueryPanel_Fakturace", &module->T_Para->FieldByName("Fakturace"));
    BillPanel<TQueryPanel_interval>(m, "QueryPanel_CisFakt", &module->T_Para->FieldByName("CisFakt"));
}

// Passes the conditions on to the module as plain values, which MakeReceipt later reads for the
// receipt's payer and period.
void TPaBillingFlt::TakeBillingValues()
{
    const auto date = [](const QString& text) {
        const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
        return d;
    };
    // A bound is replaced only by a valid date. With "5.3.2024" as the start and an empty end,
    // DateFrom becomes 5 March 2024 and DateTo keeps its former value.
    if (PanelDate->GetActiveCondition()) {
        if (const QDate d = date(PanelDate->GetFromText()); d.isValid()) Module->SetDateFrom(d);
        if (const QDate d = date(PanelDate->GetToText()); d.isValid()) Module->SetDateTo(d);
    }
    // the person only when the panel names exactly one account
    QString person;
    // The parachutist goes before the payer. If that panel is active but holds "12*", the person
    // is empty and the payer panel is not consulted.
    if (PanelPara->GetActiveCondition()) person = BillOneAccount(PanelPara->GetValueText());
    else if (PanelPayer->GetActiveCondition()) person = BillOneAccount(PanelPayer->GetValueText());
    // Called for an empty person as well, so a person from an earlier filter does not stay behind.
    Module->SetPersonIndex(person);
}

// The base confirms the conditions first; if it throws, the module keeps its former period and
// person.
void TPaBillingFlt::DoCommit()
{
    TFilter::DoCommit();
    TakeBillingValues();
}

TFilterClass BillingFilterClass(TDM_PaBilling* module)
{
    return [module](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TPaBillingFlt(owner, conditions, module); };
}

// ---------------------------------------------------------------------------------------

TPaBillingView::TPaBillingView(QWidget* parent) : TDataView(parent)
{
    setObjectName(QStringLiteral("TPaBillingView"));
    setWindowTitle(QStringLiteral("Vyúčtování seskoků"));
    resize(1000, 520);
    btnDetail->setEnabled(false);
    pmnuPrintItem->setVisible(false);
    mnuPrintList->setText(QStringLiteral("účtenky"));
    // Both names point to the same inherited menu action, which here makes a receipt and does not
    // print the list.
    mnuUctenky = mnuPrintList;
    connect(mnuUctenky, &QAction::triggered, this, [this] { RunShowingErrors([this] { MakeReceipt(); }); });
}

TDM_PaBilling* TPaBillingView::Billing() const { return qobject_cast<TDM_PaBilling*>(DataModule()); }

// The receipt module lives only for this call. It is declared before the dialog, so the dialog is
// destroyed first and never outlives its data.
void TPaBillingView::MakeReceipt()
{
    TDM_PaBilling* billing = Billing();
    if (!billing) return;
    auto bill = std::make_unique<TDM_PaBill>();
    // Engine and database name are set before the tables are opened, so that the receipt uses the
    // same session and data as the billing.
    bill->Engine = billing->Engine;
    bill->ModuleDatabaseName = billing->ModuleDatabaseName;
    bill->SetRateSource(Book);
    bill->DM_FinEvCreate();
    bill->OpenDatasets(true);
    // Payer and period are set before CreateFromBilling builds the receipt. The payer index is
    // empty when the filter named no single account.
    bill->SetPayerIndex(billing->GetPersonIndex());
    bill->SetPeriodFrom(billing->GetDateFrom());
    bill->SetPeriodTo(billing->GetDateTo());
    bill->CreateFromBilling(*billing);
    TPaBillDlg dlg(this);
    dlg.SetDataModule(bill.get());
    const int result = RunBillDialog ? RunBillDialog(dlg) : dlg.Execute();
    // A refused dialog may have left the record open, and it is then cancelled. In browse state
    // nothing is pending.
    if (result != QDialog::Accepted && bill->T_Master->State() != dsBrowse) {
        try { bill->CancelRecord(); } catch (...) {}
    }
    // Refreshed after a refusal too, because printing or adding a fee may already have saved the
    // receipt.
    billing->RefreshRead();
}

// Collects the drop numbers, then opens the billing window over them and waits until it closes.
void OpenBillingFromBook(TPaKnView& view)
{
    TDM_PaKn* book = view.Drop();
    if (!book) return;
    // the drops of the window's list: its selection, or all it shows
    QStringList drops;
    book->GetSelectedKeys(drops, true);
    if (drops.isEmpty()) {
        book->RefreshRead(); // with the drops saved from the motor book's flights meanwhile
        // Walking the list moves its cursor, so the current drop is remembered and found again
        // afterwards. An empty list gives an invalid value and no search. The controls are
        // disabled meanwhile so that the grid does not follow every step.
        const QVariant current = book->Q_Read->IsEmpty() ? QVariant() : book->Q_Read->FieldByName("CisDokl").Value();
        book->Q_Read->DisableControls();
        for (book->Q_Read->First(); !book->Q_Read->Eof(); book->Q_Read->Next())
            drops << book->Q_Read->FieldByName("CisDokl").AsString();
        if (current.isValid()) book->Q_Read->Locate(QStringLiteral("CisDokl"), current);
        book->Q_Read->EnableControls();
    }
    // The setup function captures locals by reference, so it relies on being run before this call
    // returns.
    RunTempAgendaTask(8, [&view]() -> QWidget* { return new TPaBillingView(&view); }, [&](QWidget& w) {
        auto& billingView = static_cast<TPaBillingView&>(w);
        auto* billing = new TDM_PaBilling(&billingView);
        billing->Engine = book->Engine;
        billing->ModuleDatabaseName = book->ModuleDatabaseName;
        billing->DM_FinEvCreate();
        // The drops are handed over before the tables open and the view gets the module last, so
        // it is connected to data already limited to these drops.
        billing->SetDrops(drops);
        billing->OpenDatasets(true);
        billingView.Book = book;
        billingView.SetDataModule(billing);
        billingView.exec();
    });
}

// These three definitions connect the modules to their windows; the filter factories receive this,
// which binds them to the module's lifetime.
TDataDlgClass TDM_PaBill::GetDataDlgClass() { return BillDialogClass(); }

TFilterClass TDM_PaBill::GetFilterClass() { return BillFilterClass(this); }

TFilterClass TDM_PaBilling::GetFilterClass() { return BillingFilterClass(this); }
