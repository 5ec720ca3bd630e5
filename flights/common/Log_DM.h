#pragma once
// The base of every log built on request into a temporary table of "Temp" (board logs,
// aircraft books, pilot logs): the preparation statement runs on the module's database and
// either fills the table itself (executing mode) or has its answer saved as the table; the
// list query then reads that table (written ":Temp:Name", the module's database stays the year's). Minutes fields show "h:mm", or plain numbers while
// printing needs them so. A log is also a data source of the web export.
#include "core/u_Time.h"
#include "framework/Read_DM.h"
#include <functional>

class TQuery;

class TDM_Log : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_Log(QObject* owner = nullptr);

    // The preparation statement (designed on "data"); parameters beginning "INDX" take the
    // subject, "DateFrom"/"DateTo" the range.
    TQuery* Q_Prepare;

    QString Subject;       // the aircraft's registration or the pilot's account
    QString CaptionText;   // the text after the log's title
    QString ReportName;    // set by each descendant
    QString TableName;     // the temporary table the preparation fills
    bool ExecutePrepare = false; // the statement fills the table itself
    int64_t PreparedCount = 0;
    bool Cumulative = false;

    // Web export: handed the preparation query and the table name instead of saving the answer.
    std::function<void(TQuery& query, const QString& tableName)> OnDataset;

    QString GetCaption() override { return CaptionText; }
    QString GetListReportName() override { return ReportName; }

    virtual void AfterOpenLog() {}
    // Stores subject and caption, runs the preparation; the list query is not opened.
    virtual void Prepare(const QString& subject, const QString& caption);
    virtual void AfterPrepare() {}
    virtual void BeforePrepare() {}
    // Prints the list report with the window caption as the one parameter.
    virtual void PrintLog();

    void SetDateRange(const TDateTimeRange& range);
    TDateTimeRange DateRange() const { return Range; }
    void SetCumulative(bool on) { Cumulative = on; }
    // Minutes fields of the list query ("h:mm", empty for null; numbers while plain).
    void AddMinutesField(const QString& fieldName);
    void SetPlainMinutes(bool on) { PlainMinutes = on; }
    bool IsPlainMinutes() const { return PlainMinutes; }
    // Opens the list query on the temporary table (after Prepare) and runs AfterOpenLog.
    void OpenLog();

    void BeforePrint() override { SetPlainMinutes(true); }
    void AfterPrint() override { SetPlainMinutes(false); }

protected:
    TDateTimeRange Range;
    bool PlainMinutes = false;
};

// The text of minutes as "h:mm" (sign on the hours), or as the number while plain.
QString LogMinutesText(const QVariant& minutes, bool plain);

// The log's work table (its date) as the condition master of the list, so that the
// filter's condition names the table the list reads under the given alias.
TTable* NewLogConditionTable(TDM_Read& log, const QString& tableName, const QString& alias = QStringLiteral("L"));
