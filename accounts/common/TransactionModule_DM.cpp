/*
 * Chooses the database a batch run works on. AttachDatabase precedes the run and DetachDatabase
 * follows it; Db() looks the current name up at each call.
 */
#include "accounts/common/TransactionModule_DM.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "platform/Exception.h"
#include "platform/engine/Engine.h"

TDM_TransactionModule::TDM_TransactionModule(QObject* owner) : QObject(owner) {}

TDM_TransactionModule::~TDM_TransactionModule()
{
    // An exception must not leave a destructor.
    try { DetachDatabase(); } catch (...) {}
}

void TDM_TransactionModule::AttachDatabase()
{
    // Releases the connection of an earlier run first, so repeated calls do not pile up
    // connections.
    DetachDatabase();
    DatabaseName = QStringLiteral("data");
    if (!PrivateDatabase) return;
    const QString own = AddFurtherYearDatabase(Engine, DatabaseName);
    if (own.isEmpty()) throw Exception(Format(SDatabaseOpenError, DatabaseName));
    DatabaseName = own;
    OwnConnection = true;
}

void TDM_TransactionModule::DetachDatabase()
{
    if (OwnConnection) RemoveFurtherYearDatabase(Engine, DatabaseName);
    OwnConnection = false;
    DatabaseName = QStringLiteral("data");
}

engine::Database& TDM_TransactionModule::Db() const
{
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(DatabaseName);
}
