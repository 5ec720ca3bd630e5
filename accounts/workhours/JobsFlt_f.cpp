#include "accounts/workhours/JobsFlt_f.h"
#include "accounts/workhours/Jobs_DM.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "framework/EditControls.h"
#include "framework/QueryPanels.h"
#include "framework/u_TTableCopy.h"

TJobsFlt::TJobsFlt(QWidget* owner, TSearchConditions* conditions, TDM_Jobs* module) : TFilter(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Filtr odpracovaných hodin"));
    fSetSearchConditions(conditions);
    TTable& t = *module->T_Master;
    const auto add = [&](TParentPanel* p, const char* field) {
        p->SetField(&t.FieldByName(QString::fromLatin1(field)));
        p->SetShowNegation(true);
        objMainPanel->AddPanel(p);
    };
    const auto account = [&](const char* field) {
        auto* p = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(field));
        add(p, field);
        p->SetLookUp(QStringLiteral("KontaOzn.DB"), QStringLiteral("data"), QStringLiteral("Indx"), QStringLiteral("Indx"));
        p->Edit->LookUp()->LookUpEngine = module->Engine;
        p->Edit->OnButtonClick = [this, p](tButtonEdit&) { qpnlAccountButtonClick(*p); };
        return p;
    };
    add(new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Datum")), "Datum");
    QueryPanel_KontoBrig = account("KontoBrig");
    QueryPanel_KontoDebet = account("KontoDebet");
    add(new TQueryPanel_text(nullptr, QStringLiteral("QueryPanel_Popis")), "Popis");
    for (const char* f : {"CisObdobi", "PovinnostHod", "OdmenitHod", "OdmenitBodZaHod", "OdmenitBod", "CisDokl"})
        add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(f)), f);
    resize(640, 460);
}

void TJobsFlt::qpnlAccountButtonClick(TQueryPanel_listtable& panel)
{
    const QString index = ChooseAccountIndex(Module, this);
    if (!index.isEmpty()) panel.SetValueText(index);
}

TFilterClass TDM_Jobs::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TJobsFlt(owner, conditions, this); };
}
