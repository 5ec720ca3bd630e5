#pragma once
// The event log of maintenance operations: a text file of one entry per line.
//   Id,StartTime,Type,Text,SubSystemId
//   ,"2025-03-01 14:05:33",2,"Soubor …/ROK.001/Lide musí být opraven.",1
// The first line names the fields; texts stand in double quotes (a quote doubled); the writer
// leaves Id empty, which reads as 0. A plain file, so that it can be read and sent on when the
// tables themselves are damaged.
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

// Name of the log file of the table repair.
inline constexpr char LogFileName[] = "log.txt";
// Date-time text of the log and of the repair's registry values.
inline constexpr char LogTimeFormat[] = "yyyy-MM-dd HH:mm:ss";

enum TLogType { ltInfo = 0, ltWarning = 1, ltError = 2 };

struct TLogEntry {
    int Id = 0;
    QDateTime StartTime;
    int Type = ltInfo;
    QString Text;
    int SubSystemId = 0;
};

// Entries of a log file in file order; lines that are no entry are skipped. A missing file
// has none.
QList<TLogEntry> ReadLogFile(const QString& fileName);
QString LogTimeText(const QDateTime& time);
QDateTime LogTimeFromText(const QString& text);

class Tlogger : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString logPath READ GetLogPath WRITE SetLogPath)
    Q_PROPERTY(int logForSubSysId READ GetLogForSubSysId WRITE SetLogForSubSysId)
public:
    explicit Tlogger(QObject* owner = nullptr) : QObject(owner) {}

    QString GetLogPath() const { return LogPath; }
    // Remembers the file and creates it with its field line when missing; a file that
    // cannot be written raises.
    void SetLogPath(const QString& fileName);
    int GetLogForSubSysId() const { return SubSysId; }
    void SetLogForSubSysId(int id) { SubSysId = id; }

    void CreateLogTable(const QString& fileName);
    // Appends one entry: Id empty, now, the type, the text (300 characters), the part number.
    void WriteEntry(const QString& text, int type);
    void LogInfo(const QString& text) { WriteEntry(text, ltInfo); }
    void LogError(const QString& text) { WriteEntry(text, ltError); }

private:
    QString LogPath;
    int SubSysId = 0;
};

// The application-wide writer, made on first use; destroying it clears the reference.
Tlogger* GetLogger();
void FreeLogger();
