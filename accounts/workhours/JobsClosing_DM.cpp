/*
 * Closes the open work-hours period and supplies the data of the two bonus reports. Execute
 * recalculates the accounts, switches the open period in one transaction and then tells the shared
 * TDM_JobsTerms to follow. For the report by debited accounts, TDM_JobsBonusRepPrep splits each
 * account's reward into two tables in the Temp database, which TDM_JobsBonusRep then reads, so
 * Prepare has to run before its datasets are opened. The report by credited accounts reads
 * BHObdobiKonta directly. Both reports take the current period when Term is -1.
 */
#include "accounts/workhours/JobsClosing_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Singelton_DM.h"
#include "framework/ModuleHooks.h"
#include "framework/u_TFilterQuery.h"
#include "platform/Exception.h"
#include "platform/data/Fields.h"
#include "platform/engine/Engine.h"

namespace {
// A null engine means the default one, so callers may leave Engine unset.
engine::Database& JobsClosingDb(engine::Engine* e) { return (e ? *e : engine::Engine::Default()).GetDatabase(QStringLiteral("data")); }

// A value in whole tenths, exactly (hours are kept to a tenth).
QString JobsTenths(const QString& field) { return QStringLiteral("CAST(ROUND(COALESCE(%1, 0) * 10) AS INTEGER)").arg(field); }

// Holds the shared terms object for one scope and gives it back even after an exception. Copying
// is forbidden, as each copy would release the same acquisition again.
struct TJobsTermsHold {
    TDM_JobsTerms* Terms;
    explicit TJobsTermsHold(engine::Engine* e) : Terms(AcquireSingelton<TDM_JobsTerms>())
    {
        if (!Terms->Engine) Terms->Engine = e;
    }
    ~TJobsTermsHold() { ReleaseSingelton(Terms); }
    TJobsTermsHold(const TJobsTermsHold&) = delete;
    TJobsTermsHold& operator=(const TJobsTermsHold&) = delete;
};

} // namespace

// ---- closing ----

TDM_JobsClosing::TDM_JobsClosing(QObject* owner) : QObject(owner) {}

void TDM_JobsClosing::ReadTermState()
{
    TJobsTermsHold hold(Engine);
    hold.Terms->EnsureOpen();
    const int open = hold.Terms->OpenTermNumber();
    // -1 stands for no open period, which makes the flag false and stops the closing. The flags
    // are copied out, so the terms object need not be held after this.
    OpenIsLast = open != -1 && hold.Terms->LastTermNumber() == open;
    YearFull = hold.Terms->IsYearFull();
}

void TDM_JobsClosing::Execute()
{
    ReadTermState();
    if (!OpenIsLast) throw Exception(QString::fromUtf8(SLastPeriodClosed));
    {
        // The accounts are brought up to date while the period is still open. This happens before
        // the transaction below starts, so a later rollback there does not cover it.
        TDM_JobsActualAcc calc;
        calc.Engine = Engine;
        calc.Progress = Progress;
        calc.ActualAll();
    }
    const QString text = QString::fromUtf8(SWorkHoursClosingProgress);
    if (Progress) Progress(0, 2, text);
    engine::Database& db = JobsClosingDb(Engine);
    db.StartTransaction();
    try {
        // Exactly one period may be open. If none or several rows change, the exception undoes the
        // update.
        if (db.Exec(QStringLiteral("UPDATE BHObdobi SET Otevreno = 'F' WHERE Otevreno = 'T'")) != 1)
            throw Exception(Format(SSqlUnexpected, QStringLiteral("2")));
        // With periods 1 to 4 present the new one gets number 5. In a full year nothing is
        // inserted, so the closing leaves no open period. The names and the values come from two
        // functions and must stay in the same order.
        if (!YearFull) {
            // the new period starts with the parameters of the year
            if (db.Exec(QStringLiteral("INSERT INTO BHObdobi (CisObdobi, Otevreno, %1) SELECT MAX(CisObdobi) + 1, 'T', %2 FROM BHObdobi")
                            .arg(JobsTermParameterNames().join(QStringLiteral(", ")), JobsTermParameterValues())) != 1)
                throw Exception(Format(SSqlUnexpected, QStringLiteral("3")));
        }
        if (Progress) Progress(1, 1, text);
        db.Commit();
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that caused it.
        try { db.Rollback(); } catch (...) {}
        throw;
    }
    if (Progress) Progress(1, 2, text);
    // the windows follow the new open period
    TJobsTermsHold hold(Engine);
    // Runs only after the commit. The table was changed by direct SQL, so it is reread before the
    // open period is looked up; the default is selected next, and listeners are notified last,
    // when the state is complete.
    hold.Terms->EnsureOpen();
    hold.Terms->T_BHObdobi->Refresh();
    hold.Terms->FindOpenTerm();
    hold.Terms->SelectDefaultTerm();
    hold.Terms->NotifyTermChange();
}

int JobsReportTerm(engine::Engine* engine)
{
    TJobsTermsHold hold(engine);
    hold.Terms->EnsureOpen();
    // -1 when there is no current period, the same value the reports use for a period not yet
    // chosen.
    return hold.Terms->CurrentTerm() ? hold.Terms->CurrentTerm()->Number : -1;
}

QStringList JobsReportParameters(int term)
{
    // The number is padded to two digits: period 3 gives "03", then a dot and the trimmed
    // description.
    return {QStringLiteral("Obdobi=za období %1.%2").arg(term, 2, 10, QLatin1Char('0')).arg(CurrentPeriodDescription().trimmed())};
}

// ---- bonuses from accounts ----

TDM_JobsBonusRepPrep::TDM_JobsBonusRepPrep(QObject* owner) : QObject(owner) {}

// Works in two passes: the first sums the rewarded units of each account over the period, the
// second divides the account's reward among the debited accounts in proportion to those units. The
// unit, hours or points, decides which sum is the divisor.
void TDM_JobsBonusRepPrep::Prepare()
{
    const QString text = QString::fromUtf8(SReportPrepareProgress);
    if (Progress) Progress(0, 3, text);
    engine::Database& db = JobsClosingDb(Engine);
    engine::Database& temp = (Engine ? *Engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp"));
    using engine::FieldDef;
    using engine::FieldType;
    const auto replace = [&](const QString& name, const QList<FieldDef>& fields) {
        // A table left by an earlier run is dropped, so old rows never mix with the new ones.
        if (temp.TableExists(name)) temp.DeleteTable(name);
        engine::TableDef def;
        def.Name = name;
        def.Fields = fields;
        temp.CreateTable(def);
    };
    QString unit = Unit;
    // A unit set by the caller wins over the one stored with the period. If the period has no row
    // the unit stays empty and is refused below.
    if (unit.isEmpty()) {
        engine::Cursor c = db.Query(QStringLiteral("SELECT HranOdmenJedn FROM BHObdobi WHERE CisObdobi = :O"), {{QStringLiteral("O"), Term}});
        if (c.Next()) unit = c.Text(0);
    }
    // units in whole tenths of an hour or whole points, the money in ten-thousandths
    replace(QStringLiteral("BHCinnBrigSum"), {FieldDef(QStringLiteral("KontoBrig"), FieldType::String, 5),
                                              FieldDef(QStringLiteral("OdmenaPen"), FieldType::Currency),
                                              FieldDef(QStringLiteral("OdmenitHodSum"), FieldType::Integer),
                                              FieldDef(QStringLiteral("OdmenitBodSum"), FieldType::Integer)});
    const engine::ParamList term = {{QStringLiteral("O"), Term}};
    // One row per account with a positive reward and activities with positive hours. Activities of
    // 7.5 and 2.5 hours become 75 and 25 tenths, so OdmenitHodSum is 100. OdmenaPen stands in
    // GROUP BY because it is selected without an aggregate.
    db.Exec(QStringLiteral("INSERT INTO :Temp:BHCinnBrigSum (KontoBrig, OdmenaPen, OdmenitHodSum, OdmenitBodSum) "
                           "SELECT c.KontoBrig, k.OdmenaPen, SUM(%1), SUM(COALESCE(c.OdmenitBod, 0)) FROM BHCinnost c "
                           "JOIN BHObdobiKonta k ON k.KontoBrig = c.KontoBrig AND k.CisObdobi = c.CisObdobi "
                           "WHERE c.CisObdobi = :O AND k.OdmenaPen > 0 AND c.OdmenitHod > 0 GROUP BY c.KontoBrig, k.OdmenaPen")
                .arg(JobsTenths(QStringLiteral("c.OdmenitHod"))),
            term);
    if (Progress) Progress(1, 1, text);
    QString units, sum;
    // The units and their sum must be of the same kind, or the proportion would be meaningless;
    // hours are in tenths on both sides, so the factor cancels out.
    if (unit == QLatin1String("B")) {
        units = QStringLiteral("COALESCE(c.OdmenitBod, 0)");
        sum = QStringLiteral("s.OdmenitBodSum");
    } else if (unit == QLatin1String("H")) {
        units = JobsTenths(QStringLiteral("c.OdmenitHod"));
        sum = QStringLiteral("s.OdmenitHodSum");
    } else {
        // Only B and H are known; any other value, an empty one included, ends the preparation
        // before BHOdmeny is replaced.
        throw Exception(Format(SBonusLimitUnitUnexpected, unit));
    }
    replace(QStringLiteral("BHOdmeny"), {FieldDef(QStringLiteral("KontoDebet"), FieldType::String, 5),
                                         FieldDef(QStringLiteral("OdmenaPenSum"), FieldType::Currency),
                                         FieldDef(QStringLiteral("KontoBrig"), FieldType::String, 5),
                                         FieldDef(QStringLiteral("OdmenaPen"), FieldType::Currency),
                                         FieldDef(QStringLiteral("OdmenitSum"), FieldType::Float)});
    // Each debited account bears reward * own units / all units. With a reward of 1000 and 100
    // tenths in total, an account with 75 tenths bears 750 and one with 25 bears 250. OdmenaPenSum
    // repeats the whole reward on each row. OdmenitSum is the total in real units, so 100 tenths
    // are stored as 10 hours, while points stay as they are. The test of the sum against zero also
    // keeps the divisor positive.
    db.Exec(QStringLiteral("INSERT INTO :Temp:BHOdmeny (KontoDebet, OdmenaPenSum, KontoBrig, OdmenaPen, OdmenitSum) "
                           "SELECT c.KontoDebet, s.OdmenaPen, c.KontoBrig, %1, %2 FROM BHCinnost c "
                           "JOIN :Temp:BHCinnBrigSum s ON s.KontoBrig = c.KontoBrig WHERE c.CisObdobi = :O AND %3 > 0 "
                           "AND %2 > 0 GROUP BY c.KontoDebet, c.KontoBrig, s.OdmenaPen, %4")
                .arg(SqlDivRoundEven(QStringLiteral("s.OdmenaPen * SUM(%1)").arg(units), sum),
                     unit == QLatin1String("H") ? sum + QStringLiteral(" / 10.0") : sum, units, sum),
            term);
    if (Progress) Progress(1, 2, text);
    if (Progress) Progress(1, 3, text);
}

TDM_JobsBonusRep::TDM_JobsBonusRep(QObject* owner) : TDM_Read(owner)
{
    // The aliases must equal the field names added below. The outer joins keep a row whose account
    // has no entry in KontaOzn; its name is then null.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT o.KontoDebet AS Konto_debetni, d.Oznaceni AS Konto_debetni_ozn, o.OdmenitSum AS V_obdobi_proplatit_jedn, "
        "o.OdmenaPenSum AS V_obdobi_proplatit_penez, o.KontoBrig AS Proplatit_kontu, b.Oznaceni AS Proplatit_kontu_ozn, "
        "o.OdmenaPen AS Proplatit_penez_kontu FROM :Temp:BHOdmeny o LEFT JOIN KontaOzn d ON d.Indx = o.KontoDebet "
        "LEFT JOIN KontaOzn b ON b.Indx = o.KontoBrig WHERE o.OdmenaPen IS NOT NULL ORDER BY o.KontoDebet, o.KontoBrig"));
    Q_Read->AddFields({StringField("Konto_debetni", 5), StringField("Konto_debetni_ozn", 20), FloatField("V_obdobi_proplatit_jedn"),
                       CurrencyField("V_obdobi_proplatit_penez"), StringField("Proplatit_kontu", 5),
                       StringField("Proplatit_kontu_ozn", 20), CurrencyField("Proplatit_penez_kontu")});
    const char* labels[][2] = {{"Konto_debetni", "Konto debetní"}, {"Konto_debetni_ozn", "Konto debetní - ozn."},
                               {"V_obdobi_proplatit_jedn", "V období proplatit jedn."},
                               {"V_obdobi_proplatit_penez", "V období proplatit peněz"}, {"Proplatit_kontu", "Proplatit kontu"},
                               {"Proplatit_kontu_ozn", "Proplatit kontu - ozn."}, {"Proplatit_penez_kontu", "Proplatit peněz kontu"}};
    for (const auto& l : labels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    // The account's whole reward and unit total repeat on each of its rows; they stay in the
    // dataset but out of the grid.
    for (const char* f : {"V_obdobi_proplatit_jedn", "V_obdobi_proplatit_penez"}) Q_Read->FieldByName(f).Visible = false;
    Q_Read->FieldByName("Proplatit_penez_kontu").DisplayFormat = QStringLiteral("#,##0.00");
    // The alias "o" is the one the SQL gives to BHOdmeny, and the fields are that table's own
    // columns, not the aliases of the list. Change them together with the query.
    T_Odmeny = NewConditionTable(*this, QStringLiteral("T_Odmeny"), QStringLiteral("BHOdmeny.DB"), QStringLiteral("Temp"),
                                  QStringLiteral("o"),
                                  {StringField("KontoBrig", 5), StringField("KontoDebet", 5), CurrencyField("OdmenaPen")},
                                  {{"KontoBrig", "Proplatit kontu"}, {"KontoDebet", "Konto debetní"}, {"OdmenaPen", "Proplatit peněz kontu"}});
}

void TDM_JobsBonusRep::Prepare()
{
    // The period is looked up once and kept in Term, so the prepared data, the caption and the
    // printed heading speak of the same period.
    if (Term == -1) Term = JobsReportTerm(Engine);
    TDM_JobsBonusRepPrep prep;
    prep.Engine = Engine;
    prep.Progress = Progress;
    prep.Term = Term;
    prep.Prepare();
}

QString TDM_JobsBonusRep::GetCaption() { return QStringLiteral("Sestava odměn za období %1").arg(Term); }

// ---- bonuses to accounts ----

TDM_JobsBonusRepCred::TDM_JobsBonusRepCred(QObject* owner) : TDM_Read(owner)
{
    // The figures are stored per account and period, so no temporary table is needed. The outer
    // join keeps accounts without a name.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT b.CisObdobi AS Cislo_obdobi, b.KontoBrig AS Konto_brigadnika, k.Oznaceni AS Konto_brigadnika_ozn, "
        "b.OdpracPovinHod AS Do_povinnosti_hodin, b.PozOdmenaHod AS K_proplaceni_hodin, b.PozOdmenaBod AS K_proplaceni_bodu, "
        "b.OdmenaBod AS V_obdobi_proplatit_bodu, b.OdmenaHod AS V_obdobi_proplatit_hodin, b.OdmenaPen AS V_obdobi_proplatit_penez "
        "FROM BHObdobiKonta b LEFT JOIN KontaOzn k ON k.Indx = b.KontoBrig WHERE b.CisObdobi = :CisObdobi ORDER BY b.KontoBrig"));
    Q_Read->AddFields({IntegerField("Cislo_obdobi"), StringField("Konto_brigadnika", 5), StringField("Konto_brigadnika_ozn", 20),
                       BCDField("Do_povinnosti_hodin"), BCDField("K_proplaceni_hodin"), IntegerField("K_proplaceni_bodu"),
                       IntegerField("V_obdobi_proplatit_bodu"), BCDField("V_obdobi_proplatit_hodin"),
                       CurrencyField("V_obdobi_proplatit_penez")});
    const char* labels[][2] = {{"Cislo_obdobi", "Číslo období"}, {"Konto_brigadnika", "Konto pracovníka"},
                               {"Konto_brigadnika_ozn", "Konto pracovníka ozn."}, {"Do_povinnosti_hodin", "Do povinnosti hodin"},
                               {"K_proplaceni_hodin", "K proplacení hodin"}, {"K_proplaceni_bodu", "K proplacení bodů"},
                               {"V_obdobi_proplatit_bodu", "V období proplatit bodů"},
                               {"V_obdobi_proplatit_hodin", "V období proplatit hodin"},
                               {"V_obdobi_proplatit_penez", "V období proplatit peněz"}};
    for (const auto& l : labels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    // The WHERE clause allows a single period, so the column would hold the same number on each
    // row; the caption shows it instead.
    Q_Read->FieldByName("Cislo_obdobi").Visible = false;
    for (const char* f : {"Do_povinnosti_hodin", "K_proplaceni_hodin", "V_obdobi_proplatit_hodin"})
        Q_Read->FieldByName(f).DisplayFormat = QStringLiteral("0.0");
    Q_Read->FieldByName("V_obdobi_proplatit_penez").DisplayFormat = QStringLiteral("#,##0.00");
    // Uses the alias "b" of BHObdobiKonta in the SQL above, with the table's own column names; the
    // labels repeat those of the list.
    T_Konta = NewConditionTable(*this, QStringLiteral("T_Konta"), QStringLiteral("BHObdobiKonta.DB"), QStringLiteral("DATA"),
                                 QStringLiteral("b"),
                                 {StringField("KontoBrig", 5), BCDField("OdpracPovinHod"), BCDField("PozOdmenaHod"),
                                  IntegerField("PozOdmenaBod"), BCDField("OdmenaHod"), IntegerField("OdmenaBod"),
                                  CurrencyField("OdmenaPen")},
                                 {{"KontoBrig", "Konto pracovníka"}, {"OdpracPovinHod", "Do povinnosti hodin"},
                                  {"PozOdmenaHod", "K proplacení hodin"}, {"PozOdmenaBod", "K proplacení bodů"},
                                  {"OdmenaHod", "V období proplatit hodin"}, {"OdmenaBod", "V období proplatit bodů"},
                                  {"OdmenaPen", "V období proplatit peněz"}});
}

void TDM_JobsBonusRepCred::DM_FinEvCreate()
{
    TDM_Read::DM_FinEvCreate();
    // Engine must be assigned before this call, as the lookup goes through it. A period set by the
    // caller beforehand is kept.
    if (Term == -1) Term = JobsReportTerm(Engine);
}

void TDM_JobsBonusRepCred::OpenDatasets(bool enable)
{
    // The parameter has to be in place before the base opens the query, so Term must be settled by
    // now; changing it later does not alter a list already open.
    Q_Read->ParamByName(QStringLiteral("CisObdobi")).SetAsInteger(Term);
    TDM_Read::OpenDatasets(enable);
}

QString TDM_JobsBonusRepCred::GetCaption() { return QStringLiteral("Sestava odměn k proplacení za období %1").arg(Term); }
