#pragma once
#include "platform/Exception.h"
// The engine starter: starts and stops the engine for the program, sets the session's
// directories, the table level and the password of the protected tables, reads the version
// and translates the engine errors users meet into Czech texts.
#include <QString>
#include <exception>

namespace engine {
class EEngineError;
}

// The plain error TranslateError raises: a message only.
class ETranslatedError : public Exception {
public:
    using Exception::Exception;
};

class TBDERun {
public:
    // programDir: the program's folder; the configuration file is programDir + "Volarion.cfg".
    explicit TBDERun(const QString& programDir = QString());
    ~TBDERun(); // stops

    void SetPrivateDir(const QString& dir);
    void SetNetDir(const QString& dir);
    // Shared engine ("bdeshare"): neither started nor shut down here.
    void SetShared(bool shared) { Shared = shared; }
    bool IsShared() const { return Shared; }

    void Start();
    void Stop();
    bool IsStarted() const { return Started; }

    // Walks the error's entries from the first; at the first known code raises
    // ETranslatedError with its Czech text. Returns false when no entry is known.
    static bool TranslateError(const engine::EEngineError& error);
    void GetEngineVersion();
    QString EngineVersion() const { return Version; }
    QString ClientLevel() const { return Client; }
    QString ConfigFile() const { return CfgFile; }

    // The private directory: VL0..VL4 in tempDir (the system temporary folder when empty),
    // in two rounds; the second removes stale "*.lck" files first. Creates the folder.
    static QString ChoosePrivateDir(const QString& tempDir = QString());

    // Password of the protected tables from the configuration: the value "TablePassword" of
    // the configuration file, or the environment variable VOLARION_TABLE_PASSWORD.
    static QString ProtectedTablesPassword(const QString& configFile);

private:
    QString CfgFile;
    QString PrivateDir;
    QString NetDir;
    QString Version;
    QString Client;
    bool Shared = false;
    bool Started = false;
};
