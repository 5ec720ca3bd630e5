#pragma once
#include "platform/Exception.h"
// The search condition set: a tree of named conditions and lists with Active and Negation
// flags, the walker that visits it, and the bases of its consumers and of its store.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Error of the search-condition machinery; carries the user text.
class ESearchError : public Exception {
public:
    using Exception::Exception;
};

class EInvalidElement : public ESearchError {
public:
    using ESearchError::ESearchError;
};

namespace SearchText {
inline const char* const NoStore = "Není nastavena komponenta CondtionStore";
inline const char* const NotSupported = "Funkčnost není podporována třídou TSearchCondSQLAdaptor";
inline const char* const InvalidElement = "Podmínka s ID %1 není požadovaného typu";
inline const char* const TableNotFound = "Nepodařilo se nalézt objekt TTable s názvem %1 pro tabulku %2";
inline const char* const FieldNotFound = "Pole '%1' nebylo nalezeno";
inline const char* const BadValue = "Pole %1 nemá korektní hodnotu";
inline const char* const NoMasterTable = "Není zadána MASTER tabulka (ftblMainTable)";
inline const char* const NoConditionTable = "Není zadána tabulka podmínky (tblTable)";
inline const char* const NoOperator = "Není zadáno znaménko (sgSign)";
} // namespace SearchText

// Identity of a field: the table object's component name, the table name ("PlKn.DB")
// and the field name.
struct TFieldIdent {
    QString ComponentName;
    QString TableName;
    QString FieldName;
    bool operator==(const TFieldIdent&) const = default;
};

class TSearchElement {
public:
    virtual ~TSearchElement() = default;
    bool Active = false;
    bool Negation = false;
};

class TSearchCondition : public TSearchElement {
public:
    int Operator = 0;   // 0 equal/like, 1 <>, 2 >, 3 <, 4 >=, 5 <=
    QString Value;      // empty = no value
    TFieldIdent FieldA;
    TFieldIdent FieldB; // the side the SQL adaptor compares
};

class TSearchElementList : public TSearchElement {
public:
    using Entry = std::pair<QString, std::unique_ptr<TSearchElement>>;

    bool Conjunction = false;  // true: AND, false: OR
    bool AutoCreate = true;

    // Missing name: created when AutoCreate is on, else nullptr. A name that holds the
    // other kind of element raises EInvalidElement.
    TSearchCondition* FindCondition(const QString& name);
    TSearchElementList* FindList(const QString& name);
    // As above, but a missing element is always created.
    TSearchCondition* GetCondition(const QString& name);
    TSearchElementList* GetList(const QString& name);

    TSearchElement* Find(const QString& name) const;
    void ForEach(const std::function<void(TSearchElement&, const QString&)>& fn) const;
    int ActiveCount() const;
    int Count() const { return int(Items.size()); }
    const std::vector<Entry>& Children() const { return Items; }
    void Clear() { Items.clear(); }

private:
    template <class T> T* Lookup(const QString& name, bool create);
    std::vector<Entry> Items;
};

class TSearchCondStore;

class TSearchConditions : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)
    Q_PROPERTY(int ObjectID MEMBER ObjectID)
    Q_PROPERTY(QString RootIndex MEMBER RootIndex)
    Q_PROPERTY(bool AutoCreate READ GetAutoCreate WRITE SetAutoCreate)
public:
    explicit TSearchConditions(QObject* owner = nullptr) : QObject(owner) {}

    int ObjectID = 0;
    QString RootIndex;
    TSearchCondStore* SearchCondStore = nullptr;

    bool GetActive() const { return Root.Active; }
    void SetActive(bool on) { Root.Active = on; }
    bool GetAutoCreate() const { return Root.AutoCreate; }
    void SetAutoCreate(bool on) { Root.AutoCreate = on; }

    TSearchElementList& RootList() { return Root; }
    const TSearchElementList& RootList() const { return Root; }
    void Clear() { Root.Clear(); }
    TSearchCondition* FindCondition(const QString& name) { return Root.FindCondition(name); }
    TSearchElementList* FindList(const QString& name) { return Root.FindList(name); }

    void SaveToStore();
    void LoadFromStore();

private:
    TSearchElementList Root;
};

// Walks a condition set in order, firing four events.
class TSearchCondEngine : public QObject {
    Q_OBJECT
public:
    explicit TSearchCondEngine(QObject* owner = nullptr) : QObject(owner) {}

    TSearchConditions* SearchConditions = nullptr;
    std::function<void(TSearchCondEngine&, int level)> OnStartElementListLevel;
    std::function<void(TSearchCondEngine&, int level)> OnEndElementListLevel;
    std::function<void(TSearchCondEngine&, TSearchElementList&, const QString&)> OnProcessElementList;
    std::function<void(TSearchCondEngine&, TSearchCondition&, const QString&)> OnProcessCondition;

    void Execute();

    int Level() const { return FLevel; }
    TSearchElement* CurrentElement() const { return Current; }
    const QString& CurrentName() const { return FCurrentName; }
    TSearchElementList* ParentList() const { return Parent; }
    const QString& ParentName() const { return FParentName; }
    // The root's Active AND the Active of every list on the path.
    bool EffectiveActive() const { return FActive; }

private:
    void WalkList(TSearchElementList& list);
    int FLevel = 0;
    TSearchElement* Current = nullptr;
    QString FCurrentName;
    TSearchElementList* Parent = nullptr;
    QString FParentName;
    bool FActive = false;
};

// Base of the consumers of a condition set.
class TSearchCondAdapt : public QObject {
    Q_OBJECT
public:
    explicit TSearchCondAdapt(QObject* owner = nullptr) : QObject(owner) {}
    TSearchConditions* GetSearchConditions() const { return FSearchConditions; }
    virtual void SetSearchConditions(TSearchConditions* sc) { FSearchConditions = sc; }
    virtual void Execute() = 0;
protected:
    TSearchConditions* FSearchConditions = nullptr;
};

// The abstract store of condition sets.
class TSearchCondStore : public QObject {
    Q_OBJECT
public:
    explicit TSearchCondStore(QObject* owner = nullptr) : QObject(owner) {}
    virtual void SaveConditions(TSearchConditions& sc) = 0;
    virtual void LoadConditions(TSearchConditions& sc) = 0;
    virtual void DeleteConditions(const QString& rootIndex, int objectId) = 0;
    virtual bool ConditionsExist(const QString& rootIndex, int objectId) = 0;
    virtual void CreateTables() = 0;
};
