#pragma once
// The rights editor's module: application users (Uzivatele) with their levels on the
// access objects (Pristupy), and their database users.
#include "framework/Main_DM.h"

class TTable;
class TTableCopy;

class TDM_UserAccessDef : public TDM_Main {
    Q_OBJECT
public:
    explicit TDM_UserAccessDef(QObject* owner = nullptr);
    ~TDM_UserAccessDef() override;

    TTableCopy* T_Pristupy;
    TDataSource* DS_Pristupy;
    TTable* T_PristupObj;

    void DM_FinEvCreate() override;
    QString GetCaption() override;
    TDataDlgClass GetDataDlgClass() override;
    QString GetListReportName() override { return QStringLiteral("UzivKn"); }
    QString GetDocumentReportName() override { return QStringLiteral("Uziv"); }

    void OpenMaster(bool enable) override;
    void CloseMaster(bool disable) override;
    // An edited user must have his database user ("Uživatel není evidován jako databázový uživatel").
    void AfterEdit() override;
    // Deletes the database user of the master row first.
    void BeforeDelete() override;
    void T_MasterAfterPost(TDataSet& ds) override;

    // The current master row's user number.
    int UserId() const;
    // Q_InsAccess: a row of code 0 for every access object the user has no row for yet.
    void InsertAccessRows(int uzivId);
    // The database user of the posted master row: a typed password is saved hashed; an
    // empty one keeps the stored password, and a new user without one gets an empty one.
    void StorePassword(const QString& password);

private:
    void T_PristupyBeforePost(TDataSet& ds);
    void T_PristupyCalcFields(TDataSet& ds);
};
