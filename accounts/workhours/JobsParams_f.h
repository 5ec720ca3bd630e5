#pragma once
// "Parametry brigádnické evidence": the work-hours parameter row of the year.
#include "core/Dialog_f.h"

class QGroupBox;
class QLineEdit;
class QRadioButton;
class TDBCheckBox;
class TDBEdit;
class TDM_JobsParams;
namespace engine { class Engine; }

class TJobsParams : public TAk_dialog {
    Q_OBJECT
public:
    explicit TJobsParams(QWidget* owner = nullptr, engine::Engine* engine = nullptr);
    ~TJobsParams() override;
    TDM_JobsParams* Params() const { return Module.get(); }
    TDBEdit *dedtObdobDelka, *dedtCenaJedn, *dedtBodZaHodPrum, *dedtPovinnostHod, *dedtHranOdmenHod;
    QLineEdit* edtLastTerm;
    QGroupBox* rgHranOdmenJedn;
    QRadioButton *rbHodiny, *rbBody;
    TDBCheckBox *chkOdmenCentral, *chkProplatSDluh;

    // Before a closing the parameters are confirmed under another caption.
    void SetClosingMode(bool closing);
    // The obligation edits follow the central check box; unchecking empties them.
    void ApplyCentralRule();

protected:
    void showEvent(QShowEvent* e) override;
    void DoCommit() override;
    void DoCancel() override;

private:
    void ShowUnit();
    bool ShowingUnit = false;
    std::unique_ptr<TDM_JobsParams> Module;
};

// The main menu's "Parametry" (mode 0) and the closing's confirmation (mode 1): the modal result.
int EditJobsParams(QWidget* owner, int mode);
