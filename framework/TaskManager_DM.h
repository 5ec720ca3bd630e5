#pragma once
// The workstation tables of saved window layouts: agendas, tasks and task states.
#include <QList>
#include <QObject>

namespace engine { class Database; struct TableDef; }

class TDM_TaskManager : public QObject {
    Q_OBJECT
public:
    explicit TDM_TaskManager(QObject* owner = nullptr);
    ~TDM_TaskManager() override;

    static constexpr char tblAgends[] = "TAGENDS";
    static constexpr char tblTasks[] = "TTASKS";
    static constexpr char tblTaskStates[] = "TTASKSTATES";
    static constexpr char qryTaskStates[] = "delete from TTaskStates where TASK_ID = :id";

    // The design names "Support"; the main window sets "ClientSettings". Closes the tables.
    void SetDatabaseName(const QString& name);
    QString DatabaseName() const { return DbName; }
    engine::Database& Db() const;

    // Open: the three tables are in (shared) use, which keeps the purge utility away.
    void SetActive(bool active);
    bool IsActive() const { return !Handles.isEmpty(); }

private:
    QString DbName = QStringLiteral("Support");
    QList<int> Handles;
};

// Layouts of the three tables.
QList<engine::TableDef> TaskManagerTableDefs();
struct TAgendaName {
    int Id;
    const char* Name; // UTF-8
};
// The agendas of the program (numbers of the main window).
const QList<TAgendaName>& KnownAgendas();
// Creates the missing tables in the database and fills the agendas.
void CreateTaskManagerTables(engine::Database& db);
