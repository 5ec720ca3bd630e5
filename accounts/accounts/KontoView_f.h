#pragma once
// Account list windows: the common account window and the window of the other accounts.
#include "framework/RecordView_f.h"

class TKontoView : public TRecordView {
    Q_OBJECT
public:
    explicit TKontoView(QWidget* parent = nullptr);
    QPushButton *btnActFin, *btnActivity;
    QAction* mnuPrintActivity; // "aktivity kont": the activity report of the listed accounts
    // "Aktualizace financí": every account's balance up to the date asked.
    void btnActFinClick();
    // Re-reads the list when balances were computed (in this window or elsewhere).
    void RefreshBalances();
};

// Agenda 3 "Ostatní": list report "OstatKn", account cards "KartaOs".
class TOthersView : public TKontoView {
    Q_OBJECT
public:
    explicit TOthersView(QWidget* parent = nullptr);
    void SetDataModule(TDM_Read* module) override;
};
