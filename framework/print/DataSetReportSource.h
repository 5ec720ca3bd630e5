#pragma once
// A data set as a row source of the report engine (master and detail sources).
#include "platform/report/ReportDataSource.h"

class TDataSet;
class TDataSource;
class TField;

class TDataSetReportSource : public TReportDataSource {
public:
    // name: the data source's name; detail bands are named "repd" + name.
    TDataSetReportSource(TDataSet& dataSet, QString name);
    // The data source's object name and its data set.
    explicit TDataSetReportSource(TDataSource& source);

    QString Name() const override { return SourceName; }
    QStringList FieldNames() const override;
    void First() override;
    void Next() override;
    bool Eof() const override;
    QVariant Value(int field) const override;
    QVariant SumValue(int field) const override;

    // The fields of `row` that the data set lacks come after its own, read from row's current
    // row: a list's stored table, which follows the list's row while a document prints.
    void AddFieldsOf(TDataSet& row);

private:
    const TField* Field(int field) const;
    TDataSet& Ds;
    QString SourceName;
    TDataSet* Row = nullptr;
    QList<int> RowFields; // Row's fields after Ds's own
};
