#pragma once
// "Export dat pro Web": the file, the day up to which documents go, the cumulated pilot
// logs, and the export of the accounts chosen in the persons window.
#include "maintenance/Backup_f.h"

class QCheckBox;
class TBO_SelfCareExport;
class TEditDate;
class TPersonsView;

class TSelfCareExport : public TfrmBackup {
    Q_OBJECT
public:
    explicit TSelfCareExport(QWidget* parent = nullptr);
    TBO_SelfCareExport* Export;
    TEditDate* edtMaxDate;
    QCheckBox* chbPilotLogsSummary;
    void ExportClick();

protected:
    void showEvent(QShowEvent* e) override;
};

// "Export pro Web" of the persons window: the marked persons (all listed unless several are
// marked) into the selection, then the window.
void RunWebExport(TPersonsView& view);
