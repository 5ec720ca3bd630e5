// The process's task manager over "ClientSettings" in a folder of its own, for one user;
// removed again at the end of the scope.
#pragma once
#include "framework/TaskManager_DM.h"
#include "framework/u_TaskManager.h"
#include "platform/engine/Engine.h"
#include <QDir>

namespace vltest {
class TTaskManagerScope {
public:
    TTaskManagerScope(const QString& dir, const QString& user)
    {
        QDir().mkpath(dir);
        CreateTaskManagerTables(engine::Engine::Default().OpenDatabase("ClientSettings", dir));
        Tm.SetDatabase("ClientSettings");
        Tm.SetUserName(user);
        Tm.SetActive(true);
        TaskManager = &Tm;
    }
    ~TTaskManagerScope()
    {
        TaskManager = nullptr;
        engine::Engine::Default().RemoveDatabase("ClientSettings");
    }
    TTaskManager Tm;
};
} // namespace vltest
