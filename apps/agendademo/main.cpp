// Dev tool: the account, aircraft and flight code-list agendas on a generated club, driven step by
// step; every step's window is saved as a picture into the folder given.
//   agendademo OUTDIR
//   agendademo --fill DATADIR   fills the first year of a new data directory with the club
//   agendademo --levy OUTDIR    the fuel levy of a quarter: dialog, result, sources, report
//   agendademo --import OUTDIR  a staged bank statement and the staging filter
#include "accounts/AccountMenu.h"
#include "accounts/accounts/AccountReports.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/KontoDlg_f.h"
#include "accounts/accounts/KontoView_f.h"
#include "accounts/accounts/NabKont_f.h"
#include "accounts/accounts/Others_DM.h"
#include "accounts/accounts/OthersFlt_f.h"
#include "core/Dizizave_f.h"
#include "core/Prompter.h"
#include "flights/FlightMenu.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/aircraft/AircraftReports.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/aircraft/LtdDlg_f.h"
#include "flights/aircraft/LtdFlt_f.h"
#include "flights/aircraft/LtdView_f.h"
#include "flights/common/RateTypes_f.h"
#include "flights/aircraft/Sazby_f.h"
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "framework/drdbgrid.h"
#include "framework/export/Export_DM.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/Print_DM.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/DBControls.h"
#include "flights/books/Kniha_DM.h"
#include "platform/registry/Registry.h"
#include "stock/StockConTaxInit_f.h"
#include "stock/StockConTaxView_f.h"
#include "stock/StockConTaxFlt_f.h"
#include "accounts/money/DataFinFlt_f.h"
#include "accounts/statements/VnejPohImView_f.h"
#include "accounts/money/VnejPoh_DM.h"
#include "accounts/statements/VnpohIm_DM.h"
#include "framework/QueryPanels.h"
#include "stock/StockMenu.h"
#include "stock/StockReports.h"
#include "maintenance/demo/DemoClub.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {
QString Out;
// Saves the window as a PNG named after the step and prints the name as progress. processEvents
// first lets a new window lay itself out and paint. It also fires timers that are due, so a Later
// meant for a dialog has to be queued after the preceding Shot, directly before the call that
// opens the dialog.
void Shot(QWidget* w, const char* name)
{
    QApplication::processEvents();
    w->grab().save(QDir(Out).filePath(QString::fromLatin1(name) + ".png"));
    std::printf("%s\n", name);
}
// Gives the first visible top-level window whose class is cls or derives from it, or null. Hidden
// windows are skipped because a closed one may still exist.
QWidget* TopDialog(const char* cls)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits(cls)) return w;
    return nullptr;
}
// Runs f on the next turn of the event loop (inside a modal dialog).
void Later(std::function<void()> f) { QTimer::singleShot(50, std::move(f)); }

// Answers every question with Yes and prints the messages (the demo runs unattended).
class TDemoPrompter : public IPrompter {
public:
    void Message(TMsgKind, const QString& text) override { std::printf("zpráva: %s\n", qPrintable(text)); }
    bool AskYesNo(const QString& text) override { std::printf("otázka: %s -> Ano\n", qPrintable(text)); return true; }
};

// Hands the calls of the export interface on to a TDM_Export that the adapter owns. CopyRecord
// sets stop to false, so this side does not end the copying early.
class TExportAdapter : public IExportModule {
public:
    TDM_Export E;
    void SetTarget(const QString& d, const QString& f) override { E.SetDatabaseName(d); E.SetTableName(f); }
    void SetSource(TDataSet* s) override { E.SetSource(s); }
    void SetDetail(TDataSet* d) override { E.SetDetail(d); }
    void CreateTarget() override { E.Export(); }
    void CopyRecord(bool& stop) override { stop = false; E.ExportRecord(); }
};
} // namespace

namespace {
// Two fuels into a tow plane (300 and 100) and a few motor flights of a listed and an
// unlisted flight type; the levy of the first quarter.
int DemoLevy(THlavni& main, engine::Engine& eng)
{
    engine::Database& year = eng.GetDatabase("data");
    CreateFlightBookTables(year);
    const QString plane = ClubFleet().value(12), second = ClubFleet().value(13);
    int n = 0;
    // Inserts one stock document. The counter n runs on over both types, so the numbers are
    // SP-040001, SP-040002, SV-040003 and so on. An account given as {} is a null QVariant.
    const auto doc = [&](const char* type, const QDate& d, int supply, double q, const QVariant& account, bool sold) {
        year.InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno", "ZasSPD",
                                   "KontoSpotr", "Mnozstvi", "Prodej", "ProdejSPD", "Evidencni"},
                       {QStringLiteral("%1-04%2").arg(QLatin1String(type)).arg(++n, 4, 10, QLatin1Char('0')), QString::fromLatin1(type),
                        d, 3, 1, supply, 1, true, account, q, sold, true, "F"});
    };
    doc("SP", QDate(2004, 1, 5), 1, 2000, {}, false);
    doc("SP", QDate(2004, 1, 5), 2, 800, {}, false);
    // The SV rows stay within the SP quantities: supply 1 gives 300 + 120 + 40 = 460 of 2000 and
    // supply 2 gives 100 of 800. The last row names no account and is marked as sold.
    doc("SV", QDate(2004, 1, 20), 1, 300, plane, false);
    doc("SV", QDate(2004, 1, 21), 2, 100, plane, false);
    doc("SV", QDate(2004, 2, 2), 1, 120, second, false);
    doc("SV", QDate(2004, 2, 15), 1, 40, {}, true);
    int f = 0;
    const auto flight = [&](const QDate& d, const QString& reg, int minutes, const char* type) {
        year.InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "PilotMod", "CasLetu", "TypLetu"},
                       {QStringLiteral("MO-04%1").arg(++f, 4, 10, QLatin1Char('0')), d, reg, "001", ClubPersonName(0).left(20), 0,
                        minutes, QString::fromUtf8(type)});
    };
    // Of the type chosen below, Vlekový, plane has 90 + 35 = 125 minutes and second has 60. The 45
    // minutes of Školní are the unlisted case.
    flight(QDate(2004, 2, 10), plane, 90, "Vlekový");
    flight(QDate(2004, 2, 11), plane, 45, "Školní");
    flight(QDate(2004, 3, 1), second, 60, "Vlekový");
    flight(QDate(2004, 3, 5), plane, 35, "Vlekový");
    year.Exec(QStringLiteral("UPDATE Letadla SET PalSpotreba = 0 WHERE Imatrikulace = :R"), {{QStringLiteral("R"), second}});
    RegisterStockAgendas(main);
    // Replaces the choice of a flight type by a fixed answer. It has to be set before btnInsert is
    // clicked in the dialog, as no one is there to choose.
    TStockConTaxInit::ChooseFlightType = [](QWidget*, QString& code) { code = QString::fromUtf8("Vlekový"); return true; };
    main.MenuItem("mnuOdvodSpD")->trigger();
    auto* view = qobject_cast<TStockConTaxView*>(TopDialog("TStockConTaxView"));
    if (!view) { std::printf("no levy window\n"); return 1; }
    view->resize(1100, 420);
    Shot(view, "40_odvod_prazdny");
    // Queued before the click on btnDetail, because that click does not return while the dialog is
    // open. The timer fires inside the dialog's own event loop, fills in the quarter, adds the
    // flight type and confirms with Button1, which lets the click return.
    Later([&] {
        auto* d = qobject_cast<TStockConTaxInit*>(QApplication::activeModalWidget());
        if (!d) return;
        d->QueryPanel_Obdobi->EditFrom->setText("1.1.2004");
        d->QueryPanel_Obdobi->EditTo->setText("31.3.2004");
        d->btnInsert->click();
        Shot(d, "41_odvod_dialog");
        d->Button1->click();
    });
    view->btnDetail->click();
    Shot(view, "42_odvod_vysledek");
    // For a window that only needs its picture: call it just before the click that opens the
    // window. name is copied into the callback, which runs after this lambda has returned, and
    // close ends the modal loop.
    const auto shotModal = [&](const char* name) {
        Later([&, name] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                w->resize(1100, 420);
                Shot(w, name);
                w->close();
            }
        });
    };
    shotModal("43_vstupy_sklad");
    view->btnSrcChanges->click();
    // the flights source, then its filter on one fuel
    Later([&] {
        // Runs inside the modal window of flights. A second Later is queued for the filter that
        // btnSelect opens on top of it, so the modal loops nest and end from the inside: the
        // filter by Button1, then this window by close.
        QWidget* src = QApplication::activeModalWidget();
        auto* list = qobject_cast<TDataView*>(src);
        if (!list) return;
        src->resize(1100, 420);
        Shot(src, "44_vstupy_lety");
        Later([&] {
            auto* f = qobject_cast<TStockConTaxFlightFlt*>(QApplication::activeModalWidget());
            if (!f) return;
            // The panel is set by the name of the fuel, so the name of supply 1 is read from the
            // database instead of being repeated here.
            engine::Cursor fuel = eng.GetDatabase("data").Query(QStringLiteral("SELECT Nazev FROM SkZasoba WHERE ZasID = 1"));
            if (fuel.Next()) f->QueryPanel_Palivo->SetValueText(fuel.Text(0));
            f->QueryPanel_Spotreba->SetFromText("10");
            Shot(f, "44a_filtr_letu");
            f->Button1->click();
        });
        list->btnSelect->click();
        Shot(src, "44b_vstupy_lety_filtr");
        src->close();
    });
    view->btnSrcFlights->click();
    Later([&] {
        // The preview is found by exclusion, as a visible top-level window that is neither main
        // nor the levy view. Closing it lets the unattended run go on.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &main && w != view) {
                w->resize(1100, 760);
                Shot(w, "45_odvod_sestava");
                w->close();
            }
    });
    view->pmnuPrintItem->trigger();
    return 0;
}
} // namespace

namespace {
// Six statement documents staged into the bank import, one completed by hand; the filter
// "Filtr importu" on the accounts.
int DemoImport(engine::Engine& eng)
{
    engine::Database& year = eng.GetDatabase("data");
    // The setup runs in a fixed order: the engine, DM_FinEvCreate, the agenda, then the datasets.
    // book is declared before view so that it is destroyed after it; the import module m, a child
    // of view, is given a bare pointer to book.
    auto book = std::make_unique<TDM_VnejPoh>();
    book->Engine = &eng;
    book->DM_FinEvCreate();
    book->SetAgenda(0);
    book->OpenDatasets(true);
    TVnejPohImView view;
    auto* m = new TDM_VnpohIm(&view);
    m->Engine = &eng;
    m->DM_FinEvCreate();
    m->SetAgenda(0);
    m->SetBook(book.get());
    m->OpenDatasets(true);
    QList<TStatementDocument> docs;
    const char* texts[][3] = {{"V-0101", "1500.50", "001: členský příspěvek"}, {"V-0102", "320", "Nákup paliva"},
                              {"V-0103", "2400", "002: letové hodiny"},          {"V-0104", "99.90", "999: neznámé konto"},
                              {"V-0105", "450", "001: příspěvek na hangár"},      {"V-0106", "1200", "Oprava vleku"}};
    int day = 0;
    // Braced initialisers are evaluated from left to right, so day still has the old value in the
    // date and the raised one after it. V-0101 gets 1 March, false and person 1; V-0102 gets 2
    // March, true and person 2.
    for (const auto& t : texts)
        docs << TStatementDocument{QString::fromLatin1(t[0]), QDate(2004, 3, 1 + day++), Currency::FromDouble(QString::fromLatin1(t[1]).toDouble()),
                                   day % 2 == 0, QString::fromUtf8(t[2]), ClubPersonName(day).left(50), -1};
    m->StageDocuments(docs);
    // The document completed by hand: the whole share of V-0106 goes to account 003. Cena is
    // written in ten-thousandths, so the 1200 of the document becomes 12000000. The row bypasses
    // the module, hence the RefreshRead after it.
    year.InsertRow("IMUhrada", {"Doklad", "Banka", "Indx", "Podil", "Cena"}, {"V-0106", true, "003", 100.0, qlonglong(12000000)});
    m->RefreshRead();
    view.SetDataModule(m);
    view.resize(1100, 420);
    view.show();
    Shot(&view, "50_import_banka");
    Later([&] {
        auto* f = qobject_cast<TVnejPohImFlt*>(QApplication::activeModalWidget());
        if (!f) return;
        if (auto* p = f->findChild<TQueryPanel_listtable*>(QStringLiteral("QueryPanel_Konto"))) p->SetValueText(QStringLiteral("001"));
        Shot(f, "51_filtr_importu");
        f->Button1->click();
    });
    view.btnSelect->click();
    Shot(&view, "52_import_filtrovano");
    return 0;
}
} // namespace

// Runs the full tour or one of three modes chosen by the first argument. --fill writes into the
// directory given and returns before any window is created. --levy and --import share the setup of
// the temporary club with the tour and then branch off to their own functions.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Unbuffered, so that the last step printed is visible even when the run hangs in a dialog.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    TDemoPrompter prompter;
    SetPrompter(&prompter);
    if (argc > 2 && QString::fromLatin1(argv[1]) == QLatin1String("--fill")) {
        const QDir root(QString::fromLocal8Bit(argv[2]));
        // Only the private directory is temporary here; Net and data/ROK.001 lie under the
        // directory given and remain after the run.
        QTemporaryDir priv;
        engine::Engine& eng = engine::Engine::Default();
        eng.GetSession().SetPrivateDir(priv.path());
        eng.GetSession().SetNetDir(root.filePath(QStringLiteral("Net")));
        eng.GetSession().Open();
        try {
            FillClub(eng.OpenDatabase("data", root.filePath(QStringLiteral("data/ROK.001"))));
        } catch (const std::exception& e) {
            std::printf("%s\n", qPrintable(ErrorText(e)));
            return 1;
        }
        std::printf("filled %s\n", qPrintable(root.path()));
        return 0;
    }
    const bool levy = argc > 2 && QString::fromLatin1(argv[1]) == QLatin1String("--levy");
    const bool import = argc > 2 && QString::fromLatin1(argv[1]) == QLatin1String("--import");
    // Drops the switch, so that argv[1] is the output folder from here on: for --levy out, argc
    // falls from 3 to 2.
    if (levy || import) ++argv, --argc;
    Out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    QDir().mkpath(Out);
    // The databases live in a temporary directory that goes when main ends, so each run starts
    // from a newly filled club.
    QTemporaryDir tmp;
    for (const char* d : {"priv", "net", "data", "support"}) QDir().mkpath(tmp.filePath(d));
    engine::Engine& eng = engine::Engine::Default();
    eng.GetSession().SetPrivateDir(tmp.filePath("priv"));
    eng.GetSession().SetNetDir(tmp.filePath("net"));
    eng.GetSession().Open();
    eng.OpenDatabase("data", tmp.filePath("data"));
    eng.OpenDatabase("Support", tmp.filePath("support"));
    SetCurrentPeriodNumberHook([] { return 1; });
    FillClub(eng.GetDatabase("data"));
    CreateLayoutsTable(eng.GetDatabase("Support"));
    RegisterAccountTemplates();
    RegisterAircraftTemplates();
    RegisterStockTemplates();
    FillDefaultTemplates(eng.GetDatabase("Support"));
    PrintAccessLevel() = [](int) { return 0; };
    SetReportModuleFactory([](TDM_Read&) {
        // The lambda below takes a plain pointer because it is stored in the very object it points
        // to. The module's address stays the same when the unique_ptr is moved out, and the lambda
        // goes with the module.
        auto print = std::make_unique<TDM_Print>();
        // the main template's preview instead of the print dialog
        print->RunPrintDialog = [p = print.get()] { p->PrintMainLayout(); p->Preview(nullptr); };
        return std::unique_ptr<TDM_Report>(std::move(print));
    });
    SetExportModuleFactory([](TDM_Read&) { return std::make_unique<TExportAdapter>(); });

    THlavni main;
    RegisterAccountAgendas(main);
    RegisterFlightCodeLists(main);
    RegisterFlightAgendas(main);
    main.resize(900, 600);
    main.show();
    if (levy) {
        for (const char* d : {"temp", "reg"}) QDir().mkpath(tmp.filePath(d));
        eng.OpenDatabase("Temp", tmp.filePath("temp"));
        registry::SetLocation(tmp.filePath("reg"));
        return DemoLevy(main, eng);
    }
    if (import) {
        QDir().mkpath(tmp.filePath("reg"));
        registry::SetLocation(tmp.filePath("reg"));
        return DemoImport(eng);
    }
    Shot(&main, "00_main");

    // Konta > Ostatni
    main.MenuItem("mnuOstatni")->trigger();
    auto* view = qobject_cast<TOthersView*>(TopDialog("TOthersView"));
    if (!view) { std::printf("no list window\n"); return 1; }
    view->resize(900, 520);
    Shot(view, "01_ostatni");
    // add an account: the number is proposed
    Later([&] {
        // The dialog is fetched inside the callback, since it is opened only by the click on
        // btnInsert below.
        auto* d = qobject_cast<TKontoDlg*>(view->DataDialog());
        Shot(d, "02_novy_ucet");
        d->dedtName->setText(QStringLiteral("Výcvikové středisko"));
        // Setting the text from code is not a user's edit, so Modified tells the data link that
        // the field has changed. The other data-bound edits in this tour use the same pair of
        // calls.
        d->dedtName->DataLink().Modified();
        d->dedtStavPoc->setText("2500");
        d->dedtStavPoc->DataLink().Modified();
        d->btnOK->click();
    });
    view->btnInsert->click();
    Shot(view, "03_po_pridani");
    // filter
    Later([&] {
        auto* f = qobject_cast<TOthersFlt*>(TopDialog("TOthersFlt"));
        f->QueryPanel_Indx->SetFromText("401");
        f->QueryPanel_Oznaceni->Edit->setText("P*");
        Shot(f, "04_filtr");
        f->Button1->click();
    });
    view->btnSelect->click();
    Shot(view, "05_filtrovano");
    // sort by a column
    view->cmbOrderBy->setCurrentIndex(view->cmbOrderBy->findText(QStringLiteral("Konto - počátek")));
    // Changing the index from code does not raise the activated signal of a combo box, so the
    // handler is called directly.
    view->cmbOrderByChange();
    Shot(view, "06_setrideno");
    // print preview of the list
    Later([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &main && w != view) {
                w->resize(900, 700);
                Shot(w, "07_nahled");
                w->close();
            }
    });
    view->mnuPrintList->trigger();
    // export to DBF
    const QString dbf = QDir(Out).filePath("ostatni.dbf");
    // The tour goes on after a reported error; the size printed next is 0 when the file does not
    // exist.
    RunShowingErrors([&] { view->ExportTo(dbf); });
    std::printf("dbf %s %lld bytes\n", qPrintable(dbf), (long long)QFileInfo(dbf).size());
    // Has to be gone before the aircraft cards are searched for below, because that search
    // excludes only main and ltd by name.
    view->close();

    // a code list from Ciselniky: add, edit, delete
    Later([&] {
        // The form's buttons work on its Table1: Button1 starts a new record, Button5 edits the
        // current one and Button2 deletes it. Locate has to come before the last two, as they act
        // on the record the cursor stands on. A question asked on the way is answered with Yes by
        // TDemoPrompter.
        auto* w = qobject_cast<TSprUkol*>(TopDialog("TSprUkol"));
        w->Button1->click();
        w->Table1->FieldByName("Ukol").SetAsString(QStringLiteral("Naviják"));
        Shot(w, "08_ukoly_pridani");
        w->Table1->Post();
        w->Table1->Locate("Ukol", QStringLiteral("Vlek"));
        w->Button5->click();
        w->Table1->FieldByName("Ukol").SetAsString(QStringLiteral("Aerovlek"));
        w->Table1->Post();
        Shot(w, "09_ukoly_oprava");
        w->Table1->Locate("Ukol", QStringLiteral("Soutěž"));
        w->Button2->click();
        Shot(w, "10_ukoly_smazano");
        w->accept();
    });
    main.MenuItem("mnuUkoly")->trigger();
    Later([&] {
        // The code lists open as modal dialogs, so the callback takes the picture and rejects the
        // dialog; without that the trigger below would not return.
        QWidget* w = TopDialog("TSprTyp");
        Shot(w, "11_typy_letadel");
        static_cast<QDialog*>(w)->reject();
    });
    main.MenuItem("mnuTypyLetadel")->trigger();
    Later([&] {
        QWidget* w = TopDialog("TSpravaMD");
        Shot(w, "12_pronajimatele");
        static_cast<QDialog*>(w)->reject();
    });
    main.MenuItem("mnuPronajimatele")->trigger();

    // the chooser finds "007" for a typed "7"
    std::unique_ptr<TDM_NabKont> m(NewDataModule<TDM_NabKont>());
    m->OpenDatasets(true);
    // Declared after m, so the chooser is destroyed before the module it was given.
    TNabKont ch;
    ch.SetAccountModule(m.get());
    ch.show();
    QApplication::processEvents();
    // Sends real key events to the grid, so its own search runs. The picture and the Indx printed
    // below show where it stopped.
    QTest::keyClicks(ch.dgrRecords, "7");
    Shot(&ch, "13_nabidka_7");
    std::printf("chooser on %s\n", qPrintable(m->Q_Read->FieldByName("Indx").AsString()));
    ch.close();

    // Konta > Letadla
    main.MenuItem("mnuLetadla")->trigger();
    auto* ltd = qobject_cast<TLtdView*>(TopDialog("TLtdView"));
    if (!ltd) { std::printf("no aircraft window\n"); return 1; }
    ltd->resize(1100, 560);
    Shot(ltd, "20_letadla");
    // a new aircraft: type from the list, lessor and kind of lease, a rate
    Later([&] {
        auto* d = qobject_cast<TLtdDlg*>(ltd->DataDialog());
        Shot(d, "21_nove_letadlo");
        d->dedtKey->setText(QStringLiteral("OKXAB"));
        d->dedtKey->DataLink().Modified();
        // Nested once more: the type list opens on top of the aircraft dialog when btnTyp is
        // clicked. accept confirms L-200 and lets the click return, after which the rest of the
        // dialog is filled in.
        Later([&] {
            auto* types = qobject_cast<TSprTyp*>(QApplication::activeModalWidget());
            types->Table1->Locate("Nazev", QStringLiteral("L-200"));
            Shot(types, "22_volba_typu");
            types->accept();
        });
        d->btnTyp->click();
        d->dedtStavPoc->setText("0");
        d->dedtStavPoc->DataLink().Modified();
        d->cmbPronajim->setCurrentText(QStringLiteral("Letiště Hořovice"));
        // Choosing the text from code does not raise activated, the signal a user's choice gives,
        // so it is emitted here with the new index.
        emit d->cmbPronajim->activated(d->cmbPronajim->currentIndex());
        d->cmbPronDruh->setCurrentIndex(0);
        d->dedtVCDrak->setText(QStringLiteral("L200-170817"));
        d->dedtVCDrak->DataLink().Modified();
        d->dedtVCMotorPr->setText(QStringLiteral("M337-889"));
        d->dedtVCMotorPr->DataLink().Modified();
        Shot(d, "23_vyplneno");
        Later([&] {
            auto* r = qobject_cast<TSazby*>(d->RateDialog);
            r->edtTypSazby->Edit()->setText("C");
            r->edtTypSazby->Edit()->DataLink().Modified();
            r->dedtLetHod->setText("4200");
            r->dedtLetHod->DataLink().Modified();
            r->dedtKoef->setText("20");
            r->dedtKoef->DataLink().Modified();
            Shot(r, "24_sazba");
            r->Button1->click();
        });
        d->Rates.Insert->click();
        Shot(d, "25_sazby");
        d->tabDetails->setCurrentIndex(1);
        Shot(d, "26_knihy");
        d->btnOK->click();
    });
    ltd->btnInsert->click();
    Shot(ltd, "27_po_pridani");
    // an existing aircraft with its counters
    ltd->DataModule()->LocateKey(QStringLiteral("OKMUA"));
    Later([&] {
        auto* d = qobject_cast<TLtdDlg*>(ltd->DataDialog());
        d->tabDetails->setCurrentIndex(1);
        Shot(d, "28_oprava_OKMUA");
        d->btnStorno->click();
    });
    ltd->btnDetailClick();
    Later([&] {
        auto* f = qobject_cast<TLtdFlt*>(TopDialog("TLtdFlt"));
        f->resize(720, 700);
        f->QueryPanel_Druh->Edit->SetText(QStringLiteral("Kluzák"));
        Shot(f, "29_filtr_letadel");
        f->Button1->click();
    });
    ltd->btnSelect->click();
    Shot(ltd, "30_kluzaky");
    Later([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != &main && w != ltd && w->inherits("QDialog")) {
                w->resize(900, 700);
                Shot(w, "31_karty");
                w->close();
            }
    });
    ltd->pmnuPrintItem->trigger();
    ltd->close();
    Later([&] {
        QWidget* w = TopDialog("TSprSaz");
        Shot(w, "32_sazby");
        static_cast<QDialog*>(w)->reject();
    });
    main.MenuItem("mnuSazby")->trigger();
    Later([&] {
        auto* w = qobject_cast<TSprClenSaz*>(TopDialog("TSprClenSaz"));
        Shot(w, "33_clenske_sazby");
        // The inner callback rejects the dialog opened by Button5. Only then does that click
        // return, and the reject that follows ends the list itself.
        Later([&] {
            Shot(QApplication::activeModalWidget(), "34_clenska_sazba");
            static_cast<QDialog*>(QApplication::activeModalWidget())->reject();
        });
        w->Button5->click();
        w->reject();
    });
    main.MenuItem("mnuClenskeSazby")->trigger();
    return 0;
}
