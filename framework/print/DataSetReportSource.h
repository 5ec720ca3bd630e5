#pragma once
// A data set as a row source of the report engine (master and detail sources).
#include "platform/report/ReportDataSource.h"

class TDataSet;
class TDataSource;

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

private:
    TDataSet& Ds;
    QString SourceName;
};
