#pragma once
// The "Log" of a window: shows the entries of a log file of one system and part, from a time on.
#include "core/u_Time.h"
#include <QObject>

class QWidget;

class TApplEventsLog : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Directory MEMBER Directory)
    Q_PROPERTY(QString FileName MEMBER FileName)
    Q_PROPERTY(int SystemID MEMBER SystemID)
    Q_PROPERTY(int SubSystemID MEMBER SubSystemID)
public:
    explicit TApplEventsLog(QObject* owner = nullptr) : QObject(owner) {}

    QString Directory;
    QString FileName;
    int SystemID = -1;
    int SubSystemID = -1;

    // Copies the bounds that are set.
    void SetDateRange(const TDateTimeRange& range) { Range.Assign(range); }
    const TDateTimeRange& DateRange() const { return Range; }
    // Shows the viewer modally.
    void Execute(QWidget* parent = nullptr);

private:
    TDateTimeRange Range;
};
