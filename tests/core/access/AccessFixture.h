/*
 * Common ground for the login and rights tests. SetUp leaves the access tables empty except for
 * the object list; a test adds its own users and codes, calls the code under test and reads the
 * outcome back through SQL. The engine is shared by the whole process, so TearDown has to take the
 * aliases off again before the next test opens them.
 */
#pragma once
#include "core/CentralTables.h"
#include "core/DBUser_DM.h"
#include "platform/engine/Engine.h"
#include "tests/core/shell/ShellTestSupport.h"
#include "tests/support/TestStorage.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <gtest/gtest.h>
#include <ostream>

// A central directory on the alias "Support" of the process's engine with the user and
// rights tables, and a year directory on "data".
class AccessTest : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    // Must stay declared after Tmp, because members are built in the order of declaration and this
    // one uses Tmp.
    vltest::TestStorage Storage{Tmp};
    engine::Database* Support = nullptr;

    void SetUp() override
    {
        engine::Engine& e = engine::Engine::Default();
        QDir().mkpath(Tmp.File("Net"));
        e.GetSession().SetNetDir(Tmp.File("Net"));
        Support = &e.OpenDatabase("Support", Dir("Podpora"));
        for (const engine::TableDef& d : {UzivateleTableDef(), DbUsersTableDef(), PristupyTableDef(), PristupObjTableDef()})
            Support->CreateTable(d);
        for (const TAccessObject& o : AccessObjects())
            Support->InsertRow("PristupObj", {"ObjektID", "ObjektNaz"}, {o.Id, QString::fromUtf8(o.Name)});
    }
    void TearDown() override
    {
        engine::Engine& e = engine::Engine::Default();
        // Not every test opens "data", so each alias is looked up before it is removed.
        for (const char* alias : {"Support", "data"})
            if (e.FindDatabase(alias))
                e.RemoveDatabase(alias);
    }

    QString Dir(const QString& name) { return Storage.Dir(name); }

    // An application user with a row of older data: the password as typed.
    void AddLegacyUser(int id, const QString& name, const QString& password, bool root = false)
    {
        Support->InsertRow("Uzivatele", {"UzivId", "Jmeno"}, {id, name});
        Support->InsertRow("DbUsers", {"Login", "Pswd", "HashPswd", "Root"}, {QString::number(id), password, false, root});
    }
    // Goes through SaveUser, so the row gets the form the program itself writes. It adds no rows
    // to Pristupy: such a user has no access until SetCode.
    void AddUser(int id, const QString& name, const QString& password, bool root = false)
    {
        Support->InsertRow("Uzivatele", {"UzivId", "Jmeno"}, {id, name});
        TDM_DBUser dm;
        TDBUser u;
        u.SetLogin(QString::number(id));
        u.SetPassword(password);
        u.Root = root;
        dm.SaveUser(u);
    }
    void SetCode(int id, int object, int code)
    {
        Support->InsertRow("Pristupy", {"UzivId", "ObjektID", "KodPrist"}, {id, object, code});
    }
    // Gives the first column of the first row. Without a row the QVariant is invalid and toInt
    // makes 0 of it, the same as a stored zero.
    QVariant Value(const QString& sql)
    {
        engine::Cursor c = Support->Query(sql);
        return c.Next() ? c.Value(0) : QVariant();
    }
    int Count(const QString& table, const QString& where = "1=1")
    {
        return Value("SELECT COUNT(*) FROM " + table + " WHERE " + where).toInt();
    }
};
