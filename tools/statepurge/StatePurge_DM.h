#pragma once
// The window-state purge: empties the saved window layouts of the workstation.
#include <QObject>
#include <QString>
#include <memory>

namespace engine { class EEngineError; }

namespace statepurge {

// The utility's own engine starter: always starts and stops the engine itself, no network
// directory of its own, the private directory must exist.
class TBDERun {
public:
    explicit TBDERun(const QString& programDir);
    ~TBDERun();
    void SetPrivateDir(const QString& dir) { PrivateDir = dir; }
    void Start();
    void Stop();
    QString ConfigFile() const { return CfgFile; }
    QString EngineVersion() const { return Version; }
    // Only the first engine error entry counts: its Czech text when known, else its message.
    [[noreturn]] static void TranslateError(const engine::EEngineError& error);

private:
    QString CfgFile;
    QString PrivateDir;
    QString Version;
    bool Started = false;
};

} // namespace statepurge

class TDM_StatePurge : public QObject {
    Q_OBJECT
public:
    // Does all the work: engine start, deleting every saved layout, the success message.
    // Any failure raises; nothing is deleted then.
    explicit TDM_StatePurge(const QString& programDir, QObject* owner = nullptr);
    ~TDM_StatePurge() override;

    static constexpr char Q_DeleteTaskStates[] = "Delete from TTaskStates";

private:
    std::unique_ptr<statepurge::TBDERun> BDERun;
};

// The program: runs the module and shows its error; 0 on success.
int StatePurgeRun(const QString& programDir);
