/*
 * Loads tables and query answers from the engine into in-memory row stores and writes table edits
 * back one row at a time. A table is read whole in its chosen order; master links and ranges then
 * narrow the view in memory without another read. An edit locks the row and takes its stored
 * values, and a post, delete or cancel gives the lock back. When a lost connection took the lock,
 * the edit starts again from the stored row. Queries refuse posts and deletes. Opened data sets
 * enter one shared set, so that lists can be read again after their session lost its registration.
 */
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/CzechText.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SqlDialect.h"
#include <QSet>

namespace {

// Stored text as a string: ASCII (most of it) widened straight, anything else decoded.
QString TextOfUtf8(std::string_view b)
{
    // Sized by bytes, which equals the length in characters only for pure ASCII. The first byte of
    // 0x80 or more abandons the half-filled string and decodes the whole input anew, so no
    // uninitialized part is ever returned.
    QString s(qsizetype(b.size()), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(s.data());
    for (const char c : b) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QString::fromUtf8(b.data(), qsizetype(b.size()));
        *d++ = char16_t(c);
    }
    return s;
}

// The texts of one column of a load: a text met again is the store's text of its first
// row, so a long list holds each name, mark or code once. A column whose texts rarely repeat
// (a document number) stops looking after its first rows.
class TSharedTexts {
public:
    void Put(TRowStore& rows, TStoredRow r, int slot, std::string_view b)
    {
        // Long texts, and those of a column that gave up, get an entry of their own in the store.
        // The last argument of SetText is false for them, and true for a text that other rows may
        // point to as well.
        if (Off || b.size() > 64) {
            rows.SetText(r, slot, rows.AddText(TextOfUtf8(b)), false);
            return;
        }
        ++Looks;
        // The key for the lookup borrows the cell's bytes without copying them, so a repeated text
        // costs no allocation. The insert below makes a real copy, because the map outlives the
        // cell.
        if (auto it = Seen.constFind(QByteArray::fromRawData(b.data(), qsizetype(b.size()))); it != Seen.constEnd()) {
            rows.SetText(r, slot, it.value(), true);
            return;
        }
        const uint32_t text = rows.AddText(TextOfUtf8(b));
        rows.SetText(r, slot, text, true);
        Seen.insert(QByteArray(b.data(), qsizetype(b.size())), text);
        // Tested only when a new text was added. At 512 looks, 257 different texts switch the
        // column off, while 256 keep it going. Texts already handed out stay valid, as they live
        // in the row store and not in the map.
        if (Looks >= 512 && Seen.size() * 2 > Looks) { // most texts new: no use
            Off = true;
            Seen.clear();
        }
    }
private:
    QHash<QByteArray, uint32_t> Seen;
    qsizetype Looks = 0;
    bool Off = false;
};

// An SQL identifier in double quotes, with inner quotes doubled: a"b becomes "a""b". Names with
// blanks, accents or reserved words can then stand in a statement.
QString Ident(const QString& name) { return '"' + QString(name).replace('"', QLatin1String("\"\"")) + '"'; }

} // namespace

// ---------------------------------------------------------------- TDBDataSet

namespace {

// The set is made on first use, so it does not depend on the order in which static objects of
// other sources are built. Data sets enter it on opening and leave it when destroyed, not when
// closed; readers therefore have to test Active().
QSet<TDBDataSet*>& ListedDataSets()
{
    static QSet<TDBDataSet*> sets;
    return sets;
}

// The lists of a session whose work another computer undid show rows as they were: each
// open data set in browse mode reads its rows again (one in edit finds its lock gone at post).
void RereadLists(engine::Engine* session)
{
    // A copy is walked because a refresh can run handlers that open or destroy data sets and so
    // change the set itself.
    const QSet<TDBDataSet*> sets = ListedDataSets();
    for (TDBDataSet* d : sets) {
        // Membership is tested before d is touched: a data set destroyed by an earlier refresh has
        // removed itself from the live set, but its pointer is still in the copy.
        if (!ListedDataSets().contains(d) || !d->Active() || d->State() != dsBrowse || &d->Engine() != session)
            continue;
        try {
            d->Refresh();
        } catch (const std::exception&) {
            // One list that fails must not keep the remaining ones from being read, so the error
            // ends here as a warning.
            qWarning("data: a list could not be read again after the session came back");
        }
    }
}

} // namespace

// Without the removal RereadLists would later follow a pointer to a destroyed data set.
TDBDataSet::~TDBDataSet() { ListedDataSets().remove(this); }

void TDBDataSet::ListOpen()
{
    // The static's initializer runs once per process, so the handler is installed by the first
    // data set that opens, whichever engine it uses. Inserting a data set that is already listed
    // changes nothing, so reopening is harmless.
    static const bool installed = [] {
        engine::Engine::SetRegistrationLostHandler(RereadLists);
        return true;
    }();
    Q_UNUSED(installed);
    ListedDataSets().insert(this);
}

void TDBDataSet::SetDatabaseName(const QString& name)
{
    // Setting the same name again is accepted even while open; a different one requires a closed
    // data set, since its rows and locks belong to the old database.
    if (name == DbName)
        return;
    CheckInactive();
    DbName = name;
}

engine::Engine& TDBDataSet::Engine() const
{
    return Eng ? *Eng : engine::Engine::Default();
}

engine::Database& TDBDataSet::Database() const
{
    // Looked up by name at each call and not kept, so a data set holds no pointer to a database
    // between calls.
    return Engine().GetDatabase(DbName);
}

QString TDBDataSet::ResolveDatabaseName(const QString& designName, const QString& moduleDatabase)
{
    // The design name "DATA", in any case, stands for the module's own database; other names pass
    // unchanged.
    return designName.compare(QLatin1String("DATA"), Qt::CaseInsensitive) == 0 ? moduleDatabase : designName;
}

QVariant TDBDataSet::ToEngine(const QVariant& v)
{
    // Money is stored as its raw integer: 12.5 goes out as 125000. LoadRows reads the same integer
    // back through SetCurrency, so both sides must keep to raw units.
    if (v.typeId() == qMetaTypeId<Currency>())
        return qint64(v.value<Currency>().ToRaw());
    return v;
}

// Fields are filled by position: data field i takes column firstColumn + i, so the caller's SELECT
// must list the columns in field order. With withRowId column 0 must be the row id; without it
// rows get the id -1. Rows are appended, to the data set's own store when into is null, so a
// caller that reloads clears the store first.
void TDBDataSet::LoadRows(engine::Cursor& c, int firstColumn, bool withRowId, TRowStore* into)
{
    TRowStore& rows = into ? *into : Records();
    const int n = DataFieldCount();
    std::vector<TFieldType> types(static_cast<size_t>(n));
    std::vector<bool> same(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        types[size_t(i)] = DataField(i)->DataType();
        // Where the column's type equals the field's, a value can be taken as it comes; otherwise
        // it goes through the field's Convert. Worked out once per load and not for each row.
        same[size_t(i)] = c.ColumnType(firstColumn + i) == types[size_t(i)];
    }
    using Cell = engine::Cursor::Cell;
    std::vector<Cell> cells(static_cast<size_t>(n));
    // One text map per column, living for this load only: the numbers it remembers are valid just
    // in the store being filled.
    std::vector<TSharedTexts> texts(static_cast<size_t>(n));
    while (c.Next()) {
        const TStoredRow r = rows.MakeEmpty(withRowId ? c.Int(0) : -1, NewSerial());
        c.CellsAt(firstColumn, n, cells.data());
        try {
        for (int i = 0; i < n; ++i) {
            const int col = firstColumn + i;
            const Cell& cell = cells[size_t(i)];
            // A null cell leaves its slot the way MakeEmpty set it up.
            if (cell.Kind == engine::Cursor::CellNull)
                continue;
            switch (types[size_t(i)]) {
            case TFieldType::Currency:
                // Integers are copied straight from the fetched cell; a value stored in another
                // form is left to the cursor to turn into one. The integer already counts
                // ten-thousandths, so nothing is scaled here.
                rows.SetCurrency(r, i, cell.Kind == engine::Cursor::CellInteger ? cell.Integer : c.Int(col));
                break;
            case TFieldType::String: case TFieldType::Memo:
                if (cell.Kind == engine::Cursor::CellText)
                    texts[size_t(i)].Put(rows, r, i, cell.Bytes);
                else
                    rows.Set(r, i, c.Text(col));
                break;
            case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::AutoInc:
                rows.SetInteger(r, i, cell.Kind == engine::Cursor::CellInteger ? cell.Integer : c.Int(col));
                break;
            case TFieldType::Date:
                // The quick path needs both a column typed as a date and a text cell. Anything
                // else falls through to the general conversion, for instance a date field over a
                // column that the query typed as text.
                if (same[size_t(i)] && cell.Kind == engine::Cursor::CellText) {
                    rows.SetDate(r, i, engine::Cursor::DateOfText(cell.Bytes));
                    break;
                }
                [[fallthrough]];
            default:
                rows.Set(r, i, same[size_t(i)] ? c.Value(col) : DataField(i)->Convert(c.Value(col)));
            }
        }
        } catch (...) {
            // The row joins the store's list only at push_back, so after a failed conversion it
            // has to be given back by hand. Rows loaded before it stay in the store.
            rows.Free(r);
            throw;
        }
        rows.push_back(r);
    }
}

// ---------------------------------------------------------------- TTable

TTable::TTable(QObject* owner, const QString& name, const QString& tableName)
    : TDBDataSet(owner, name), Table(tableName),
      MasterLink(std::make_unique<TMasterDataLink>([this] { MasterChanged(); }))
{
}

TTable::~TTable()
{
    // The link's callback captures this table, so it is detached from the master before the
    // members it would use are gone.
    MasterLink->SetDataSource(nullptr);
    if (UseHandle) { // destroyed open: its use of the table ends with it
        try {
            // A table closed normally has a zero handle and skips this. FindDatabase may find
            // nothing, in which case there is nothing to release, and exceptions are swallowed
            // because none may leave a destructor.
            if (engine::Database* db = Engine().FindDatabase(DatabaseName()))
                db->ReleaseTable(UseHandle);
        } catch (...) {
        }
    }
}

void TTable::SetTableName(const QString& name)
{
    if (name == Table) return;
    CheckInactive();
    Table = name;
}

void TTable::SetIndexFieldNames(const QString& names)
{
    // Field names and an index name exclude each other: setting one clears the other, while an
    // empty list leaves the index name in force. On an open table the new order needs a fresh
    // read, since the sorting is done by the ORDER BY of ReadRows.
    IdxFieldNames = names;
    if (!names.isEmpty()) IdxName.clear();
    if (Active()) {
        CheckBrowseMode();
        ResolveOrder();
        Records().clear();
        try {
            ReadRows();
        } catch (...) {
            Resync(); // no view on rows that went
            DataEvent(deDataSetChange);
            throw;
        }
        Resync();
        First();
    }
}

void TTable::SetIndexName(const QString& name)
{
    IdxName = name;
    if (!name.isEmpty()) IdxFieldNames.clear();
    // Passing the field names on reuses the reread there. After a non-empty name they are empty,
    // so the call does not clear the name just set.
    if (Active()) SetIndexFieldNames(IdxFieldNames);
}

QList<TField*> TTable::IndexFields() const
{
    QList<TField*> out;
    for (int s : OrderSlots)
        out << DataField(s);
    return out;
}

void TTable::ResolveOrder()
{
    // The order comes from the first source that yields fields: the explicit field names, an index
    // of that name, the word "PrimaryKey", the index name read as a field list, and last the
    // table's primary key. If that is empty too, the rows are read without ORDER BY.
    QStringList names = SplitFieldNames(IdxFieldNames);
    if (names.isEmpty() && !IdxName.isEmpty()) {
        for (const engine::IndexDef& ix : Def.Indexes)
            if (ix.Name.compare(IdxName, Qt::CaseInsensitive) == 0)
                names = ix.Fields;
        if (names.isEmpty() && IdxName.compare(QLatin1String("PrimaryKey"), Qt::CaseInsensitive) == 0)
            names = Def.PrimaryKey;
        if (names.isEmpty())
            names = SplitFieldNames(IdxName); // an index named by its fields
    }
    if (names.isEmpty())
        names = Def.PrimaryKey;
    OrderSlots.clear();
    for (const QString& n : names) {
        TField& f = FieldByName(n);
        // Calculated and lookup fields have no column to sort by and no slot in the stored row, so
        // they are refused.
        if (f.FieldKind() != fkData)
            DatabaseError(QString::fromUtf8(DbText::FieldNotFound).arg(n));
        OrderSlots.push_back(SlotOf(f));
    }
    // Key fields that the data set does not carry are passed over without an error; if none is
    // left, BookmarkOf falls back on the row id.
    KeySlots.clear();
    for (const QString& n : Def.PrimaryKey)
        if (TField* f = FindField(n); f && f->FieldKind() == fkData)
            KeySlots.push_back(SlotOf(*f));
}

void TTable::InternalOpen()
{
    if (Table.isEmpty())
        DatabaseError(QString::fromUtf8(DbText::NoTableName));
    engine::Database& db = Database();
    Def = db.GetTableDef(engine::PlainTableName(Table));
    // Without persistent fields one is made for each column of the definition. With them the data
    // set may show a part of the table, but each field must have its column. ResolveOrder looks
    // fields up by name, so it has to come after this.
    if (FieldCount() == 0) {
        for (const engine::FieldDef& fd : Def.Fields) {
            TField& f = AddDynamicField(fd.Type, fd.Name, fd.Size, fd.Required);
            f.MinValue = fd.MinValue;
            f.MaxValue = fd.MaxValue;
        }
    } else {
        for (int i = 0; i < DataFieldCount(); ++i)
            if (Def.FieldIndex(DataField(i)->FieldName()) < 0)
                DatabaseError(QString::fromUtf8(DbText::FieldNotFound).arg(DataField(i)->FieldName()));
    }
    ResolveOrder();
    // The use of the table is registered before its rows are read. The handle stays until
    // InternalClose or the destructor returns it.
    UseHandle = db.UseTable(Def.Name, Exclusive);
    ReadRows();
    ListOpen();
    // The master's values are just noted here, as no earlier view has to be redone; later changes
    // arrive through MasterChanged.
    MasterKey.clear();
    if (MasterLink->Active())
        for (TField* f : MasterLink->Fields()) MasterKey << f->Value();
}

void TTable::ReadRows()
{
    // The row id comes first and the data fields follow, hence the 1 and true given to LoadRows. A
    // table with fields Id and Name sorted by Id gives SELECT rowid,"Id","Name" FROM "T" ORDER BY
    // "Id". Neither range nor master key goes into the SQL: InScope and ScopeRows apply them to
    // the loaded rows.
    QStringList cols{QStringLiteral("rowid")};
    for (int i = 0; i < DataFieldCount(); ++i)
        cols << Ident(DataField(i)->FieldName());
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(cols.join(','), Ident(Def.Name));
    QStringList order;
    for (int s : OrderSlots)
        order << Ident(DataField(s)->FieldName());
    if (!order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order.join(',');
    engine::Cursor c = Database().Query(sql);
    LoadRows(c, 1, true);
}

void TTable::InternalClose()
{
    if (UseHandle) {
        // Closing goes on even when the release fails, for instance because the database is no
        // longer reachable; the handle is forgotten either way.
        try { Database().ReleaseTable(UseHandle); } catch (...) {}
        UseHandle = 0;
    }
    Locked = -1;
    Relock = -1;
    // A range does not outlive the close: after reopening, the table shows its rows without one.
    HasRange = false;
}

void TTable::InternalRefresh()
{
    // The order, range and master key stay as they are; the store is emptied first because
    // LoadRows appends.
    Records().clear();
    ReadRows();
}

void TTable::InternalEdit(TRecord& current)
{
    engine::Database& db = Database();
    // The lock comes before the read: in the opposite order another workstation could change the
    // row in between, and the user would edit old values. Locked is set only once the lock was
    // granted.
    db.LockRecord(Def.Name, current.Id);
    Locked = current.Id;
    // The row as it is stored now: another workstation may have changed it.
    if (!ReadStoredRow(current)) {
        // The row was deleted after this list was loaded. The lock on its id is returned at once,
        // as no post or cancel will follow a refused edit.
        db.UnlockRecord(Def.Name, current.Id);
        Locked = -1;
        throw engine::EEngineError(engine::Code::RecordDeleted, QStringLiteral("Record/Key deleted."));
    }
}

bool TTable::ReadStoredRow(TRecord& current)
{
    engine::Database& db = Database();
    QStringList cols;
    for (int i = 0; i < DataFieldCount(); ++i)
        cols << Ident(DataField(i)->FieldName());
    engine::Cursor c = db.Query(QStringLiteral("SELECT %1 FROM %2 WHERE rowid=:RowId").arg(cols.join(','), Ident(Def.Name)),
                                {{QStringLiteral("RowId"), qlonglong(current.Id)}});
    // Read into a store of its own, so that the rows on the screen and their order are not
    // disturbed. Only the values of current are replaced, its id stays; false means the row no
    // longer exists and current is untouched.
    const std::unique_ptr<TRowStore> fresh = NewRowStore();
    LoadRows(c, 0, false, fresh.get());
    if (fresh->empty())
        return false;
    current.Values = fresh->Values((*fresh)[0]);
    return true;
}

void TTable::StartAgainFromStoredRow(const TRecord& record)
{
    TRecord fresh = record;
    // The old lock is gone, so it must not be taken for a held one. InternalEdit then works on a
    // copy of the record, and the edit buffer is replaced only after the stored row has really
    // been read.
    Locked = -1;
    try {
        InternalEdit(fresh);
    } catch (const engine::EEngineError& e) {
        // Another computer holds the row: shown as stored, locked at the next post.
        if (e.ErrorCode() != engine::Code::RecordLocked || !ReadStoredRow(fresh))
            return;
        // Remembers that this row is being edited without a lock, and which values the user was
        // shown. TakeLockAgain compares with them at the next post to see whether the other
        // computer changed anything.
        Relock = record.Id;
        RelockShown = fresh.Values;
    } catch (...) {
        return;
    }
    // The user's unsaved input is replaced by the stored values here; the caller still throws its
    // refusal, so the user learns that the post did not happen.
    EditBuffer() = std::move(fresh.Values);
    DataEvent(deRecordChange);
}

void TTable::TakeLockAgain(const TRecord& record)
{
    engine::Database& db = Database();
    // If this throws, Relock is still set and the next post tries again. It is cleared below only
    // after the lock has been granted.
    db.LockRecord(Def.Name, record.Id); // refused while the other computer still holds it
    Locked = record.Id;
    Relock = -1;
    TRecord stored = record;
    if (!ReadStoredRow(stored)) {
        db.UnlockRecord(Def.Name, record.Id);
        Locked = -1;
        throw engine::EEngineError(engine::Code::RecordDeleted, QStringLiteral("Záznam byl mezitím smazán."));
    }
    // Nothing changed while the row was unlocked, so the post goes on with the user's input.
    // Otherwise the lock is kept, and after the refusal the next post goes straight to the update.
    if (stored.Values == RelockShown)
        return;
    // Changed since it was shown: shown again, the post left to the user.
    EditBuffer() = std::move(stored.Values);
    DataEvent(deRecordChange);
    throw engine::EEngineError(engine::Code::RecordLocked,
                               QStringLiteral("Záznam mezitím změnil jiný uživatel. Zobrazen je uložený stav, upravte jej znovu."));
}

namespace {
// A row refused for a missing master: the same refusal naming the fields that refer to it
// by their captions, not by the link's name; empty when the link is not the table's.
QString MissingMasterText(const engine::EEngineError& e, const engine::TableDef& def, const TDataSet& table)
{
    if (e.ErrorCode() != engine::Code::MasterMissing) return {};
    const QString message = e.Message();
    for (const engine::LinkDef& l : def.Links) {
        // The link is recognized by the wording of the engine's message. The comma after the name
        // is needed: without it the link "Konto1" would also match a message about "Konto10".
        if (!message.contains(QStringLiteral("vazba ") + l.Name + u',')) continue;
        QStringList captions;
        for (const QString& name : l.ChildFields)
            if (const TField* f = table.FindField(name)) captions << f->DisplayLabel();
        if (captions.isEmpty()) return {};
        return QStringLiteral("Záznam, na který odkazuje pole %1, neexistuje.").arg(captions.join(QStringLiteral(", ")));
    }
    return {};
}

// A delete refused because rows of another table refer to the row: the refusal names that
// table, not the link's name; empty when the link is unknown. Links of one name in several
// tables (each book's "Konto1") are told apart by the rows that name the key.
QString ReferencedText(const engine::EEngineError& e, engine::Database& db, const QString& parent, const QVariantList& key)
{
    if (e.ErrorCode() != engine::Code::MasterHasDetails) return {};
    const QString message = e.Message();
    const qsizetype at = message.indexOf(QStringLiteral("(vazba "));
    if (at < 0) return {};
    // Seven is the length of "(vazba ", so start is the first character of the link's name, which
    // runs up to the closing bracket. A change of the engine's wording would make this return an
    // empty text, and the original refusal would be shown.
    const qsizetype start = at + 7;
    const QString link = message.mid(start, message.indexOf(u')', start) - start);
    QList<std::pair<QString, engine::LinkDef>> named;
    for (const engine::TableDef& def : db.AllTableDefs())
        for (const engine::LinkDef& l : def.Links)
            if (l.Name.compare(link, Qt::CaseInsensitive) == 0 && l.ParentTable.compare(parent, Qt::CaseInsensitive) == 0)
                named.append({def.Name, l});
    if (named.isEmpty()) return {};
    QString table = named.first().first;
    // Searching the rows is worthwhile only when several tables have a link of that name to this
    // parent. Each one is asked for a single row with the deleted key, and the first that has it
    // is named; if none does, the first table collected stays.
    for (qsizetype n = 0; named.size() > 1 && n < named.size(); ++n) {
        const auto& [child, l] = named[n];
        // Child fields and key values are paired by position, so a link with a different number of
        // fields cannot be tested.
        if (l.ChildFields.size() != key.size()) continue;
        QStringList where;
        engine::ParamList params;
        for (qsizetype i = 0; i < key.size(); ++i) {
            where << QStringLiteral("%1 = :K%2").arg(engine::QuoteIdent(l.ChildFields[i])).arg(i);
            params.append({QStringLiteral("K%1").arg(i), key[i]});
        }
        try {
            engine::Cursor c = db.Query(QStringLiteral("SELECT 1 FROM %1 WHERE %2 LIMIT 1")
                                            .arg(engine::QuoteIdent(child), where.join(QStringLiteral(" AND "))), params);
            if (c.Next()) { table = child; break; }
        } catch (const engine::EEngineError&) {
            break; // the first table of that link then
        }
    }
    return QStringLiteral("Na záznam je odkaz. Nemohu smazat (Tabulka %1.DB)").arg(table);
}
} // namespace

void TTable::InternalPost(TRecord& record, bool inserting)
{
    QStringList names;
    QVariantList values;
    int autoSlot = -1;
    for (int i = 0; i < DataFieldCount(); ++i) {
        TField* f = DataField(i);
        if (f->DataType() == TFieldType::AutoInc) {
            autoSlot = i;
            // A new row without a value leaves the column out, and the engine assigns the number;
            // a value already given is sent along. An update never writes the automatic number.
            // The other data fields are all sent, changed or not.
            if (inserting && record.Values[size_t(i)].isNull()) continue;
            if (!inserting) continue;
        }
        names << f->FieldName();
        values << ToEngine(record.Values[size_t(i)]);
    }
    engine::Database& db = Database();
    try {
        if (inserting) {
            const engine::Database::Inserted ins = db.InsertRow(Def.Name, names, values);
            // The record takes over the new row id and the assigned number, so that later edits,
            // locks and bookmarks of the row work without reading the table again.
            record.Id = ins.Row;
            if (autoSlot >= 0 && record.Values[size_t(autoSlot)].isNull())
                record.Values[size_t(autoSlot)] = qint64(ins.AutoInc);
        } else {
            // Stands outside the inner try on purpose of its error code: TakeLockAgain may throw
            // RecordLocked itself, and that must not be taken for a lock lost during the update.
            if (Relock == record.Id)
                TakeLockAgain(record);
            try {
                db.UpdateRow(Def.Name, record.Id, names, values);
            } catch (const engine::EEngineError& e) {
                // The row's lock went with a lost server connection: the edit starts again from
                // the row as it is stored now, under a new lock, and the refusal is shown (unless
                // the document went with its transaction).
                if (e.ErrorCode() != engine::Code::RecordLocked || Locked != record.Id || db.TransactionGivenUp())
                    throw;
                StartAgainFromStoredRow(record);
                throw;
            }
        }
    } catch (const engine::EEngineError& e) {
        // Only a missing master whose link is known gets the new wording; other errors, including
        // the lock refusals from above, go on unchanged.
        const QString text = MissingMasterText(e, Def, *this);
        if (text.isEmpty()) throw;
        throw engine::EEngineError(engine::Code::MasterMissing, text);
    }
}

void TTable::InternalAfterPost(const TRecord& record)
{
    Q_UNUSED(record);
    if (Relock >= 0) { // the lock of the lost connection, never taken again
        // Unlock errors are swallowed here and below: the row is already stored, deleted or given
        // up at this point, and a failure would wrongly make that look undone. Delete and cancel
        // use this method too.
        try { Database().UnlockRecord(Def.Name, Relock); } catch (...) {}
        Relock = -1;
    }
    if (Locked >= 0) {
        try { Database().UnlockRecord(Def.Name, Locked); } catch (...) {}
        Locked = -1;
    }
}

void TTable::InternalDelete(const TRecord& record)
{
    try {
        Database().DeleteRow(Def.Name, record.Id);
    } catch (const engine::EEngineError& e) {
        // The values are collected in the order of the primary key, not of the fields, because
        // ReferencedText pairs them by position with the child fields of a link.
        QVariantList key;
        for (const QString& name : Def.PrimaryKey)
            for (int i = 0; i < DataFieldCount(); ++i)
                if (DataField(i)->FieldName().compare(name, Qt::CaseInsensitive) == 0) key << record.Values[size_t(i)];
        const QString text = ReferencedText(e, Database(), Def.Name, key);
        if (text.isEmpty()) throw;
        throw engine::EEngineError(engine::Code::MasterHasDetails, text);
    }
    // Reached only after a successful delete; a refused one leaves a lock that is held as it was.
    InternalAfterPost(record);
}

void TTable::InternalCancel(const TRecord* current)
{
    if (current) InternalAfterPost(*current);
}

TBookmark TTable::BookmarkOf(TStoredRow row) const
{
    // Key values find the row again after the store was reloaded. The row id serves tables without
    // a usable key.
    if (KeySlots.empty())
        return {qlonglong(row.Id())};
    TBookmark b;
    for (int s : KeySlots)
        b << Records().Value(row, s);
    return b;
}

int TTable::CompareRecords(TStoredRow a, TStoredRow b) const
{
    // The first order field that differs decides, as in the ORDER BY of ReadRows. Zero means equal
    // in the order fields, not that both are the same row.
    for (int s : OrderSlots)
        if (const int c = Records().Compare(a, b, s))
            return c;
    return 0;
}

// Compares just the first count order fields, so a short key matches a whole group: the key (2020)
// equals rows (2020, 1) and (2020, 2). A value the field cannot convert is compared as it was
// given instead of raising.
int TTable::CompareKey(TStoredRow r, const QVariantList& key, int count) const
{
    for (int k = 0; k < count && k < int(OrderSlots.size()); ++k) {
        TField* f = DataField(OrderSlots[size_t(k)]);
        QVariant want;
        try { want = f->Convert(key.value(k)); } catch (const EDatabaseError&) { want = key.value(k); }
        if (const int c = Records().Compare(r, OrderSlots[size_t(k)], want))
            return c;
    }
    return 0;
}

bool TTable::InScope(TStoredRow record) const
{
    if (MasterLink->Active() && !MasterKey.isEmpty() && CompareKey(record, MasterKey, int(MasterKey.size())) != 0)
        return false;
    if (HasRange) {
        // Both ends belong to the range and are compared as prefixes, so an end of (2020) still
        // includes (2020, 12). An empty list leaves its side open.
        if (!RangeStart.isEmpty() && CompareKey(record, RangeStart, int(RangeStart.size())) < 0) return false;
        if (!RangeEnd.isEmpty() && CompareKey(record, RangeEnd, int(RangeEnd.size())) > 0) return false;
    }
    return true;
}

void TTable::ScopeRows(size_t& first, size_t& last) const
{
    // Without sorted rows bisection would give wrong limits, so first and last stay as they came
    // in. Where they are narrowed, the result must agree with InScope.
    if (!IsOrdered()) return;
    // The rows are sorted on the order fields, so the rows of a key prefix are contiguous.
    // A key value that does not convert to its field's type compares as it is (CompareKey)
    // and need not follow the order: then every row is looked at.
    const auto converted = [this](const QVariantList& key, QVariantList& out) {
        // Values beyond the order fields are ignored, as in CompareKey. Conversion happens once
        // here, so the many comparisons of the bisection need not repeat it.
        const int n = int(std::min<size_t>(size_t(key.size()), OrderSlots.size()));
        out.clear();
        for (int k = 0; k < n; ++k) {
            try { out << DataField(OrderSlots[size_t(k)])->Convert(key.value(k)); } catch (const EDatabaseError&) { return false; }
        }
        return true;
    };
    const TRowStore& rows = Records();
    const auto compare = [this, &rows](TStoredRow r, const QVariantList& key) {
        for (int k = 0; k < int(key.size()); ++k)
            if (const int c = rows.Compare(r, OrderSlots[size_t(k)], key[k])) return c;
        return 0;
    };
    const auto narrow = [&](const QVariantList& key, bool lower, bool upper) {
        QVariantList want;
        if (key.isEmpty() || !converted(key, want)) return;
        auto b = rows.begin() + std::ptrdiff_t(first), e = rows.begin() + std::ptrdiff_t(last);
        // The lower bound is the first row not below the key, the upper one the first row above
        // it. For rows 1, 2, 2, 3 and the key 2 this gives 1 and 3, a half-open span of two rows.
        // Successive calls narrow the span further.
        if (lower) b = std::partition_point(b, e, [&](TStoredRow r) { return compare(r, want) < 0; });
        if (upper) e = std::partition_point(b, e, [&](TStoredRow r) { return compare(r, want) <= 0; });
        first = size_t(b - rows.begin());
        last = size_t(e - rows.begin());
    };
    if (MasterLink->Active()) narrow(MasterKey, true, true); // as InScope: an empty key shows all
    if (HasRange) {
        narrow(RangeStart, true, false);
        narrow(RangeEnd, false, true);
    }
}

int TTable::OrderedLookupRow(const QList<TField*>& fields, const QVariantList& values) const
{
    // only the leading order fields with values that convert: the rows of such a key are
    // contiguous in the view, found by bisection
    const int n = int(fields.size());
    // The answer -2 means that this way cannot decide and another search is needed; -1 means that
    // the row is surely not in the view. Callers have to tell them apart.
    if (n == 0 || n > int(OrderSlots.size()) || values.size() < n) return -2;
    QVariantList want;
    for (int k = 0; k < n; ++k) {
        const TField* f = fields[k];
        if (f->FieldKind() != fkData || SlotOf(*f) != OrderSlots[size_t(k)]) return -2;
        const QVariant& v = values[k];
        // Nulls and empty texts are left to the other search.
        if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty())) return -2;
        try { want << f->Convert(v); } catch (const EDatabaseError&) { return -2; }
        if (want.last().isNull()) return -2;
    }
    const TRowStore& rows = Records();
    const auto compare = [&](int pos) {
        const TStoredRow r = rows[size_t(ViewIndex(pos))];
        for (int k = 0; k < n; ++k)
            if (const int c = rows.Compare(r, OrderSlots[size_t(k)], want[k])) return c;
        return 0;
    };
    // Ends at the first position that is not below the key. An empty view skips both loops and
    // gives -1. Positions count rows of the view, and ViewIndex turns them into places in the
    // store.
    int lo = 0, hi = RecordCount();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (compare(mid) < 0) lo = mid + 1;
        else hi = mid;
    }
    for (int pos = lo; pos < RecordCount() && compare(pos) == 0; ++pos) {
        const TStoredRow r = rows[size_t(ViewIndex(pos))];
        bool same = true;
        // Rows that compare equal in the order need not hold the same value, so the group is
        // walked until one equals the wanted values exactly.
        for (int k = 0; k < n && same; ++k) same = rows.Value(r, OrderSlots[size_t(k)]) == want[k];
        if (same) return pos;
    }
    return -1;
}

int TTable::FindKeyPos(const QVariantList& values, bool exact) const
{
    if (OrderSlots.empty())
        DatabaseError(QString::fromUtf8(DbText::NoIndexFields));
    // Surplus values are ignored. With no values n is 0, every row compares equal, and the first
    // row of the view is found.
    const int n = int(std::min<size_t>(size_t(values.size()), OrderSlots.size()));
    for (int pos = 0; pos < RecordCount(); ++pos) {
        const int c = CompareKey(Records()[size_t(ViewIndex(pos))], values, n);
        if (c == 0 || (!exact && c > 0))
            return pos;
    }
    // The nearest search takes the first row at or above the key and, when all are below it, the
    // last one. In an empty view that is -1, which MoveToPos ignores.
    return exact ? -1 : RecordCount() - 1;
}

void TTable::MoveToPos(int pos)
{
    // Positions start at 0 and record numbers at 1. A negative position leaves the current row
    // where it is.
    if (pos >= 0)
        SetRecNo(pos + 1);
}

bool TTable::FindKey(const QVariantList& values)
{
    CheckBrowseMode();
    const int pos = FindKeyPos(values, true);
    MoveToPos(pos);
    return pos >= 0;
}

void TTable::FindNearest(const QVariantList& values)
{
    CheckBrowseMode();
    MoveToPos(FindKeyPos(values, false));
}

void TTable::SetKey()
{
    CheckBrowseMode();
    // The edit buffer serves as the form for the key: one empty value per data field, filled in by
    // the user and read by GotoKey or GotoNearest.
    EditBuffer().assign(size_t(DataFieldCount()), QVariant());
    SetState(dsSetKey);
}

bool TTable::GotoKey()
{
    if (State() != dsSetKey) return false;
    QVariantList key;
    // The key follows the order fields, and empty values at its end are dropped so that it
    // searches by prefix: (5, null, null) becomes (5). A null before a filled value stays, since
    // positions matter.
    for (int s : OrderSlots) key << EditBuffer()[size_t(s)];
    while (!key.isEmpty() && key.last().isNull()) key.removeLast();
    // The state must be browse again before the search, which begins with CheckBrowseMode.
    SetState(dsBrowse);
    return FindKey(key);
}

void TTable::GotoNearest()
{
    if (State() != dsSetKey) return;
    QVariantList key;
    for (int s : OrderSlots) key << EditBuffer()[size_t(s)];
    while (!key.isEmpty() && key.last().isNull()) key.removeLast();
    // As in GotoKey, the set-key state ends first, because FindNearest checks for browse mode.
    SetState(dsBrowse);
    FindNearest(key);
}

void TTable::SetRange(const QVariantList& start, const QVariantList& end)
{
    CheckBrowseMode();
    HasRange = true;
    RangeStart = start;
    RangeEnd = end;
    // The rows are already loaded, so Resync only builds the view again within the new limits.
    Resync();
    First();
}

void TTable::CancelRange()
{
    CheckBrowseMode();
    HasRange = false;
    // The bookmark is taken before the view is rebuilt, so the user stays on the same row while
    // the others come back. SetRange goes to the first row instead.
    Resync(GetBookmark());
    DataEvent(deDataSetChange);
}

TDataSource* TTable::MasterSource() const { return MasterLink->DataSource(); }

void TTable::SetMasterSource(TDataSource* src)
{
    // A table that followed itself would change its own scope with each move. Only this direct
    // circle is tested here.
    if (src && src->DataSet() == this)
        DatabaseError(QString::fromUtf8(DbText::CircularLink));
    MasterLink->SetDataSource(src);
    MasterChanged();
}

QString TTable::MasterFields() const { return MasterLink->FieldNames; }

void TTable::SetMasterFields(const QString& names)
{
    MasterLink->FieldNames = names;
    MasterChanged();
}

void TTable::MasterChanged()
{
    if (!Active())
        return;
    QVariantList key;
    if (MasterLink->Active() && !MasterLink->FieldNames.isEmpty())
        for (TField* f : MasterLink->Fields()) key << f->Value();
    // The master reports changes of other fields too. With the same key the detail rows and the
    // current position stay untouched; an empty key is always worked through.
    if (key == MasterKey && !key.isEmpty())
        return;
    // A pending edit is settled while the old master key still applies, before the rows of the
    // next master replace the view.
    if (State() == dsEdit || State() == dsInsert)
        CheckBrowseMode();
    MasterKey = key;
    Resync();
    First();
}

void TTable::DoOnNewRecord()
{
    if (MasterLink->Active() && !MasterLink->FieldNames.isEmpty()) {
        const QList<TField*> masters = MasterLink->Fields();
        const QList<TField*> idx = IndexFields();
        // Master fields are paired with the order fields by position, the same pairing CompareKey
        // uses, so the new row belongs to the current master's scope. The base method runs after
        // this and finds the values filled in.
        for (int i = 0; i < masters.size() && i < idx.size(); ++i)
            idx[i]->SetValue(masters[i]->Value());
    }
    TDBDataSet::DoOnNewRecord();
}

engine::TableDef TTable::TableDefFromFields(const QStringList& primaryKey) const
{
    engine::TableDef def;
    def.Name = engine::PlainTableName(Table);
    for (int i = 0; i < DataFieldCount(); ++i) {
        const TField* f = DataField(i);
        engine::FieldDef fd;
        fd.Name = f->FieldName();
        fd.Type = f->DataType();
        // A size is passed on for strings alone; the limits go through ToEngine, so money limits
        // become raw integers like stored amounts.
        fd.Size = f->DataType() == TFieldType::String ? f->Size() : 0;
        fd.Required = f->Required;
        fd.MinValue = ToEngine(f->MinValue);
        fd.MaxValue = ToEngine(f->MaxValue);
        def.Fields << fd;
    }
    def.PrimaryKey = primaryKey;
    return def;
}

void TTable::CreateTable(const QStringList& primaryKey)
{
    CheckInactive();
    Database().CreateTable(TableDefFromFields(primaryKey));
}

void TTable::EmptyTable()
{
    const bool was = Active();
    // The table's own use ends before the engine empties it. It is opened again only after
    // success; if emptying throws, it stays closed.
    Close();
    Database().EmptyTable(engine::PlainTableName(Table));
    if (was) Open();
}

void TTable::DeleteTable()
{
    CheckInactive();
    Database().DeleteTable(engine::PlainTableName(Table));
}

bool TTable::Exists() const
{
    return Database().TableExists(engine::PlainTableName(Table));
}

// ---------------------------------------------------------------- TParams, TQuery

TParam* TParams::FindParam(const QString& name)
{
    // Names match without regard to case. The pointer leads into Items, so it must not be kept
    // across SetNames, which replaces the list.
    for (TParam& p : Items)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

TParam& TParams::ParamByName(const QString& name)
{
    TParam* p = FindParam(name);
    if (!p)
        DatabaseError(QString::fromUtf8(DbText::ParamNotFound).arg(name));
    return *p;
}

void TParams::SetNames(const QStringList& names)
{
    // Parameters that the new statement still names keep their values, the others are dropped. The
    // list is built aside because FindParam reads the old one meanwhile.
    QList<TParam> next;
    for (const QString& n : names) {
        TParam* old = FindParam(n);
        next << (old ? *old : TParam(n));
    }
    Items = next;
}

QStringList TQuery::ScanParamNames(const QString& sql)
{
    QStringList out;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // Colons within quotes are no parameters. A doubled quote inside a literal simply reads as
        // two literals side by side, and a quote left open ends the scan.
        if (c == '\'' || c == '"') {
            const qsizetype end = sql.indexOf(c, i + 1);
            i = end < 0 ? n : end;
            continue;
        }
        // A colon after a letter, a digit or another colon does not begin a parameter, as in 12:30
        // or a::b.
        if (c != ':' || (i > 0 && (sql[i - 1].isLetterOrNumber() || sql[i - 1] == ':')))
            continue;
        qsizetype j = i + 1;
        while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_')) ++j;
        if (j == i + 1)
            continue;
        // Continuing at the second colon makes the loop step past it, so neither part of such a
        // name is taken for a parameter.
        if (j < n && sql[j] == ':') { i = j; continue; } // ":Alias:Table"
        const QString name = sql.mid(i + 1, j - i - 1);
        // A repeated parameter is listed once, in its first spelling: "a=:Id or b=:id" gives just
        // Id.
        if (!out.contains(name, Qt::CaseInsensitive))
            out << name;
        i = j - 1;
    }
    return out;
}

void TQuery::SetSQL(const QStringList& lines)
{
    Close();
    Lines = lines;
    FParams.SetNames(ScanParamNames(SQLText()));
}

QList<engine::Param> TQuery::EngineParams() const
{
    QList<engine::Param> out;
    // Values go through ToEngine, so an amount is compared with the stored raw integers in the
    // same units.
    for (const TParam& p : FParams.List())
        out << engine::Param{p.Name, ToEngine(p.Value)};
    return out;
}

void TQuery::InternalOpen()
{
    if (SQLText().trimmed().isEmpty())
        DatabaseError(QString::fromUtf8(DbText::NoSql));
    engine::Cursor c = Database().Query(SQLText(), EngineParams());
    ListOpen();
    if (FieldCount() == 0) {
        for (int i = 0; i < c.ColumnCount(); ++i) {
            TFieldType t = c.ColumnType(i);
            // An expression may have no known type; its field is then made as text.
            if (t == TFieldType::Unknown) t = TFieldType::String;
            AddDynamicField(t, c.ColumnName(i), c.ColumnSize(i), false);
        }
        LoadRows(c, 0, false);
        return;
    }
    // Persistent fields take the columns of their names.
    std::vector<int> cols;
    // Persistent fields may be fewer than the columns and in another order. Each is matched by
    // name, and a field without a column stops the opening before any row is read.
    for (int i = 0; i < DataFieldCount(); ++i) {
        const int col = c.ColumnIndex(DataField(i)->FieldName());
        if (col < 0)
            DatabaseError(QString::fromUtf8(DbText::FieldNotFound).arg(DataField(i)->FieldName()));
        cols.push_back(col);
    }
    bool inOrder = true;
    // LoadRows takes columns by position, so it can be used only if field i is column i. Surplus
    // columns at the end do not matter.
    for (size_t i = 0; i < cols.size(); ++i) inOrder = inOrder && cols[i] == int(i);
    if (inOrder) {
        LoadRows(c, 0, false);
        return;
    }
    while (c.Next()) {
        TRecord r = MakeRecord();
        for (int i = 0; i < DataFieldCount(); ++i) {
            QVariant v = c.Value(cols[size_t(i)]);
            // The column holds raw units. Given to Convert as a plain number, 125000 would count
            // as that many whole units instead of 12.5, so it is wrapped as money first.
            if (DataField(i)->DataType() == TFieldType::Currency && !v.isNull())
                v = QVariant::fromValue(Currency::FromRaw(v.toLongLong()));
            r.Values[size_t(i)] = DataField(i)->Convert(v);
        }
        Records().push_back(std::move(r));
    }
}

void TQuery::InternalRefresh()
{
    Records().clear();
    const bool dyn = DefaultFields();
    Q_UNUSED(dyn);
    engine::Cursor c = Database().Query(SQLText(), EngineParams());
    LoadRows(c, 0, false);
}

void TQuery::InternalPost(TRecord&, bool) { DatabaseError(QString::fromUtf8(DbText::ReadOnlyDataSet)); }
void TQuery::InternalDelete(const TRecord&) { DatabaseError(QString::fromUtf8(DbText::ReadOnlyDataSet)); }

TBookmark TQuery::BookmarkOf(TStoredRow row) const
{
    const int all = Records().SlotCount();
    // A query has no known key, so the row is identified by its leading values: the first
    // BookmarkFieldCount of them, or all when that is not set. Rows equal in these values share a
    // bookmark.
    const int n = BookmarkFieldCount > 0 ? std::min(BookmarkFieldCount, all) : all;
    TBookmark b;
    b.reserve(n);
    for (int i = 0; i < n; ++i)
        b << Records().Value(row, i);
    return b;
}

void TQuery::ExecSQL()
{
    // For statements that return no rows; the data set must be closed, and the engine's count is
    // kept in Affected.
    CheckInactive();
    Affected = Database().Exec(SQLText(), EngineParams());
}

int64_t TQuery::SaveAnswer(const QString& tableName)
{
    // The engine stores the result itself; no rows pass through this data set, which may be open
    // or closed.
    return Database().SaveQueryResult(SQLText(), EngineParams(), tableName);
}
