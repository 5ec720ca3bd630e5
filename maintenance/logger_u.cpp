/*
 * Appends maintenance events to a comma-separated UTF-8 text file and reads them back as typed
 * entries. A writer needs its path before its first entry, since writing without one raises. Each
 * write opens the file anew, so no handle stays open between entries. Quoting on the way out and
 * splitting on the way in mirror each other.
 */
#include "maintenance/logger_u.h"
#include "core/Konstanty.h"
#include "platform/Exception.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include "platform/Clock.h"

namespace {

constexpr char FieldLine[] = "Id,StartTime,Type,Text,SubSystemId\n";
constexpr int TextSize = 300;

// Line breaks become spaces because the reader splits the file at line ends before it looks at
// quotes.
QString Quoted(QString text)
{
    text.replace('\r', ' ').replace('\n', ' ');
    return '"' + text.replace('"', QStringLiteral("\"\"")) + '"';
}

// Fields of one line; false when a quoted field is not closed.
bool SplitLine(const QString& line, QStringList& fields)
{
    fields.clear();
    QString cur;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            // A doubled quote stands for one quote, a single one ends the quoting: "a,""b""" is
            // the one field a,"b".
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
                cur += '"', ++i;
            else if (c == '"')
                quoted = false;
            else
                cur += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            fields << cur;
            cur.clear();
        } else {
            cur += c;
        }
    }
    fields << cur;
    return !quoted;
}

QPointer<Tlogger> Logger;

} // namespace

QString LogTimeText(const QDateTime& time) { return time.toString(QString::fromLatin1(LogTimeFormat)); }

QDateTime LogTimeFromText(const QString& text)
{
    return QDateTime::fromString(text.trimmed(), QString::fromLatin1(LogTimeFormat));
}

QList<TLogEntry> ReadLogFile(const QString& fileName)
{
    QList<TLogEntry> out;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    QStringList fields;
    for (QString line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // The empty piece after the last line break has one field and drops out here; the field
        // line drops out below, its Id being no number.
        if (!SplitLine(line, fields) || fields.size() != 5)
            continue;
        TLogEntry e;
        bool ok = true, okType = false, okPart = false;
        e.Id = fields[0].trimmed().isEmpty() ? 0 : fields[0].toInt(&ok);
        e.StartTime = LogTimeFromText(fields[1]);
        e.Type = fields[2].toInt(&okType);
        e.Text = fields[3];
        e.SubSystemId = fields[4].toInt(&okPart);
        if (ok && okType && okPart && e.StartTime.isValid())
            out << e;
    }
    return out;
}

void Tlogger::SetLogPath(const QString& fileName)
{
    LogPath = fileName;
    if (!QFile::exists(fileName))
        CreateLogTable(fileName);
    QFile f(fileName);
    if (!f.open(QIODevice::Append))
        throw Exception(Format(SLogCannotWrite, QDir::toNativeSeparators(fileName)));
}

void Tlogger::CreateLogTable(const QString& fileName)
{
    QDir().mkpath(QFileInfo(fileName).absolutePath());
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(FieldLine) < 0)
        throw Exception(Format(SLogCannotWrite, QDir::toNativeSeparators(fileName)));
}

void Tlogger::WriteEntry(const QString& text, int type)
{
    // One call fills in all four values, so a %1 inside a message stays as it is. The text is cut
    // before quoting, so doubled quotes do not count and no pair is split.
    const QString line = QStringLiteral(",%1,%2,%3,%4\n")
                             .arg(Quoted(LogTimeText(Now())), QString::number(type),
                                  Quoted(text.left(TextSize)), QString::number(SubSysId));
    QFile f(LogPath);
    const QByteArray bytes = line.toUtf8();
    // One write per entry: two programs appending to one file keep whole lines.
    if (LogPath.isEmpty() || !f.open(QIODevice::Append) || f.write(bytes) != bytes.size())
        throw Exception(Format(SLogCannotWrite, QDir::toNativeSeparators(LogPath)));
}

Tlogger* GetLogger()
{
    // The pointer turns null when the application object or FreeLogger deletes the writer; the
    // next call makes a new one, whose path must be set again.
    if (!Logger) {
        Logger = new Tlogger(QCoreApplication::instance());
        Logger->setObjectName(QStringLiteral("Logger"));
    }
    return Logger;
}

void FreeLogger() { delete Logger.data(); }
