/*
 * Shows flight totals per person, aircraft kind and period. Build copies the selected persons'
 * rows from ScNal into the Temp table ScNalObd, and the query set up in the constructor reads that
 * copy with names joined to it. ReadAfterOpen then gives the fields their texts and labels at each
 * opening. The selection in CEKontaVyb must exist before Build is called.
 */
#include "flights/pilotlogs/PilotFlights_DM.h"
#include "core/PomProc.h"
#include "flights/common/Log_DM.h"
#include "flights/pilotlogs/ActualFlights_DM.h"
#include "platform/data/DBTables.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DataSet.h"
#include "platform/data/Fields.h"
#include "platform/engine/Engine.h"

TDM_PilotFlights::TDM_PilotFlights(QObject* owner) : TDM_Read(owner)
{
    AccessObject = 1;
    // Celkem adds Solo, Dvoji and DruhyPilot with nulls as zero, so 60, 30 and null give 90.
    // Instruktor stays out because the role tables of the logs count an instructor's flight under
    // Velici too, which would add it twice. A kind missing from DruhyLtd still shows its row, with
    // an empty name.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT S.Incl AS Incl, K.Oznaceni AS Oznaceni, D.Druh AS DruhNazev, S.Obdobi AS Obdobi, S.Solo AS Solo, "
        "S.SoloPS AS SoloPS, S.DruhyPilot AS DruhyPilot, S.DruhyPilotPS AS DruhyPilotPS, S.Dvoji AS Dvoji, S.DvojiPS AS DvojiPS, "
        "COALESCE(S.Solo, 0) + COALESCE(S.Dvoji, 0) + COALESCE(S.DruhyPilot, 0) AS Celkem, "
        "COALESCE(S.SoloPS, 0) + COALESCE(S.DvojiPS, 0) + COALESCE(S.DruhyPilotPS, 0) AS CelkemPS, "
        "S.Instruktor AS Instruktor, S.InstruktorPS AS InstruktorPS, S.Pristroje AS Pristroje, S.PristrojePS AS PristrojePS, "
        "S.Akrobacie AS Akrobacie, S.AkrobaciePS AS AkrobaciePS, S.VNoci AS VNoci, S.VNociPS AS VNociPS, S.IFR AS IFR, "
        "S.IFRPS AS IFRPS, S.PoslStart AS PoslStart FROM :Temp:ScNalObd S INNER JOIN KontaOzn K ON (K.Indx = S.Incl) "
        "LEFT OUTER JOIN DruhyLtd D ON (D.\"Index\" = S.Druh AND D.Vytvoreno = S.DruhVytvoreno) "
        "ORDER BY K.Oznaceni, D.Druh, S.Obdobi"));
    Q_Read->AfterOpen = [this](TDataSet& ds) { ReadAfterOpen(ds); };
    T_Condition = NewLogConditionTable(*this, QStringLiteral("ScNalObd"), QStringLiteral("S"));
    T_Condition->AddFields({IntegerField("Druh")});
}

QString TDM_PilotFlights::PeriodText(const QString& code)
{
    // The codes are those of ScNalObd, where "P" has already become "A"; an unknown code is shown
    // unchanged.
    if (code == QLatin1String("A")) return QString::fromUtf8("minulých období");
    if (code == QLatin1String("B")) return QString::fromUtf8("běžného období");
    if (code == QLatin1String("C")) return QString::fromUtf8("celkem");
    return code;
}

void TDM_PilotFlights::Build()
{
    engine::Database& db = ModuleDatabase();
    CreateFlightTotalsTables(db);
    // The list reads ScNalObd, so it is closed before that table is written anew.
    CloseRead(false);
    // the starting totals first ("A"), then this period and the totals
    db.SaveQueryResult(QStringLiteral("SELECT Incl, Druh, DruhVytvoreno, CASE WHEN Obdobi = 'P' THEN 'A' ELSE Obdobi END AS Obdobi, "
                                      "Solo, SoloPS, Dvoji, DvojiPS, Instruktor, InstruktorPS, Pristroje, PristrojePS, Akrobacie, "
                                      "AkrobaciePS, VNoci, VNociPS, IFR, IFRPS, PoslStart, DruhyPilot, DruhyPilotPS FROM ScNal "
                                      "WHERE Incl IN (SELECT Indx FROM :Temp:CEKontaVyb)"),
                       {}, QStringLiteral(":Temp:ScNalObd"));
    OpenDatasets(true);
    Q_Read->ReopenWithSQL(true);
}

void TDM_PilotFlights::ReadAfterOpen(TDataSet& ds)
{
    // These fields hold minutes and are only displayed as time, so sums and filters still work
    // with the numbers. A null stays blank and does not read as zero time.
    for (const char* name : {"Solo", "DruhyPilot", "Dvoji", "Celkem", "Instruktor", "Pristroje", "Akrobacie", "VNoci", "IFR"})
        if (TField* f = ds.FindField(QString::fromLatin1(name)))
            f->OnGetText = [](TField& field, QString& text, bool) {
                text = field.IsNull() ? QString() : MinutesToTimeText(int(field.AsLargeInt()));
            };
    if (TField* f = ds.FindField(QStringLiteral("Obdobi")))
        f->OnGetText = [](TField& field, QString& text, bool) { text = PeriodText(field.AsString()); };
    const QList<std::pair<const char*, const char*>> labels = {
        {"Incl", "Konto"}, {"Oznaceni", "Jméno"}, {"DruhNazev", "Druh"}, {"Obdobi", "Nálet"}, {"Solo", "Sólo hod."},
        {"SoloPS", "Sólo st."}, {"DruhyPilot", "Druhý pilot hod."}, {"DruhyPilotPS", "Druhý pilot st."}, {"Dvoji", "Dvojí hod."},
        {"DvojiPS", "Dvojí st."}, {"Celkem", "Celkem hod."}, {"CelkemPS", "Celkem st."}, {"Instruktor", "Instruk. hod."},
        {"InstruktorPS", "Instruk. st."}, {"Pristroje", "Přístroje hod."}, {"PristrojePS", "Přístroje st."},
        {"Akrobacie", "Akrob. hod."}, {"AkrobaciePS", "Akrob. st."}, {"VNoci", "V noci hod."}, {"VNociPS", "V noci st."},
        {"IFR", "IFR hod."}, {"IFRPS", "IFR st."}, {"PoslStart", "Poslední st."}};
    // A label whose column is not in the result is passed over.
    for (const auto& [name, label] : labels)
        if (TField* f = ds.FindField(QString::fromLatin1(name))) f->SetDisplayLabel(QString::fromUtf8(label));
}
