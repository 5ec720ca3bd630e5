#include "maintenance/Survey_u.h"
#include "maintenance/DirectoryFiles.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PageScan.h"
#include "platform/engine/PgStore.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <algorithm>

namespace {
QPointer<TSurvey> Survey;

// The tables of a directory whose file does not open, so that they can be chosen for its
// repair: as the copy of its schema lists them, else as the program makes them.
QStringList TablesOfDamagedFile(const QString& dir)
{
    QStringList names;
    for (const engine::SchemaCopyEntry& e : engine::ReadSchemaCopy(TablesFileOf(dir)).Entries)
        if (e.Type == QLatin1String("table") && !e.Name.startsWith(QLatin1String("_vl_"))
            && !e.Name.startsWith(QLatin1String("sqlite_")))
            names << e.Name;
    if (names.isEmpty())
        for (const engine::TableDef& d : KnownLayoutsOf(dir))
            names << d.Name;
    return names;
}
} // namespace

TSurveyedTable::TSurveyedTable(TSurveyedGroup& group, const QString& fileName) : QObject(&group), Name(fileName) {}

TSurveyedGroup& TSurveyedTable::Group() const { return *static_cast<TSurveyedGroup*>(parent()); }

QString TSurveyedTable::GetFullPath() const { return QDir(Group().Path()).filePath(Name); }

TSurveyedGroup::TSurveyedGroup(TSurvey& survey, const QString& path, const QString& caption, int flag)
    : QObject(&survey), DirPath(path), Title(caption), GroupFlag(flag)
{
    if (!HasTablesFile(path))
        return;
    // A directory in a folder: its file read for the names only, so that an operation on the
    // inventory (a backup) opens each database once.
    bool read = false;
    QStringList names;
    if (!engine::IsServerPath(path))
        names = engine::ReadTableNames(TablesFileOf(path), &read);
    if (read && names.isEmpty() && QFileInfo(TablesFileOf(path)).size() == 0) { // an empty file holds no tables
        names = TablesOfDamagedFile(path);
    } else if (!read) {
        try {
            names = TDirectoryDatabase(path).Db().TableNames();
        } catch (const engine::EEngineError& e) {
            if (e.ErrorCode() != engine::Code::Corrupt || engine::IsServerPath(path))
                throw;
            names = TablesOfDamagedFile(path);
        }
    }
    std::sort(names.begin(), names.end()); // ordinal, letter case counts
    for (const QString& n : names)
        TableList << new TSurveyedTable(*this, n);
}

TSurveyedTable* TSurveyedGroup::FindTable(const QString& fileName) const
{
    for (TSurveyedTable* t : TableList)
        if (t->FileName().compare(fileName, Qt::CaseInsensitive) == 0)
            return t;
    return nullptr;
}

TSurveyedGroup* TSurvey::AddGroup(const QString& path, const QString& caption, int flag)
{
    auto* g = new TSurveyedGroup(*this, path, caption, flag);
    GroupList << g;
    return g;
}

int TSurvey::Count() const
{
    int n = 0;
    for (const TSurveyedGroup* g : GroupList)
        n += g->Count();
    return n;
}

void TSurvey::ForEachGroup(const std::function<void(TSurveyedGroup&)>& callback)
{
    Running = 0;
    for (TSurveyedGroup* g : GroupList) {
        Running += g->Count();
        callback(*g);
    }
}

void TSurvey::ForEachTable(const std::function<void(TSurveyedTable&)>& callback)
{
    Running = 0;
    for (TSurveyedGroup* g : GroupList)
        for (TSurveyedTable* t : g->Tables()) {
            ++Running;
            callback(*t);
        }
}

TSurveyedGroup* TSurvey::FindGroup(const QString& caption) const
{
    for (TSurveyedGroup* g : GroupList)
        if (g->Caption() == caption)
            return g;
    return nullptr;
}

TSurvey* GetSurvey()
{
    if (!Survey)
        Survey = new TSurvey(QCoreApplication::instance());
    return Survey;
}

void FreeSurvey() { delete Survey.data(); }
