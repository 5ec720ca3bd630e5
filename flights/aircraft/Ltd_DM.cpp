/*
 * Sets up and runs the data of the aircraft agenda on top of the general account module. The
 * constructor builds the tables, lookups, calculated fields and list query; OpenLookups opens the
 * code lists before the base class opens the master table, whose Indx drives the detail tables.
 * The flight figures, counter states and component checks are worked out by free functions on the
 * year's database, after which the methods here refresh the tables they touch. The same field
 * definitions serve CreateAircraftTables, which creates the tables, then adds their rules and
 * fills in the counter kinds. At a change of year, rows are appended from the old database first
 * and the counter states are carried over last.
 */
#include "flights/aircraft/Ltd_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "flights/common/AircraftCommon.h"
#include "flights/records/Agregaty_DM.h"
#include "flights/records/LtdCounter.h"
#include "flights/records/TechRecTexts.h"
#include "core/Prompter.h"
#include "framework/DataUtils.h"
#include "framework/TransferAdded_DM.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/Engine.h"
#include <QFileInfo>
#include <algorithm>
#include <QSet>

namespace {
// The inner joins drop an aircraft whose type, or the kind of that type, is missing, while the
// outer join keeps one without a lease kind. Types and kinds are matched by both Index and
// Vytvoreno, since the two together form their key. The aliases P and D are also used by the
// FindTable hook at the end of the constructor, and the column aliases by Q_Read's fields, so they
// must change together.
const QString ListSQL = QStringLiteral(
    "SELECT KontaOzn.Indx AS Indx, KontaOzn.Oznaceni AS Oznaceni, KontaOzn.Den_Zvdn AS Den_Zvdn, "
    "KontaOzn.Den_Uknc AS Den_Uknc, KontaOzn.Stav_Akt AS Stav_Akt, KontaOzn.Stav_Poc AS Stav_Poc, KontaOzn.Clen AS Clen, "
    "KontaOzn.Prevod AS Prevod, Letadla.Pronajim AS Pronajim, P.Nazev AS Druh_Pron, "
    "Letadla.LetosPStartu AS LetosPStartu, Letadla.LetosPHodin AS LetosPHodin, "
    "Letadla.LetosAkrobPHodin AS LetosAkrobPHodin, Letadla.VCDrak AS Vyr_cis_draku, "
    "Letadla.VCMotor AS Vyr_cis_motoru, Letadla.VCVrtule AS Vyr_cis_vrtule, Letadla.VCMotorPr AS Vyr_cis_motoru_prav, "
    "Letadla.VCVrtulePr AS Vyr_cis_vrtule_prav, Letadla.PalSpotreba AS Prum_spotreba_paliva, "
    "KontaOzn.Int_Dat_Od AS Aktualizace_od, KontaOzn.Int_Dat_Do AS Aktualizace_do, "
    "Letadla.VztahKLetadlu AS Vztah_k_letadlu, Letadla.AktVlastniDokument AS Aktual_vlastni_dokument, "
    "Letadla.Majitel AS Majitel, Letadla.Servis AS Servis "
    "FROM KontaOzn INNER JOIN Letadla ON (Letadla.Imatrikulace = KontaOzn.Indx) "
    "LEFT OUTER JOIN PronDruh P ON (P.Indx = Letadla.PronDruh) "
    "INNER JOIN TypyLtd ON (TypyLtd.\"Index\" = Letadla.Typ AND TypyLtd.Vytvoreno = Letadla.TypVytvoreno) "
    "INNER JOIN DruhyLtd D ON (D.\"Index\" = TypyLtd.Druh AND D.Vytvoreno = TypyLtd.DruhVytvoreno) "
    "ORDER BY KontaOzn.Indx");

void Label(TDataSet& t, const char* field, const char* label)
{
    t.FieldByName(QString::fromUtf8(field)).SetDisplayLabel(QString::fromUtf8(label));
}

// The table is only defined here and stays closed until OpenLookups. It is read-only, as it serves
// just to look values up, and its index is on the fields by which the lookups search.
TTable* LookupTable(QObject* owner, const QString& name, const QString& table, const QString& index,
                    std::initializer_list<FieldSpec> fields)
{
    auto* t = new TTable(owner, name, table);
    t->SetDatabaseName(QStringLiteral("data"));
    t->AddFields(fields);
    t->SetIndexFieldNames(index);
    t->SetReadOnly(true);
    return t;
}

// Makes a table that follows the current master record: the master's Indx is matched with the
// first field of the index, so that field must hold the registration whatever its name, such as
// Letadlo in Sazby.
TTableCopy* DetailTable(TDM_Main* m, const QString& name, const QString& table, const QString& index,
                        std::initializer_list<FieldSpec> fields, TDataSource*& source)
{
    auto* t = new TTableCopy(m, name, table);
    t->SetDatabaseName(QStringLiteral("data"));
    t->AddFields(fields);
    t->SetIndexFieldNames(index);
    t->SetMasterSource(m->DS_Master);
    t->SetMasterFields(QStringLiteral("Indx"));
    source = new TDataSource(m, t);
    // Dropping the first two characters turns T_Sazby into DS_Sazby, so the names passed in have
    // to start with "T_".
    source->setObjectName(QStringLiteral("DS_") + name.mid(2));
    // Without AutoEdit, typing in a bound control does not by itself put the record into editing.
    source->AutoEdit = false;
    return t;
}

// Typed account indexes are padded to the stored form; an unpadded one would not match Indx in the
// lookups of account names.
void LtdPadIndexText(TField& f)
{
    f.OnSetText = [](TField& field, const QString& text) { field.SetValue(PadAccountIndex(text)); };
}

// Blank text clears the date to null; any other text goes to the module's own completion of dates.
// The handler keeps the module's pointer, so the field must not outlive the module.
void DateCompletion(TDM_Main* m, TField& f)
{
    f.OnSetText = [m](TField& field, const QString& text) {
        if (text.trimmed().isEmpty()) field.Clear();
        else m->DateFieldSetText(field, text);
    };
}

// A table's layout with its primary key.
engine::TableDef Layout(const TTable& t, const char* key)
{
    // The key is passed separately because the index a table is browsed by can differ from it:
    // T_DenikPoc is sorted by Imatrikulace and Poradi, but its key is Imatrikulace and Index.
    return t.TableDefFromFields(SplitFieldNames(QString::fromLatin1(key)));
}
} // namespace

// The order of the steps matters. The code lists and DM_Konta come before the fields that look
// into them, T_DenikPoc comes before T_Agregaty, which looks up its counters, and the labels come
// before the column widths computed from them. No table is opened here, so a module can also be
// made just for its field definitions.
TDM_Ltd::TDM_Ltd(QObject* owner) : TDM_Kont(owner)
{
    AccountKind = QString::fromLatin1(AccountKindAircraft);
    // Takes the place of the handler the table had; the new one calls the account's own check
    // itself before it adds the aircraft's step.
    T_Master->BeforePost = [this](TDataSet& ds) { T_MasterBeforePostAircraft(ds); };
    LtdPadIndexText(T_Master->FieldByName("Prevod"));

    // code lists of the lookups
    T_TypySaz = LookupTable(this, QStringLiteral("T_TypySaz"), QStringLiteral("Typysaz.DB"), QStringLiteral("Oznaceni"),
                            {StringField("Oznaceni", 1), StringField("Nazev", 15), SmallIntField("SazbaDPH")});
    T_Pronajim = LookupTable(this, QStringLiteral("T_Pronajim"), QStringLiteral("Pronajim.DB"), QStringLiteral("Nazev"),
                             {StringField("Nazev", 20)});
    T_PronDruh = LookupTable(this, QStringLiteral("T_PronDruh"), QStringLiteral("PronDruh.DB"), QStringLiteral("Indx"),
                             {IntegerField("Indx"), StringField("Pronajim", 20), StringField("Nazev", 20)});
    T_TypyLtd = LookupTable(this, QStringLiteral("T_TypyLtd"), QStringLiteral("TypyLtd.DB"), QStringLiteral("Index;Vytvoreno"),
                            {IntegerField("Index"), IntegerField("Vytvoreno"), IntegerField("Druh"),
                             IntegerField("DruhVytvoreno"), StringField("Nazev", 9), SmallIntField("PocMotor")});
    T_DruhyLtd = LookupTable(this, QStringLiteral("T_DruhyLtd"), QStringLiteral("DruhyLtd.DB"), QStringLiteral("Index;Vytvoreno"),
                             {IntegerField("Index"), IntegerField("Vytvoreno"), StringField("Druh", 15), StringField("Kniha", 1)});
    Label(*T_TypyLtd, "Nazev", "Typ");
    Label(*T_DruhyLtd, "Druh", "Druh letadla");
    Label(*T_PronDruh, "Pronajim", "Pronajímatel");
    Label(*T_PronDruh, "Nazev", "Druh pronájmu");
    DS_TypySaz = new TDataSource(this, T_TypySaz);
    DS_Pronajim = new TDataSource(this, T_Pronajim);
    T_DenZaraz = LookupTable(this, QStringLiteral("T_DenZaraz"), QStringLiteral("DenZaraz.DB"), QStringLiteral("Index"),
                             {IntegerField("Index"), StringField("Nazev", 20), IntegerField("Druh"), BooleanField("OdGo")});
    M_Zarazeni = NewCodeTextTable(this, QStringLiteral("M_Zarazeni"), ComponentClassTexts(), 12);

    // A second accounts module supplies the account names for Prevod, Majitel and Servis. It has
    // its own master table, so looking up a name does not depend on the aircraft record being
    // edited here.
    DM_Konta = new TDM_NabKont(this);
    DM_Konta->setObjectName(QStringLiteral("DM_Konta"));
    TTable* accounts = DM_Konta->T_Master;
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("PrevodOzn"), 20, accounts, QStringLiteral("Prevod"),
                             QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    Label(*T_Master, "Indx", "Imatrikulace");
    Label(*T_Master, "Oznaceni", "Typ");
    Label(*T_Master, "Prevod", "Konto úhrady");

    // the aircraft's own data
    T_Letadla = new TTableCopy(this, QStringLiteral("T_Letadla"), QStringLiteral("Letadla.DB"));
    // TransferDetailsToNew appends the extension tables tagged 1 before those tagged 0. The rates,
    // counters and components all link to Letadla as their parent.
    T_Letadla->setProperty("Tag", 1);
    T_Letadla->SetDatabaseName(QStringLiteral("data"));
    T_Letadla->AddFields({StringField("Imatrikulace", 5, true), IntegerField("Typ", true), IntegerField("TypVytvoreno", true),
                          CurrencyField("LetSaz"), IntegerField("PronDruh"), StringField("Pronajim", 20),
                          IntegerField("AkrobKoef"), IntegerField("LetosPStartu"), IntegerField("LetosPHodin"),
                          StringField("VCDrak", 14), StringField("VCMotor", 14), StringField("VCVrtule", 14),
                          StringField("VCMotorPr", 14), StringField("VCVrtulePr", 14), SmallIntField("PalSpotreba"),
                          SmallIntField("VztahKLetadlu"), StringField("AktVlastniDokument", 1), StringField("Majitel", 5),
                          IntegerField("LetosAkrobPHodin"), StringField("Servis", 5), MemoField("VCPoznamka"),
                          MemoField("Poznamka")});
    T_Letadla->SetIndexFieldNames(QStringLiteral("Imatrikulace"));
    T_Letadla->NullFields().Add(QStringLiteral("LetosPStartu"));
    T_Letadla->NullFields().Add(QStringLiteral("LetosPHodin"));
    T_Letadla->AddLookupField(TFieldType::String, QStringLiteral("TypNazev"), 9, T_TypyLtd, QStringLiteral("Typ;TypVytvoreno"),
                              QStringLiteral("Index;Vytvoreno"), QStringLiteral("Nazev"));
    T_Letadla->AddLookupField(TFieldType::SmallInt, QStringLiteral("TypPocMotor"), 0, T_TypyLtd,
                              QStringLiteral("Typ;TypVytvoreno"), QStringLiteral("Index;Vytvoreno"), QStringLiteral("PocMotor"));
    T_Letadla->AddCalcField(TFieldType::String, QStringLiteral("TypDruh"), 15);
    T_Letadla->AddLookupField(TFieldType::String, QStringLiteral("DruhPronajmu"), 20, T_PronDruh, QStringLiteral("PronDruh"),
                              QStringLiteral("Indx"), QStringLiteral("Nazev"));
    T_Letadla->AddLookupField(TFieldType::String, QStringLiteral("MajitelOzn"), 20, accounts, QStringLiteral("Majitel"),
                              QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    T_Letadla->AddLookupField(TFieldType::String, QStringLiteral("ServisOzn"), 20, accounts, QStringLiteral("Servis"),
                              QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    // The kind takes two steps, from the aircraft to its type and from the type to its kind, so it
    // is calculated and not a plain lookup field. Without a known type it stays empty.
    T_Letadla->OnCalcFields = [this](TDataSet& ds) {
        QString kind;
        if (CurrentType(nullptr, nullptr, &kind)) ds.FieldByName("TypDruh").SetAsString(kind);
    };
    const char* letadlaLabels[][2] = {
        {"Imatrikulace", "Imatrikulace"}, {"Typ", "Typ"}, {"PronDruh", "Druh pronájmu"}, {"Pronajim", "Pronajímatel"},
        {"LetosPStartu", "Letos - startů"}, {"LetosPHodin", "Letos - hodin"}, {"VCDrak", "Výr. čís. draku"},
        {"VCMotor", "Výr. čís. motoru"}, {"VCVrtule", "Výr. čís. vrtule"}, {"VCMotorPr", "Výr. čís. pr. motoru"},
        {"VCVrtulePr", "Výr. čís. pr. vrtule"}, {"PalSpotreba", "Spotřeba paliva"},
        {"VztahKLetadlu", "Vztah k pronajímateli"}, {"AktVlastniDokument", "Aktualizace vlastní dokumentace"},
        {"Majitel", "Organizace majitele"}, {"LetosAkrobPHodin", "Letos akrobacie"}, {"Servis", "Organizace servis"},
        {"VCPoznamka", "Poznámka k výrobním číslům"}, {"Poznamka", "Poznámka"}, {"TypNazev", "Typ"},
        {"TypDruh", "Druh"}, {"DruhPronajmu", "Druh pronájmu"}, {"MajitelOzn", "Majitel"}, {"ServisOzn", "Servis"}};
    for (const auto& l : letadlaLabels) Label(*T_Letadla, l[0], l[1]);
    SetMinutesDisplay(T_Letadla->FieldByName("LetosPHodin"));
    SetMinutesDisplay(T_Letadla->FieldByName("LetosAkrobPHodin"));
    LtdPadIndexText(T_Letadla->FieldByName("Majitel"));
    LtdPadIndexText(T_Letadla->FieldByName("Servis"));
    // Choosing a relation that requires own documentation sets the flag at once, which spares the
    // user the refusal in T_LetadlaBeforePost. A relation without that requirement leaves the flag
    // as it is.
    T_Letadla->FieldByName("VztahKLetadlu").OnChange = [this](TField& f) {
        if (!f.IsNull() && RelationNeedsOwnDocumentation(f.AsInteger()))
            T_Letadla->FieldByName("AktVlastniDokument").SetAsString(QString::fromLatin1(TrueText));
    };
    T_Letadla->OnNewRecord = [this](TDataSet& ds) { T_LetadlaNewRecord(ds); };
    T_Letadla->BeforePost = [this](TDataSet& ds) { T_LetadlaBeforePost(ds); };
    DS_Letadla = new TDataSource(this, T_Letadla);
    DS_Letadla->setObjectName(QStringLiteral("DS_Letadla"));
    DS_Letadla->AutoEdit = false;

    // rates
    T_Sazby = DetailTable(this, QStringLiteral("T_Sazby"), QStringLiteral("Sazby.DB"), QStringLiteral("Letadlo;Typ sazby"),
                          {StringField("Letadlo", 5), StringField("Typ sazby", 1, true), CurrencyField("Letová hod"),
                           CurrencyField("Za start"), CurrencyField("Za naviják"), CurrencyField("Motorová hod"),
                           SmallIntField("Koef"), SmallIntField("PodPilPara"), CurrencyField("ZaSesk"),
                           CurrencyField("ZaInstrStart"), CurrencyField("ZaInstrHod"), BooleanField("InstrPriSolo")},
                          DS_Sazby);
    T_Sazby->AddLookupField(TFieldType::String, QStringLiteral("NazevSazby"), 15, T_TypySaz, QStringLiteral("Typ sazby"),
                            QStringLiteral("Oznaceni"), QStringLiteral("Nazev"));
    const char* rateLabels[][2] = {
        {"Typ sazby", "Typ sazby"}, {"NazevSazby", "Název sazby"}, {"Letová hod", "Za letovou hodinu"},
        {"Za start", "Za start"}, {"Za naviják", "Za naviják"}, {"Motorová hod", "Za motorovou hodinu"},
        {"Koef", "Podíl vlekaře"}, {"PodPilPara", "Podíl vysazovače"}, {"ZaSesk", "Za seskok"},
        {"ZaInstrStart", "Instr. za start"}, {"ZaInstrHod", "Instr. za hodinu"},
        {"InstrPriSolo", "Instr. i při sólo"}};
    for (const auto& l : rateLabels) Label(*T_Sazby, l[0], l[1]);
    // The registration is hidden in the grid, because it is the same for all rows of the current
    // aircraft.
    T_Sazby->FieldByName("Letadlo").Visible = false;
    for (const char* f : {"Letová hod", "Za start", "Za naviják", "Motorová hod", "ZaSesk", "ZaInstrStart", "ZaInstrHod"})
        T_Sazby->FieldByName(QString::fromUtf8(f)).DisplayFormat = QStringLiteral("#,##0.00");
    SetBoolYesNoDisplay(T_Sazby->FieldByName("InstrPriSolo"));
    // The same limit of 100 is put on the table itself by AddAircraftTableRules; a change has to
    // be made in both places.
    T_Sazby->FieldByName("Koef").MaxValue = 100;

    // counters
    T_DenikPoc = DetailTable(this, QStringLiteral("T_DenikPoc"), QStringLiteral("DenikPoc.DB"),
                             QStringLiteral("Imatrikulace;Poradi"),
                             {StringField("Imatrikulace", 5), IntegerField("Index"), IntegerField("Poradi"),
                              StringField("Nazev", 15), IntegerField("PStartu"), IntegerField("PStartuKor"),
                              IntegerField("PHodin"), IntegerField("PHodinKor"), IntegerField("ProvazatNa"),
                              BooleanField("PocitatAkrob"), IntegerField("Zarazeni"), BooleanField("VDeniku"),
                              BooleanField("ProPStartu", true), DateField("StartDat"), BooleanField("Rostouci"),
                              DateField("EndDat")},
                             DS_DenikPoc);
    T_DenikPoc->NullFields().Add(QStringLiteral("Poradi"));
    // A copied record keeps the values it is copied with. A new one first gets the table's
    // defaults, and then an Index and Poradi asked from the database for the current aircraft, but
    // only if Index is still null, so a number already set is not overwritten.
    T_DenikPoc->OnNewRecord = [this](TDataSet& ds) {
        if (Operation == opCopy) return;
        ApplyTableDefaults(*T_DenikPoc);
        if (ds.FieldByName("Index").IsNull()) {
            int index = 1, order = 1;
            NextCounterIndexAndOrder(ModuleDatabase(), T_Master->FieldByName("Indx").AsString(), index, order);
            ds.FieldByName("Index").SetAsInteger(index);
            ds.FieldByName("Poradi").SetAsInteger(order);
        }
    };
    T_DenikPoc->AddLookupField(TFieldType::String, QStringLiteral("ZarazeniNazev"), 20, T_DenZaraz, QStringLiteral("Zarazeni"),
                               QStringLiteral("Index"), QStringLiteral("Nazev"));
    T_DenikPoc->AddCalcField(TFieldType::Integer, QStringLiteral("PHodinCelkem")).SetDisplayLabel(QString::fromUtf8("Poč. hodin celkem"));
    T_DenikPoc->AddCalcField(TFieldType::Integer, QStringLiteral("PStartuCelkem")).SetDisplayLabel(QString::fromUtf8("Poč. startů celkem"));
    SetMinutesDisplay(T_DenikPoc->FieldByName("PHodinCelkem"));
    // The totals are worked out only while the aircraft card is printed, as each aircraft needs
    // its counters summed. At other times, and for a counter without Zarazeni, both fields stay
    // empty, as does a total that comes back null.
    T_DenikPoc->OnCalcFields = [this](TDataSet& ds) {
        if (!CardTotals || ds.FieldByName("Zarazeni").IsNull()) return;
        const auto [hours, starts] = CardTotal(ds.FieldByName("Imatrikulace").AsString(), ds.FieldByName("Zarazeni").AsInteger());
        if (!hours.isNull()) ds.FieldByName("PHodinCelkem").SetAsInteger(hours.toInt());
        if (!starts.isNull()) ds.FieldByName("PStartuCelkem").SetAsInteger(starts.toInt());
    };
    const char* counterLabels[][2] = {
        {"Poradi", "Pořadí"}, {"Nazev", "Název"}, {"PStartu", "Poč. startů"}, {"PStartuKor", "Kor. poč. st."},
        {"PHodin", "Poč. hodin"}, {"PHodinKor", "Kor. poč. hod."}, {"ProvazatNa", "Provázat na údaj"},
        {"PocitatAkrob", "Akrob. výpočet"}, {"Zarazeni", "Zařazení"}, {"ZarazeniNazev", "Zařazení"},
        {"VDeniku", "V deníku"}, {"StartDat", "Platnost od"}};
    for (const auto& l : counterLabels) Label(*T_DenikPoc, l[0], l[1]);
    // Index stays in the table though hidden, because the components refer to a counter by it and
    // not by Poradi, which only gives the order of display.
    for (const char* f : {"Imatrikulace", "Index", "Zarazeni", "Rostouci", "EndDat", "ProPStartu"})
        T_DenikPoc->FieldByName(f).Visible = false;
    SetMinutesDisplay(T_DenikPoc->FieldByName("PHodin"));
    SetMinutesDisplay(T_DenikPoc->FieldByName("PHodinKor"));
    T_DenikPoc->FieldByName("PHodin").EditMask = QString::fromLatin1(MaskTotalTime);
    T_DenikPoc->FieldByName("PHodinKor").EditMask = QString::fromLatin1(MaskCounterTime);
    for (const char* f : {"PocitatAkrob", "VDeniku"}) SetBoolYesNoDisplay(T_DenikPoc->FieldByName(f));
    DateCompletion(this, T_DenikPoc->FieldByName("StartDat"));

    // components
    T_Agregaty = DetailTable(this, QStringLiteral("T_Agregaty"), QStringLiteral("Agregaty.DB"),
                             QStringLiteral("Imatrikulace;Nazev"),
                             {StringField("Imatrikulace", 5), StringField("Nazev", 30), DateField("Datum"),
                              IntegerField("DnuPredem"), IntegerField("PocHodin"), IntegerField("PHodin"),
                              IntegerField("HodinPredem"), IntegerField("PHodinNal"), IntegerField("PocStartu"),
                              IntegerField("PStartu"), IntegerField("StartuPredem"), IntegerField("PStartuNal"),
                              BooleanField("Prosly"), SmallIntField("Zarazeni"), BooleanField("Tisknout"),
                              BooleanField("Provedeno"), DateField("DatProvedeni"), DateField("DatZadani"),
                              MemoField("Poznamka")},
                             DS_Agregaty);
    // PocHodin holds the Index of the counter that limits the component. Index is unique only
    // within one aircraft, and the lookup finds the right counter because T_DenikPoc is itself
    // limited to the current aircraft.
    T_Agregaty->AddLookupField(TFieldType::String, QStringLiteral("PocHodinNazev"), 15, T_DenikPoc, QStringLiteral("PocHodin"),
                               QStringLiteral("Index"), QStringLiteral("Nazev"));
    T_Agregaty->AddLookupField(TFieldType::String, QStringLiteral("PocStartuNazev"), 15, T_DenikPoc, QStringLiteral("PocStartu"),
                               QStringLiteral("Index"), QStringLiteral("Nazev"));
    T_Agregaty->AddLookupField(TFieldType::String, QStringLiteral("ZarazeniText"), 12, M_Zarazeni, QStringLiteral("Zarazeni"),
                               QStringLiteral("Index"), QStringLiteral("Name"));
    T_Agregaty->AddCalcField(TFieldType::Integer, QStringLiteral("ZbyvaHodin"));
    T_Agregaty->AddCalcField(TFieldType::Integer, QStringLiteral("ZbyvaStartu"));
    // What remains is the limit less what has been flown. With PHodin 6000 and PHodinNal 4500,
    // ZbyvaHodin is 1500 minutes, shown as a time; with 6120 flown it is -120, so an overrun shows
    // as a negative number. A component without that limit gets no value, which keeps it apart
    // from one with 0 left.
    T_Agregaty->OnCalcFields = [](TDataSet& ds) {
        const auto rest = [&](const char* limit, const char* flown, const char* into) {
            TField& l = ds.FieldByName(limit);
            if (!l.IsNull()) ds.FieldByName(into).SetAsInteger(l.AsInteger() - ds.FieldByName(flown).AsInteger());
        };
        rest("PHodin", "PHodinNal", "ZbyvaHodin");
        rest("PStartu", "PStartuNal", "ZbyvaStartu");
    };
    const char* componentLabels[][2] = {
        {"Nazev", "Název"}, {"Datum", "Datum"}, {"DnuPredem", "Dat. - rezerva"}, {"PocHodinNazev", "Omezení hod."},
        {"PHodin", "Počet hodin"}, {"HodinPredem", "Poč. hod. - rezerva"}, {"PHodinNal", "Poč. hod. - nálet"},
        {"ZbyvaHodin", "Zbývá hodin"}, {"PocStartuNazev", "Omezení st./dnů"}, {"PStartu", "Počet st./dnů"},
        {"StartuPredem", "Poč. st./dnů - rezerva"}, {"PStartuNal", "Poč. st./dnů - nálet"},
        {"ZbyvaStartu", "Zbývá st./dnů"}, {"Prosly", "Je Prošlý?"}, {"ZarazeniText", "Zařazení"},
        {"Tisknout", "Tisknout"}, {"Provedeno", "Provedeno"}, {"DatProvedeni", "Datum provedení"},
        {"DatZadani", "Datum zadání"}, {"Poznamka", "Poznámka"}};
    for (const auto& l : componentLabels) Label(*T_Agregaty, l[0], l[1]);
    for (const char* f : {"Imatrikulace", "PocHodin", "PocStartu", "Zarazeni", "Poznamka"})
        T_Agregaty->FieldByName(f).Visible = false;
    for (const char* f : {"PHodin", "HodinPredem", "PHodinNal", "ZbyvaHodin"}) {
        SetMinutesDisplay(T_Agregaty->FieldByName(f));
        T_Agregaty->FieldByName(f).EditMask = QString::fromLatin1(MaskTotalTime);
    }
    for (const char* f : {"Prosly", "Tisknout", "Provedeno"}) SetBoolYesNoDisplay(T_Agregaty->FieldByName(f));
    for (const char* f : {"Datum", "DatProvedeni", "DatZadani"}) DateCompletion(this, T_Agregaty->FieldByName(f));
    // The two flags are set after the table's defaults and so win over them. Copies are left out,
    // as they take the values of the record copied.
    T_Agregaty->OnNewRecord = [this](TDataSet& ds) {
        if (Operation == opCopy) return;
        ApplyTableDefaults(*T_Agregaty);
        ds.FieldByName("Provedeno").SetAsBoolean(false);
        ds.FieldByName("Tisknout").SetAsBoolean(false);
    };

    // aerobatic coefficients: one table, the engine's rows and the propeller's
    for (int part : {2, 3}) {
        // References to the members, so that one body makes both the engine's table (2) and the
        // propeller's (3) and stores each in its own pointer.
        TTableCopy*& t = part == 2 ? T_LtdAkrobMot : T_LtdAkrobVrt;
        TDataSource*& s = part == 2 ? DS_LtdAkrobMot : DS_LtdAkrobVrt;
        t = DetailTable(this, part == 2 ? QStringLiteral("T_LtdAkrobMot") : QStringLiteral("T_LtdAkrobVrt"),
                        QStringLiteral("LtdAkrob.DB"), QStringLiteral("Imatrikulace;Agregat;StartDat"),
                        {StringField("Imatrikulace", 5, true), SmallIntField("Agregat", true), DateField("StartDat", true),
                         DateField("EndDat"), IntegerField("Koef", true), SmallIntField("MetdNavys")},
                        s);
        // Both tables read LtdAkrob.DB, and the filter keeps each to its own part. A row is seen
        // only by the table whose number stands in its Agregat.
        t->SetFilter(QStringLiteral("Agregat = %1").arg(part));
        t->SetFiltered(true);
        Label(*t, "StartDat", "Platnost od");
        Label(*t, "EndDat", "Platnost do");
        Label(*t, "Koef", "Koeficient");
        Label(*t, "MetdNavys", "Z akrob.");
        for (const char* f : {"Imatrikulace", "Agregat"}) t->FieldByName(f).Visible = false;
        SetIntYesNoDisplay(t->FieldByName("MetdNavys"));
        for (const char* f : {"StartDat", "EndDat"}) DateCompletion(this, t->FieldByName(f));
        // The handler keeps this copy of the pointer, since it runs long after the references of
        // the loop are gone.
        TTableCopy* table = t;
        t->OnNewRecord = [this, table, part](TDataSet&) { NewCoefficient(*table, part); };
    }

    // stock consumption
    T_KNSKTypSpotr = DetailTable(this, QStringLiteral("T_KNSKTypSpotr"), QStringLiteral("KNSKTypSpotr.DB"),
                                 QStringLiteral("Indx;TypZasID;TypZasVytvoreno"),
                                 {StringField("Indx", 5), IntegerField("TypZasID"), IntegerField("TypZasVytvoreno"),
                                  BCDField("Mnozstvi"), FloatField("PrumSpotreba")},
                                 DS_KNSKTypSpotr);
    Label(*T_KNSKTypSpotr, "Mnozstvi", "Množství");
    Label(*T_KNSKTypSpotr, "PrumSpotreba", "Prům. spotřeba");
    for (const char* f : {"Indx", "TypZasVytvoreno"}) T_KNSKTypSpotr->FieldByName(f).Visible = false;
    Label(*T_KNSKTypSpotr, "TypZasID", "Typ zásoby");
    T_KNSKTypSpotr->FieldByName("TypZasID").Visible = false;
    // Opened by OpenLookups only if the year's database has the table, so the name of the stock
    // type is not available in a year without it.
    T_SKTypyZas = LookupTable(this, QStringLiteral("T_SKTypyZas"), QStringLiteral("SKTypyZas.DB"),
                              QStringLiteral("TypZasID;TypZasVytvoreno"),
                              {IntegerField("TypZasID"), IntegerField("TypZasVytvoreno"), StringField("Nazev", 30)});
    T_KNSKTypSpotr->AddLookupField(TFieldType::String, QStringLiteral("TypZasNazev"), 30, T_SKTypyZas,
                                   QStringLiteral("TypZasID;TypZasVytvoreno"), QStringLiteral("TypZasID;TypZasVytvoreno"),
                                   QStringLiteral("Nazev"));
    Label(*T_KNSKTypSpotr, "TypZasNazev", "Typ zásoby");
    T_KNSKTypSpotr->FieldByName("PrumSpotreba").DisplayFormat = QStringLiteral("0.00");
    T_KNSKTypSpotr->FieldByName("Mnozstvi").DisplayFormat = QStringLiteral("0.00");

    // grid columns as wide as their captions at least
    for (TTable* t : std::initializer_list<TTable*>{T_Sazby, T_DenikPoc, T_Agregaty, T_LtdAkrobMot, T_LtdAkrobVrt,
                                                    T_KNSKTypSpotr})
        for (int i = 0; i < t->FieldCount(); ++i) {
            TField* f = t->Fields(i);
            // The width is at least 9 and at least the caption and one more character, while the
            // field's own width counts only up to 30. A field 60 wide captioned "Název" gets the
            // largest of 9, 6 and 30, which is 30; one 10 wide captioned "Poč. st./dnů - rezerva"
            // gets 23 from its 22 characters.
            f->SetDisplayWidth(std::max({9, int(f->DisplayLabel().size()) + 1, std::min(f->DisplayWidth(), 30)}));
        }

    // the list
    Q_Read->SetSQL(ListSQL);
    // The names are the column aliases of ListSQL. A column renamed there has to be renamed here,
    // in the labels below and in the display settings.
    Q_Read->AddFields({StringField("Prevod", 5), StringField("Pronajim", 20), StringField("Druh_Pron", 20),
                       IntegerField("LetosPStartu"), IntegerField("LetosPHodin"), IntegerField("LetosAkrobPHodin"),
                       StringField("Vyr_cis_draku", 14), StringField("Vyr_cis_motoru", 14), StringField("Vyr_cis_vrtule", 14),
                       StringField("Vyr_cis_motoru_prav", 14), StringField("Vyr_cis_vrtule_prav", 14),
                       SmallIntField("Prum_spotreba_paliva"), DateField("Aktualizace_od"), DateField("Aktualizace_do"),
                       SmallIntField("Vztah_k_letadlu"), StringField("Aktual_vlastni_dokument", 1),
                       StringField("Majitel", 5), StringField("Servis", 5)});
    Q_Read->AddLookupField(TFieldType::String, QStringLiteral("MajitelOzn"), 20, accounts, QStringLiteral("Majitel"),
                           QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    Q_Read->AddLookupField(TFieldType::String, QStringLiteral("ServisOzn"), 20, accounts, QStringLiteral("Servis"),
                           QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    const char* listLabels[][2] = {
        {"Indx", "Imatrikulace"}, {"Oznaceni", "Typ"}, {"Prevod", "Konto úhrad"}, {"Pronajim", "Pronajímatel"},
        {"Druh_Pron", "Druh pronájmu"}, {"LetosPStartu", "Letos - startů"}, {"LetosPHodin", "Letos - hodin"},
        {"LetosAkrobPHodin", "Letos akrobacie"}, {"Vyr_cis_draku", "Výr. čís. draku"},
        {"Vyr_cis_motoru", "Výr. čís. motoru"}, {"Vyr_cis_vrtule", "Výr. čís. vrtule"},
        {"Vyr_cis_motoru_prav", "Výr. čís. pr. motoru"}, {"Vyr_cis_vrtule_prav", "Výr. čís. pr. vrtule"},
        {"Prum_spotreba_paliva", "Prům. spotřeba paliva"}, {"Aktualizace_od", "Aktualizace od"},
        {"Aktualizace_do", "Aktualizace do"}, {"Vztah_k_letadlu", "Vztah k pronajímateli"},
        {"Aktual_vlastni_dokument", "Akt. vlastní dokum."}, {"Majitel", "Majitel"}, {"Servis", "Servis"},
        {"MajitelOzn", "Majitel - ozn."}, {"ServisOzn", "Servis - ozn."}};
    for (const auto& l : listLabels) Label(*Q_Read, l[0], l[1]);
    // the captions are wider than the registrations and account indexes
    for (const char* f : {"Indx", "Prevod", "Majitel", "Servis"}) Q_Read->FieldByName(f).SetDisplayWidth(12);
    Q_Read->FieldByName("Vztah_k_letadlu").SetDisplayWidth(16);
    SetMinutesDisplay(Q_Read->FieldByName("LetosPHodin"));
    SetMinutesDisplay(Q_Read->FieldByName("LetosAkrobPHodin"));
    // The number is shown as its text from the relation list. A null gives an empty text, and so
    // does a number outside the list, because value() returns an empty string for a missing
    // position.
    Q_Read->FieldByName("Vztah_k_letadlu").OnGetText = [](TField& f, QString& text, bool) {
        const QStringList texts = AircraftRelationTexts();
        text = f.IsNull() ? QString() : texts.value(f.AsInteger());
    };
    Q_Read->FieldByName("Aktual_vlastni_dokument").OnGetText = [](TField& f, QString& text, bool) {
        text = TFToAnoNe(f.AsString());
    };
    Q_Read->FieldByName("Clen").Visible = false;

    // Conditions on the kind and the lease kind name the list's aliases "D" and "P".
    const auto ownTables = ScSQLA_Read->FindTable;
    // One table description shared by all calls and kept alive by the hook itself. Each call for
    // the kind or the lease kind overwrites it, so a returned pointer describes that table only
    // until the next such call.
    auto aliased = std::make_shared<TSqlTable>();
    ScSQLA_Read->FindTable = [ownTables, aliased](const QString& component, const QString& table) -> const TSqlTable* {
        const TSqlTable* t = ownTables ? ownTables(component, table) : nullptr;
        const QString alias = component == QLatin1String("T_DruhyLtd")   ? QStringLiteral("D")
                              : component == QLatin1String("T_PronDruh") ? QStringLiteral("P")
                                                                          : QString();
        if (!t || alias.isEmpty()) return t;
        *aliased = *t;
        // Each field of the copy is bound to the alias of the list query. Conditions built with
        // the table's own name would not fit, since ListSQL knows DruhyLtd and PronDruh only as D
        // and P.
        for (TSqlField& f : aliased->Fields) f.Info = TFieldInfo{alias, true};
        return aliased.get();
    };
}

// The call names the class, because in a destructor no further derived override can run anyway.
// Errors in closing are swallowed, as an exception must not leave a destructor.
TDM_Ltd::~TDM_Ltd()
{
    try {
        TDM_Ltd::CloseDatasets(false);
    } catch (...) {
    }
}

void TDM_Ltd::DM_FinEvCreate()
{
    TDM_Kont::DM_FinEvCreate();
    AccessObject = 2;
    NumberWidth = 5;
    DocumentPrefix.clear();
    // The accounts module works on the same engine and must have it before its own initialisation
    // runs.
    DM_Konta->Engine = Engine;
    DM_Konta->DM_FinEvCreate();
}

QString TDM_Ltd::GetCaption() { return QStringLiteral("Letadla"); }

// Only the card "KartaLtd", in any case of letters, switches on the counter totals, so other
// reports do not pay for summing them. The switch has to be on before the base class prints,
// because the totals are filled in while the records are calculated.
void TDM_Ltd::PrintReport(TDM_Report& report, const QString& reportName, bool list, const QStringList* params)
{
    const bool card = reportName.compare(QLatin1String("KartaLtd"), Qt::CaseInsensitive) == 0;
    // Switches the totals off and empties the cache on every way out, also after an error. The
    // next card then computes fresh totals, and the counter grid does not go on calculating them.
    struct TReset { TDM_Ltd* m; ~TReset() { m->CardTotals = false; m->CardTotalsCache.clear(); } } reset{this};
    if (card) {
        TDM_LtdCountersActual sums(Engine);
        sums.SetDatabase(TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName));
        sums.Prepare();
        CardTotals = true;
    }
    TDM_Kont::PrintReport(report, reportName, list, params);
}

// Sums all counters of an aircraft at its first request and keeps them in CardTotalsCache until
// the printing ends, so that a card with many counters runs the sums once. The first of the pair
// is hours and the second starts or days; a number not in the map gives two nulls.
std::pair<QVariant, QVariant> TDM_Ltd::CardTotal(const QString& registration, int zarazeni)
{
    auto it = CardTotalsCache.find(registration);
    if (it == CardTotalsCache.end()) {
        // kinds 1-14: the hours and the starts counter of the kind; 15 aerobatic hours; 16 days
        QMap<int, std::pair<QVariant, QVariant>> totals;
        TLtdCounterList list(Engine);
        list.SetDatabase(TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName));
        list.SetAircraft(registration);
        // The order of adding fixes the positions read back below: each kind adds hours and then
        // starts, so kind k stands at 2k and 2k + 1. The 14 kinds fill 0 to 27, which leaves 28
        // for the aerobatic hours and 29 for the flight days.
        for (int kind = 0; kind < 14; ++kind) {
            list.AddByKind(false, kind);
            list.AddByKind(true, kind);
        }
        list.AddByKind(false, CounterKindAerobatic);
        list.AddByKind(true, CounterKindFlightDays);
        TDM_LtdCountersActual sums(Engine);
        sums.FeedCounters(list);
        // Zarazeni is one more than the kind. "Motor od GO" has Index 4 in DenZaraz, so its kind
        // is 3 and its totals come from positions 6 and 7.
        for (int kind = 0; kind < 14; ++kind) totals[kind + 1] = {list.GetValue(kind * 2), list.GetValue(kind * 2 + 1)};
        totals[15] = {list.GetValue(28), QVariant()};
        totals[16] = {QVariant(), list.GetValue(29)};
        it = CardTotalsCache.insert(registration, totals);
    }
    return it.value().value(zarazeni);
}

// Opens what the lookup fields need, and leaves alone a code list that is already open, so it can
// be called before each opening of the master or of all tables. DM_Konta is given the engine and
// the database name each time, so it reads the accounts of the same year as this module.
void TDM_Ltd::OpenLookups()
{
    for (TTable* t : {T_TypySaz, T_Pronajim, T_PronDruh, T_TypyLtd, T_DruhyLtd, T_DenZaraz})
        if (!t->Active()) OpenDataSet(*t);
    // the stock's tables come with the stock agenda
    if (!T_SKTypyZas->Active() && ModuleDatabase().TableExists(QStringLiteral("SKTypyZas"))) OpenDataSet(*T_SKTypyZas);
    DM_Konta->Engine = Engine;
    DM_Konta->ModuleDatabaseName = ModuleDatabaseName;
    DM_Konta->OpenMaster(false);
}

void TDM_Ltd::OpenDatasets(bool enable)
{
    // The lookups have to be open first, because the fields of the tables opened next take their
    // values from them.
    OpenLookups();
    TDM_Kont::OpenDatasets(enable);
}

void TDM_Ltd::OpenMaster(bool enable)
{
    OpenLookups();
    TDM_Kont::OpenMaster(enable);
}

void TDM_Ltd::CloseDatasets(bool disable)
{
    // The tables with lookup fields are closed before the code lists they read from, the reverse
    // of the order in OpenLookups.
    TDM_Kont::CloseDatasets(disable);
    for (TTable* t : {T_TypySaz, T_Pronajim, T_PronDruh, T_TypyLtd, T_DruhyLtd, T_DenZaraz, T_SKTypyZas}) t->Close();
    DM_Konta->CloseMaster(false);
}

// Finds the type of the current T_Letadla record in the open code list. It returns false, leaving
// the arguments alone, when a table is closed, either half of the type's key is null, the type is
// not listed or it has no name. Each argument may be null if it is not wanted.
bool TDM_Ltd::CurrentType(QString* name, int* engines, QString* kind) const
{
    if (!T_TypyLtd->Active() || !T_Letadla->Active()) return false;
    TField& typ = T_Letadla->FieldByName("Typ");
    TField& created = T_Letadla->FieldByName("TypVytvoreno");
    if (typ.IsNull() || created.IsNull()) return false;
    const QVariant row = T_TypyLtd->Lookup(QStringLiteral("Index;Vytvoreno"), QVariantList{typ.Value(), created.Value()},
                                           QStringLiteral("Nazev;PocMotor;Druh;DruhVytvoreno"));
    // Several result fields come back as a list when the row is found, so anything else means that
    // the type does not exist.
    if (row.typeId() != QMetaType::QVariantList) return false;
    const QVariantList v = row.toList();
    if (v.value(0).isNull()) return false;
    if (name) *name = v.value(0).toString();
    if (engines) *engines = v.value(1).toInt();
    // The kind is looked up by the type's own Druh and DruhVytvoreno. If it is not found the text
    // is empty, yet the result is still true, because the type itself is known.
    if (kind && T_DruhyLtd->Active())
        *kind = T_DruhyLtd->Lookup(QStringLiteral("Index;Vytvoreno"), QVariantList{v.value(2), v.value(3)},
                                   QStringLiteral("Druh")).toString();
    return true;
}

void TDM_Ltd::T_MasterBeforePostAircraft(TDataSet& ds)
{
    T_MasterBeforePostAccount(ds);
    QString name;
    // The account's Oznaceni repeats the name of the type, so what the user typed there is
    // replaced at each saving. Only when the type cannot be determined does the typed text remain.
    if (CurrentType(&name)) T_Master->FieldByName("Oznaceni").SetAsString(name);
}

// A new aircraft starts as leased with its own documentation kept, a pair that passes the check in
// T_LetadlaBeforePost. A copy keeps the values of the aircraft copied.
void TDM_Ltd::T_LetadlaNewRecord(TDataSet& ds)
{
    if (Operation == opCopy) return;
    ds.FieldByName("VztahKLetadlu").SetAsInteger(arLessee);
    ds.FieldByName("AktVlastniDokument").SetAsString(QString::fromLatin1(TrueText));
}

// Setting the relation switches the flag on, but the user can switch it off again afterwards, so
// the pair is checked once more before saving. The exception stops the record from being stored. A
// null relation demands nothing.
void TDM_Ltd::T_LetadlaBeforePost(TDataSet& ds)
{
    TField& relation = ds.FieldByName("VztahKLetadlu");
    if (!relation.IsNull() && RelationNeedsOwnDocumentation(relation.AsInteger())
        && ds.FieldByName("AktVlastniDokument").AsString() != QLatin1String(TrueText))
        throw Exception(Format(SFieldInvalid, QStringLiteral("Aktualizace vlastní dokumentace")));
}

void TDM_Ltd::NewCoefficient(TTableCopy& t, int part)
{
    if (Operation == opCopy) return;
    // The part must equal the one in the table's filter, or the new row would disappear from the
    // table in which it was entered.
    t.FieldByName("Agregat").SetAsInteger(part);
    t.FieldByName("Imatrikulace").SetAsString(T_Master->FieldByName("Indx").AsString());
    // The date is part of the key, so an aircraft can have just one coefficient for each part and
    // day. A second new row on the same working date needs another date before it can be saved.
    t.FieldByName("StartDat").SetAsDateTime(QDateTime(GetWorkingDate(), QTime(0, 0)));
    t.FieldByName("MetdNavys").SetAsInteger(1);
}

// Updates the flight figures and then the stock consumption over one range, with the waiting form
// at 10 of 20 after the first half. An empty registration selects the general progress text, and
// it is passed on unchanged to both updates, as are the dates.
void TDM_Ltd::RunStats(const QString& registration, const QDate& from, const QDate& to)
{
    TfrmWaiting* w = GetWaitingForm();
    // Releases the waiting form on every way out, so an error in either update does not leave it
    // on the screen.
    struct TRelease { ~TRelease() { ReleaseWaitingForm(); } } release;
    w->Start(20, registration.isEmpty() ? QString::fromUtf8(SAircraftHoursProgress)
                                        : Format(SAircraftHoursUpdateProgress, registration));
    const QString db = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    UpdateFlightStats(Engine, db, registration, from, to);
    w->SetPosition(10);
    UpdateStockConsumption(Engine, db, registration, from, to);
    w->SetPosition(20);
    // The update writes to the database past the open table, which would go on showing the old
    // amounts without a refresh.
    if (T_KNSKTypSpotr->Active()) T_KNSKTypSpotr->Refresh();
}

void TDM_Ltd::UpdateAircraftStats(const QDate& from, const QDate& to)
{
    RunStats(T_Master->FieldByName("Indx").AsString(), from, to);
    // The year's starts and hours are fields of T_Letadla, so the open record is reread to show
    // the new figures. RunStats refreshes only the consumption.
    if (T_Letadla->Active()) T_Letadla->Refresh();
}

void TDM_Ltd::GetBookAndEngines(QString& book, int& engines)
{
    GetBookAndEngines(T_Master->FieldByName("Indx").AsString(), book, engines);
}

// Asks the database by registration and not through the open tables, so it also works for a row of
// the list while the card's tables are closed. The book code is returned in capitals. If the
// aircraft, its type or the kind is missing, the book is empty and the engines are 0; a null
// number of engines also counts as 0.
void TDM_Ltd::GetBookAndEngines(const QString& registration, QString& book, int& engines)
{
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT D.Kniha, T.PocMotor FROM Letadla L "
                       "INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
                       "INNER JOIN DruhyLtd D ON (D.\"Index\" = T.Druh AND D.Vytvoreno = T.DruhVytvoreno) "
                       "WHERE L.Imatrikulace = :Imatrikulace"),
        {{QStringLiteral("Imatrikulace"), registration}});
    book.clear();
    engines = 0;
    if (!c.Next()) return;
    book = c.Text(0).toUpper();
    engines = c.IsNull(1) ? 0 : int(c.Int(1));
}

// Both entry points create the same set, because the aircraft's own table and the details are
// defined together.
void TDM_Ltd::CreateTables() { CreateAircraftTables(ModuleDatabase()); }
void TDM_Ltd::CreateDetailTables() { CreateAircraftTables(ModuleDatabase()); }

// The base class exports the list itself and is passed 0, as the last argument has its meaning
// only here: 1 adds a second file with the stock consumption, and any other value ends after the
// first.
void TDM_Ltd::Export(const QString& directory, const QString& fileName, int reserved)
{
    TDM_Kont::Export(directory, fileName, 0);
    if (reserved != 1) return;
    // The registrations are gathered from the records of the list, so the second file holds the
    // consumption of just the aircraft that ForEachRecord went through.
    QSet<QString> exported;
    ForEachRecord([&](bool& stop) {
        stop = false;
        exported.insert(Q_Read->FieldByName("Indx").AsString());
    });
    TQuery consumption(nullptr, QStringLiteral("Q_Spotreba"));
    consumption.SetDatabaseName(QStringLiteral("data"));
    consumption.SetSQL(QStringLiteral("SELECT Indx, TypZasID, TypZasVytvoreno, Mnozstvi, PrumSpotreba FROM KNSKTypSpotr "
                                      "ORDER BY Indx, TypZasID, TypZasVytvoreno"));
    // The filter compares the registration as text with those gathered, so both sides must be read
    // the same way. It refers to the local set, which lives longer than the query.
    consumption.OnFilterRecord = [&](TDataSet& ds, bool& accept) {
        accept = exported.contains(ds.FieldByName("Indx").AsString());
    };
    consumption.SetFiltered(true);
    OpenDataSet(consumption);
    const QFileInfo fi(fileName);
    // The suffix is put between the name and its last extension: letadla.dbf gives
    // letadla_Spotreba.dbf, and a.b.dbf gives a.b_Spotreba.dbf. A name without an extension gets
    // none.
    const QString second = fi.completeBaseName() + QStringLiteral("_Spotreba")
                           + (fi.suffix().isEmpty() ? QString() : QStringLiteral(".") + fi.suffix());
    std::unique_ptr<IExportModule> ex = CreateExportModule(*this);
    ex->SetTarget(directory, second);
    ex->SetSource(&consumption);
    ex->CreateTarget();
    ExportAll(consumption, [&](bool& stop) { ex->CopyRecord(stop); });
}

// Fills a new year from the old database. Parents go before their children: first the counter
// kinds, then the extension tables, then the details that link to them. The counter states come
// last, as they need the counters to be in place.
void TDM_Ltd::TransferDetailsToNew(const QString& sourceDatabase)
{
    SourceDatabase = sourceDatabase;
    // the old year's counter kinds instead of the installation's
    PrepareDataSet(*T_DenZaraz);
    SimpleBatchMove->Mode = batAppend;
    // Deleting and refilling the kinds belong to one transaction, so an error in the copying does
    // not leave the new year without any counter kinds.
    RunInTransaction(ModuleDatabase(), [&] {
        ModuleDatabase().Exec(QStringLiteral("DELETE FROM DenZaraz"));
        AppendFromSource(*T_DenZaraz);
    });
    // Two passes over the same list, so that the tables tagged 1, such as T_Letadla, are complete
    // before those tagged 0 are appended.
    for (int tag : {1, 0})
        for (TTableCopy* e : Extensions)
            if (e->property("Tag").toInt() == tag) AppendFromSource(*e);
    // Clears the field mappings also when a copy throws, because SimpleBatchMove belongs to the
    // module and would apply them to the next table it moves.
    struct R { TSimpleBMove* b; ~R() { b->Mappings.clear(); } } reset{SimpleBatchMove};
    for (TDataSet* d : Details) {
        auto* t = qobject_cast<TTable*>(d);
        // the engine's coefficient table moves all of LtdAkrob; consumption starts anew
        if (!t || t == T_LtdAkrobVrt || t == T_KNSKTypSpotr) continue;
        // Only the columns named are carried, so the corrections and the validity dates start
        // empty in the new year. "ProvazatNa=Index" fills the target's ProvazatNa from the
        // source's Index: the counter with Index 4 arrives with Index 4 and ProvazatNa 4, which
        // ties it to its predecessor.
        if (t == T_DenikPoc)
            SimpleBatchMove->Mappings = {QStringLiteral("Imatrikulace"), QStringLiteral("Index"), QStringLiteral("Poradi"),
                                         QStringLiteral("Nazev"), QStringLiteral("PStartu"), QStringLiteral("PHodin"),
                                         QStringLiteral("ProvazatNa=Index"), QStringLiteral("PocitatAkrob"),
                                         QStringLiteral("Zarazeni"), QStringLiteral("VDeniku"), QStringLiteral("ProPStartu")};
        AppendFromSource(*t);
        // An empty mapping lets the next table be copied by its own fields again; the names of the
        // counter columns would not suit it.
        SimpleBatchMove->Mappings.clear();
    }
    TransferCounterStates(sourceDatabase, CurrentPeriodDescription());
}

// Carries only the counter states; the two unnamed arguments play no part for aircraft.
void TDM_Ltd::TransferOpeningStates(const QString& sourceDatabase, bool, const TInstanceParams*, const QString& periodName)
{
    TransferCounterStates(sourceDatabase, periodName);
}

void TDM_Ltd::TransferCounterStates(const QString& sourceDatabase, const QString& oldYearName)
{
    // The leading colons select the free function; without them the name would mean this method.
    // It returns the entries it could not read, which are shown in one warning after the rest has
    // been carried over.
    const QStringList unread =
        ::TransferCounterStates(Engine, sourceDatabase, oldYearName,
                                TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName), OnProgress,
                                CounterSumsReady);
    if (!unread.isEmpty())
        ShowWarning(QString::fromUtf8(SCounterStatesNotCarried) + QStringLiteral("\n") + unread.join(QStringLiteral("\n")));
    // The states were written straight to the database, so an open counter table has to be read
    // again.
    if (T_DenikPoc->Active()) T_DenikPoc->Refresh();
}

// Brings over aircraft added to the old year after the new one was set up. T_Letadla goes first,
// as the rates, counters and components link to it.
void TDM_Ltd::TransferAddedToNew()
{
    TDM_TransferAdded transfer(nullptr, CurrentPeriodDescription().toInt());
    transfer.Engine = Engine;
    transfer.DatabaseName = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    for (TTable* t : std::initializer_list<TTable*>{T_Letadla, T_Sazby, T_DenikPoc, T_Agregaty}) {
        // The linking field is the first one of the table's index: Imatrikulace out of
        // "Imatrikulace;Poradi", and Letadlo for the rates. A change of a table's index must
        // therefore keep the registration in front.
        transfer.TransferLinkedRows(*t, SplitFieldNames(t->IndexFieldNames()).value(0));
        // the carried aircraft's counters continue themselves
        if (t == T_DenikPoc) LtdTransferStates(ModuleDatabase());
        if (t->Active()) t->Refresh();
    }
}

// The components are checked after the base class has done its update, so that they are judged by
// the data as it stands then.
void TDM_Ltd::ActualAll(const TInstanceParams* params)
{
    TDM_Kont::ActualAll(params);
    CheckComponents();
}

// Entries that could not be read do not stop the check; they are listed in one warning at the end.
// The check works on the database directly, hence the refresh of the open table.
void TDM_Ltd::CheckComponents()
{
    const QStringList unread = ::CheckComponents(Engine, TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName),
                                                 QString(), OnProgress);
    if (!unread.isEmpty())
        ShowWarning(QString::fromUtf8(SComponentsUnread) + QStringLiteral("\n") + unread.join(QStringLiteral("\n")));
    if (T_Agregaty->Active()) T_Agregaty->Refresh();
}

// Ties each counter of the aircraft in the temporary Transfer table to the counter of the same
// Index, the same rule that the mapping in TransferDetailsToNew follows. It relies on that table
// still holding the aircraft just carried, so it has to run while the transfer is in progress.
void LtdTransferStates(engine::Database& year)
{
    year.Exec(QStringLiteral("UPDATE DenikPoc SET ProvazatNa = \"Index\" WHERE Imatrikulace IN (SELECT T.Indx FROM :Temp:Transfer T)"));
}

// ---------------------------------------------------------------------------------------
// Tables

void CreateAircraftTables(engine::Database& year)
{
    // This module is never opened; it only lends its field definitions, so the tables created and
    // the fields the program reads cannot drift apart.
    TDM_Ltd m;
    year.CreateTable(Layout(*m.T_Letadla, "Imatrikulace"));
    year.CreateTable(Layout(*m.T_Sazby, "Letadlo;Typ sazby"));
    year.CreateTable(Layout(*m.T_DenikPoc, "Imatrikulace;Index"));
    year.CreateTable(Layout(*m.T_Agregaty, "Imatrikulace;Nazev"));
    // The engine's table stands for both coefficient tables, since they share LtdAkrob.DB and its
    // fields.
    year.CreateTable(Layout(*m.T_LtdAkrobMot, "Imatrikulace;Agregat;StartDat"));
    year.CreateTable(Layout(*m.T_KNSKTypSpotr, "Indx;TypZasID;TypZasVytvoreno"));
    year.CreateTable(Layout(*m.T_DenZaraz, "Index"));
    // The rules are read into and written back to existing tables, and links are made only to
    // parents already there, so this step follows the creation of all seven.
    AddAircraftTableRules(year);
    FillCounterKinds(year);
}

namespace {
// Sets all three checks of the field at once, so a default or a maximum left out of the call is
// cleared and not kept. The name is compared without regard to case, and a name that no field has
// changes nothing.
void LtdSetCheck(engine::TableDef& d, const char* name, bool required, const QVariant& def = {}, const QVariant& max = {})
{
    for (engine::FieldDef& f : d.Fields)
        if (f.Name.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0) {
            f.Required = required;
            f.DefaultValue = def;
            f.MaxValue = max;
        }
}
QStringList LtdNames(const char* s) { return SplitFieldNames(QString::fromUtf8(s)); }
} // namespace

// Gives each aircraft table its key, indexes, links and field checks from the list below. These
// replace what the table definition had, so running it again leads to the same state and does not
// add things twice. All the tables listed must exist beforehand.
void AddAircraftTableRules(engine::Database& year)
{
    using engine::IndexDef;
    using engine::LinkDef;
    struct TRule {
        const char* Table;
        const char* Key;
        QList<IndexDef> Indexes;
        QList<LinkDef> Links;
        std::function<void(engine::TableDef&)> Checks;
    };
    const QList<TRule> rules = {
        {"Agregaty", "Imatrikulace;Nazev",
         {IndexDef{"Pocitadlo_Startu", LtdNames("Imatrikulace;PocHodin")}, IndexDef{"Pocitadlo_Hodin", LtdNames("Imatrikulace;PocStartu")}},
         {LinkDef{"Sleduje_letadlo", LtdNames("Imatrikulace"), "Letadla", true}},
         [](engine::TableDef& d) {
             // The reserves are required and start at 0, so a warning ahead of a limit always has
             // a number to count with. The flown values also start at 0 but may be null.
             for (const char* f : {"DnuPredem", "HodinPredem", "StartuPredem"}) LtdSetCheck(d, f, true, qlonglong(0));
             for (const char* f : {"PHodinNal", "PStartuNal"}) LtdSetCheck(d, f, false, qlonglong(0));
         }},
        {"DenikPoc", "Imatrikulace;Index",
         {IndexDef{"Zobrazovat v poradi", LtdNames("Poradi"), false, true}, IndexDef{"Imatrikulace", LtdNames("Imatrikulace")},
          IndexDef{"Zarazeni", LtdNames("Zarazeni")}, IndexDef{"Imatrikulace a Poradi", LtdNames("Imatrikulace;Poradi"), false, true}},
         {LinkDef{"Zarazeni", LtdNames("Zarazeni"), "DenZaraz", true}, LinkDef{"Je_letadla", LtdNames("Imatrikulace"), "Letadla", true}},
         [](engine::TableDef& d) {
             LtdSetCheck(d, "PocitatAkrob", false, false);
             LtdSetCheck(d, "VDeniku", false, false);
             LtdSetCheck(d, "ProPStartu", true, false);
         }},
        {"DenZaraz", "Index", {}, {}, {}},
        {"KNSKTypSpotr", "Indx;TypZasID;TypZasVytvoreno", {}, {}, {}},
        {"Letadla", "Imatrikulace",
         {IndexDef{"Pronajim", LtdNames("Pronajim")}, IndexDef{"TypIndex", LtdNames("Typ"), false, true},
          IndexDef{"Majitel", LtdNames("Majitel")}, IndexDef{"Typ", LtdNames("Typ;TypVytvoreno")},
          IndexDef{"PronDruh", LtdNames("PronDruh")}, IndexDef{"Servis", LtdNames("Servis")}},
         {LinkDef{"Majitel", LtdNames("Majitel"), "KontaOzn", true}, LinkDef{"Konto", LtdNames("Imatrikulace"), "KontaOzn", false},
          LinkDef{"Druh_pronajmu", LtdNames("PronDruh"), "PronDruh", true},
          LinkDef{"Typ", LtdNames("Typ;TypVytvoreno"), "TypyLtd", true}, LinkDef{"Servis", LtdNames("Servis"), "Organizace", true}},
         [](engine::TableDef& d) {
             // Repeats what the field definitions say. Passing no default and no maximum also
             // clears any that these fields had.
             for (const char* f : {"Imatrikulace", "Typ", "TypVytvoreno"}) LtdSetCheck(d, f, true);
         }},
        {"LtdAkrob", "Imatrikulace;Agregat;StartDat", {}, {LinkDef{"Je_letadla", LtdNames("Imatrikulace"), "Letadla", true}}, {}},
        {"Sazby", "Letadlo;Typ sazby", {IndexDef{"Letadlo", LtdNames("Letadlo")}, IndexDef{"Typ sazby", LtdNames("Typ sazby")}},
         {LinkDef{"Je_letadla", LtdNames("Letadlo"), "Letadla", true}, LinkDef{"TypySaz", LtdNames("Typ sazby"), "Typysaz", false}},
         [](engine::TableDef& d) { LtdSetCheck(d, "Koef", false, {}, qlonglong(100)); }},
    };
    for (const TRule& r : rules) {
        // Starts from the table's present definition, so that the fields and whatever the rules do
        // not mention stay as they are.
        engine::TableDef d = year.GetTableDef(QString::fromLatin1(r.Table));
        d.PrimaryKey = LtdNames(r.Key);
        d.Indexes = r.Indexes;
        // Emptied before the loop, because links are added one by one depending on their parents;
        // old ones would otherwise remain beside the new.
        d.Links.clear();
        // a parent table the year does not hold yet (the organisations) gets its link later
        for (const LinkDef& l : r.Links)
            if (year.TableExists(l.ParentTable)) d.Links << l;
        // Some tables have no field checks, and calling an empty std::function would throw.
        if (r.Checks) r.Checks(d);
        year.Restructure(d);
    }
}

void FillCounterKinds(engine::Database& year)
{
    // Index = kind + 1, as the books and logs read them. Druh is the group: 1 airframe, 2 engine,
    // 3 propeller, 4 right engine, 5 right propeller (2 and 4 take the engine's aerobatic
    // coefficients, 3 and 5 the propeller's); OdGo: since the general overhaul.
    const struct { const char* Name; int Kind; bool SinceOverhaul; } kinds[] = {
        {"Drak", 1, false},          {"Drak od GO", 1, true},          {"Motor", 2, false},
        {"Motor od GO", 2, true},    {"Vrtule", 3, false},             {"Vrtule od GO", 3, true},
        {"Levý motor", 2, false},    {"Levý motor od GO", 2, true},    {"Pravý motor", 4, false},
        {"Pravý motor od GO", 4, true}, {"Levá vrtule", 3, false},     {"Levá vrtule od GO", 3, true},
        {"Pravá vrtule", 5, false},  {"Pravá vrtule od GO", 5, true},  {"Akrobacie", 0, false},
        {"Dny provozu", 0, false}};
    // Raised before use, so the rows get 1 to 16 in the order of the list, with "Akrobacie" as 15
    // and "Dny provozu" as 16, the numbers that CardTotal uses. A kind inserted in the middle
    // would shift all those after it and break the counters that refer to them.
    int index = 0;
    // Rows are only inserted and Index is the table's key, so DenZaraz has to be empty at this
    // point. TransferDetailsToNew deletes these rows before it brings in those of the old year.
    for (const auto& k : kinds)
        year.InsertRow(QStringLiteral("DenZaraz"), {QStringLiteral("Index"), QStringLiteral("Nazev"), QStringLiteral("Druh"),
                                                    QStringLiteral("OdGo")},
                       {++index, QString::fromUtf8(k.Name), k.Kind, k.SinceOverhaul});
}
