// Internal movements and the bank and cash books: documents with their account rows, the
// record dialogs and the share dialog, numbering, the closed period, the tables' rules.
#include "accounts/accounts/AccountTables.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/money/DataFinFlt_f.h"
#include "accounts/money/FinEvData_f.h"
#include "accounts/money/FinEv_DM.h"
#include "accounts/accounts/Konta_DM.h"
#include "accounts/money/MoneyReports.h"
#include "accounts/money/MoneyTables.h"
#include "accounts/accounts/NabKont_f.h"
#include "accounts/money/VlozPod_f.h"
#include "accounts/money/VnPohData_f.h"
#include "accounts/money/VnejPohView_f.h"
#include "accounts/money/VnejPoh_DM.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/WorkingDate.h"
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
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
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TestStorage.h"
#include "tests/support/RecordingPrompter.h"
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {
// Money as the grids show it (the thousands separated by a no-break space).
QString Shown(const char* text) { return QString::fromUtf8(text).replace(u' ', QChar(0x00A0)); }

using TTestPrompter = vltest::TRecordingPrompter;

// Amounts go into the tables and are compared with query results as this raw integer, so the tests
// can demand exact equality of money without a tolerance. The text may use a decimal point, as in
// "1500.50", while the dialogs are fed the Czech form "1500,50".
qlonglong Raw(const char* text)
{
    Currency c;
    Currency::TryParse(QString::fromUtf8(text), c);
    return qlonglong(c.ToRaw());
}

// Gives the text of the exception thrown by f, or an empty string when nothing is thrown.
// Comparing the result with an expected message therefore also fails when the refusal does not
// happen at all. What is not derived from std::exception passes through.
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
    // The zero timer must be queued before the click that opens the dialog, because that click
    // does not return until the modal dialog has closed. The timer then fires inside the dialog's
    // own event loop. f is captured by value since OnModal has long returned by then; whatever f
    // itself refers to must outlive the click.
    QTimer::singleShot(0, [f] {
        auto* d = qobject_cast<T*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d) << "no modal " << T::staticMetaObject.className();
        f(*d);
    });
}

// In Qt a programmatic setText does not emit textEdited, so the data link is told of the change by
// hand. Without that the text would stand in the edit with nothing marking it as entered by the
// user.
void Type(TDBEdit* e, const QString& text)
{
    e->setText(text);
    e->DataLink().Modified();
}

// The members depend on their order: Storage is built from Tmp, and destruction runs backwards, so
// the engine goes before the directories its databases live in. Modules and dialogs are locals of
// the test bodies and are gone before TearDown clears the global hooks.
class MoneyTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp};
    engine::Engine Eng;
    // Takes the place of the message boxes: texts shown to the user collect in Messages, and
    // questions are answered with Answer. A test that checks an exact list has to clear Messages
    // first if earlier steps may have added to it.
    TTestPrompter Prompts;
    TClosedPeriodRights Rights;
    // A fixed day within the fixed period 2004, so that proposed dates and numbers such as
    // BV-040001 do not depend on the day the tests run.
    TWorkingDate Working{QDate(2004, 3, 15)};

    void SetUp() override
    {
        // The directories are made first because the registry and the session are pointed at them
        // right below, and the session is opened on them.
        for (const char* d : {"priv", "net", "registry"}) QDir().mkpath(Tmp.File(d));
        registry::SetLocation(Tmp.File("registry"));
        Eng.GetSession().SetPrivateDir(Tmp.File("priv"));
        Eng.GetSession().SetNetDir(Tmp.File("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Storage.Dir("data"));
        // The prompter, the rights and the working date are registered globally as plain pointers
        // to members of this fixture. TearDown has to take them back before the members are
        // destroyed.
        SetPrompter(&Prompts);
        SetAccessRights(&Rights);
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        SetCurrentPeriodNumberHook([] { return 1; });
        WorkingDate = &Working;
        // The account tables come first: the rows of Platci, Prijemci, PodB and PodP refer to
        // KontaOzn through links, so the accounts have to exist before a document's rows can name
        // them.
        CreateAccountsTables(Db());
        const char* names[] = {"Novák Jan", "Svoboda Petr", "Pokladna", "Banka", "Provoz letiště", "Hangár"};
        for (int i = 0; i < 6; ++i) {
            // The first five accounts become 001 to 005 and the sixth 012. The two-digit one lets
            // a test check that a typed "12" is padded to "012".
            const QString indx = QStringLiteral("%1").arg(i < 5 ? i + 1 : 12, 3, 10, QChar('0'));
            // Prevod and LetyPlati receive the account's own index, so no account refers to
            // another one and the rows can be inserted in any order.
            Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Prevod", "LetyPlati", "Typ_Konta", "Vytvoreno"},
                           {indx, QString::fromUtf8(names[i]), qlonglong(0), indx, indx, "O", 1});
        }
        CreateFinEvTables(Db());
        CreateBookTables(Db());
    }
    void TearDown() override
    {
        // Everything global that SetUp or a test's modules leaned on is reset here, so the next
        // test, in whatever suite, does not meet pointers into a destroyed fixture or a registry
        // in a deleted directory.
        WorkingDate = nullptr;
        SetPrompter(nullptr);
        SetAccessRights(nullptr);
        SetCurrentPeriodHook({});
        SetCurrentPeriodNumberHook({});
        registry::SetLocation({});
    }
    // Looked up by name on every call instead of being kept as a reference, so a test may remove
    // the database and open another one as "data", as the test of the generated year does.
    engine::Database& Db() { return Eng.GetDatabase("data"); }
    template <class T> std::unique_ptr<T> Module(int agenda = 0)
    {
        // Builds a module ready for use, with its list open. The agenda is set before the datasets
        // are opened because it decides which tables they work on. The if constexpr keeps
        // SetAgenda from being compiled for modules that are not a book; for those the argument
        // has no effect.
        std::unique_ptr<T> m(new T);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        if constexpr (std::is_same_v<T, TDM_VnejPoh>) m->SetAgenda(agenda);
        m->OpenDatasets(true);
        m->Q_Read->ReopenWithSQL(true);
        return m;
    }
    // Agenda 0 is the bank book with VnejPohB and PodB, agenda 1 the cash book with VnejPohP and
    // PodP.
    std::unique_ptr<TDM_VnejPoh> Book(int agenda) { return Module<TDM_VnejPoh>(agenda); }
    qlonglong Count(const QString& table, const QString& where = {})
    {
        // The condition is pasted into the statement as SQL text, and an empty one counts the
        // whole table. Rows that a module has posted but not yet committed are counted too; the
        // test of the cancelled document relies on seeing 1 before the cancel and 0 after it.
        engine::Cursor c = Db().Query("SELECT COUNT(*) FROM " + table + (where.isEmpty() ? QString() : " WHERE " + where));
        c.Next();
        return c.Int(0);
    }
    // Rows of an account table: "document index share amount".
    QStringList Shares(const QString& table)
    {
        QStringList out;
        // The sorting makes the expected lists independent of the order in which the rows were
        // entered. Shares are shown to three decimals and amounts to two, for example "BV-040001
        // 001 66.644 1000.00".
        engine::Cursor c = Db().Query("SELECT Doklad, Indx, Podil, Cena FROM " + table + " ORDER BY Doklad, Indx");
        while (c.Next())
            out << QStringLiteral("%1 %2 %3 %4").arg(c.Text(0), c.Text(1), QString::number(c.Double(2), 'f', 3),
                                                     Currency::FromRaw(c.Int(3)).ToString(2));
        return out;
    }
    void AddDocument(const QString& table, const QString& number, const char* amount, bool expense = false,
                     const QDate& date = QDate(2004, 2, 1))
    {
        // Writes the row straight into the table, past the module's numbering, defaults and
        // checks, so closed dates and undistributed documents can be prepared. The VAT rate 21
        // differs from the 0 a new document gets without settings.
        QStringList fields{"CisDokl", "Datum", "Popis", "Castka", "Evidencni", "SazbaDPH", "MimoFakt"};
        QVariantList values{number, date, "doklad " + number, Raw(amount), "F", 21, "F"};
        // Vyber is written for the two books; for FinEv the expense argument has no effect.
        if (table != "FinEv") { fields << "Vyber"; values << expense; }
        Db().InsertRow(table, fields, values);
    }
    void AddShare(const QString& table, const QString& document, const QString& indx, double share, const char* amount)
    {
        // Share and amount are stored as given, and neither is derived from the other. The caller
        // has to keep them consistent, or leaves the document short on purpose to provoke a
        // refusal.
        Db().InsertRow(table, {"Doklad", "Indx", "Podil", "Cena"}, {document, indx, share, Raw(amount)});
    }
    // An account row through the module's table, as the share dialog enters it.
    static void Enter(TPayments* p, const QString& indx, bool byShare, double share, const char* amount = nullptr)
    {
        p->Append();
        p->FieldByName("Indx").SetText(indx);
        // Tells the table which of the two values is being entered, so that the other one is
        // derived from it and the document's amount. It is set before the value is written. With
        // 1234.56 on the document, an entered amount of 1000 gives the share 81.001, and an
        // entered share of 25 gives 308.60.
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
    Type(dlg.dedtCastka, "1500,50");
    Type(dlg.dedtPopis, "Členské příspěvky");
    QStringList seen;
    // The handler is queued before the button is clicked further down, and it queues the next
    // handler before confirming. Confirming 1000 of 1500.50 leaves 500.50, so the share dialog
    // comes up a second time, and the inner handler runs in it.
    OnModal<TVlozPod>([&](TVlozPod& d) {
        seen << d.windowTitle() << d.dedtCena->text() << QString::number(d.ItemIndex());
        Type(d.dedtIndx, "1");
        // Leaving the edit is simulated by a focus event sent directly. sendEvent delivers it at
        // once, so the padded index and the account's name can be read on the next line.
        QFocusEvent leave(QEvent::FocusOut);
        QApplication::sendEvent(d.dedtIndx, &leave); // leaving the edit: padded, the name shown
        seen << d.dedtIndx->text() << d.bdedtAccount->Text();
        Type(d.dedtCena, "1000");
        OnModal<TVlozPod>([&](TVlozPod& d2) {
            seen << d2.dedtCena->text() << d2.lblSumCena->text() << d2.lblSumPodil->text();
            Type(d2.dedtIndx, "2");
            d2.Button1->click();
        });
        d.Button1->click();
    });
    dlg.btnInsertPayers->click();
    // The second dialog proposes 1500.50 - 1000 = 500.50 and shows what is distributed so far:
    // 1000 / 1500.50 is 66.644 %. The other payer later gets the rest, 33.356 %.
    EXPECT_EQ(seen, QStringList({"Vložení úhrady", Shown("1 500,50"), "1", "001", "Novák Jan", Shown("500,50"), Shown("1 000,00"), "66,644 %"}));
    EXPECT_EQ(Prompts.Messages, QStringList());
    EXPECT_EQ(dlg.dgrdPayers->Model()->rowCount(), 2);
    // posted early inside the open transaction, so the rows could refer to it
    EXPECT_TRUE(m->InTransaction());
    // The type could be chosen while the document had no rows; once it has been posted for their
    // sake, its direction is locked.
    EXPECT_FALSE(dlg.dcmbType->isEnabled());
    dlg.btnOK->click();
    EXPECT_FALSE(dlg.isVisible()) << Prompts.Messages.join('|').toStdString();
    EXPECT_FALSE(m->InTransaction());
    EXPECT_EQ(Shares("PodB"), QStringList({"BV-040001 001 66.644 1000.00", "BV-040001 002 33.356 500.50"}));
    // The join yields one row for the single document. Amounts are compared as raw integers and
    // must match exactly, while the shares are floating point and are allowed a tiny deviation
    // from 100.
    engine::Cursor c = Db().Query("SELECT D.Castka, SUM(P.Cena), SUM(P.Podil) FROM VnejPohB D JOIN PodB P ON P.Doklad = D.CisDokl "
                                  "GROUP BY D.Castka");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), Raw("1500.50"));
    EXPECT_EQ(c.Int(1), c.Int(0));
    EXPECT_NEAR(c.Double(2), 100.0, 1e-9);
    c = Db().Query("SELECT Vyber, Evidencni, SazbaDPH, MimoFakt, Datum, Popis FROM VnejPohB");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(QStringList({c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.Text(4), c.Text(5)}),
              QStringList({"F", "F", "0", "F", "2004-03-15", "Členské příspěvky"}));
}

// An amount the edit cannot show whole is refused where it was typed, once, and not saved.
TEST_F(MoneyTest, AnAmountTooLongForItsEditIsRefused)
{
    auto m = Book(1);
    m->InsertRecord();
    TVnPohData dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    // The pending events are processed so that the window is up before the focus is moved; the
    // refusal tested here belongs to leaving the edit.
    QApplication::processEvents();
    dlg.dedtCastka->setFocus();
    Type(dlg.dedtCastka, "99 999 999 999 999");
    QFocusEvent leave(QEvent::FocusOut);
    QApplication::sendEvent(dlg.dedtCastka, &leave);
    EXPECT_EQ(Prompts.Messages, QStringList{"Hodnota 99 999 999 999 999 se do pole Částka nevejde celá"});
    // Null and zero are both accepted, since the point is that the refused number has not reached
    // the field in part or rounded.
    EXPECT_TRUE(m->T_Master->FieldByName("Castka").IsNull() || m->T_Master->FieldByName("Castka").AsCurrency().IsZero());
    // OK after a refusal must not store the document without its amount: the dialog stays open and
    // the table empty.
    dlg.btnOK->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Count("VnejPohP"), 0);
    // what fits is taken
    Prompts.Messages.clear();
    // The refusal does not stick to the edit. The next text is read afresh, with the space as a
    // thousands separator and the comma as the decimal one, and gives exactly 1500.50.
    Type(dlg.dedtCastka, "1 500,50");
    QApplication::sendEvent(dlg.dedtCastka, &leave);
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(m->T_Master->FieldByName("Castka").AsCurrency().ToRaw(), Raw("1500.50"));
    dlg.btnStorno->click();
}

// A document dated outside the open year (2004) is asked about at OK; No keeps the dialog
// open with nothing saved.
TEST_F(MoneyTest, ADateOutsideTheOpenYearIsAskedAbout)
{
    struct TCase { const char* Date; bool Asked; };
    // One date on either side of the year, and one that lies nine months after the working date
    // but still in 2004. The last shows that the open year decides, not the distance from the
    // working date.
    const TCase cases[] = {{"17.12.2003", true}, {"02.01.2005", true}, {"17.12.2004", false}};
    for (const TCase& c : cases) {
        auto m = Book(1);
        m->InsertRecord();
        TVnPohData dlg;
        dlg.SetDataModule(m.get());
        dlg.show();
        QApplication::processEvents();
        Type(dlg.bdedtDatum->Edit(), QString::fromLatin1(c.Date));
        Type(dlg.dedtCastka, "100");
        Type(dlg.dedtPopis, "Vklad");
        Prompts.Messages.clear();
        // False plays the user's "No". The messages are cleared just before, so what is checked
        // below comes from the click on OK.
        Prompts.Answer = false;
        dlg.btnOK->click();
        // The question shows the date without leading zeros, so the typed 02.01.2005 has to be
        // expected as 2.1.2005.
        const QString question = QStringLiteral("Datum dokladu %1 neleží v otevřeném roce 2004. Přejete si doklad přesto uložit?")
                                     .arg(QDate::fromString(QString::fromLatin1(c.Date), "dd.MM.yyyy").toString("d.M.yyyy"));
        // The test looks for this one question instead of comparing the whole list, because the
        // document has no account rows and OK may complain about that as well.
        EXPECT_EQ(Prompts.Messages.contains(question), c.Asked) << c.Date << ": " << Prompts.Messages.join('|').toStdString();
        if (c.Asked) {
            EXPECT_TRUE(dlg.isVisible()) << c.Date;
            EXPECT_EQ(Count("VnejPohP"), 0) << c.Date;
        }
        // The answer is switched back so that a question asked while the dialog closes would be
        // confirmed and not keep it open.
        Prompts.Answer = true;
        dlg.btnStorno->click();
    }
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
    // the date's button: a typed day completed from the working date, which it becomes
    dlg.bdedtDatum->Edit()->setText("5");
    dlg.bdedtDatum->ButtonClick();
    // From the typed "5" and the working date 15.03.2004 comes 05.03.2004: the day is the typed
    // one, month and year are taken over.
    EXPECT_EQ(m->T_Master->FieldByName("Datum").AsDate(), QDate(2004, 3, 5));
    EXPECT_EQ(Working.GetDate(), QDate(2004, 3, 5));
    EXPECT_EQ(dlg.bdedtDatum->Text(), "05.03.2004");
    Type(dlg.dedtCastka, "300");
    OnModal<TVlozPod>([&](TVlozPod& d) {
        Type(d.dedtIndx, "3");
        d.Button1->click(); // the whole amount: the loop ends
    });
    dlg.btnInsertPayees->click();
    // The document is already in the table before OK, since a payee's row can only refer to a
    // stored document. It is still uncommitted, which is what lets "Zpět" remove both together.
    EXPECT_EQ(Count("FinEv"), 1);
    EXPECT_EQ(Count("Prijemci"), 1);
    OnModal<TVlozPod>([&](TVlozPod& d) { d.Button2->click(); }); // cancelling ends the loop at once
    dlg.btnInsertPayers->click();
    EXPECT_EQ(Count("Platci"), 0);
    dlg.btnStorno->click();
    EXPECT_FALSE(m->InTransaction());
    EXPECT_EQ(Count("FinEv") + Count("Platci") + Count("Prijemci"), 0);
    // A proposed number is not reserved anywhere. It is worked out from the documents in the
    // table, so after the rollback the same number is free again.
    m->InsertRecord();
    EXPECT_EQ(m->T_Master->FieldByName("CisDokl").AsString(), "IF-040001");
    m->CancelRecord();
}

// Payers by share and by amount, payees to the whole: the sums are exact to the
// ten-thousandth; a document whose payees do not carry the whole amount is refused.
TEST_F(MoneyTest, InternalMovementSplitsExactlyAndNeedsPayersAndPayeesDistributed)
{
    auto m = Module<TDM_FinEv>();
    m->InsertRecord();
    SetAmount(*m, "1234.56");
    // The document has to be posted before the first Enter, because Platci and Prijemci link their
    // Doklad to FinEv. The transaction stays open until PostRecord succeeds.
    m->PostInsertedMaster();
    Enter(m->T_Platci, "1", true, 25);                // 25 % -> 308.6 (to a tenth)
    // 25 % of 1234.56 is 308.64, which is rounded to 308.60. The next payer's 925.96 completes the
    // amount exactly, so it gets 100 - 25 = 75.000 %, although 925.96 / 1234.56 by itself would
    // come to 75.003 %.
    Enter(m->T_Platci, "12", false, 0, "925.96");     // completes the amount, takes the share's rest
    EXPECT_EQ(m->T_Platci->FieldByName("Indx").AsString(), "012");
    EXPECT_EQ(MessageOf([&] { m->PostRecord(); }), "V tabulce Příjemci není rozpočítána celá částka");
    // The refusal leaves the document in edit state and the transaction open, so the rows entered
    // so far survive and the missing payees can still be added.
    EXPECT_EQ(m->T_Master->State(), dsEdit);
    EXPECT_TRUE(m->InTransaction());
    Enter(m->T_Prijemci, "3", false, 0, "1000");
    EXPECT_EQ(MessageOf([&] { m->PostRecord(); }), "V tabulce Příjemci není rozpočítána celá částka");
    // 18.999 % of 1234.56 is about 234.55, or 234.60 to a tenth, which would miss the total.
    // Because this row brings the shares to 100 %, it takes what is left of the amount instead:
    // 1234.56 - 1000 = 234.56.
    Enter(m->T_Prijemci, "5", true, 100 - 81.001);    // 18.999 % of the amount, the rest
    m->PostRecord();
    EXPECT_FALSE(m->InTransaction());
    EXPECT_EQ(Shares("Platci"), QStringList({"IF-040001 001 25.000 308.60", "IF-040001 012 75.000 925.96"}));
    EXPECT_EQ(Shares("Prijemci"), QStringList({"IF-040001 003 81.001 1000.00", "IF-040001 005 18.999 234.56"}));
    for (const char* t : {"Platci", "Prijemci"}) {
        engine::Cursor c = Db().Query(QStringLiteral("SELECT SUM(Cena) FROM %1").arg(t));
        ASSERT_TRUE(c.Next());
        EXPECT_EQ(c.Int(0), Raw("1234.56")) << t;
    }

    // payers not distributed are named first
    m->Q_Read->ReopenWithSQL(true);
    m->EditCurrent();
    // Removing the last row on both sides leaves payers with 308.60 and payees with 1000, so both
    // tables are short and the message shows which one is checked first.
    m->T_Platci->Last();
    m->T_Platci->Delete();
    m->T_Prijemci->Last();
    m->T_Prijemci->Delete();
    EXPECT_EQ(MessageOf([&] { m->PostRecord(); }), "V tabulce Plátci není rozpočítána celá částka");
    m->CancelRecord();
    // Cancelling brings back the two deleted rows as well, since the deletions were part of the
    // open transaction.
    EXPECT_EQ(Count("Platci") + Count("Prijemci"), 4);
}

// A new amount rescales the rows of both tables from their shares; the last row of each
// takes the rounding remainder.
TEST_F(MoneyTest, ChangingTheAmountRescalesEveryAccountTable)
{
    AddDocument("FinEv", "IF-040001", "100");
    // The stored rows already carry a remainder: 33.333 % of 100 rounded to a tenth is 33.30
    // twice, and the third row holds 33.40 to make 100.
    for (auto [indx, share, amount] : {std::tuple{"001", 33.333, "33.30"}, {"002", 33.333, "33.30"}, {"003", 33.334, "33.40"}}) {
        AddShare("Platci", "IF-040001", indx, share, amount);
        AddShare("Prijemci", "IF-040001", indx, share, amount);
    }
    auto m = Module<TDM_FinEv>();
    m->EditCurrent();
    TFinEvData dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    EXPECT_EQ(dlg.dedtKey->isReadOnly(), true);
    Type(dlg.dedtCastka, "100,05");
    dlg.btnOK->click();
    EXPECT_FALSE(dlg.isVisible()) << Prompts.Messages.join('|').toStdString();
    // 33.333 % of 100.05 is 33.35 to the hundredth but 33.30 once rounded to a tenth. The last row
    // gets 100.05 - 2 * 33.30 = 33.45, more than its own share would give. The shares themselves
    // stay as they were.
    const QStringList rescaled{"IF-040001 001 33.333 33.30", "IF-040001 002 33.333 33.30", "IF-040001 003 33.334 33.45"};
    EXPECT_EQ(Shares("Platci"), rescaled);
    EXPECT_EQ(Shares("Prijemci"), rescaled);
}

// Each series numbers on its own: the first gap of the series, else the last number + 1;
// the cash book's receipts and expenses apart whatever the other series holds.
TEST_F(MoneyTest, DocumentNumbersPerSeries)
{
    struct TCase {
        const char* What;
        QStringList Bank, Receipts, Expenses;
        QString NextBank, NextReceipt, NextExpense;
    };
    // In the third case the bank series lacks its very first number, so 0001 counts as a gap, and
    // the expenses 0001 and 0003 leave 0002 free. In the last case numbers beginning with 03 are
    // passed over, so the 2004 series starts at 0001 even though older documents exist.
    const QList<TCase> cases = {
        {"empty year", {}, {}, {}, "BV-040001", "PP-040001", "PV-040001"},
        {"one receipt, three expenses", {"BV-040001"}, {"PP-040001"}, {"PV-040001", "PV-040002", "PV-040003"},
         "BV-040002", "PP-040002", "PV-040004"},
        {"a gap in the expenses only", {"BV-040002"}, {"PP-040001", "PP-040002"}, {"PV-040001", "PV-040003"},
         "BV-040001", "PP-040003", "PV-040002"},
        {"last year's numbers do not count", {"BV-030007"}, {"PP-030005"}, {"PV-030009", "PV-040001"},
         "BV-040001", "PP-040001", "PV-040002"},
    };
    for (const TCase& c : cases) {
        // The cases share one database, so both books are emptied first. The documents here have
        // no account rows that would have to go before them.
        for (const char* t : {"VnejPohB", "VnejPohP"}) Db().Exec(QStringLiteral("DELETE FROM %1").arg(t));
        for (const QString& k : c.Bank) AddDocument("VnejPohB", k, "100");
        for (const QString& k : c.Receipts) AddDocument("VnejPohP", k, "100", false);
        for (const QString& k : c.Expenses) AddDocument("VnejPohP", k, "100", true);
        auto bank = Book(0);
        bank->InsertRecord();
        EXPECT_EQ(bank->T_Master->FieldByName("CisDokl").AsString(), c.NextBank) << c.What;
        bank->CancelRecord();
        auto cash = Book(1);
        cash->InsertRecord();
        // A new cash document holds a number ready for either direction, because the user may
        // still switch the type. Both are read from the same pending record.
        EXPECT_EQ(cash->PendingReceiptNumber(), c.NextReceipt) << c.What;
        EXPECT_EQ(cash->PendingExpenseNumber(), c.NextExpense) << c.What;
        cash->CancelRecord();
    }
    auto internal = Module<TDM_FinEv>();
    internal->InsertRecord();
    EXPECT_EQ(internal->T_Master->FieldByName("CisDokl").AsString(), "IF-040001");
    internal->CancelRecord();
}

// Two workstations propose the same number: whoever posts second meets the key, at OK or
// when the first account row makes the new document be posted, and may renumber.
TEST_F(MoneyTest, ANumberTakenMeanwhileIsRefusedAsDuplicate)
{
    // Two modules on one engine stand for the two workstations. Both new records are opened before
    // either is posted, so both propose BV-040001.
    auto first = Book(0);
    auto second = Book(0);
    first->InsertRecord();
    second->InsertRecord();
    TVnPohData dlg;
    dlg.SetDataModule(second.get());
    dlg.show();
    EXPECT_EQ(dlg.dedtKey->text(), "BV-040001");
    SetAmount(*first, "100");
    first->PostInsertedMaster();
    Enter(first->T_Payments, "1", false, 0, "100");
    first->PostRecord();

    Type(dlg.dedtCastka, "250");
    // No handler is queued for this click because the share dialog must not appear: the early post
    // fails on the key first. The record stays in insert state with an editable number, so the
    // user loses nothing typed so far.
    dlg.btnInsertPayers->click();
    EXPECT_EQ(Prompts.Messages, QStringList({"Duplicitní index"}));
    EXPECT_EQ(second->T_Master->State(), dsInsert);
    EXPECT_FALSE(dlg.dedtKey->isReadOnly());
    Type(dlg.dedtKey, "BV-040002");
    // With the new number the same button gets past the post and the dialog opens. It proposes the
    // whole 250, so confirming a single account finishes the distribution.
    OnModal<TVlozPod>([&](TVlozPod& d) {
        Type(d.dedtIndx, "4");
        d.Button1->click();
    });
    dlg.btnInsertPayers->click();
    dlg.btnOK->click();
    EXPECT_FALSE(dlg.isVisible()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(Shares("PodB"), QStringList({"BV-040001 001 100.000 100.00", "BV-040002 004 100.000 250.00"}));
}

// A new cash document's number follows its direction; a stored one keeps its direction, and
// a copy is numbered in the series of its direction with its own VAT values.
TEST_F(MoneyTest, CashDirectionChoosesTheSeriesAndACopyKeepsIt)
{
    AddDocument("VnejPohP", "PP-040001", "100", false);
    AddDocument("VnejPohP", "PV-040001", "40", true);
    AddDocument("VnejPohP", "PV-040002", "60", true);
    AddShare("PodP", "PP-040001", "001", 100, "100");
    // 15 and T differ both from the defaults of a new document and from what AddDocument writes,
    // so finding them in the copy proves that they came from the copied document.
    Db().Exec("UPDATE VnejPohP SET SazbaDPH = 15, MimoFakt = 'T' WHERE CisDokl = 'PP-040001'");
    auto m = Book(1);
    // The row the list stands on decides the direction a new document starts with; here it is a
    // receipt, hence PP-040002.
    ASSERT_TRUE(m->Q_Read->Locate("CisDokl", "PP-040001"));
    m->InsertRecord();
    TVnPohData dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    EXPECT_EQ(dlg.dedtKey->text(), "PP-040002");
    dlg.dcmbType->setCurrentIndex(1);
    // In Qt setCurrentIndex does not emit activated, which is reserved for the user's choice, so
    // the signal is raised by hand. Index 1 is the expense and index 0 the receipt.
    dlg.dcmbType->activated(1);
    EXPECT_EQ(dlg.dedtKey->text(), "PV-040003");
    EXPECT_TRUE(m->T_Master->FieldByName("Vyber").AsBoolean());
    dlg.dcmbType->setCurrentIndex(0);
    dlg.dcmbType->activated(0);
    EXPECT_EQ(dlg.dedtKey->text(), "PP-040002");
    dlg.btnStorno->click();

    // from an expense row a new document starts as an expense
    ASSERT_TRUE(m->Q_Read->Locate("CisDokl", "PV-040001"));
    m->InsertRecord();
    EXPECT_EQ(m->T_Master->FieldByName("CisDokl").AsString(), "PV-040003");
    EXPECT_TRUE(m->T_Master->FieldByName("Vyber").AsBoolean());
    m->CancelRecord();

    ASSERT_TRUE(m->Q_Read->Locate("CisDokl", "PP-040001"));
    // The copy brings the account rows along with the document's values. That is why OK goes
    // through below without a single payer being entered.
    m->CopyRecord();
    EXPECT_EQ(m->T_Master->FieldByName("CisDokl").AsString(), "PP-040002");
    EXPECT_EQ(m->T_Master->FieldByName("SazbaDPH").AsInteger(), 15);
    EXPECT_EQ(m->T_Master->FieldByName("MimoFakt").AsString(), "T");
    TVnPohData copy;
    copy.SetDataModule(m.get());
    copy.show();
    EXPECT_FALSE(copy.dcmbType->isEnabled());
    copy.btnOK->click();
    EXPECT_FALSE(copy.isVisible()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(Shares("PodP"), QStringList({"PP-040001 001 100.000 100.00", "PP-040002 001 100.000 100.00"}));

    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("CisDokl", "PV-040002"));
    m->EditCurrent();
    TVnPohData edit;
    edit.SetDataModule(m.get());
    edit.show();
    EXPECT_FALSE(edit.dcmbType->isEnabled());
    EXPECT_EQ(edit.dcmbType->currentText(), "Výdej");
    edit.btnStorno->click();
}

// Documents dated before the first open day: a new one cannot be posted, a stored one not
// changed or deleted.
TEST_F(MoneyTest, ClosedPeriodRefusesPostAndDelete)
{
    Rights.FirstOpenDate = QDate(2004, 1, 1);
    // The last day before the first open one, so the boundary itself is tested: 31.12.2003 is
    // closed when 1.1.2004 is the first open day. The number's 04 plays no part in the check.
    AddDocument("VnejPohB", "BV-040001", "100", false, QDate(2003, 12, 31));
    AddShare("PodB", "BV-040001", "001", 100, "100");
    auto m = Book(0);
    m->InsertRecord();
    TVnPohData dlg;
    dlg.SetDataModule(m.get());
    dlg.show();
    dlg.bdedtDatum->Edit()->setText("30.12.2003");
    dlg.bdedtDatum->Edit()->DataLink().Modified();
    Type(dlg.dedtCastka, "50");
    dlg.btnInsertPayers->click(); // the early post meets the check
    dlg.btnOK->click();
    // The same message comes twice, once from the early post and once from OK. Nothing else is in
    // the list, so the question about a date outside the open year is not put when the period is
    // closed.
    EXPECT_EQ(Prompts.Messages, QStringList(2, "Datum platnosti dokladu 30.12.2003 spadá do uzavřeného období před datem 1.1.2004"));
    EXPECT_TRUE(dlg.isVisible());
    dlg.btnStorno->click();
    EXPECT_EQ(Count("VnejPohB"), 1);

    m->Q_Read->First();
    // Without marked rows DeleteSelected works on the current one. The refusal names the document,
    // and the row with its account stays.
    EXPECT_EQ(MessageOf([&] { m->DeleteSelected(); }), "Pro záznam BV-040001 nelze provést akci. Záznam není přístupný");
    m->EditCurrent();
    TVnPohData old;
    old.SetDataModule(m.get());
    old.show();
    // A closed document can still be opened for viewing; its dialog just has confirming and adding
    // payers switched off.
    EXPECT_FALSE(old.btnOK->isEnabled());
    EXPECT_FALSE(old.btnInsertPayers->isEnabled());
    old.btnStorno->click();
    EXPECT_EQ(Count("PodB"), 1);
    EXPECT_FALSE(m->InTransaction());
}

// Deleting documents takes their account rows with them, each document in its own
// transaction; the rows of the other documents stay.
TEST_F(MoneyTest, DeletingDocumentsRemovesTheirAccountRows)
{
    for (const char* d : {"IF-040001", "IF-040002", "IF-040003"}) {
        AddDocument("FinEv", d, "100");
        AddShare("Platci", d, "001", 60, "60");
        AddShare("Platci", d, "002", 40, "40");
        AddShare("Prijemci", d, "003", 100, "100");
    }
    AddDocument("VnejPohB", "BV-040001", "100");
    AddShare("PodB", "BV-040001", "001", 100, "100");
    AddDocument("VnejPohB", "BV-040002", "100");
    AddShare("PodB", "BV-040002", "002", 100, "100");

    auto m = Module<TDM_FinEv>();
    TBookmarkList selected(m->Q_Read);
    // Bookmarks 0 and 2 are the first and third document of the list, so the one in between proves
    // that deletion follows the marks and not a range.
    selected.Select(m->Q_Read->BookmarkAt(0), true);
    selected.Select(m->Q_Read->BookmarkAt(2), true);
    m->Selection = &selected;
    m->DeleteSelected();
    EXPECT_EQ(Shares("Platci"), QStringList({"IF-040002 001 60.000 60.00", "IF-040002 002 40.000 40.00"}));
    EXPECT_EQ(Shares("Prijemci"), QStringList({"IF-040002 003 100.000 100.00"}));
    EXPECT_EQ(Count("FinEv"), 1);

    auto b = Book(0);
    ASSERT_TRUE(b->Q_Read->Locate("CisDokl", "BV-040002"));
    // Nothing is marked in this module, so the current row is the one deleted. Its account row
    // goes with it, and that of BV-040001 remains.
    b->DeleteSelected();
    EXPECT_EQ(Shares("PodB"), QStringList({"BV-040001 001 100.000 100.00"}));
    EXPECT_FALSE(b->InTransaction());
    // an account that rows still name cannot go
    EXPECT_THROW(Db().Exec("DELETE FROM KontaOzn WHERE Indx = '001'"), std::exception);
}

// "Kontrola": every document distributed gives the notice; the first one that is not stops
// the check with the share message and the list stays on its row.
TEST_F(MoneyTest, CheckOfTheDistribution)
{
    AddDocument("VnejPohB", "BV-040001", "100");
    AddShare("PodB", "BV-040001", "001", 100, "100");
    AddDocument("VnejPohB", "BV-040002", "200");
    AddShare("PodB", "BV-040002", "001", 50, "100");
    AddShare("PodB", "BV-040002", "002", 50, "100");
    auto m = Book(0);
    TVnejPohView view;
    view.SetDataModule(m.get());
    view.show();
    view.btnCheck->click();
    EXPECT_EQ(Prompts.Messages, QStringList({"Všechny doklady jsou správně rozpočítány"}));
    EXPECT_FALSE(view.btnImport->isEnabled()); // no statement import in the program yet

    // Two documents are now faulty: BV-040003 has 150 of 300 distributed and BV-040004 has no rows
    // at all. A single message shows that the check ends at the first of them.
    AddDocument("VnejPohB", "BV-040003", "300");
    AddShare("PodB", "BV-040003", "002", 50, "150");
    AddDocument("VnejPohB", "BV-040004", "10");
    m->RefreshRead();
    ASSERT_TRUE(m->Q_Read->Locate("CisDokl", "BV-040002"));
    Prompts.Messages.clear();
    view.btnCheck->click();
    EXPECT_EQ(Prompts.Messages, QStringList({"V tabulce Konta není rozpočítána celá částka"}));
    // The list was placed on BV-040002, which is in order, and is still there afterwards. The
    // check does not move the user to the faulty document.
    EXPECT_EQ(m->Q_Read->FieldByName("CisDokl").AsString(), "BV-040002");
    EXPECT_FALSE(m->InTransaction());
    // the accounts of the current document below the list
    EXPECT_EQ(view.dgrDetail->Model()->rowCount(), 2);
}

namespace {
// Reads a dBASE file with the independent reader of the export tests.
QJsonObject ReadDbf(const QString& path)
{
    const QString reader = vltest::SourcePath("tests/framework/print/readdbf.py");
    QProcess p;
    // The system interpreter is preferred when it exists; otherwise python3 is looked up on the
    // path.
    p.start(QFile::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3", {reader, path});
    EXPECT_TRUE(p.waitForFinished(20000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // Output that is not valid JSON gives an empty object, hence no rows, and the comparison in
    // the calling test fails instead of crashing.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// Connects the interface the list views export through with the real export module, so the test
// writes an actual file. Every call is handed on to E, which keeps the target, source and detail
// between the calls.
class TExportAdapter : public IExportModule {
public:
    TDM_Export E;
    void SetTarget(const QString& d, const QString& f) override { E.SetDatabaseName(d); E.SetTableName(f); }
    void SetSource(TDataSet* s) override { E.SetSource(s); }
    void SetDetail(TDataSet* d) override { E.SetDetail(d); }
    void CreateTarget() override { E.Export(); }
    // stop is cleared for each record, so the export runs to its end.
    void CopyRecord(bool& stop) override { stop = false; E.ExportRecord(); }
};
} // namespace

// Export with the account rows: a document once per row, its own columns repeated; a
// document without rows once. Also for marked rows only, and without the rows on "Ne".
TEST_F(MoneyTest, ExportWritesADocumentOncePerAccountRow)
{
    // The factory is global and has to be in place before the view exports; the test clears it at
    // its end.
    SetExportModuleFactory([](TDM_Read&) { return std::make_unique<TExportAdapter>(); });
    AddDocument("VnejPohB", "BV-040001", "300");
    for (const char* a : {"001", "002", "003"}) AddShare("PodB", "BV-040001", a, a == QString("003") ? 33.334 : 33.333, "100");
    AddDocument("VnejPohB", "BV-040002", "50", true);
    AddDocument("VnejPohB", "BV-040003", "70");
    AddShare("PodB", "BV-040003", "004", 100, "70");
    auto m = Book(0);
    TVnejPohView view;
    view.SetDataModule(m.get());
    auto rows = [&](const QString& file) {
        QStringList out;
        const QJsonObject dbf = ReadDbf(Tmp.File(file));
        for (const QJsonValue& r : dbf["rows"].toArray()) {
            const QJsonArray a = r.toArray();
            // Columns 8 and 9 hold the account's index and name. A file exported without the
            // account rows has just the eight document columns and is marked "-", while a document
            // without accounts in a full export has both columns empty and yields a lone space.
            out << a[0].toString() + "/" + a[1].toString() + "/" + (a.size() > 8 ? a[8].toString() + " " + a[9].toString() : "-");
        }
        return out;
    };
    view.ExportBook(Tmp.File("s.dbf"));
    // The count is of written rows, not documents: three for BV-040001, one for BV-040002, which
    // has no accounts, and one for BV-040003.
    EXPECT_EQ(Prompts.Messages, QStringList({"Přejete si exportovat také tabulku Plátci?",
                                           "Export je dokončen. Počet zapsaných řádků: 5\nSoubor: " + Tmp.File("s.dbf")}));
    EXPECT_EQ(rows("s.dbf"), QStringList({"BV-040001/Příjem/001 Novák Jan", "BV-040001/Příjem/002 Svoboda Petr",
                                          "BV-040001/Příjem/003 Pokladna", "BV-040002/Výdej/ ", "BV-040003/Příjem/004 Banka"}));
    TBookmarkList selected(m->Q_Read);
    selected.Select(m->Q_Read->BookmarkAt(0), true);
    selected.Select(m->Q_Read->BookmarkAt(2), true);
    m->Selection = &selected;
    view.ExportBook(Tmp.File("v.dbf"));
    EXPECT_EQ(rows("v.dbf"), QStringList({"BV-040001/Příjem/001 Novák Jan", "BV-040001/Příjem/002 Svoboda Petr",
                                          "BV-040001/Příjem/003 Pokladna", "BV-040003/Příjem/004 Banka"}));
    // The marks are still set, so answering "Ne" leaves one row for each of the two marked
    // documents.
    Prompts.Answer = false;
    view.ExportBook(Tmp.File("n.dbf"));
    EXPECT_EQ(rows("n.dbf"), QStringList({"BV-040001/Příjem/-", "BV-040003/Příjem/-"}));
    SetExportModuleFactory({});
}

// "VATRateBasic" of the machine settings gives a new document its VAT rate; a copy keeps
// its own; without the value the rate is 0.
TEST_F(MoneyTest, NewDocumentsTakeTheBasicVATRateOfTheSettings)
{
    // Builds a new module for every reading, so a rate kept by an earlier one cannot hide a change
    // of the settings. The result joins three fields: "0FF" is rate 0, MimoFakt F and Evidencni F.
    auto rate = [&] {
        auto m = Module<TDM_FinEv>();
        m->InsertRecord();
        const QString r = m->T_Master->FieldByName("SazbaDPH").AsString() + m->T_Master->FieldByName("MimoFakt").AsString()
                          + m->T_Master->FieldByName("Evidencni").AsString();
        m->CancelRecord();
        return r;
    };
    EXPECT_EQ(rate(), "0FF");
    {
        TRegistry reg(RegRootKey::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(ProductKey) + "\\Options\\VATReport", true));
        // A text that is no number counts like a missing value and gives 0, without stopping the
        // new document.
        reg.WriteString("VATRateBasic", "dvacet"); // not a number
    }
    EXPECT_EQ(rate(), "0FF");
    {
        TRegistry reg(RegRootKey::LocalMachine);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(ProductKey) + "\\Options\\VATReport", true));
        reg.WriteInteger("VATRateBasic", 21);
    }
    EXPECT_EQ(rate(), "21FF");
}

// Keys, indexes, links and checks of the seven tables; a second run gives the same.
TEST_F(MoneyTest, TableRules)
{
    QStringList seen;
    for (const char* t : {"FinEv", "Platci", "Prijemci", "VnejPohB", "PodB", "VnejPohP", "PodP"}) {
        const engine::TableDef d = Db().GetTableDef(t);
        // Each table is flattened to one line: key in brackets, then indexes, links and fields. A
        // "+" after a link means that a changed key is passed on to the rows; "req", "=" and ">="
        // stand for required, default and minimum. Fields without such a rule are left out.
        QStringList parts{QStringLiteral("%1 [%2]").arg(t, d.PrimaryKey.join(';'))};
        for (const engine::IndexDef& i : d.Indexes) parts << "idx " + i.Name + ":" + i.Fields.join(';');
        for (const engine::LinkDef& l : d.Links)
            parts << QStringLiteral("%1:%2->%3%4").arg(l.Name, l.ChildFields.join(';'), l.ParentTable, l.CascadeModify ? "+" : "");
        for (const engine::FieldDef& f : d.Fields) {
            QString c;
            if (f.Required) c += "req";
            if (!f.DefaultValue.isNull()) c += "=" + f.DefaultValue.toString();
            if (!f.MinValue.isNull()) c += ">=" + f.MinValue.toString();
            if (!c.isEmpty()) parts << f.Name + " " + c;
        }
        seen << parts.join(", ");
    }
    EXPECT_EQ(seen, QStringList({
        "FinEv [CisDokl], Evidencni req=F",
        "Platci [Doklad;Indx], idx Indx:Indx, Doklad:Doklad->FinEv+, VseKonta:Indx->KontaOzn, Indx req",
        "Prijemci [Doklad;Indx], idx Indx:Indx, Doklad:Doklad->FinEv+, VseKonta:Indx->KontaOzn, Indx req",
        "VnejPohB [CisDokl], CisDokl req, Castka req, Vyber =false, Evidencni req=F",
        "PodB [Doklad;Indx], idx Indx:Indx, Clen:Indx->KontaOzn, je_pohybu:Doklad->VnejPohB+, Indx req, Podil >=0",
        "VnejPohP [CisDokl], CisDokl req, Castka req, Vyber =false, Evidencni req=F",
        "PodP [Doklad;Indx], idx Indx:Indx, Clen:Indx->KontaOzn, Je_pohybu:Doklad->VnejPohP+, Indx req, Podil >=0"}));
    // The rules are added again to tables that already have them. The definition must come out
    // equal, with no link or index doubled.
    const engine::TableDef before = Db().GetTableDef("PodB");
    AddFinEvTableRules(Db());
    AddBookTableRules(Db());
    EXPECT_EQ(Db().GetTableDef("PodB"), before);

    // what the rules refuse and what they fill in
    Db().InsertRow("VnejPohB", {"CisDokl", "Castka"}, {"BV-040001", Raw("10")});
    engine::Cursor c = Db().Query("SELECT Evidencni, Vyber FROM VnejPohB");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0) + c.Text(1), "FF");
    struct TRefused { const char* What; std::function<void()> Insert; };
    // In "account twice" the first insert succeeds and the second breaks the key of document and
    // account. That first row, 50 % and 5.00, stays in the table and is the one expected after the
    // renumbering below.
    const QList<TRefused> refused = {
        {"unknown account", [&] { AddShare("PodB", "BV-040001", "999", 100, "10"); }},
        {"unknown document", [&] { AddShare("PodB", "BV-049999", "001", 100, "10"); }},
        {"share below 0", [&] { AddShare("PodB", "BV-040001", "001", -1, "10"); }},
        {"account twice", [&] { AddShare("PodB", "BV-040001", "001", 50, "5"); AddShare("PodB", "BV-040001", "001", 50, "5"); }},
        {"bank document without amount", [&] { Db().InsertRow("VnejPohB", {"CisDokl"}, {"BV-040002"}); }},
        {"payee of no movement", [&] { AddShare("Prijemci", "IF-040001", "001", 100, "10"); }},
    };
    for (const TRefused& r : refused) EXPECT_THROW(r.Insert(), std::exception) << r.What;
    // a renumbered document takes its rows along
    Db().Exec("UPDATE VnejPohB SET CisDokl = 'BV-040009'");
    EXPECT_EQ(Shares("PodB"), QStringList({"BV-040009 001 50.000 5.00"}));
}

namespace {
// A staged statement line and its accounts, as the statement import hands them over.
struct TStaged {
    // Doc holds a single record and Shares its rows, matched by the document number. Both live in
    // memory and are passed to the module while positioned on what was posted last.
    TMemoryDataSet Doc, Shares;
    TStaged(const QString& number, const char* amount, bool expense, QList<std::pair<QString, const char*>> rows)
    {
        Doc.AddFields({StringField("CisDokl", 10), DateField("Datum"), StringField("Popis", 50), CurrencyField("Castka"),
                       BooleanField("Vyber"), StringField("Evidencni", 1), SmallIntField("SazbaDPH")});
        // The rows carry amounts without shares; the module has to work out the percentages when
        // it books them.
        Shares.AddFields({StringField("Doklad", 10), StringField("Indx", 5), CurrencyField("Cena")});
        Doc.Open();
        Shares.Open();
        Doc.Append();
        Doc.FieldByName("CisDokl").SetAsString(number);
        Doc.FieldByName("Datum").SetValue(QDate(2004, 4, 2));
        Doc.FieldByName("Popis").SetAsString("výpis " + number);
        Doc.FieldByName("Castka").SetAsCurrency(Currency::FromRaw(Raw(amount)));
        Doc.FieldByName("Vyber").SetAsBoolean(expense);
        Doc.FieldByName("Evidencni").SetAsString("T");
        Doc.FieldByName("SazbaDPH").SetAsInteger(99); // never copied
        Doc.Post();
        for (const auto& [indx, cena] : rows) {
            Shares.Append();
            Shares.FieldByName("Doklad").SetAsString(number);
            Shares.FieldByName("Indx").SetAsString(indx);
            Shares.FieldByName("Cena").SetAsCurrency(Currency::FromRaw(Raw(cena)));
            Shares.Post();
        }
    }
};
} // namespace

// The three operations the statement import books through: a new document with the
// new-document defaults, a replaced one that keeps its VAT values, and the refusals.
TEST_F(MoneyTest, ImportedDocumentsAreInsertedAndReplaced)
{
    // The working date is set three days after the statement's 2.4.2004, so the stored date shows
    // that the document keeps its own and not the default of a new one.
    Working.SetDate(QDate(2004, 4, 5));
    auto m = Book(1);
    Db().StartTransaction(); // the import's own
    TStaged first("PV-040007", "1200", true, {{"001", "200"}, {"002", "1000"}});
    m->InsertFromImport(first.Doc, first.Shares);
    // The shares follow from the amounts: 200 / 1200 is 16.667 % and 1000 / 1200 is 83.333 %. The
    // staged VAT rate 99 does not get through; the new document has 0.
    EXPECT_EQ(Shares("PodP"), QStringList({"PV-040007 001 16.667 200.00", "PV-040007 002 83.333 1000.00"}));
    engine::Cursor c = Db().Query("SELECT Datum, Vyber, Evidencni, SazbaDPH, MimoFakt, Popis FROM VnejPohP");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(QStringList({c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.Text(4), c.Text(5)}),
              QStringList({"2004-04-02", "T", "T", "0", "F", "výpis PV-040007"}));

    Db().Exec("UPDATE VnejPohP SET SazbaDPH = 10, MimoFakt = 'T'");
    TStaged again("PV-040007", "900", true, {{"003", "900"}});
    m->ReplaceFromImport(again.Doc, again.Shares);
    // The old rows for 001 and 002 are gone: a replacement exchanges the account rows as a whole
    // and does not merge them with the stored ones.
    EXPECT_EQ(Shares("PodP"), QStringList({"PV-040007 003 100.000 900.00"}));
    c = Db().Query("SELECT Castka, SazbaDPH, MimoFakt FROM VnejPohP");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), Raw("900"));
    EXPECT_EQ(c.Int(1), 10);
    EXPECT_EQ(c.Text(2), "T");

    TStaged short_("PV-040008", "500", true, {{"001", "100"}});
    // Only 100 of 500 is covered, so the import meets the same distribution rule as the dialog.
    // The module returns to browse state and can take the next document.
    EXPECT_EQ(MessageOf([&] { m->InsertFromImport(short_.Doc, short_.Shares); }),
              "V tabulce Konta není rozpočítána celá částka");
    EXPECT_EQ(m->T_Master->State(), dsBrowse);
    TStaged gone("PV-040099", "10", true, {{"001", "10"}});
    EXPECT_EQ(MessageOf([&] { m->ReplaceFromImport(gone.Doc, gone.Shares); }), "Záznam byl již odstraněn");
    // The caller's rollback removes everything booked above, which shows that the import
    // operations do not commit on their own.
    Db().Rollback();
    EXPECT_EQ(Count("VnejPohP") + Count("PodP"), 0);
}

// Conditions on the account rows narrow the list to the documents that have such rows.
TEST_F(MoneyTest, FiltersOnDocumentsAndTheirAccountRows)
{
    AddDocument("FinEv", "IF-040001", "1000", false, QDate(2004, 1, 10));
    AddShare("Platci", "IF-040001", "001", 100, "1000");
    AddShare("Prijemci", "IF-040001", "003", 100, "1000");
    AddDocument("FinEv", "IF-040002", "300", false, QDate(2004, 2, 10));
    // A document with two payers, one of them 001. The condition on payer 001 must list it once
    // and must not be put off by the second row.
    AddShare("Platci", "IF-040002", "002", 50, "150");
    AddShare("Platci", "IF-040002", "001", 50, "150");
    AddShare("Prijemci", "IF-040002", "005", 100, "300");
    AddDocument("FinEv", "IF-040003", "80", false, QDate(2004, 3, 10));
    AddShare("Platci", "IF-040003", "002", 100, "80");
    AddShare("Prijemci", "IF-040003", "003", 100, "80");
    Db().Exec("UPDATE FinEv SET Evidencni = 'T' WHERE CisDokl = 'IF-040003'");
    auto m = Module<TDM_FinEv>();
    struct TCase {
        const char* Name;
        std::function<void(TFinEvFlt&)> Set;
        QStringList Listed;
    };
    auto panel = [](TFinEvFlt& f, const char* name) { return f.findChild<TParentPanel*>(QString::fromLatin1(name)); };
    // Finds the panel by its object name and fills in both limits. An empty text leaves that side
    // of the interval open.
    auto interval = [&](TFinEvFlt& f, const char* name, const char* from, const char* to) {
        auto* p = qobject_cast<TQueryPanel_interval*>(panel(f, name));
        ASSERT_TRUE(p) << name;
        p->SetFromText(from);
        p->SetToText(to);
    };
    const QList<TCase> cases = {
        {"payer 001", [&](TFinEvFlt& f) { qobject_cast<TQueryPanel_listtable*>(panel(f, "QueryPanel_Platci_Indx"))->SetValueText("001"); },
         {"IF-040001", "IF-040002"}},
        {"payee amount from 200", [&](TFinEvFlt& f) { interval(f, "QueryPanel_Prijemci_Cena", "200", ""); },
         {"IF-040001", "IF-040002"}},
        {"payer share up to 60 % and a payee 003",
         [&](TFinEvFlt& f) {
             interval(f, "QueryPanel_Platci_Podil", "", "60");
             qobject_cast<TQueryPanel_listtable*>(panel(f, "QueryPanel_Prijemci_Indx"))->SetValueText("005");
         },
         {"IF-040002"}},
        {"record-only movements", [&](TFinEvFlt& f) { panel(f, "QueryPanel_Evidencni")->ActiveCondition->setChecked(true); },
         {"IF-040003"}},
        {"dated in February and later, amount up to 500",
         [&](TFinEvFlt& f) {
             qobject_cast<TQueryPanel_date*>(panel(f, "QueryPanel_Datum"))->SetFromText("1.2.2004");
             interval(f, "QueryPanel_Castka", "", "500");
         },
         {"IF-040002", "IF-040003"}},
    };
    for (const TCase& c : cases) {
        // The conditions live in the module and outlast the dialog, so those of the previous case
        // are removed before the next one.
        m->Sc_Read->Clear();
        std::unique_ptr<QDialog> own(m->GetFilterClass()(nullptr, m->Sc_Read));
        auto* f = qobject_cast<TFinEvFlt*>(own.get());
        ASSERT_TRUE(f);
        f->show();
        c.Set(*f);
        // Confirming the dialog puts its conditions into Sc_Read; the list changes when
        // ScSQLA_Read is executed afterwards. The expected numbers rely on the list's order by
        // document.
        f->Button1->click();
        EXPECT_FALSE(f->isVisible()) << c.Name << ": " << Prompts.Messages.join('|').toStdString();
        m->ScSQLA_Read->Execute();
        QStringList listed;
        for (m->Q_Read->First(); !m->Q_Read->Eof(); m->Q_Read->Next()) listed << m->Q_Read->FieldByName("CisDokl").AsString();
        EXPECT_EQ(listed, c.Listed) << c.Name;
    }
    // the captions in their order, with the separators of the account tables
    TFinEvFlt f(nullptr, m->Sc_Read, m.get());
    QStringList captions;
    for (TParentPanel* p : f.objMainPanel->Panels()) captions << p->ActiveCondition->text();
    EXPECT_EQ(captions, QStringList({"Číslo dokladu", "Datum", "Částka", "Podíl", "Částka", "Index", "Evid. poh. - mimo DPH",
                                     "Mimo fakturaci", "Sazba DPH", "Index", "Podíl", "Částka"}));
}

// The account panel of the book filter takes its account from the chooser.
TEST_F(MoneyTest, BookFilterTakesTheAccountFromTheChooser)
{
    AddDocument("VnejPohB", "BV-040001", "100");
    AddShare("PodB", "BV-040001", "004", 100, "100");
    AddDocument("VnejPohB", "BV-040002", "100");
    AddShare("PodB", "BV-040002", "003", 100, "100");
    auto m = Book(0);
    std::unique_ptr<QDialog> own(m->GetFilterClass()(nullptr, m->Sc_Read));
    auto* f = qobject_cast<TVnejPohFlt*>(own.get());
    ASSERT_TRUE(f);
    EXPECT_EQ(f->windowTitle(), "Filtr vnějších finančních pohybů");
    f->show();
    auto* account = f->findChild<TQueryPanel_listtable*>("QueryPanel_Konta_Indx");
    ASSERT_TRUE(account);
    // The chooser is modal, so its handler is queued before the button is clicked. Searching for
    // "4" lands on account 004, and accepting hands that index back to the panel.
    OnModal<TNabKont>([](TNabKont& ch) {
        ch.StartSearch("4");
        ch.accept();
    });
    account->Edit->ButtonClick();
    EXPECT_EQ(account->Edit->Text(), "004");
    // Choosing an account also ticks the condition; an unticked one would leave both documents in
    // the list.
    EXPECT_TRUE(account->ActiveCondition->isChecked());
    f->Button1->click();
    m->ScSQLA_Read->Execute();
    ASSERT_EQ(m->Q_Read->RecordCount(), 1);
    EXPECT_EQ(m->Q_Read->FieldByName("CisDokl").AsString(), "BV-040001");
}

// The default templates print the book's caption, the documents (the book's total is what came
// in less what went out), and under a document its accounts (payers and payees of an internal
// movement).
TEST_F(MoneyTest, ListAndDocumentReports)
{
    const QMap<QString, QByteArray> templates = MoneyDefaultTemplates();
    EXPECT_EQ(templates.keys(), QStringList({"DoklFin", "DoklVnIm", "DoklVnej", "FinKn", "VnejKn"}));
    TReportCapture capture(Tmp.File("print"), templates);
    // A reference to the capture's own list, which goes on growing with every report printed
    // below.
    QStringList& printed = capture.Printed;

    AddDocument("VnejPohB", "BV-040001", "300");
    AddShare("PodB", "BV-040001", "001", 50, "150");
    AddShare("PodB", "BV-040001", "002", 50, "150");
    AddDocument("VnejPohB", "BV-040002", "45.5", true);
    AddShare("PodB", "BV-040002", "005", 100, "45.5");
    auto m = Book(0);
    TVnejPohView view;
    view.SetDataModule(m.get());
    view.mnuPrintList->trigger();
    // The total is 300 received less 45.50 paid out, which gives 254,50; adding the two amounts
    // would give 345,50.
    for (const char* t : {"Finanční pohyby - Banka", "BV-040001", "BV-040002", "Výdej", "254,50", "Celkem: 2 doklady"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << ": " << printed.join('|').toStdString();
    ASSERT_TRUE(m->Q_Read->Locate("CisDokl", "BV-040001"));
    view.pmnuPrintItem->trigger();
    for (const char* t : {"Doklad - Finanční pohyby - Banka", "BV-040001", "Novák Jan", "Svoboda Petr", "50,000"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << ": " << printed.join('|').toStdString();
    EXPECT_FALSE(printed.contains("Provoz letiště")); // the other document's account

    AddDocument("FinEv", "IF-040001", "80");
    AddShare("Platci", "IF-040001", "001", 100, "80");
    AddShare("Prijemci", "IF-040001", "012", 100, "80");
    auto f = Module<TDM_FinEv>();
    f->PrintDefault(false, nullptr);
    // The position of the headings proves that payers are printed before payees. The account's
    // name is the second text after "příjemce", and Hangár is account 012.
    const int payer = int(printed.indexOf("plátce")), payee = int(printed.indexOf("příjemce"));
    EXPECT_TRUE(payer >= 0 && payee > payer) << printed.join('|').toStdString();
    EXPECT_EQ(printed.value(payee + 2), "Hangár");
}

// The generated year of money documents: every document's account rows carry its whole
// amount exactly, the series have no gaps, and the modules go on numbering after them.
TEST_F(MoneyTest, GeneratedYearOfDocumentsIsConsistent)
{
    // The small database from SetUp is replaced under the same name, before a module is created,
    // so Db() and the modules work on the generated data.
    Eng.RemoveDatabase("data");
    Eng.OpenDatabase("data", Storage.Dir("club"));
    FillClub(Db(), ClubYear()); // its time is the benchmarks' to measure
    EXPECT_EQ(Count("VnejPohB"), 1500);
    EXPECT_EQ(Count("VnejPohP"), 1100);
    EXPECT_EQ(Count("FinEv"), 350);
    EXPECT_GT(Count("PodB"), 1500);
    struct TBook { const char* Documents; const char* Shares; };
    for (const TBook& b : {TBook{"VnejPohB", "PodB"}, TBook{"VnejPohP", "PodP"}, TBook{"FinEv", "Platci"},
                           TBook{"FinEv", "Prijemci"}}) {
        // Counts the documents that break the rule, so 0 is the good result. The left join keeps
        // documents without account rows, whose sum is then null. Amounts must agree exactly,
        // shares within a tiny tolerance because they are floating point.
        engine::Cursor c = Db().Query(QStringLiteral(
            "SELECT COUNT(*) FROM %1 D LEFT JOIN (SELECT Doklad, SUM(Cena) AS S, SUM(Podil) AS P, COUNT(*) AS N FROM %2 "
            "GROUP BY Doklad) X ON X.Doklad = D.CisDokl WHERE X.S IS NULL OR X.S <> D.Castka OR ABS(X.P - 100) > 0.0000001")
                                          .arg(b.Documents, b.Shares));
        ASSERT_TRUE(c.Next());
        EXPECT_EQ(c.Int(0), 0) << b.Shares;
    }
    engine::Cursor c = Db().Query("SELECT COUNT(*) FROM Platci P JOIN Prijemci R ON R.Doklad = P.Doklad AND R.Indx = P.Indx");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), 0); // nobody pays himself
    auto cash = Book(1);
    cash->InsertRecord();
    const QString receipt = cash->PendingReceiptNumber(), expense = cash->PendingExpenseNumber();
    cash->CancelRecord();
    // In a series without gaps the next number is the count of its documents plus one, padded to
    // four digits. Receipts and expenses are counted apart since they share a table but not a
    // series.
    EXPECT_EQ(receipt, QStringLiteral("PP-04%1").arg(Count("VnejPohP", "Vyber = 'F'") + 1, 4, 10, QChar('0')));
    EXPECT_EQ(expense, QStringLiteral("PV-04%1").arg(Count("VnejPohP", "Vyber = 'T'") + 1, 4, 10, QChar('0')));
    auto bank = Book(0);
    bank->CheckAllDistributed();
    EXPECT_EQ(Prompts.Messages, QStringList({"Všechny doklady jsou správně rozpočítány"}));
    bank->InsertRecord();
    // The 1500 bank documents fill 0001 to 1500, so the next one is 1501; a gap left by the
    // generator would be offered here instead.
    EXPECT_EQ(bank->T_Master->FieldByName("CisDokl").AsString(), "BV-041501");
    bank->CancelRecord();
}
