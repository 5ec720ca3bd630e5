/*
 * Data module of the accounts that belong to no kind, built on the general account module. It
 * supplies the caption, the filter dialog and a read query composed from the kind tables that
 * exist. OpenDatasets composes that query just before the base class opens it.
 */
#include "accounts/Others_DM.h"
#include "accounts/OthersFlt_f.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"

TDM_Others::TDM_Others(QObject* owner) : TDM_Kont(owner) {}

void TDM_Others::DM_FinEvCreate()
{
    TDM_Kont::DM_FinEvCreate();
    // Set after the base call, so a value the base may assign does not replace it.
    AccessObject = 3;
}

QString TDM_Others::GetCaption() { return QStringLiteral("Ostatní konta"); }

TFilterClass TDM_Others::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TOthersFlt(owner, conditions, this);
    };
}

// Accounts without a row in Lide, Letadla or Organizace. The tables of kinds that the
// year does not hold (yet) are left out of the statement.
void TDM_Others::BuildReadSQL()
{
    QString joins, empty;
    // The key column that holds the account index differs: Letadla uses Imatrikulace, the others
    // Indx.
    const struct { const char* Table; const char* Key; } kinds[] = {
        {"Lide", "Indx"}, {"Letadla", "Imatrikulace"}, {"Organizace", "Indx"}};
    engine::Database& db = ModuleDatabase();
    for (const auto& k : kinds) {
        const QString t = QString::fromLatin1(k.Table), key = QString::fromLatin1(k.Key);
        if (!db.TableExists(t)) continue;
        joins += QStringLiteral(" LEFT OUTER JOIN %1 ON (%1.%2 = KontaOzn.Indx)").arg(t, key);
        // An outer join leaves the key NULL where no row matches, which keeps just the accounts
        // outside that kind. With Letadla missing the result is " WHERE Lide.Indx IS NULL AND
        // Organizace.Indx IS NULL"; with no kind table there is no WHERE and all accounts are
        // listed.
        empty += (empty.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + QStringLiteral("%1.%2 IS NULL").arg(t, key);
    }
    Q_Read->SetSQL(QStringLiteral("SELECT KontaOzn.Indx, KontaOzn.Oznaceni, KontaOzn.Den_Zvdn, KontaOzn.Den_Uknc, "
                                  "KontaOzn.Stav_Akt, KontaOzn.Stav_Poc, KontaOzn.Clen FROM KontaOzn")
                   + joins + empty + QStringLiteral(" ORDER BY KontaOzn.Indx"));
}

void TDM_Others::OpenDatasets(bool enable)
{
    // The statement is composed only while the query is closed, so a kind table created meanwhile
    // is taken into account at the next opening.
    if (!Q_Read->Active()) BuildReadSQL();
    TDM_Kont::OpenDatasets(enable);
}
