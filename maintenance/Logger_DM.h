#pragma once
// Entries of an event log for the viewer, filtered by system number, part number and time.
#include "core/u_Time.h"
#include <QObject>

class TDataSource;
class TMemoryDataSet;

class TDM_Logger : public QObject {
    Q_OBJECT
public:
    explicit TDM_Logger(QObject* owner = nullptr);

    // StartTime, Type (shown as "Info", "Varování", "Chyba"), Text (255), Id, SubSystemId.
    TMemoryDataSet* T_Logger = nullptr;
    TDataSource* DS_Logger = nullptr;

    // Folder and name of the log file.
    QString DatabaseName;
    QString TableName;
    // -1: no filter.
    int SystemNumber = -1;
    int PartNumber = -1;
    TDateTimeRange& DateRange() { return Range; }

    // Reads the file; only entries that pass the filter are shown. The rows are read-only.
    void Open();
    void Close();

    // The type text of an entry; other numbers give none.
    static QString TypeText(int type);

private:
    TDateTimeRange Range;
};

