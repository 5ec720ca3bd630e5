#pragma once
// Filter of the other accounts: the account filter and a text condition on the name.
#include "accounts/accounts/KontoFlt_f.h"

class TOthersFlt : public TKontoFlt {
    Q_OBJECT
public:
    explicit TOthersFlt(QWidget* owner = nullptr);
    TOthersFlt(QWidget* owner, TSearchConditions* conditions, TDM_Read* module, TTable& accounts);
    TQueryPanel_text* QueryPanel_Oznaceni;
    void BindFields(TTable& accounts) override;
};
