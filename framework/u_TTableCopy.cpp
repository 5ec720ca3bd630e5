/*
 * Fills new rows with held field values, taken from the current record for a copy or from the last
 * remembered entry for repeat fields. CopyRecord holds the data fields and inserts a row; the
 * insert reaches DoOnNewRecord, where ApplyStoredValues writes the values back. Repeat values are
 * read from RepeatValStore after opening, renewed by RememberRepeatValues, written by
 * SaveRepeatValues and dropped on close, so saving has to come before that. CopyRecordsInBatch
 * repeats CopyRecord over the rows of an old key.
 */
#include "framework/u_TTableCopy.h"
#include "core/VariableStore.h"
#include "platform/data/DataSource.h"

namespace {
const QString NothingStored = QStringLiteral("#$#");
bool IsIntegerField(const TField& f) { return f.DataType() == TFieldType::SmallInt || f.DataType() == TFieldType::Integer; }
} // namespace

int TFieldList::Add(const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return -1;
    CheckFieldName(n);
    Strings << ConvertFieldField(n);
    return int(Strings.size()) - 1;
}

void TFieldList::Insert(int index, const QString& name)
{
    const QString n = name.trimmed();
    if (n.isEmpty())
        return;
    CheckFieldName(n);
    Strings.insert(index, ConvertFieldField(n));
}

TStoreField::TStoreField(TField* field, TVariableStore* store) : Field(field), Store(store)
{
    const auto* t = qobject_cast<const TTable*>(field->DataSet());
    // For a field Cena of a table platby.db the key is platby_Cena.
    TableName = t ? t->TableName().section('.', 0, 0) : QString();
    StoreKey = TableName + '_' + field->FieldName();
}

void TStoreField::Hold()
{
    Null = Field->IsNull();
    Value = Null ? QVariant() : Field->Value();
    Present = true;
}

void TStoreField::PutBack()
{
    if (!Present)
        return;
    if (Null) Field->Clear();
    else Field->SetValue(Value);
}

void TStoreField::ReadFromStore()
{
    Present = false;
    if (!Store)
        return;
    // The mark tells a missing entry from a stored empty text, which stands for null. Integers
    // have no such mark, so a missing one counts as 0; values of other types are not read from the
    // store.
    if (Field->DataType() == TFieldType::String) {
        QString text = Store->ReadString(StoreKey, NothingStored);
        if (text == NothingStored)
            return;
        Present = true;
        Null = text.isEmpty();
        if (Field->Size() > 0) text.truncate(Field->Size());
        Value = Null ? QVariant() : QVariant(text);
    } else if (IsIntegerField(*Field)) {
        Value = qint64(Store->ReadInteger(StoreKey, 0));
        Null = false;
        Present = true;
    }
}

void TStoreField::WriteToStore()
{
    if (!Store || !Present)
        return;
    if (Field->DataType() == TFieldType::String)
        Store->WriteString(StoreKey, Null ? QString() : Value.toString());
    else if (IsIntegerField(*Field))
        Store->WriteInteger(StoreKey, Null ? 0 : Value.toInt());
}

void TStoreFieldList::Add(std::unique_ptr<TStoreField> f)
{
    Names << f->Field->FieldName().toUpper();
    Items.push_back(std::move(f));
}

TStoreField* TStoreFieldList::Find(const QString& name) const
{
    // Names and Items grow together, so a position in one is valid in the other.
    const qsizetype i = Names.indexOf(name.toUpper());
    return i < 0 ? nullptr : Items[size_t(i)].get();
}

// ---------------------------------------------------------------- TTableCopy

TTableCopy::TTableCopy(QObject* owner, const QString& name, const QString& tableName)
    : TTable(owner, name, tableName)
{
}

TTableCopy::~TTableCopy()
{
    FRepeatValues.reset();
}

QString TTableCopy::GetstrIndFieldValues() const
{
    QStringList parts;
    for (TField* f : IndexFields())
        parts << f->AsString();
    return parts.join(';');
}

void TTableCopy::CopyRecord()
{
    CheckActive();
    if (IsEmpty())
        throw TNoRecordException();
    DoBeforeCopy();
    CopyValues.clear();
    CopyValues.resize(size_t(FieldCount()));
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        if (f->FieldKind() != fkData)
            continue;
        auto held = std::make_unique<TStoreField>(f, nullptr);
        held->Hold();
        CopyValues[size_t(i)] = std::move(held);
    }
    // The flag makes ApplyStoredValues use the copied values. It is cleared even when Insert
    // throws, or the next plain insert would be filled from this record.
    Copying = true;
    {
        struct Done { TTableCopy& t; ~Done() { t.Copying = false; t.CopyValues.clear(); } } done{*this};
        Insert();
    }
    DoAfterCopy();
}

void TTableCopy::ApplyStoredValues()
{
    if (Copying) {
        for (const auto& held : CopyValues)
            if (held && !FNullFields.Contains(held->Field->FieldName()))
                held->PutBack();
        return;
    }
    if (!FRepeatValues)
        return;
    for (int i = 0; i < FRepeatValues->Count(); ++i)
        (*FRepeatValues)[i].PutBack();
}

void TTableCopy::DoOnNewRecord()
{
    // The inherited step comes second, so a value set by its handler replaces a held one.
    ApplyStoredValues();
    TTable::DoOnNewRecord();
}

void TTableCopy::DoAfterOpen()
{
    FRepeatValues = std::make_unique<TStoreFieldList>();
    if (RepeatValStore && !RepeatValStore->IsOpen())
        RepeatValStore->Open(false);
    for (const QString& name : FRepeatValFields.List()) {
        TField* f = FindField(name);
        if (!f)
            continue;
        auto held = std::make_unique<TStoreField>(f, RepeatValStore);
        held->ReadFromStore();
        FRepeatValues->Add(std::move(held));
    }
    TTable::DoAfterOpen();
}

void TTableCopy::DoBeforeClose()
{
    // The held values point at fields of the open table. They are dropped after the inherited
    // step, so that its handler can still save them.
    TTable::DoBeforeClose();
    FRepeatValues.reset();
}

void TTableCopy::RememberRepeatValues()
{
    if (!FRepeatValues)
        return;
    FRepeatValues->OnSetRepeatVal = OnSetRepeatVal;
    for (const QString& name : FRepeatValFields.List()) {
        TStoreField* held = FRepeatValues->Find(name);
        if (!held)
            continue;
        bool allow = true;
        if (OnSetRepeatVal)
            OnSetRepeatVal(name, allow);
        if (!allow)
            break;
        held->Hold();
    }
    FRepeatValues->OnSetRepeatVal = nullptr;
}

void TTableCopy::SaveRepeatValues()
{
    if (!RepeatValStore || !FRepeatValues)
        return;
    for (int i = 0; i < FRepeatValues->Count(); ++i)
        (*FRepeatValues)[i].WriteToStore();
}

void TTableCopy::CopyRecordsInBatch(const QVariant& oldKey)
{
    QStringList keyNames = SplitFieldNames(IndexFieldNames());
    if (keyNames.isEmpty())
        keyNames = SplitFieldNames(IndexName());
    if (keyNames.isEmpty())
        throw Exception(QStringLiteral("System Error: Non of properties IndexFieldNames and IndexName is set"));
    // Example: with old key 5 and the master now on 8, the rows keyed 5 are copied and posted with
    // 8. A list key is compared over as many leading key fields as it has values.
    const QVariantList old = oldKey.typeId() == QMetaType::QVariantList ? oldKey.toList() : QVariantList{oldKey};
    const int k = int(std::min(old.size(), keyNames.size()));
    QList<TField*> keys;
    for (int i = 0; i < k; ++i)
        keys << &FieldByName(keyNames[i]);
    TDataSource* master = MasterSource();
    const QStringList masterNames = SplitFieldNames(MasterFields());
    TDataSet* masterDs = master ? master->DataSet() : nullptr;

    // Detached from the master, the table also reaches the rows of the old key. Controls are off
    // because the cursor jumps between source and copy.
    SetMasterSource(nullptr);
    DisableControls();
    struct Restore {
        TTableCopy& t; TDataSource* m;
        ~Restore() { try { t.SetMasterSource(m); } catch (...) {} t.EnableControls(); }
    };
    Restore restore{*this, master};

    auto sameKey = [&] {
        for (int i = 0; i < k; ++i) {
            QVariant want;
            // An old value that the field cannot convert matches no row, so nothing is copied.
            try { want = keys[i]->Convert(old[i]); } catch (...) { return false; }
            if (keys[i]->Value() != want) return false;
        }
        return true;
    };
    // The source rows must stand together in key order: the cursor goes to the first one, and the
    // loop ends at the first row with another key.
    if (k == 1)
        FindNearest({old[0]});
    else if (!Locate(QStringList(keyNames.mid(0, k)).join(';'), old))
        return;
    while (!Eof() && !IsEmpty() && sameKey()) {
        const TBookmark bm = GetBookmark();
        CopyRecord();
        for (int i = 0; i < k && i < masterNames.size() && masterDs; ++i)
            keys[i]->SetValue(masterDs->FieldByName(masterNames[i]).Value());
        try {
            Post();
        } catch (...) {
            Cancel();
            throw;
        }
        DoAfterCopyInBatch();
        // The cursor has left the source row for the copy, so it returns there before moving on.
        GotoBookmark(bm);
        Next();
    }
}
