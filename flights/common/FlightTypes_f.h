#pragma once
// Code lists of the flights: tasks, flight types (with their dialog) and further types.
#include "core/Dialog_f.h"
#include "framework/SPRAVA_f.h"

class TDBCheckBox;

class TSprUkol : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "Ukoly.DB"; // the code list's table
    explicit TSprUkol(QWidget* parent = nullptr);
};

class TSprDalsiTypyLetu : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "DalsiTypyletu.DB"; // the code list's table
    explicit TSprDalsiTypyLetu(QWidget* parent = nullptr);
};

// Flight types: the grid is read-only; rows are added and changed in TSprTypyLetuDlg.
class TSprTypyLetu : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "TypyLetu.DB"; // the code list's table
    explicit TSprTypyLetu(QWidget* parent = nullptr);
    void Button1Click();
    void Button5Click();
    // The dialog while one is open.
    QDialog* Dialog = nullptr;

private:
    void RunDialog();
};

class TSprTypyLetuDlg : public TAk_dialog {
    Q_OBJECT
public:
    TSprTypyLetuDlg(QWidget* owner, TTable* table);
    TDataSource* DS_TypyLetu;
    TDBEdit* dedtTyp;
    TDBCheckBox* chkPronDPHSport;

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TTable* Table;
};
