#pragma once
// The event log's viewer window: one grid over the entries of a log module.
#include <QDialog>

class TDM_Logger;
class TDrawDBGrid;

class TLoggerView : public QDialog {
    Q_OBJECT
public:
    explicit TLoggerView(TDM_Logger& module, QWidget* parent = nullptr);
    TDrawDBGrid* dgrLog = nullptr;
};
