/*
 * Builds the filter dialog for the rows that TDM_FlightVAT computes into its work table.
 * TDM_FlightVAT::GetFilterClass hands out a factory, and the constructor then makes one panel per
 * field of the module's T_LetyDPH. The panels hold addresses of those fields, so the module must
 * exist before the dialog and stay alive as long as it.
 */
#include "flights/vat/FlightVATFlt_f.h"
#include "accounts/accounts/KontoFlt_f.h"
#include "accounts/accounts/NabKont_DM.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/common/CodeListChoice.h"
#include "flights/common/RateTypes_f.h"
#include "flights/vat/FlightVAT_DM.h"
#include "framework/EditControls.h"
#include "framework/QueryPanels.h"
#include "platform/data/DBTables.h"

namespace {
// A list panel of a code list whose chooser answers the chosen code.
template <class T>
TQueryPanel_listtable* CodePanel(TField& field, const char* name, engine::Engine* eng, const char* table, const char* lookUp,
                                 QString (*selected)(T&))
{
    // The same column serves as look-up key and as shown text, so the condition compares exactly
    // what the user sees. The panel is returned already bound to its field, and callers add it
    // without a field name.
    auto* p = new TQueryPanel_listtable(nullptr, QString::fromLatin1(name));
    p->SetField(&field);
    p->SetShowNegation(true);
    p->SetLookUp(QString::fromLatin1(table), QStringLiteral("data"), QString::fromLatin1(lookUp), QString::fromLatin1(lookUp));
    p->Edit->LookUp()->LookUpEngine = eng;
    // The engine and the function pointer are captured by value because this handler runs long
    // after CodePanel has returned.
    p->Edit->CodeListForm = [eng, selected](QString& key, QString& text) {
        return RunCodeListChooser<T>(eng, [&](T& w) { key = text = selected(w); });
    };
    return p;
}
QString RateCode(TSprSaz& w) { return w.SelectedValue; }
QString TypeName(TSprTyp& w) { return w.SelectedNazev(); }
} // namespace

TFlightVATFlt::TFlightVATFlt(QWidget* owner, TSearchConditions* conditions, TDM_FlightVAT* module) : TFilter(owner)
{
    setWindowTitle(QString::fromUtf8("Filtr sestavy daňového dokladu"));
    fSetSearchConditions(conditions);
    TTable& t = *module->T_LetyDPH;
    engine::Engine* eng = module->Engine;
    const auto f = [&](const char* name) -> TField& { return t.FieldByName(QString::fromLatin1(name)); };
    // With a field name, the panel is bound and gets its negation switch here. Without one, the
    // caller must have called SetField already.
    const auto add = [&](TParentPanel* p, const char* field = nullptr) {
        if (field) {
            p->SetField(&f(field));
            p->SetShowNegation(true);
        }
        objMainPanel->AddPanel(p);
        return p;
    };
    QueryPanel_Imatrikulace = NewAccountListPanel(QStringLiteral("QueryPanel_Imatrikulace"), f("Imatrikulace"), module, this,
                                                  [] { return std::make_unique<TDM_NabLtd>(); });
    add(QueryPanel_Imatrikulace);
    // The work table stores the type's name taken from TypyLtd, not its index, so Nazev is the key
    // to look up.
    QueryPanel_Typ = CodePanel<TSprTyp>(f("Typ"), "QueryPanel_Typ", eng, "TypyLtd.DB", "Nazev", &TypeName);
    add(QueryPanel_Typ);
    QueryPanel_Clen_1 = NewAccountListPanel(QStringLiteral("QueryPanel_Clen_1"), f("Clen_1"), module, this);
    add(QueryPanel_Clen_1);
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Sazba_DPH")), "Sazba_DPH");
    add(new TQueryPanel_date(nullptr, QStringLiteral("QueryPanel_Datum")), "Datum");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Cena_s_DPH")), "Cena_s_DPH");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_DPH")), "DPH");
    add(new TQueryPanel_intervaltime(nullptr, QStringLiteral("QueryPanel_Cas_letu")), "Cas_letu");
    // Sazba is the rate type the flight was charged with. Sazba_pro_DPH below is the one the
    // document uses, which can differ or be blank.
    QueryPanel_Sazba = CodePanel<TSprSaz>(f("Sazba"), "QueryPanel_Sazba", eng, "Typysaz.DB", "Oznaceni", &RateCode);
    add(QueryPanel_Sazba);
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Za_let_h")), "Za_let_h");
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Za_let_h_pro_DPH")), "Za_let_h_pro_DPH");
    QueryPanel_Sazba_pro_DPH =
        CodePanel<TSprSaz>(f("Sazba_pro_DPH"), "QueryPanel_Sazba_pro_DPH", eng, "Typysaz.DB", "Oznaceni", &RateCode);
    add(QueryPanel_Sazba_pro_DPH);
    add(new TQueryPanel_interval(nullptr, QStringLiteral("QueryPanel_Cislo_dokladu")), "Cislo_dokladu");
    // Bound by hand, so the negation switch of add is not turned on for this yes/no field.
    QueryPanel_Sazba_chybi = new TQueryPanel_boolean(nullptr, QStringLiteral("QueryPanel_Sazba_chybi"));
    QueryPanel_Sazba_chybi->SetField(&f("Sazba_chybi"));
    add(QueryPanel_Sazba_chybi);
    QueryPanel_Letova_kniha = new TQueryPanel_RadioGroup(nullptr, QStringLiteral("QueryPanel_Letova_kniha"));
    // The codes M, P and A must stay equal to those TDM_FlightVAT::Compute writes to Letova_kniha,
    // or the choice matches no row.
    QueryPanel_Letova_kniha->SetItems({QStringLiteral("Motorová"), QString::fromUtf8("Plachtařská"), QStringLiteral("Para")},
                                      {QStringLiteral("M"), QStringLiteral("P"), QStringLiteral("A")}, 3);
    add(QueryPanel_Letova_kniha, "Letova_kniha");
    resize(640, 520);
}

TFilterClass TDM_FlightVAT::GetFilterClass()
{
    return [this](QWidget* owner, TSearchConditions* conditions) -> QDialog* { return new TFlightVATFlt(owner, conditions, this); };
}
