// Data interchange: staging a bank statement of 2,000 documents from a "MoneyData" file,
// and importing an interchange file of 5,000 motor flights into an empty motor book.
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/AccountTables.h"
#include "accounts/money/MoneyTables.h"
#include "accounts/statements/StatementFiles.h"
#include "accounts/statements/VnpohIm_DM.h"
#include "flights/books/FlightPrice.h"
#include "flights/books/Kniha_DM.h"
#include "flights/para/PaKn_DM.h"
#include "flights/interchange/u_ImportBookXML.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Statement documents staged and interchange flights imported per run.
const int StatementDocs = BenchN(2000, 50), ImportedFlights = BenchN(5000, 50);
// Shared ground of both benchmarks: an engine over a temporary directory, a filled club and the
// two input files. Members are destroyed in reverse order, so Eng goes before Dir removes the
// folders its databases live in.
struct TExchangeClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    QString Statement, Flights;
    TExchangeClub()
    {
        // The folders are made first, because the registry, the session and both databases are
        // pointed at them right below.
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Dir.filePath("data"));
        Eng.OpenDatabase("Temp", Dir.filePath("temp"));
        TClubSize size;
        size.Persons = 60;
        size.Organisations = 4;
        FillClub(Eng.GetDatabase("data"), BenchClub(size));
        CreateFlightBookTables(Eng.GetDatabase("data"));
        CreateParaBookTables(Eng.GetDatabase("data")); // a year holds the drops the motor book links
        // Fixed answers for code that asks through these hooks: period 1, named 2004, rounding
        // mode 0. The dates generated below all fall in 2004.
        SetCurrentPeriodNumberHook([] { return 1; });
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        SetFlightRoundingModeHook([] { return 0; });

        // every third document names an account, every fifth is already booked
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<MoneyData><SeznamBankDokl>\n");
        // For i = 0 this gives V-00001, 100.50, 2004-03-01, Vydej 0 and the text "001: příspěvek
        // člena"; for i = 5 it gives V-00006, 105.50, 2004-03-06, Vydej 1 and "platba č. 5". The
        // day is 1 + i % 28, so it stays valid in any month.
        for (int i = 0; i < StatementDocs; ++i)
            xml += QStringLiteral("<BankDokl><Doklad>V-%1</Doklad><Celkem>%2.50</Celkem><DatUcPr>2004-03-%3</DatUcPr>"
                                  "<Vydej>%4</Vydej><Popis>%5</Popis><Adresa><ObchNazev>Dodavatel %1</ObchNazev></Adresa>"
                                  "<SSazba>5</SSazba><ZSazba>22</ZSazba><SouhrnDPH><DPH5>0</DPH5><DPH22>%6</DPH22></SouhrnDPH>"
                                  "</BankDokl>\n")
                       .arg(i + 1, 5, 10, QLatin1Char('0'))
                       .arg(100 + i)
                       .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                       .arg(i % 2)
                       .arg(i % 3 == 0 ? QStringLiteral("%1: příspěvek člena").arg(1 + i % 50, 3, 10, QLatin1Char('0'))
                                       : QStringLiteral("platba č. %1").arg(i))
                       .arg(i % 4);
        xml += QStringLiteral("</SeznamBankDokl></MoneyData>\n");
        Statement = Dir.filePath("vypis.xml");
        QFile s(Statement);
        s.open(QIODevice::WriteOnly);
        // The bytes have to match the encoding named in the XML declaration, as the texts contain
        // Czech letters.
        s.write(EncodeWindows1250(xml));
        engine::Database& db = Eng.GetDatabase("data");
        // The already booked documents: i = 0, 5, 10 and so on, under the same numbers as in the
        // XML. Castka is the amount times 10000, so 100.50 is stored as 1005000. The staging
        // benchmark expects StatementDocs / 5 of these rows, which agrees with this loop only
        // while StatementDocs is a multiple of 5: 52 would insert 11 rows but subtract 10.
        for (int i = 0; i < StatementDocs; i += 5)
            db.InsertRow("VnejPohB", {"CisDokl", "Datum", "Castka", "Vyber", "Evidencni"},
                         {QStringLiteral("V-%1").arg(i + 1, 5, 10, QLatin1Char('0')), QDate(2004, 3, 1), qlonglong((100 + i) * 10000 + 5000), false, "F"});

        // The OrganizationID of the root is repeated as ProvedenoVOrg in every flight; keep the
        // two equal when changing either.
        QString flights = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Flight_Interchange OrganizationID=\"25000000\">\n");
        const QStringList motor = {"OKMUA", "OKNOB", "OKEKA", "OKD21"};
        // For i = 0 this gives X-000001 on 01.04.2004 with OKMUA, start 480 and landing 495. The
        // two times always differ by 15, the value written as Cas_letu. Dates run over 180 days,
        // up to 27.09.2004, and then repeat.
        for (int i = 0; i < ImportedFlights; ++i)
            flights += QStringLiteral("<Flight><Cislo_dokladu>X-%1</Cislo_dokladu><Datum>%2</Datum><Imatrikulace>%3</Imatrikulace>"
                                      "<Oznaceni_1>Pilot %4</Oznaceni_1><Oznaceni_2/><Pilotni_funkce>0</Pilotni_funkce>"
                                      "<Ukol>Vlek</Ukol><Cas_startu>%5</Cas_startu><Cas_pristani>%6</Cas_pristani>"
                                      "<Cas_letu>15</Cas_letu><Pocet_startu>1</Pocet_startu><Misto_vzletu>LKHO</Misto_vzletu>"
                                      "<Misto_pristani>LKHO</Misto_pristani><Akrobat_let>F</Akrobat_let><VztahKLetadlu>0</VztahKLetadlu>"
                                      "<AktVlastniDokument>T</AktVlastniDokument><Pronajem>F</Pronajem>"
                                      "<Trat><![CDATA[LKHO]]></Trat><ProvedenoVOrg>25000000</ProvedenoVOrg>"
                                      "<IFR>F</IFR><Vicepilotni>F</Vicepilotni><AktVlastniDokument>T</AktVlastniDokument></Flight>\n")
                           .arg(i + 1, 6, 10, QLatin1Char('0'))
                           .arg(QDate(2004, 4, 1).addDays(i % 180).toString(QStringLiteral("dd.MM.yyyy")))
                           .arg(motor[i % 4])
                           .arg(i % 97)
                           .arg(480 + i % 600)
                           .arg(495 + i % 600);
        flights += QStringLiteral("</Flight_Interchange>\n");
        Flights = Dir.filePath("lety.xml");
        // Both files are closed by their destructors when the constructor ends, which writes out
        // anything still buffered before a benchmark reads them.
        QFile f(Flights);
        f.open(QIODevice::WriteOnly);
        f.write(flights.toUtf8());
    }
};
TExchangeClub& ExchangeClub()
{
    // Built on the first call and kept until the process exits, so both benchmarks work on the
    // same database, and whichever runs first pays for the set-up outside its timed loop.
    static TExchangeClub c;
    return c;
}
} // namespace

// Times reading the file together with staging it. Each pass stages the same file again, and the
// count afterwards is that of a single pass, so the check also requires that repeated staging does
// not pile up rows.
static void BM_StageStatement2000(benchmark::State& state)
{
    TExchangeClub& c = ExchangeClub();
    TDM_VnpohIm m;
    m.Engine = &c.Eng;
    m.DM_FinEvCreate();
    m.SetAgenda(0);
    m.OpenDatasets(false);
    for (auto _ : state) {
        const QList<TStatementDocument> docs = ReadStatementFile(c.Statement, true);
        m.StageDocuments(docs);
    }
    engine::Cursor n = c.Eng.GetDatabase("data").Query("SELECT COUNT(*) FROM IMPohyb");
    // The booked fifth must be left out: 2000 - 400 = 1600 rows, or 50 - 10 = 40 with the small
    // size.
    if (!n.Next() || n.Int(0) != StatementDocs - StatementDocs / 5) state.SkipWithError("wrong staging");
}
BENCHMARK(BM_StageStatement2000)->Unit(benchmark::kMillisecond)->Iterations(3);

// Times the import including the construction and Prepare of the dispatcher, which are made anew
// in each pass.
static void BM_ImportFlights5000(benchmark::State& state)
{
    TExchangeClub& c = ExchangeClub();
    engine::Database& db = c.Eng.GetDatabase("data");
    int flights = 0, rejected = 0;
    for (auto _ : state) {
        // Emptying the book is kept out of the measured time; without it a second pass would meet
        // the flights of the first.
        state.PauseTiming();
        db.Exec("DELETE FROM MoUhr");
        db.Exec("DELETE FROM MoKn");
        state.ResumeTiming();
        TDM_ImportBookDispatchXML dispatch(&c.Eng);
        dispatch.Prepare();
        dispatch.ImportFile(c.Flights, flights, rejected);
    }
    // ImportFile reports through these two variables. Every generated flight has to be accepted,
    // otherwise the time would describe a smaller import.
    if (flights != ImportedFlights || rejected != 0) state.SkipWithError("flights rejected");
}
BENCHMARK(BM_ImportFlights5000)->Unit(benchmark::kMillisecond)->Iterations(1);
