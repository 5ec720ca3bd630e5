/*
 * Computes the levy due for each supply over a period from opening stock, movements and flights.
 * Execute runs four steps whose order matters, because each leaves tables in the Temp database, or
 * sums in FlightsMilli, that later ones read. Fuel issued to an aircraft's account decides how the
 * consumption of its flights is spread over the supplies. The last step writes SPDSoucty and
 * SPDSouhrn and fills Rows and TotalMilli, from which the getters derive their figures. Quantities
 * are summed as integers, in hundredths or thousandths, so that the rounding rules work on exact
 * values.
 */
#include "stock/StockConTaxCalc_DM.h"
#include "core/Konstanty.h"
#include "core/Term_DM.h"
#include "framework/Waiting_f.h"
#include "framework/search/SearchCondSQLAdapt.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/Currency.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "stock/StockRegisterActual_DM.h"
#include <QLocale>
#include <QMap>
#include <algorithm>
#include <cmath>
#include <memory>

namespace {
using engine::FieldDef;
using engine::FieldType;

QString TaxDateParam(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Exact hundredths of a quantity kept as a decimal with two places.
qint64 Hundredths(double v) { return std::llround(v * 100.0); }

// Floor division, also for negative numerators.
qint64 FloorDiv(qint64 a, qint64 b)
{
    qint64 q = a / b;
    // C++ division cuts towards zero, so a negative quotient with a remainder is one too high: -7
    // / 2 gives -3 and becomes -4.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

void ReplaceTable(engine::Database& temp, const QString& name, const QList<FieldDef>& fields)
{
    // Dropping the table first removes the rows of an earlier run and any older column layout.
    if (temp.TableExists(name)) temp.DeleteTable(name);
    engine::TableDef def;
    def.Name = name;
    def.Fields = fields;
    temp.CreateTable(def);
}

// Both EnsureSummaryTable and Sums build SPDSouhrn from this list, so the table has the same
// columns before and after a computation.
QList<FieldDef> SummaryFields()
{
    QList<FieldDef> f{FieldDef(QStringLiteral("ZasID"), FieldType::Integer), FieldDef(QStringLiteral("ZasVytvoreno"), FieldType::Integer)};
    for (const char* n : {"Pocatecni_stav", "Nakoupeno_bez_SPD", "Tankovano_do_let", "Tank_mimo_LP_l", "Tank_mimo_LP_s",
                          "Prodano_bez_SPD", "Prodano_se_SPD", "Prepocet_mimo_LP"})
        f << FieldDef(QString::fromLatin1(n), FieldType::Float);
    f << FieldDef(QStringLiteral("SPDSazbaMena"), FieldType::Currency) << FieldDef(QStringLiteral("Dluzna_SPD"), FieldType::Currency);
    return f;
}

// Turns thousandths into units for the float columns: 12340 becomes 12.34.
double Units(qint64 milli) { return double(milli) / 1000.0; }

// The movements of the period: receipts and issues of the levy-free sides of the supplies
// kept with the levy, with their hierarchy, price type and account names.
const char* const MovementsColumns =
    "SELECT D.CisDokl AS CisDokl, D.Typ AS Typ, D.Datum AS Datum, S.Nazev AS Sklad, M.Nazev AS SkladMisto, "
    "E.Nazev AS EvidMisto, Z.Nazev AS Zasoba, D.JedID AS JedID, D.JedVytvoreno AS JedVytvoreno, D.ZasID AS ZasID, "
    "D.ZasVytvoreno AS ZasVytvoreno, D.Mnozstvi AS Mnozstvi, Z.Jednotka AS Jednotka, D.ZasSPD AS ZasSPD, "
    "D.CenaOzn AS CenaOzn, C.Nazev AS OznaceniCeny, D.CenaJedn AS CenaJedn, D.Cena AS Cena, "
    "D.KontoSpotr AS KontoSpotr, KS.Oznaceni AS KontoSpotrOzn, D.KontoKredit AS KontoKredit, "
    "KK.Oznaceni AS KontoKreditOzn, D.KontoDebet AS KontoDebet, KD.Oznaceni AS KontoDebetOzn, "
    "D.ProdejSPD AS ProdejSPD, D.Prodej AS Prodej, D.Evidencni AS Evidencni ";
// Shared by Movements and by the fuelling shares, which append further " AND ..." conditions, so
// the text must end inside the WHERE clause and keep the aliases D and Z. The inner joins drop a
// movement whose register place lacks either parent level; the outer joins keep one without a
// price type or account and leave the name null.
const char* const MovementsFrom =
    "FROM SKPohyb D "
    "INNER JOIN SkJednotka E ON (E.JedID = D.JedID AND E.JedVytvoreno = D.JedVytvoreno) "
    "INNER JOIN SkJednotka M ON (M.JedID = E.NadJedID AND M.JedVytvoreno = E.NadJedVytvoreno) "
    "INNER JOIN SkJednotka S ON (S.JedID = M.NadJedID AND S.JedVytvoreno = M.NadJedVytvoreno) "
    "INNER JOIN SkZasoba Z ON (Z.ZasID = D.ZasID AND Z.ZasVytvoreno = D.ZasVytvoreno) "
    "LEFT OUTER JOIN SkTypyCen C ON (C.Oznaceni = D.CenaOzn) "
    "LEFT OUTER JOIN KontaOzn KS ON (KS.Indx = D.KontoSpotr) "
    "LEFT OUTER JOIN KontaOzn KK ON (KK.Indx = D.KontoKredit) "
    "LEFT OUTER JOIN KontaOzn KD ON (KD.Indx = D.KontoDebet) "
    "WHERE (D.Typ = 'SP' OR D.Typ = 'SV') AND Z.SPDOddel = 'T' AND D.ZasSPD = 'T' "
    "AND D.Datum >= :StartDate AND D.Datum <= :EndDate";

// Powered flights of listed types whose first member has an account, from one book.
QString BookFlightsSQL(const QString& book)
{
    // SharesAndFlights reads these columns by position: the first 18 go straight into SPDKniha and
    // the last, PalSpotreba, is the consumption per hour. A new column must be added in both
    // places. Flight types come from SPDTypLetu, so an empty table there selects no flights.
    return QStringLiteral(
               "SELECT K.CisDokl, K.Datum, K.Imatrikulace, T.Nazev, K.Clen1, K.Clen1Ozn, K.Clen2, K.Clen2Ozn, K.PilotMod, "
               "K.CasLetu, K.PocMHod, K.PocStartu, K.TypLetu, K.MistVzletu, K.MistPrist, K.Sazba, K.SazbaDPH, K.Cena, "
               "L.PalSpotreba FROM %1 K "
               "INNER JOIN Letadla L ON (L.Imatrikulace = K.Imatrikulace) "
               "INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
               "INNER JOIN KontaOzn A ON (A.Indx = K.Clen1) "
               "WHERE K.Datum >= :StartDate AND K.Datum <= :EndDate AND T.PocMotor > 0 "
               "AND EXISTS (SELECT 1 FROM :Temp:SPDTypLetu F WHERE F.Typ = K.TypLetu)")
        .arg(book);
}

struct TTaxShare {
    int ZasID = 0, ZasVytvoreno = 0;
    QString Name;
    qint64 Quantity = 0; // hundredths
};

// Packs the two-field key into one number, the id in the upper 32 bits and the creation period in
// the lower. The casts to quint32 keep a negative period from spreading its sign bits over the id.
// Sums takes the key apart again.
quint64 SupplyKey(int id, int created) { return (quint64(quint32(id)) << 32) | quint32(created); }
} // namespace

// Rounds thousandths of a unit to hundredths of a thousand units, halves up: 12345 units are
// 12345000, plus 5000 and divided by 10000 gives 1235, that is 12.35 thousand.
qint64 TConTaxSupply::BasisHundredths() const { return FloorDiv(WithLevy() + 5000, 10000); }

// Hundredths times a rate in ten-thousandths gives millionths of the currency. Adding 990000
// before the floor raises a fraction of 0.01 or more to the next whole amount and drops a smaller
// one: a basis of 1235 at rate 10 (raw 100000) makes 123500000, or 123.50, and the result is 124.
// The product is formed in 128 bits so that it can't overflow.
qint64 TConTaxSupply::LevyDue() const
{
    const __int128 v = __int128(BasisHundredths()) * RateRaw + 990000;
    __int128 q = v / 1000000;
    if (v % 1000000 != 0 && v < 0) --q;
    return qint64(q);
}

QString ConTaxMoneyText(double value)
{
    // The number format is fixed to Czech and doesn't follow the system's locale. An empty
    // currency text leaves the bare number without a trailing space.
    const QString currency = GetCurrencyString();
    const QString number = QLocale(QLocale::Czech).toString(value, 'f', 2);
    return currency.isEmpty() ? number : number + QLatin1Char(' ') + currency;
}

TDM_StockConTaxCalc::TDM_StockConTaxCalc(QObject* owner) : QObject(owner), Q_StockChange(std::make_unique<TFilterStatement>())
{
    const QString supplyKey = QStringLiteral("ZasID;ZasVytvoreno");
    T_Supplies = new TTable(this, QStringLiteral("T_Supplies"), QStringLiteral("SkZasoba.DB"));
    T_Supplies->SetReadOnly(true);
    T_Supplies->AddFields({IntegerField("ZasID"), IntegerField("ZasVytvoreno"), StringField("Nazev", 25)});
    T_Supplies->SetIndexFieldNames(supplyKey);
    T_StockChange = new TTable(this, QStringLiteral("T_StockChange"), QStringLiteral("SKPohyb.DB"));
    T_StockChange->SetReadOnly(true);
    T_StockChange->AddFields({StringField("CisDokl", 10), StringField("Typ", 2), DateField("Datum"), IntegerField("ZasID"),
                              IntegerField("ZasVytvoreno"), BooleanField("ZasSPD"), StringField("KontoSpotr", 5),
                              StringField("KontoKredit", 5), StringField("KontoDebet", 5), BCDField("Mnozstvi"),
                              StringField("Evidencni", 1)});
    // The supply name is looked up over both key fields, the same pair that T_Supplies is indexed
    // on above.
    T_StockChange->AddLookupField(TFieldType::String, QStringLiteral("Zasoba"), 25, T_Supplies, supplyKey, supplyKey,
                                  QStringLiteral("Nazev"));
    const char* labels[][2] = {{"CisDokl", "Číslo dokladu"}, {"Typ", "Typ dokladu"}, {"Datum", "Období"},
                               {"Zasoba", "Zásoba"}, {"ZasSPD", "Zásoba - SPD"}, {"KontoSpotr", "Konto spotřeby"},
                               {"KontoKredit", "Konto kreditní"}, {"KontoDebet", "Konto debetní"}, {"Mnozstvi", "Množství"},
                               {"Evidencni", "Zahrnout i evidenční pohyby"}};
    // Comes after the lookup field is added, because "Zasoba" gets a label here too.
    for (const auto& l : labels) T_StockChange->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    // With no engine given, Db and Temp fall back to the default one. The call needs both tables,
    // so it follows their creation.
    SetDatabase(nullptr, DatabaseName);

    Sc_StockChange = new TSearchConditions(this);
    Sc_StockChange->setObjectName(QStringLiteral("Sc_StockChange"));
    Sc_StockChange->SetActive(true);
    Q_StockChange->ConditionMaster = SqlTableOf(*T_StockChange);
    // Must match the alias of SKPohyb in MovementsFrom, as the dialog's conditions are added to
    // that query.
    Q_StockChange->ConditionMasterAlias = QStringLiteral("D");
    ScSQLA_StockChange = new TSearchCondSQLAdaptor(this);
    ScSQLA_StockChange->setObjectName(QStringLiteral("ScSQLA_StockChange"));
    ScSQLA_StockChange->SetSearchConditions(Sc_StockChange);
    ScSQLA_StockChange->FilterQuery = Q_StockChange.get();
    BindOwnerTables(*ScSQLA_StockChange, this);
}

TDM_StockConTaxCalc::~TDM_StockConTaxCalc() = default;

void TDM_StockConTaxCalc::SetDatabase(engine::Engine* engine, const QString& databaseName)
{
    Engine = engine;
    DatabaseName = databaseName;
    for (TTable* t : {T_StockChange, T_Supplies}) {
        // The tables are closed before they change engine or database and are not reopened here.
        t->Close();
        t->SetEngine(engine);
        t->SetDatabaseName(databaseName);
    }
}

engine::Database& TDM_StockConTaxCalc::Db() const
{
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(DatabaseName);
}

engine::Database& TDM_StockConTaxCalc::Temp() const
{
    // Uses the same engine as Db, since queries run there save their results under ":Temp:" and
    // are read back through this database.
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp"));
}

void TDM_StockConTaxCalc::EnsureFlightTypeTable(engine::Database& temp)
{
    // An existing table keeps its rows, because they are the flight types chosen for the
    // computation.
    if (temp.TableExists(QStringLiteral("SPDTypLetu"))) return;
    engine::TableDef def;
    def.Name = QStringLiteral("SPDTypLetu");
    def.Fields = {FieldDef(QStringLiteral("Typ"), FieldType::String, 20)};
    temp.CreateTable(def);
}

void TDM_StockConTaxCalc::EnsureSummaryTable(engine::Database& temp)
{
    // Makes an empty result table available before the first computation. Execute doesn't depend
    // on it, as Sums replaces the table.
    if (temp.TableExists(QStringLiteral("SPDSouhrn"))) return;
    engine::TableDef def;
    def.Name = QStringLiteral("SPDSouhrn");
    def.Fields = SummaryFields();
    temp.CreateTable(def);
}

void TDM_StockConTaxCalc::Execute()
{
    // Checked before the reset below, so a missing period leaves the results of the last run in
    // place.
    if (!StartDate.isValid() || !EndDate.isValid()) throw std::runtime_error("levy period not set");
    // The totals and rows are added to during the run, so a repeated call must start from zero.
    // FlightsMilli is cleared later, just before the flights are read.
    InvalidFlights = 0;
    TotalMilli = 0;
    Rows.clear();
    // The flight query names SPDTypLetu and would fail if the table didn't exist.
    EnsureFlightTypeTable(Temp());
    Waiting = GetWaitingForm();
    // Gives the waiting window back also when one of the steps throws.
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    // The 30 steps are the sum of the advances below: 4 + 8 in OpeningStates, 4 in Movements, 2 +
    // 8 in SharesAndFlights and 2 + 2 in Sums. A changed advance needs a changed total.
    Waiting->Start(30, QString::fromUtf8(SLevyReportProgress));
    OpeningStates();
    Movements();
    SharesAndFlights();
    Sums();
    Waiting->Complete();
}

void TDM_StockConTaxCalc::OpeningStates()
{
    // the states at the end of the day before the start, computed apart from the shared
    // current supplies
    {
        TDM_StockRegisterActual states(nullptr, Engine, DatabaseName);
        states.SetDateLimit(StartDate.addDays(-1));
        states.SaveDatedStates(QStringLiteral("SPDStavK"));
    }
    Waiting->AddToCurrent(4);
    // Adds the states of a supply's register places into one row per supply, a missing state
    // counting as zero.
    QString sql = QStringLiteral("SELECT O.ZasID AS ZasID, O.ZasVytvoreno AS ZasVytvoreno, "
                                 "SUM(COALESCE(O.StavBezSPD, 0)) AS StavBezSPD FROM :Temp:SPDStavK O "
                                 "INNER JOIN SkZasoba Z ON (Z.ZasID = O.ZasID AND Z.ZasVytvoreno = O.ZasVytvoreno) "
                                 "WHERE Z.SPDOddel = 'T'");
    engine::ParamList params;
    if (!EvidenceIncluded) sql += QStringLiteral(" AND O.Evidencni = 'F'");
    if (StockNameFilter) {
        // The name is compared without regard to case, as the later name filters also do.
        sql += QStringLiteral(" AND Upper(Z.Nazev) = Upper(:StockName)");
        params.append({QStringLiteral("StockName"), StockName});
    }
    sql += QStringLiteral(" GROUP BY O.ZasID, O.ZasVytvoreno");
    Db().SaveQueryResult(sql, params, QStringLiteral(":Temp:SPDSKZasoba"));
    Waiting->SetPosition(Waiting->Current() + 8);
}

QString TDM_StockConTaxCalc::EvidenceRule() const
{
    // Starts with " AND" because it is appended to MovementsFrom. Movements and the fuelling
    // shares both use it, so they count the same movements. A null Evidencni doesn't equal 'F', so
    // such a row is left out too.
    return EvidenceIncluded ? QString() : QStringLiteral(" AND D.Evidencni = 'F'");
}

engine::ParamList TDM_StockConTaxCalc::PeriodParams() const
{
    return {{QStringLiteral("StartDate"), TaxDateParam(StartDate)}, {QStringLiteral("EndDate"), TaxDateParam(EndDate)}};
}

void TDM_StockConTaxCalc::Movements()
{
    // the period and the record-only rule of the setters, then the dialog's conditions
    Q_StockChange->StoreBaseSQL(
        QStringList{QString::fromLatin1(MovementsColumns) + QString::fromLatin1(MovementsFrom) + EvidenceRule()});
    // Must run after the base text is stored and before CurrentSQL and FilterParams are read,
    // since it adds the dialog's conditions to the statement.
    ScSQLA_StockChange->Execute();
    engine::ParamList params = PeriodParams();
    // The conditions bring their own parameters, which are bound together with the period.
    for (const TSqlParam& p : Q_StockChange->FilterParams()) params.append({p.Name, p.Value});
    Db().SaveQueryResult(Q_StockChange->CurrentSQL(), params, QStringLiteral(":Temp:SPDSKPohyb"));
    Waiting->SetPosition(Waiting->Current() + 4);
}

void TDM_StockConTaxCalc::SharesAndFlights()
{
    engine::Database& temp = Temp();
    // the fuelling shares of every aircraft over all supplies kept with the levy in the
    // period, so that a computation for one supply spreads the flights as the whole
    // computation does
    QHash<QString, QList<TTaxShare>> shares;
    // Fuel issued to each account over all its supplies, in hundredths: the denominator of the
    // shares.
    QHash<QString, qint64> accountTotal;
    {
        // Takes the issues that are not sales and have ProdejSPD set. The dialog's conditions are
        // left out, so they don't shift the shares.
        engine::Cursor c = Db().Query(
            QStringLiteral("SELECT D.KontoSpotr, D.ZasID, D.ZasVytvoreno, Z.Nazev, D.Mnozstvi ") + QString::fromLatin1(MovementsFrom)
                + EvidenceRule()
                + QStringLiteral(" AND D.Typ = 'SV' AND (D.Prodej IS NULL OR D.Prodej = 'F') AND D.ProdejSPD = 'T' "
                                 "ORDER BY D.KontoSpotr, D.ZasID, D.ZasVytvoreno"),
            PeriodParams());
        while (c.Next()) {
            // Trimmed because the account is matched below with the trimmed registration of the
            // aircraft.
            const QString account = c.Text(0).trimmed();
            QList<TTaxShare>& list = shares[account];
            const int id = int(c.Int(1)), created = int(c.Int(2));
            // The query is sorted by account and supply, so comparing with the last entry is
            // enough. Without that order a supply could get several entries in one list.
            if (list.isEmpty() || list.last().ZasID != id || list.last().ZasVytvoreno != created)
                list.append({id, created, c.Text(3), 0});
            const qint64 q = Hundredths(c.Double(4));
            list.last().Quantity += q;
            accountTotal[account] += q;
        }
    }
    // The filter removes shares but leaves accountTotal whole. An aircraft with 300 units of one
    // supply and 100 of another keeps the share 0.75 for the first when that one alone is
    // computed.
    if (StockNameFilter) {
        temp.Exec(QStringLiteral("DELETE FROM SPDSKPohyb WHERE Zasoba IS NULL OR Upper(Zasoba) <> Upper(:StockName)"),
                  {{QStringLiteral("StockName"), StockName}});
        for (auto it = shares.begin(); it != shares.end(); ++it) {
            QList<TTaxShare>& list = it.value();
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [this](const TTaxShare& s) { return s.Name.compare(StockName, Qt::CaseInsensitive) != 0; }),
                       list.end());
        }
    }
    ReplaceTable(temp, QStringLiteral("SPDSKImatrSpotrZas"),
                 {FieldDef(QStringLiteral("KontoSpotr"), FieldType::String, 5), FieldDef(QStringLiteral("ZasID"), FieldType::Integer),
                  FieldDef(QStringLiteral("ZasVytvoreno"), FieldType::Integer), FieldDef(QStringLiteral("Mnozstvi"), FieldType::Bcd),
                  FieldDef(QStringLiteral("Koef"), FieldType::Float)});
    // Either the rows of all accounts are stored or, after an error, none.
    temp.StartTransaction();
    try {
        engine::RowBatch shareRows(temp, QStringLiteral("SPDSKImatrSpotrZas"),
                                   {"KontoSpotr", "ZasID", "ZasVytvoreno", "Mnozstvi", "Koef"});
        for (auto it = shares.cbegin(); it != shares.cend(); ++it) {
            const qint64 total = accountTotal.value(it.key());
            // An account whose issues and returns cancel out has a total of zero. Its coefficient
            // stays null instead of dividing by zero.
            for (const TTaxShare& s : it.value())
                shareRows.Add({it.key(), s.ZasID, s.ZasVytvoreno, double(s.Quantity) / 100.0,
                               total != 0 ? QVariant(double(s.Quantity) / double(total)) : QVariant()});
        }
        // Writes the rows still held in the batch while the transaction is open.
        shareRows.Flush();
        temp.Commit();
    } catch (...) {
        temp.Rollback();
        throw;
    }
    Waiting->SetPosition(Waiting->Current() + 2);

    QList<FieldDef> flightFields;
    // The first 18 entries follow the column order of BookFlightsSQL; the last five are filled for
    // each supply. Rows are built by position, so the order matters.
    const struct { const char* Name; FieldType Type; int Size; } layout[] = {
        {"CisDokl", FieldType::String, 10}, {"Datum", FieldType::Date, 0}, {"Imatrikulace", FieldType::String, 5},
        {"Typ", FieldType::String, 20}, {"Clen1", FieldType::String, 5}, {"Clen1Ozn", FieldType::String, 20},
        {"Clen2", FieldType::String, 5}, {"Clen2Ozn", FieldType::String, 20}, {"PilotMod", FieldType::SmallInt, 0},
        {"CasLetu", FieldType::Integer, 0}, {"PocMHod", FieldType::Float, 0}, {"PocStartu", FieldType::SmallInt, 0},
        {"TypLetu", FieldType::String, 20}, {"MistVzletu", FieldType::String, 4}, {"MistPrist", FieldType::String, 4},
        {"Sazba", FieldType::String, 1}, {"SazbaDPH", FieldType::SmallInt, 0}, {"Cena", FieldType::Currency, 0},
        {"PalNazev", FieldType::String, 25}, {"PalID", FieldType::Integer, 0}, {"PalVytvoreno", FieldType::Integer, 0},
        {"PalSpotreba", FieldType::SmallInt, 0}, {"PalSpotrebaLet", FieldType::Bcd, 0}};
    QStringList names;
    for (const auto& f : layout) {
        flightFields << FieldDef(QString::fromLatin1(f.Name), f.Type, f.Size);
        names << QString::fromLatin1(f.Name);
    }
    ReplaceTable(temp, QStringLiteral("SPDKniha"), flightFields);
    // Cleared together with the flight table, so that its sums match the rows written below.
    FlightsMilli.clear();
    const engine::ParamList range = PeriodParams();
    temp.StartTransaction();
    try {
        engine::RowBatch lines(temp, QStringLiteral("SPDKniha"), names);
        for (const char* book : {"MoKn", "PlKn"}) {
            // A database without one of the books is accepted and the other book is still read.
            if (!Db().TableExists(QString::fromLatin1(book))) continue;
            engine::Cursor c = Db().Query(BookFlightsSQL(QString::fromLatin1(book)), range);
            while (c.Next()) {
                QVariantList values;
                for (int i = 0; i < 18; ++i) values << c.Value(i);
                const QVariant perHour = c.Value(18);
                const qint64 consumption = perHour.isNull() ? 0 : perHour.toLongLong();
                const qint64 minutes = c.IsNull(9) ? 0 : c.Int(9);
                // Counts flights whose aircraft has no consumption entered, null or zero. They
                // still get their row, with no fuel worked out.
                if (consumption == 0) ++InvalidFlights;
                const QString registration = c.Text(2).trimmed();
                // The registration serves as the consumption account, which ties a flight to the
                // fuel issued to its aircraft. An unknown registration gives an empty list.
                const QList<TTaxShare> fuels = shares.value(registration);
                const qint64 total = accountTotal.value(registration);
                bool any = false;
                for (const TTaxShare& s : fuels) {
                    // Avoids a division by zero; the flight then gets the row without a supply
                    // below.
                    if (total == 0) break;
                    // consumption per hour x share x minutes / 60, in thousandths, halves up
                    const __int128 num = __int128(consumption) * s.Quantity * minutes * 1000;
                    const __int128 den = __int128(total) * 60;
                    // Adding half the divisor before dividing rounds halves up. With 30 per hour,
                    // a share of 30000 out of 40000 and 50 minutes, num is 45000000000 and den
                    // 2400000, which gives 18750, or 18.75 units.
                    __int128 q = (2 * num + den) / (2 * den);
                    if ((2 * num + den) % (2 * den) != 0 && (2 * num + den) < 0) --q;
                    const qint64 milli = qint64(q);
                    // Adds the rounded value, the same one that goes into the row, so the supply's
                    // sum agrees with its flight rows.
                    FlightsMilli[SupplyKey(s.ZasID, s.ZasVytvoreno)] += milli;
                    // A flight gets one row for each supply its aircraft used, so it can appear
                    // several times in SPDKniha.
                    QVariantList row = values;
                    row << s.Name << s.ZasID << s.ZasVytvoreno << perHour << double(milli) / 1000.0;
                    lines.Add(std::move(row));
                    any = true;
                }
                // A flight with no supply to charge is still listed, with the supply and its
                // computed consumption left null.
                if (!any) {
                    QVariantList row = values;
                    row << QVariant() << QVariant() << QVariant() << perHour << QVariant();
                    lines.Add(std::move(row));
                }
            }
        }
        lines.Flush();
        temp.Commit();
    } catch (...) {
        temp.Rollback();
        throw;
    }
    Waiting->SetPosition(Waiting->Current() + 8);
}

void TDM_StockConTaxCalc::Sums()
{
    engine::Database& temp = Temp();
    QMap<quint64, TConTaxSupply> sums;
    // Creates the supply's entry on first use, so a supply known from just one source, such as
    // flights alone, is also summed.
    const auto row = [&](int id, int created) -> TConTaxSupply& {
        TConTaxSupply& s = sums[SupplyKey(id, created)];
        s.ZasID = id;
        s.ZasVytvoreno = created;
        return s;
    };
    {
        engine::Cursor c = temp.Query(QStringLiteral("SELECT ZasID, ZasVytvoreno, StavBezSPD FROM SPDSKZasoba"));
        while (c.Next()) row(int(c.Int(0)), int(c.Int(1))).Opening += Hundredths(c.Double(2)) * 10;
    }
    {
        engine::Cursor c = temp.Query(QStringLiteral("SELECT ZasID, ZasVytvoreno, Typ, Prodej, ProdejSPD, Mnozstvi FROM SPDSKPohyb"));
        while (c.Next()) {
            // Hundredths times ten are thousandths, the scale of the flight sums: 12.34 becomes
            // 1234 and then 12340.
            const qint64 q = Hundredths(c.Double(5)) * 10;
            // Skipped before row is called, so a zero movement alone doesn't create an entry.
            if (q == 0) continue;
            TConTaxSupply& s = row(int(c.Int(0)), int(c.Int(1)));
            // A null in either flag counts as false.
            const bool sold = !c.IsNull(3) && c.Bool(3);
            const bool free = !c.IsNull(4) && c.Bool(4);
            if (c.Text(2) == QLatin1String("SP")) s.Bought += q;
            else if (!sold) {
                s.Fuelled += q;
                // Such an issue counts twice on purpose of the columns: 40 units fuelled without
                // ProdejSPD add 40 to Fuelled and also 40 to OutsideIssues.
                if (!free) s.OutsideIssues += q;
            } else if (free) s.SoldFree += q;
            else s.SoldWithLevy += q;
        }
    }
    for (auto it = FlightsMilli.cbegin(); it != FlightsMilli.cend(); ++it) {
        // Reverses SupplyKey: the upper half is the id, the lower half the creation period.
        TConTaxSupply& s = row(int(it.key() >> 32), int(quint32(it.key())));
        s.OutsideFlights += it.value();
    }
    // the rates; supplies no longer in the list of supplies drop out
    QHash<quint64, qint64> rates;
    {
        engine::Cursor c = Db().Query(QStringLiteral("SELECT ZasID, ZasVytvoreno, SPDSazbaMena FROM SkZasoba"));
        while (c.Next()) rates.insert(SupplyKey(int(c.Int(0)), int(c.Int(1))), c.IsNull(2) ? 0 : c.Int(2));
    }
    ReplaceTable(temp, QStringLiteral("SPDSoucty"),
                 {FieldDef(QStringLiteral("ZasID"), FieldType::Integer), FieldDef(QStringLiteral("ZasVytvoreno"), FieldType::Integer),
                  FieldDef(QStringLiteral("Pocatecni_stav"), FieldType::Float), FieldDef(QStringLiteral("Nakoupeno_bez_SPD"), FieldType::Float),
                  FieldDef(QStringLiteral("Tankovano_do_let"), FieldType::Float), FieldDef(QStringLiteral("Tank_mimo_LP_l"), FieldType::Float),
                  FieldDef(QStringLiteral("Tank_mimo_LP_s"), FieldType::Float), FieldDef(QStringLiteral("Prodano_bez_SPD"), FieldType::Float),
                  FieldDef(QStringLiteral("Prodano_se_SPD"), FieldType::Float)});
    ReplaceTable(temp, QStringLiteral("SPDSouhrn"), SummaryFields());
    Waiting->SetPosition(Waiting->Current() + 2);
    const QStringList sumNames{"ZasID", "ZasVytvoreno", "Pocatecni_stav", "Nakoupeno_bez_SPD", "Tankovano_do_let",
                               "Tank_mimo_LP_l", "Tank_mimo_LP_s", "Prodano_bez_SPD", "Prodano_se_SPD"};
    temp.StartTransaction();
    try {
        engine::RowBatch sumRows(temp, QStringLiteral("SPDSoucty"), sumNames);
        engine::RowBatch resultRows(temp, QStringLiteral("SPDSouhrn"),
                                    sumNames + QStringList{"Prepocet_mimo_LP", "SPDSazbaMena", "Dluzna_SPD"});
        for (auto it = sums.begin(); it != sums.end(); ++it) {
            TConTaxSupply& s = it.value();
            const QVariantList values{s.ZasID, s.ZasVytvoreno, Units(s.Opening), Units(s.Bought), Units(s.Fuelled),
                                      Units(s.OutsideFlights), Units(s.OutsideIssues), Units(s.SoldFree), Units(s.SoldWithLevy)};
            // SPDSoucty and TotalMilli take in each summed supply, while SPDSouhrn and Rows leave
            // out those no longer in SkZasoba. GetTotal can therefore cover more supplies than
            // GetPayment.
            sumRows.Add(values);
            TotalMilli += s.WithLevy();
            if (!rates.contains(it.key())) continue;
            s.RateRaw = rates.value(it.key());
            QVariantList result = values;
            // The values must follow the names given to resultRows: basis, rate, levy. Both money
            // columns take the raw currency value, so the whole amount from LevyDue is converted
            // first.
            result << double(s.BasisHundredths()) / 100.0 << qlonglong(s.RateRaw)
                   << qlonglong(Currency::FromInt(s.LevyDue()).ToRaw());
            resultRows.Add(std::move(result));
            Rows.append(s);
        }
        sumRows.Flush();
        resultRows.Flush();
        temp.Commit();
    } catch (...) {
        temp.Rollback();
        throw;
    }
    Waiting->SetPosition(Waiting->Current() + 2);
}

qint64 TDM_StockConTaxCalc::GetTotal() const
{
    // whole units, ties to even
    const qint64 q = FloorDiv(TotalMilli, 1000), r = TotalMilli - q * 1000;
    // The floor keeps the remainder between 0 and 999, also for negative totals. 2500 stays at 2
    // because 2 is even, while 3500 goes up to 4.
    if (r > 500 || (r == 500 && (q % 2) != 0)) return q + 1;
    return q;
}

// Rounds the total once, as BasisHundredths does for one supply, so it can differ from the sum of
// the bases: two supplies of 4 units each have a basis of 0, but together they give 0.01.
double TDM_StockConTaxCalc::GetTotalApr() const { return double(FloorDiv(TotalMilli + 5000, 10000)) / 100.0; }

double TDM_StockConTaxCalc::GetPayment() const
{
    qint64 sum = 0;
    // Adds amounts already rounded for each supply, so the payment equals the sum of the levies in
    // SPDSouhrn and not a levy worked out from the total.
    for (const TConTaxSupply& s : Rows) sum += s.LevyDue();
    return double(sum);
}

QString TDM_StockConTaxCalc::GetChargeText() const
{
    QStringList rates;
    for (const TConTaxSupply& s : Rows) {
        // A supply with nothing to pay doesn't contribute its rate to the text.
        if (s.LevyDue() == 0) continue;
        const QString text = ConTaxMoneyText(Currency::FromRaw(s.RateRaw).ToDouble());
        // Compares the formatted texts, so rates that agree to two decimal places are listed once,
        // in the order of Rows.
        if (!rates.contains(text)) rates << text;
    }
    return rates.join(QStringLiteral(", "));
}
