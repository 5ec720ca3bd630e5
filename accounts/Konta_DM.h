#pragma once
// The editable account module: the parent of persons, organisations, aircraft and the
// other accounts; its own deletion rule.
#include "accounts/NabKont_DM.h"

// Whether the balance computation (current balances from the year's movements) and the
// activity statements are in the program; until they are, "Aktualizace",
// "Aktualizace financí" and "Aktivita" stay disabled.
bool BalanceComputationAvailable();

class TDM_Kont : public TDM_NabKont {
    Q_OBJECT
public:
    explicit TDM_Kont(QObject* owner = nullptr);

    void CreateTables() override;
    void DeleteRecordAction(bool& stop) override;
    // Every marked row in its own transaction; a row still referenced stays and the
    // others are deleted, then the refusal is raised.
    void DeleteSelected() override;
    // The extension rows (the kind's own first), then the detail rows of the accounts the
    // account transfer listed in ":Temp:Transfer".
    void TransferAddedToNew() override;
    // A row of a delete refused for its references is rolled back alone (its extension and
    // detail rows come back) and the loop goes on.
    bool ProcessRecord(const TRowAction& action) override;

    // "Převzít": takes over an account of no kind (from the other accounts' chooser) as an
    // account of this module's kind: its extension rows are inserted and the record dialog
    // shown; the dialog commits or rolls back.
    void AssignExistingAccount();
    // True only while AssignExistingAccount prepares the account (new-row handlers read it).
    bool TakingOver = false;

private:
    QString FirstRefusal;
};
