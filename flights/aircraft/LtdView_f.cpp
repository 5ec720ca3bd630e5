/*
 * Adds the aircraft buttons and menus to the account list window and carries out their actions.
 * The menu actions run through RunShowingErrors and mostly start from the TDM_Ltd module that
 * Aircraft() finds by a cast; without one, the books, figures and take-over do nothing. Actions on
 * one aircraft take its registration from the current row of Q_Read, and those for books and the
 * board log also ask the module for the book code and engine count. The flight figures go through
 * RunStatsAsked, which asks for a range, updates the figures and rereads the list, and the
 * consumption report is printed after the same step.
 */
#include "flights/aircraft/LtdView_f.h"
#include "framework/export/Export_DM.h"
#include "flights/interchange/ExportBookXML_f.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "flights/records/LtdCounter.h"
#include "flights/aircraft/Ltd_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DBTables.h"
#include <QGuiApplication>
#include "flights/records/LtdLogView_f.h"
#include "flights/records/LtdProt_DM.h"
#include "core/WorkingDate.h"
#include "framework/u_TFilterQuery.h"
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

TLtdView::TLtdView(QWidget* parent) : TKontoView(parent)
{
    auto make = [this](const char* text, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(text), pnlMenu);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(96);
        return b;
    };
    btnBooks = make("Knihy letadla", "btnBooks");
    btnBoardLog = make("Palubní deník", "btnBoardLog");
    btnUpdateStats = make("Aktualizace náletů", "btnUpdateStats");
    btnAllCounters = make("Všechny nálety", "btnAllCounters");
    btnComponents = make("Agregáty", "btnComponents");
    btnTakeOver = make("Převzít", "btnTakeOver");
    // The new buttons go directly behind btnActivity, in the order of the list. indexOf gives -1
    // for a widget outside the layout, in which case they would start at position 0.
    int at = MenuLayout->indexOf(btnActivity) + 1;
    for (QPushButton* b : {btnBooks, btnBoardLog, btnUpdateStats, btnAllCounters, btnComponents, btnTakeOver})
        MenuLayout->insertWidget(at++, b);

    // The position of an action in mnuBooks is the book kind that Book() receives, so the texts
    // must keep the order that BookKindsFor counts on.
    pmnuBooks = new QMenu(this);
    for (const char* t : {"Draková kniha", "Motorová kniha", "Vrtulová kniha", "Motorová kn. L motoru",
                          "Motorová kn. P motoru", "Vrtulová kn. L vrtule", "Vrtulová kn. P vrtule", "Všechny knihy"})
        mnuBooks << pmnuBooks->addAction(QString::fromUtf8(t));
    btnBooks->setMenu(pmnuBooks);
    // The items are enabled anew at each opening, because the current row, and with it the number
    // of engines, may have changed since the last one.
    connect(pmnuBooks, &QMenu::aboutToShow, this, [this] { RunShowingErrors([this] { UpdateBookMenu(); }); });
    connect(btnTakeOver, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { TakeOver(); }); });
    connect(btnUpdateStats, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { UpdateStats(); }); });
    for (int i = 0; i < mnuBooks.size(); ++i)
        connect(mnuBooks[i], &QAction::triggered, this, [this, i] { RunShowingErrors([this, i] { Book(i); }); });
    connect(btnAllCounters, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Book(-1); }); });
    connect(btnBoardLog, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { BoardLog(false); }); });
    connect(btnComponents, &QPushButton::clicked, this, [this] {
        RunShowingErrors([this] {
            if (TDM_Ltd* m = Aircraft()) ShowComponents(this, m->Engine);
        });
    });

    pmnuPrintItem->setText(QStringLiteral("karty"));
    mnuPrintConsumption = new QAction(QStringLiteral("spotřeby"), pmnuPrint);
    pmnuPrint->insertAction(pmnuPrintItem, mnuPrintConsumption);
    mnuPrintBoardLog = pmnuPrint->addAction(QStringLiteral("palubního deníku"));
    mnuPrintHandOver = pmnuPrint->addAction(QStringLiteral("předávacího protokolu"));
    connect(mnuPrintConsumption, &QAction::triggered, this, [this] { RunShowingErrors([this] { PrintConsumption(); }); });
    connect(mnuPrintHandOver, &QAction::triggered, this, [this] { RunShowingErrors([this] { HandOverProtocol(); }); });
    connect(mnuPrintBoardLog, &QAction::triggered, this, [this] { RunShowingErrors([this] { BoardLog(true); }); });

    pmnuExport = new QMenu(this);
    mnuExportBasic = pmnuExport->addAction(QStringLiteral("základní"));
    mnuExportService = pmnuExport->addAction(QStringLiteral("pro servis"));
    mnuExportLessor = pmnuExport->addAction(QStringLiteral("pro pronajímatele"));
    // Drops the connections from the button to this window made so far. Otherwise a click would
    // run them as well as open the export menu.
    btnExport->disconnect(this);
    connect(btnExport, &QPushButton::clicked, this,
            [this] { pmnuExport->popup(btnExport->mapToGlobal(QPoint(0, btnExport->height()))); });
    connect(mnuExportBasic, &QAction::triggered, this, [this] { RunShowingErrors([this] { mnuExportBasicClick(); }); });
    connect(mnuExportService, &QAction::triggered, this, [this] { RunShowingErrors([this] { ExportBooksXml(1); }); });
    connect(mnuExportLessor, &QAction::triggered, this, [this] { RunShowingErrors([this] { ExportBooksXml(0); }); });
}

// The registrations come trimmed. A closed or empty list gives an empty result, which
// ExportBooksXml takes as nothing to do.
QStringList TLtdView::SelectedRegistrations()
{
    QStringList out;
    TDM_Read* m = DataModule();
    if (!m || !m->Q_Read->Active() || m->Q_Read->IsEmpty()) return out;
    m->ForEachSelected([&](bool& stop) {
        stop = false;
        out << m->Q_Read->FieldByName("Indx").AsString().trimmed();
    });
    return out;
}

// The books' exports for the service and the lessor: only with full right on the aircraft.
bool TLtdView::MayExportBooks() { return AccessRights().GetAccess(29) == 0; }

void TLtdView::ExportBooksXml(int mode)
{
    // The right is checked here too, not only in the enabled state of the menu items, so a call by
    // another way also fails without it.
    if (!MayExportBooks()) throw EAccessDenied(QString::fromUtf8(SNoRight));
    const QStringList registrations = SelectedRegistrations();
    if (!registrations.isEmpty()) RunBookExport(this, mode, registrations, DataModule()->Engine);
}

TDM_Ltd* TLtdView::Aircraft() const { return qobject_cast<TDM_Ltd*>(DataModule()); }

void TLtdView::SetDataModule(TDM_Read* module)
{
    TKontoView::SetDataModule(module);
    // The hook goes to the main module that belongs to the module just set, so the base class has
    // to store that one first.
    if (TDM_Main* m = MainModule()) m->OnCopyKey = [this](QString& key) { AskKeyValue(key); };
    const bool full = MayExportBooks();
    mnuExportService->setEnabled(full);
    mnuExportLessor->setEnabled(full);
}

void TLtdView::SetEditable(bool editable)
{
    TKontoView::SetEditable(editable);
    btnTakeOver->setEnabled(editable);
}

// Two engines give 0 and 3 to 6, so the single engine and propeller books and the item for all
// books stay disabled. No engine, or any number but 1 and 2, leaves only the airframe book.
QList<int> TLtdView::BookKindsFor(int engines)
{
    if (engines == 1) return {0, 1, 2, 7};
    if (engines == 2) return {0, 3, 4, 5, 6};
    return {0};
}

void TLtdView::UpdateBookMenu()
{
    TDM_Ltd* m = Aircraft();
    // Stays 0 when there is no current row, which leaves only the airframe book enabled; choosing
    // it then does nothing, as CurrentAircraft returns null.
    int engines = 0;
    if (m && m->Q_Read->Active() && !m->Q_Read->IsEmpty()) {
        QString book;
        m->GetBookAndEngines(m->Q_Read->FieldByName("Indx").AsString(), book, engines);
    }
    const QList<int> kinds = BookKindsFor(engines);
    for (int i = 0; i < mnuBooks.size(); ++i) mnuBooks[i]->setEnabled(kinds.contains(i));
}

// A bound left empty in the dialog does not touch its argument, so a caller that passes invalid
// dates gets an invalid date back for an open end. The result stays false when the dialog is
// cancelled.
bool TLtdView::AskStatsRange(QDate& from, QDate& to)
{
    bool ok = false;
    RunTempAgendaTask(13, [] { return new TAllItemsFlt(); }, [&](QWidget& w) {
        auto& dialog = static_cast<TAllItemsFlt&>(w);
        ok = AskRange ? AskRange(dialog) : dialog.Execute() == QDialog::Accepted;
        if (!ok) return;
        if (!dialog.IsMinDateEmpty()) from = dialog.GetMinDate();
        if (!dialog.IsMaxDateEmpty()) to = dialog.GetMaxDate();
    });
    return ok;
}

// False means that no figures were updated, either for want of an aircraft module or because the
// dialog was cancelled. The list is reread so that its rows show the new figures.
bool TLtdView::RunStatsAsked(QDate& from, QDate& to)
{
    TDM_Ltd* m = Aircraft();
    if (!m || !AskStatsRange(from, to)) return false;
    m->UpdateAllStats(from, to);
    m->RefreshRead();
    return true;
}

void TLtdView::UpdateStats()
{
    QDate from, to;
    RunStatsAsked(from, to);
}

// Printing waits for the figures to be updated over the same range. An open end goes to the report
// as an empty DatumOd or DatumDo; with only the start given, Obdobi is "od " and that date.
void TLtdView::PrintConsumption()
{
    QDate from, to;
    if (!RunStatsAsked(from, to)) return;
    const QString fromText = from.isValid() ? ShortDateText(from) : QString();
    const QString toText = to.isValid() ? ShortDateText(to) : QString();
    // the period of the title: both ends, one of them, or none
    QString period;
    if (from.isValid() && to.isValid()) period = fromText + QStringLiteral(" - ") + toText;
    else if (from.isValid()) period = QStringLiteral("od ") + fromText;
    else if (to.isValid()) period = QStringLiteral("do ") + toText;
    const QStringList params = {QStringLiteral("DatumOd=") + fromText, QStringLiteral("DatumDo=") + toText,
                                QStringLiteral("Obdobi=") + period};
    // Aircraft() needs no check here, since RunStatsAsked returns true only when it found the
    // module.
    Aircraft()->Print(QStringLiteral("StatLtd"), true, &params);
}

void TLtdView::TakeOver()
{
    TDM_Ltd* m = Aircraft();
    if (!m) return;
    // Rereads the list on every way out, also when the take-over throws. Errors of the rereading
    // are swallowed, because an exception leaving a destructor would end the program.
    struct TReread { TDM_Read* m; ~TReread() { try { m->RefreshRead(); } catch (...) {} } } reread{m};
    m->AssignExistingAccount();
}

// Returns null, and leaves both texts as they were, when no aircraft row is current. Otherwise the
// book comes from a query by registration and is empty if that query finds no row.
TDM_Ltd* TLtdView::CurrentAircraft(QString& registration, QString& book)
{
    TDM_Ltd* m = Aircraft();
    if (!m || !m->Q_Read->Active() || m->Q_Read->IsEmpty()) return nullptr;
    registration = m->Q_Read->FieldByName("Indx").AsString();
    int engines = 0;
    m->GetBookAndEngines(registration, book, engines);
    return m;
}

void TLtdView::Book(int kind)
{
    QString registration, book;
    if (TDM_Ltd* m = CurrentAircraft(registration, book)) ShowAircraftBook(this, m->Engine, registration, book, kind);
}

void TLtdView::BoardLog(bool printOnly)
{
    QString registration, book;
    if (TDM_Ltd* m = CurrentAircraft(registration, book)) ShowBoardLog(this, m->Engine, registration, book, printOnly);
}

void TLtdView::HandOverProtocol()
{
    TDM_Ltd* m = Aircraft();
    if (!m || !m->Q_Read->Active() || m->Q_Read->IsEmpty()) return;
    ShowHandOverProtocol(this, m->Engine, m->Q_Read->FieldByName("Indx").AsString());
}

void TLtdView::mnuExportBasicClick()
{
    QFileDialog dlg(this, QStringLiteral("Exportovat do"), QString(), QStringLiteral("dBASE (*.dbf)"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setDefaultSuffix(QStringLiteral("dbf"));
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) ExportBasicTo(dlg.selectedFiles().first());
}

void TLtdView::ExportBasicTo(const QString& filePath)
{
    // With yes, the module writes a second file beside the first: letadla.dbf is joined by
    // letadla_Spotreba.dbf. The result shown names only the chosen file.
    const bool consumption = AskYesNo(Format(SExportTableQuestion, QStringLiteral("Spotřeba")));
    const QFileInfo fi(filePath);
    DataModule()->Export(fi.absolutePath(), fi.fileName(), consumption ? 1 : 0);
    ShowExportResult(filePath);
}
