#pragma once
#include "accounts/KontoFlt_f.h"

// Filter of the other accounts: the account filter and a text condition on the name.
class TOthersFlt : public TKontoFlt {
    Q_OBJECT
public:
    TOthersFlt(QWidget* owner, TSearchConditions* conditions, TDM_Read* module);
};
