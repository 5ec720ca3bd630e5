#pragma once
// The persons window (agenda 1).
#include "accounts/persons/KindView_f.h"
#include <functional>

class TPersonsView;
// What the flight books give the persons window: the flight totals, the pilot logs and
// the totals by categories (installed by the flights' menu wiring).
struct TPersonFlightServices {
    std::function<void(TPersonsView&)> ActualFlights;
    std::function<void(TPersonsView&, bool glider, bool cumulative)> ShowPilotLog;
    std::function<void(TPersonsView&, bool glider, bool cumulative)> PrintPilotLog;
    std::function<void(TPersonsView&)> FlightCategories;
    std::function<void(TPersonsView&)> InitFlights; // the current person's starting totals
    // "Nastavení E-Mail" over the persons list: bulk from the window, individual from a dialog.
    std::function<void(QWidget* parent, TDM_Read& persons, bool bulk)> Mail;
};
TPersonFlightServices& PersonFlightServices();
// "Export pro Web" of the window (the data maintenance installs it).
std::function<void(TPersonsView&)>& PersonsWebExport();

class TPersonsView : public TKindAccountView {
    Q_OBJECT
public:
    explicit TPersonsView(QWidget* parent = nullptr);
    QPushButton *btnActFlights, *btnPilotLog, *btnEMail, *btnWebExport, *btnInitFlights;
    QAction *mnuKartaCl, *mnuKontaCl, *mnuStitkyCl, *mnuSeznamCl, *mnuBHAktCl;
    QAction *mnuActivity, *mnuFlightCategories, *mnuBills;
    QList<QAction*> mnuPilotLogs; // the four printed pilot logs

    void SetDataModule(TDM_Read* module) override;
    void SetEditable(bool editable) override;
    // After a person is deleted: its database login goes too.
    void DeleteLoginOfRow();

private:
    void AddFlightItems();
};
