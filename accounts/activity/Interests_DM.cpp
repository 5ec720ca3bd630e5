/*
 * Computes debit and credit interest per account over an interval and keeps the result in the
 * year's table Uroky, which the module's query shows. Run asks for parameters, closes the
 * datasets, computes and reopens. Compute gathers movements into work tables in "Temp", credits
 * them to transfer accounts, refills Uroky with opening balances, and lets ComputeInterest step
 * through the balance changes day by day. Amounts are whole ten-thousandths in qint64 throughout;
 * limits and rates are members that Compute must set before AddInterest uses them.
 */
#include "accounts/activity/Interests_DM.h"
#include "core/Konstanty.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include <QHash>
#include <cmath>

namespace {
const char* const Table = "Uroky";

// Whole ten-thousandths, to nearest with ties to even.
qint64 Round(double v) { return static_cast<qint64>(std::nearbyint(v)); }

QString DateParam(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
} // namespace

void CreateInterestTable(engine::Database& year)
{
    using engine::FieldDef;
    using engine::FieldType;
    engine::TableDef def;
    def.Name = QString::fromLatin1(Table);
    def.Fields = {FieldDef(QStringLiteral("Indx"), FieldType::String, 5), FieldDef(QStringLiteral("PredchoziStav"), FieldType::Currency),
                  FieldDef(QStringLiteral("Urok"), FieldType::Currency), FieldDef(QStringLiteral("UrokKredit"), FieldType::Currency)};
    // One row per account: a second insert of the same Indx in one refill would break the key.
    def.PrimaryKey = {QStringLiteral("Indx")};
    year.CreateTable(def);
}

TDM_Interests::TDM_Interests(QObject* owner) : TDM_Read(owner)
{
    // The inner join hides interest rows whose account is no longer in KontaOzn. The total treats
    // a missing part as 0, so it has a value even before both interests are filled in.
    Q_Read->SetSQL(QStringLiteral("SELECT u.Indx AS Ident, k.Oznaceni AS Oznaceni, u.Urok AS Urok_debetni, "
                                  "u.UrokKredit AS Urok_kreditni, COALESCE(u.Urok, 0) + COALESCE(u.UrokKredit, 0) AS Urok_celkem "
                                  "FROM Uroky u JOIN KontaOzn k ON k.Indx = u.Indx ORDER BY u.Indx"));
    Q_Read->AddFields({StringField(QStringLiteral("Ident"), 5), StringField(QStringLiteral("Oznaceni"), 40),
                       CurrencyField(QStringLiteral("Urok_debetni")), CurrencyField(QStringLiteral("Urok_kreditni")),
                       CurrencyField(QStringLiteral("Urok_celkem"))});
    Q_Read->FieldByName(QStringLiteral("Oznaceni")).SetDisplayLabel(QString::fromUtf8("Označení"));
    Q_Read->FieldByName(QStringLiteral("Urok_debetni")).SetDisplayLabel(QString::fromUtf8("Úrok debetní"));
    Q_Read->FieldByName(QStringLiteral("Urok_kreditni")).SetDisplayLabel(QString::fromUtf8("Úrok kreditní"));
    Q_Read->FieldByName(QStringLiteral("Urok_celkem")).SetDisplayLabel(QString::fromUtf8("Úrok celkem"));
}

void TDM_Interests::DM_FinEvCreate()
{
    TDM_Read::DM_FinEvCreate();
    AccessObject = 12;
}

void TDM_Interests::CreateTables() { CreateInterestTable(ModuleDatabase()); }

void TDM_Interests::OpenDatasets(bool enable)
{
    // a year made before the agenda existed has no table yet
    if (!ModuleDatabase().TableExists(QString::fromLatin1(Table))) CreateTables();
    TDM_Read::OpenDatasets(enable);
}

// Returns false, with the datasets left open and the old result intact, when no question is set or
// the user declines it.
bool TDM_Interests::Run(QWidget* parent)
{
    TInterestParams params;
    if (!AskParams || !AskParams(parent, params)) return false;
    // Compute deletes and rewrites the rows that the query shows, so the datasets are closed
    // first.
    CloseDatasets(false);
    // Reopens the list on leaving Run, after a failed Compute as well. The destructor may run
    // while an exception is passing through, and a second one would end the program, hence the
    // empty catch.
    struct Reopen {
        TDM_Interests* m;
        ~Reopen()
        {
            try {
                m->OpenDatasets(true);
                m->Q_Read->Open();
            } catch (...) {
            }
        }
    } reopen{this};
    Compute(params);
    return true;
}

// Waiting is set just while Compute runs; otherwise this does nothing.
void TDM_Interests::Step(int position)
{
    if (Waiting) Waiting->SetPosition(position);
}

// The movements of the interval (or before it) per account and day: flights to the
// aircraft, their payer rows from the payers, bank and cash items, internal movements.
QString TDM_Interests::MovementsSql(const QString& dateCondition) const
{
    // Tables are looked up at each call, so a year lacking some of them still gives a valid
    // statement from the rest.
    engine::Database& db = ModuleDatabase();
    const auto has = [&](const char* t) { return db.TableExists(QString::fromLatin1(t)); };
    QStringList parts;
    // Adds one SELECT to the union. Each @ of the date condition is replaced by the source's own
    // date column: "@ < :From" becomes "f.Datum < :From" for flights.
    const auto part = [&](const QString& date, const QString& account, const QString& amount, const QString& from,
                          const QString& condition = QString()) {
        parts << QStringLiteral("SELECT %1 AS Datum, %2 AS Indx, %3 AS castka FROM %4 WHERE %5%6")
                     .arg(date, account, amount, from, QString(dateCondition).replace(QStringLiteral("@"), date),
                          condition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(condition));
    };
    // A flight adds its price to the account named by Imatrikulace and takes the payers' shares
    // from theirs, so the payer rows carry a minus.
    for (const auto& [book, payers] : {std::pair{"PlKn", "PlUhr"}, std::pair{"MoKn", "MoUhr"}}) {
        if (!has(book)) continue;
        const QString b = QString::fromLatin1(book);
        part(QStringLiteral("f.Datum"), QStringLiteral("f.Imatrikulace"), QStringLiteral("f.Cena"), b + QStringLiteral(" f"));
        if (has(payers))
            part(QStringLiteral("f.Datum"), QStringLiteral("u.Indx"), QStringLiteral("-u.Cena"),
                 QString::fromLatin1(payers) + QStringLiteral(" u JOIN ") + b + QStringLiteral(" f ON f.CisDokl = u.Doklad"));
    }
    // The items hold no date or direction, both come from the document, so the pair is skipped if
    // either table is missing.
    for (const auto& [book, items] : {std::pair{"VnejPohB", "PodB"}, std::pair{"VnejPohP", "PodP"}}) {
        if (!has(book) || !has(items)) continue;
        const QString from = QString::fromLatin1(items) + QStringLiteral(" u JOIN ") + QString::fromLatin1(book) +
                             QStringLiteral(" d ON d.CisDokl = u.Doklad");
        // A withdrawal, Vyber 'T', lowers the account; anything else, null included, raises it.
        part(QStringLiteral("d.Datum"), QStringLiteral("u.Indx"), QStringLiteral("CASE WHEN d.Vyber = 'T' THEN -u.Cena ELSE u.Cena END"), from);
    }
    if (has("FinEv")) {
        if (has("Platci"))
            part(QStringLiteral("d.Datum"), QStringLiteral("u.Indx"), QStringLiteral("-u.Cena"),
                 QStringLiteral("Platci u JOIN FinEv d ON d.CisDokl = u.Doklad"));
        if (has("Prijemci"))
            part(QStringLiteral("d.Datum"), QStringLiteral("u.Indx"), QStringLiteral("u.Cena"),
                 QStringLiteral("Prijemci u JOIN FinEv d ON d.CisDokl = u.Doklad"));
    }
    // An empty text tells Compute that there is nothing to insert.
    if (parts.isEmpty()) return {};
    // UNION ALL keeps equal rows: two payments of 100 on one day and account must sum to 200,
    // while UNION would merge them into one.
    return QStringLiteral("SELECT Datum, Indx, SUM(castka) FROM (") + parts.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") m WHERE COALESCE(Indx, '') <> '' GROUP BY Datum, Indx");
}

void TDM_Interests::Compute(const TInterestParams& params)
{
    TfrmWaiting* w = GetWaitingForm();
    // Takes the waiting window down on every way out and clears the pointer, so a later Step does
    // not touch a released form.
    struct Release { TDM_Interests* m; ~Release() { m->Waiting = nullptr; ReleaseWaitingForm(); } } release{this};
    Waiting = w;
    w->Start(StepCount, QString::fromUtf8(SInterestsProgress));
    FirstDay = params.FirstDay;
    LastDay = params.LastDay;
    // Limits become whole ten-thousandths like the balances: 1000.50 gives 10005000.
    Limit = Round(params.Limit * 10000);
    CreditLimit = Round(params.CreditLimit * 10000);
    // Yearly per cent to a daily fraction, with 365 days in leap years too: 7.3 gives 0.0002.
    DailyRate = params.Rate / 100 / 365;
    CreditDailyRate = params.CreditRate / 100 / 365;
    Step(1);

    engine::Database& db = ModuleDatabase();
    engine::Database& temp = (Engine ? *Engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp"));
    using engine::FieldDef;
    using engine::FieldType;
    // Drops the work table of an earlier run before creating it, so no old rows enter the new
    // sums.
    const auto replace = [&](const char* name, const QList<FieldDef>& fields) {
        const QString n = QString::fromLatin1(name);
        if (temp.TableExists(n)) temp.DeleteTable(n);
        engine::TableDef def;
        def.Name = n;
        def.Fields = fields;
        temp.CreateTable(def);
    };
    const FieldDef date(QStringLiteral("Datum"), FieldType::Date), indx(QStringLiteral("Indx"), FieldType::String, 5);
    const engine::ParamList range = {{QStringLiteral("From"), DateParam(FirstDay)}, {QStringLiteral("To"), DateParam(LastDay)}};

    replace("UrokyA1", {date, indx, FieldDef(QStringLiteral("suma"), FieldType::Currency)});
    const QString inInterval = MovementsSql(QStringLiteral("@ >= :From AND @ <= :To"));
    if (!inInterval.isEmpty()) db.Exec(QStringLiteral("INSERT INTO :Temp:UrokyA1 (Datum, Indx, suma) ") + inInterval, range);
    Step(2);

    // Moves the sums from the accounts to their transfer accounts, so several accounts sharing one
    // Prevod merge into one change per day. Movements whose transfer account is of type 'A' are
    // left out, as Uroky gets no row for such accounts either.
    replace("UrokyA2", {indx, date, FieldDef(QStringLiteral("Castka"), FieldType::Currency)});
    db.Exec(QStringLiteral("INSERT INTO :Temp:UrokyA2 (Indx, Datum, Castka) SELECT k.Prevod, a.Datum, SUM(a.suma) "
                           "FROM :Temp:UrokyA1 a JOIN KontaOzn k ON k.Indx = a.Indx "
                           "WHERE NOT EXISTS (SELECT 1 FROM KontaOzn p WHERE p.Indx = k.Prevod AND p.Typ_Konta = 'A') "
                           "GROUP BY k.Prevod, a.Datum ORDER BY k.Prevod, a.Datum"));
    Step(3);

    replace("UrokyB1", {date, indx, FieldDef(QStringLiteral("suma"), FieldType::Currency)});
    // This condition has no :To, so just the first parameter of range is passed.
    const QString before = MovementsSql(QStringLiteral("@ < :From"));
    if (!before.isEmpty()) db.Exec(QStringLiteral("INSERT INTO :Temp:UrokyB1 (Datum, Indx, suma) ") + before, {range.first()});
    Step(4);

    // the opening balance of the account itself, as the current balance counts it, plus the
    // earlier movements of every account transferring to it
    if (!db.TableExists(QString::fromLatin1(Table))) CreateTables();
    // the refill of the interest rows stands or falls as a whole
    const bool own = !db.InTransaction();
    // Inside a caller's transaction none is started, and the caller then decides on commit or
    // rollback.
    if (own) db.StartTransaction();
    try {
        db.Exec(QStringLiteral("DELETE FROM Uroky"));
        // An account gets a row if it is not of type 'A' and at least one account transfers to it.
        db.Exec(QStringLiteral("INSERT INTO Uroky (Indx, PredchoziStav) SELECT t.Indx, COALESCE(t.Stav_Poc, 0) + "
                               "COALESCE((SELECT SUM(b.suma) FROM :Temp:UrokyB1 b JOIN KontaOzn s ON s.Indx = b.Indx "
                               "WHERE s.Prevod = t.Indx), 0) FROM KontaOzn t WHERE COALESCE(t.Typ_Konta, '') <> 'A' "
                               "AND EXISTS (SELECT 1 FROM KontaOzn s WHERE s.Prevod = t.Indx)"));
        Step(5);
        ComputeInterest(db, temp);
        if (own) db.Commit();
    } catch (...) {
        // An error from the rollback is dropped so that the original one reaches the caller.
        if (own) try { db.Rollback(); } catch (...) {}
        throw;
    }
    Step(StepCount);
}

void TDM_Interests::AddInterest(int days, qint64 balance)
{
    const qint64 below = balance - Limit;
    if (below < 0) Debit += Round(double(below) * days * DailyRate);
    const qint64 above = balance - CreditLimit;
    if (above > 0) Credit += Round(days * double(above) * CreditDailyRate);
}

void TDM_Interests::ComputeInterest(engine::Database& year, engine::Database& temp)
{
    Step(6);
    struct Change { QDate Day; qint64 Amount; };
    // Changes are grouped by account; the date order from the query must hold, or the day counts
    // below would turn negative.
    QHash<QString, QList<Change>> changes;
    {
        engine::Cursor c = temp.Query(QStringLiteral("SELECT Indx, Datum, Castka FROM UrokyA2 ORDER BY Indx, Datum"));
        while (c.Next()) changes[c.Text(0)].append({c.Date(1), c.IsNull(2) ? 0 : c.Int(2)});
    }
    // The rows are read out in full and the cursor closed before the loop updates the same table.
    QList<std::pair<QString, qint64>> rows;
    {
        engine::Cursor c = year.Query(QStringLiteral("SELECT Indx, PredchoziStav FROM Uroky ORDER BY Indx"));
        while (c.Next()) rows.append({c.Text(0), c.IsNull(1) ? 0 : c.Int(1)});
    }
    for (const auto& [account, opening] : rows) {
        qint64 balance = opening;
        Debit = Credit = 0;
        QDate last = FirstDay;
        // The old balance counts up to the day of a change, the new one from that day on. For 1 to
        // 31 January with a change on the 11th, that is 10 days and then 20. An account without
        // changes gets an empty list and one run over the whole interval.
        for (const Change& ch : changes.value(account)) {
            AddInterest(int(last.daysTo(ch.Day)), balance);
            balance += ch.Amount;
            last = ch.Day;
        }
        AddInterest(int(last.daysTo(LastDay)), balance);
        year.Exec(QStringLiteral("UPDATE Uroky SET Urok = :Urok, UrokKredit = :Kredit WHERE Indx = :Indx"),
                  {{QStringLiteral("Urok"), Debit}, {QStringLiteral("Kredit"), Credit}, {QStringLiteral("Indx"), account}});
    }
    Step(7);
}
