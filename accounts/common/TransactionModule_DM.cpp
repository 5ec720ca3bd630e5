#include "accounts/common/TransactionModule_DM.h"
#include "core/Databases.h"
#include "platform/engine/Engine.h"

TDM_TransactionModule::TDM_TransactionModule(QObject* owner) : QObject(owner) {}

TDM_TransactionModule::~TDM_TransactionModule()
{
    try { DetachDatabase(); } catch (...) {}
}

void TDM_TransactionModule::AttachDatabase()
{
    DetachDatabase();
    DatabaseName = QStringLiteral("data");
    if (!PrivateDatabase) return;
    if (DM_Data && !Engine) {
        DatabaseName = DM_Data->AddYearDatabase();
    } else {
        // an engine of its own (no year connections of the program): the next free name
        engine::Engine& e = Engine ? *Engine : engine::Engine::Default();
        const QString dir = e.GetDatabase(QStringLiteral("data")).Path();
        int n = 1;
        while (e.FindDatabase(QStringLiteral("data%1").arg(n))) ++n;
        DatabaseName = QStringLiteral("data%1").arg(n);
        e.OpenDatabase(DatabaseName, dir);
    }
    OwnConnection = true;
}

void TDM_TransactionModule::DetachDatabase()
{
    if (OwnConnection) {
        if (DM_Data && !Engine) DM_Data->RemoveDatabase(DatabaseName);
        else (Engine ? *Engine : engine::Engine::Default()).RemoveDatabase(DatabaseName);
    }
    OwnConnection = false;
    DatabaseName = QStringLiteral("data");
}

engine::Database& TDM_TransactionModule::Db() const
{
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(DatabaseName);
}
