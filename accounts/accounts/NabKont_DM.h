#pragma once
// The account list module every account module descends from: table KontaOzn, the
// account lookups, numbering "001", "002", ... and the chooser's insert and edit.
#include "framework/Extend_DM.h"

class TQuery;
namespace engine { class Database; }

class TDM_NabKont : public TDM_Extend {
    Q_OBJECT
public:
    explicit TDM_NabKont(QObject* owner = nullptr);

    TQuery* Q_Progressive;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;
    void DrawFieldCell(TField* field, QFont& font, QColor& fontColor, QColor& background) override;
    void CreateTables() override;
    // The accounts the job covers into CEKontaVyb of "Temp": the selected rows, else the
    // current row; with the flag and fewer than two selected rows the whole list.
    void StoreSelection(bool all) override;
    void T_MasterAfterPost(TDataSet& ds) override;

    // Year transfer: every account with the old current balance as its opening balance;
    // opening balances of accounts of both years again; the live accounts added to the old
    // year since (saved as ":Temp:Transfer" for the extension rows).
    void TransferMasterToNew(const QString& sourceDatabase, const TInstanceParams* params) override;
    void TransferOpeningStates(const QString& sourceDatabase, bool wholeTable, const TInstanceParams* params,
                               const QString& periodName) override;
    void TransferAddedToNew() override;

    bool FindAccountName(const QString& index, QString& name);
    void GetAccountName(const QString& index, QString& name);
    bool CheckAccountIndex(const QString& index, bool force);
    bool GotoAccount(const QString& index);

    virtual void InsertAccount();
    virtual void EditAccount();
    virtual void EmptyHook() {}

protected:
    // The list of the accounts that have no row in any of the tables (name, key field
    // matched with Indx); tables the year does not hold (yet) are left out.
    void SetReadSQLWithout(const QList<std::pair<QString, QString>>& tables);
    void T_MasterNewRecordAccount(TDataSet& ds);
    void T_MasterBeforePostAccount(TDataSet& ds);
    // The kind written by the before-post handler ("O" here).
    QString AccountKind = QStringLiteral("O");

private:
    QString AutoFilled[2]; // Prevod and LetyPlati as the last before-post filled them
};

// KontaOzn as the module declares it (field list, primary key Indx).
engine::TableDef KontaOznLayout();
// Whether the transfer parameters carry the second-currency balance ("UseDualForTransfer").
bool UseDualForTransfer(const TInstanceParams* params);
