// The program under the C library's locale of a Czech desktop (QApplication takes LC_ALL from
// LANG): what it exchanges with the server and writes into files must not follow it.
#include "framework/export/Export_DM.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/EngineError.h"
#include "tests/framework/print/PrintFixture.h"
#include "tests/platform/engine/EngineFixture.h"
#include <clocale>
#include <cstdlib>
#include <libpq-fe.h>
#include <string>

namespace {

// The process's locale set to a Czech desktop's for the scope, put back after: a decimal
// comma, libpq's and the C library's texts in Czech (LANGUAGE would choose other texts).
class TUnderCzechLocale {
public:
    // The old name is copied into a string because setlocale may reuse its buffer on the next
    // call. Members are initialised in the order they are declared, so Saved must stay above Ok,
    // or the Czech name would be saved as the old one. If the locale is not installed, setlocale
    // changes nothing and Ok is false.
    TUnderCzechLocale() : Saved(std::setlocale(LC_ALL, nullptr)), Ok(std::setlocale(LC_ALL, "cs_CZ.UTF-8") != nullptr) {}
    ~TUnderCzechLocale() { std::setlocale(LC_ALL, Saved.c_str()); }
    // A copy would put the locale back at its own end, while the first object still counts on
    // Czech.
    TUnderCzechLocale(const TUnderCzechLocale&) = delete;
    // Kept out of the constructor because ASSERT macros return from the function and cannot be
    // used there. Under the "C" locale strtod stops at the comma and gives 2.
    void Check() const
    {
        ASSERT_TRUE(Ok) << "the locale cs_CZ.UTF-8 is missing (scripts/setup.sh test makes it)";
        ASSERT_EQ(std::strtod("2,5", nullptr), 2.5) << "the C library reads a decimal comma";
    }

private:
    // Declared first, so it takes effect before the locale is switched and is undone after the
    // locale is back.
    vltest::ScopedEnv NoLanguage{"LANGUAGE", QString()};
    const std::string Saved;
    const bool Ok;
};

// The member switches the locale before SetUp runs; a failed check in SetUp keeps the test body
// from running.
class CzechLocale : public ::testing::Test {
protected:
    TUnderCzechLocale Czech;
    void SetUp() override { Czech.Check(); }
};

// The parameter chooses the storage: true runs the test against the server. The locale member is
// built after the EngineTest base and destroyed before it.
class CzechLocaleStorage : public EngineTest, public ::testing::WithParamInterface<bool> {
protected:
    TUnderCzechLocale Czech;
    void SetUp() override
    {
        Czech.Check();
        if (GetParam())
            UseServer();
    }
};

} // namespace

// Fractions of sums, averages and stored numbers come back whole from both storages.
TEST_P(CzechLocaleStorage, NumbersFromTheStorageKeepTheirFractions)
{
    auto e = NewEngine();
    engine::Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    engine::TableDef def;
    def.Name = "Zasoby";
    def.Fields = {{"Indx", engine::FieldType::String, 5, true}, {"Mnozstvi", engine::FieldType::Float},
                  {"Cena", engine::FieldType::Currency}};
    def.PrimaryKey = {"Indx"};
    db.CreateTable(def);
    // Money goes in as ten-thousandths: 11374999999 and 11375000000 average to 11374999999.5, so a
    // lost fraction shows. The quantities 2.5 and -0.125 are exact in binary, which lets the sums
    // be compared for equality.
    db.InsertRow("Zasoby", {"Indx", "Mnozstvi", "Cena"}, {"A", 2.5, qlonglong(113749999990000)});
    db.InsertRow("Zasoby", {"Indx", "Mnozstvi", "Cena"}, {"B", -0.125, qlonglong(113750000000000)});
    // The products, 2.5e20 and -1.25e19, are beyond a 64-bit integer, so they must come back as
    // floating-point numbers.
    engine::Cursor c = db.Query("SELECT Mnozstvi, Mnozstvi * 1e20 FROM Zasoby ORDER BY Indx");
    for (const double v : {2.5, -0.125}) {
        ASSERT_TRUE(c.Next());
        EXPECT_EQ(c.Double(0), v);
        // The typed getter and the variant are both checked, as callers may read a number either
        // way.
        EXPECT_EQ(c.Value(0).toDouble(), v);
        EXPECT_EQ(c.Double(1), v * 1e20);
    }
    c.Close();
    engine::Cursor sums = db.Query("SELECT sum(Mnozstvi), avg(Cena) / 10000 FROM Zasoby");
    ASSERT_TRUE(sums.Next());
    EXPECT_EQ(sums.Double(0), 2.375);
    EXPECT_EQ(sums.Double(1), 11374999999.5) << "an average of money";
    EXPECT_EQ(sums.Value(1).toDouble(), 11374999999.5);
}

INSTANTIATE_TEST_SUITE_P(Storages, CzechLocaleStorage, ::testing::Bool(), StorageName);

// A dBASE number column has its decimal point, whatever the locale's separator.
TEST_F(CzechLocale, DbaseNumbersHaveADecimalPoint)
{
    vltest::TempDir tmp;
    TMemoryDataSet ds(nullptr, "Lety");
    ds.AddFields({CurrencyField("Cena"), FloatField("Koef"), IntegerField("Minuty"), SmallIntField("Pocet")});
    ds.Open();
    // The second row has the smallest money step, -0.0001, and the last has the smallest step that
    // six decimals can show. Minutes fills both integer columns.
    const struct { double Price, Factor; int Minutes; } rows[] = {{1234.5, 1.25, 95}, {-0.0001, -1e6, -1}, {0, 0.000001, 0}};
    for (const auto& r : rows) {
        ds.Append();
        ds.FieldByName("Cena").SetAsCurrency(Currency::FromDouble(r.Price));
        ds.FieldByName("Koef").SetAsFloat(r.Factor);
        ds.FieldByName("Minuty").SetAsInteger(r.Minutes);
        ds.FieldByName("Pocet").SetAsInteger(r.Minutes);
        ds.Post();
    }
    TDM_Export x;
    x.SetDatabaseName(tmp.Path());
    x.SetTableName("lety");
    x.SetSource(&ds);
    x.Export();
    // ExportRecord takes the row the dataset stands on, so the loop moves the dataset; the file is
    // read after Close.
    for (ds.First(); !ds.Eof(); ds.Next())
        x.ExportRecord();
    x.Close();
    const QJsonObject dbf = printtest::ReadDbf(x.FilePath());
    ASSERT_EQ(dbf["rows"].toArray().size(), 3);
    // Money is written with four decimals and floats with six; a separator taken from the locale
    // would give "1234,5000".
    EXPECT_EQ(printtest::DbfRow(dbf, 0), QStringList({"1234.5000", "1.250000", "95", "95"}));
    EXPECT_EQ(printtest::DbfRow(dbf, 1), QStringList({"-0.0001", "-1000000.000000", "-1", "-1"}));
    EXPECT_EQ(printtest::DbfRow(dbf, 2), QStringList({"0.0000", "0.000001", "0", "0"}));
}

// libpq says why in Czech here, the server in English: the reason is told by what happened.
TEST_F(CzechLocale, AServerRefusalSaysItsReasonAsUnderAnyLocale)
{
    QString error;
    // libpq accepts a directory as the host and looks for the server's Unix socket in it.
    const QString folder = vltest::PgServerFolder(&error);
    ASSERT_FALSE(folder.isEmpty()) << qPrintable(error);
    vltest::TempDir tmp;
    engine::ServerSettings good;
    good.Host = folder;
    good.DatabaseName = "postgres";
    good.User = vltest::PgTestUser();
    // Each copy differs from the working settings in one value, so the reason reported can come
    // from that value alone.
    engine::ServerSettings noServer = good, noDb = good, noRole = good;
    // A path in the fresh temporary folder that is never created, so no socket can be there.
    noServer.Host = tmp.File("zadny-server");
    noDb.DatabaseName = "neni_tu";
    noRole.User = "nikdo";
    const struct { const char* What; engine::ServerSettings S; QString Reason; } cases[] = {
        {"no server", noServer, "server není dostupný."},
        {"no database", noDb, "databáze neni_tu na serveru neexistuje."},
        {"no role", noRole, "uživatel nikdo na serveru neexistuje nebo jej server nepřijal."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            // ConnectServer should throw; if it does connect, the connection is closed before the
            // failure is recorded.
            PQfinish(engine::ConnectServer(c.S));
            ADD_FAILURE() << "connected";
        } catch (const engine::EEngineError& e) {
            EXPECT_EQ(e.Errors().first().Message,
                      QString("K databázovému serveru %1 se nelze připojit: %2").arg(c.S.Host, c.Reason));
            // Must come before the second error is read by index. Its text is checked just for
            // being present, since its wording follows the locale.
            ASSERT_GE(e.ErrorCount(), 2);
            EXPECT_FALSE(e.Errors()[1].Message.isEmpty()) << "libpq's own text follows";
        }
    }
}
