/*
 * Builds the filter dialogs of the pilot logs and of the totals overview. The log filters put type
 * and kind panels on a common base, each with a code list to choose from. The overview has eight
 * category panels that save their conditions into one shared list, joined by "or". The two modules
 * hand out functions that create the matching dialog when it is wanted.
 */
#include "flights/pilotlogs/PilotLogFlt_f.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/CodeListChoice.h"
#include "flights/pilotlogs/PilotFlights_DM.h"
#include "flights/pilotlogs/PilotLog_DM.h"
#include "framework/EditControls.h"
#include "framework/search/SearchConditions.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include <QCheckBox>

namespace {
void PilotLogLookUp(TQueryPanel_listtable* p, engine::Engine* engine, const char* table, const char* field, const char* key)
{
    p->SetLookUp(QString::fromLatin1(table), QStringLiteral("data"), QString::fromLatin1(field), QString::fromLatin1(key));
    p->Edit->LookUp()->LookUpEngine = engine;
}

// The kind panel showing the kind's name; key: the index (byIndex) or the name.
TQueryPanel_listtable* KindPanel(TQueryPanel_listtable* p, engine::Engine* engine, bool byIndex)
{
    // The name is what the user sees in either case; byIndex only decides whether the condition
    // holds the index or the name. It must suit the field given to the panel.
    PilotLogLookUp(p, engine, "DruhyLtd.DB", "Druh", byIndex ? "Index" : "Druh");
    // The outer function outlives this call and so copies engine and byIndex; the inner one may
    // use references because the chooser runs it before returning.
    p->Edit->CodeListForm = [engine, byIndex](QString& key, QString& text) {
        return RunCodeListChooser<TSprDruhy>(engine, [&](TSprDruhy& w) {
            text = w.SelectedDruh;
            key = byIndex ? QString::number(w.SelectedIndex()) : text;
        });
    };
    return p;
}

// StoreElement and ReadElement find the shared list by this name, so saved conditions depend on
// it.
const QString CategoriesList = QStringLiteral("Kategorie");

engine::Engine* ModuleEngine(TDM_Read* m) { return m->Engine ? m->Engine : &engine::Engine::Default(); }
} // namespace

TPilotLogFlt::TPilotLogFlt(QWidget* owner, TSearchConditions* conditions, TDM_PilotLog* module, const QString& title)
    : TLogDateFlt(owner, conditions, module->T_Log, title), Module(module)
{
    setObjectName(QStringLiteral("TPilotLogFlt"));
    resize(660, 250); // room for the negation boxes
}

// Called from the derived constructors, so that each log decides where the type stands among its
// panels. The type's name serves as key and as text, so types of equal name are not told apart.
void TPilotLogFlt::AddTypePanel()
{
    engine::Engine* eng = ModuleEngine(Module);
    QueryPanel_Typ = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Typ"));
    QueryPanel_Typ->SetField(&Module->T_Log->FieldByName("TypNazev"));
    QueryPanel_Typ->SetFixedCaption(QStringLiteral("Typ"));
    PilotLogLookUp(QueryPanel_Typ, eng, "TypyLtd.DB", "Nazev", "Nazev");
    QueryPanel_Typ->Edit->CodeListForm = [eng](QString& key, QString& text) {
        return RunCodeListChooser<TSprTyp>(eng, [&](TSprTyp& w) { key = w.SelectedNazev(); text = key; });
    };
    objMainPanel->AddPanel(QueryPanel_Typ);
}

TPilotMotLogFlt::TPilotMotLogFlt(QWidget* owner, TSearchConditions* conditions, TDM_PilotLog* module)
    : TPilotLogFlt(owner, conditions, module, QString::fromUtf8("Filtr zápisníku pilota letounů"))
{
    setObjectName(QStringLiteral("TPilotMotLogFlt"));
    // This log filters the kind by its index, in the field Druh.
    QueryPanel_Druh = KindPanel(new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Druh")), ModuleEngine(module), true);
    QueryPanel_Druh->SetField(&module->T_Log->FieldByName("Druh"));
    QueryPanel_Druh->SetFixedCaption(QStringLiteral("Druh"));
    objMainPanel->AddPanel(QueryPanel_Druh);
    AddTypePanel();
}

TPilotGliLogFlt::TPilotGliLogFlt(QWidget* owner, TSearchConditions* conditions, TDM_PilotLog* module)
    : TPilotLogFlt(owner, conditions, module, QString::fromUtf8("Filtr zápisníku pilota kluzáků"))
{
    setObjectName(QStringLiteral("TPilotGliLogFlt"));
    AddTypePanel();
    // The glider log filters by the kind's name, so the key is the name and the field is
    // DruhNazev.
    QueryPanel_Druh = KindPanel(new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Druh")), ModuleEngine(module), false);
    QueryPanel_Druh->SetField(&module->T_Log->FieldByName("DruhNazev"));
    QueryPanel_Druh->SetFixedCaption(QStringLiteral("Druh"));
    objMainPanel->AddPanel(QueryPanel_Druh);
}

// Stores this panel as one condition of the category list. With the keys 4 and 7 in two panels,
// the filter takes rows whose Druh is 4 or 7.
void TCategoryPanel::StoreElement()
{
    TSearchElementList* list = SearchConditions->RootList().GetList(CategoriesList);
    list->Conjunction = false;
    list->Negation = false;
    TSearchCondition* c = list->GetCondition(objectName());
    // A ticked panel with a blank text counts as switched off.
    c->Active = GetActiveCondition() && !Edit->Text().trimmed().isEmpty();
    c->Negation = false;
    c->Operator = 0;
    if (c->Active) {
        // The code list is opened first, as the check and the key value depend on it. A text not
        // found there stops the saving with an exception and puts the focus on the field.
        Edit->LookUp()->OpenLookUp();
        if (!Edit->IsValid()) {
            Edit->setFocus();
            throw ESearchError(QString::fromUtf8(PanelText::NotInCodeList).arg(Edit->Text()));
        }
        c->Value = Edit->GetKeyValue();
    } else {
        c->Value.clear();
    }
    // The condition records table and field by name, so the panel's field must belong to a TTable,
    // as T_Condition does.
    const auto* t = qobject_cast<const TTable*>(Field()->DataSet());
    c->FieldB = {t->objectName(), t->TableName(), Field()->FieldName()};
    // the list is on while any category is
    bool any = false;
    // Each panel recounts the whole list, so switching one category off leaves the list on while
    // another is active.
    list->ForEach([&](TSearchElement& e, const QString&) { any = any || e.Active; });
    list->Active = any;
}

void TCategoryPanel::ReadElement()
{
    TSearchElementList* list = SearchConditions->RootList().FindList(CategoriesList);
    auto* c = list ? dynamic_cast<TSearchCondition*>(list->Find(objectName())) : nullptr;
    // Nothing stored under this panel's name means an unticked, empty panel, which also clears
    // what it showed before.
    if (!c) {
        ActiveCondition->setChecked(false);
        Edit->SetText(QString());
        return;
    }
    ActiveCondition->setChecked(c->Active);
    SetValueText(c->Value);
}

TPilotFlightsFlt::TPilotFlightsFlt(QWidget* owner, TSearchConditions* conditions, TDM_PilotFlights* module) : TFilter(owner)
{
    setWindowTitle(QString::fromUtf8("Filtr přehledu náletů"));
    setObjectName(QStringLiteral("TPilotFlightsFlt"));
    objMainPanel->AddPanel(new TQuerySeparator(nullptr, QString::fromUtf8("Kategorie (druhy letadel)")));
    for (int i = 1; i <= 8; ++i) {
        // The number makes the object name unique, and StoreElement files the condition under that
        // name; two panels of one name would overwrite each other.
        auto* p = new TCategoryPanel(nullptr, QStringLiteral("QueryPanel_Kategorie%1").arg(i));
        KindPanel(p, ModuleEngine(module), true);
        p->SetField(&module->T_Condition->FieldByName("Druh"));
        p->SetFixedCaption(QStringLiteral("%1. kategorie").arg(i));
        // Negation is not offered because StoreElement always stores it as off.
        p->SetShowNegation(false);
        objMainPanel->AddPanel(p);
        Categories << p;
    }
    fSetSearchConditions(conditions);
    resize(560, 420);
}

TFilterClass TDM_PilotLog::GetFilterClass()
{
    // the code lists the panels look the names up in
    PrepareDataSet(*T_TypyLtd);
    PrepareDataSet(*T_DruhyLtd);
    // The returned function keeps a pointer to this module, which must live as long as the
    // function may be called.
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        if (Glider) return new TPilotGliLogFlt(owner, conditions, this);
        return new TPilotMotLogFlt(owner, conditions, this);
    };
}

TFilterClass TDM_PilotFlights::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TPilotFlightsFlt(owner, conditions, this); };
}
