#pragma once
// The selection of account indexes that a report, export or mailing covers: table
// CEKontaVyb of "Temp", filled from the rows of a list module.
#include "framework/Report_DM.h"

class TSimpleBMove;
class TTable;

class TDM_CEIndxSelection : public TDM_Report {
    Q_OBJECT
public:
    explicit TDM_CEIndxSelection(QObject* owner = nullptr);
    ~TDM_CEIndxSelection() override;

    TTable* T_CEKontaVyb;   // Indx string 5, Param1 string 25 (the same key text)
    TSimpleBMove* bmAll;    // the whole list into T_CEKontaVyb

    // Also takes the key field of the module's list query.
    void SetDataModule(TDM_Read* module) override;
    // Every row the list query shows (the key filter of a print job restricts it).
    void Execute(const QString& reportName, bool list) override;
    // Appends the current list row's key; a failed row is cancelled and the error passes on.
    void ProcessRecord(const QString& argument) override;

    // Empties the table, creating it when it does not exist yet, and opens it.
    void ClearSelection();
    // The whole list in one batch move.
    void CopyAll();
    // The only selected index; empty for no row or several.
    QString GetSingleIndex();

private:
    // The key field of the list query (read when the query is open).
    const QString& Key();
    QString KeyField;
};
