/*
 * Builds the aircraft search dialog, which adds aircraft criteria to the account criteria
 * inherited from TKontoFlt. The constructor creates the panels group by group under captioned
 * separators and wires their look-ups and choosers; BindFields later ties each panel to a field of
 * the aircraft module's tables. The two steps share the panel pointers, so a new criterion needs
 * an entry in both. The lease kind panel depends on the lessor panel: it is usable only while the
 * lessor condition is active, and its pick list is narrowed to that lessor. GetFilterClass at the
 * end gives the framework a factory that opens this dialog for a given aircraft module.
 */
#include "flights/aircraft/LtdFlt_f.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/CodeListChoice.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "flights/common/RateTypes_f.h"
#include "framework/EditControls.h"
#include "framework/SpravaMD_f.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DBTables.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QToolButton>

namespace {
// Creates a panel without a parent widget and hands it to the container at once, so the order of
// the calls in the constructor is the order in which panels are added. The typed pointer is
// returned because the caller goes on to set properties specific to that kind of panel.
template <class T> T* Panel(TPanelsMother* mother, const char* name)
{
    auto* p = new T(nullptr, QString::fromLatin1(name));
    mother->AddPanel(p);
    return p;
}

void Separator(TPanelsMother* mother, const QString& caption) { mother->AddPanel(new TQuerySeparator(nullptr, caption)); }

// The field is what the user sees and the key is what identifies the row. Most callers pass the
// same column for both; the DenZaraz list passes Nazev and Index. The engine is set separately on
// the inner look-up, so that the list is read through the same engine as the aircraft tables.
void LookUp(TQueryPanel_listtable* p, engine::Engine* engine, const QString& table, const QString& field, const QString& key)
{
    p->SetLookUp(table, QStringLiteral("data"), field, key);
    p->Edit->LookUp()->LookUpEngine = engine;
}

// Lessor names go into the pick list's filter text quoted.
QString Quoted(const QString& text) { return QLatin1Char('\'') + QString(text).replace(u'\'', QStringLiteral("''")) + QLatin1Char('\''); }
} // namespace

TLtdFlt::TLtdFlt(QWidget* owner, TSearchConditions* conditions, TDM_Ltd* module) : TKontoFlt(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Filtr letadel"));
    TPanelsMother* m = objMainPanel;
    // Taken from the master table, so T_Master must already exist in the module. The chooser
    // callbacks below copy this pointer rather than refer to the local variable, because they run
    // after the constructor has returned.
    engine::Engine* eng = &module->T_Master->Engine();
    QueryPanel_Typ = Panel<TQueryPanel_listtable>(m, "QueryPanel_Typ");
    QueryPanel_Typ->SetFixedCaption(QStringLiteral("Typ"));
    LookUp(QueryPanel_Typ, eng, QStringLiteral("TypyLtd.DB"), QStringLiteral("Nazev"), QStringLiteral("Nazev"));
    QueryPanel_Typ->Edit->CodeListForm = [eng](QString& key, QString& text) {
        return RunCodeListChooser<TSprTyp>(eng, [&](TSprTyp& w) { key = w.SelectedNazev(); text = key; });
    };
    QueryPanel_Prevod = Panel<TAccountIndexPanel>(m, "QueryPanel_Prevod");
    QueryPanel_Prevod->SetFixedCaption(QStringLiteral("Konto úhrady"));
    // Makes one handler for either end of the account range. The outer lambda runs immediately;
    // the one it returns is stored in the panel, so it captures the flag by value. With true the
    // chosen index goes to the lower limit, with false to the upper one, and an empty choice
    // leaves the limit as it was.
    const auto chooseAccount = [this](bool from) {
        return [this, from](TQueryPanel_IntList& panel) {
            const QString index = ChooseAccount();
            if (index.isEmpty()) return;
            from ? panel.SetFromText(index) : panel.SetToText(index);
        };
    };
    QueryPanel_Prevod->OnButtonFromClick = chooseAccount(true);
    QueryPanel_Prevod->OnButtonToClick = chooseAccount(false);

    Separator(m, QStringLiteral("Sazby"));
    QueryPanel_TypSazby = Panel<TQueryPanel_listtable>(m, "QueryPanel_TypSazby");
    LookUp(QueryPanel_TypSazby, eng, QStringLiteral("Typysaz.DB"), QStringLiteral("Oznaceni"), QStringLiteral("Oznaceni"));
    QueryPanel_TypSazby->Edit->CodeListForm = [eng](QString& key, QString& text) {
        return RunCodeListChooser<TSprSaz>(eng, [&](TSprSaz& w) { key = w.SelectedValue; text = key; });
    };
    // These panels are kept in a list and bound by position in BindFields, so their order must
    // match the field names there. For example, the fourth entry, QueryPanel_MotorHod, has index 3
    // and receives the field "Motorová hod".
    for (const char* name : {"QueryPanel_LetHod", "QueryPanel_ZaStart", "QueryPanel_ZaNavijak", "QueryPanel_MotorHod",
                             "QueryPanel_Koef", "QueryPanel_PodPilPara", "QueryPanel_ZaSesk", "QueryPanel_ZaInstrStart",
                             "QueryPanel_ZaInstrHod"})
        RatePanels << Panel<TQueryPanel_interval>(m, name);
    QueryPanel_InstrPriSolo = Panel<TQueryPanel_boolean>(m, "QueryPanel_InstrPriSolo");

    Separator(m, QStringLiteral("Knihy letadla - počáteční stav"));
    QueryPanel_PocNazev = Panel<TQueryPanel_text>(m, "QueryPanel_PocNazev");
    QueryPanel_PStartu = Panel<TQueryPanel_interval>(m, "QueryPanel_PStartu");
    QueryPanel_PStartuKor = Panel<TQueryPanel_interval>(m, "QueryPanel_PStartuKor");
    QueryPanel_PHodin = Panel<TQueryPanel_intervaltime>(m, "QueryPanel_PHodin");
    QueryPanel_PHodinKor = Panel<TQueryPanel_intervaltime>(m, "QueryPanel_PHodinKor");
    QueryPanel_PocitatAkrob = Panel<TQueryPanel_boolean>(m, "QueryPanel_PocitatAkrob");
    QueryPanel_VDeniku = Panel<TQueryPanel_boolean>(m, "QueryPanel_VDeniku");
    QueryPanel_Zarazeni = Panel<TQueryPanel_listtable>(m, "QueryPanel_Zarazeni");
    LookUp(QueryPanel_Zarazeni, eng, QStringLiteral("DenZaraz.DB"), QStringLiteral("Nazev"), QStringLiteral("Index"));
    // Here key and shown text differ: the chooser supplies the key only and the text is emptied,
    // whereas the type, rate and category choosers put the same value in both.
    QueryPanel_Zarazeni->Edit->CodeListForm = [eng](QString& key, QString& text) {
        return RunCodeListChooser<TSprDenZaraz>(eng, [&](TSprDenZaraz& w) { key = w.SelectedValue; text.clear(); });
    };
    QueryPanel_StartDat = Panel<TQueryPanel_date>(m, "QueryPanel_StartDat");

    Separator(m, QStringLiteral("Agregáty, servis, omezení"));
    QueryPanel_AgrNazev = Panel<TQueryPanel_text>(m, "QueryPanel_AgrNazev");
    QueryPanel_AgrDatum = Panel<TQueryPanel_date>(m, "QueryPanel_AgrDatum");
    QueryPanel_DnuPredem = Panel<TQueryPanel_interval>(m, "QueryPanel_DnuPredem");
    QueryPanel_HodinPredem = Panel<TQueryPanel_intervaltime>(m, "QueryPanel_HodinPredem");
    QueryPanel_StartuPredem = Panel<TQueryPanel_interval>(m, "QueryPanel_StartuPredem");
    QueryPanel_AgrPHodin = Panel<TQueryPanel_intervaltime>(m, "QueryPanel_AgrPHodin");
    QueryPanel_AgrPStartu = Panel<TQueryPanel_interval>(m, "QueryPanel_AgrPStartu");
    QueryPanel_PHodinNal = Panel<TQueryPanel_intervaltime>(m, "QueryPanel_PHodinNal");
    QueryPanel_PStartuNal = Panel<TQueryPanel_interval>(m, "QueryPanel_PStartuNal");
    QueryPanel_Prosly = Panel<TQueryPanel_boolean>(m, "QueryPanel_Prosly");

    Separator(m, QString());
    QueryPanel_Druh = Panel<TQueryPanel_listtable>(m, "QueryPanel_Druh");
    LookUp(QueryPanel_Druh, eng, QStringLiteral("DruhyLtd.DB"), QStringLiteral("Druh"), QStringLiteral("Druh"));
    QueryPanel_Druh->Edit->CodeListForm = [eng](QString& key, QString& text) {
        return RunCodeListChooser<TSprDruhy>(eng, [&](TSprDruhy& w) { key = w.SelectedDruh; text = key; });
    };
    QueryPanel_Pronajim = Panel<TQueryPanel_listtable>(m, "QueryPanel_Pronajim");
    LookUp(QueryPanel_Pronajim, eng, QStringLiteral("Pronajim.DB"), QStringLiteral("Nazev"), QStringLiteral("Nazev"));
    // The text is set only after a successful choice; on false the caller's text stays unchanged.
    QueryPanel_Pronajim->Edit->CodeListForm = [this, eng](QString& key, QString& text) {
        if (!ChooseLessor(this, Lessors, eng, key)) return false;
        text = key;
        return true;
    };
    QueryPanel_PronDruh = Panel<TQueryPanel_listtable>(m, "QueryPanel_PronDruh");
    LookUp(QueryPanel_PronDruh, eng, QStringLiteral("PronDruh.DB"), QStringLiteral("Nazev"), QStringLiteral("Nazev"));
    // The kinds offered depend on the lessor text at the moment of the click. The result is
    // collected in a local string, so key and text are both untouched when nothing is chosen.
    QueryPanel_PronDruh->Edit->CodeListForm = [this, eng](QString& key, QString& text) {
        QString kind;
        if (!ChooseLeaseKind(this, QueryPanel_Pronajim->Edit->Text(), kind, eng)) return false;
        key = kind;
        text = kind;
        return true;
    };
    // The lessor panel affects the lease kind in two ways: switching its condition on or off
    // changes whether the kind can be used, while leaving its edit box only refreshes the list of
    // kinds for the name just entered.
    QueryPanel_Pronajim->OnActiveClick = [this](TParentPanel&) { UpdateLeaseKindPanel(); };
    QueryPanel_Pronajim->Edit->OnExit = [this](tButtonEdit&) { FilterLeaseKinds(); };
    QueryPanel_VCDrak = Panel<TQueryPanel_text>(m, "QueryPanel_VCDrak");
    QueryPanel_VCMotor = Panel<TQueryPanel_text>(m, "QueryPanel_VCMotor");
    QueryPanel_VCVrtule = Panel<TQueryPanel_text>(m, "QueryPanel_VCVrtule");
    QueryPanel_VCMotorPr = Panel<TQueryPanel_text>(m, "QueryPanel_VCMotorPr");
    QueryPanel_VCVrtulePr = Panel<TQueryPanel_text>(m, "QueryPanel_VCVrtulePr");
    QueryPanel_LetosPStartu = Panel<TQueryPanel_interval>(m, "QueryPanel_LetosPStartu");
    QueryPanel_LetosPHodin = Panel<TQueryPanel_intervaltime>(m, "QueryPanel_LetosPHodin");
    QueryPanel_LetosAkrobPHodin = Panel<TQueryPanel_intervaltime>(m, "QueryPanel_LetosAkrobPHodin");
    // typed only: the organisation chooser comes with the organisations agenda
    QueryPanel_Majitel = Panel<TAccountIndexPanel>(m, "QueryPanel_Majitel");
    QueryPanel_Servis = Panel<TAccountIndexPanel>(m, "QueryPanel_Servis");
    for (TAccountIndexPanel* p : {QueryPanel_Majitel, QueryPanel_Servis})
        for (tButtonEdit* e : {p->EditFrom, p->EditTo}) e->Button()->setEnabled(false);
    // By this point all panel pointers are set. BindFields uses them without a null check, so
    // panels must be created above this call.
    SetUp(conditions, module, *module->T_Master);
    resize(720, 560);
}

TLtdFlt::~TLtdFlt() = default;

// The base class binds the account panels first. The rest take their fields from several tables of
// the module: types, rates, counters, components, categories, lease kinds and the aircraft row
// itself. FieldByName works with the literal column names, so renaming a column means changing it
// here too.
void TLtdFlt::BindFields(TTable& accounts)
{
    TKontoFlt::BindFields(accounts);
    TDM_Ltd* m = Module;
    QueryPanel_Typ->SetField(&m->T_TypyLtd->FieldByName("Nazev"));
    // The payment account is read from the accounts table passed in, unlike Majitel and Servis
    // below, which are columns of the aircraft table.
    QueryPanel_Prevod->SetField(&accounts.FieldByName("Prevod"));
    QueryPanel_TypSazby->SetField(&m->T_Sazby->FieldByName("Typ sazby"));
    // Matched by index with RatePanels: both lists have nine entries, and adding, removing or
    // moving one requires the same change in the other. The names contain accented letters, hence
    // fromUtf8 rather than the Latin-1 conversion used for panel names.
    const char* rates[] = {"Letová hod", "Za start", "Za naviják", "Motorová hod", "Koef", "PodPilPara",
                           "ZaSesk", "ZaInstrStart", "ZaInstrHod"};
    for (int i = 0; i < RatePanels.size(); ++i) RatePanels[i]->SetField(&m->T_Sazby->FieldByName(QString::fromUtf8(rates[i])));
    QueryPanel_InstrPriSolo->SetField(&m->T_Sazby->FieldByName("InstrPriSolo"));
    TTable& c = *m->T_DenikPoc;
    QueryPanel_PocNazev->SetField(&c.FieldByName("Nazev"));
    // The counters and the components both have a column called Nazev, so each of the two panels
    // gets its own caption to tell them apart.
    QueryPanel_PocNazev->SetFixedCaption(QStringLiteral("Název údaje"));
    QueryPanel_PStartu->SetField(&c.FieldByName("PStartu"));
    QueryPanel_PStartuKor->SetField(&c.FieldByName("PStartuKor"));
    QueryPanel_PHodin->SetField(&c.FieldByName("PHodin"));
    QueryPanel_PHodinKor->SetField(&c.FieldByName("PHodinKor"));
    QueryPanel_PocitatAkrob->SetField(&c.FieldByName("PocitatAkrob"));
    QueryPanel_VDeniku->SetField(&c.FieldByName("VDeniku"));
    QueryPanel_Zarazeni->SetField(&c.FieldByName("Zarazeni"));
    QueryPanel_StartDat->SetField(&c.FieldByName("StartDat"));
    TTable& a = *m->T_Agregaty;
    QueryPanel_AgrNazev->SetField(&a.FieldByName("Nazev"));
    QueryPanel_AgrNazev->SetFixedCaption(QStringLiteral("Název agregátu"));
    QueryPanel_AgrDatum->SetField(&a.FieldByName("Datum"));
    QueryPanel_DnuPredem->SetField(&a.FieldByName("DnuPredem"));
    QueryPanel_HodinPredem->SetField(&a.FieldByName("HodinPredem"));
    QueryPanel_StartuPredem->SetField(&a.FieldByName("StartuPredem"));
    QueryPanel_AgrPHodin->SetField(&a.FieldByName("PHodin"));
    QueryPanel_AgrPStartu->SetField(&a.FieldByName("PStartu"));
    QueryPanel_PHodinNal->SetField(&a.FieldByName("PHodinNal"));
    QueryPanel_PStartuNal->SetField(&a.FieldByName("PStartuNal"));
    QueryPanel_Prosly->SetField(&a.FieldByName("Prosly"));
    QueryPanel_Druh->SetField(&m->T_DruhyLtd->FieldByName("Druh"));
    TTable& l = *m->T_Letadla;
    // the aircraft's own lessor: an aircraft with a lessor and no lease kind is found too
    QueryPanel_Pronajim->SetField(&l.FieldByName("Pronajim"));
    QueryPanel_PronDruh->SetField(&m->T_PronDruh->FieldByName("Nazev"));
    QueryPanel_VCDrak->SetField(&l.FieldByName("VCDrak"));
    QueryPanel_VCMotor->SetField(&l.FieldByName("VCMotor"));
    QueryPanel_VCVrtule->SetField(&l.FieldByName("VCVrtule"));
    QueryPanel_VCMotorPr->SetField(&l.FieldByName("VCMotorPr"));
    QueryPanel_VCVrtulePr->SetField(&l.FieldByName("VCVrtulePr"));
    QueryPanel_LetosPStartu->SetField(&l.FieldByName("LetosPStartu"));
    QueryPanel_LetosPHodin->SetField(&l.FieldByName("LetosPHodin"));
    QueryPanel_LetosAkrobPHodin->SetField(&l.FieldByName("LetosAkrobPHodin"));
    QueryPanel_Majitel->SetField(&l.FieldByName("Majitel"));
    QueryPanel_Servis->SetField(&l.FieldByName("Servis"));
    // Brings the lease kind panel into line with the initial state of the lessor condition, before
    // the user has clicked anything.
    UpdateLeaseKindPanel();
}

// With the lessor condition off, the lease kind panel is disabled and its own condition is
// unchecked as well. Without the unchecking, a kind ticked earlier would remain active in a panel
// the user can no longer operate. Switching the lessor back on enables the panel but does not
// restore the tick.
void TLtdFlt::UpdateLeaseKindPanel()
{
    QueryPanel_PronDruh->SetControlsEnabled(QueryPanel_Pronajim->GetActiveCondition());
    if (!QueryPanel_Pronajim->GetActiveCondition()) QueryPanel_PronDruh->ActiveCondition->setChecked(false);
    FilterLeaseKinds();
}

// Limits the lease kinds to rows whose Pronajim equals the lessor text. A lessor entered as Klub
// 'A' gives the filter Pronajim = 'Klub ''A''', the doubled quotes keeping the name one literal.
// An empty lessor gives Pronajim = '', so the filter stays on rather than showing the kinds of all
// lessors.
void TLtdFlt::FilterLeaseKinds()
{
    TEditLookUp* e = QueryPanel_PronDruh->Edit->LookUp();
    e->LookUpTableFilter = QStringLiteral("Pronajim = ") + Quoted(QueryPanel_Pronajim->Edit->Text());
    e->LookUpTableFiltered = true;
    // The properties above hold the filter on the look-up itself; a table that is already open is
    // also updated directly. If there is no table yet, or it is closed, nothing more is done here.
    if (TLookUpTable* t = e->LookUpTable(); t && t->Active()) {
        // Filtering is switched off while the expression is replaced, then on again so that the
        // open table is filtered by the new lessor.
        t->SetFiltered(false);
        t->SetFilter(e->LookUpTableFilter);
        t->SetFiltered(true);
    }
}

// The returned function keeps a pointer to this module, so it must not be called after the module
// is destroyed. Each call creates a new dialog and passes it the given owner. The return type is
// spelled out because the lambda would otherwise yield TLtdFlt* instead of QDialog*.
TFilterClass TDM_Ltd::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TLtdFlt(owner, conditions, this); };
}
