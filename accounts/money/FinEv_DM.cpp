/*
 * Sets up the shared money document module without a direction flag and with two account tables,
 * both fed from the same amount. In the constructor the master fields precede AddReadFields, and
 * the account tables precede BindOwnerTables, which works on the module's tables.
 */
#include "accounts/money/FinEv_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"

TDM_FinEv::TDM_FinEv(QObject* owner) : TDM_FinDoc(owner)
{
    T_Master->SetTableName(QStringLiteral("FinEv.DB"));
    AddDocumentFields(false, false, QStringLiteral("Mimo fakturaci"));
    T_Platci = AddShareTable(QStringLiteral("T_Platci"), QStringLiteral("Platci.DB"), QStringLiteral("Plátci"), DS_Platci);
    T_Prijemci = AddShareTable(QStringLiteral("T_Prijemci"), QStringLiteral("Prijemci.DB"), QStringLiteral("Příjemci"),
                               DS_Prijemci);
    // The two aliases must equal the field names that AddReadFields declares on Q_Read.
    Q_Read->SetSQL(QStringLiteral("SELECT CisDokl, Datum, Popis, Castka, SazbaDPH, Evidencni AS Evid_poh_mimo_DPH, "
                                  "MimoFakt AS Evid_poh_mimo_fakt FROM FinEv ORDER BY CisDokl"));
    AddReadFields(false);
    // Filter conditions name the document and account tables by component.
    BindOwnerTables(*ScSQLA_Read, this);
}

void TDM_FinEv::DM_FinEvCreate()
{
    TDM_FinDoc::DM_FinEvCreate();
    DocumentPrefix = QStringLiteral("IF");
    AccessObject = 7;
}

QString TDM_FinEv::GetCaption() { return QStringLiteral("Finanční evidence"); }

// Both sides are checked separately, so payers and payees cannot make up for each other.
void TDM_FinEv::PostDetails()
{
    T_Platci->CheckFullyDistributed();
    T_Prijemci->CheckFullyDistributed();
}
