/*
 * Presents a data set to the report engine as rows with numbered fields. Numbers below the field
 * count of the data set are its own fields; higher ones go through RowFields to a second data set.
 * First, Next and Eof work on the first set alone, the second is just read where it stands.
 */
#include "framework/print/DataSetReportSource.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"

TDataSetReportSource::TDataSetReportSource(TDataSet& dataSet, QString name)
    : Ds(dataSet), SourceName(std::move(name))
{
}

TDataSetReportSource::TDataSetReportSource(TDataSource& source)
    : TDataSetReportSource(*source.DataSet(), source.objectName())
{
}

QStringList TDataSetReportSource::FieldNames() const
{
    QStringList names;
    for (int i = 0; i < Ds.FieldCount(); ++i) names << Ds.Fields(i)->FieldName();
    for (int i : RowFields) names << Row->Fields(i)->FieldName();
    return names;
}

void TDataSetReportSource::AddFieldsOf(TDataSet& row)
{
    Row = &row;
    RowFields.clear();
    for (int i = 0; i < row.FieldCount(); ++i)
        if (!Ds.FindField(row.Fields(i)->FieldName())) RowFields << i;
}

const TField* TDataSetReportSource::Field(int field) const
{
    // With 5 own fields and RowFields holding 2 and 4, field 6 gives position 1 and so
    // Row->Fields(4).
    return field < Ds.FieldCount() ? Ds.Fields(field) : Row->Fields(RowFields[field - Ds.FieldCount()]);
}

void TDataSetReportSource::First()
{
    if (!Ds.Active()) Ds.Open();
    Ds.First();
}

void TDataSetReportSource::Next() { Ds.Next(); }

bool TDataSetReportSource::Eof() const { return !Ds.Active() || Ds.Eof(); }

QVariant TDataSetReportSource::Value(int field) const
{
    const TField* f = Field(field);
    // Row is touched only for a field that isn't from Ds, so it may stay null until AddFieldsOf is
    // called. A closed or empty Row gives an invalid QVariant.
    if (f->DataSet() != &Ds && (!Row->Active() || Row->IsEmpty())) return {};
    // A display-text handler (times as "h:mm", codes as names) is what the user sees.
    if (f->OnGetText) return f->DisplayText();
    return f->Value();
}

// Skips the display text that Value prefers, because a total needs the stored value and not a text
// such as "9:30".
QVariant TDataSetReportSource::SumValue(int field) const
{
    const TField* f = Field(field);
    if (f->DataSet() != &Ds && (!Row->Active() || Row->IsEmpty())) return {};
    return f->Value();
}
