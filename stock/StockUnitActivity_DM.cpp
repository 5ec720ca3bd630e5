/*
 * Lists the stock documents and opening states of supplies for the units chosen in the temporary
 * table CESkladyVyb, which must be filled beforehand. SetRange comes before Compute. Compute first
 * puts one opening state per supply into the temporary table SkZasNaSkSum, then joins openings and
 * documents into SkJedAktivita, from which Q_Read takes its rows. Each step reads what the
 * previous one wrote, so their order is fixed.
 */
#include "stock/StockUnitActivity_DM.h"
#include "core/Konstanty.h"
#include "framework/DataUtils.h"
#include "framework/ModuleHooks.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"
#include "stock/StockCommon.h"
#include "stock/StockRegisterActual_DM.h"

namespace {
// The document sides on a unit under the selection: the source side (JedID) or the target
// side of a transfer (PrevJedID).
QString DocumentPart(bool target)
{
    const QString unit = target ? QStringLiteral("PrevJedID") : QStringLiteral("JedID");
    const QString created = target ? QStringLiteral("PrevJedVytvoreno") : QStringLiteral("JedVytvoreno");
    // Gives each part its own parameter names, DateFrom1 and DateFrom2 for example;
    // SetParamsByPrefix then sets both by their common beginning.
    const int n = target ? 2 : 1;
    // A document names a register place E; its parent M and grandparent S are joined so that a
    // selection at any of the three levels matches. Choosing a unit of level 1 thus brings in the
    // documents of all places under it. EXISTS returns a document once per side even if both a
    // store and its place are chosen. The target part is limited to type 'SR'.
    return QStringLiteral(
               "SELECT D.CisDokl AS Cislo_dokladu, D.Typ AS Typ_dokladu, D.Datum AS Datum, S.Nazev AS Sklad, "
               "M.Nazev AS Sklad_misto, E.Nazev AS Evid_misto, Z.Nazev AS Zasoba, D.Mnozstvi AS Mnozstvi, "
               "D.ZasSPD AS Zasoba_bez_SPD, D.CenaOzn AS Typ_ceny, C.Nazev AS Oznaceni_ceny, D.CenaJedn AS Jednot_cena, "
               "D.Cena AS Cena, D.KontoSpotr AS Konto_spotreby, D.KontoKredit AS Konto_kreditni, "
               "D.KontoDebet AS Konto_debetni, 0.0 AS Stav_Se_SPD, 0.0 AS Stav_Bez_SPD, %3 AS Transfer_Receiver "
               "FROM SKPohyb D "
               "INNER JOIN SkJednotka E ON (E.JedID = D.%1 AND E.JedVytvoreno = D.%2) "
               "INNER JOIN SkJednotka M ON (M.JedID = E.NadJedID AND M.JedVytvoreno = E.NadJedVytvoreno) "
               "INNER JOIN SkJednotka S ON (S.JedID = M.NadJedID AND S.JedVytvoreno = M.NadJedVytvoreno) "
               "INNER JOIN SkZasoba Z ON (Z.ZasID = D.ZasID AND Z.ZasVytvoreno = D.ZasVytvoreno) "
               "LEFT OUTER JOIN SkTypyCen C ON (C.Oznaceni = D.CenaOzn) "
               "WHERE D.Datum >= :DateFrom%4 AND D.Datum <= :DateTo%4%5 AND EXISTS (SELECT 1 FROM :Temp:CESkladyVyb V WHERE "
               "(V.Uroven = 1 AND V.JedID = S.JedID AND V.JedVytvoreno = S.JedVytvoreno) OR "
               "(V.Uroven = 2 AND V.JedID = M.JedID AND V.JedVytvoreno = M.JedVytvoreno) OR "
               "(V.Uroven = 3 AND V.JedID = E.JedID AND V.JedVytvoreno = E.JedVytvoreno))")
        .arg(unit, created, target ? QStringLiteral("1") : QStringLiteral("0"), QString::number(n),
             target ? QStringLiteral(" AND D.Typ = 'SR'") : QString());
}

// The union matches columns by position, so these 19 values must keep the order of DocumentPart.
// The null document number marks a row as an opening. The final 1 stands in the Transfer_Receiver
// column and makes the computed turnover 0 instead of -0.
const char* const OpeningPart =
    "SELECT NULL, NULL, :Datum, NULL, NULL, NULL, Z.Nazev, 0.0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
    "O.StavSeSPD, O.StavBezSPD, 1 FROM :Temp:SkZasNaSkSum O "
    "INNER JOIN SkZasoba Z ON (Z.ZasID = O.ZasID AND Z.ZasVytvoreno = O.ZasVytvoreno)";

TQuery* ActivityStatement(QObject* owner, const char* name, const QString& sql)
{
    auto* q = new TQuery(owner);
    q->setObjectName(QString::fromLatin1(name));
    q->SetSQL(sql);
    return q;
}

QString DateText(const QDateTime& d) { return d.date().toString(QStringLiteral("d.M.yyyy")); }
} // namespace

TDM_StockUnitActivity::TDM_StockUnitActivity(QObject* owner) : TDM_Read(owner)
{
    // Sums the stored rows with Obdobi 'P' of the selected units themselves, without climbing to
    // parent units as Q_DatedSum does. COALESCE counts a missing state as 0, and rounding to two
    // places removes binary remainders of the sum. Both queries return the same columns, so either
    // can fill SkZasNaSkSum.
    Q_SkZasNaSkSum = ActivityStatement(this, "Q_SkZasNaSkSum",
                               QStringLiteral("SELECT Z.ZasID AS ZasID, Z.ZasVytvoreno AS ZasVytvoreno, "
                                              "ROUND(SUM(COALESCE(Z.StavSeSPD, 0)), 2) AS StavSeSPD, "
                                              "ROUND(SUM(COALESCE(Z.StavBezSPD, 0)), 2) AS StavBezSPD FROM SkZasNaSk Z "
                                              "WHERE Z.Obdobi = 'P' AND EXISTS (SELECT 1 FROM :Temp:CESkladyVyb V "
                                              "WHERE V.JedID = Z.JedID AND V.JedVytvoreno = Z.JedVytvoreno) "
                                              "GROUP BY Z.ZasID, Z.ZasVytvoreno"));
    // the register places under the selection, at the day before the start
    Q_DatedSum = ActivityStatement(
        this, "Q_DatedSum",
        QStringLiteral("SELECT Z.ZasID AS ZasID, Z.ZasVytvoreno AS ZasVytvoreno, "
                       "ROUND(SUM(COALESCE(Z.StavSeSPD, 0)), 2) AS StavSeSPD, "
                       "ROUND(SUM(COALESCE(Z.StavBezSPD, 0)), 2) AS StavBezSPD FROM :Temp:SkZasNaSkK Z "
                       "INNER JOIN SkJednotka E ON (E.JedID = Z.JedID AND E.JedVytvoreno = Z.JedVytvoreno) "
                       "LEFT OUTER JOIN SkJednotka M ON (M.JedID = E.NadJedID AND M.JedVytvoreno = E.NadJedVytvoreno) "
                       "LEFT OUTER JOIN SkJednotka S ON (S.JedID = M.NadJedID AND S.JedVytvoreno = M.NadJedVytvoreno) "
                       "WHERE EXISTS (SELECT 1 FROM :Temp:CESkladyVyb V WHERE "
                       "(V.Uroven = 1 AND V.JedID = S.JedID AND V.JedVytvoreno = S.JedVytvoreno) OR "
                       "(V.Uroven = 2 AND V.JedID = M.JedID AND V.JedVytvoreno = M.JedVytvoreno) OR "
                       "(V.Uroven = 3 AND V.JedID = E.JedID AND V.JedVytvoreno = E.JedVytvoreno)) "
                       "GROUP BY Z.ZasID, Z.ZasVytvoreno"));
    // UNION ALL keeps every row, so a transfer between two selected places appears twice, once for
    // each side.
    Q_SkJedAktivita = ActivityStatement(this, "Q_SkJedAktivita",
                                DocumentPart(false) + QStringLiteral(" UNION ALL ") + DocumentPart(true)
                                    + QStringLiteral(" UNION ALL ") + QString::fromLatin1(OpeningPart));
    // These far dates leave both ends open until SetRange narrows them.
    SetParamsByPrefix(*Q_SkJedAktivita, QStringLiteral("DateFrom"), QDate(1000, 1, 1));
    SetParamsByPrefix(*Q_SkJedAktivita, QStringLiteral("DateTo"), QDate(3000, 1, 1));

    // The opening row is dated at the start of the range, so it sorts before the later documents
    // of its supply.
    Q_Read->SetSQL(QStringLiteral("SELECT * FROM :Temp:SkJedAktivita ORDER BY Zasoba, Datum, Cislo_dokladu"));
    Q_Read->AddFields({StringField("Cislo_dokladu", 10), StringField("Typ_dokladu", 2), DateField("Datum"),
                       StringField("Sklad", 25), StringField("Sklad_misto", 25), StringField("Evid_misto", 25),
                       StringField("Zasoba", 25), BCDField("Mnozstvi"), BooleanField("Zasoba_bez_SPD"),
                       StringField("Typ_ceny", 1), StringField("Oznaceni_ceny", 15), CurrencyField("Jednot_cena"),
                       CurrencyField("Cena"), StringField("Konto_spotreby", 5), StringField("Konto_kreditni", 5),
                       StringField("Konto_debetni", 5), BCDField("Stav_Se_SPD"), BCDField("Stav_Bez_SPD"),
                       IntegerField("Transfer_Receiver")});
    Q_Read->AddCalcField(TFieldType::Bcd, QStringLiteral("Mnozstvi_obrat")).SetDisplayLabel(QString::fromUtf8("Obrat množství"));
    // Gives the quantity its sign. For a quantity of 5, 'SP' yields 5 and 'SV' yields -5; a
    // transfer 'SR' yields -5 on the source row and 5 on the target row, where Transfer_Receiver
    // is 1.
    Q_Read->OnCalcFields = [](TDataSet& ds) {
        const double q = ds.FieldByName("Mnozstvi").AsFloat();
        const QString type = ds.FieldByName("Typ_dokladu").AsString();
        const bool add = type == QLatin1String("SP") || (type != QLatin1String("SV") && ds.FieldByName("Transfer_Receiver").AsInteger() == 1);
        ds.FieldByName("Mnozstvi_obrat").SetAsFloat(add ? q : -q);
    };
    // Opening rows have no document number and show nothing here; without this test their null
    // flag could pass for "se SPD".
    Q_Read->FieldByName("Zasoba_bez_SPD").OnGetText = [](TField& f, QString& text, bool) {
        text = f.DataSet()->FieldByName("Cislo_dokladu").AsString().isEmpty() ? QString()
               : f.AsBoolean()                                                 ? QStringLiteral("bez SPD")
                                                                               : QStringLiteral("se SPD");
    };
    for (const char* f : {"Mnozstvi", "Stav_Se_SPD", "Stav_Bez_SPD", "Mnozstvi_obrat"})
        Q_Read->FieldByName(f).DisplayFormat = QStringLiteral("0.00");
}

void TDM_StockUnitActivity::SetRange(const TDateTimeRange& range)
{
    Range = TDateTimeRange();
    Range.Assign(range);
    // The time of day is dropped and the SQL compares with <= and >=, so both limit days belong to
    // the range.
    if (Range.HasMaximum()) SetParamsByPrefix(*Q_SkJedAktivita, QStringLiteral("DateTo"), Range.Maximum().date());
    if (Range.HasMinimum()) SetParamsByPrefix(*Q_SkJedAktivita, QStringLiteral("DateFrom"), Range.Minimum().date());
}

QStringList TDM_StockUnitActivity::ReportParameters() const
{
    // The list has two entries in a fixed order, start and end. An open side gives an empty
    // string, so a range from 1 March 2024 on yields "1.3.2024" and "".
    return {Range.HasMinimum() ? DateText(Range.Minimum()) : QString(), Range.HasMaximum() ? DateText(Range.Maximum()) : QString()};
}

void TDM_StockUnitActivity::Compute()
{
    const bool start = Range.HasMinimum();
    // the states at the end of the day before the start go to a table of "Temp"; the
    // current supplies of the year are only read
    if (start) {
        TDM_StockRegisterActual states(this, Engine, ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : ModuleDatabaseName);
        // Documents of the first day are listed as movements, so the opening state must stop one
        // day earlier: a start of 1.3.2024 needs the states of 29.2.2024.
        states.SetDateLimit(Range.Minimum().date().addDays(-1));
        // Q_DatedSum reads this table, so it must be saved before ComputeStatement runs.
        states.SaveDatedStates(QStringLiteral("SkZasNaSkK"));
    }
    ComputeStatement(start);
}

void TDM_StockUnitActivity::ComputeStatement(bool start)
{
    TfrmWaiting* w = GetWaitingForm();
    // The destructor gives the waiting form back on each way out, including an exception from a
    // query.
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    w->Start(2, QString::fromUtf8(SPreviewUpdateProgress));
    w->SetPosition(0);
    // The queries were made in the constructor, so they take over the module's current engine and
    // database before each run.
    for (TQuery* q : {Q_SkZasNaSkSum, Q_DatedSum, Q_SkJedAktivita}) {
        q->SetEngine(Engine);
        q->SetDatabaseName(ModuleDatabaseName);
    }
    // Q_Read selects from SkJedAktivita, which is about to be written anew, so it has to be closed
    // first. It stays closed here; the caller opens it.
    Q_Read->Close();
    (start ? Q_DatedSum : Q_SkZasNaSkSum)->SaveAnswer(QStringLiteral(":Temp:SkZasNaSkSum"));
    w->SetPosition(1);
    // Without a start the opening is dated 1 January of the current period: the description "2024"
    // gives "1.1.2024". The description must therefore be a bare year.
    const QDate opening = start ? Range.Minimum().date()
                                : QDate::fromString(QStringLiteral("1.1.") + CurrentPeriodDescription().trimmed(), QStringLiteral("d.M.yyyy"));
    Q_SkJedAktivita->ParamByName(QStringLiteral("Datum")).SetAsDate(opening);
    // Reads SkZasNaSkSum through OpeningPart, so it must follow the save above.
    Q_SkJedAktivita->SaveAnswer(QStringLiteral(":Temp:SkJedAktivita"));
    w->SetPosition(2);
}
