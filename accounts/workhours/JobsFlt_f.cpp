/*
 * Builds the three filter dialogs of the work hours and supplies the factories through which their
 * data modules offer them. Each constructor stores the search conditions, then adds one query
 * panel per field with the help of TJobsPanels, in the order the calls are written. The fields
 * come from a table of the module, so that table has to be there before the filter is created.
 */
#include "accounts/workhours/JobsFlt_f.h"
#include "accounts/workhours/JobsClosing_DM.h"
#include "accounts/workhours/Jobs_DM.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "framework/EditControls.h"
#include "framework/QueryPanels.h"
#include "framework/u_TTableCopy.h"

namespace {
// Adds the panels of one table: an account list panel per account field, an interval
// panel per number field.
struct TJobsPanels {
    // The helper only borrows these; it lives on the stack of a filter's constructor and owns none
    // of them.
    TFilter& Filter;
    TTable& Table;
    TDM_Read* Module;
    TParentPanel* Add(TParentPanel* p, const char* field) const
    {
        // A panel that already has a field keeps it; otherwise the field is looked up by name in
        // Table. The panel receives the field's address, not a copy.
        if (!p->Field()) p->SetField(&Table.FieldByName(QString::fromLatin1(field)));
        p->SetShowNegation(true);
        Filter.objMainPanel->AddPanel(p);
        return p;
    }
    TQueryPanel_listtable* Account(const char* field) const
    {
        // The object name is derived from the field: KontoBrig gives QueryPanel_KontoBrig.
        // Intervals() names its panels the same way.
        const QString name = QStringLiteral("QueryPanel_") + QString::fromLatin1(field);
        auto* p = NewAccountListPanel(name, Table.FieldByName(QString::fromLatin1(field)), Module, &Filter);
        Add(p, field);
        return p;
    }
    void Intervals(std::initializer_list<const char*> fields) const
    {
        for (const char* f : fields) Add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(f)), f);
    }
};
} // namespace

TJobsFlt::TJobsFlt(QWidget* owner, TSearchConditions* conditions, TDM_Jobs* module) : TFilter(owner)
{
    setWindowTitle(QStringLiteral("Filtr odpracovaných hodin"));
    fSetSearchConditions(conditions);
    // Fields are taken from the module's master table, so the conditions name the columns of the
    // work records themselves.
    const TJobsPanels panels{*this, *module->T_Master, module};
    panels.Add(new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Datum")), "Datum");
    QueryPanel_KontoBrig = panels.Account("KontoBrig");
    QueryPanel_KontoDebet = panels.Account("KontoDebet");
    panels.Add(new TQueryPanel_text(nullptr, QStringLiteral("QueryPanel_Popis")), "Popis");
    panels.Intervals({"CisObdobi", "PovinnostHod", "OdmenitHod", "OdmenitBodZaHod", "OdmenitBod", "CisDokl"});
    resize(640, 460);
}

TJobBonusRepFlt::TJobBonusRepFlt(QWidget* owner, TSearchConditions* conditions, TDM_JobsBonusRep* module) : TFilter(owner)
{
    setWindowTitle(QString::fromUtf8("Filtr sestavy odměn z kont"));
    fSetSearchConditions(conditions);
    // Here the fields come from T_Odmeny, not from a master table as in TJobsFlt.
    const TJobsPanels panels{*this, *module->T_Odmeny, module};
    QueryPanel_KontoBrig = panels.Account("KontoBrig");
    QueryPanel_KontoDebet = panels.Account("KontoDebet");
    panels.Intervals({"OdmenaPen"});
    resize(620, 260);
}

TJobsBonusRepCredFlt::TJobsBonusRepCredFlt(QWidget* owner, TSearchConditions* conditions, TDM_JobsBonusRepCred* module)
    : TFilter(owner)
{
    setWindowTitle(QString::fromUtf8("Filtr sestavy odměn k proplacení"));
    fSetSearchConditions(conditions);
    // T_Konta has to provide KontoBrig and the six number fields listed below.
    const TJobsPanels panels{*this, *module->T_Konta, module};
    QueryPanel_KontoBrig = panels.Account("KontoBrig");
    panels.Intervals({"OdpracPovinHod", "PozOdmenaHod", "PozOdmenaBod", "OdmenaHod", "OdmenaBod", "OdmenaPen"});
    resize(620, 380);
}

// The returned factory keeps a pointer to this module, so it must not be called after the module
// is gone. The same holds for the two factories below.
TFilterClass TDM_Jobs::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TJobsFlt(owner, conditions, this); };
}

TFilterClass TDM_JobsBonusRep::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TJobBonusRepFlt(owner, conditions, this); };
}

TFilterClass TDM_JobsBonusRepCred::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TJobsBonusRepCredFlt(owner, conditions, this); };
}
