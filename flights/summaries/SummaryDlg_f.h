#pragma once
// The summary dialogs: the header part both patterns share ("Aktualizovat", "Tisk"), the
// fixed form of pattern 1, the item list of pattern 2 and its item dialog.
#include "framework/DataDialog_f.h"

class QGroupBox;
class QLabel;
class TDBEdit;
class TDM_Summary;
class TDM_SummaryP1;
class TDM_SummaryP2;
class TDrawDBGrid;
class TTableCopy;
class TValueRadioGroup;
class tButtonDBEdit;
class QSpinBox;
class TDBCheckBox;

class TSummaryDlg : public TDataDlg {
    Q_OBJECT
public:
    explicit TSummaryDlg(QWidget* owner = nullptr);

    TDBEdit *dedtOrganizace, *dedtEvidencniCis, *dedtSestavil, *dedtRok, *dedtNazev;
    QPushButton *btnAktualizovat, *btnTisk;

    void SetKeyEnabled(bool enabled) override;
    void SetOKEnabled(bool enabled) override;
    TDM_Summary* Summary() const;
    void btnAktualizovatClick();
    void btnTiskClick();
    // Cell texts red for manual cells, else the normal colour.
    virtual void RefreshCellColours() {}

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    // Every typed value of the cell edits into its row.
    virtual void CommitCellEdits() {}
    // Recolours once the edit has written its value.
    void WatchCellEdit(QWidget* edit);
    static void SetCellColour(QWidget* edit, bool manual);
    int Row = 1;
};

class TSummaryP1Dlg : public TSummaryDlg {
    Q_OBJECT
public:
    explicit TSummaryP1Dlg(QWidget* owner = nullptr);

    struct TCellEdit {
        TTableCopy* Table = nullptr;
        QString Field;        // the value field (ClNHodn, LeNHod)
        tButtonDBEdit* Value = nullptr;
        TDBEdit* Starts = nullptr; // LeNPs beside an hours cell
    };
    QList<TCellEdit> Cells;
    TValueRadioGroup* rgKniha = nullptr;

    void SetDataModule(TDM_Main* module) override;
    void ValidateRecord() override;
    void RefreshCellColours() override;
    void UpdateBookChoice();

protected:
    void CommitCellEdits() override;

private:
    TDM_SummaryP1* P1() const;
    QList<TDBEdit*> RowEdits;
    QList<QPair<QString, TDBEdit*>> ViewEdits; // view name -> plain edit bound to it
    QWidget* Form = nullptr;
};

class TSummaryP2Dlg : public TSummaryDlg {
    Q_OBJECT
public:
    explicit TSummaryP2Dlg(QWidget* owner = nullptr);

    TDrawDBGrid* dgrdFlights;
    QPushButton *btnInsert, *btnEdit, *btnDelete;
    QLabel *lblSumHod, *lblSumPs;
    TDBEdit *dedtIdent1Tit, *dedtIdent1Hodn, *dedtIdent2Tit, *dedtIdent2Hodn;

    void SetDataModule(TDM_Main* module) override;
    void ValidateRecord() override;
    void SetOKEnabled(bool enabled) override;
    void RefreshCellColours() override;
    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();

private:
    TDM_SummaryP2* P2() const;
    void RunItemDialog();
};

// "Vložení/Oprava náletu": one item of pattern 2.
class TSummaryFlights : public TAk_dialog {
    Q_OBJECT
public:
    TSummaryFlights(QWidget* owner, TDM_SummaryP2* module);

    TDBEdit *dedtLeTit, *dedtLePs;
    tButtonDBEdit* bdedtLeHod;
    QSpinBox* udPoradi;
    TValueRadioGroup* rgKniha;
    TDBCheckBox* chbDoSouctu;

    void RefreshColours();
    void UpdateBookChoice();

protected:
    void showEvent(QShowEvent* e) override;
    void DoCommit() override;
    void DoCancel() override;
    void DoValidate() override;

private:
    TDM_SummaryP2* Module;
    bool SettingPoradi = false;
};
