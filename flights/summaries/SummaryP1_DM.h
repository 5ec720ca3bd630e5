#pragma once
// Summary pattern 1 ("Vzor 1"): three blocks of up to six member counts from the persons
// list, one block of up to eight flight totals (starts and time) from one flight book and
// four free title and value pairs.
#include "flights/summaries/Summary_DM.h"

class TDM_SummaryP1 : public TDM_Summary {
    Q_OBJECT
public:
    explicit TDM_SummaryP1(QObject* owner = nullptr);

    TTableCopy *T_PRLide1, *T_PRLide2, *T_PRLide3, *T_PRLety, *T_PRVolne;
    TDataSource *DS_PRLide1, *DS_PRLide2, *DS_PRLide3, *DS_PRLety, *DS_PRVolne;
    TSummaryValueDefs ValueDefs;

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
    void AfterEdit() override;
    void AfterPost() override;
    void CancelRecord() override;
    // Enters every value cell into the definitions; manual without a stored condition.
    void RegisterValueFields();
    QList<TTableCopy*> PersonViews() const { return {T_PRLide1, T_PRLide2, T_PRLide3}; }

protected:
    void EditCellRows() override;
    void WritePrintRows(int summaryId, const std::function<void(const QString&, const QString&, const QString&,
                                                                const QVariant&, const QVariant&)>& row) override;

private:
    void PositionRows(bool insert);
};
