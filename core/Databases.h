#pragma once
// The directories of a data set and of a workstation, and the data modules that hold the
// engine's databases on them.
#include <QImage>
#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

namespace engine { class Database; class Engine; }
class TTable;

// Runs work in a transaction of db, rolled back when work fails; inside the caller's
// transaction when one is open.
void RunInTransaction(engine::Database& db, const std::function<void()>& work);

// --- directories ---

// The workstation folder for "Temp", "Nastaveni", "Priv" and the engine configuration:
// SetWorkstationDir, else VOLARION_WORKSTATION_DIR, else the program's folder when it is
// writable, else a per-machine data folder. Created when missing.
QString GetWorkstationDir();
void SetWorkstationDir(const QString& dir);
// The same rule for a given program folder, without creating anything (the utilities beside
// the program find its folders so): VOLARION_WORKSTATION_DIR, else the program folder when
// it is writable, else the per-machine data folder.
QString WorkstationDirOf(const QString& programDir);
// "Priv", "Temp" and "Nastaveni" of a workstation folder, in this order.
QStringList WorkstationFolders(const QString& workstationDir);
// Folder of the private directories VL0..VL4.
QString GetPrivateDirRoot();
// The private directory in use (set at every engine start).
void SetCurrentPrivateDir(const QString& dir);
QString GetCurrentPrivateDir();
// Work tables: "Temp" of the workstation, one sub-folder per private directory.
QString GetTempDir();
// Saved window states: "Nastaveni" of the workstation.
QString GetClientSettingsDir();

// The data directory the program works on (kept by the application controller).
QString GetCurrentDataDir();
void SetCurrentDataDir(const QString& dir);
// <data directory>/data/ with its trailing separator.
QString GetDataRootDir();
// <data directory>/data of a given data directory, where the year folders live.
QString GetDataRootDirOf(const QString& dataDir);
// <data directory>/data/Podpora
QString GetSupportDir(const QString& dataDir);
// a + separator + b, without doubling a trailing separator of a.
QString JoinPath(const QString& a, const QString& b);

// --- data modules ---

class TDM_Support : public QObject {
    Q_OBJECT
public:
    explicit TDM_Support(QObject* owner = nullptr);
    ~TDM_Support() override;
    // Closes "Support", points it at the path and opens it; "Chyba při otevírání databáze %s".
    void OpenDatabase(const QString& path);
    engine::Database& Database() const;
};

class TDM_Data : public QObject {
    Q_OBJECT
public:
    explicit TDM_Data(QObject* owner = nullptr);
    // Frees "data"; connections still registered are freed too and reported
    // ("Některé objekty nebyly uvolněny") through the prompter.
    ~TDM_Data() override;

    engine::Database& GetDataDatabase() const;
    // "data1", "data2", ...: a further connection on the current year; returns its name.
    QString AddYearDatabase();
    void AddDatabase(const QString& name);
    // An unknown name is ignored.
    void RemoveDatabase(const QString& name);
    QStringList GetDatabaseNames() const { return Names; }
    // Points every connection at the data root + "ROK." + number, all of them or none:
    // when one cannot be opened, every connection goes back to its former directory.
    void SetYearDirectory(const QString& number);
    // The same with a directory (empty: the connections get none), all or none.
    void SetYearDirectoryPath(const QString& dir);
    QString GetYearDirectory() const { return YearDir; }

private:
    QStringList Names;
    QString YearDir;
};

class TDM_Temp : public QObject {
    Q_OBJECT
public:
    explicit TDM_Temp(QObject* owner = nullptr);
    ~TDM_Temp() override;
    // Opens "Temp" on GetTempDir() unless it is connected there already.
    void OpenOnDemand();
};

class TDM_ClientSettings : public QObject {
    Q_OBJECT
public:
    explicit TDM_ClientSettings(QObject* owner = nullptr);
    ~TDM_ClientSettings() override;
    void OpenOnDemand();
};

// A further connection on the year of a module's connection `base`, for a module that
// commits apart from it: one of TDM_Data's on the program's engine, on an engine of its own
// the next free "dataN" over base's directory. Empty when there is neither.
QString AddFurtherYearDatabase(engine::Engine* engine, const QString& base);
// Gives it back; an empty name is ignored.
void RemoveFurtherYearDatabase(engine::Engine* engine, const QString& name);

// A further year connection held for a scope.
class TFurtherYearDatabase {
public:
    TFurtherYearDatabase(engine::Engine* engine, const QString& base);
    ~TFurtherYearDatabase();
    TFurtherYearDatabase(const TFurtherYearDatabase&) = delete;
    TFurtherYearDatabase& operator=(const TFurtherYearDatabase&) = delete;
    // The connection to run on: the further one, else base.
    QString Name() const { return Own.isEmpty() ? Base : Own; }

private:
    engine::Engine* Eng;
    QString Base;
    QString Own;
};

// "OldYear": a second year, at year closing and carry-over.
// Several owners share the alias: it is removed when the last one that pointed it is freed.
class TDM_PreviousData : public QObject {
    Q_OBJECT
public:
    explicit TDM_PreviousData(QObject* owner = nullptr);
    ~TDM_PreviousData() override;
    void SetYearDirectory(const QString& number);

private:
    bool Holds = false;
};

class TDirectoryMan {
public:
    static QString GetYearDirName(const QString& number);
    // Creates the year directory and returns it. An existing directory is refused with
    // "Nelze vytvořit adresář pro agendu nového roku" and left as it is.
    QString CreateYearDir(const QString& number);
    // Deletes the plain files of the year directory and removes it; false for an empty text.
    bool DeleteYearDir(const QString& number);
    // A file that cannot be deleted raises "Soubor %s se nepodařilo smazat" and stops.
    void DeleteFiles(const QString& directory, const QString& mask);
};
extern TDirectoryMan* DirectoryMan;

class TDM_Version : public QObject {
    Q_OBJECT
public:
    explicit TDM_Version(QObject* owner = nullptr);
    // The layout of Verze.DB (on the database given).
    static void CreateVersionTable(const QString& alias);
    // Points Verze.DB at a database and reads the version from its first row.
    void SetDatabase(const QString& alias);
    QString GetDataVersion() const { return DataVersion; }
    // The machine value "Version", "1.0" when missing.
    static QString GetAppVersion();
    void CheckVersion() const;

    TTable* T_Verze = nullptr;

private:
    static void AddVersionFields(TTable& table);
    QString DataVersion;
};

class TDM_Multimedia : public QObject {
    Q_OBJECT
public:
    explicit TDM_Multimedia(QObject* owner = nullptr);
    ~TDM_Multimedia() override;
    // The first image is the glyph of a filter button while a stored filter is active.
    QList<QImage> lstimgMain;
};

// The process-wide modules, set while they live.
extern TDM_Support* DM_Support;
extern TDM_Data* DM_Data;
extern TDM_Temp* DM_Temp;
extern TDM_ClientSettings* DM_ClientSettings;
extern TDM_Multimedia* DM_Multimedia;
