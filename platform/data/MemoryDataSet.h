#pragma once
// A data set whose rows live only in memory; they are dropped when it closes.
#include "platform/data/DataSet.h"

class TMemoryDataSet : public TDataSet {
    Q_OBJECT
public:
    using TDataSet::TDataSet;
    void EmptyTable();
    // Appends every row of another data set (fields of equal names).
    void LoadFromDataSet(TDataSet& source);
    // A row id generator for AutoInc fields.
    int64_t LastAutoInc() const { return AutoInc; }

protected:
    void InternalOpen() override;
    void InternalPost(TRecord& record, bool inserting) override;
    void InternalDelete(const TRecord& record) override { Q_UNUSED(record); }
private:
    int64_t AutoInc = 0;
};
