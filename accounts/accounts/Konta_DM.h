#pragma once
// The editable account module: the parent of persons, organisations, aircraft and the
// other accounts; its own deletion rule.
#include "accounts/accounts/NabKont_DM.h"
#include "core/u_Time.h"
#include <QDate>
#include <functional>

class TAllItemsFlt;
class TDM_Actual;
class TInstanceParams;

class TDM_Kont : public TDM_NabKont {
    Q_OBJECT
public:
    explicit TDM_Kont(QObject* owner = nullptr);

    void CreateTables() override;
    void DeleteRecordAction(bool& stop) override;
    // True when another account names this one as its transfer account (Prevod).
    bool IsTransferAccountOfOthers();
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

    // Balances. "Aktualizace financí": every account up to the date asked; false when the
    // date was not given.
    bool ActualAccounts();
    // "Aktualizace" of the dialog: the current master account up to the range's maximum,
    // on a connection of its own (outside the dialog's transaction); T_Master is re-read.
    void ActualAccountTo(const TDateTimeRange& range);
    // Asks the date ("Filtr dokladů", agenda 13), then recomputes; nothing (false) on cancel.
    bool RunActual();
    void RunActualForRange(const TDateTimeRange& range);
    bool AskBalanceDate();
    // Runs the computation with the shared progress window, closed also on failure.
    virtual void RunActualWithProgress(TDM_Actual& actual, const QString& text);
    // Every account of every kind, no date limit, without asking; the second-currency
    // balance with the transfer's rate when the parameters ask for it.
    virtual void ActualAll(const TInstanceParams* params = nullptr);

    bool OneAccount = false;
    bool UpperLimitOnly = false;
    bool HasDateLimit = false;
    QDate DateLimit;
    // Handed to the date dialog (not owned).
    TDateTimeRange* Range = nullptr;
    // Shows the date dialog (tests answer it here); the default runs it modally.
    static std::function<bool(TAllItemsFlt&)> ShowDateDialog;

private:
    void RunPrepared();
    QString FirstRefusal;
};
