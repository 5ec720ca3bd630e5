/*
 * Narrows the account list of TDM_Kont by giving it a read statement that leaves out accounts
 * found in three other tables. The statement must be in place before the inherited open.
 */
#include "accounts/accounts/Others_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"

TDM_Others::TDM_Others(QObject* owner) : TDM_Kont(owner) {}

void TDM_Others::DM_FinEvCreate()
{
    TDM_Kont::DM_FinEvCreate();
    AccessObject = 3;
}

QString TDM_Others::GetCaption() { return QStringLiteral("Ostatní konta"); }

// Accounts without a row in Lide, Letadla or Organizace.
void TDM_Others::BuildReadSQL()
{
    SetReadSQLWithout({{QStringLiteral("Lide"), QStringLiteral("Indx")},
                       {QStringLiteral("Letadla"), QStringLiteral("Imatrikulace")},
                       {QStringLiteral("Organizace"), QStringLiteral("Indx")}});
}

void TDM_Others::OpenDatasets(bool enable)
{
    // A dataset that is already open keeps its statement.
    if (!Q_Read->Active()) BuildReadSQL();
    TDM_Kont::OpenDatasets(enable);
}
