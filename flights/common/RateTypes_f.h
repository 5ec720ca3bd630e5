#pragma once
// Code lists of the rates: flight rate types (with their VAT rate), member rate types with
// their work-hour obligations, and the counter kinds offered for choosing.
#include "core/Dialog_f.h"
#include "framework/SPRAVA_f.h"

// "Správa letových sazeb" over Typysaz; the chosen row's Oznaceni is the result.
class TSprSaz : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "Typysaz.DB"; // the code list's table
    explicit TSprSaz(QWidget* parent = nullptr);
};

// "Typy členských sazeb" over TypyClSz; rows are added and changed in TSprClenSazDlg.
class TSprClenSaz : public TSpravaDom {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "TypyClSz.db"; // the code list's table
    explicit TSprClenSaz(QWidget* parent = nullptr);
    void Button1Click();
    void Button5Click();
    QDialog* Dialog = nullptr; // while one is open

private:
    void RunDialog();
};

// "Vstup/Oprava členské sazby" over the member rate list's row.
class TSprClenSazDlg : public TAk_dialog {
    Q_OBJECT
public:
    TSprClenSazDlg(QWidget* owner, TTable* table);
    TDBEdit *dedtOznaceni, *dedtNazev, *dedtPovinnostCelHod, *dedtPovinnostHod, *dedtHranOdmenHod;

protected:
    void showEvent(QShowEvent* e) override;
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TTable* Table;
};

// "Zařazení počátečního údaje": the counter kinds (data of the installation), for choosing
// only; the result (the first field) is the chosen kind's Index.
class TSprDenZaraz : public TSpravaDom {
    Q_OBJECT
public:
    explicit TSprDenZaraz(QWidget* parent = nullptr);
    void SetEditable(bool editable) override;
};
