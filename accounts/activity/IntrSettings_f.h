#pragma once
// "Výpočet úroků": the interval and the debit and credit rates and limits of an interest
// run; the values are kept in the machine settings (Options\Interests).
#include "accounts/activity/Interests_DM.h"
#include "core/Dialog_f.h"

class TEditDate;
class QLineEdit;

class TIntrSettings : public TAk_dialog {
    Q_OBJECT
public:
    explicit TIntrSettings(QWidget* parent = nullptr);
    TEditDate *edtFirstDay, *edtLastDay;
    QLineEdit *edtRate, *edtLimit, *edtCreditRate, *edtCreditLimit;

    // The values of the edits (valid after OK).
    TInterestParams Params() const;

protected:
    void DoValidate() override;
    void DoCommit() override;
};
