#pragma once
// Layouts of the central tables of users and rights, and the access objects of the program.
#include <QList>
#include <QString>

namespace engine { struct TableDef; }

engine::TableDef UzivateleTableDef();  // Uzivatele.DB
engine::TableDef DbUsersTableDef();    // DbUsers.DB
engine::TableDef PristupyTableDef();   // Pristupy.DB
engine::TableDef PristupObjTableDef(); // PristupObj.DB
// Login index of each database user's password (the key of the index is kept outside the
// data file), and the count of failed logins of the data set. Made when first needed.
engine::TableDef HeslaIdxTableDef();
engine::TableDef PrihlChybyTableDef();
// Central tables the program makes itself when it first needs them: a data set has them from
// its creation, and a restore of an older backup that lacks them makes them empty.
QList<engine::TableDef> CentralTablesMadeOnDemand();

struct TAccessObject {
    int Id;
    const char* Name; // UTF-8
};
// Every access object the program asks for, in number order, with its name for the editor.
const QList<TAccessObject>& AccessObjects();
