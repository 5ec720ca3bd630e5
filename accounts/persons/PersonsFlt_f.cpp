/*
 * Builds the persons filter in two steps: the first constructor creates the panels without any
 * data, and BindPersonFields then ties them to the fields of a persons data module. The constant
 * arrays at the top drive both steps, so a panel and its field are paired by position.
 * GetFilterClass gives the module a factory that runs both steps for a dialog over that module.
 * The rate and aircraft lists get a chooser of their own only where one is installed, and
 * otherwise keep the plain code-list lookup.
 */
#include "accounts/persons/PersonsFlt_f.h"
#include "accounts/persons/PersonDlg_f.h"
#include "accounts/persons/Persons_DM.h"
#include "framework/EditControls.h"
#include "framework/u_TTableCopy.h"
#include <QCheckBox>

namespace {
// The position matters: entry i names the panel TextPanels[i] ("Titul" gives "QueryPanel_Titul")
// and is also the field of T_Osob that BindPersonFields gives it. An entry added here therefore
// has to exist as a field there.
const char* const PersonalFields[] = {"Titul", "Prijmeni", "Jmeno", "Mis_Nar", "COP", "ROC", "Profese", "Zamestnav",
                                      "Byd_Ul", "Byd_Mes", "Psc", "EMail", "Dokl_Zal", "Dokl_Zrus"};
// The first string is a field prefix and the second the word put into the caption. With the
// suffixes of CheckParts they make the field names of T_Prezkous, "Mot" and "_pr" giving "Mot_pr",
// so the prefixes have to agree with CheckPrefixes in the data module.
const char* const Checks[][2] = {{"Mot", "motorové"}, {"Bez", "bezmotorové"}, {"Par", "para"},
                                 {"RSk", "roční školení"}, {"AFI", "dispečera AFIS"}};
// The second character of a suffix also selects the panel class: 'o' makes a text panel, anything
// else a date panel. A new suffix has to fit that test.
const char* const CheckParts[][2] = {{"_pr", "Přezkoušení %1 - provedeno"}, {"_pl", "Přezkoušení %1 - platí do"},
                                     {"_oh", "Přezkoušení %1 - hodnocení"}};
// Flight-total fields with their captions; 't' minutes, 'n' starts, 'd' the last start.
struct TPersonTotalField { const char* Field; const char* Caption; char Kind; };
// The panels of KindTotalPanels are created in this order and bound by the same index, so rows may
// be added or moved here without touching the loops, provided T_ScNal has the field.
const TPersonTotalField KindTotalFields[] = {
    {"Solo", "Sólo hod.", 't'},          {"SoloPS", "Sólo st.", 'n'},           {"Dvoji", "Dvojí hod.", 't'},
    {"DvojiPS", "Dvojí st.", 'n'},       {"DruhyPilot", "Druhý pilot hod.", 't'}, {"DruhyPilotPS", "Druhý pilot st.", 'n'},
    {"Instruktor", "Instruk. hod.", 't'}, {"InstruktorPS", "Instruk. st.", 'n'}, {"Pristroje", "Přístroje hod.", 't'},
    {"PristrojePS", "Přístroje st.", 'n'}, {"Akrobacie", "Akrob. hod.", 't'},   {"AkrobaciePS", "Akrob. st.", 'n'},
    {"VNoci", "V noci hod.", 't'},       {"VNociPS", "V noci st.", 'n'},        {"IFR", "IFR hod.", 't'},
    {"IFRPS", "IFR st.", 'n'},           {"PoslStart", "Poslední st.", 'd'}};
// The same arrangement for TypeTotalPanels and T_DtNal.
const TPersonTotalField TypeTotalFields[] = {{"Solo", "Sólo hod.", 't'},
                                             {"Dvoji", "Dvojí hod.", 't'},
                                             {"DruhyPilot", "Druhý pil. hod.", 't'},
                                             {"PoslStart", "Poslední start", 'd'}};

// Chooses the panel class by the field's kind letter. The table goes into the object name because
// both tables have fields such as Solo: "QueryPanel_ScNalSolo" and "QueryPanel_DtNalSolo" stay
// apart.
TParentPanel* PersonTotalPanel(const TPersonTotalField& f, const char* table)
{
    const QString name = QStringLiteral("QueryPanel_%1%2").arg(QLatin1String(table), QLatin1String(f.Field));
    TParentPanel* p = nullptr;
    if (f.Kind == 't') {
        auto* t = new TQueryPanel_intervaltime(nullptr, name);
        t->SetTimeType(ttLong);
        p = t;
    } else if (f.Kind == 'n') {
        p = new TQueryPanel_interval(nullptr, name);
    } else {
        p = new TQueryPanel_date(nullptr, name);
    }
    p->SetFixedCaption(QString::fromUtf8(f.Caption));
    return p;
}

// The captions and the stored codes are matched by position, so "běžn. období" filters for "B".
// The first item, "C", is preselected.
TQueryPanel_RadioGroup* PersonTotalsPeriodPanel(const QString& name)
{
    auto* p = new TQueryPanel_RadioGroup(nullptr, name);
    p->SetFixedCaption(QStringLiteral("Nálet"));
    p->SetItems({QStringLiteral("celkový"), QString::fromUtf8("běžn. období"), QString::fromUtf8("minul. období")},
                {QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("P")}, 3);
    p->SetItemIndex(0);
    return p;
}
} // namespace

// Creates the panels and sets their captions; no field is attached yet, so this constructor needs
// no data module. The order of the AddPanel calls is the order in which the main panel receives
// them.
TPersonsFlt::TPersonsFlt(QWidget* owner) : TKontoFlt(owner)
{
    setWindowTitle(QStringLiteral("Filtr lidí"));
    QueryPanel_LetyPlati = new TAccountIndexPanel(nullptr, QStringLiteral("QueryPanel_LetyPlati"));
    QueryPanel_LetyPlati->SetFixedCaption(QStringLiteral("Lety platí"));
    // Calling choose fixes which end of the range is meant and returns the button's handler. The
    // handler asks for an account and writes its index into that end; an empty answer leaves the
    // panel as it was.
    const auto choose = [this](bool from) {
        return [this, from](TQueryPanel_IntList& panel) {
            const QString index = ChooseAccount();
            if (index.isEmpty()) return;
            if (from) panel.SetFromText(index);
            else panel.SetToText(index);
        };
    };
    QueryPanel_LetyPlati->OnButtonFromClick = choose(true);
    QueryPanel_LetyPlati->OnButtonToClick = choose(false);
    objMainPanel->AddPanel(QueryPanel_LetyPlati);
    for (const char* f : PersonalFields) {
        // Appended in the order of PersonalFields, which BindPersonFields relies on.
        auto* p = new TQueryPanel_text(nullptr, QStringLiteral("QueryPanel_") + QString::fromLatin1(f));
        TextPanels << p;
        objMainPanel->AddPanel(p);
    }
    QueryPanel_Dat_Nar = new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Dat_Nar"));
    objMainPanel->AddPanel(QueryPanel_Dat_Nar);
    QueryPanel_Vek = new TQueryPanel_IntPeriod(nullptr, QStringLiteral("QueryPanel_Vek"));
    QueryPanel_Vek->SetFixedCaption(QStringLiteral("Věk osoby"));
    QueryPanel_Vek->SetAfterToCaption(QStringLiteral("včetně"));
    objMainPanel->AddPanel(QueryPanel_Vek);
    QueryPanel_Clen = new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Clen"));
    QueryPanel_Zal_Plat = new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Zal_Plat"));
    objMainPanel->AddPanel(QueryPanel_Clen);
    objMainPanel->AddPanel(QueryPanel_Zal_Plat);
    QueryPanel_Odbor = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Odbor"));
    QueryPanel_Kval = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Kval"));
    QueryPanel_Clenstvi = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_Clenstvi"));
    QueryPanel_Odbor->SetFixedCaption(QStringLiteral("Zařazení v odbornosti"));
    QueryPanel_Kval->SetFixedCaption(QStringLiteral("Ostatní zařazení a kvalifikace"));
    QueryPanel_Clenstvi->SetFixedCaption(QStringLiteral("Typ členství"));
    QueryPanel_LetSaz = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_LetSaz"));
    QueryPanel_LetSaz->SetFixedCaption(QStringLiteral("Letová sazba"));
    QueryPanel_ClenSaz = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_ClenSaz"));
    QueryPanel_ClenSaz->SetFixedCaption(QString::fromUtf8("Členská sazba"));
    for (TParentPanel* p : std::initializer_list<TParentPanel*>{QueryPanel_Odbor, QueryPanel_Kval, QueryPanel_Clenstvi,
                                                                 QueryPanel_LetSaz, QueryPanel_ClenSaz})
        objMainPanel->AddPanel(p);

    objMainPanel->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Průkazy")));
    QueryPanel_PrukNazev = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_PrukNazev"));
    QueryPanel_PrukNazev->SetFixedCaption(QStringLiteral("Průkaz"));
    QueryPanel_PrukCislo = new TQueryPanel_text(nullptr, QStringLiteral("QueryPanel_PrukCislo"));
    QueryPanel_PrukCislo->SetFixedCaption(QStringLiteral("Číslo průkazu"));
    QueryPanel_PrukKval = new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_PrukKval"));
    QueryPanel_PrukKval->SetFixedCaption(QStringLiteral("Je držitelem kvalifikace"));
    QueryPanel_PrukPlatdo = new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_PrukPlatdo"));
    QueryPanel_PrukPrezk = new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_PrukPrezk"));
    // The element type is spelled out because the list mixes text, boolean, date and list panels;
    // their pointer types differ, so it could not be deduced.
    for (TParentPanel* p : std::initializer_list<TParentPanel*>{QueryPanel_PrukNazev, QueryPanel_PrukCislo,
                                                                 QueryPanel_PrukKval, QueryPanel_PrukPlatdo,
                                                                 QueryPanel_PrukPrezk})
        objMainPanel->AddPanel(p);

    objMainPanel->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Přezkoušení")));
    // Fills CheckPanels check by check with three panels each. BindPersonFields walks the same two
    // arrays in the same nesting, so both loops have to change together.
    for (const auto& c : Checks)
        for (const auto& part : CheckParts) {
            const QString name = QStringLiteral("QueryPanel_") + QString::fromLatin1(c[0]) + QString::fromLatin1(part[0]);
            // "_oh" has 'o' at index 1 and becomes a text panel for the grade, while "_pr" and
            // "_pl" have 'p' and become date panels. The cast gives both branches one common type,
            // without which the conditional would not compile.
            TParentPanel* p = part[0][1] == 'o' ? static_cast<TParentPanel*>(new TQueryPanel_text(nullptr, name))
                                                : new TQueryPanel_date(nullptr, name);
            // For "Mot" and "_pr" the caption becomes "Přezkoušení motorové - provedeno".
            p->SetFixedCaption(QString::fromUtf8(part[1]).arg(QString::fromUtf8(c[1])));
            CheckPanels << p;
            objMainPanel->AddPanel(p);
        }
    QueryPanel_Brig_hod = new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Brig_hod"));
    // The object name follows the field PovinSplnenCelHod, not the shorter member name.
    QueryPanel_PovinSplnen = new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_PovinSplnenCelHod"));
    objMainPanel->AddPanel(QueryPanel_Brig_hod);
    objMainPanel->AddPanel(QueryPanel_PovinSplnen);

    // a separator, which totals, the kind or type, then its figures
    const auto totals = [this](const char* caption, const char* table, const char* listCaption, const char* listName,
                               const auto& fields, TQueryPanel_RadioGroup*& period, TQueryPanel_listtable*& list,
                               QList<TParentPanel*>& panels) {
        objMainPanel->AddPanel(new TQuerySeparator(nullptr, QString::fromUtf8(caption)));
        // The table's name keeps the two period panels apart: "QueryPanel_ScNalObdobi" and
        // "QueryPanel_DtNalObdobi".
        period = PersonTotalsPeriodPanel(QStringLiteral("QueryPanel_%1Obdobi").arg(QLatin1String(table)));
        objMainPanel->AddPanel(period);
        list = new TQueryPanel_listtable(nullptr, QStringLiteral("QueryPanel_%1%2").arg(QLatin1String(table), QLatin1String(listName)));
        list->SetFixedCaption(QString::fromUtf8(listCaption));
        objMainPanel->AddPanel(list);
        // The array comes in as a generic parameter because the two lists differ in length, 17
        // fields for the kinds and 4 for the types. Each panel is appended in field order for the
        // later binding by index.
        for (const TPersonTotalField& f : fields) {
            panels << PersonTotalPanel(f, table);
            objMainPanel->AddPanel(panels.last());
        }
    };
    // The period panel, the list panel and the panel list are passed by reference, so each call
    // fills the members for its own table.
    totals("Nálet na druzích letadel", "ScNal", "Druh letadla", "Druh", KindTotalFields, QueryPanel_ScNalObdobi,
           QueryPanel_ScNalDruh, KindTotalPanels);
    totals("Nálet na typech letadel", "DtNal", "Typ letadla", "Typ", TypeTotalFields, QueryPanel_DtNalObdobi,
           QueryPanel_DtNalTyp, TypeTotalPanels);
    resize(720, 560);
}

// Delegating comes first so that the panels exist before they are used. SetUp then receives the
// conditions and the account table, and only the person's own fields remain to be bound.
TPersonsFlt::TPersonsFlt(QWidget* owner, TSearchConditions* conditions, TDM_Persons* module) : TPersonsFlt(owner)
{
    SetUp(conditions, module, *module->T_Master);
    BindPersonFields(*module);
}

// Finds a panel by its object name, so TextPanel("Jmeno") looks for "QueryPanel_Jmeno",
// case-sensitively. Only the panels of PersonalFields are searched; any other name, even
// "PrukCislo", gives nullptr.
TQueryPanel_text* TPersonsFlt::TextPanel(const QString& field) const
{
    for (TQueryPanel_text* p : TextPanels)
        if (p->objectName() == QStringLiteral("QueryPanel_") + field) return p;
    return nullptr;
}

// Gives each panel made here its field in the module's tables. The lists are bound purely by index
// against the constant arrays, so the panels must have been created from those same arrays. The
// module is also captured by reference in the chooser callbacks below and has to outlive the
// dialog.
void TPersonsFlt::BindPersonFields(TDM_Persons& m)
{
    QueryPanel_LetyPlati->SetField(&m.T_Master->FieldByName("LetyPlati"));
    for (int i = 0; i < TextPanels.size(); ++i)
        TextPanels[i]->SetField(&m.T_Osob->FieldByName(QString::fromLatin1(PersonalFields[i])));
    QueryPanel_Dat_Nar->SetField(&m.T_Osob->FieldByName("Dat_Nar"));
    // The age panel uses the date of birth as well, since no field holds an age.
    QueryPanel_Vek->SetField(&m.T_Osob->FieldByName("Dat_Nar"));
    QueryPanel_Clen->SetField(&m.T_Master->FieldByName("Clen"));
    QueryPanel_Zal_Plat->SetField(&m.T_Osob->FieldByName("Zal_Plat"));
    // Binds a list panel and describes its code list: the table in "data", the column shown and
    // the column used as the key. The lookup also gets the module's own engine, so that it reads
    // from the same place as the module's tables.
    const auto lookup = [&](TQueryPanel_listtable* p, TField& field, const char* table, const char* text, const char* key) {
        p->SetField(&field);
        p->SetLookUp(QString::fromLatin1(table), QStringLiteral("data"), QString::fromLatin1(text), QString::fromLatin1(key));
        p->Edit->LookUp()->LookUpEngine = m.Engine;
    };
    lookup(QueryPanel_Odbor, m.T_Odbo->FieldByName("Odbor"), "OdboLook.DB", "Odbor", "Odbor");
    lookup(QueryPanel_Kval, m.T_Kvalifik->FieldByName("Kval"), "KvalLook.DB", "Kval", "Kval");
    lookup(QueryPanel_PrukNazev, m.T_Pruk->FieldByName("Nazev"), "PrukLook.DB", "NAZEV", "NAZEV");
    // Here the key and the text differ: the row stores the number TypyClenID and the user sees
    // Clenstvi. For Odbor, Kval and the licences one column serves as both.
    lookup(QueryPanel_Clenstvi, m.T_Clenstvi->FieldByName("TypyClenID"), "TypyClen.DB", "Clenstvi", "TypyClenID");
    QueryPanel_PrukCislo->SetField(&m.T_Pruk->FieldByName("Cislo"));
    QueryPanel_PrukKval->SetField(&m.T_Pruk->FieldByName("Kval"));
    QueryPanel_PrukPlatdo->SetField(&m.T_Pruk->FieldByName("Platdo"));
    QueryPanel_PrukPrezk->SetField(&m.T_Pruk->FieldByName("Prezk"));
    // Counts through CheckPanels in the order they were created; "RSk_pl", for example, is the
    // fourth check's second part and so panel 3 * 3 + 1 = 10.
    int i = 0;
    for (const auto& c : Checks)
        for (const auto& part : CheckParts)
            CheckPanels[i++]->SetField(&m.T_Prezkous->FieldByName(QString::fromLatin1(c[0]) + QString::fromLatin1(part[0])));
    QueryPanel_Brig_hod->SetField(&m.T_Osob->FieldByName("Brig_hod"));
    QueryPanel_PovinSplnen->SetField(&m.T_Osob->FieldByName("PovinSplnenCelHod"));

    // The person's row stores the rate's mark, and the lookup turns it into the rate's name.
    lookup(QueryPanel_LetSaz, m.T_Osob->FieldByName("Let_Saz"), "Typysaz.DB", "Nazev", "Oznaceni");
    lookup(QueryPanel_ClenSaz, m.T_Osob->FieldByName("Clen_Saz"), "TypyClSz.DB", "Nazev", "Oznaceni");
    // the rate lists of the flight books, when installed
    const auto rateList = [&m](TQueryPanel_listtable* p, bool member) {
        const TPersonRateChoosers& c = PersonRateChoosers();
        const auto& choose = member ? c.MemberRate : c.FlightRate;
        // Without an installed chooser the panel keeps the lookup set up above.
        if (!choose) return;
        // The chooser is captured by value, so the callback keeps a copy of its own and does not
        // depend on the local reference after this method returns. The module is captured by
        // reference.
        p->Edit->CodeListForm = [&m, choose, member, p](QString& key, QString& text) {
            // An empty key means that nothing was chosen; returning false reports that, and the
            // text is not touched.
            key = choose(p);
            if (key.isEmpty()) return false;
            text = (member ? m.MemberRate(key) : m.FlightRate(key)).Name;
            return true;
        };
    };
    rateList(QueryPanel_LetSaz, false);
    rateList(QueryPanel_ClenSaz, true);

    // the aircraft kinds' and types' lists of the flight books, when installed
    const auto aircraftList = [&m](TQueryPanel_listtable* p, bool kind) {
        const TPersonRateChoosers& c = PersonRateChoosers();
        const auto& choose = kind ? c.AircraftKind : c.AircraftType;
        if (!choose) return;
        // Unlike the rate choosers, this one fills in the key and the text itself, so its result
        // is passed straight on.
        p->Edit->CodeListForm = [&m, choose](QString& key, QString& text) { return choose(m.Engine, key, text); };
    };

    QueryPanel_ScNalObdobi->SetField(&m.T_ScNal->FieldByName("Obdobi"));
    lookup(QueryPanel_ScNalDruh, m.T_ScNal->FieldByName("Druh"), "DruhyLtd.DB", "Druh", "Index");
    aircraftList(QueryPanel_ScNalDruh, true);
    // Panel k belongs to KindTotalFields[k], as in the constructor.
    for (int k = 0; k < KindTotalPanels.size(); ++k)
        KindTotalPanels[k]->SetField(&m.T_ScNal->FieldByName(QString::fromLatin1(KindTotalFields[k].Field)));
    QueryPanel_DtNalObdobi->SetField(&m.T_DtNal->FieldByName("Obdobi"));
    lookup(QueryPanel_DtNalTyp, m.T_DtNal->FieldByName("Typ"), "TypyLtd.DB", "Nazev", "Index");
    aircraftList(QueryPanel_DtNalTyp, false);
    // The same pairing with TypeTotalFields.
    for (int k = 0; k < TypeTotalPanels.size(); ++k)
        TypeTotalPanels[k]->SetField(&m.T_DtNal->FieldByName(QString::fromLatin1(TypeTotalFields[k].Field)));
}

// Returns a factory rather than a dialog, so a dialog is only built when the factory is called. It
// captures this module's pointer and must not be called after the module is gone.
TFilterClass TDM_Persons::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* {
        return new TPersonsFlt(owner, conditions, this);
    };
}
