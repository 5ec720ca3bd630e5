// The year transfer of accounts between two year directories: the old year with its
// accounts and balances ("OldYear"), the new year ("data") and the work tables ("Temp").
#include "accounts/accounts/AccountTables.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/Konta_DM.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/Konstanty.h"
#include "core/u_InstanceParams.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/Currency.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestStorage.h"
#include <QDir>
#include <gtest/gtest.h>

namespace {
qlonglong Money(double v) { return qlonglong(Currency::FromDouble(v).ToRaw()); }

// A kind of account with its own one-to-one table, as persons and aircraft have.
class TKindModule : public TDM_Kont {
    Q_OBJECT
public:
    TTableCopy* T_Kind;
    TKindModule()
    {
        T_Kind = new TTableCopy(this, QStringLiteral("T_Kind"), QStringLiteral("Osoby.DB"));
        T_Kind->SetDatabaseName(QStringLiteral("data"));
        T_Kind->AddFields({StringField("Indx", 5, true), StringField("Jmeno", 20)});
        T_Kind->SetIndexFieldNames(QStringLiteral("Indx"));
        T_Kind->setProperty("Tag", 1);
    }
};

class YearTransferTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp};
    engine::Engine Eng;

    void SetUp() override
    {
        for (const char* d : {"priv", "net"}) QDir().mkpath(Tmp.File(d));
        Eng.GetSession().SetPrivateDir(Tmp.File("priv"));
        Eng.GetSession().SetNetDir(Tmp.File("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("OldYear", Storage.Dir("old"));
        Eng.OpenDatabase("data", Storage.Dir("new"));
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
        SetCurrentPeriodHook([] { return QStringLiteral("2005"); });
        CreateAccountsTables(Old());
        CreateAccountsTables(New());
        for (engine::Database* db : {&Old(), &New()}) {
            engine::TableDef kind;
            kind.Name = "Osoby";
            kind.Fields = {{"Indx", engine::FieldType::String, 5}, {"Jmeno", engine::FieldType::String, 20}};
            kind.PrimaryKey = {"Indx"};
            db->CreateTable(kind);
        }
    }
    void TearDown() override { SetCurrentPeriodHook({}); }
    engine::Database& Old() { return Eng.GetDatabase("OldYear"); }
    engine::Database& New() { return Eng.GetDatabase("data"); }

    template <class T = TDM_NabKont> std::unique_ptr<T> Module()
    {
        std::unique_ptr<T> m(new T);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        return m;
    }
    // An account of the old year: current balance (null = never computed), the balance in
    // the second currency, the period it was created in and its closing day.
    void OldAccount(const QString& indx, const QVariant& current, const QVariant& dual = {}, int created = 1,
                    const QVariant& closed = {}, const QVariant& opening = qlonglong(0))
    {
        Old().InsertRow("KontaOzn",
                        {"Indx", "Oznaceni", "Den_Zvdn", "Den_Uknc", "Stav_Akt", "Stav_Poc", "Prevod", "Clen", "Sazba",
                         "Typ_Konta", "Vytvoreno", "LetyPlati", "Login", "Int_Stav_Poc", "Dual_Stav_Akt"},
                        {indx, "konto " + indx, QDate(2001, 2, 3), closed, current, opening, "002", true, "A", "P",
                         created, "003", "novak", Money(77), dual});
    }
    void NewAccount(const QString& indx, double opening, int created)
    {
        New().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Prevod", "LetyPlati", "Vytvoreno"},
                        {indx, "nové " + indx, Money(opening), indx, indx, created});
    }
    QStringList Column(engine::Database& db, const QString& sql)
    {
        QStringList out;
        engine::Cursor c = db.Query(sql);
        while (c.Next()) out << (c.IsNull(0) ? QStringLiteral("-") : c.Text(0));
        return out;
    }
    // Indx=opening balance of every account of the new year.
    QStringList Openings()
    {
        QStringList out;
        engine::Cursor c = New().Query("SELECT Indx, Stav_Poc FROM KontaOzn ORDER BY Indx");
        while (c.Next()) out << c.Text(0) + "=" + QString::number(Currency::FromRaw(c.Int(1)).ToDouble());
        return out;
    }
    static std::unique_ptr<TInstanceParams> Params(bool useDual)
    {
        auto p = std::make_unique<TInstanceParams>();
        p->AddParam(ParamType::Boolean, ParamUseDualForTransfer).Value = useDual;
        return p;
    }
};
} // namespace

TEST_F(YearTransferTest, EveryAccountStartsTheNewYearWithItsOldCurrentBalance)
{
    OldAccount("001", Money(1250.5), Money(50), 1);
    OldAccount("002", Money(-20), Money(-1), 2, QDate(2004, 6, 30));
    struct TCase { const char* Name; std::unique_ptr<TInstanceParams> Params; QStringList Openings; };
    TCase cases[] = {{"no parameters", nullptr, {"001=1250.5", "002=-20"}},
                     {"second currency not carried", Params(false), {"001=1250.5", "002=-20"}},
                     {"second currency carried", Params(true), {"001=50", "002=-1"}}};
    for (TCase& c : cases) {
        New().Exec("DELETE FROM KontaOzn");
        Module()->TransferMasterToNew("OldYear", c.Params.get());
        EXPECT_EQ(Openings(), c.Openings) << c.Name;
    }
    // what is carried with the account, and what starts empty
    engine::Cursor r = New().Query("SELECT Oznaceni, Den_Zvdn, Den_Uknc, Prevod, Clen, Sazba, Typ_Konta, Vytvoreno, "
                                   "LetyPlati, Login, Stav_Akt, Int_Stav_Poc, Dual_Stav_Akt, Dual_Stav_Poc "
                                   "FROM KontaOzn WHERE Indx = '002'");
    ASSERT_TRUE(r.Next());
    QStringList row;
    for (int i = 0; i < 14; ++i) row << (r.IsNull(i) ? QStringLiteral("-") : r.Text(i));
    EXPECT_EQ(row, QStringList({"konto 002", "2001-02-03", "2004-06-30", "002", "T", "A", "P", "2", "003", "novak",
                                "-", "-", "-", "-"}));
}

TEST_F(YearTransferTest, AnAccountWithoutACurrentBalanceStopsTheCopyAndLeavesTheNewYearEmpty)
{
    OldAccount("001", Money(10));
    OldAccount("002", QVariant()); // the balance was never computed
    EXPECT_THROW(Module()->TransferMasterToNew("OldYear", nullptr), std::exception);
    EXPECT_TRUE(Column(New(), "SELECT Indx FROM KontaOzn").isEmpty());
    EXPECT_EQ(Column(Old(), "SELECT Indx FROM KontaOzn ORDER BY Indx"), QStringList({"001", "002"}));
}

TEST_F(YearTransferTest, OpeningBalancesAgainOnlyForAccountsOfTheSameIndexAndPeriod)
{
    OldAccount("001", Money(1250.5), Money(50), 1);
    OldAccount("002", Money(-20), Money(-1), 2);
    NewAccount("001", 0, 1);  // carried from the old year
    NewAccount("002", 5, 3);  // the number given anew in the new year
    NewAccount("009", 9, 3);  // only in the new year
    Module()->TransferOpeningStates("OldYear", false, nullptr, "2005");
    EXPECT_EQ(Openings(), QStringList({"001=1250.5", "002=5", "009=9"}));
    Module()->TransferOpeningStates("OldYear", false, Params(true).get(), "2005");
    EXPECT_EQ(Openings(), QStringList({"001=50", "002=5", "009=9"}));
    Module()->TransferOpeningStates("OldYear", true, nullptr, "2005"); // the whole old table
    EXPECT_EQ(Openings(), QStringList({"001=1250.5", "002=-20", "009=9"}));
}

TEST_F(YearTransferTest, LiveAccountsAddedToTheOldYearAreCarriedWithTheirKindsRows)
{
    OldAccount("001", Money(3));                                     // the new year has it already
    OldAccount("010", Money(0.004), {}, 1, QDate(2003, 5, 1));       // closed, balance 0 to the cent
    OldAccount("011", Money(0.01), {}, 1, QDate(2002, 5, 1));        // closed, a cent left
    OldAccount("012", Money(0), {}, 1);                              // not closed
    OldAccount("013", Money(0), {}, 1, QDate(2005, 3, 1));           // closed in the new year
    OldAccount("014", Money(0), {}, 1, QDate(2004, 12, 31));         // closed before it
    OldAccount("015", Money(-0.009), {}, 1, QDate(2003, 1, 1));      // less than a cent owed
    NewAccount("001", 0, 1);
    for (const char* k : {"001", "010", "011", "012", "013"}) Old().InsertRow("Osoby", {"Indx", "Jmeno"}, {k, QString("osoba ") + k});

    Module()->TransferAddedToNew();
    EXPECT_EQ(Column(New(), "SELECT Indx FROM KontaOzn ORDER BY Indx"), QStringList({"001", "011", "012", "013"}));
    EXPECT_EQ(Column(New(), "SELECT Oznaceni FROM KontaOzn WHERE Indx = '001'"), QStringList({"nové 001"}));
    // carried with all their fields
    EXPECT_EQ(Column(New(), "SELECT Stav_Akt FROM KontaOzn WHERE Indx = '011'"), QStringList({QString::number(Money(0.01))}));
    EXPECT_EQ(Column(Eng.GetDatabase("Temp"), "SELECT Indx FROM Transfer ORDER BY Indx"), QStringList({"011", "012", "013"}));

    Module<TKindModule>()->TransferAddedToNew(); // the kind's rows of the accounts just carried
    EXPECT_EQ(Column(New(), "SELECT Jmeno FROM Osoby ORDER BY Indx"), QStringList({"osoba 011", "osoba 012", "osoba 013"}));
}

TEST_F(YearTransferTest, AFailedTransferOfOpeningStatesLeavesTheNewYearAsItWas)
{
    // an old year from before the opening balance was required
    engine::TableDef def = Old().GetTableDef("KontaOzn");
    for (engine::FieldDef& f : def.Fields) f.Required = false;
    Old().Restructure(def);
    OldAccount("001", QVariant(), {}, 1);                  // never computed
    OldAccount("011", Money(40), {}, 1);                   // added to the old year since
    OldAccount("012", Money(0), {}, 1, {}, QVariant());    // without an opening balance
    NewAccount("001", 7, 1);
    // the added account without an opening balance: the whole insert is refused
    try {
        Module()->TransferAddedToNew();
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Chyba při převodu tabulky KontaOzn.db");
    }
    EXPECT_EQ(Openings(), QStringList({"001=7"}));

    // the change of year's order: added accounts and opening states in one transaction
    Old().Exec("UPDATE KontaOzn SET Stav_Poc = 0 WHERE Indx = '012'");
    New().StartTransaction();
    auto m = Module();
    m->TransferAddedToNew();
    EXPECT_EQ(Openings(), QStringList({"001=7", "011=0", "012=0"}));
    EXPECT_THROW(m->TransferOpeningStates("OldYear", false, nullptr, "2005"), std::exception);
    New().Rollback();
    EXPECT_EQ(Openings(), QStringList({"001=7"}));
    EXPECT_FALSE(New().InTransaction());
}

#include "YearTransferTest.moc"
