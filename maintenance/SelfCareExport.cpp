/*
 * Exports activity, the motor and glider pilot logs and user logins into a separate SQLite file.
 * Execute opens the target and does all the writing in one transaction, which is committed as a
 * whole or abandoned. The activity and pilot log modules hand their queries to callbacks, which
 * run them and stream the rows through RowsOf into AddTable. A new file gets its tables created,
 * while an existing one must already have them and is only refilled. Settings are saved after a
 * successful commit.
 */
#include "maintenance/SelfCareExport.h"
#include "accounts/activity/AccountJournal_DM.h"
#include "core/Konstanty.h"
#include "core/PasswordHash.h"
#include "core/VariableStore.h"
#include "flights/pilotlogs/PilotLog_DM.h"
#include "maintenance/WebExportTexts.h"
#include "platform/Exception.h"
#include "platform/data/Currency.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Cursor.h"
#include "platform/engine/Engine.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include "platform/Clock.h"

namespace {
using engine::FieldDef;
using engine::FieldType;

// Doubles inner quotes, so a"b becomes "a""b" and stays a single SQL identifier.
QString WebQuoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"'; }

// The layout of a statement's answer where no layout is given: the column's field type,
// or the first row's value type for an expression.
QList<FieldDef> WebFieldsOf(const engine::Cursor& c)
{
    QList<FieldDef> out;
    for (int i = 0; i < c.ColumnCount(); ++i) {
        FieldDef f(c.ColumnName(i), c.ColumnType(i));
        // A column whose type cannot be told is carried as text.
        if (f.Type == FieldType::Unknown) f.Type = FieldType::Memo;
        if (f.Type == FieldType::String) f.Size = c.ColumnSize(i) > 0 ? c.ColumnSize(i) : 255;
        out << f;
    }
    return out;
}

// The declared field type, not the type of the value, decides how a value is stored.
// SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local buffers are gone
// before the statement is stepped.
void WebBind(sqlite3_stmt* st, int at, const FieldDef& f, const QVariant& v)
{
    if (v.isNull()) {
        sqlite3_bind_null(st, at);
        return;
    }
    const auto text = [&](const QString& s) {
        const QByteArray b = s.toUtf8();
        sqlite3_bind_text(st, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    };
    switch (f.Type) {
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::AutoInc:
        sqlite3_bind_int64(st, at, v.toLongLong());
        break;
    case FieldType::Float: case FieldType::Bcd:
        sqlite3_bind_double(st, at, v.toDouble());
        break;
    // A Currency value converts itself; any other number is taken as the raw amount, so 125000 is
    // written as 12.5.
    case FieldType::Currency:
        // stored as ten-thousandths
        if (v.typeId() == qMetaTypeId<Currency>()) sqlite3_bind_double(st, at, v.value<Currency>().ToDouble());
        else sqlite3_bind_double(st, at, v.toDouble() / double(Currency::Scale));
        break;
    case FieldType::Boolean:
        // Text counts as true only when it is exactly "T"; the column receives 1 or 0.
        sqlite3_bind_int(st, at, v.typeId() == QMetaType::QString ? v.toString() == QLatin1String("T") : v.toBool());
        break;
    case FieldType::Date:
        // Ten characters are the date part: "2024-05-31 00:00:00" becomes "2024-05-31".
        text(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString().left(10));
        break;
    case FieldType::DateTime:
        text(v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : v.toString());
        break;
    case FieldType::Time:
        text(v.typeId() == QMetaType::QTime ? v.toTime().toString(QStringLiteral("HH:mm:ss")) : v.toString());
        break;
    case FieldType::Blob: case FieldType::Graphic: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, at, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        text(v.typeId() == QMetaType::QDate ? v.toDate().toString(Qt::ISODate) : v.toString());
        break;
    }
}

// Copies the query's parameters for a direct run on the engine. A Currency goes as its raw
// integer, 12.5 as 125000, to match amounts in their stored form.
engine::ParamList WebParamsOf(TQuery& q)
{
    engine::ParamList out;
    for (const TParam& p : q.Params().List()) {
        const QVariant v = p.Value.typeId() == qMetaTypeId<Currency>() ? QVariant(qint64(p.Value.value<Currency>().ToRaw()))
                                                                         : p.Value;
        out << engine::Param{p.Name, v};
    }
    return out;
}
} // namespace

// SQLite accepts free type names and derives only a column affinity from them. TEXT(30) therefore
// does not limit the length, and COUNTER does not number rows by itself. An unlisted type throws
// before its table is created or emptied.
QString WebColumnType(const FieldDef& f)
{
    switch (f.Type) {
    case FieldType::String: return QStringLiteral("TEXT(%1)").arg(f.Size > 0 ? f.Size : 255);
    case FieldType::SmallInt: return QStringLiteral("SMALLINT");
    case FieldType::Integer: return QStringLiteral("INTEGER");
    case FieldType::Boolean: return QStringLiteral("YESNO");
    case FieldType::Float: return QStringLiteral("FLOAT");
    case FieldType::Currency: return QStringLiteral("CURRENCY");
    case FieldType::Bcd: return QStringLiteral("NUMBER");
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime: return QStringLiteral("DATETIME");
    case FieldType::AutoInc: return QStringLiteral("COUNTER");
    case FieldType::Blob: case FieldType::Graphic: return QStringLiteral("LONGBINARY");
    case FieldType::Memo: return QStringLiteral("MEMO");
    default: throw Exception(QString::fromUtf8(SWebUnsupportedType));
    }
}

// ---------------------------------------------------------------- the file

TWebDatabase::TWebDatabase(const QString& fileName) : File(fileName) {}

TWebDatabase::~TWebDatabase()
{
    if (Db) sqlite3_close(Db);
}

// Does not return: it throws with the file name, the context and SQLite's last message. SQLite
// normally supplies a handle even when opening fails, so the message is available then too.
void TWebDatabase::Fail(const QString& context)
{
    const QString msg = Db ? QString::fromUtf8(sqlite3_errmsg(Db)) : QString();
    throw Exception(Format(SWebDatabaseError, QDir::toNativeSeparators(File), context + (msg.isEmpty() ? QString() : ": " + msg)));
}

void TWebDatabase::Open()
{
    // Has to be settled before opening, which may create the file. The answer later decides
    // whether AddTable creates or refills and whether Abandon deletes the file.
    FCreated = !QFileInfo::exists(File);
    const int flags = SQLITE_OPEN_READWRITE | (FCreated ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(QFile::encodeName(File).constData(), &Db, flags, nullptr) != SQLITE_OK) Fail(QStringLiteral("open"));
    // an existing file must be a database: reading its catalogue tells
    if (sqlite3_exec(Db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) Fail(QStringLiteral("open"));
}

void TWebDatabase::Exec(const QString& sql)
{
    // Only the first three words of the statement go into the message, enough to show the action
    // without a long column list.
    if (sqlite3_exec(Db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK) Fail(sql.section(u' ', 0, 2));
}

// Takes the write lock at once, so a file locked by another writer fails here and not halfway
// through the tables.
void TWebDatabase::Begin() { Exec(QStringLiteral("BEGIN IMMEDIATE")); }
void TWebDatabase::Commit() { Exec(QStringLiteral("COMMIT")); }

// An existing file gets its former content back through the rollback; a file created by this run
// is deleted.
void TWebDatabase::Abandon()
{
    // Autocommit is off only inside a transaction, so nothing is rolled back when none is open.
    if (Db && !sqlite3_get_autocommit(Db)) sqlite3_exec(Db, "ROLLBACK", nullptr, nullptr, nullptr);
    if (FCreated) {
        // Closed first because Windows does not delete an open database file; the null handle
        // keeps the destructor from closing it twice.
        sqlite3_close(Db);
        Db = nullptr;
        QFile::remove(File);
    }
}

// The returned function holds the cursor by reference, so the cursor must outlive the AddTable
// call that uses it. Columns beyond those of the cursor are delivered as null.
TWebDatabase::TWebRows TWebDatabase::RowsOf(engine::Cursor& cursor, int columns)
{
    return [&cursor, columns](QVariantList& row) {
        if (!cursor.Next()) return false;
        row.clear();
        for (int i = 0; i < columns; ++i) row << (i >= cursor.ColumnCount() || cursor.IsNull(i) ? QVariant() : cursor.Value(i));
        return true;
    };
}

// Prepares one table and fills it from next, which delivers a row per call and false at the end.
// Deleting and inserting rely on the caller's transaction: without it, a failure midway would
// leave an existing table partly filled.
void TWebDatabase::AddTable(const QString& table, const QList<FieldDef>& fields, const TWebRows& next)
{
    QStringList columns, names, marks;
    for (const FieldDef& f : fields) {
        columns << WebQuoted(f.Name) + u' ' + WebColumnType(f);
        names << WebQuoted(f.Name);
        // The size is taken after the name was added, so the marks run ?1, ?2 and so on, matching
        // the i + 1 used in binding.
        marks << QStringLiteral("?%1").arg(names.size());
    }
    if (FCreated) {
        Exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(WebQuoted(table), columns.join(QStringLiteral(", "))));
    } else {
        // an existing file is refilled, never given new tables
        sqlite3_stmt* probe = nullptr;
        if (sqlite3_prepare_v2(Db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &probe, nullptr) != SQLITE_OK)
            Fail(table);
        const QByteArray name = table.toUtf8();
        sqlite3_bind_text(probe, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const bool exists = sqlite3_step(probe) == SQLITE_ROW;
        sqlite3_finalize(probe);
        if (!exists) throw Exception(Format(SWebTableMissing, QDir::toNativeSeparators(File), table));
        Exec(QStringLiteral("DELETE FROM %1").arg(WebQuoted(table)));
    }
    // An empty function asks for the table alone: newly created, or emptied in an existing file.
    if (!next) return;
    const QByteArray insert =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(WebQuoted(table), names.join(u','), marks.join(u',')).toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(Db, insert.constData(), -1, &st, nullptr) != SQLITE_OK) Fail(table);
    // Finalizes the statement also when next or Fail throws; sqlite3_close refuses to close a
    // connection that still has open statements.
    struct Finalize { sqlite3_stmt* s; ~Finalize() { sqlite3_finalize(s); } } finalize{st};
    QVariantList row;
    while (next(row)) {
        // value(i) gives an invalid QVariant past the end of a short row, which is bound as null.
        for (int i = 0; i < fields.size(); ++i) WebBind(st, i + 1, fields[i], row.value(i));
        if (sqlite3_step(st) != SQLITE_DONE) Fail(table);
        // A stepped statement must be reset before new values can be bound for the next row.
        sqlite3_reset(st);
    }
}

// ---------------------------------------------------------------- the export

TBO_SelfCareExport::TBO_SelfCareExport(QObject* owner) : TBackUpAnc(owner)
{
    DefaultFileName = QStringLiteral("VLDataWeb.db");
}

void TBO_SelfCareExport::LoadSettings()
{
    Store->Open(false);
    // Closes the store on leaving the method, also when reading throws.
    struct Close { TVariableStoreReg* s; ~Close() { s->Close(); } } close{Store};
    Store->ReadComponent(QStringLiteral("Properties"), this);
}

void TBO_SelfCareExport::SaveSettings()
{
    // File and time are set before the component is written, so that the stored properties can
    // include them.
    SetLastArchiveFile(GetFileName());
    SetLastArchiveDate(Now());
    Store->Open(false);
    struct Close { TVariableStoreReg* s; ~Close() { s->Close(); } } close{Store};
    Store->WriteComponent(QStringLiteral("Properties"), this);
}

void TBO_SelfCareExport::Execute()
{
    TWebDatabase web(GetFileName());
    web.Open();
    // Asked outside the try block and before any transaction: a refusal ends in EAbort with the
    // existing file unchanged.
    if (!web.Created() && OnFileExists && !OnFileExists()) throw EAbort();
    try {
        web.Begin();
        DoProgress(0, 4, QString::fromUtf8(SWebExportProgress));
        ExportActivity(web);
        DoProgress(1, 1, QString::fromUtf8(SWebExportProgress));
        ExportPilotLog(web, false);
        DoProgress(1, 2, QString::fromUtf8(SWebExportProgress));
        ExportPilotLog(web, true);
        DoProgress(1, 3, QString::fromUtf8(SWebExportProgress));
        ExportDBUsers(web);
        web.Commit();
        DoProgress(2, 4, QString::fromUtf8(SWebExportProgress));
    } catch (...) {
        web.Abandon();
        throw;
    }
    // Comes after the commit, so a failed export does not replace the last archive's file and
    // date.
    SaveSettings();
}

void TBO_SelfCareExport::ExportActivity(TWebDatabase& web)
{
    engine::Engine& e = Engine ? *Engine : engine::Engine::Default();
    TDM_ActivityGenerator activity;
    activity.Engine = Engine;
    activity.DateTo = MaxDate;
    activity.OnDataset = [&](const QString& sql, const engine::ParamList& params, const QString& name,
                             const QList<FieldDef>& fields) {
        // A dataset without SQL still gets its table, with the given layout and no rows.
        if (sql.isEmpty()) {
            web.AddTable(name, fields, {});
            return;
        }
        // Lives until AddTable has read it to the end, as RowsOf requires.
        engine::Cursor c = e.GetDatabase(QStringLiteral("data")).Query(sql, params);
        web.AddTable(name, fields, TWebDatabase::RowsOf(c, int(fields.size())));
    };
    activity.Extract();
}

void TBO_SelfCareExport::ExportPilotLog(TWebDatabase& web, bool glider)
{
    std::unique_ptr<TDM_PilotLog> log(glider ? static_cast<TDM_PilotLog*>(new TDM_PilotGliLog)
                                             : static_cast<TDM_PilotLog*>(new TDM_PilotMotLog));
    // Engine, range and callback are set before Prepare, which is the last call and starts the
    // work.
    log->Engine = Engine;
    log->DM_FinEvCreate();
    log->SetCumulative(PilotLogsSummary);
    log->SetDateRange(QDate(), MaxDate);
    log->OnDataset = [&](TQuery& q, const QString& name) {
        // the layout of the answer: column types, or the first row's for expressions
        engine::Cursor first = q.Database().Query(q.SQLText(), WebParamsOf(q));
        first.Next();
        const QList<FieldDef> fields = WebFieldsOf(first);
        first.Close();
        engine::Cursor c = q.Database().Query(q.SQLText(), WebParamsOf(q));
        web.AddTable(name, fields, TWebDatabase::RowsOf(c, int(fields.size())));
    };
    log->Prepare(QString(), QString());
}

void TBO_SelfCareExport::ExportDBUsers(TWebDatabase& web)
{
    engine::Engine& e = Engine ? *Engine : engine::Engine::Default();
    // The inner joins keep only users whose login belongs to an account in the temporary
    // selection.
    engine::Cursor c = e.GetDatabase(QStringLiteral("data")).Query(QStringLiteral(
        "SELECT u.Login, u.Pswd, u.HashPswd, u.Root FROM :Support:DbUsers u INNER JOIN KontaOzn k ON (k.Login = u.Login) "
        "INNER JOIN :Temp:CEKontaVyb s ON (s.Indx = k.Indx) ORDER BY u.Login"));
    const QList<FieldDef> fields = {FieldDef(QStringLiteral("Login"), FieldType::String, 30),
                                    FieldDef(QStringLiteral("Pswd"), FieldType::String, 120),
                                    FieldDef(QStringLiteral("HashPswd"), FieldType::Boolean),
                                    FieldDef(QStringLiteral("Root"), FieldType::Boolean)};
    // only hashes leave: a password still stored as typed is hashed on the way
    web.AddTable(QStringLiteral("DBUsers"), fields, [&c](QVariantList& row) {
        if (!c.Next()) return false;
        QString pswd = c.Text(1);
        // A password stored as typed gets a new salt at each export, so its hash differs from run
        // to run. One already hashed is copied unchanged.
        if (!c.Bool(2) && !pswd.isEmpty()) pswd = pswd::Hash(pswd, pswd::NewSalt(), pswd::DefaultIterations());
        // The third column is always true, because a value in Pswd is a hash by now; an empty
        // password is written as null.
        row = {c.Text(0), pswd.isEmpty() ? QVariant() : QVariant(pswd), true, c.IsNull(3) ? QVariant() : QVariant(c.Bool(3))};
        return true;
    });
}
