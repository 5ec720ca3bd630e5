#pragma once
// The organisation dialog: the account dialog with the company number.
#include "accounts/accounts/KontoDlg_f.h"

class TOrganizaceDlg : public TKontoDlg {
    Q_OBJECT
public:
    explicit TOrganizaceDlg(QWidget* owner = nullptr);
    TDBEdit* dedtICO;
    void SetDataModule(TDM_Main* module) override;
};
