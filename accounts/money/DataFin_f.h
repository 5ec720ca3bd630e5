#pragma once
// The record dialog of a money document: number, date, description, amount, VAT, the
// flags, and the grid of its account rows with "Vložit", "Opravit" and "Vyjmout", which
// enter the rows one by one in "Vložení úhrady" until the amount is distributed.
#include "framework/DataDialog_f.h"

class QCheckBox;
class QGridLayout;
class QVBoxLayout;
class TDBCheckBox;
class TDBGrid;
class TDM_NabKont;
class TPayments;
class tButtonDBEdit;

class TDataFin : public TDataDlg {
    Q_OBJECT
public:
    explicit TDataFin(QWidget* owner = nullptr);

    tButtonDBEdit* bdedtDatum;
    TDBEdit *dedtPopis, *dedtCastka, *dedtSazbaDPH;
    TDBCheckBox *dchkEvidencni, *dchkMimoFakt;
    QLabel* lblPayers;
    TDBGrid* dgrdPayers;
    QPushButton *btnInsertPayers, *btnEditPayers, *btnDeletePayers;

    // The account rows the payers grid shows and the accounts the share dialog offers.
    TPayments* Payers = nullptr;
    TDM_NabKont* AccountModule = nullptr;

    void SetOKEnabled(bool enabled) override;

    void btnInsertPayersClick() { RunShares(Payers, true); }
    void btnEditPayersClick() { RunShares(Payers, false); }
    void btnDeletePayersClick() { DeleteShare(Payers); }
    void bdedtDatumButtonClick();

    // The share dialog over an account table: a new row (the new document posted first so
    // that its number exists) or the current row first, then new rows while the user
    // confirms and the amount is not yet distributed.
    void RunShares(TPayments* table, bool insert);
    void DeleteShare(TPayments* table);

protected:
    void showEvent(QShowEvent* e) override;
    // A grid of account rows under its caption, with its three buttons; at the next row.
    TDBGrid* AddShareGrid(const QString& caption, QLabel*& label, QPushButton*& insert, QPushButton*& edit,
                          QPushButton*& remove, const QString& suffix);
    // The control that takes the focus when the dialog shows.
    virtual QWidget* FirstControl() const;
    QGridLayout* Fields = nullptr;
    QList<QPushButton*> ShareButtons;
};
