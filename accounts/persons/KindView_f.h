#pragma once
// The window of an account kind with its own table (persons, organisations): the account
// window with "Převzít", which takes over an account of no kind.
#include "accounts/accounts/KontoView_f.h"

class TKindAccountView : public TKontoView {
    Q_OBJECT
public:
    explicit TKindAccountView(QWidget* parent = nullptr);
    QPushButton* btnTakeOver;
    void SetEditable(bool editable) override;
    void btnTakeOverClick();
};

// Organisations (agenda 9).
class TOrganizaceView : public TKindAccountView {
    Q_OBJECT
public:
    explicit TOrganizaceView(QWidget* parent = nullptr);
    void SetDataModule(TDM_Read* module) override;
};
