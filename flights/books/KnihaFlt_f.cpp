/*
 * Builds the filter dialog of a flight book: one panel per searchable field of the module's
 * tables, plus choosers for accounts, aircraft, organisations and code lists. The constructor
 * binds the panels to fields and connects their buttons; afterwards SummaryRule and LeaseChainRule
 * keep dependent panels consistent as conditions are switched. TEitherMemberPanel translates one
 * typed account into two search conditions and back. Both book modules create their dialog through
 * GetFilterClass, and the glider or motor differences are decided by asking the module.
 */
#include "flights/books/KnihaFlt_f.h"
#include "flights/books/PlKn_DM.h"
#include "flights/books/MoKn_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/NabPilot_DM.h"
#include "accounts/persons/Organizace_DM.h"
#include "flights/common/CodeListChoice.h"
#include "flights/common/FlightTypes_f.h"
#include "flights/books/Kniha_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "framework/SpravaMD_f.h"
#include "framework/u_TaskManager.h"
#include "flights/common/RateTypes_f.h"
#include "framework/EditControls.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DBTables.h"
#include <QCheckBox>
#include <QLineEdit>

namespace {
// Creates a panel of the given type, binds it and adds it to the dialog, returning it for further
// set-up. A null field leaves the panel unbound and a null caption leaves its caption alone. T
// needs a constructor taking a parent and a name.
template <class T> T* FlightPanel(TPanelsMother* mother, const QString& name, TField* field, const char* caption = nullptr)
{
    auto* p = new T(nullptr, name);
    if (field) p->SetField(field);
    if (caption) p->SetFixedCaption(QString::fromUtf8(caption));
    mother->AddPanel(p);
    return p;
}

// The book's aircraft offered by the aircraft chooser.
class TFilterAircraftList : public TDM_NabLtd {
public:
    // Keeps its own copy of the book name, because it is needed only later, in DM_FinEvCreate.
    explicit TFilterAircraftList(const QString& book) : Book(book) {}
    void DM_FinEvCreate() override
    {
        // The inherited set-up runs first, and SetBook is then applied to the module it has
        // prepared.
        TDM_NabLtd::DM_FinEvCreate();
        SetBook(Book);
    }
private:
    QString Book;
};

// Turns typed text into the value to search for. A pattern is only trimmed, so " 12* " becomes
// "12*", since padding would change what it matches. Anything else goes through PadAccountIndex to
// get the form of a full account index.
QString MemberValue(const QString& typed)
{
    const QString t = typed.trimmed();
    return t.contains(u'*') || t.contains(u'?') ? t : PadAccountIndex(t);
}
} // namespace

// The base panel can be bound to one field only, so it gets member 1; member 2 comes into play
// when StoreElement writes the conditions.
TEitherMemberPanel::TEitherMemberPanel(QWidget* parent, const QString& name, TField* member1, TField* member2)
    : TQueryPanel_listtable(parent, name), Member1(member1), Member2(member2)
{
    SetField(member1);
    SetFixedCaption(QStringLiteral("1. nebo 2. člen"));
}

QString TEitherMemberPanel::GetValueText() const { return Edit->Text(); }
void TEitherMemberPanel::SetValueText(const QString& text) { Edit->SetText(text); }

// Writes the typed account as two conditions inside the list ClenOboji. Activity, negation and the
// way the two are joined are set on the list, so "Negace" applies to the pair as a whole: for one
// account it finds flights where neither member matches.
void TEitherMemberPanel::StoreElement()
{
    TSearchElementList& root = SearchConditions->RootList();
    TSearchElementList* list = root.GetList(QStringLiteral("ClenOboji"));
    // The emptiness test below looks at this converted value and not at the raw text.
    const QString value = MemberValue(Edit->Text());
    list->Active = GetActiveCondition();
    list->Negation = Negation->isChecked();
    // either member matches; no value: both are empty
    list->Conjunction = value.isEmpty();
    for (const auto& [name, field] : {std::pair{"ClenOboji1", Member1}, std::pair{"ClenOboji2", Member2}}) {
        TSearchCondition* c = list->GetCondition(QString::fromLatin1(name));
        // Both member fields must belong to a TTable, because a condition names its field by the
        // table's object name, its table name and the field name.
        const auto* t = qobject_cast<const TTable*>(field->DataSet());
        c->FieldB = {t->objectName(), t->TableName(), field->FieldName()};
        c->Operator = 0;
        // Negation stays on the list alone. If the conditions were negated too, NOT (NOT a OR NOT
        // b) would amount to a AND b, and only flights with both members matching would be found.
        c->Negation = false;
        c->Active = list->Active;
        c->Value = value;
    }
}

// Restores the panel from the conditions written by StoreElement. Reading ClenOboji1 is enough, as
// both conditions carry the same value. The join is not read back, because StoreElement works it
// out again from the text. An account typed without wildcards returns in its converted form.
void TEitherMemberPanel::ReadElement()
{
    TSearchElementList* list = SearchConditions->RootList().FindList(QStringLiteral("ClenOboji"));
    auto* c = list ? dynamic_cast<TSearchCondition*>(list->Find(QStringLiteral("ClenOboji1"))) : nullptr;
    // With no stored condition the panel is switched off and emptied, so nothing from an earlier
    // filter stays in it.
    if (!c) {
        ActiveCondition->setChecked(false);
        Edit->SetText(QString());
        return;
    }
    ActiveCondition->setChecked(list->Active);
    Negation->setChecked(list->Negation);
    SetValueText(c->Value);
}

// Creates the panels in the order they appear in the dialog. The module's T_Master and T_Vlek must
// already exist, since fields and engine are taken from them here.
TKnihaFlt::TKnihaFlt(QWidget* owner, TSearchConditions* conditions, TDM_Kniha* module) : TFilter(owner), Module(module)
{
    setWindowTitle(QStringLiteral("Filtr knih"));
    resize(800, 560); // the choices of "Pilotní funkce" whole, with "Negace" beside them
    fSetSearchConditions(conditions);
    TPanelsMother* m = objMainPanel;
    TTableCopy& t = *module->T_Master;
    engine::Engine* eng = &t.Engine();
    // Gives null for a field the table lacks. The IFR panels below use this to appear only in a
    // book that has those fields.
    const auto f = [&t](const char* name) { return t.FindField(QString::fromLatin1(name)); };
    // The same field serves as key and as displayed text, so the value searched for is what the
    // user sees. The code list is read through the engine of the book's own table.
    const auto lookUp = [eng](TQueryPanel_listtable* p, const char* table, const char* field) {
        p->SetLookUp(QString::fromLatin1(table), QStringLiteral("data"), QString::fromLatin1(field), QString::fromLatin1(field));
        p->Edit->LookUp()->LookUpEngine = eng;
    };

    FlightPanel<TQueryPanel_interval>(m, QStringLiteral("QueryPanel_CisDokl"), f("CisDokl"));
    FlightPanel<TQueryPanel_date>(m, QStringLiteral("querypanel_date1"), f("Datum"));
    QueryPanel_Imatrikulace = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_Imatrikulace"), f("Imatrikulace"));
    // The number passed to ChooseInto selects the list offered: 0 for pilots, 1 for aircraft, 2
    // for organisations.
    QueryPanel_Imatrikulace->Edit->OnButtonClick = [this](tButtonEdit&) { ChooseInto(*QueryPanel_Imatrikulace, 1); };
    // Made without FlightPanel, because its constructor needs both member fields.
    QueryPanel_ClenOboji = new TEitherMemberPanel(nullptr, QStringLiteral("QueryPanel_ClenOboji"), f("Clen1"), f("Clen2"));
    QueryPanel_ClenOboji->Edit->OnButtonClick = [this](tButtonEdit&) { ChooseInto(*QueryPanel_ClenOboji, 0); };
    m->AddPanel(QueryPanel_ClenOboji);
    QueryPanel_Clen1 = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_Clen1"), f("Clen1"));
    QueryPanel_Clen1->Edit->OnButtonClick = [this](tButtonEdit&) { ChooseInto(*QueryPanel_Clen1, 0); };
    QueryPanel_Clen2 = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_Clen2"), f("Clen2"));
    QueryPanel_Clen2->Edit->OnButtonClick = [this](tButtonEdit&) { ChooseInto(*QueryPanel_Clen2, 0); };
    auto* pilot = FlightPanel<TQueryPanel_RadioGroup>(m, QStringLiteral("QueryPanel_PilotMod"), f("PilotMod"));
    // Captions and stored values are matched by position, and the values are not in numeric order:
    // "S examinátorem" is 4, while "Sólo, Dvojí" is 3. Insert or move entries in both lists alike.
    pilot->SetItems({QStringLiteral("Sólo"), QStringLiteral("S instruktorem"), QStringLiteral("Vícepilotní"),
                     QStringLiteral("S examinátorem"), QStringLiteral("Sólo, Dvojí")},
                    {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("3")}, 3);
    auto* task = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_Ukol"), f("Ukol"));
    lookUp(task, "Ukoly.DB", "Ukol");
    // The engine pointer is captured by value because the chooser opens long after this
    // constructor has returned. Key and text both receive the chosen code.
    task->Edit->CodeListForm = [eng](QString& key, QString& text) {
        return RunCodeListChooser<TSprUkol>(eng, [&](TSprUkol& w) { key = text = w.Table1->FieldByName("Ukol").AsString(); });
    };
    auto* type = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_TypLetu"), f("TypLetu"));
    lookUp(type, "TypyLetu.DB", "Typ");
    type->Edit->CodeListForm = [eng](QString& key, QString& text) {
        return RunCodeListChooser<TSprTypyLetu>(eng, [&](TSprTypyLetu& w) { key = text = w.Table1->FieldByName("Typ").AsString(); });
    };
    FlightPanel<TQueryPanel_interval>(m, QStringLiteral("QueryPanel_PocStartu"), f("PocStartu"));
    FlightPanel<TQueryPanel_text>(m, QStringLiteral("QueryPanel_MistVzletu"), f("MistVzletu"));
    FlightPanel<TQueryPanel_text>(m, QStringLiteral("QueryPanel_MistPrist"), f("MistPrist"));
    // The launch method belongs to the glider book alone, so the motor filter gets no such panel.
    if (module->IsGliderBook()) {
        auto* launch = FlightPanel<TQueryPanel_RadioGroup>(m, QStringLiteral("QueryPanel_ZpusVzlet"), f("ZpusVzlet"));
        launch->SetItems({QStringLiteral("Aerovlek"), QStringLiteral("Naviják"), QStringLiteral("Motorový kluzák")},
                         {QStringLiteral("A"), QStringLiteral("N"), QStringLiteral("M")}, 3);
    }
    m->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Časy")));
    FlightPanel<TQueryPanel_intervaltime>(m, QStringLiteral("QueryPanel_CasStartu"), f("CasStartu"));
    FlightPanel<TQueryPanel_intervaltime>(m, QStringLiteral("QueryPanel_CasPrist"), f("CasPrist"));
    // Only durations go into DurationPanels, whose time format SummaryRule changes. Take-off and
    // landing times are left out because they are times of day.
    DurationPanels << FlightPanel<TQueryPanel_intervaltime>(m, QStringLiteral("QueryPanel_CasLetu"), f("CasLetu"));
    DurationPanels << FlightPanel<TQueryPanel_intervaltime>(m, QStringLiteral("QueryPanel_AkrobDoba"), f("AkrobDoba"));
    DurationPanels << FlightPanel<TQueryPanel_intervaltime>(m, QStringLiteral("QueryPanel_NocniDoba"), f("NocniDoba"));
    DurationPanels << FlightPanel<TQueryPanel_intervaltime>(m, QStringLiteral("QueryPanel_PristrojeDoba"), f("PristrojeDoba"));
    if (TField* ifr = f("IFRDoba"))
        DurationPanels << FlightPanel<TQueryPanel_intervaltime>(m, QStringLiteral("QueryPanel_IFRDoba"), ifr);
    QueryPanel_Souhrn = FlightPanel<TQueryPanel_boolean>(m, QStringLiteral("QueryPanel_Souhrn"), f("Souhrn"));
    // SummaryRule compares the panel's value with this "T", so the two must be changed together.
    QueryPanel_Souhrn->ValueChecked = QStringLiteral("T");
    QueryPanel_Souhrn->ValueUnChecked = QStringLiteral("F");
    QueryPanel_Souhrn->OnActiveClick = [this](TParentPanel&) { SummaryRule(); };

    m->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Příznaky")));
    // Panel names are made from the field names, for instance "QueryPanel_Tisk" for Tisk, so a
    // renamed field also renames its panel.
    for (const char* flag : {"AkrobLet", "Tisk", "VDanDokl", "NocniLet", "Pronajem", "Pristroje", "Fakturace", "Evidencni"})
        FlightPanel<TQueryPanel_boolean>(m, QStringLiteral("QueryPanel_") + QString::fromLatin1(flag), f(flag));
    if (TField* ifr = f("IFR")) FlightPanel<TQueryPanel_boolean>(m, QStringLiteral("QueryPanel_IFR"), ifr);
    FlightPanel<TQueryPanel_text>(m, QStringLiteral("QueryPanel_CisFakt"), f("CisFakt"));

    m->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Sazby a cena")));
    auto* rate = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_Sazba"), f("Sazba"));
    lookUp(rate, "Typysaz.DB", "Oznaceni");
    rate->Edit->CodeListForm = [eng](QString& key, QString& text) {
        return RunCodeListChooser<TSprSaz>(eng, [&](TSprSaz& w) { key = w.SelectedValue; text = key; });
    };
    for (const char* money : {"SazLetH", "SazMotH", "SazStart", "Cena"})
        FlightPanel<TQueryPanel_interval>(m, QStringLiteral("QueryPanel_") + QString::fromLatin1(money), f(money));

    m->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Pronájem")));
    QueryPanel_Pronajim = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_Pronajim"), f("Pronajim"));
    lookUp(QueryPanel_Pronajim, "Pronajim.DB", "Nazev");
    // Lessors is passed along so that the lessor module can be reused by later choices. If nothing
    // is chosen, the displayed text is left as it was.
    QueryPanel_Pronajim->Edit->CodeListForm = [this, eng](QString& key, QString& text) {
        if (!ChooseLessor(this, Lessors, eng, key)) return false;
        text = key;
        return true;
    };
    QueryPanel_PronDruh = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_PronDruh"), f("PronDruh"));
    lookUp(QueryPanel_PronDruh, "PronDruh.DB", "Nazev");
    // The lessor entered above is passed on to limit the kinds offered. The local variable keeps a
    // cancelled choice from touching key or text.
    QueryPanel_PronDruh->Edit->CodeListForm = [this, eng](QString& key, QString& text) {
        QString kind;
        if (!ChooseLeaseKind(this, QueryPanel_Pronajim->Edit->Text().trimmed(), kind, eng)) return false;
        key = text = kind;
        return true;
    };
    QueryPanel_PronSaz = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_PronSaz"), f("PronSaz"));
    lookUp(QueryPanel_PronSaz, "PronSaz.DB", "Nazev");
    // A rate depends on both lessor and kind, so both texts are read at the moment of the click
    // and not when the dialog is built.
    QueryPanel_PronSaz->Edit->CodeListForm = [this, eng](QString& key, QString& text) {
        QString rate;
        if (!ChooseLeaseRate(this, QueryPanel_Pronajim->Edit->Text().trimmed(), QueryPanel_PronDruh->Edit->Text().trimmed(), rate, eng))
            return false;
        key = text = rate;
        return true;
    };
    // The lessor and the kind both start the rule; the rate does not, as no further condition
    // depends on it.
    QueryPanel_Pronajim->OnActiveClick = [this](TParentPanel&) { LeaseChainRule(); };
    QueryPanel_PronDruh->OnActiveClick = [this](TParentPanel&) { LeaseChainRule(); };

    m->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Další typy letu")));
    for (const char* further : {"TypLetu2", "TypLetu3", "TypLetu4"}) {
        auto* p = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_") + QString::fromLatin1(further), f(further));
        lookUp(p, "DalsiTypyletu.DB", "Typ");
        p->Edit->CodeListForm = [eng](QString& key, QString& text) {
            return RunCodeListChooser<TSprDalsiTypyLetu>(eng, [&](TSprDalsiTypyLetu& w) {
                key = text = w.Table1->FieldByName("Typ").AsString();
            });
        };
        FurtherTypePanels << p;
    }

    m->AddPanel(new TQuerySeparator(nullptr, QStringLiteral("Organizace")));
    auto* performed = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_ProvedenoVOrg"), f("ProvedenoVOrg"));
    // The panel pointer is captured by value, since the local variable holding it is gone by the
    // time of the click.
    performed->Edit->OnButtonClick = [this, performed](tButtonEdit&) { ChooseInto(*performed, 2); };
    auto* created = FlightPanel<TQueryPanel_listtable>(m, QStringLiteral("QueryPanel_VytvorenoVOrg"), f("VytvorenoVOrg"));
    created->Edit->OnButtonClick = [this, created](tButtonEdit&) { ChooseInto(*created, 2); };
    FlightPanel<TQueryPanel_text>(m, QStringLiteral("QueryPanel_ExtCisDokl"), f("ExtCisDokl"));
    // This panel searches the link table T_Vlek and not the flights themselves. The glider book
    // looks for the number of the tow, the motor book for that of the glider flight, and the
    // caption follows the same choice.
    auto* linked = FlightPanel<TQueryPanel_text>(m, QStringLiteral("QueryPanel_Vlek"),
                                                 &module->T_Vlek->FieldByName(module->IsGliderBook() ? "CisDoklMoKn" : "CisDoklPlKn"),
                                                 module->IsGliderBook() ? "Číslo dokladu vleku" : "Číslo dokladu kluzáku");
    Q_UNUSED(linked);
    // Brings the lease panels into their starting state; all three must exist by now.
    LeaseChainRule();
}

// Defined here and not in the header, where TDM_Pronajim is only declared: destroying the
// unique_ptr Lessors needs the complete type.
TKnihaFlt::~TKnihaFlt() = default;

void TKnihaFlt::showEvent(QShowEvent* e)
{
    // The rule is repeated after the inherited handling, so the lease panels match the conditions
    // in force when the dialog appears.
    TFilter::showEvent(e);
    LeaseChainRule();
}

// Works down the chain from lessor to kind to rate in one pass. With all three on and the lessor
// switched off, the kind is unchecked first, so the test for the rate already sees it off and
// clears that too. Switching the lessor on again enables the kind but does not check it.
void TKnihaFlt::LeaseChainRule()
{
    const bool lessor = QueryPanel_Pronajim->GetActiveCondition();
    if (!lessor) QueryPanel_PronDruh->ActiveCondition->setChecked(false);
    QueryPanel_PronDruh->SetControlsEnabled(lessor);
    QueryPanel_PronDruh->ActiveCondition->setEnabled(lessor);
    const bool kind = lessor && QueryPanel_PronDruh->GetActiveCondition();
    if (!kind) QueryPanel_PronSaz->ActiveCondition->setChecked(false);
    QueryPanel_PronSaz->SetControlsEnabled(kind);
    QueryPanel_PronSaz->ActiveCondition->setEnabled(kind);
}

// Uses the long time format only if the summary condition is active and set to "T". An inactive
// condition, or one asking for ordinary flights, returns the panels to the short format.
void TKnihaFlt::SummaryRule()
{
    const bool summary = QueryPanel_Souhrn->GetActiveCondition() && QueryPanel_Souhrn->GetValueText() == QLatin1String("T");
    for (TQueryPanel_intervaltime* p : DurationPanels) p->SetTimeType(summary ? ttLong : ttShort);
}

void TKnihaFlt::ChooseInto(TQueryPanel_listtable& panel, int kind)
{
    // Any kind other than 1 or 2 falls through to the pilot list. Aircraft are limited to the book
    // of the module's own chooser. The list is then moved into ChooseAccountIndex, so it must not
    // be used afterwards.
    std::unique_ptr<TDM_NabKont> list;
    if (kind == 1) list = std::make_unique<TFilterAircraftList>(Module->AircraftChooser()->Book());
    else if (kind == 2) list = std::make_unique<TDM_NabOrganizace>();
    else list = std::make_unique<TDM_NabPilot>();
    const QString index = ChooseAccountIndex(Module, this, std::move(list));
    // An empty index means nothing was chosen, and the text already in the panel is kept.
    if (!index.isEmpty()) panel.SetValueText(index);
}

TPlKnFlt::TPlKnFlt(QWidget* owner, TSearchConditions* conditions, TDM_Kniha* module) : TKnihaFlt(owner, conditions, module)
{
    // Replaces the general title, which the base constructor has set just before.
    setWindowTitle(QStringLiteral("Filtr plachtařské knihy"));
}

TMoknFlt::TMoknFlt(QWidget* owner, TSearchConditions* conditions, TDM_Kniha* module) : TKnihaFlt(owner, conditions, module)
{
    setWindowTitle(QStringLiteral("Filtr motorové knihy"));
}

// Returns a function that creates the dialog on demand. It holds a pointer to this module, which
// must therefore outlive it.
TFilterClass TDM_Mokn::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TMoknFlt(owner, conditions, this); };
}

// Same arrangement for the glider book, with its own dialog class.
TFilterClass TDM_PlKn::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TPlKnFlt(owner, conditions, this); };
}
