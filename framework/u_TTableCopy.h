#pragma once
// The table of editable modules: record copy, batch copy of detail rows, repeat values.
#include "platform/data/DBTables.h"
#include "platform/data/DbExceptions.h"
#include <memory>
#include <vector>

class TVariableStore;

// Field names kept in upper case.
class TFieldList {
public:
    virtual ~TFieldList() = default;
    // Trims and stores the name in upper case; an empty name is ignored (answer -1).
    int Add(const QString& name);
    void Insert(int index, const QString& name);
    virtual void CheckFieldName(const QString& name) { Q_UNUSED(name); }
    static QString ConvertFieldField(const QString& name) { return name.toUpper(); }
    bool Contains(const QString& name) const { return Strings.contains(name.trimmed().toUpper()); }
    int Count() const { return int(Strings.size()); }
    const QString& operator[](int i) const { return Strings[i]; }
    void Clear() { Strings.clear(); }
    // Copies the entries of another list (none: nothing happens).
    void Assign(const TFieldList* other) { if (other) Strings = other->Strings; }
    const QStringList& List() const { return Strings; }
private:
    QStringList Strings;
};

// The held value of one field.
class TStoreField {
public:
    TStoreField(TField* field, TVariableStore* store);
    TField* Field;
    QString TableName;   // up to the first "."
    QString StoreKey;    // table name, "_", field name
    QVariant Value;
    bool Null = true;
    bool Present = false;
    TVariableStore* Store;
    void Hold();         // takes the field's current value
    void PutBack();      // writes the held value into the field
    void ReadFromStore();
    void WriteToStore();
};

using TSetRepeatValEvent = std::function<void(const QString& fieldName, bool& allowChange)>;

// Held values by upper-case field name; owns them.
class TStoreFieldList {
public:
    void Add(std::unique_ptr<TStoreField> f);
    TStoreField* Find(const QString& name) const;
    int Count() const { return int(Items.size()); }
    TStoreField& operator[](int i) const { return *Items[size_t(i)]; }
    TSetRepeatValEvent OnSetRepeatVal;
private:
    std::vector<std::unique_ptr<TStoreField>> Items;
    QStringList Names;
};

class TNoRecordException : public Exception {
public:
    TNoRecordException() : Exception(QStringLiteral("System Error: No records in table")) {}
};

class TTableCopy : public TTable {
    Q_OBJECT
public:
    explicit TTableCopy(QObject* owner = nullptr, const QString& name = {}, const QString& tableName = {});
    ~TTableCopy() override;

    QString LogicalName;
    TFieldList& NullFields() { return FNullFields; }
    void SetNullFields(const TFieldList* list) { FNullFields.Assign(list); }
    TFieldList& RepeatValFields() { return FRepeatValFields; }
    void SetRepeatValFields(const TFieldList* list) { FRepeatValFields.Assign(list); }
    TSetRepeatValEvent OnSetRepeatVal;
    TVariableStore* RepeatValStore = nullptr;
    TDataSetNotifyEvent BeforeCopy, AfterCopy, AfterCopyInBatch;

    QString strIndFieldValues() const { return GetstrIndFieldValues(); }
    QString GetstrIndFieldValues() const;

    void CopyRecord();
    // Copies every row of the old key (one value or a list) to the master's current key.
    void CopyRecordsInBatch(const QVariant& oldKey);
    void RememberRepeatValues();
    void SaveRepeatValues();
    void ApplyStoredValues();
    const TStoreFieldList* RepeatValues() const { return FRepeatValues.get(); }

protected:
    void DoAfterOpen() override;
    void DoBeforeClose() override;
    void DoOnNewRecord() override;
    void DoAfterPost() override { TTable::DoAfterPost(); }
    void DoAfterEdit() override { TTable::DoAfterEdit(); }
    void DoAfterCancel() override { TTable::DoAfterCancel(); }
    virtual void DoBeforeCopy() { if (BeforeCopy) BeforeCopy(*this); }
    virtual void DoAfterCopy() { if (AfterCopy) AfterCopy(*this); }
    virtual void DoAfterCopyInBatch() { if (AfterCopyInBatch) AfterCopyInBatch(*this); }

private:
    TFieldList FNullFields;
    TFieldList FRepeatValFields;
    std::vector<std::unique_ptr<TStoreField>> CopyValues; // by field position
    std::unique_ptr<TStoreFieldList> FRepeatValues;
    bool Copying = false;
};
