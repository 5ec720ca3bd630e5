/*
 * Shows a flight book as a list with the payers of the current flight beneath it, and offers the
 * book's prints. TKnihaView holds what both books share: SetDataModule ties the payers' grid to
 * the list row, and the print actions work on the module that Book() returns. After an accepted
 * dialog it calls AfterDialog, where the glider view offers to write the motor flight of an
 * aerotow. The views also answer the questions the data modules raise through callbacks, which
 * FormShow installs.
 */
#include "flights/books/KnihaView_f.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "flights/books/ActivityDlg_f.h"
#include "flights/books/KnihaReport_DM.h"
#include "flights/common/LogListView_f.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/PlKn_DM.h"
#include "framework/DataDialog_f.h"
#include "framework/ModuleHooks.h"
#include "framework/drdbgrid.h"
#include "framework/u_TPayments.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBGrid.h"
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TKnihaView::TKnihaView(QWidget* parent) : TRecordView(parent)
{
    resize(1100, 620);
    auto* data = qobject_cast<QVBoxLayout*>(pnlData->layout());
    lblDetail = new QLabel(QStringLiteral("Plátci"), pnlData);
    dgrDetail = new TDBGrid(pnlData);
    dgrDetail->setObjectName(QStringLiteral("dgrDetail"));
    dgrDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgrDetail->horizontalHeader()->setStretchLastSection(true);
    dgrDetail->setMinimumHeight(80);
    lblDetail->setBuddy(dgrDetail);
    // The cast gives null if the panel has no vertical layout; the grid then exists but is not
    // placed. The factors 4 and 1 share the height so that the flight list gets about four fifths.
    if (data) {
        data->setStretchFactor(dgrRecords, 4);
        data->addWidget(lblDetail);
        data->addWidget(dgrDetail, 1);
    }
    mnuPrintList->setText(QStringLiteral("hlavní knihy - detailní"));
    pmnuPrintItem->setText(QStringLiteral("dokladu"));
    mnuPrintBook = mnuPrintList;
    mnuPrintCumulative = pmnuPrint->addAction(QStringLiteral("hlavní knihy - kumulované"));
    mnuPrintRental = pmnuPrint->addAction(QStringLiteral("odvod nájmu letadel"));
    connect(mnuPrintBook, &QAction::triggered, this, [this] { RunShowingErrors([this] { if (Book()) Book()->PrintBook(); }); });
    connect(pmnuPrintItem, &QAction::triggered, this, [this] {
        RunShowingErrors([this] { if (Book()) Book()->Print(Book()->GetDocumentReportName(), false, nullptr); });
    });
    connect(mnuPrintCumulative, &QAction::triggered, this, [this] { RunShowingErrors([this] { ShowCumulativeBook(); }); });
    connect(mnuPrintRental, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintRental(); }); });
    // the payers of the current flight follow a re-read list
    connect(btnSelect, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { RefreshDetail(); }); });
    for (auto [button, command] : {std::pair{btnInsert, 0}, std::pair{btnDetail, 1}, std::pair{btnCopy, 2}})
        connect(button, &QPushButton::clicked, this, [this, command] {
            // This relies on slots running in the order they were connected: the dialog must have
            // closed by now, so that LastCommand and DialogResult describe this very click. A
            // cancelled dialog skips AfterDialog but still refreshes the payers.
            if (LastCommand() == command && DialogResult() == QDialog::Accepted) RunShowingErrors([&] { AfterDialog(command); });
            RefreshDetail();
        });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RefreshDetail(); });
}

// Null when there is no module or it is not a flight book, so callers test the result.
TDM_Kniha* TKnihaView::Book() const { return qobject_cast<TDM_Kniha*>(DataModule()); }

void TKnihaView::SetDataModule(TDM_Read* module)
{
    // The base comes first because Book() reads the module through DataModule().
    TRecordView::SetDataModule(module);
    // the payers of the current list row
    if (TDM_Kniha* m = Book()) {
        TTable* d = m->T_ReadDetail;
        // The table is closed before it is pointed at the book's payments. Linked through
        // Cislo_dokladu, it then holds only the payments of the list's current row and follows it
        // as the user moves.
        d->Close();
        d->SetTableName(m->T_Payments->TableName());
        d->SetIndexFieldNames(m->T_Payments->IndexFieldNames());
        d->SetMasterSource(m->DS_Read);
        d->SetMasterFields(QStringLiteral("Cislo_dokladu"));
        m->OpenDataSet(*d);
        for (int i = 0; i < d->FieldCount(); ++i) {
            TField* f = d->Fields(i);
            // The document number would repeat the flight's own in each line. The other columns
            // borrow label and format from T_Payments, so both places show them alike.
            if (f->FieldName() == QLatin1String("Doklad")) f->Visible = false; // the row above
            else if (TField* own = m->T_Payments->FindField(f->FieldName())) {
                f->SetDisplayLabel(own->DisplayLabel());
                f->DisplayFormat = own->DisplayFormat;
            }
        }
        dgrDetail->SetDataSource(m->DS_ReadDetail);
    }
}

void TKnihaView::FormShow()
{
    TRecordView::FormShow();
    if (TDM_Kniha* m = Book())
        m->OnDeleteLinked = [](int, const QString& number, bool& confirm) {
            confirm = AskYesNo(Format(SDeleteLinkedQuestion, number));
        };
}

void TKnihaView::RefreshDetail()
{
    if (TDM_Kniha* m = Book(); m && m->T_ReadDetail->Active()) m->T_ReadDetail->Refresh();
}

QString TKnihaView::RentalPeriodText()
{
    QString from, to;
    // Uses the list's date filter if it has one, else the whole current period. The leading blank
    // of the second form is trimmed by PrintRental, giving for example "Obdobi=za období roku
    // 2024".
    if (Book() && Book()->GetFilterDateRange(from, to)) return from + QStringLiteral(" - ") + to;
    return QStringLiteral(" roku ") + CurrentPeriodDescription();
}

void TKnihaView::PrintRental()
{
    TDM_Kniha* m = Book();
    if (!m) return;
    const QStringList params{QStringLiteral("Obdobi=za období ") + RentalPeriodText().trimmed()};
    // Brings the rows of one lessor, type, aircraft and rate together.
    m->SetOrderBy(QStringLiteral("Pronajimatel, Typ, Imatrikulace, Sazba_pronajmu, Pronajem_hod, Pronajem_start, "
                                 "DPH_za_sport_cin DESC"));
    // only the flights of leased aircraft owe rent; the list's own filter stays as it was
    TDataSet& list = *m->Q_Read;
    // Keeps copies of the list's filter and its state, and on any exit, also after a failed print,
    // puts them back and clears the order set above. Errors are swallowed because a destructor
    // must not throw.
    struct R {
        TDM_Kniha* m;
        TFilterRecordEvent event;
        bool filtered;
        ~R()
        {
            try {
                m->Q_Read->OnFilterRecord = event;
                m->Q_Read->SetFiltered(filtered);
                m->ClearOrderBy();
            } catch (...) {
            }
        }
    } restore{m, list.OnFilterRecord, list.Filtered()};
    // The earlier filter is captured by value, so it can be chained although OnFilterRecord is
    // being replaced. It decides first, and Pronajem is read only for rows it accepts.
    list.OnFilterRecord = [previous = restore.event](TDataSet& ds, bool& accept) {
        if (previous) previous(ds, accept);
        if (accept) accept = ds.FieldByName(QStringLiteral("Pronajem")).AsBoolean();
    };
    list.SetFiltered(true);
    m->Print(m->IsGliderBook() ? QStringLiteral("PlKnPron") : QStringLiteral("MoKnPron"), true, &params);
}

void TKnihaView::ShowCumulativeBook()
{
    TDM_Kniha* book = Book();
    if (!book) return;
    const bool glider = book->IsGliderBook();
    // The casts give both branches of the conditional one common pointer type.
    std::unique_ptr<TDM_KnihaReport> report(glider ? static_cast<TDM_KnihaReport*>(new TDM_PlKnReport)
                                                   : static_cast<TDM_KnihaReport*>(new TDM_MoKnReport));
    report->Engine = book->Engine;
    report->DM_FinEvCreate();
    report->ModuleDatabaseName = book->ModuleDatabaseName;
    // Fills the summary table before the view gets the module, so the list opens on finished data.
    report->Build(*book);
    // The second callback uses report by reference, so the task has to be over before this
    // function returns and frees it. Its static_cast holds because the first callback creates a
    // TLogListView.
    RunTempAgendaTask(glider ? 4 : 5, [this]() -> QWidget* { return new TLogListView(this, QStringLiteral("TKnihaReportView")); },
                      [&](QWidget& w) {
                          auto& view = static_cast<TLogListView&>(w);
                          view.setWindowTitle(report->GetCaption());
                          view.SetDataModule(report.get());
                          view.PrintHandler = [&] { report->PrintSummary(); };
                          // When set, CumulativeBookShown takes the view over in place of the
                          // modal dialog.
                          if (CumulativeBookShown) CumulativeBookShown(view);
                          else view.exec();
                      });
}

// ---------------------------------------------------------------------------------------

TPlKnView::TPlKnView(QWidget* parent) : TKnihaView(parent)
{
    setObjectName(QStringLiteral("TPlKnView"));
    setWindowTitle(QStringLiteral("Plachtařská kniha"));
}

TDM_PlKn* TPlKnView::GliderBook() const { return qobject_cast<TDM_PlKn*>(DataModule()); }

void TPlKnView::AfterDialog(int command)
{
    // Only a new or copied flight leads to the question about a tow; editing one with command 1
    // does not.
    if (command == 0 || command == 2) OfferTow();
}

void TPlKnView::OfferTow()
{
    TDM_PlKn* g = GliderBook();
    if (!g || !g->T_Master->Active() || g->T_Master->IsEmpty()) return;
    // Asked only for an aerotow that has no linked document yet, so a flight already paired does
    // not get a second tow.
    if (!g->IsAerotow() || !g->GetLinkedDocument().isEmpty()) return;
    if (!AskYesNo(QString::fromUtf8(SWriteTowQuestion))) return;
    // The new motor book module is owned here and lives until the function ends, longer than the
    // dialog that works on it.
    std::unique_ptr<TDM_Mokn> tow(static_cast<TDM_Mokn*>(g->NewLinkedBook(g->Engine, g->ModuleDatabaseName)));
    tow->OpenMaster(false);
    // The record has to be open before PrepareTowFlight fills it from the glider flight; the rate
    // is loaded after that.
    tow->InsertRecord();
    int result = QDialog::Rejected;
    try {
        g->PrepareTowFlight(*tow);
        tow->LoadAircraftRate();
        std::unique_ptr<TDataDlg> dlg(FlightDialogClass()(this));
        dlg->SetDataModule(tow.get());
        result = dlg->Execute();
    } catch (...) {
        // the tow is dropped; the dialog showed its own messages
        try { tow->CancelRecord(); } catch (...) {}
        return;
    }
    // Only an accepted tow needs the glider list and lookups read again.
    if (result == QDialog::Accepted) {
        g->RefreshRead();
        g->RefreshLookups();
    }
}

// ---------------------------------------------------------------------------------------

TMoknView::TMoknView(QWidget* parent) : TKnihaView(parent)
{
    setObjectName(QStringLiteral("TMoknView"));
    setWindowTitle(QStringLiteral("Motorová kniha"));
}

TDM_Mokn* TMoknView::MotorBook() const { return qobject_cast<TDM_Mokn*>(DataModule()); }

void TMoknView::FormShow()
{
    // The base installs the question about linked documents; the motor book adds two callbacks of
    // its own. The first returns an answer through confirm, the second only warns.
    TKnihaView::FormShow();
    if (TDM_Mokn* m = MotorBook()) {
        m->OnConfirmDropUpdate = [](const QString& drop, bool& confirm) {
            confirm = AskYesNo(Format(SParaTransferQuestion, drop));
        };
        m->OnDropLinkChanged = [](TDM_Mokn&) { ShowWarning(QString::fromUtf8(SParaLinkChangedWarning)); };
    }
}
