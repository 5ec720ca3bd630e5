#pragma once
// The persons window (agenda 1).
#include "accounts/KindView_f.h"

class TPersonsView : public TKindAccountView {
    Q_OBJECT
public:
    explicit TPersonsView(QWidget* parent = nullptr);
    QPushButton *btnActFlights, *btnPilotLog, *btnEMail, *btnWebExport;
    QAction *mnuKartaCl, *mnuKontaCl, *mnuStitkyCl, *mnuSeznamCl, *mnuBHAktCl;
    QAction *mnuActivity, *mnuFlightCategories, *mnuBills, *mnuPilotLogs;

    void SetDataModule(TDM_Read* module) override;
    void SetEditable(bool editable) override;
    // After a person is deleted: its database login goes too.
    void DeleteLoginOfRow();
};
