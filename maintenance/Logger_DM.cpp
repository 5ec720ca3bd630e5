/*
 * Loads a log file into a data set in memory, newest entry first, for a grid to show. The
 * constructor sets up the fields and their captions once; Open reads the file again at each call
 * with the filter values of that moment. A change to the folder, the name or a filter therefore
 * shows only after the next Open.
 */
#include "maintenance/Logger_DM.h"
#include "core/Konstanty.h"
#include "maintenance/logger_u.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemoryDataSet.h"
#include <QDir>

TDM_Logger::TDM_Logger(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_Logger"));
    T_Logger = new TMemoryDataSet(this, QStringLiteral("T_Logger"));
    T_Logger->AddFields({DateTimeField(QStringLiteral("StartTime")), SmallIntField(QStringLiteral("Type")),
                         StringField(QStringLiteral("Text"), 255), IntegerField(QStringLiteral("Id")),
                         SmallIntField(QStringLiteral("SubSystemId"))});
    const struct { const char* Field; const char* Label; int Width; } labels[] = {
        {"StartTime", "Datum a čas", 18}, {"Type", "Typ", 8}, {"Text", "Text", 70},
        {"Id", "ID systému", 10}, {"SubSystemId", "ID části", 8}};
    for (const auto& l : labels) {
        TField& f = T_Logger->FieldByName(QString::fromLatin1(l.Field));
        f.SetDisplayLabel(QString::fromUtf8(l.Label));
        f.SetDisplayWidth(l.Width);
    }
    // Changes only what is displayed: the field keeps its number, and a null or an unknown type
    // shows as empty text.
    T_Logger->FieldByName(QStringLiteral("Type")).OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : TypeText(f.AsInteger());
    };
    DS_Logger = new TDataSource(this, T_Logger);
    DS_Logger->setObjectName(QStringLiteral("DS_Logger"));
}

QString TDM_Logger::TypeText(int type)
{
    switch (type) {
    case ltInfo: return QString::fromUtf8(SLogTypeInfo);
    case ltWarning: return QString::fromUtf8(SLogTypeWarning);
    case ltError: return QString::fromUtf8(SLogTypeError);
    default: return QString();
    }
}

void TDM_Logger::Open()
{
    Close();
    // The previous Open left the data set read-only, which has to be lifted before rows can be
    // appended again.
    T_Logger->SetReadOnly(false);
    T_Logger->Open();
    // All the conditions must hold, and both ends of the time range are included. With
    // SystemNumber -1 and PartNumber 10, the entries of part 10 pass whatever their system number.
    const auto passes = [this](const TLogEntry& e) {
        return (SystemNumber == -1 || e.Id == SystemNumber) && (PartNumber == -1 || e.SubSystemId == PartNumber)
               && (!Range.HasMinimum() || e.StartTime >= Range.Minimum())
               && (!Range.HasMaximum() || e.StartTime <= Range.Maximum());
    };
    // Keeps attached controls from following every appended row; they are enabled again once the
    // cursor stands on the first one.
    T_Logger->DisableControls();
    // newest first: the last operation heads the list
    const QList<TLogEntry> entries = ReadLogFile(QDir(DatabaseName).filePath(TableName));
    // The order comes from walking the file backwards, not from sorting by StartTime, so it relies
    // on entries being written in order of time.
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const TLogEntry& e = *it;
        if (!passes(e))
            continue;
        T_Logger->Append();
        T_Logger->FieldByName(QStringLiteral("StartTime")).SetAsDateTime(e.StartTime);
        T_Logger->FieldByName(QStringLiteral("Type")).SetAsInteger(e.Type);
        // Cut to the size of the field: a text of 300 characters loses its last 45 in the viewer,
        // while the file keeps them.
        T_Logger->FieldByName(QStringLiteral("Text")).SetAsString(e.Text.left(255));
        T_Logger->FieldByName(QStringLiteral("Id")).SetAsInteger(e.Id);
        T_Logger->FieldByName(QStringLiteral("SubSystemId")).SetAsInteger(e.SubSystemId);
        T_Logger->Post();
    }
    // Appending leaves the cursor on the oldest entry, so it is moved back to the newest before
    // the controls see the rows.
    T_Logger->First();
    T_Logger->EnableControls();
    T_Logger->SetReadOnly(true);
}

void TDM_Logger::Close() { T_Logger->Close(); }
