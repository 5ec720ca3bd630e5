#include "framework/print/DataSetReportSource.h"
#include "platform/data/DataSource.h"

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
    return names;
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
    const TField* f = Ds.Fields(field);
    // A display-text handler (times as "h:mm", codes as names) is what the user sees.
    if (f->OnGetText) return f->DisplayText();
    return f->Value();
}

QVariant TDataSetReportSource::SumValue(int field) const { return Ds.Fields(field)->Value(); }
