#pragma once
#include <QString>

// Saved-state node of a window (the parameter tree lives with the task manager).
class TInstanceParams;

// A window whose layout the task manager saves and restores.
class ITaskManagerClient {
public:
    virtual ~ITaskManagerClient() = default;
    virtual void LoadState(TInstanceParams& node) = 0;
    virtual void SaveState(TInstanceParams& node) = 0;
    virtual QString GetStateName() const = 0;
};
