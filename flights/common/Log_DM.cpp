/*
 * Builds a log in two stages: Prepare runs Q_Prepare to fill a temporary table, then OpenLog
 * points Q_Read at that table and opens it. The date range has to be set before Prepare, since it
 * goes into the statement's parameters. Descendants hook in before and after the preparation and
 * after the opening.
 */
#include "flights/common/Log_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "framework/DataUtils.h"
#include "framework/Waiting_f.h"
#include "framework/search/SearchCondSQLAdapt.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"

TDM_Log::TDM_Log(QObject* owner) : TDM_Read(owner)
{
    Q_Prepare = new TQuery(this);
    Q_Prepare->setObjectName(QStringLiteral("Q_Prepare"));
    Q_Prepare->SetDatabaseName(QStringLiteral("data"));
}

QString LogMinutesText(const QVariant& minutes, bool plain)
{
    if (minutes.isNull()) return {};
    // 125 minutes give "125" when plain and "2:05" otherwise.
    return plain ? QString::number(minutes.toLongLong()) : MinutesToTimeText(int(minutes.toLongLong()));
}

void TDM_Log::AddMinutesField(const QString& fieldName)
{
    // PlainMinutes is looked up on each call, so switching it around printing needs no new
    // handler.
    Q_Read->FieldByName(fieldName).OnGetText = [this](TField& f, QString& text, bool) {
        text = LogMinutesText(f.IsNull() ? QVariant() : QVariant(f.AsInteger()), PlainMinutes);
    };
}

void TDM_Log::SetDateRange(const TDateTimeRange& range)
{
    Range = TDateTimeRange();
    Range.Assign(range);
    if (Range.HasMaximum()) SetParamsByPrefix(*Q_Prepare, QStringLiteral("DateTo"), Range.Maximum().date());
    if (Range.HasMinimum()) SetParamsByPrefix(*Q_Prepare, QStringLiteral("DateFrom"), Range.Minimum().date());
}

void TDM_Log::Prepare(const QString& subject, const QString& caption)
{
    Subject = subject;
    CaptionText = caption;
    BeforePrepare();
    TfrmWaiting* w = GetWaitingForm();
    // The destructor gives the waiting form back even when the preparation throws.
    struct TRelease { ~TRelease() { ReleaseWaitingForm(); } } release;
    w->Start(1, QString::fromUtf8(SPilotLogProgress));
    Q_Read->Close();
    Q_Prepare->SetEngine(Engine);
    Q_Prepare->SetDatabaseName(ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : ModuleDatabaseName);
    TParams& params = Q_Prepare->Params();
    // Matching by prefix lets a statement use the subject several times, for example as INDX1 and
    // indx2.
    for (int i = 0; i < params.Count(); ++i)
        if (params[i].Name.startsWith(QLatin1String("INDX"), Qt::CaseInsensitive)) params[i].SetAsString(subject);
    // Executing mode wins over OnDataset. When OnDataset takes the query, PreparedCount keeps its
    // former value.
    if (ExecutePrepare) {
        Q_Prepare->ExecSQL();
        PreparedCount = Q_Prepare->RowsAffected();
    } else if (OnDataset) {
        OnDataset(*Q_Prepare, TableName);
    } else {
        PreparedCount = Q_Prepare->SaveAnswer(QStringLiteral(":Temp:") + TableName);
    }
    w->SetPosition(1);
    AfterPrepare();
}

void TDM_Log::OpenLog()
{
    PrepareRead(true);
    // read on the temporary database's own connection, which made the table just now
    Q_Read->Close();
    Q_Read->SetDatabaseName(QStringLiteral("Temp"));
    Q_Read->ReopenWithSQL(true);
    AfterOpenLog();
}

void TDM_Log::PrintLog()
{
    const QStringList params = {GetCaption()};
    Print(GetListReportName(), true, &params);
}

TTable* NewLogConditionTable(TDM_Read& log, const QString& tableName, const QString& alias)
{
    auto* t = new TTable(&log, QStringLiteral("T_") + tableName, tableName);
    t->SetDatabaseName(QStringLiteral("Temp"));
    t->AddFields({DateField("Datum")});
    log.Q_Read->SetConditionMaster(t);
    // The former lookup is kept and still answers for components other than this table.
    const auto ownTables = log.ScSQLA_Read->FindTable;
    // Shared ownership keeps the returned pointer valid after the lambda ends; the next lookup of
    // this table overwrites the contents.
    auto aliased = std::make_shared<TSqlTable>();
    log.ScSQLA_Read->FindTable = [ownTables, aliased, t, alias](const QString& component, const QString& table) -> const TSqlTable* {
        if (component != t->objectName()) return ownTables ? ownTables(component, table) : nullptr;
        *aliased = SqlTableOf(*t);
        // The fields get the list query's alias, so with "L" a condition on Datum refers to L and
        // not to the work table's own name.
        for (TSqlField& f : aliased->Fields) f.Info = TFieldInfo{alias, true};
        return aliased.get();
    };
    return t;
}
