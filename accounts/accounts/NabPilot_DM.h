#pragma once
// Accounts that can fly or pay for a flight: every account that is not an aircraft.
#include "accounts/accounts/NabKont_DM.h"

class TDM_NabPilot : public TDM_NabKont {
    Q_OBJECT
public:
    explicit TDM_NabPilot(QObject* owner = nullptr);
    void OpenDatasets(bool enable) override;
};
