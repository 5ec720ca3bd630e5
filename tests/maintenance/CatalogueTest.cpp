// The year tables' catalogue against the club's rule tables: every table with its key,
// secondary indexes, links and validity checks, and the totals of each kind.
#include "framework/YearTables.h"
#include "tests/support/AgendaRegistration.h"
#include "platform/engine/Engine.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include <QDir>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// indexes "name:fields:options" (options "" plain, "ci" case-insensitive, "u" unique and
// case-insensitive); links "name:child fields>parent:c|r" (modify cascades or is refused);
// checks "field:flags" (R required, D default, m<n> minimum, M<n> maximum).
struct TRuleRow {
    // Spelled as in the rule tables. It is the name handed to CatalogueEntry, and it is also the
    // part before the dot when a link is looked up in PendingLinks.
    const char* Table;
    // Key fields joined by semicolons in key order. The comparison ignores letter case but not
    // order, so "Indx;Doklad" would not match a key made of Doklad and then Indx.
    const char* Key;
    // Entries are separated by a bar. Both colons are needed even for a plain index, because Made
    // writes "indx:indx:" with an empty last part and whole texts are compared.
    const char* Indexes;
    // The parent is given by table name alone, so the parent's fields are not part of the
    // comparison. The child fields must stand in the order the catalogue lists them.
    const char* Links;
    // Flags of one field are joined by commas in the order R, m, M, D, which is the order in which
    // Made adds them. Writing "D,R" would fail although it means the same.
    const char* Checks;
};

// Rows may stand in any order, and so may the entries inside a column, since both sides are sorted
// before they are compared. The test walks these rows, so a new table needs a row here, and the
// totals at the end of the test have to be raised with it.
const TRuleRow RuleRows[] = {
    {"Agregaty", "Imatrikulace;Nazev", "Pocitadlo_Startu:Imatrikulace;PocHodin:|Pocitadlo_Hodin:Imatrikulace;PocStartu:",
     "Sleduje_letadlo:Imatrikulace>Letadla:c",
     "DnuPredem:R,D|HodinPredem:R,D|PHodinNal:D|StartuPredem:R,D|PStartuNal:D"},
    {"BHCinnost", "CisDokl", "CisObdobi:CisObdobi:|KontoBrig:KontoBrig:|KontoDebet:KontoDebet:",
     "Na_vrub:KontoDebet>KontaOzn:c|Odpracoval:KontoBrig>Lide:c",
     ""},
    {"BHObdobi", "CisObdobi", "",
     "",
     ""},
    {"BHObdobiKonta", "KontoBrig;CisObdobi", "CisObdobi:CisObdobi:",
     "Za_Obdobi:CisObdobi>BHObdobi:c|Patri:KontoBrig>Lide:c",
     ""},
    {"BHParametry", "RecID", "",
     "",
     ""},
    {"Clenstvi", "Indx;TypyClenID", "TypyClenID:TypyClenID:",
     "Patri_kontu:Indx>KontaOzn:c|Je_typu:TypyClenID>TypyClen:r",
     ""},
    {"DalsiTypyletu", "Typ", "",
     "",
     ""},
    {"DenikPoc", "Imatrikulace;Index", "Zobrazovat v poradi:Poradi:ci|Imatrikulace:Imatrikulace:|Zarazeni:Zarazeni:|Imatrikulace a Poradi:Imatrikulace;Poradi:ci",
     "Zarazeni:Zarazeni>DenZaraz:c|Je_letadla:Imatrikulace>Letadla:c",
     "PocitatAkrob:D|VDeniku:D|ProPStartu:R,D"},
    {"DenZaraz", "Index", "",
     "",
     ""},
    {"DruhyLtd", "Index;Vytvoreno", "Nazev_druhu:Druh:u",
     "",
     ""},
    {"DtNal", "Incl;Typ;TypVytvoreno;Obdobi", "Druh:Druh;DruhVytvoreno:|Soucet:Incl;Druh;DruhVytvoreno;Obdobi:|Typ:Typ;TypVytvoreno:",
     "Soucet:Incl;Druh;DruhVytvoreno;Obdobi>ScNal:r|Typ:Typ;TypVytvoreno>TypyLtd:c",
     "Incl:R|Typ:R|TypVytvoreno:R|Druh:R|DruhVytvoreno:R|Solo:R,D|Dvoji:R,D|DruhyPilot:D"},
    {"FinEv", "CisDokl", "",
     "",
     "Datum:D|Evidencni:R,D"},
    // the bank and the cash import share the staging: keyed by the book (Banka) as well
    {"IMPohyb", "CisDokl;Banka", "",
     "",
     "CisDokl:R|Datum:D|Castka:R"},
    {"IMUhrada", "Doklad;Banka;Indx", "Indx:Indx:",
     "je_k_dokladu:Doklad;Banka>IMPohyb:c|je_clena:Indx>KontaOzn:c",
     "Podil:m0"},
    {"KNSKTypSpotr", "Indx;TypZasID;TypZasVytvoreno", "",
     "",
     ""},
    {"KontaOzn", "Indx", "Prijm:Oznaceni:ci|NabidkaPlaceni:LetyPlati:ci|Login:Login:ci|Sazba:Sazba:|Prevod:Prevod:",
     "",
     "Stav_Poc:R,D"},
    {"Kvalifik", "InCl;Kval", "InCl:InCl:",
     "Lide:InCl>Lide:c",
     ""},
    {"KvalLook", "Kval", "",
     "",
     ""},
    {"Letadla", "Imatrikulace", "Pronajim:Pronajim:|TypIndex:Typ:ci|Majitel:Majitel:|Typ:Typ;TypVytvoreno:|PronDruh:PronDruh:|Servis:Servis:",
     "Majitel:Majitel>KontaOzn:c|Konto:Imatrikulace>KontaOzn:r|Druh_pronajmu:PronDruh>PronDruh:c|Typ:Typ;TypVytvoreno>TypyLtd:c|Servis:Servis>Organizace:c",
     "Imatrikulace:R|Typ:R|TypVytvoreno:R"},
    {"Lide", "Indx", "Let_Saz:Let_Saz:|Clen_Saz:Clen_Saz:",
     "L_Konto:Indx>KontaOzn:r|ClenSaz:Clen_Saz>TypyClSz:c|Sazba:Let_Saz>Typysaz:c",
     "Zal_Plat:D"},
    {"LtdAkrob", "Imatrikulace;Agregat;StartDat", "",
     "Je_letadla:Imatrikulace>Letadla:c",
     ""},
    {"MoKn", "CisDokl", "MoKnExtCisDokl:VytvorenoVOrg;ExtCisDokl:u|Dat:Datum:ci|Clen1:Clen1:|Imatrikulace:Imatrikulace:|Clen2:Clen2:|ProvedenoVOrg:ProvedenoVOrg:|VytvorenoVOrg:VytvorenoVOrg:",
     "Imatrikulace:Imatrikulace>Letadla:c|Konto1:Clen1>KontaOzn:r|Konto2:Clen2>KontaOzn:r|ProvedenoVOrg:ProvedenoVOrg>Organizace:c|VytvorenoVOrg:VytvorenoVOrg>Organizace:c",
     "Datum:D|PocStartu:m1,D|AkrobLet:D|AkrobDoba:D|Tisk:D|NocniLet:D|Pristroje:D|Pronajem:D|Fakturace:D|VDanDokl:D|IFR:D|Evidencni:D|PilotMod:R,D"},
    {"Mouhr", "Doklad;Indx", "Doklad:Doklad:|Indx:Indx:",
     "VseKonta:Indx>KontaOzn:r|Doklad:Doklad>MoKn:c",
     "Cena:m0"},
    {"OdboLook", "Odbor", "",
     "",
     ""},
    {"Odborn", "InCl;Odbor", "InCl:InCl:",
     "Lide:InCl>Lide:c",
     ""},
    {"Organizace", "Indx", "",
     "Konto:Indx>KontaOzn:r",
     ""},
    {"PaCenik", "Nazev", "",
     "",
     ""},
    {"PaCenikPol", "Nazev;Vyska", "",
     "Patri_k_ceniku:Nazev>PaCenik:c",
     ""},
    {"PaKn", "CisDokl", "Imatrikulace:Imatrikulace:",
     "Seskok_z_letadla:Imatrikulace>Letadla:r",
     ""},
    {"Para", "Doklad;RecID", "Indx:Indx:|Sazba:Sazba:|IndxZaSesk:IndxZaSesk:",
     "Je_dokladu:Doklad>PaKn:r|Konto_parasutisty:Indx>KontaOzn:r|Konto_za_seskok:IndxZaSesk>KontaOzn:r|Za_sazbu:Sazba>Typysaz:r",
     ""},
    {"ParaUhr", "Doklad;RecID;Indx", "Indx:Indx:",
     "Hradi_za_para:Doklad;RecId>Para:c|Hradi_konto:Indx>KontaOzn:c",
     ""},
    {"PaUcet", "CisDokl", "",
     "",
     ""},
    {"PaUcetSesk", "Doklad;RecId", "Za_seskok:CisDoklPaKn;RecIdPaKn;PlatceIndx:",
     "Za_seskok:CisDoklPaKn;RecIDPaKn;PlatceIndx>ParaUhr:r|Je_Dokladu:Doklad>PaUcet:c",
     ""},
    {"PaUcetSluz", "Doklad;RecID", "",
     "Je_Dokladu:Doklad>PaUcet:c",
     ""},
    {"Platci", "Doklad;Indx", "Indx:Indx:",
     "Doklad:Doklad>FinEv:c|VseKonta:Indx>KontaOzn:r",
     ""},
    {"PlKn", "CisDokl", "DokladvMoKn:DokladvMoKn:|SazMotH:SazMotH:|Cena:Cena:|Clen2:Clen2:|Clen1:Clen1:|Imatrikulace:Imatrikulace:|PlKnExtCisDokl:VytvorenoVOrg;ExtCisDokl:u",
     "Konto2:Clen2>KontaOzn:r|Konto1:Clen1>KontaOzn:r|Imatrikulace:Imatrikulace>Letadla:c",
     "Datum:D|PocStartu:m1,D|PocMHod:D|AkrobLet:D|AkrobDoba:D|Tisk:D|NocniLet:D|Pristroje:D|Pronajem:D|Fakturace:D|VDanDokl:D|Evidencni:D|PilotMod:R,D"},
    {"Pluhr", "Doklad;Indx", "Doklad:Doklad:|Indx:Indx:",
     "VseKonta:Indx>KontaOzn:r|Doklad:Doklad>PlKn:c",
     "Cena:m0"},
    {"Podb", "Doklad;Indx", "Indx:Indx:",
     "Clen:Indx>KontaOzn:r|je_pohybu:Doklad>VnejPohB:c",
     "Podil:m0"},
    {"Podp", "Doklad;Indx", "Indx:Indx:",
     "Clen:Indx>KontaOzn:r|Je_pohybu:Doklad>VnejPohP:c",
     "Podil:m0"},
    {"Prezkous", "Incl", "",
     "Konto:Incl>Lide:c",
     ""},
    {"Prijemci", "Doklad;Indx", "Indx:Indx:",
     "Doklad:Doklad>FinEv:c|VseKonta:Indx>KontaOzn:r",
     ""},
    {"PRLetadla", "PRZakladID", "",
     "Prehled_pro_nalet:PRZakladID>PRZaklad:c",
     ""},
    {"PRLety", "PRZakladID;Poradi", "Poradi:Poradi:|PRZakladID:PRZakladID:",
     "PRZaklad:PRZakladID>PRZaklad:c",
     ""},
    {"PRLetyPol", "PRZakladID;RecID", "PRZaklad_Poradi:PRZakladID;Poradi:ci",
     "Nalet_ma_polozky:PRZakladID>PRLetadla:r",
     ""},
    {"PRLide", "PRZakladID;Poradi", "Poradi:Poradi:|PRZakladID:PRZakladID:",
     "PRZaklad:PRZakladID>PRZaklad:c",
     ""},
    {"Pronajim", "Nazev", "",
     "",
     ""},
    {"PronDruh", "Indx", "Nazev:Nazev:|Pronajim:Pronajim:",
     "je_pronajimatele:Pronajim>Pronajim:c",
     "Pronajim:R|Nazev:R"},
    {"PronSaz", "PronDruh;Nazev", "PronDruh:PronDruh:",
     "je_druhu:PronDruh>PronDruh:c",
     "PronDruh:R|Nazev:R|Hlavni:D"},
    {"PRPodm", "ObjectID;ElementID;MastElementID;RootElementID", "",
     "Je_elementu:ObjectID;ElementID;MastElementID;RootElementID>PRPodmElement:c",
     ""},
    {"PRPodmElement", "ObjectID;ElementID;MastElementID;RootElementID", "",
     "",
     ""},
    {"Prukazy", "Incl;Nazev", "Incl:Incl:",
     "Lide:Incl>Lide:c",
     "Kval:D"},
    {"PrukLook", "NAZEV", "",
     "",
     ""},
    {"PRVolne", "PRZakladID;Poradi", "Poradi:Poradi:|PRZakladID:PRZakladID:",
     "PRZaklad:PRZakladID>PRZaklad:c",
     ""},
    {"PRZaklad", "PRZakladID", "",
     "",
     ""},
    {"Sazby", "Letadlo;Typ sazby", "Letadlo:Letadlo:|Typ sazby:Typ sazby:",
     "Je_letadla:Letadlo>Letadla:c|TypySaz:Typ sazby>Typysaz:r",
     "Koef:M100"},
    {"ScNal", "Incl;Druh;DruhVytvoreno;Obdobi", "Druh:Druh;DruhVytvoreno:",
     "InCl:Incl>Lide:c|Druh:Druh;DruhVytvoreno>DruhyLtd:c",
     "Incl:R|Druh:R|Solo:D|SoloPS:D|Dvoji:D|DvojiPS:D|Instruktor:D|InstruktorPS:D|Pristroje:D|PristrojePS:D|Akrobacie:D|AkrobaciePS:D|VNoci:D|VNociPS:D|IFR:D|IFRPS:D|DruhyPilot:D|DruhyPilotPS:D"},
    {"SkJedInfo", "JedID;JedVytvoreno", "",
     "Pro_sk_jednotku:JedID;JedVytvoreno>SkJednotka:c",
     ""},
    {"SkJednotka", "JedID;JedVytvoreno", "Nadrizena_jed:NadJedID;NadJedVytvoreno:ci",
     "",
     "Uroven:R|Nazev:R|Hlavni:D"},
    {"SKPohyb", "CisDokl", "PrevJedID:PrevJedID:|ZasID:ZasID:|CenaOzn:CenaOzn:|KontoSpotr:KontoSpotr:|KontoKredit:KontoKredit:|KontoDebet:KontoDebet:|Zasoba:ZasID;ZasVytvoreno:|Jedn:JedID;JedVytvoreno:|PrevJedn:PrevJedID;PrevJedVytvoreno:",
     "PrevJedn:PrevJedID;PrevJedVytvoreno>SkJednotka:c|Konto_debet:KontoDebet>KontaOzn:c|Konto_spotreby:KontoSpotr>KontaOzn:c|Konto_kredit:KontoKredit>KontaOzn:c|Jedn:JedID;JedVytvoreno>SkJednotka:c|Vydej_za_cenu:CenaOzn>SkTypyCen:c|Zasoba:ZasID;ZasVytvoreno>SkZasoba:r",
     "ZasID:R|ZasSPD:R,D|Mnozstvi:R|ProdejSPD:R,D|Evidencni:R,D"},
    {"SkTypyCen", "Oznaceni", "",
     "",
     "Nazev:R|SazbaDPH:R|Hlavni:D"},
    {"SKTypyZas", "TypZasID;TypZasVytvoreno", "",
     "",
     ""},
    {"SkZasCena", "ZasID;ZasVytvoreno;CenaOzn", "Zasoba:ZasID;ZasVytvoreno:ci|CenaOzn:CenaOzn:",
     "Typ_ceny:CenaOzn>SkTypyCen:c",
     "CenaJed:R|Hlavni:D"},
    {"SkZasNaSk", "JedID;JedVytvoreno;ZasID;ZasVytvoreno;Obdobi;Evidencni", "",
     "",
     "Evidencni:R,D"},
    {"SkZasoba", "ZasID;ZasVytvoreno", "Zas_je_typu:TypZasID;TypZasVytvoreno:",
     "Zas_je_typu:TypZasID;TypZasVytvoreno>SKTypyZas:r",
     "Nazev:R|SPDOddel:D"},
    {"TypyClen", "TypyClenID", "",
     "",
     ""},
    {"TypyClSz", "Oznaceni", "",
     "",
     ""},
    {"TypyLetu", "Typ", "",
     "",
     ""},
    {"TypyLtd", "Index;Vytvoreno", "Druh:Druh;DruhVytvoreno:",
     "Druh:Druh;DruhVytvoreno>DruhyLtd:c",
     "PocMotor:D"},
    {"Typysaz", "Oznaceni", "",
     "",
     ""},
    {"Ukoly", "Ukol", "",
     "",
     ""},
    {"Uroky", "Indx", "",
     "",
     ""},
    {"Vlek", "CisDoklPlKn;CisDoklMoKn", "OrderBA:CisDoklMoKn;CisDoklPlKn:ci",
     "",
     ""},
    {"VnejPohB", "CisDokl", "",
     "",
     "CisDokl:R|Datum:D|Castka:R|Vyber:D|Evidencni:R,D"},
    {"VnejPohP", "CisDokl", "",
     "",
     "CisDokl:R|Datum:D|Castka:R|Vyber:D|Evidencni:R,D"},
    {"Vysadek", "CisDoklMoKn;CisDoklPaKn", "CisDoklPaKn:CisDoklPaKn:|OrderBA:CisDoklPaKn;CisDoklMoKn:u",
     "Doklad_vysadku:CisDoklPaKn>PaKn:c|Vysadek_z_letadla:CisDoklMoKn>MoKn:c",
     ""},
};

// Checks of the program's own beyond the rule tables, from the fields its modules declare
// (ranges and required values the dialogs rely on).
const QStringList KeptChecks = {"BHCinnost.odmenitbodzahod", "BHParametry.obdobdelka", "IMPohyb.evidencni", "LtdAkrob.koef",
                                "MoKn.clen1ozn", "MoKn.imatrikulace", "PlKn.clen1ozn", "PlKn.imatrikulace",
                                "PaCenik.sazbadph", "PaCenikPol.cena"};

// Links whose agendas do not yet write and delete in the order they need (the summary
// pattern 2 writes its items before its row; a drop's jumpers go before their payer rows).
const QStringList PendingLinks = {};

// Skipping empty parts makes a column of "" give no entries. Without it the split would return one
// empty text, which would not match the empty list Made returns for a table with no indexes, links
// or checks.
QStringList Items(const char* text) { return QString::fromUtf8(text).split('|', Qt::SkipEmptyParts); }

// Order is kept and only letter case is dropped, so the names Doklad and Indx give "doklad;indx".
// Used for keys as well as for the field lists of indexes and links.
QString Lower(const QStringList& names) { return names.join(';').toLower(); }

// Turns one column of a rule row into the sorted lower-case list that Made must reproduce from the
// catalogue. The kind is 'i' for indexes, 'l' for links and 'c' for checks; another letter gives
// an empty list.
QStringList Expected(const TRuleRow& r, char kind)
{
    QStringList out;
    if (kind == 'i')
        for (const QString& i : Items(r.Indexes)) out << i.toLower();
    // A pending link is named as the table, a dot and the link name in lower case, such as
    // "Para.je_dokladu". The table part is compared as spelled in the rule row, so it must keep
    // its capitals. With an empty list no link is left out.
    if (kind == 'l')
        for (const QString& l : Items(r.Links))
            if (!PendingLinks.contains(QString::fromLatin1(r.Table) + '.' + l.section(':', 0, 0).toLower())) out << l.toLower();
    // The test is on the whole entry, so just a bare "Datum:D" is dropped. A date that was also
    // required would read "Datum:R,D" and would stay among the expected checks.
    if (kind == 'c')
        for (const QString& c : Items(r.Checks))
            if (c != "Datum:D") out << c.toLower(); // the default date is the engine's blank one: no default
    // Sorting comes after lower-casing here and in Made, so equal sets end up in equal order
    // whatever the spelling or the order of declaration.
    out.sort();
    return out;
}

// Writes a catalogue definition back in the notation of the rule rows, so that a mismatch shows up
// as readable text. The expected list matters for checks alone, where it decides whether the
// required flag of a key field is shown.
QStringList Made(const engine::TableDef& d, char kind, const QStringList& expected = {})
{
    QStringList out;
    // Unique is tested first, so a unique index is written as "u" whatever its case flag says.
    if (kind == 'i')
        for (const engine::IndexDef& i : d.Indexes)
            out << QStringLiteral("%1:%2:%3").arg(i.Name, i.Fields.join(';'), i.Unique ? "u" : i.CaseInsensitive ? "ci" : "").toLower();
    if (kind == 'l')
        for (const engine::LinkDef& l : d.Links)
            out << QStringLiteral("%1:%2>%3:%4").arg(l.Name, l.ChildFields.join(';'), l.ParentTable, l.CascadeModify ? "c" : "r").toLower();
    if (kind == 'c')
        for (const engine::FieldDef& f : d.Fields) {
            // Collected per field in the fixed order R, m, M, D. A field that gathers no flag adds
            // no entry.
            QStringList flags;
            // a key field is required by the key itself, whether the rules name it or not
            const bool named = std::any_of(expected.begin(), expected.end(), [&](const QString& e) {
                // The expected entries are already in lower case and R is the first flag, so a
                // required field begins with its name and ":r". The colon keeps Typ from matching
                // "typvytvoreno:r".
                return e.startsWith(f.Name.toLower() + ":r");
            });
            // A required field outside the key is shown even when the rules do not name it, and
            // the comparison then fails. For a key field R appears just when the rules ask for it:
            // Incl in DtNal is named there and shown, CisDokl in BHCinnost is not named and stays
            // out.
            if (f.Required && (named || !d.PrimaryKey.contains(f.Name, Qt::CaseInsensitive))) flags << "R";
            // The question is whether a minimum is set, not whether it differs from zero, so the
            // limit of zero on Podil in IMUhrada still comes out as "m0".
            if (!f.MinValue.isNull()) flags << "m" + f.MinValue.toString();
            if (!f.MaxValue.isNull()) flags << "M" + f.MaxValue.toString();
            // Records that a default exists. Its value has no place in the rule notation and is
            // not compared here.
            if (!f.DefaultValue.isNull()) flags << "D";
            // A field listed in KeptChecks is left out whole, with all its flags, and so is
            // missing from the totals too. The table part must be spelled as in the catalogue and
            // the field part in lower case, because the lookup is case-sensitive.
            if (!flags.isEmpty() && !KeptChecks.contains(d.Name + '.' + f.Name.toLower()))
                out << (f.Name + ':' + flags.join(',')).toLower();
        }
    out.sort();
    return out;
}

} // namespace

// Compares the catalogue with the rule rows table by table and then checks the totals. The totals
// catch what the comparison cannot see, such as an index taken out of both the catalogue and its
// rule row.
TEST(YearTableCatalogue, HoldsEveryKeyIndexLinkAndCheckOfTheRuleTables)
{
    vltest::TempDir tmp;
    OpenEngineWithYearTables(tmp);
    int tables = 0, indexes = 0, links = 0, linkTables = 0, checks = 0, checkTables = 0;
    for (const TRuleRow& r : RuleRows) {
        // Adds the table's name to each failure reported in this round of the loop.
        SCOPED_TRACE(r.Table);
        const engine::TableDef* d = CatalogueEntry(QString::fromLatin1(r.Table));
        // Stops the test here, since the definition is dereferenced below. The other comparisons
        // let the loop go on, so one run reports the mismatches of all tables.
        ASSERT_NE(d, nullptr);
        ++tables;
        EXPECT_EQ(Lower(d->PrimaryKey), QString::fromLatin1(r.Key).toLower());
        // The expected list goes in twice: first to let Made decide on the required flags of key
        // fields, then as the value to compare with.
        for (char kind : {'i', 'l', 'c'}) EXPECT_EQ(Made(*d, kind, Expected(r, kind)), Expected(r, kind)) << kind;
        indexes += int(d->Indexes.size());
        links += int(d->Links.size());
        linkTables += d->Links.isEmpty() ? 0 : 1;
        // Counted through Made so that kept checks and unnamed key fields stay out. The count is
        // of fields, not flags: "PocStartu:m1,D" is one check.
        const int fieldChecks = int(Made(*d, 'c', Expected(r, 'c')).size());
        checks += fieldChecks;
        checkTables += fieldChecks ? 1 : 0;
    }
    EXPECT_EQ(tables, 75);
    EXPECT_EQ(indexes, 90);
    // Each link put on the pending list must be absent from the catalogue, so it lowers the total
    // by one.
    EXPECT_EQ(links, 83 - int(PendingLinks.size()));
    // Not adjusted for pending links: if a table's only link became pending, this number would
    // have to be lowered by hand.
    EXPECT_EQ(linkTables, 45);
    // The six are in FinEv, IMPohyb, MoKn, PlKn, VnejPohB and VnejPohP, whose "Datum:D" Expected
    // leaves out, so 103 remain.
    EXPECT_EQ(checks, 109 - 6); // six of them the blank default date
    // Leaving out the date default does not lower this count, because the six tables concerned
    // have other checks as well.
    EXPECT_EQ(checkTables, 29);
}

namespace {
// Every schema entry, catalog layout and row of a year's file, one text line each.
QStringList YearFileContents(engine::Database& db)
{
    QStringList out;
    // Runs a query and adds its rows as texts joined by bars. The tag in front keeps equal rows of
    // different tables apart once everything is sorted, and a null is written out so that it
    // differs from an empty text.
    const auto read = [&](const QString& sql, const QString& tag) {
        engine::Cursor c = db.Query(sql);
        while (c.Next()) {
            QStringList row{tag};
            for (int i = 0; i < c.ColumnCount(); ++i)
                row << (c.IsNull(i) ? QStringLiteral("<null>") : c.Text(i));
            out << row.join('|');
        }
    };
    // SQLite reserves names beginning with "sqlite" for its own objects, such as automatic
    // indexes, so they are left out. The sql column holds the creating statement, so even a
    // difference in its wording shows.
    read("SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%'", "schema");
    read("SELECT name, def, password FROM _vl_tables", "layout");
    // These tables are read in full, so a row left behind in either file shows up as a difference.
    for (const char* t : {"_vl_undo", "_vl_locks", "_vl_use"}) // nothing of the scratch session
        read(QStringLiteral("SELECT * FROM ") + t, t);
    read("SELECT * FROM _vl_meta WHERE name <> 'fileid'", "_vl_meta"); // the mark is each file's own
    for (const QString& t : db.TableNames())
        read("SELECT * FROM \"" + t + "\"", t);
    // The queries have no ORDER BY, so the order of rows is not guaranteed. Sorting removes that
    // difference but keeps duplicates, so a row stored twice still counts twice.
    out.sort();
    return out;
}
} // namespace

// A closing in a folder copies the file the catalogue was read from instead of making the
// tables: it must hold what the tables made from the catalogue hold, and be placed only
// where no file is.
TEST(YearTableCatalogue, TheEmptyYearFileHoldsTheTablesRulesAndRowsMadeFromTheCatalogue)
{
    vltest::TempDir tmp;
    engine::Engine& e = OpenEngineWithYearTables(tmp);
    // Two folders are needed because a year's file has a fixed name and both variants are opened
    // at the same time below.
    const QString placed = tmp.File("placed"), made = tmp.File("made");
    QDir().mkpath(placed);
    QDir().mkpath(made);
    // The rest of the test compares the placed file, so there is no point in going on without it.
    ASSERT_TRUE(PlaceEmptyYearFile(placed));
    EXPECT_FALSE(PlaceEmptyYearFile(placed)); // a file is there
    // A server location is refused as well: the call returns false instead of placing a file.
    EXPECT_FALSE(PlaceEmptyYearFile("pg:nowhere/rok.002"));
    // Listed before any database is opened on the folder, so it shows just what the placing left
    // there: the one file and nothing beside it.
    EXPECT_EQ(QDir(placed).entryList(QDir::Files), QStringList{engine::TablesFileName});

    engine::Database& m = e.OpenDatabase("CatMade", made);
    CreateYearDatabaseFromCatalogue(m);
    engine::Database& p = e.OpenDatabase("CatPlaced", placed);
    const QStringList fromCatalogue = YearFileContents(m);
    // Two empty lists would also be equal, so a lower bound makes sure that there was something to
    // compare.
    EXPECT_GT(fromCatalogue.size(), 500);
    EXPECT_EQ(YearFileContents(p), fromCatalogue);
    // the copy is a year like any other: its rules hold
    EXPECT_THROW(p.Exec("INSERT INTO DtNal (Incl, Typ, TypVytvoreno, Obdobi, Druh, DruhVytvoreno) "
                        "VALUES ('nikdo', 1, 1, 'B', 1, 1)"),
                 engine::EEngineError);
    // Both databases were opened under names in the engine, and the references p and m must not be
    // used after this.
    e.RemoveDatabase("CatPlaced");
    e.RemoveDatabase("CatMade");
}

namespace {
// A year's tables by name: fields with their checks, keys, indexes and links, then the rows
// in their fields' texts, sorted.
QMap<QString, QStringList> YearTablesAndRows(engine::Database& y)
{
    // Works through the engine's own definitions rather than the store's schema, so a year in a
    // folder and one on the server can be compared. The map is keyed by lower-case table name.
    QMap<QString, QStringList> out;
    for (const QString& name : y.TableNames()) {
        const engine::TableDef d = y.GetTableDef(name);
        QStringList& lines = out[d.Name.toLower()];
        QStringList fields;
        for (const engine::FieldDef& f : d.Fields) {
            // Quoted because a field name may contain a space, as "Typ sazby" in Sazby does, and
            // the list goes straight into the SELECT below.
            fields << QLatin1Char('"') + f.Name + QLatin1Char('"');
            // Field lines are not sorted, so a different order of fields in the two years counts
            // as a difference. The same holds for the lines of indexes and links.
            lines << QStringLiteral("field %1 %2 %3 %4 %5 %6 %7")
                         .arg(f.Name.toLower())
                         .arg(int(f.Type))
                         .arg(f.Size)
                         .arg(f.Required)
                         .arg(f.MinValue.toString(), f.MaxValue.toString(), f.DefaultValue.toString());
        }
        lines << "key " + Lower(d.PrimaryKey);
        for (const engine::IndexDef& i : d.Indexes)
            lines << QStringLiteral("index %1 %2 %3 %4").arg(i.Name.toLower(), Lower(i.Fields)).arg(i.Unique).arg(i.CaseInsensitive);
        for (const engine::LinkDef& l : d.Links)
            lines << QStringLiteral("link %1 %2 %3 %4").arg(l.Name.toLower(), Lower(l.ChildFields), l.ParentTable.toLower()).arg(l.CascadeModify);
        QStringList rows;
        // Naming the fields instead of using an asterisk fixes the column order to that of the
        // definition. The cursor belongs to the loop and is gone when the loop ends.
        for (engine::Cursor c = y.Query(QStringLiteral("SELECT %1 FROM %2").arg(fields.join(','), d.Name)); c.Next();) {
            QStringList row;
            for (int i = 0; i < c.ColumnCount(); ++i)
                row << (c.IsNull(i) ? QStringLiteral("<null>") : c.Value(i).toString());
            rows << "row " + row.join('|');
        }
        // Only the rows are sorted, since the two stores may return them in different orders. They
        // are added after the definition lines, which keep their order.
        rows.sort();
        lines << rows;
    }
    return out;
}
} // namespace

// A new data set on the server makes its year from the catalogue in one batch, where a folder
// makes it table by table: both years hold the same tables, rules and rows.
TEST(YearTableCatalogue, ANewDataSetOnTheServerHoldsTheYearOfOneInAFolder)
{
    vltest::TempDir tmp;
    engine::Engine& e = OpenEngineWithYearTables(tmp);
    registry::SetLocation(tmp.File("reg"));
    SetWorkstationDir(tmp.File("ws"));
    // Restores both global settings however the test ends, including the skip just below. It is
    // declared after the temporary directory, so it runs before that directory goes away.
    struct TReset { ~TReset() { SetWorkstationDir(QString()); registry::SetLocation(QString()); } } reset;
    // Skipping leaves the test at once, so without a server the folder's year is not made or read
    // either.
    if (!vltest::UseNewPgDatabase("newdataset")) GTEST_SKIP() << "no PostgreSQL server";
    const QString folder = tmp.File("Klub"), server = engine::ServerPath("newdataset", "Klub");
    // Both data sets get the same second argument and the same last name, so that the place is the
    // one thing in which the two calls differ.
    CreateDataDirectory(folder, "Heslo-42");
    CreateDataDirectory(server, "Heslo-42");
    engine::Database& f = e.OpenDatabase("NewFolderYear", folder + "/data/ROK.001");
    engine::Database& p = e.OpenDatabase("NewServerYear", server + "/data/ROK.001");
    // Declared last of the guards and so run first: the databases are removed from the engine
    // before the settings are reset and the temporary directory is deleted.
    struct TRemove { engine::Engine& E; ~TRemove() { E.RemoveDatabase("NewFolderYear"); E.RemoveDatabase("NewServerYear"); } } remove{e};
    const QMap<QString, QStringList> inFolder = YearTablesAndRows(f), onServer = YearTablesAndRows(p);
    // The keys of a QMap come sorted, so the order in which each store lists its tables does not
    // matter. This is also what catches a table found just on the server, as the loop below walks
    // the folder's tables.
    EXPECT_EQ(onServer.keys(), inFolder.keys());
    EXPECT_GT(inFolder.size(), 70);
    // Comparing table by table puts the table's name in the failure. A table missing on the server
    // gives an empty list there and is reported as a mismatch.
    for (auto t = inFolder.cbegin(); t != inFolder.cend(); ++t)
        EXPECT_EQ(onServer.value(t.key()), t.value()) << t.key().toStdString();
    // Makes sure that rows really are among the compared lines. Two years with equal rules and no
    // rows at all would pass the loop above.
    EXPECT_GT(inFolder.value("bhparametry").filter(QRegularExpression("^row ")).size(), 0);
}
