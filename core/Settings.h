#pragma once
// Machine settings (machine hive) and user settings (user hive) of the product key.
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <memory>

class TRegistry;

// The database server of a data directory on a server ("pg:server"), key Options\Server of
// the machine settings. No password is stored: the server's own (.pgpass, peer
// authentication on a Unix socket) or one asked for at the start.
struct TServerSettings {
    QString Host;      // name or address; a Unix socket folder for a local server
    int Port = 5432;
    QString Database;
    QString User;
    QString SslMode;   // empty: TLS required for a remote host
};
// The name the data directory of the machine settings' server is written with.
inline constexpr char ServerDataDirName[] = "server";

// Product key; the user key is written with a leading "\" and names the same key.
inline constexpr char ProductKey[] = "Software\\Velmora\\Volarion";
inline constexpr char UserProductKey[] = "\\Software\\Velmora\\Volarion";
inline constexpr char ComponentsDataKey[] = "Components data";

class TMainSettings {
public:
    TMainSettings();
    ~TMainSettings();

    // Creates the key tree when it is missing (a first start), gives the backup's "TempDir"
    // its default "Temp" when it has none, and caches "FirstOpenDate"; a missing date leaves
    // the cache invalid, so the first configuration can still run.
    void Init();

    QString GetVersion() const; // "1.0" when missing
    QString GetRootDataDir() const;
    void SetRootDataDir(const QString& dir);
    TServerSettings GetServerSettings() const;
    void SetServerSettings(const TServerSettings& s);
    // Registers the server with the engine (as "server"); the data directory "pg:server"
    // then names its database. Nothing is done without a server host.
    void RegisterServer() const;
    QString GetOrganization() const;
    QString GetCity() const;
    void SetCity(const QString& value);
    QString GetStreet() const;
    void SetStreet(const QString& value);
    QString GetPostCode() const;
    void SetPostCode(const QString& value);
    QString GetCompRegisterID() const;
    void SetCompRegisterID(const QString& value);
    QString GetTaxRegisterID() const;
    void SetTaxRegisterID(const QString& value);

    // The cached value; invalid when the registry holds none.
    QDateTime GetFirstOpenDate() const { return FirstOpenDate; }
    void SetFirstOpenDate(const QDateTime& value);

    QString GetBorderPath() const;

    // "GroupShared" of "Options" (DWORD): several local users of one group share the data
    // directory, so the files the program creates are the group's too (0660, folders 0770);
    // otherwise they are the owner's alone (0600, 0700).
    bool GetGroupShared() const;
    void SetGroupShared(bool shared);
    // Gives the process the file mask of that setting.
    void ApplyFileSharing() const;

    // Folder of the program file without a trailing separator; SetProgramDir overrides it.
    static QString GetProgramDir();
    static void SetProgramDir(const QString& dir);

    // A key below the product key, open for writing; raises when it cannot be opened.
    std::unique_ptr<TRegistry> OpenSettingsKey(const QString& key, bool create) const;

    // ProductKey + "\Components data" [+ "\" + component].
    static QString GetComponentKey(const QString& component = QString());
    // A string value gives a string, a DWORD an integer, anything else (or no key) nothing.
    QVariant ReadComponentValue(const QString& component, const QString& valueName) const;
    // Integers and booleans are written as DWORD, strings as strings, other types not at all.
    void WriteComponentValue(const QString& component, const QString& valueName, const QVariant& value);

private:
    QString ReadOption(const QString& key, const QString& name) const;
    void WriteOption(const QString& key, const QString& name, const QString& value);

    QDateTime FirstOpenDate;
};

class TUserSettings {
public:
    void Init() {}

    int GetWorkingNumber() const;
    // Raises ESystemError when "Workingnumb" is missing or empty.
    QString ReadWorkingNumber() const;
    // Refuses (ESystemError) a text that is not an integer; the stored value stays.
    void SetWorkingNumber(const QString& text);
};

// One trailing separator ("\" or "/") removed.
QString StripTrailingBackslash(const QString& path);
