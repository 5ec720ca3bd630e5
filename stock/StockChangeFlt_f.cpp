/*
 * Builds the filter dialog for stock documents and keeps its stock, stock place and register place
 * panels consistent. The constructor creates the panels bound to fields of the document module's
 * tables and fills them from the given search conditions' dialog base. A choice or change in the
 * two upper panels leads to HierarchyRule, which turns the panels' texts into unit keys through
 * UnitOfPanel and narrows what the lower panels offer. The last chosen units are remembered,
 * because a name alone may fit several units. The module's GetFilterClass at the end hands out
 * this dialog.
 */
#include "stock/StockChangeFlt_f.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "framework/EditControls.h"
#include "framework/QueryPanels.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DBTables.h"
#include "stock/StockChange_DM.h"
#include "stock/StockUnitDlg_f.h"
#include "platform/engine/Engine.h"
#include <QCheckBox>

namespace {
// The units a panel's chooser and completion offer.
void SetStockPanelUnits(TQueryPanel_listtable& panel, const QString& filter)
{
    // The filter is stored on the edit for a lookup table opened later. A table already open is
    // refiltered here too, with filtering off while the text changes.
    TEditLookUp* e = panel.Edit->LookUp();
    e->LookUpTableFilter = filter;
    e->LookUpTableFiltered = true;
    if (e->LookUpActive()) {
        e->LookUpTable()->SetFiltered(false);
        e->LookUpTable()->SetFilter(filter);
        e->LookUpTable()->SetFiltered(true);
    }
}
} // namespace

TStockChangeFlt::TStockChangeFlt(QWidget* owner, TSearchConditions* conditions, TDM_StockChange* module)
    : TFilter(owner), Module(module)
{
    setWindowTitle(QString::fromUtf8("Filtr skladových dokladů"));
    fSetSearchConditions(conditions);
    TTableCopy& t = *module->T_Master;
    engine::Engine* eng = &t.Engine();
    TPanelsMother* m = objMainPanel;
    // Binds a panel to a field of the document table; without a caption argument no fixed caption
    // is set.
    const auto add = [&](TParentPanel* p, const char* field, const char* caption = nullptr) {
        p->SetField(&t.FieldByName(QString::fromLatin1(field)));
        if (caption) p->SetFixedCaption(QString::fromUtf8(caption));
        p->SetShowNegation(true);
        m->AddPanel(p);
        return p;
    };
    // The same lookup field is passed twice to SetLookUp, and filtering is switched on just when a
    // filter text was given.
    const auto list = [&](const char* field, const char* table, const char* lookUp, const char* caption, const QString& filter = {}) {
        auto* p = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(field));
        add(p, field, caption);
        p->SetLookUp(QString::fromLatin1(table), QStringLiteral("data"), QString::fromLatin1(lookUp), QString::fromLatin1(lookUp), filter,
                     !filter.isEmpty());
        p->Edit->LookUp()->LookUpEngine = eng;
        return p;
    };
    const auto radio = [&](const char* field, const char* caption, const QStringList& items, const QStringList& values) {
        auto* p = new TQueryPanel_RadioGroup(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(field));
        add(p, field, caption);
        p->SetItems(items, values, int(items.size()));
        return p;
    };
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_CisDokl")), "CisDokl");
    QueryPanel_Typ = radio("Typ", "Typ dokladu", {QString::fromUtf8("Příjemka"), QString::fromUtf8("Výdejka"), QString::fromUtf8("Převodka")},
                           {QStringLiteral("SP"), QStringLiteral("SV"), QStringLiteral("SR")});
    add(new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Datum")), "Datum");
    // stock and stock place of the document's register place (the list's aliases S, SM)
    const auto unitPanel = [&](const char* name, TTable* table, const char* caption, int level) {
        // Does not go through add, because the field belongs to T_Stock or T_StockPlace and not to
        // the document table. The module's FindTable recognises these two component names and
        // gives their conditions the aliases S and SM.
        auto* p = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(name));
        p->SetField(&table->FieldByName("Nazev"));
        p->SetFixedCaption(QString::fromUtf8(caption));
        p->SetShowNegation(true);
        m->AddPanel(p);
        p->SetLookUp(QStringLiteral("SkJednotka.DB"), QStringLiteral("data"), QStringLiteral("Nazev"), QStringLiteral("Nazev"),
                     QStringLiteral("(Uroven = %1)").arg(level), true);
        p->Edit->LookUp()->LookUpEngine = eng;
        p->Edit->OnButtonClick = [this, p, level](tButtonEdit&) { ChooseInto(*p, level); };
        // The handler the panel already had is kept and called first; replacing it outright would
        // lose its work.
        const auto panelChange = p->Edit->OnChange;
        p->Edit->OnChange = [this, panelChange](tButtonEdit& e) {
            if (panelChange) panelChange(e);
            HierarchyRule();
        };
        p->OnActiveClick = [this](TParentPanel&) { HierarchyRule(); };
        return p;
    };
    QueryPanel_Sklad = unitPanel("Sklad", module->T_Stock, "Sklad", 1);
    QueryPanel_SkladMisto = unitPanel("SkladMisto", module->T_StockPlace, "Skladové místo", 2);
    QueryPanel_EvidMisto = list("EvidMisto", "SkJednotka.DB", "Nazev", "Evidenční místo", QStringLiteral("(Uroven = 3)"));
    QueryPanel_EvidMisto->Edit->OnButtonClick = [this](tButtonEdit&) { ChooseInto(*QueryPanel_EvidMisto, 3); };
    QueryPanel_Zasoba = list("ZasNazev", "SkZasoba.DB", "Nazev", "Zásoba");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Mnozstvi")), "Mnozstvi");
    QueryPanel_CenaOzn = list("CenaOzn", "SkTypyCen.DB", "Oznaceni", "Typ ceny");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_CenaJedn")), "CenaJedn");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Cena")), "Cena");
    add(new TQueryPanel_text(nullptr, QStringLiteral("QueryPanel_ProdejDokl")), "ProdejDokl");
    QueryPanel_KontoKredit = list("KontoKredit", "KontaOzn.DB", "Indx", "Konto kreditní");
    QueryPanel_KontoDebet = list("KontoDebet", "KontaOzn.DB", "Indx", "Konto debetní");
    QueryPanel_KontoSpotr = list("KontoSpotr", "KontaOzn.DB", "Indx", "Konto spotřeby");
    for (TQueryPanel_listtable* p : {QueryPanel_KontoKredit, QueryPanel_KontoDebet, QueryPanel_KontoSpotr})
        p->Edit->OnButtonClick = [this, p](tButtonEdit&) {
            // An empty index means nothing was chosen, and the panel keeps its value.
            const QString index = ChooseAccountIndex(Module, this);
            if (!index.isEmpty()) p->SetValueText(index);
        };
    add(new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Prodej")), "Prodej", "Prodej");
    // Items and values pair by position, so "bez SPD" searches for True and "se SPD" for False.
    radio("ProdejSPD", "Výdej - SPD", {QStringLiteral("bez SPD"), QStringLiteral("se SPD")}, {QStringLiteral("True"), QStringLiteral("False")});
    radio("ZasSPD", "Zásoba - SPD", {QStringLiteral("bez SPD"), QStringLiteral("se SPD")}, {QStringLiteral("True"), QStringLiteral("False")});
    // These two flags are one-character text fields holding T or F, unlike the Boolean field
    // Prodej, so the panel needs its own checked and unchecked values.
    for (const char* flag : {"MimoFakt", "Evidencni"}) {
        auto* p = new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(flag));
        add(p, flag, flag[0] == 'M' ? "Mimo fakturaci" : "Evidenční pohyb");
        p->ValueChecked = QStringLiteral("T");
        p->ValueUnChecked = QStringLiteral("F");
    }
    resize(680, 600);
    HierarchyRule();
}

void TStockChangeFlt::showEvent(QShowEvent* e)
{
    TFilter::showEvent(e);
    HierarchyRule();
}

// A given parent forces a query under that parent. Without one, the remembered unit wins if its
// name matches regardless of case, which keeps the user's pick among units of the same name. An
// empty or unknown name gives an unset unit.
TStockUnitRef TStockChangeFlt::UnitOfPanel(TQueryPanel_listtable& panel, int level, const TStockUnitRef& chosen,
                                           const TStockUnitRef& parent) const
{
    const QString name = panel.GetValueText().trimmed();
    if (name.isEmpty()) return {};
    if (!parent.IsSet() && chosen.IsSet() && chosen.Name.compare(name, Qt::CaseInsensitive) == 0) return chosen;
    QString sql = QStringLiteral("SELECT JedID, JedVytvoreno, Nazev FROM SkJednotka WHERE Uroven = :L AND Upper(Nazev) = Upper(:N)");
    engine::ParamList params{{QStringLiteral("L"), level}, {QStringLiteral("N"), name}};
    if (parent.IsSet()) {
        sql += QStringLiteral(" AND NadJedID = :PI AND NadJedVytvoreno = :PC");
        params.append({QStringLiteral("PI"), parent.Id});
        params.append({QStringLiteral("PC"), parent.Created});
    }
    // The fixed order makes the result repeatable when several units share the name: the one with
    // the lowest JedVytvoreno, then the lowest JedID, is taken.
    engine::Cursor c = Module->T_Master->Engine().GetDatabase(QStringLiteral("data"))
                           .Query(sql + QStringLiteral(" ORDER BY JedVytvoreno, JedID"), params);
    if (!c.Next()) return {};
    return {int(c.Int(0)), int(c.Int(1)), c.Text(2)};
}

void TStockChangeFlt::ChooseInto(TQueryPanel_listtable& panel, int level)
{
    // A reference, so the assignment after the chooser updates the remembered unit of this level.
    TStockUnitRef& chosen = level == 1 ? ChosenStock : level == 2 ? ChosenPlace : ChosenRegister;
    TStockUnitRef unit = UnitOfPanel(panel, level, chosen);
    // A stock place can't be chosen while the stock condition is off.
    if (level == 2 && !QueryPanel_Sklad->GetActiveCondition()) return;
    if (!ChooseStockUnit(this, &Module->T_Master->Engine(), QStringLiteral("data"), panel.Edit->LookUp()->LookUpTableFilter, unit))
        return;
    // Remembered before HierarchyRule runs, since that resolves the panel's name through the
    // remembered unit.
    chosen = unit;
    panel.SetValueText(unit.Name);
    panel.Edit->SetText(unit.Name);
    panel.ActiveCondition->setChecked(true);
    HierarchyRule();
}

void TStockChangeFlt::HierarchyRule()
{
    // The change handlers are attached while the constructor is still creating panels, so a call
    // may come before all three exist.
    if (!QueryPanel_Sklad || !QueryPanel_SkladMisto || !QueryPanel_EvidMisto) return;
    const bool stock = QueryPanel_Sklad->GetActiveCondition();
    // Switching the stock off also drops the stock place condition, so none is left active in a
    // disabled panel.
    if (!stock) QueryPanel_SkladMisto->ActiveCondition->setChecked(false);
    QueryPanel_SkladMisto->SetControlsEnabled(stock);
    const TStockUnitRef s = stock ? UnitOfPanel(*QueryPanel_Sklad, 1, ChosenStock) : TStockUnitRef{};
    SetStockPanelUnits(*QueryPanel_SkladMisto, s.IsSet() ? TStockHierarchy::UnderFilter(2, s) : QStringLiteral("(Uroven = 2)"));
    const bool place = stock && QueryPanel_SkladMisto->GetActiveCondition();
    // With a resolved stock the place is searched under it, so a place of the same name in another
    // stock is not taken.
    const TStockUnitRef pl = place ? UnitOfPanel(*QueryPanel_SkladMisto, 2, ChosenPlace, s) : TStockUnitRef{};
    QString registers = QStringLiteral("(Uroven = 3)");
    if (pl.IsSet()) {
        registers = TStockHierarchy::UnderFilter(3, pl);
    } else if (s.IsSet()) {
        // the register places under any place of the stock
        QStringList parents;
        // Register places hang under stock places, not under the stock itself, so the places of
        // the stock are collected first.
        engine::Cursor c = Module->T_Master->Engine().GetDatabase(QStringLiteral("data")).Query(
            QStringLiteral("SELECT JedID, JedVytvoreno FROM SkJednotka WHERE Uroven = 2 AND NadJedID = :I AND NadJedVytvoreno = :C"),
            {{QStringLiteral("I"), s.Id}, {QStringLiteral("C"), s.Created}});
        while (c.Next())
            parents << QStringLiteral("((NadJedID = %1) and (NadJedVytvoreno = %2))").arg(c.Int(0)).arg(c.Int(1));
        // One place with key 7 and 100 gives "(Uroven = 3) and (((NadJedID = 7) and
        // (NadJedVytvoreno = 100)))". A stock without places gets the condition JedID = -1, as
        // empty brackets would not be a valid filter.
        registers += QStringLiteral(" and (") + (parents.isEmpty() ? QStringLiteral("JedID = -1") : parents.join(QStringLiteral(" or "))) + u')';
    }
    SetStockPanelUnits(*QueryPanel_EvidMisto, registers);
}

TFilterClass TDM_StockChange::GetFilterClass()
{
    // The returned factory holds this module's pointer, so it may be called only while the module
    // lives.
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TStockChangeFlt(owner, conditions, this); };
}
