#pragma once
// The aircraft dialog: the account with the aircraft's type, relation, lessor, accounts,
// serial numbers and notes, and its rates, counters, components, aerobatic coefficients
// and stock consumption.
#include "accounts/accounts/KontoDlg_f.h"
#include <QFrame>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QTabWidget;
class QToolButton;
class TDBComboBox;
class TDBGrid;
class TDBLookupComboBox;
class TDBMemo;
class TDM_Ltd;
class TDrawDBGrid;
class TFieldDataLink;
class TTable;

// "Vztah k letadlu" and "Akt. vlastní dokum."; a lessee or owner keeps its own
// documentation, so the box is then checked and disabled.
class TAeroRelationFrame : public QFrame {
    Q_OBJECT
public:
    explicit TAeroRelationFrame(QWidget* parent = nullptr);
    ~TAeroRelationFrame() override;
    QComboBox* cmbRelation;
    QCheckBox* chkOwnDocumentation;
    void SetDataSource(TDataSource* source);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void FillRelations();
    void ShowRelation();
    void ShowDocumentation();
    std::unique_ptr<TFieldDataLink> RelationLink, DocumentationLink;
    bool Showing = false;
};

// A grid of detail rows with its buttons.
struct TDetailGrid {
    TDrawDBGrid* Grid = nullptr;
    QPushButton *Insert = nullptr, *Edit = nullptr, *Copy = nullptr, *Delete = nullptr, *Check = nullptr;
};

class TLtdDlg : public TKontoDlg {
    Q_OBJECT
public:
    explicit TLtdDlg(QWidget* owner = nullptr);
    ~TLtdDlg() override;

    QToolButton* btnTyp;
    QLabel* lblDruh;
    TAeroRelationFrame* frmRelation;
    TDBComboBox* cmbPronajim;
    TDBLookupComboBox* cmbPronDruh;
    TDBEdit *dedtPrevod, *dedtMajitel, *dedtServis;
    QToolButton *btnPrevod, *btnMajitel, *btnServis;
    QLabel *lblPrevodOzn, *lblMajitelOzn, *lblServisOzn;
    TDBEdit *dedtPalSpotreba, *dedtLetosPStartu, *dedtLetosPHodin, *dedtLetosAkrobPHodin;
    TDBEdit *dedtVCDrak, *dedtVCMotor, *dedtVCVrtule, *dedtVCMotorPr, *dedtVCVrtulePr;
    QGroupBox* grpRightWing;
    TDBMemo *memVCPoznamka, *memPoznamka;
    QTabWidget* tabDetails;
    TDetailGrid Rates, Components, Counters, EngineCoefficients, PropellerCoefficients;
    TDBGrid* grdConsumption;
    QDialog* RateDialog = nullptr; // while the rate dialog is open
    QDialog* RowDialog = nullptr;  // while a counter, coefficient or component dialog is open

    void SetDataModule(TDM_Main* module) override;
    void SetOKEnabled(bool enabled) override;
    void ValidateRecord() override;
    TDM_Ltd* Aircraft() const;

    void btnTypClick();
    void UpdateRightWing();
    void RateInsertClick();
    void RateEditClick();
    void CounterInsertClick();
    void CounterEditClick();
    // part 2 the engine's coefficients, 3 the propeller's
    void CoefficientInsertClick(int part);
    void CoefficientEditClick(int part);
    void ComponentInsertClick();
    void ComponentEditClick();
    void ComponentCopyClick();
    void ComponentCheckClick();
    // "Vyjmout" of a grid: "Opravdu chcete smazat sazbu <text>?", deleted on Yes.
    void DeleteDetail(TTable& table, const QString& text);
    // "Konto úhrady", "Organizace majitele", "Organizace servis": a new aircraft is posted
    // first, then the organisation accounts are offered; the chosen index goes into the field.
    void AccountChooserClick(const QString& field);

protected:
    // "Aktualizace": after the account, the year figures and consumption of the range.
    void AfterActual() override;
    void showEvent(QShowEvent* e) override;
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void PostNewAircraft();
    void LessorChanged(const QString& text);
    void FilterLeaseKinds(const QString& lessor);
    void RunRateDialog();
    TTable* LeaseKinds;
    TDataSource* DS_LeaseKinds;
    QString ShownLessor;
};
