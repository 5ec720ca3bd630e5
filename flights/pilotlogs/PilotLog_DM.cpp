/*
 * Turns the flights of the selected persons into a logbook, in an aeroplane or a glider form fixed
 * at construction. BeforePrepare has TDM_LogPrepare fill a Temp table of pilot flights, the
 * statement from LogSQL converts those rows into the log table, and Q_Read lists that table with
 * the names from Lide. T_Log stands on the same log table and offers its fields to the filter.
 * Each opening of Q_Read passes through ReadAfterOpen, which sets time format, captions and
 * visibility. Engine, cumulative flag and date range must be set before Prepare.
 */
#include "flights/pilotlogs/PilotLog_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "flights/common/Log_DM.h"
#include "flights/pilotlogs/LogPrepare_DM.h"
#include "platform/data/DBTables.h"
#include "core/Konstanty.h"
#include "framework/u_TFilterQuery.h"
#include "platform/Exception.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/engine/Engine.h"

namespace {
// Fields of the list that hold minutes, clock times included, and are shown through
// LogMinutesText. The names are the aliases of the Q_Read statement; a renamed alias is skipped
// silently and the column then shows the bare number.
const char* const MotorLogTimeColumns[] = {"Odlet_cas", "Prilet_cas", "Doba_vicepilotni", "Celk_doba_letu", "Doba_Noc",
                                           "Doba_IFR", "Velici", "Druhy_pilot", "Dvoji", "Instruktor"};
// Podle_pris also holds minutes but is left out here, because ReadAfterOpen gives it a handler
// that treats null differently.
const char* const GliderLogTimeColumns[] = {"S_Instr", "Jako_Velitel", "Jako_instr", "Kluz_s_instr", "Kluz_jako_vel",
                                            "Mot_kluz_s_instr", "Mot_kluz_jako_vel"};
} // namespace

TDM_PilotLog::TDM_PilotLog(QObject* owner, bool glider) : TDM_Log(owner), Glider(glider)
{
    AccessObject = 1;
    ReportName = glider ? QStringLiteral("ZapKluPl") : QStringLiteral("ZapMotPl");
    TableName = glider ? QStringLiteral("ZapisnikKluz") : QStringLiteral("ZapisnikLet");
    // LogSQL depends on Glider, which the initialiser list has already set at this point.
    Q_Prepare->SetSQL(LogSQL());
    // Both statements keep flights whose person is missing from Lide, with empty names, and sort
    // by person first so that each pilot's flights stay together. The glider one splits minutes
    // and launches by ZpusVzlet: an 'M' row with 50 minutes in JakoVelitel gives Mot_kluz_jako_vel
    // 50 and Kluz_jako_vel 0; an 'N' row with 3 launches gives P_st_navijak 3 and 0 in the other
    // two. The three launch columns add up to P_st only because BeforePrepare admits no other
    // method.
    if (!glider)
        Q_Read->SetSQL(QStringLiteral(
            "SELECT Z.Datum AS Datum, Z.MistVzletu AS Odlet_misto, Z.CasStartu AS Odlet_cas, Z.MistPrist AS Prilet_misto, "
            "Z.CasPrist AS Prilet_cas, Z.Typ AS Typ, Z.Imatrikulace AS Pozn_znacka, Z.Doba_Vicepilotni AS Doba_vicepilotni, "
            "Z.CasLetu AS Celk_doba_letu, Z.PIC AS Jmeno_a_prijmeni_PIC, Z.Prist_Den AS Prist_Den, Z.Prist_Noc AS Prist_Noc, "
            "Z.Doba_Noc AS Doba_Noc, Z.IFRDoba AS Doba_IFR, Z.Velici AS Velici, Z.Druhy_pilot AS Druhy_pilot, Z.Dvoji AS Dvoji, "
            "Z.Instruktor AS Instruktor, Z.Poznamka AS Poznamka, Z.Ukol AS Ukol, Z.Indx AS Indx, L.Jmeno AS Jmeno, "
            "L.Prijmeni AS Prijmeni FROM :Temp:ZapisnikLet Z LEFT OUTER JOIN Lide L ON (L.Indx = Z.Indx) "
            "ORDER BY Z.Indx, Z.Datum, Z.CasStartu"));
    else
        Q_Read->SetSQL(QStringLiteral(
            "SELECT Z.Datum AS Datum, Z.Typ AS Typ, Z.Imatrikulace AS Pozn_znacka, Z.Clen1 AS Pilot, Z.Clen2 AS Instruktor, "
            "Z.Ukol AS Druh_letu, Z.Trat AS Trat, Z.SInstr AS S_Instr, Z.JakoVelitel AS Jako_Velitel, Z.PocStartu AS P_st, "
            "Z.ZpusVzlet AS Zpus_Vzlet, Z.JakoInstr AS Jako_instr, COALESCE(Z.PodlePrist, 0) AS Podle_pris, "
            "Z.Poznamka AS Poznamka, Z.Indx AS Indx, L.Jmeno AS Jmeno, L.Prijmeni AS Prijmeni, Z.PocetKM AS Pocet_Km, "
            "Z.PilotMod AS Pilotni_funkce, "
            "CASE WHEN Z.ZpusVzlet = 'M' THEN 0 ELSE Z.SInstr END AS Kluz_s_instr, "
            "CASE WHEN Z.ZpusVzlet = 'M' THEN 0 ELSE Z.JakoVelitel END AS Kluz_jako_vel, "
            "CASE WHEN Z.ZpusVzlet = 'M' THEN Z.SInstr ELSE 0 END AS Mot_kluz_s_instr, "
            "CASE WHEN Z.ZpusVzlet = 'M' THEN Z.JakoVelitel ELSE 0 END AS Mot_kluz_jako_vel, "
            "CASE WHEN Z.ZpusVzlet = 'N' THEN Z.PocStartu ELSE 0 END AS P_st_navijak, "
            "CASE WHEN Z.ZpusVzlet = 'A' THEN Z.PocStartu ELSE 0 END AS P_st_aerovlek, "
            "CASE WHEN Z.ZpusVzlet = 'M' THEN Z.PocStartu ELSE 0 END AS P_st_mot_kluz "
            "FROM :Temp:ZapisnikKluz Z LEFT OUTER JOIN Lide L ON (L.Indx = Z.Indx) ORDER BY Z.Indx, Z.Datum, Z.CasStartu"));
    Q_Read->AfterOpen = [this](TDataSet& ds) { ReadAfterOpen(ds); };

    // "Z" is also the alias of the log table in both Q_Read statements; the two have to stay the
    // same for conditions on these fields to fit the list.
    T_Log = NewLogConditionTable(*this, TableName, QStringLiteral("Z"));
    // These keys are not among the columns of Q_Read, but LogSQL writes them into the log table,
    // so the filter can still use them.
    T_Log->AddFields({IntegerField("Druh"), IntegerField("TypID"), IntegerField("TypVytvoreno"), IntegerField("DruhVytvoreno")});
    // A code list row is identified by the pair Index and Vytvoreno, not by Index alone. That is
    // why the lookups below pair TypID with TypVytvoreno and Druh with DruhVytvoreno.
    const auto codeList = [this](const char* name, const char* table, std::initializer_list<FieldSpec> fields) {
        auto* t = new TTable(this, QString::fromLatin1(name), QString::fromLatin1(table));
        t->SetDatabaseName(QStringLiteral("data"));
        t->AddFields(fields);
        t->SetIndexFieldNames(QStringLiteral("Index;Vytvoreno"));
        t->SetReadOnly(true);
        return t;
    };
    T_TypyLtd = codeList("T_TypyLtd", "TypyLtd.DB", {IntegerField("Index"), IntegerField("Vytvoreno"), StringField("Nazev", 9)});
    T_DruhyLtd = codeList("T_DruhyLtd", "DruhyLtd.DB", {IntegerField("Index"), IntegerField("Vytvoreno"), StringField("Druh", 15)});
    T_Log->AddLookupField(TFieldType::String, QStringLiteral("TypNazev"), 9, T_TypyLtd, QStringLiteral("TypID;TypVytvoreno"),
                          QStringLiteral("Index;Vytvoreno"), QStringLiteral("Nazev"));
    T_Log->AddLookupField(TFieldType::String, QStringLiteral("DruhNazev"), 15, T_DruhyLtd, QStringLiteral("Druh;DruhVytvoreno"),
                          QStringLiteral("Index;Vytvoreno"), QStringLiteral("Druh"));
    T_Log->FieldByName("TypNazev").SetDisplayLabel(QStringLiteral("Typ"));
    T_Log->FieldByName("DruhNazev").SetDisplayLabel(QStringLiteral("Druh"));
    T_Log->FieldByName("Druh").SetDisplayLabel(QStringLiteral("Druh"));
    T_Log->FieldByName("Datum").SetDisplayLabel(QStringLiteral("Datum"));
}

// With the caption text "A, B" the glider log is titled "Zápisník pilota kluzáků, pilot A, B"; a
// blank text leaves the log's name alone.
QString TDM_PilotLog::GetCaption()
{
    const QString log = Glider ? QString::fromUtf8("Zápisník pilota kluzáků") : QString::fromUtf8("Zápisník pilota letounů");
    // the pilots of a log of several members head their groups
    return CaptionText.trimmed().isEmpty() ? log : log + QStringLiteral(", pilot ") + CaptionText;
}

// Both bounds are stored as the start of their day. BeforePrepare passes on only the date part, so
// the midnight time of the upper bound does not cut off its day.
void TDM_PilotLog::SetDateRange(const QDate& from, const QDate& to)
{
    TDateTimeRange range;
    if (from.isValid()) range.SetMinimum(from.startOfDay());
    if (to.isValid()) range.SetMaximum(to.startOfDay());
    SetDateRange(range);
}

// Role and night columns of the flights act as 0/1 factors, so each product is either the whole
// value or zero. A flight with CasLetu 90, Velici 1 and Dvoji 0 gives 90 minutes in Velici and 0
// in Dvoji; 3 launches with NocniLet 1 give Prist_Den 0 and Prist_Noc 3. A result may bear the
// name of its factor: Velici is a flag in the source and minutes in the log. The output names must
// match the columns Q_Read selects.
QString TDM_PilotLog::LogSQL() const
{
    if (!Glider)
        return QStringLiteral(
            "SELECT Indx, Datum, MistVzletu, CasStartu, MistPrist, CasPrist, Typ, Druh, Imatrikulace, "
            "Vicepilotni * CasLetu AS Doba_Vicepilotni, CasLetu, PIC, PocStartu - PocStartu * NocniLet AS Prist_Den, "
            "PocStartu * NocniLet AS Prist_Noc, NocniDoba AS Doba_Noc, IFRDoba, Velici * CasLetu AS Velici, "
            "DruhyPilot * CasLetu AS Druhy_pilot, Dvoji * CasLetu AS Dvoji, Instruktor * CasLetu AS Instruktor, Poznamka, Ukol, "
            "TypID, TypVytvoreno, DruhVytvoreno FROM :Temp:LetyPilMoKn");
    // The glider log renames the roles: Dvoji minutes become SInstr, Velici minutes JakoVelitel
    // and Instruktor minutes JakoInstr.
    return QStringLiteral(
        "SELECT Indx, Datum, CasStartu, Typ, Druh, Imatrikulace, Clen1, Clen2, PilotMod, Ukol, Trat, Dvoji * CasLetu AS SInstr, "
        "Velici * CasLetu AS JakoVelitel, PocStartu, ZpusVzlet, Instruktor * CasLetu AS JakoInstr, PristrojeDoba AS PodlePrist, "
        "Poznamka, PocetKM, TypID, TypVytvoreno, DruhVytvoreno FROM :Temp:LetyPilPlKn");
}

void TDM_PilotLog::BeforePrepare()
{
    // The list reads the log table that is about to be rebuilt, so it is closed first.
    CloseRead(false);
    TDM_LogPrepare prepare(this, Glider);
    // The helper must work on the same engine and database as this module, since LogSQL reads the
    // Temp table it leaves behind.
    prepare.Engine = Engine;
    prepare.DatabaseName = ModuleDatabaseName;
    prepare.Cumulative = Cumulative;
    prepare.SetDateRange(Range.HasMinimum() ? Range.Minimum().date() : QDate(), Range.HasMaximum() ? Range.Maximum().date() : QDate());
    prepare.Execute();
    // The check needs the flights just collected and runs before they are turned into the log.
    // Null is tested separately because NOT IN yields unknown for it and would let the row pass.
    // Sorting by date makes the message name the earliest offending flight.
    if (Glider) {
        // every launch must be one the log counts
        engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT Datum FROM :Temp:LetyPilPlKn WHERE ZpusVzlet IS NULL OR "
                                                                 "ZpusVzlet NOT IN ('N', 'A', 'M') ORDER BY Datum"));
        if (c.Next()) throw Exception(Format(SLaunchMethodUnknown, c.Date(0).toString(QStringLiteral("d.M.yyyy"))));
    }
}

// The handlers read PlainMinutes whenever a text is asked for, not at opening, so the same open
// list can switch between forms: 90 appears as "1:30" or as "90". A null goes on as an empty
// value, not as zero.
void TDM_PilotLog::ReadAfterOpen(TDataSet& ds)
{
    // "h:mm", or the minutes while a report prints them
    const auto hm = [this](TField& field, QString& text, bool) {
        text = LogMinutesText(field.IsNull() ? QVariant() : QVariant(field.AsLargeInt()), PlainMinutes);
    };
    if (!Glider)
        for (const char* name : MotorLogTimeColumns) {
            if (TField* f = ds.FindField(QString::fromLatin1(name))) f->OnGetText = hm;
        }
    else {
        for (const char* name : GliderLogTimeColumns)
            if (TField* f = ds.FindField(QString::fromLatin1(name))) f->OnGetText = hm;
        // Here null counts as 0 minutes, in line with the COALESCE in the glider statement.
        if (TField* f = ds.FindField(QStringLiteral("Podle_pris")))
            f->OnGetText = [this](TField& field, QString& text, bool) {
                text = LogMinutesText(field.IsNull() ? 0 : field.AsLargeInt(), PlainMinutes);
            };
    }
    // One list serves both logs. Names absent from the open statement are passed over by
    // FindField, and fields without an entry, such as Datum and Typ, get no new caption here.
    const QList<std::pair<const char*, const char*>> labels = {
        {"Odlet_misto", "Odlet - místo"}, {"Odlet_cas", "Odlet - čas"}, {"Prilet_misto", "Přílet - místo"},
        {"Prilet_cas", "Přílet - čas"}, {"Pozn_znacka", "Pozn. značka"}, {"Doba_vicepilotni", "Doba vícepilotní"},
        {"Celk_doba_letu", "Celk. doba letu"}, {"Jmeno_a_prijmeni_PIC", "Jméno a příjmení PIC"}, {"Prist_Den", "Přist - den"},
        {"Prist_Noc", "Přist - noc"}, {"Doba_Noc", "Doba - noc"}, {"Doba_IFR", "Doba - IFR"}, {"Velici", "Velící"},
        {"Druhy_pilot", "Druhý pilot"}, {"Dvoji", "Dvojí"}, {"Poznamka", "Poznámka"}, {"Ukol", "Úkol"},
        {"Jmeno", "Jméno"}, {"Prijmeni", "Příjmení"}, {"Druh_letu", "Druh letu"}, {"Trat", "Trať"}, {"S_Instr", "S Instr"},
        {"Jako_Velitel", "Jako velitel"}, {"P_st", "P. st."}, {"Zpus_Vzlet", "Způs. vzletu"}, {"Jako_instr", "Jako instr."},
        {"Podle_pris", "Podle přís."}, {"Pocet_Km", "Počet Km"}, {"Kluz_s_instr", "Kluz. s instr"},
        {"Kluz_jako_vel", "Kluz. jako vel."}, {"Mot_kluz_s_instr", "Mot. kluz. s instr."},
        {"Mot_kluz_jako_vel", "Mot. kluz. jako vel."}, {"P_st_navijak", "P. st. naviják"}, {"P_st_aerovlek", "P. st. aerovlek"},
        {"P_st_mot_kluz", "P. st. mot. kluz."}, {"Pilotni_funkce", "Pilotní funkce"}};
    for (const auto& [name, label] : labels)
        if (TField* f = ds.FindField(QString::fromLatin1(name))) f->SetDisplayLabel(QString::fromUtf8(label));
    // Hidden fields stay in the dataset and can still be read by name. S_Instr, Jako_Velitel and
    // Zpus_Vzlet would only repeat what the split Kluz_, Mot_kluz_ and P_st_ columns already show.
    for (const char* hidden : {"Indx", "Jmeno", "Prijmeni", "Poznamka", "Pilotni_funkce", "Zpus_Vzlet", "S_Instr", "Jako_Velitel"})
        if (TField* f = ds.FindField(QString::fromLatin1(hidden)))
            f->Visible = false;
}
