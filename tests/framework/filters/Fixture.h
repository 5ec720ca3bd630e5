/*
 * SetUp() works in a fixed order: directories, session, database, table objects, table files and
 * finally rows, each step needing the one before. Every test gets the same rows, and the expected
 * results in the derived tests are worked out from them by hand, so a changed value here means
 * checking those results again. Column() turns a whole result into one string for comparison.
 */
#pragma once
// A temporary engine database with a small book table and a person table.
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include <QDate>
#include <QDir>
#include <gtest/gtest.h>
#include <ostream>

class FilterFixture : public ::testing::Test {
protected:
    // Members are destroyed in reverse order: Module goes with its tables while the engine still
    // exists, and the engine goes before its directory.
    vltest::TempDir Dir;
    engine::Engine Eng;
    QObject Module; // owner of the table objects, as a data module
    TTable* Kniha = nullptr;
    TTable* Lide = nullptr;

    void SetUp() override
    {
        for (const char* d : {"priv", "net", "data"})
            QDir().mkpath(Dir.File(d));
        Eng.GetSession().SetPrivateDir(Dir.File("priv"));
        Eng.GetSession().SetNetDir(Dir.File("net"));
        Eng.OpenDatabase("data", Dir.File("data"));
        Kniha = new TTable(&Module, "T_Kniha", "Kniha.DB");
        Lide = new TTable(&Module, "T_Lide", "Lide.DB");
        for (TTable* t : {Kniha, Lide}) { t->SetEngine(&Eng); t->SetDatabaseName("data"); }
        Kniha->AddFields({StringField("Doklad", 10, true), StringField("Popis", 30), DateField("Datum"),
                          IntegerField("Pocet"), StringField("B", 5), StringField("C", 5), StringField("D", 5)});
        // The field list has to be complete before the table is created from it. Doklad is the
        // key, so its values must stay unique.
        Kniha->CreateTable({"Doklad"});
        Lide->AddFields({StringField("Indx", 5, true), StringField("Jmeno", 30), DateField("Narozen")});
        Lide->CreateTable({"Indx"});
        Kniha->Open();
        struct K { const char* d; const char* p; QDate dt; int n; const char* b; const char* c; const char* dd; };
        // MO-040001 is appended last but comes first by key, so a result in key order cannot come
        // from the order of insertion.
        for (const K& k : {K{"MO-050001", "Let Praha", QDate(2005, 4, 30), 1, "2", "1", "3"},
                           K{"MO-050002", "Let Brno", QDate(2005, 5, 1), 2, "1", "3", "2"},
                           K{"MO-050003", "", QDate(2005, 5, 31), 3, "3", "2", "1"},
                           K{"MO-050004", "Vlek", QDate(2005, 6, 1), 4, "1", "2", "3"},
                           K{"MO-040001", "Let Praha", QDate(2004, 5, 15), 5, "2", "2", "2"}}) {
            Kniha->Append();
            Kniha->FieldByName("Doklad").SetAsString(k.d);
            // An empty description is not assigned at all, which leaves the field null rather than
            // an empty text. Tests on blank values and on negation depend on this for MO-050003.
            if (*k.p) Kniha->FieldByName("Popis").SetAsString(k.p);
            Kniha->FieldByName("Datum").SetAsDateTime(k.dt.startOfDay());
            Kniha->FieldByName("Pocet").SetAsInteger(k.n);
            Kniha->FieldByName("B").SetAsString(k.b);
            Kniha->FieldByName("C").SetAsString(k.c);
            Kniha->FieldByName("D").SetAsString(k.dd);
            Kniha->Post();
        }
        Lide->Open();
        struct L { const char* i; const char* j; QDate n; };
        for (const L& l : {L{"001", "Čermák", QDate(1986, 3, 15)}, L{"002", "čermáková", QDate(1986, 3, 16)},
                           L{"003", "Cermak", QDate(1977, 3, 16)}, L{"004", "Hora", QDate(1977, 3, 15)},
                           L{"005", "Chalupa", QDate(1990, 1, 1)}, L{"006", "Novák", QDate(1980, 6, 1)},
                           L{"007", "nosek", QDate(1980, 6, 1)}, L{"008", "Adam", QDate(1980, 6, 1)}}) {
            Lide->Append();
            Lide->FieldByName("Indx").SetAsString(l.i);
            Lide->FieldByName("Jmeno").SetAsString(l.j);
            Lide->FieldByName("Narozen").SetAsDateTime(l.n.startOfDay());
            Lide->Post();
        }
    }

    // Values of one column of every row of a data set, joined by ",".
    static QString Column(TDataSet& ds, const QString& name)
    {
        QStringList out;
        // The loop leaves the data set past its last row, so a test that needs a current row
        // afterwards must move to it. A data set without rows gives an empty string.
        for (ds.First(); !ds.Eof(); ds.Next())
            out << ds.FieldByName(name).AsString();
        return out.join(',');
    }
};
