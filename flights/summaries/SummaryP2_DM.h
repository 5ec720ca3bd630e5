#pragma once
// Summary pattern 2 ("Vzor 2"): a free list of flight-time items, each typed or computed
// from its own condition over the motor or the glider book, the total of the items marked
// "Do součtu", and an aircraft identification block.
#include "flights/summaries/Summary_DM.h"

class TQuery;

class TDM_SummaryP2 : public TDM_Summary {
    Q_OBJECT
public:
    explicit TDM_SummaryP2(QObject* owner = nullptr);

    TTableCopy *T_PRLetyPol, *T_PRLetadla;
    TDataSource *DS_PRLetyPol, *DS_PRLetadla, *DS_PRLetPolSum;
    TQuery* Q_PRLetPolSum;

    TDataDlgClass GetDataDlgClass() override;
    void ForEachValueField(const TFltFieldProcessEvts& events) override;
    void ForEachValueFieldOf(TTableCopy& table, const TFltFieldProcessEvts& events);
    QString GetConditionKey(TTableCopy& table, const QString& field) override;
    bool IsValueField(const QString& field) const override;
    bool IsCellManual(TTableCopy& table, const QString& field) override;
    void SetCellManual(TTableCopy& table, const QString& field, bool manual) override;
    QStringList CellKeys(engine::Database& db, int summaryId) override;
    QChar CellSource(TTableCopy& table, const QString& field) override;
    void BeginCellGroup(int group) override;
    void AfterInsert() override;
    void PostAircraftRow();
    void AfterEdit() override;
    void OpenDetails(bool enable) override;
    void CloseDetails(bool disable) override;
    // The total of the counted items, read again.
    void ReopenTotal();
    // An item's dialog: the item is posted (a manual item loses its condition) and the total read again.
    void PostItem();
    void DeleteItem();

protected:
    void EditCellRows() override;
    void WritePrintRows(int summaryId, const std::function<void(const QString&, const QString&, const QString&,
                                                                const QVariant&, const QVariant&)>& row) override;

private:
    void ItemNewRecord();
};
