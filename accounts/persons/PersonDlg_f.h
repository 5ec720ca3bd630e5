#pragma once
// The person dialog: the account dialog with the person's data, licences, qualifications,
// specialities, memberships, checks and the member's login password.
#include "accounts/accounts/KontoDlg_f.h"
#include <functional>
#include <memory>


class QCheckBox;
class QGroupBox;
class QLineEdit;
class TDBCheckBox;
class TDBGrid;
class TDBMemo;
namespace engine { class Engine; }
class TDBUser;
class TDM_Persons;
class TTable;

// The rate code lists ("Správa letových sazeb", "Typy členských sazeb") belong to the
// flights, which install their choosers here; each gives the chosen mark, empty on cancel.
// Without one the button stays disabled and the mark is typed.
// So do the aircraft kinds and types of the persons' filter: the chosen row's Index and
// name, false on cancel.
struct TPersonRateChoosers {
    std::function<QString(QWidget* owner)> FlightRate, MemberRate;
    std::function<bool(engine::Engine* engine, QString& key, QString& text)> AircraftKind, AircraftType;
};
TPersonRateChoosers& PersonRateChoosers();

class TPersonFlightTotals;
class TPersonDlg : public TKontoDlg {
    Q_OBJECT
public:
    explicit TPersonDlg(QWidget* owner = nullptr);
    ~TPersonDlg() override;

    TDBEdit* dedtFirstName;
    TDBEdit *dedtTitul, *dedtDatNar, *dedtMisNar, *dedtCOP, *dedtROC, *dedtProfese, *dedtZamestnav;
    TDBEdit *dedtTelZam, *dedtTelZamPred, *dedtTelZam2, *dedtTelZam2Pred, *dedtTelDomu, *dedtTelDomuPred;
    TDBEdit *dedtMobil, *dedtMobilPred, *dedtBydUl, *dedtBydMes, *dedtPsc, *dedtDoklZal, *dedtDoklZrus;
    TDBEdit *dedtEMail, *dedtMobilEMail, *dedtLetSaz, *dedtClenSaz, *dedtLetyPlati, *dedtBrigHod, *dedtPovinSplnen;
    TDBMemo* dmemPozn;
    TDBCheckBox *chkZalPlat, *chkClen;
    QPushButton *btnLetSaz, *btnClenSaz, *btnLetyPlati, *btnEMail;
    QLabel *lblLetyPlatiName, *lblLetSazName, *lblClenSazName;
    QLineEdit* edtRocniPovinnost; // the membership rate's yearly obligation, read-only
    TDBGrid *grdPruk, *grdKvalif, *grdOdbo, *grdClenstvi;
    TPersonFlightTotals* FlightTotals;
    QPushButton *btnPrukAdd, *btnPrukEdit, *btnPrukDelete, *btnKvalifAdd, *btnKvalifDelete, *btnOdboAdd,
        *btnOdboDelete, *btnClenstviAdd, *btnClenstviDelete;
    QList<TDBEdit*> CheckEdits; // done, valid until, grade of each check, in field order
    QLineEdit *edtPassword, *edtPasswordConfirm;

    void SetDataModule(TDM_Main* module) override;
    void ValidateRecord() override;
    void PostRecord() override;
    TDM_Persons* Persons() const;
    // Whether the password edits take a password (the newest period only).
    bool PasswordsEditable() const;

    // Buttons of the detail grids.
    void btnPrukAddClick();
    void btnPrukEditClick();
    void btnDetailDeleteClick(TTable& table);
    void btnKvalifAddClick();
    void btnOdboAddClick();
    void btnClenstviAddClick();
    void btnLetyPlatiClick();
    // Writes the mark the chooser gives into the person's field.
    void ChooseRate(const std::function<QString(QWidget*)>& choose, const QString& field);
    // Leaving "Členská sazba", "Den zavedení", "Den ukončení": the work obligation is
    // recomputed at once or after the questions.
    void ClenSazLeft();
    void DenZvdnLeft();
    void DenUkncLeft();
    void AfterActual() override;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    // A new person is posted (and stays in edit) before rows of its details are added.
    void PostNewPersonFirst();
    // Inserts a detail row with the value and posts it; a failure cancels the row.
    void AddDetailRow(TTable& table, const QString& field, const QVariant& value);
    void ShowPayerName();
    void ShowRateNames();
    void RememberObligationInputs();
    // The typed rate and the non-empty typed dates into the fields, then the obligation.
    void RecomputeObligationFromEdits();
    std::unique_ptr<TDBUser> LoadedUser;
    QString RememberedClenSaz, RememberedDenZvdn, RememberedDenUknc;
};

// "Vložení průkazu": one licence row of the person.
class TPruk : public TAk_dialog {
    Q_OBJECT
public:
    TPruk(QWidget* owner, TTable* table);
    TDBEdit *dedtNazev, *dedtCislo, *dedtPlatdo, *dedtPrezk;
    TDBCheckBox* chkKval;
    QPushButton* btnNazev;
    void btnNazevClick();

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TTable* Table;
};
