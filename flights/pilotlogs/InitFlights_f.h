#pragma once
// The dialogs of a member's starting flight totals: the list of his kinds, one kind with
// its type rows ("Vložení/oprava počátečních náletů") and one type row ("Nálet").
#include "core/Dialog_f.h"

class QLineEdit;
class QToolButton;
class TDBEdit;
class TDBGrid;
class TDM_InitFlights;
namespace engine { class Engine; }

class TInitFlights : public TAk_dialog {
    Q_OBJECT
public:
    // newKind: a new "P" row; otherwise the row of that kind.
    TInitFlights(QWidget* owner, TDM_InitFlights* module, bool newKind, int kind = 0, int kindCreated = 0);

    QLineEdit* edtDruh;
    QToolButton* btnDruh;
    TDBGrid* grdTypy;
    QPushButton *btnInsert, *btnEdit, *btnDelete;
    QList<TDBEdit*> Edits;

    void btnDruhClick();
    void btnInsertClick();
    void btnEditClick();
    void btnDeleteClick();

protected:
    void showEvent(QShowEvent* e) override;
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    void RunTypeDialog();
    void UpdateButtons();
    TDM_InitFlights* Module;
};

class TNalet : public TAk_dialog {
    Q_OBJECT
public:
    TNalet(QWidget* owner, TDM_InitFlights* module);
    QLineEdit* edtTyp;
    QToolButton* btnTyp;
    QList<TDBEdit*> Edits;
    void btnTypClick();

protected:
    void DoValidate() override;
    void DoCommit() override;
    void DoCancel() override;

private:
    TDM_InitFlights* Module;
};

// "Počáteční nálety" of one person: his kinds with "Přidat", "Opravit", "Vyjmout", which
// only an account created in the current period may change.
class TInitFlightsList : public TAk_dialog {
    Q_OBJECT
public:
    TInitFlightsList(QWidget* owner, TDM_InitFlights* module, const QString& personText, bool editable = true);
    TDBGrid* grdDruhy;
    QPushButton *btnInsert, *btnEdit, *btnDelete;

private:
    void Run(bool newKind);
    TDM_InitFlights* Module;
};

// Opens the starting totals of the account on a connection of its own to the year database.
void RunInitFlights(QWidget* owner, engine::Engine* engine, const QString& yearDatabase, const QString& indx,
                    const QString& personText, bool editable = true);
