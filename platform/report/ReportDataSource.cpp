/*
 * Steps through rows in memory, optionally filtered by a master source. First() reads the master's
 * key and Next() goes on with that stored key, so First() must run again whenever the master
 * moves. The master is kept as a plain pointer and must outlive the link.
 */
#include "platform/report/ReportDataSource.h"

TMemoryDataSource::TMemoryDataSource(QString name, QStringList fields)
    : SourceName(std::move(name)), Fields(std::move(fields))
{
}

void TMemoryDataSource::AddRow(QList<QVariant> row)
{
    row.resize(Fields.size());
    Rows.append(std::move(row));
}

void TMemoryDataSource::SetMasterLink(const TReportDataSource* master, const QString& masterField,
                                      const QString& detailField)
{
    Master = master;
    // An unknown field name gives -1, and First() then shows no rows.
    MasterField = int(master->FieldNames().indexOf(masterField));
    DetailField = int(Fields.indexOf(detailField));
}

void TMemoryDataSource::SkipUnlinked()
{
    if (!Master) return;
    while (Pos < Rows.size() && Rows[Pos][DetailField] != Key)
        ++Pos;
}

void TMemoryDataSource::First()
{
    Pos = 0;
    if (Master) {
        if (MasterField < 0 || DetailField < 0 || Master->Eof()) { Pos = Rows.size(); return; }
        Key = Master->Value(MasterField);
    }
    SkipUnlinked();
}

void TMemoryDataSource::Next()
{
    if (Pos < Rows.size()) ++Pos;
    SkipUnlinked();
}

QVariant TMemoryDataSource::Value(int field) const
{
    if (Pos >= Rows.size() || field < 0 || field >= Fields.size()) return {};
    return Rows[Pos][field];
}
