/*
 * Joins accounts of kind "G" with their Organizace rows, for editing and for choosing. The editing
 * module filters the account master by kind and holds the organisation row in a table of its own;
 * its list and the chooser's use the same query. Look-ups by company number run on the chooser's
 * list, so they find just what that list holds.
 */
#include "accounts/persons/Organizace_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"

namespace {
// Accounts with their organisation row (inner join) and the company number.
const QString OrganisationsSQL = QStringLiteral(
    "SELECT KontaOzn.Indx AS Indx, KontaOzn.Oznaceni AS Oznaceni, KontaOzn.Den_Zvdn AS Den_Zvdn, "
    "KontaOzn.Den_Uknc AS Den_Uknc, KontaOzn.Stav_Akt AS Stav_Akt, KontaOzn.Stav_Poc AS Stav_Poc, "
    "KontaOzn.Clen AS Clen, Organizace.ICO AS ICO FROM KontaOzn "
    "INNER JOIN Organizace ON (Organizace.Indx = KontaOzn.Indx) ORDER BY KontaOzn.Indx");

// Both modules call this, which keeps their columns alike. The inner join leaves out an account
// that has no organisation row.
void SetOrganisationList(TFilterQuery& q)
{
    q.SetSQL(OrganisationsSQL);
    q.AddFields({StringField("ICO", 10)});
    q.FieldByName("ICO").SetDisplayLabel(QStringLiteral("IČO"));
}
} // namespace

void AddOrganizaceFields(TTable& t)
{
    t.AddFields({StringField("Indx", 5, true), StringField("ICO", 10), StringField("EMail", 40)});
    t.FieldByName("ICO").SetDisplayLabel(QStringLiteral("IČO"));
    t.SetIndexFieldNames(QStringLiteral("Indx"));
}

TDM_Organizace::TDM_Organizace(QObject* owner) : TDM_Kont(owner)
{
    AccountKind = QStringLiteral("G");
    T_Organizace = new TTableCopy(this, QStringLiteral("T_Organizace"), QStringLiteral("Organizace.DB"));
    T_Organizace->SetDatabaseName(QStringLiteral("data"));
    T_Organizace->setProperty("Tag", 1);
    AddOrganizaceFields(*T_Organizace);
    DS_Organizace = new TDataSource(this, T_Organizace);
    DS_Organizace->setObjectName(QStringLiteral("DS_Organizace"));
    SetOrganisationList(*Q_Read);
}

void TDM_Organizace::DM_FinEvCreate()
{
    TDM_Kont::DM_FinEvCreate();
    // The same "G" as in AccountKind; the two have to agree, or new accounts would drop out of the
    // filtered master.
    T_Master->SetFilter(QStringLiteral("Typ_Konta = '%1'").arg(QStringLiteral("G")));
    T_Master->SetFiltered(true);
}

QString TDM_Organizace::GetCaption() { return QStringLiteral("Organizace"); }

TDM_NabOrganizace::TDM_NabOrganizace(QObject* owner) : TDM_NabKont(owner) { SetOrganisationList(*Q_Read); }

QString TDM_NabOrganizace::GetCaption() { return QStringLiteral("Organizace"); }

QString TDM_NabOrganizace::FindIndxByICO(const QString& ico)
{
    QString indx, name;
    // The result can be ignored: on a miss FindByICO has already cleared indx, so the caller gets
    // an empty string.
    FindByICO(ico, indx, name);
    return indx;
}

bool TDM_NabOrganizace::FindByICO(const QString& ico, QString& indx, QString& name)
{
    indx.clear();
    name.clear();
    // The list is opened on first use and stays open for later look-ups.
    if (!Q_Read->Active()) Q_Read->Open();
    // the first in the list's order; an exact comparison
    if (ico.isEmpty() || !Q_Read->Locate(QStringLiteral("ICO"), ico)) return false;
    // Locate has moved the list to the row found, so both values come from that row and the list
    // stays there.
    indx = Q_Read->FieldByName("Indx").AsString();
    name = Q_Read->FieldByName("Oznaceni").AsString();
    return true;
}
