/*
 * Builds the list windows for stock units, supplies and stock changes on top of TRecordView. The
 * constructors add buttons and print or insert actions to the inherited menu panel, and the work
 * these start runs inside RunShowingErrors. A window is then given its data module, and its
 * handlers reach that module again through MainModule. ChooseStockSupply goes the other way round:
 * it makes its own module, runs a supply window over it as a modal chooser and hands back the key
 * of the current row.
 */
#include "stock/StockViews_f.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "core/Databases.h"
#include "core/u_Time.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "stock/StockChange_DM.h"
#include "stock/StockSupply_DM.h"
#include "stock/StockUnitActivity_DM.h"
#include "stock/StockUnit_DM.h"
#include "stock/StockUnitDlg_f.h"
#include "platform/engine/Engine.h"
#include <QFrame>
#include <QHeaderView>
#include "framework/drdbgrid.h"
#include "platform/ui/DataSetModel.h"
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TStockUnitView::TStockUnitView(QWidget* parent) : TRecordView(parent)
{
    btnActual = new QPushButton(QStringLiteral("Aktualizace"), pnlMenu);
    btnActual->setObjectName(QStringLiteral("btnActual"));
    btnActual->setAutoDefault(false);
    btnActual->setMinimumWidth(96);
    // The index is taken before the insertion, so the button lands in front of the last three
    // items: with 8 items it goes to position 5. Items added to the end of the base menu shift
    // this place.
    MenuLayout->insertWidget(MenuLayout->count() - 3, btnActual);
    mnuPrintList->setText(QStringLiteral("&seznamu"));
    mnuPrintActivity = pmnuPrint->addAction(QStringLiteral("&aktivity"));
    mnuPrintActivity->setObjectName(QStringLiteral("mnuPrintActivity"));
    connect(mnuPrintActivity, &QAction::triggered, this, [this] {
        RunShowingErrors([this] {
            TDateTimeRange range;
            // The module is tested first, so without one no date dialog opens. The dates are asked
            // for here because ShowActivity takes a finished range.
            if (MainModule() && AskDocumentDates(range, false)) ShowActivity(range);
        });
    });
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(false); }); });
    connect(btnActual, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            // The cast gives null for an empty window as well as for a module of another class,
            // and the click then does nothing.
            if (auto* m = qobject_cast<TDM_StockUnit*>(MainModule())) m->ActualSupply();
        });
    });
}

// The units have no filter dialog.
void TStockUnitView::SetDataModule(TDM_Read* module)
{
    TRecordView::SetDataModule(module);
    btnSelect->setVisible(module && module->GetFilterClass());
}

void TStockUnitView::SetEditable(bool editable)
{
    TRecordView::SetEditable(editable);
    btnActual->setEnabled(editable);
}

void TStockUnitView::ShowActivity(const TDateTimeRange& range)
{
    TDM_Main* units = MainModule();
    if (!units) return;
    units->StoreSelection(false);
    // The activity module is a local object: its datasets live until the end of this method, so
    // the printing has to be done with them before it returns.
    TDM_StockUnitActivity activity(this);
    activity.Engine = units->Engine;
    activity.DM_FinEvCreate();
    activity.SetRange(range);
    // Compute takes no arguments and works from the range set just above. The datasets are opened
    // after it, so that the report reads the computed rows.
    activity.Compute();
    activity.OpenDatasets(true);
    activity.Q_Read->ReopenWithSQL(true);
    const QStringList params = activity.ReportParameters();
    activity.Print(activity.GetListReportName(), true, &params);
}

TStockView::TStockView(QWidget* parent) : TStockUnitView(parent) { pmnuPrintItem->setText(QStringLiteral("karty skladu")); }

TStockPlaceView::TStockPlaceView(QWidget* parent) : TStockUnitView(parent)
{
    pmnuPrintItem->setText(QStringLiteral("karty skl. místa"));
}

TStockRegisterView::TStockRegisterView(QWidget* parent) : TStockUnitView(parent)
{
    pmnuPrintItem->setText(QStringLiteral("karty evid. místa"));
}

TStockSupplyView::TStockSupplyView(QWidget* parent) : TRecordView(parent)
{
    btnChoose = new QPushButton(QStringLiteral("Vybrat"), pnlMenu);
    btnChoose->setObjectName(QStringLiteral("btnChoose"));
    btnChoose->setAutoDefault(false);
    btnChoose->setMinimumWidth(96);
    // The button stays hidden in the ordinary list and appears when SetChooserMode(true) is
    // called.
    btnChoose->hide();
    MenuLayout->insertWidget(0, btnChoose);
    connect(btnChoose, &QPushButton::clicked, this, [this] { accept(); });
    mnuPrintList->setText(QStringLiteral("&seznamu"));
    pmnuPrintItem->setText(QStringLiteral("&dokladu"));
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(false); }); });
}

void TStockSupplyView::SetDataModule(TDM_Read* module)
{
    TRecordView::SetDataModule(module);
    btnSelect->setVisible(module && module->GetFilterClass());
}

void TStockSupplyView::SetChooserMode(bool on)
{
    ChooserMode = on;
    btnChoose->setVisible(on);
}

void TStockSupplyView::dgrRecordsDblClick()
{
    if (ChooserMode) accept();
    else TRecordView::dgrRecordsDblClick();
}

// The list runs over a module on a further year connection, so that a supply added or
// changed in it is committed apart from the document that asks for it.
bool ChooseStockSupply(QWidget* parent, engine::Engine* engine, int& id, int& created)
{
    QString database;
    // A further connection is added when the caller passes no engine. With an engine given the
    // name stays empty, and the module keeps its own database name on that engine.
    if (DM_Data && !engine) database = DM_Data->AddYearDatabase();
    // The guard is declared before the module, so on leaving, by return or by exception, the
    // module is destroyed first and the connection it used is removed after it. An empty name
    // removes nothing.
    struct R {
        QString name;
        ~R() { if (!name.isEmpty() && DM_Data) DM_Data->RemoveDatabase(name); }
    } remove{database};
    std::unique_ptr<TDM_StockSupply> m(new TDM_StockSupply);
    m->Engine = engine;
    if (!database.isEmpty()) m->Q_Read->SetDatabaseName(database);
    m->DM_FinEvCreate();
    bool chosen = false;
    // The second lambda writes to locals captured by reference, so it has to finish before this
    // function returns. Its static_cast relies on the first lambda making a TStockSupplyView.
    RunTempAgendaTask(13, [parent]() -> QWidget* { return new TStockSupplyView(parent); }, [&](QWidget& w) {
        auto& view = static_cast<TStockSupplyView&>(w);
        m->OpenDatasets(true);
        view.SetDataModule(m.get());
        view.SetChooserMode(true);
        // Cancelling, or accepting with a closed or empty list, leaves id and created untouched
        // and the result false. Callers may read the two values after true.
        if (view.exec() == QDialog::Accepted && m->Q_Read->Active() && !m->Q_Read->IsEmpty()) {
            id = m->Q_Read->FieldByName("ZasID").AsInteger();
            created = m->Q_Read->FieldByName("ZasVytvoreno").AsInteger();
            chosen = true;
        }
    });
    return chosen;
}

TStockChangeView::TStockChangeView(QWidget* parent) : TRecordView(parent)
{
    btnInsert->setText(QStringLiteral("Přidat výdejku"));
    // Drops the connections from the button to this window, so a click does not also run a slot
    // connected earlier. It has to come before the new connect, which it would otherwise remove
    // too.
    btnInsert->disconnect(this);
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { InsertOfType(1); }); });
    btnInsertOther = new QPushButton(QStringLiteral("Přidat ostatní"), pnlMenu);
    btnInsertOther->setObjectName(QStringLiteral("btnInsertOther"));
    btnInsertOther->setAutoDefault(false);
    btnInsertOther->setMinimumWidth(96);
    MenuLayout->insertWidget(1, btnInsertOther);
    pmnuInsert = new QMenu(this);
    mnuInsertIngoing = pmnuInsert->addAction(QStringLiteral("příjemku"));
    mnuInsertOutgoing = pmnuInsert->addAction(QStringLiteral("výdejku"));
    mnuInsertTransfer = pmnuInsert->addAction(QStringLiteral("převodku"));
    btnInsertOther->setMenu(pmnuInsert);
    // The type is the position in the list below, captured by value: příjemku 0, výdejku 1,
    // převodku 2. Reordering the list changes what the menu items insert.
    int type = 0;
    for (QAction* a : {mnuInsertIngoing, mnuInsertOutgoing, mnuInsertTransfer}) {
        connect(a, &QAction::triggered, this, [this, type] { RunShowingErrors([this, type] { InsertOfType(type); }); });
        ++type;
    }
    mnuPrintList->setText(QStringLiteral("&seznamu dokladů"));
    pmnuPrintItem->setText(QStringLiteral("&dokladu"));
    connect(mnuPrintList, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(true); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintDefault(false); }); });
}

void TStockChangeView::SetDataModule(TDM_Read* module)
{
    TRecordView::SetDataModule(module);
    btnSelect->setVisible(module && module->GetFilterClass());
    // the type's text next to the number
    if (TField* f = module ? module->Q_Read->FindField(QStringLiteral("Typ_dokladu")) : nullptr) {
        QHeaderView* h = dgrRecords->horizontalHeader();
        const int column = dgrRecords->Model()->FieldColumn(f);
        // Moves the column when it still stands last: of 6 columns, visual position 5 goes to 1
        // and those between shift right. A column standing elsewhere is left alone, so a repeated
        // call does not move it again. A negative column means the grid does not show the field.
        if (column >= 0 && h->visualIndex(column) == h->count() - 1) h->moveSection(h->visualIndex(column), 1);
    }
}

void TStockChangeView::SetEditable(bool editable)
{
    TRecordView::SetEditable(editable);
    btnInsertOther->setEnabled(editable);
}

void TStockChangeView::InsertOfType(int type)
{
    // The type has to be set before btnInsertClick starts the new record. The cast is unchecked,
    // so the window must hold a TDM_StockChange.
    static_cast<TDM_StockChange*>(MainModule())->SetDocumentType(type);
    btnInsertClick();
}

// Edit and copy open the dialog of the current row's type.
TDataDlg* TStockChangeView::CreateDataDialog()
{
    auto* m = static_cast<TDM_StockChange*>(MainModule());
    // The class is chosen before the base method creates the dialog. For other commands the type
    // last set through InsertOfType stands.
    if (LastCommand() == 1 || LastCommand() == 2) m->DialogClassOfCurrentRow();
    return TRecordView::CreateDataDialog();
}
