#pragma once
// The record dialog of a bank or cash document: the direction "Typ" (receipt or expense,
// only for a new document) and the accounts the amount is split over.
#include "accounts/money/DataFin_f.h"

class TDBComboBox;

class TVnPohData : public TDataFin {
    Q_OBJECT
public:
    explicit TVnPohData(QWidget* owner = nullptr);

    TDBComboBox* dcmbType;

    void SetDataModule(TDM_Main* module) override;
    void SetKeyEnabled(bool enabled) override;
    void dcmbTypeChange();

protected:
    QWidget* FirstControl() const override;
};
