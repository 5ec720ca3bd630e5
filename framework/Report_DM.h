#pragma once
// The base of report jobs: what a list module hands its rows to (printing, mailing,
// selection tables). The list module's PrintReport drives a job: SetDataModule,
// SetParameters, then Execute; ProcessRecord handles the module's current row.
#include <QObject>
#include <QStringList>

class TDM_Read;

class TDM_Report : public QObject {
    Q_OBJECT
public:
    explicit TDM_Report(QObject* owner = nullptr);

    // The list module the job works for (not owned).
    TDM_Read* DataModule() const { return ReadModule; }

    // Report parameters ("Name=Value"); none: nothing.
    virtual void SetParameters(const QStringList* parameters) { Q_UNUSED(parameters); }
    // Remembers the module; descendants bind their sources to it.
    virtual void SetDataModule(TDM_Read* module);
    // Runs the job over the module's rows: print, send, copy.
    virtual void Execute(const QString& reportName, bool list) = 0;
    virtual void ProcessRecord(const QString& argument) = 0;

protected:
    TDM_Read* ReadModule = nullptr;
};
