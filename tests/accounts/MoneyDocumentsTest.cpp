// Internal movements and the bank and cash books: documents with their account rows, the
// record dialogs and the share dialog, numbering, the closed period, the tables' rules.
#include "accounts/AccountTables.h"
#include "accounts/AccountsCommon.h"
#include "accounts/DataFinFlt_f.h"
#include "accounts/FinEvData_f.h"
#include "accounts/FinEv_DM.h"
#include "accounts/Konta_DM.h"
#include "accounts/MoneyReports.h"
#include "accounts/MoneyTables.h"
#include "accounts/VlozPod_f.h"
#include "accounts/VnPohData_f.h"
#include "accounts/VnejPohView_f.h"
#include "accounts/VnejPoh_DM.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/WorkingDate.h"
#include "framework/DBEditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/export/Export_DM.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/Print_DM.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineError.h"
#include "platform/registry/Registry.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Sestava.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

// GoogleTest finds PrintTo through the namespace of the printed type, so these two stand in the
// global namespace with QString and not in the unnamed one below.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << l.join(" | ").toStdString(); }

namespace {
// Money as the grids show it (the thousands separated by a no-break space).
QString Shown(const char* text) { return QString::fromUtf8(text).replace(u' ', QChar(0x00A0)); }

// Takes the place of message boxes, so that no prompt blocks a test. Messages and questions go to
// the same list, and a question is answered with Answer. An empty list therefore shows that
// nothing was reported or asked.
class TTestPrompter : public IPrompter {
public:
    QStringList Messages;
    bool Answer = true;
    void Message(TMsgKind, const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override { Messages << text; return Answer; }
};

// Gives the amount as the raw integer in which the tables hold money, so that inserted and read
// values compare exactly.
qlonglong Raw(const char* text)
{
    Currency c;
    Currency::TryParse(QString::fromUtf8(text), c);
    return qlonglong(c.ToRaw());
}

// The result is empty when f ends without an exception. Exceptions not derived from std::exception
// pass through.
QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return {};
}

// Runs f on the dialog that is modal when the event loop turns next.
template <class T> void OnModal(std::function<void(T&)> f)
{
    // The call must come before the click that opens the dialog, because that click does not
    // return until the dialog closes. The timer then fires inside the dialog's own event loop. If
    // the modal window is missing or of another class, the assertion leaves just this lambda and f
    // is not run.
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d) << "no modal " << T::staticMetaObject.className();
        f(*d);
    });
}

void Type(TDBEdit* e, const QString& text)
{
    e->setText(text);
    // Setting the text from code is not an edit by the user, so the data link has to be told that
    // the value changed.
    e->DataLink().Modified();
}

// Gives a test its own engine, tables and five accounts in a temporary directory. Tmp is declared
// before Eng, so the engine is destroyed while its files still exist. Prompts, Rights and Working
// are handed out as global pointers, which TearDown clears before these members go.
class MoneyTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    engine::Engine Eng;
    TTestPrompter Prompts;
    TClosedPeriodRights Rights;
    TWorkingDate Working{QDate(2004, 3, 15)};

    void SetUp() override
    {
        for (const char* d : {"priv", "net", "data", "registry"}) QDir().mkpath(Tmp.File(d));
        // Keeps registry values inside the temporary directory, apart from the settings of whoever
        // runs the tests.
        registry::SetLocation(Tmp.File("registry"));
        Eng.GetSession().SetPrivateDir(Tmp.File("priv"));
        Eng.GetSession().SetNetDir(Tmp.File("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Tmp.File("data"));
        SetPrompter(&Prompts);
        SetAccessRights(&Rights);
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        SetCurrentPeriodNumberHook([] { return 1; });
        WorkingDate = &Working;
        CreateAccountsTables(Db());
        const char* names[] = {"Novák Jan", "Svoboda Petr", "Pokladna", "Banka", "Provoz letiště"};
        for (int i = 0; i < 5; ++i) {
            // Pads the number to three digits, 1 becoming "001". Prevod and LetyPlati get the
            // account's own index, so each account refers to itself.
            const QString indx = QStringLiteral("%1").arg(i + 1, 3, 10, QChar('0'));
            Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Prevod", "LetyPlati", "Typ_Konta", "Vytvoreno"},
                           {indx, QString::fromUtf8(names[i]), qlonglong(0), indx, indx, "O", 1});
        }
        CreateFinEvTables(Db());
        CreateBookTables(Db());
    }
    void TearDown() override
    {
        WorkingDate = nullptr;
        SetPrompter(nullptr);
        SetAccessRights(nullptr);
        SetCurrentPeriodHook({});
        SetCurrentPeriodNumberHook({});
        registry::SetLocation({});
    }
    engine::Database& Db() { return Eng.GetDatabase("data"); }
    // Prepares a module as an agenda would and leaves it to the caller. The engine is set before
    // DM_FinEvCreate, and the agenda before the datasets open. With if constexpr the SetAgenda
    // call is compiled for TDM_VnejPoh alone, as other modules need not have it.
    template <class T> std::unique_ptr<T> Module(int agenda = 0)
    {
        std::unique_ptr<T> m(new T);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        if constexpr (std::is_same_v<T, TDM_VnejPoh>) m->SetAgenda(agenda);
        m->OpenDatasets(true);
        m->Q_Read->ReopenWithSQL(true);
        return m;
    }
    std::unique_ptr<TDM_VnejPoh> Book(int agenda) { return Module<TDM_VnejPoh>(agenda); }
    qlonglong Count(const QString& table, const QString& where = {})
    {
        // COUNT(*) yields one row even for an empty table, so the result of Next needs no test.
        engine::Cursor c = Db().Query("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where));
        c.Next();
        return c.Int(0);
    }
    // Rows of an account table: "document index share amount".
    QStringList Shares(const QString& table)
    {
        QStringList out;
        // The fixed order lets whole lists be compared. Shares are rounded to three decimals for
        // the text, so 66.64445 shows as 66.644.
        engine::Cursor c = Db().Query("SELECT Doklad, Indx, Podil, Cena FROM " + table + " ORDER BY Doklad, Indx");
        while (c.Next())
            out << QStringLiteral("%1 %2 %3 %4").arg(c.Text(0), c.Text(1), QString::number(c.Double(2), 'f', 3),
                                                     Currency::FromRaw(c.Int(3)).ToString(2));
        return out;
    }
    void AddDocument(const QString& table, const QString& number, const char* amount, bool expense = false,
                     const QDate& date = QDate(2004, 2, 1))
    {
        QStringList fields{"CisDokl", "Datum", "Popis", "Castka", "Evidencni", "SazbaDPH", "MimoFakt"};
        QVariantList values{number, date, "doklad " + number, Raw(amount), "F", 21, "F"};
        // FinEv is written without the Vyber column, so expense has no effect for that table.
        if (table != "FinEv") { fields << "Vyber"; values << expense; }
        Db().InsertRow(table, fields, values);
    }
    void AddShare(const QString& table, const QString& document, const QString& indx, double share, const char* amount)
    {
        // The row goes straight into the table and nothing works out Cena from Podil here, so the
        // caller has to pass a pair that agrees.
        Db().InsertRow(table, {"Doklad", "Indx", "Podil", "Cena"}, {document, indx, share, Raw(amount)});
    }
    // An account row through the module's table, as the share dialog enters it.
    static void Enter(TPayments* p, const QString& indx, bool byShare, double share, const char* amount = nullptr)
    {
        p->Append();
        p->FieldByName("Indx").SetText(indx);
        // The flag says which of the two values is being entered and is set before that value is
        // written. With byShare the amount is not read and may stay null; without it an amount is
        // required.
        p->InputAmount = !byShare;
        if (byShare) p->FieldByName("Podil").SetAsFloat(share);
        else p->FieldByName("Cena").SetAsCurrency(Currency::FromRaw(Raw(amount)));
        p->Post();
    }
    static void SetAmount(TDM_Main& m, const char* amount)
    {
        m.T_Master->FieldByName("Castka").SetAsCurrency(Currency::FromRaw(Raw(amount)));
    }
};
} // namespace

// The user's way: a new bank document, two payers through "Vložení úhrady" (the second
// confirms the amount left), OK. Nothing is committed before OK; everything after.
TEST_F(MoneyTest, BankDocumentWithTwoPayersPostsInOneTransaction)
{
    auto m = Book(0);
    m->InsertRecord();
    TVnPohData dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    EXPECT_EQ(dlg.dedtKey->text(), "BV-040001");
    EXPECT_EQ(dlg.bdedtDatum->Text(), "15.03.2004"); // the working date
    EXPECT_EQ(dlg.dcmbType->currentText(), "Příjem");
    EXPECT_TRUE(dlg.dcmbType->isEnabled());
    EXPECT_EQ(dlg.lblPayers->text(), "Konta");
    // The amount comes before the payers, because the share dialog offers what is left of it.
    Type(dlg.dedtCastka, "1500,50");
    Type(dlg.dedtPopis, "Členské příspěvky");
    QStringList seen;
    // Both handlers are set up ahead of the click they serve. The second is queued inside the
    // first, since confirming a part of the amount opens the next dialog straight away.
    OnModal<TVlozPod>([&](TVlozPod& d) {
        seen << d.windowTitle() << d.dedtCena->text() << QString::number(d.ItemIndex());
        Type(d.dedtIndx, "1");
        Type(d.dedtCena, "1000");
        OnModal<TVlozPod>([&](TVlozPod& d2) {
            seen << d2.dedtCena->text() << d2.lblSumCena->text() << d2.lblSumPodil->text();
            // No amount is typed here, so the offered rest is confirmed. With it the document is
            // fully shared out and no third dialog opens.
            Type(d2.dedtIndx, "2");
            d2.Button1->click();
        });
        d.Button1->click();
    });
    dlg.btnInsertPayers->click();
    // The second dialog offers 1500.50 - 1000 = 500.50 and shows the sums so far: 1000 / 1500.50 =
    // 66.644 %.
    EXPECT_EQ(seen, QStringList({"Vložení úhrady", "1500,5", "1", "500,5", Shown("1 000,00"), "66,644 %"}));
    EXPECT_EQ(Prompts.Messages, QStringList());
    EXPECT_EQ(dlg.dgrdPayers->Model()->rowCount(), 2);
    // posted early inside the open transaction, so the rows could refer to it
    EXPECT_TRUE(m->InTransaction());
    // Once account rows exist, the choice between income and expense is locked.
    EXPECT_FALSE(dlg.dcmbType->isEnabled());
    dlg.btnOK->click();
    EXPECT_FALSE(dlg.isVisible()) << Prompts.Messages.join('|').toStdString();
    EXPECT_FALSE(m->InTransaction());
    EXPECT_EQ(Shares("PodB"), QStringList({"BV-040001 001 66.644 1000.00", "BV-040001 002 33.356 500.50"}));
    engine::Cursor c = Db().Query("SELECT D.Castka, SUM(P.Cena), SUM(P.Podil) FROM VnejPohB D JOIN PodB P ON P.Doklad = D.CisDokl "
                                  "GROUP BY D.Castka");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), Raw("1500.50"));
    // Money is summed in raw integers and must match exactly, while the shares are floating-point
    // numbers and get a tolerance.
    EXPECT_EQ(c.Int(1), c.Int(0));
    EXPECT_NEAR(c.Double(2), 100.0, 1e-9);
    // Apart from the description these values were not typed: they are the defaults of a new
    // document, with Vyber "F" standing for the "Příjem" shown in the dialog.
    c = Db().Query("SELECT Vyber, Evidencni, SazbaDPH, MimoFakt, Datum, Popis FROM VnejPohB");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(QStringList({c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.Text(4), c.Text(5)}),
              QStringList({"F", "F", "0", "F", "2004-03-15", "Členské příspěvky"}));
}

// "Zpět" after account rows were entered: the early posted document and its rows go.
TEST_F(MoneyTest, CancelledNewDocumentLeavesNothingAndOffersTheSameNumber)
{
    auto m = Module<TDM_FinEv>();
    m->InsertRecord();
    TFinEvData dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    EXPECT_EQ(dlg.dedtKey->text(), "IF-040001");
    Type(dlg.dedtCastka, "300");
    OnModal<TVlozPod>([&](TVlozPod& d) {
        // Just the account is entered; the offered amount of 300 stays and covers the document.
        Type(d.dedtIndx, "3");
        d.Button1->click(); // the whole amount: the loop ends
    });
    dlg.btnInsertPayees->click();
    // The counts are read through the same database while the transaction is still open, so they
    // show the document and its row before anything is committed.
    EXPECT_EQ(Count("FinEv"), 1);
    EXPECT_EQ(Count("Prijemci"), 1);
    OnModal<TVlozPod>([&](TVlozPod& d) { d.Button2->click(); }); // cancelling ends the loop at once
    dlg.btnInsertPayers->click();
    EXPECT_EQ(Count("Platci"), 0);
    dlg.btnStorno->click();
    EXPECT_FALSE(m->InTransaction());
    // Counts cannot be negative, so a sum of zero proves all three tables empty.
    EXPECT_EQ(Count("FinEv") + Count("Platci") + Count("Prijemci"), 0);
    m->InsertRecord();
    // The cancelled document has not used up its number.
    EXPECT_EQ(m->T_Master->FieldByName("CisDokl").AsString(), "IF-040001");
    // Ends the second insertion, so the module is not destroyed with an unfinished record.
    m->CancelRecord();
}
