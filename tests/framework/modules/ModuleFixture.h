/*
 * Sets up a test data module over a temporary database, with prompter, access rights and current
 * period under the control of the test. AddDoc() and AddPayer() write through the engine, past the
 * module's tables, so tests refresh the master table or call Reread() before they work with such
 * rows. Count() reads through the same database and so also sees rows of a transaction that is
 * still open.
 */
#pragma once
#include "TestBook.h"
#include "core/Prompter.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/RecordingPrompter.h"
#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>

using TTestPrompter = vltest::TRecordingPrompter;

class ModuleTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    engine::Engine Eng;
    TTestPrompter Prompts;
    TClosedPeriodRights Rights;
    std::unique_ptr<TDM_TestBook> M;

    QString DataDir() const { return Tmp.File("data"); }

    void SetUp() override
    {
        for (const char* d : {"priv", "net", "data"}) QDir().mkpath(Tmp.File(d));
        Eng.GetSession().SetPrivateDir(Tmp.File("priv"));
        Eng.GetSession().SetNetDir(Tmp.File("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", DataDir());
        SetPrompter(&Prompts);
        SetAccessRights(&Rights);
        // The period supplies the year part of document numbers: 2004 gives the 04 in MO-040001.
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        M = MakeModule();
        M->CreateTables();
        M->OpenDatasets(true);
        M->Q_Read->ReopenWithSQL(true);
    }
    void TearDown() override
    {
        // The module goes first, while the prompter, the rights and the engine it uses are still
        // in place.
        M.reset();
        SetPrompter(nullptr);
        SetAccessRights(nullptr);
        SetCurrentPeriodHook({});
    }
    // Returns a module with nothing opened yet. A second module on the same database must not
    // create the tables again, and one for another database needs its ModuleDatabaseName set
    // first.
    std::unique_ptr<TDM_TestBook> MakeModule()
    {
        std::unique_ptr<TDM_TestBook> m(new TDM_TestBook);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        m->DialogClass = [](QWidget* owner) -> TDataDlg* { return new TTestBookDlg(owner); };
        return m;
    }
    engine::Database& Db() { return Eng.GetDatabase("data"); }
    int64_t Count(const QString& table)
    {
        engine::Cursor c = Db().Query("SELECT COUNT(*) FROM " + table);
        c.Next();
        return c.Int(0);
    }
    void AddDoc(const QString& key, const QDate& date = QDate(2004, 3, 1), const QString& amount = "1000")
    {
        Currency c;
        Currency::TryParse(amount, c);
        // The amount is written as the raw integer of Currency, the form the table stores.
        Db().InsertRow("Kniha", {"CisDokl", "Datum", "Popis", "Castka"}, {key, date, "doklad " + key, qlonglong(c.ToRaw())});
    }
    void AddPayer(const QString& doc, const QString& indx, double share, const QString& amount)
    {
        Currency c;
        Currency::TryParse(amount, c);
        // Nothing is computed on this way, so share and amount have to match each other: 40 and
        // 400 for a document of 1000.
        Db().InsertRow("Platci", {"Doklad", "Indx", "Podil", "Cena"}, {doc, indx, share, qlonglong(c.ToRaw())});
    }
    void Reread() { M->RefreshRead(); }
    // Amounts of the current document's payer rows, in key order, as text.
    QStringList PayerAmounts()
    {
        QStringList out;
        // Reading moves the payer table past its last row.
        for (M->T_Platci->First(); !M->T_Platci->Eof(); M->T_Platci->Next())
            out << M->T_Platci->FieldByName("Cena").AsCurrency().ToString(2);
        return out;
    }
};
