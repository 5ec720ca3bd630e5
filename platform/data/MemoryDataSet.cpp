/*
 * Fills and empties a data set with no table behind it. Every row, posted or copied in by
 * LoadFromDataSet, goes through InternalPost, which numbers its AutoInc fields and sets its id.
 * InternalOpen and EmptyTable put the counter back to zero, so numbering begins at 1 again.
 */
#include "platform/data/MemoryDataSet.h"
#include "platform/data/DbExceptions.h"

void TMemoryDataSet::InternalOpen()
{
    if (FieldCount() == 0)
        DatabaseError(QStringLiteral("%1: no fields defined").arg(objectName()));
    AutoInc = 0;
}

void TMemoryDataSet::InternalPost(TRecord& record, bool inserting)
{
    for (int i = 0; i < DataFieldCount(); ++i) {
        TField* f = DataField(i);
        if (f->DataType() != TFieldType::AutoInc)
            continue;
        QVariant& v = record.Values[size_t(i)];
        // With the counter at 3, a new row without a value gets 4; a row carrying 10 moves the
        // counter to 10, and one carrying 2 leaves it alone.
        if (inserting && v.isNull())
            v = qint64(++AutoInc);
        else if (!v.isNull())
            AutoInc = std::max<int64_t>(AutoInc, v.toLongLong());
    }
    if (inserting)
        record.Id = int64_t(record.Serial);
}

void TMemoryDataSet::EmptyTable()
{
    CheckActive();
    Cancel();
    Records().clear();
    AutoInc = 0;
    Resync();
    DataEvent(deDataSetChange);
}

void TMemoryDataSet::LoadFromDataSet(TDataSet& source)
{
    if (!Active())
        Open();
    source.DisableControls();
    DisableControls();
    // Turns the controls of both sets on again even when a conversion below throws.
    struct Restore { TDataSet& a; TDataSet& b; ~Restore() { a.EnableControls(); b.EnableControls(); } } r{source, *this};
    const TBookmark bm = source.GetBookmark();
    for (source.First(); !source.Eof(); source.Next()) {
        TRecord rec = MakeRecord();
        for (int i = 0; i < DataFieldCount(); ++i)
            if (TField* f = source.FindField(DataField(i)->FieldName()))
                rec.Values[size_t(i)] = DataField(i)->Convert(f->Value());
        InternalPost(rec, true);
        Records().push_back(std::move(rec));
    }
    if (!bm.isEmpty())
        source.GotoBookmark(bm);
    Resync();
    First();
}
