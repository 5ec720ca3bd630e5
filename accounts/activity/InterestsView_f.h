#pragma once
// Agenda 12 "Úroky kont": the interest of the last run per account; "Výpočet" asks for the
// interval, rates and limits and runs it again; print "seznamu" gives the report "KontUrok".
#include "framework/DataView_f.h"

class TInterestsView : public TDataView {
    Q_OBJECT
public:
    explicit TInterestsView(QWidget* parent = nullptr);
    QPushButton* btnCompute;
    void SetEditable(bool editable) override;

private:
    void btnComputeClick();
};
