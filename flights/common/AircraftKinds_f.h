#pragma once
// Year-bound code lists of the aircraft: kinds (with their flight book) and types.
#include "core/Dialog_f.h"
#include "framework/SPRAVA_f.h"

class QLineEdit;

class TSprDruhy : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "DruhyLtd.DB"; // the code list's table
    explicit TSprDruhy(QWidget* parent = nullptr);
    int SelectedIndex() const;
    int SelectedVytvoreno() const;
    QString SelectedDruh;  // the chosen kind's name, kept by OK
    void done(int r) override;

private:
    void Table1BeforePost(TDataSet& ds);
};

class TSprTyp : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "TypyLtd.DB"; // the code list's table
    explicit TSprTyp(QWidget* parent = nullptr);
    ~TSprTyp() override;
    TTable* T_Druhy;       // kinds, for the kind's name
    int SelectedIndex() const;
    int SelectedVytvoreno() const;
    QString SelectedNazev() const;
    int SelectedPocMotor() const;
    void FilterByKind(int kindIndex, int kindVytvoreno);
    void Button1Click();
    void Button5Click();
    QDialog* Dialog = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void RunDialog(bool inserting);
};

// "Vložení typu letadla" over the type list's row.
class TVloz_typ : public TAk_dialog {
    Q_OBJECT
public:
    TVloz_typ(QWidget* owner, TSprTyp* list, bool inserting);
    TDBEdit *dedtNazev, *dedtPocMotor;
    QLineEdit* edtDruh;
    QPushButton* btnDruh;
    void btnDruhClick();

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    void ShowKind();
    TSprTyp* List;
    TTable* Table;
};

// Number of the current period for new rows of year-bound lists.
int CodeListPeriodNumber();
