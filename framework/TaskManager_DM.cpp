/*
 * Opens, lays out and fills the three workstation tables behind saved window layouts. SetActive is
 * the centre: opening first creates what is missing and then takes a use handle on each table, and
 * closing gives the handles back. The list of handles is itself the open flag, so no other member
 * records the state. The layouts and the agenda list are plain functions, so
 * CreateTaskManagerTables can prepare a database without an instance of the module.
 */
#include "framework/TaskManager_DM.h"
#include "platform/engine/Engine.h"

using engine::FieldType;
using engine::TableDef;

TDM_TaskManager::TDM_TaskManager(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_TaskManager"));
}

TDM_TaskManager::~TDM_TaskManager()
{
    // An exception leaving a destructor would end the program, so a failed release is swallowed
    // here.
    try {
        SetActive(false);
    } catch (...) {
    }
}

void TDM_TaskManager::SetDatabaseName(const QString& name)
{
    // The handles belong to the database named by DbName, so they go back before the name changes.
    // The tables stay closed until the next SetActive(true).
    SetActive(false);
    DbName = name;
}

engine::Database& TDM_TaskManager::Db() const { return engine::Engine::Default().GetDatabase(DbName); }

void TDM_TaskManager::SetActive(bool active)
{
    if (active == IsActive())
        return;
    if (!active) {
        // The member list is emptied before the releases, so IsActive is already false if one of
        // them throws.
        const QList<int> handles = Handles;
        Handles.clear();
        if (engine::Database* db = engine::Engine::Default().FindDatabase(DbName))
            for (int h : handles)
                db->ReleaseTable(h);
        return;
    }
    engine::Database& db = Db();
    try {
        // a workstation folder the data-set tool did not prepare gets its tables now
        CreateTaskManagerTables(db);
        for (const char* t : {tblAgends, tblTasks, tblTaskStates})
            Handles.append(db.UseTable(QString::fromLatin1(t)));
    } catch (...) {
        // If the second table fails, the first handle is already in the list, so IsActive is true
        // and this call releases it. With no handle taken it returns at once.
        SetActive(false);
        throw;
    }
}

QList<TableDef> TaskManagerTableDefs()
{
    TableDef agends;
    agends.Name = QString::fromLatin1(TDM_TaskManager::tblAgends);
    agends.Fields = {{"ID", FieldType::AutoInc}, {"NAME", FieldType::String, 30}};
    agends.PrimaryKey = {"ID"};

    // One default task per agenda and user: the user is part of the unique order.
    TableDef tasks;
    tasks.Name = QString::fromLatin1(TDM_TaskManager::tblTasks);
    tasks.Fields = {{"NAME", FieldType::String, 30}, {"AGENDA_ID", FieldType::Integer},
                    {"IS_DEFAULT", FieldType::SmallInt}, {"ID", FieldType::AutoInc},
                    {"USERNAME", FieldType::String, 30}};
    tasks.PrimaryKey = {"ID"};
    tasks.Indexes = {{"Order", {"IS_DEFAULT", "NAME", "AGENDA_ID", "USERNAME"}, true, false}};

    TableDef states;
    states.Name = QString::fromLatin1(TDM_TaskManager::tblTaskStates);
    states.Fields = {{"TASK_ID", FieldType::Integer, 0, true}, {"RES_TYPE", FieldType::String, 30, true},
                     {"RESDATA", FieldType::Blob}};
    states.PrimaryKey = {"TASK_ID", "RES_TYPE"};
    return {agends, tasks, states};
}

const QList<TAgendaName>& KnownAgendas()
{
    static const QList<TAgendaName> list = {
        {1, "Lidé"}, {2, "Letadla"}, {3, "Ostatní konta"}, {4, "Plachtařská kniha"},
        {5, "Motorová kniha"}, {6, "Banka a pokladna"}, {7, "Interní pohyby"}, {8, "Parašutismus"},
        {9, "Organizace"}, {12, "Úroky"}, {13, "Číselníky"}, {14, "Sklady"}, {16, "DPH z letů"},
        {17, "Přístupy uživatelů"}, {18, "Brigádnické hodiny"}, {20, "Přehledy"},
        {21, "Import a export knih"},
    };
    return list;
}

void CreateTaskManagerTables(engine::Database& db)
{
    for (const TableDef& d : TaskManagerTableDefs())
        if (!db.TableExists(d.Name))
            db.CreateTable(d);
    const QString agends = QString::fromLatin1(TDM_TaskManager::tblAgends);
    // Only missing agenda numbers are inserted, so a repeated run leaves existing rows and their
    // names as they are.
    for (const TAgendaName& a : KnownAgendas())
        if (db.FindRow(agends, {a.Id}) < 0)
            db.InsertRow(agends, {"ID", "NAME"}, {a.Id, QString::fromUtf8(a.Name)});
}
