#pragma once
// The condition store on the tables PRPodmElement (one row per element of a tree) and
// PRPodm (the comparison of each condition element).
#include "framework/search/SearchConditions.h"

class TTableCopy;
struct TSearchCondRows;
namespace engine { class Engine; }

class TDM_SearchCondStoreBDE : public TSearchCondStore {
    Q_OBJECT
public:
    explicit TDM_SearchCondStoreBDE(QObject* owner = nullptr);
    ~TDM_SearchCondStoreBDE() override;

    TTableCopy* T_SearchElements = nullptr;
    TTableCopy* T_SearchConditions = nullptr;

    QString DatabaseName() const;
    // Closes open tables, changes both, and reopens them.
    void SetDatabaseName(const QString& name);
    void SetEngine(engine::Engine* e);
    QString ElementsTableName() const;
    void SetElementsTableName(const QString& name);
    QString ConditionsTableName() const;
    void SetConditionsTableName(const QString& name);

    // Replaces the stored tree in one transaction (or inside the caller's transaction).
    void SaveConditions(TSearchConditions& sc) override;
    void LoadConditions(TSearchConditions& sc) override;
    void DeleteConditions(const QString& rootIndex, int objectId) override;
    bool ConditionsExist(const QString& rootIndex, int objectId) override;
    void CreateTables() override;

    // The stored rows of one tree.
    TSearchCondRows ReadRows(const QString& rootIndex, int objectId);

private:
    void DeleteRows(const QString& rootIndex, int objectId);
    template <class F> void InTransaction(F&& work);
};

// Creates the two store tables in a database (new data set, new year).
void CreateSearchCondTables(const QString& databaseName, engine::Engine* eng = nullptr);
