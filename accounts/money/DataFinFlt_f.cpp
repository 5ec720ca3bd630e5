/*
 * Builds the filter dialogs of the money documents from query panels bound to the fields of the
 * data module's tables. TDataFinFlt supplies the groups of panels, and each derived constructor
 * puts them together in its own order, with separators between. The GetFilterClass methods of the
 * three modules stand here too: each returns a factory that creates the matching dialog over the
 * module itself.
 */
#include "accounts/money/DataFinFlt_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/money/FinEv_DM.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/money/VnejPoh_DM.h"
#include "accounts/statements/VnpohIm_DM.h"
#include "framework/EditControls.h"
#include "framework/u_TPayments.h"
#include "framework/u_TTableCopy.h"

TDataFinFlt::TDataFinFlt(QWidget* owner, TDM_Read* module) : TFilter(owner), Module(module)
{
    resize(680, 460);
}

// An empty index from the chooser leaves the panel's text as it was.
void TDataFinFlt::qpnlAccountButtonClick(TQueryPanel_listtable& panel)
{
    const QString index = ChooseAccountIndex(Module, this);
    if (!index.isEmpty()) panel.SetValueText(index);
}

// The order of the list is the order in which the panels are added to the dialog: number, date,
// amount.
void TDataFinFlt::AddDocumentPanels(TTable& document)
{
    auto* number = new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_CisDokl"));
    auto* date = new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Datum"));
    auto* amount = new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Castka"));
    number->SetField(&document.FieldByName("CisDokl"));
    date->SetField(&document.FieldByName("Datum"));
    amount->SetField(&document.FieldByName("Castka"));
    for (QWidget* p : std::initializer_list<QWidget*>{number, date, amount}) objMainPanel->AddPanel(p);
}

void TDataFinFlt::AddFlagPanels(TTable& document)
{
    for (const char* f : {"Evidencni", "MimoFakt"}) {
        auto* p = new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(f));
        // The flags are matched as the texts "T" and "F", so the panel has to be told which one
        // stands for checked.
        p->ValueChecked = QStringLiteral("T");
        p->ValueUnChecked = QStringLiteral("F");
        p->SetField(&document.FieldByName(QString::fromLatin1(f)));
        objMainPanel->AddPanel(p);
    }
    auto* vat = new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_SazbaDPH"));
    vat->SetField(&document.FieldByName("SazbaDPH"));
    objMainPanel->AddPanel(vat);
}

// Builds the panel but does not add it; the caller places it with AddPanel. The lookup offers the
// Indx values of KontaOzn.DB, and the button opens the account chooser for this very panel, which
// is why the handler captures p.
TQueryPanel_listtable* TDataFinFlt::AccountPanel(TTable& table, const QString& name, const QString& field)
{
    auto* p = new TQueryPanel_listtable(nullptr, name);
    p->SetField(&table.FieldByName(field));
    p->SetLookUp(QStringLiteral("KontaOzn.DB"), QStringLiteral("data"), QStringLiteral("Indx"), QStringLiteral("Indx"));
    // The lookup reads through the engine of the module, so it sees the same data as the list
    // being filtered.
    p->Edit->LookUp()->LookUpEngine = Module ? Module->Engine : nullptr;
    p->Edit->OnButtonClick = [this, p](tButtonEdit&) { qpnlAccountButtonClick(*p); };
    return p;
}

// The prefix keeps the panel names apart where two account tables with the same fields share one
// dialog: "QueryPanel_Platci" gives QueryPanel_Platci_Podil, QueryPanel_Platci_Cena and
// QueryPanel_Platci_Indx. accountFirst changes only the order of the panels.
void TDataFinFlt::AddSharePanels(TTable& shares, const QString& prefix, bool accountFirst)
{
    auto* share = new TQueryPanel_interval(nullptr, prefix + QStringLiteral("_Podil"));
    auto* amount = new TQueryPanel_interval(nullptr, prefix + QStringLiteral("_Cena"));
    share->SetField(&shares.FieldByName("Podil"));
    amount->SetField(&shares.FieldByName("Cena"));
    TQueryPanel_listtable* account = AccountPanel(shares, prefix + QStringLiteral("_Indx"));
    const QList<QWidget*> panels = accountFirst ? QList<QWidget*>{account, share, amount}
                                                : QList<QWidget*>{share, amount, account};
    for (QWidget* p : panels) objMainPanel->AddPanel(p);
}

// Both account tables are filtered, payees with the account last and payers with the account
// first; the document's flags stand between them. The module is used without a check, so it must
// not be null.
TFinEvFlt::TFinEvFlt(QWidget* owner, TSearchConditions* conditions, TDM_FinEv* module) : TDataFinFlt(owner, module)
{
    setWindowTitle(QStringLiteral("Filtr"));
    fSetSearchConditions(conditions);
    AddDocumentPanels(*module->T_Master);
    objMainPanel->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Příjemci")));
    AddSharePanels(*module->T_Prijemci, QStringLiteral("QueryPanel_Prijemci"), false);
    AddFlagPanels(*module->T_Master);
    objMainPanel->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Plátci")));
    AddSharePanels(*module->T_Platci, QStringLiteral("QueryPanel_Platci"), true);
}

TVnejPohFlt::TVnejPohFlt(QWidget* owner, TSearchConditions* conditions, TDM_VnejPoh* module)
    : TDataFinFlt(owner, module)
{
    setWindowTitle(QStringLiteral("Filtr vnějších finančních pohybů"));
    fSetSearchConditions(conditions);
    AddDocumentPanels(*module->T_Master);
    objMainPanel->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Konta")));
    AddSharePanels(*module->T_Payments, QStringLiteral("QueryPanel_Konta"), false);
    AddFlagPanels(*module->T_Master);
}

// Has the panels of TVnejPohFlt and one more at the end.
TVnejPohImFlt::TVnejPohImFlt(QWidget* owner, TSearchConditions* conditions, TDM_VnpohIm* module)
    : TDataFinFlt(owner, module)
{
    setWindowTitle(QStringLiteral("Filtr importu"));
    fSetSearchConditions(conditions);
    AddDocumentPanels(*module->T_Master);
    objMainPanel->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Konta")));
    AddSharePanels(*module->T_Payments, QStringLiteral("QueryPanel_Konta"), false);
    AddFlagPanels(*module->T_Master);
    // This is the Konto field of the document itself; the panel QueryPanel_Konta_Indx above works
    // on the account rows.
    objMainPanel->AddPanel(AccountPanel(*module->T_Master, QStringLiteral("QueryPanel_Konto"), QStringLiteral("Konto")));
}

// The factory captures the module, so it may be called only while the module lives. The same holds
// for the two below.
TFilterClass TDM_VnejPoh::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TVnejPohFlt(owner, conditions, this);
    };
}

TFilterClass TDM_FinEv::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TFinEvFlt(owner, conditions, this);
    };
}

TFilterClass TDM_VnpohIm::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TVnejPohImFlt(owner, conditions, this);
    };
}
