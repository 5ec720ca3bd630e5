#pragma once
// Code lists of the persons: licences, other classifications and qualifications,
// specialities, and the membership types with their dialog.
#include "core/Dialog_f.h"
#include "framework/SPRAVA_f.h"

class TDBCheckBox;

class TSprPruk : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "PrukLook.DB"; // the code list's table
    explicit TSprPruk(QWidget* parent = nullptr);
};

class TSprKvalif : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "KvalLook.DB"; // the code list's table
    explicit TSprKvalif(QWidget* parent = nullptr);
};

class TSprOdbo : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "OdboLook.DB"; // the code list's table
    explicit TSprOdbo(QWidget* parent = nullptr);
};

// Membership types: a new type takes the highest TypyClenID + 1 and is no membership
// ("F") until the dialog says so; whether it makes a member is fixed once stored.
class TSprTypyClen : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "TypyClen.DB"; // the code list's table
    explicit TSprTypyClen(QWidget* parent = nullptr);
    void Button1Click();
    void Button5Click();
    // The chosen type (OK), or -1.
    int SelectedTypyClenID() const;
    QDialog* Dialog = nullptr;

private:
    void RunDialog(bool inserting);
};

class TSprTypyClenDlg : public TAk_dialog {
    Q_OBJECT
public:
    TSprTypyClenDlg(QWidget* owner, TTable* table, bool inserting);
    TDBEdit* dedtClenstvi;
    TDBCheckBox* chkClen;

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TTable* Table;
};
