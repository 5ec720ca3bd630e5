#pragma once
// "Parametry" of the bills: the interval, the two switches for documents and flights out
// of billing, the texts before and after the prices and the bill's three dates.
#include "core/Dialog_f.h"
#include <functional>

class QCheckBox;
class QPlainTextEdit;
class TDM_BillGenerator;
class TEditDate;

class TBillGeneratorParam : public TAk_dialog {
    Q_OBJECT
public:
    explicit TBillGeneratorParam(QWidget* parent = nullptr);
    TEditDate *edtFrom, *edtTo, *edtIssue, *edtDue, *edtTaxable;
    QCheckBox *chkNonBilledDocs, *chkNonBilledFlights;
    QPlainTextEdit *memBefore, *memAfter;

    // The dialog's values into the generator.
    void Apply(TDM_BillGenerator& generator) const;

    void LoadState(TInstanceParams& node) override;
    void SaveState(TInstanceParams& node) override;

    // Runs the dialog as a task of agenda 13 (tests answer it here); true on OK.
    static std::function<bool(TBillGeneratorParam&)> ShowDialog;
    static bool Show(TBillGeneratorParam& values);

protected:
    void showEvent(QShowEvent* e) override;
    void DoValidate() override;
};
