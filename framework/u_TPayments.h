#pragma once
// Payer rows of a document: share in percent and amount kept consistent with the
// document's amount, exact sums in ten-thousandths.
#include "framework/u_TTableCopy.h"

class TEPaymentsError : public Exception {
public:
    using Exception::Exception;
};

class TPayments : public TTableCopy {
    Q_OBJECT
public:
    explicit TPayments(QObject* owner = nullptr, const QString& name = {}, const QString& tableName = {});

    QString MasterAmountField;
    QString AmountField = QStringLiteral("Cena");
    QString PercentageField = QStringLiteral("Podil");
    QString AccountField = QStringLiteral("Indx");
    bool InputAmount = true;

    bool GetSynchronize() const { return FSynchronize; }
    void SetSynchronize(bool on);

    // Sums of the document's rows other than the row being edited (ten-thousandths;
    // shares: 100 % = 1000000).
    void GetSums(int64_t& amountSum, int64_t& shareSum);
    bool IsFullyDistributed();
    void CheckFullyDistributed();
    void RecalculateAmounts();

protected:
    void DoAfterOpen() override;
    void DoAfterInsert() override;
    void DoAfterEdit() override;
    void DoBeforePost() override;

private:
    void Bind();
    void SetLimits();
    int64_t MasterRaw() const;
    // The amount of a share (ten-thousandths of 1 %) of the master amount, to a tenth.
    int64_t AmountOfShare(int64_t share) const;
    void AddEntered(int64_t& sa, int64_t& sp) const;
    void GiveWay();
    bool FSynchronize = false;
    bool Bound = false;
    TField* FMasterAmount = nullptr;
    TField* FAmount = nullptr;
    TField* FPercentage = nullptr;
    TField* FAccount = nullptr;
    QString EditAccount;
    bool GivingWay = false;
};
