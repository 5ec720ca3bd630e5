#pragma once
// What the report engine reads its rows from. A detail source is positioned by
// First() on the rows of the current master row.
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class TReportDataSource {
public:
    virtual ~TReportDataSource() = default;
    virtual QString Name() const = 0;
    virtual QStringList FieldNames() const = 0;
    virtual void First() = 0;
    virtual void Next() = 0;
    virtual bool Eof() const = 0;
    // Value of the field at FieldNames().indexOf(...) in the current row.
    virtual QVariant Value(int field) const = 0;
    // The stored value that sums and counts add up (Value may be a display text).
    virtual QVariant SumValue(int field) const { return Value(field); }
};

// Rows held in memory; with a master link it shows only the rows whose detail
// field equals the master's current value of the master field.
class TMemoryDataSource : public TReportDataSource {
public:
    TMemoryDataSource(QString name, QStringList fields);
    void AddRow(QList<QVariant> row);
    void SetMasterLink(const TReportDataSource* master, const QString& masterField,
                       const QString& detailField);

    QString Name() const override { return SourceName; }
    QStringList FieldNames() const override { return Fields; }
    void First() override;
    void Next() override;
    bool Eof() const override { return Pos >= Rows.size(); }
    QVariant Value(int field) const override;

private:
    void SkipUnlinked();
    QString SourceName;
    QStringList Fields;
    QList<QList<QVariant>> Rows;
    qsizetype Pos = 0;
    const TReportDataSource* Master = nullptr;
    int MasterField = -1, DetailField = -1;
    QVariant Key;
};
