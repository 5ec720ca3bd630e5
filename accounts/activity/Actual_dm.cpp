#include "accounts/activity/Actual_dm.h"
#include "accounts/common/BalanceNotice.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "platform/engine/Engine.h"

namespace {
const char* const Filled = "COALESCE(%1, '') <> ''";

// One source: the movements of from (already joined to its dated document) attributed to
// the account named by account, summed per transfer account with the sign of amount.
QString Source(const QString& from, const QString& date, const QString& account, const QString& condition,
               const QString& amount, bool debit)
{
    return QStringLiteral("SELECT k.Prevod AS Indx, SUM(%1) AS castka, '%2' AS Vydej FROM %3 "
                          "JOIN KontaOzn k ON k.Indx = %4 WHERE %5 <= :Date AND k.Prevod LIKE :Indx%6 GROUP BY k.Prevod")
        .arg(amount, QLatin1String(debit ? "T" : "F"), from, account, date,
             condition.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(condition));
}

QString IsFilled(const QString& field) { return QString::fromLatin1(Filled).arg(field); }

} // namespace

// Per jump payer row: its share W in thousandths of a percent, the shares C and the count K
// of the rows of its jump and type up to it (by Indx), and the totals T and N of them all.
// The row pays the jump's fee times C / T less that of the rows before it, so the rows of
// one jump pay the fee exactly once; with no shares at all it is split equally.
QString JumpShareSql()
{
    const QString weight = QStringLiteral("CAST(ROUND(COALESCE(%1.Podil, 0) * 1000) AS INTEGER)");
    return QStringLiteral("SELECT a.Doklad, a.RecId, a.Indx, a.UhrTyp, %1 AS W, "
                          "SUM(CASE WHEN b.Indx <= a.Indx THEN %2 ELSE 0 END) AS C, "
                          "SUM(CASE WHEN b.Indx <= a.Indx THEN 1 ELSE 0 END) AS K, SUM(%2) AS T, COUNT(*) AS N "
                          "FROM ParaUhr a JOIN ParaUhr b ON b.Doklad = a.Doklad AND b.RecId = a.RecId "
                          "AND b.UhrTyp = a.UhrTyp GROUP BY a.Doklad, a.RecId, a.Indx, a.UhrTyp, a.Podil")
        .arg(weight.arg(QLatin1Char('a')), weight.arg(QLatin1Char('b')));
}

QString JumpSharedPayersSql(const QString& payers)
{
    return payers + QStringLiteral(" JOIN (") + JumpShareSql() +
           QStringLiteral(") s ON s.Doklad = u.Doklad AND s.RecId = u.RecId AND s.Indx = u.Indx AND s.UhrTyp = u.UhrTyp");
}

QString JumpSharePartSql()
{
    return QStringLiteral("(CASE WHEN s.T > 0 THEN %1 - %2 ELSE %3 - %4 END)")
        .arg(SqlDivRoundEven(QStringLiteral("j.ZaSesk * s.C"), QStringLiteral("s.T")),
             SqlDivRoundEven(QStringLiteral("j.ZaSesk * (s.C - s.W)"), QStringLiteral("s.T")),
             SqlDivRoundEven(QStringLiteral("j.ZaSesk * s.K"), QStringLiteral("s.N")),
             SqlDivRoundEven(QStringLiteral("j.ZaSesk * (s.K - 1)"), QStringLiteral("s.N")));
}

TDM_Actual::TDM_Actual(QObject* owner) : TDM_TransactionModule(owner) {}

void TDM_Actual::SetDateLimit(const QDate& date) { DateLimit = date.isValid() ? date : QDate(3000, 1, 1); }

void TDM_Actual::SetAccountIndex(const QString& index) { AccountIndex = index.isEmpty() ? QStringLiteral("%") : index; }

void TDM_Actual::SetExchangeRate(const TCurrencyExchangeRate& rate) { GetExchangeRate().Assign(rate); }

TCurrencyExchangeRate& TDM_Actual::GetExchangeRate()
{
    if (!Rate) Rate = new TCurrencyExchangeRate(this);
    return *Rate;
}

bool TDM_Actual::Has(const QString& table) const
{
    if (TablesOfYear.isEmpty()) // one read of the catalog for the whole run
        for (const QString& t : Db().TableNames()) TablesOfYear.insert(t.toLower());
    return TablesOfYear.contains(table.toLower());
}

void TDM_Actual::Step(int position)
{
    if (Progress) Progress(1, position, QString::fromUtf8(SAccountStatesProgress));
}

// Texts equal by the Czech rules are equal bytes, so joining and grouping by the bytes
// gives the same rows, without the collation's comparisons (the server hashes instead).
QString TDM_Actual::ByBytes() const
{
    return Db().Hint(engine::Database::SqlHint::ByBytes);
}

QString TDM_Actual::ChangesSql() const
{
    TablesOfYear.clear();
    return Changes();
}

QString TDM_Actual::Changes() const
{
    QStringList parts;
    // Hints for SQLite's planner (the server plans joins by itself). Nearly every row of
    // the year is within the limit, so the date is no way into a book ("+": not by its
    // index); the accounts' key leads instead. A flight of a payer row is found by the
    // bytes of its number in an index made for the statement (ByBytes), as the books
    // hold as many flights as payer rows.
    const QString notByIndex = Db().Hint(engine::Database::SqlHint::NotByIndex);
    const auto dated = [&notByIndex](const char* field) { return notByIndex + QLatin1String(field); };
    const auto ofDocument = [this](const QString& items, const QString& documents, const char* alias = "d", bool byBytes = false) {
        return QStringLiteral("%1 u JOIN %2 %3 ON %3.CisDokl = u.Doklad%4")
            .arg(items, documents, QLatin1String(alias), byBytes ? ByBytes() : QString());
    };
    // The aircraft's own amount of a flight in one source: its price less the instructor's
    // part and, launched by a winch, the winch's part (no price counts as 0 there); a flight
    // without a price and without an instructor is no movement of the aircraft.
    const QString instr = QStringLiteral("f.InstrCena > 0 AND ") + IsFilled(QStringLiteral("f.IndxZaInstr"));
    const QString instrPart = QStringLiteral("CASE WHEN %1 THEN f.InstrCena ELSE 0 END").arg(instr);
    const QString aircraft = QStringLiteral("CASE WHEN f.Cena IS NULL THEN CASE WHEN %1 THEN -f.InstrCena END "
                                            "ELSE f.Cena - %2 END")
                                 .arg(instr, instrPart);
    // the instructor's part goes from the aircraft to the instructor (not for a drop's tow,
    // which is no movement of its own)
    const auto instructor = [&](const QString& book, const QString& notTow = QString()) {
        const QString cond = instr + (notTow.isEmpty() ? QString() : QStringLiteral(" AND ") + notTow);
        parts << Source(book + QStringLiteral(" f"), dated("f.Datum"), QStringLiteral("f.IndxZaInstr"), cond,
                        QStringLiteral("f.InstrCena"), false);
    };
    if (Has(QStringLiteral("PlKn"))) {
        instructor(QStringLiteral("PlKn"));
        // never NULL: a flight with an empty launch kind is no winch launch
        const QString winch = IsFilled(QStringLiteral("f.IndxZaNavijak")) + QStringLiteral(" AND COALESCE(f.ZpusVzlet, '') = 'N'");
        parts << Source(QStringLiteral("PlKn f"), dated("f.Datum"), QStringLiteral("f.Imatrikulace"), QString(),
                        QStringLiteral("CASE WHEN %1 THEN COALESCE(f.Cena, 0) - COALESCE(f.NavijakCena, 0) - %2 ELSE %3 END")
                            .arg(winch, instrPart, aircraft),
                        false)
              << Source(QStringLiteral("PlKn f"), dated("f.Datum"), QStringLiteral("f.IndxZaNavijak"), winch,
                        QStringLiteral("f.NavijakCena"), false);
        if (Has(QStringLiteral("PlUhr")))
            parts << Source(ofDocument(QStringLiteral("PlUhr"), QStringLiteral("PlKn"), "f", true), dated("f.Datum"),
                            QStringLiteral("u.Indx"), QString(), QStringLiteral("-u.Cena"), true);
    }
    if (Has(QStringLiteral("MoKn"))) {
        // the tow of a parachute drop: the drop's payer rows carry its cost
        const QString notTow = Has(QStringLiteral("Vysadek"))
            ? QStringLiteral("NOT EXISTS (SELECT 1 FROM Vysadek v WHERE v.CisDoklMoKn = f.CisDokl AND ") +
                  IsFilled(QStringLiteral("v.CisDoklPaKn")) + QStringLiteral(")")
            : QString();
        instructor(QStringLiteral("MoKn"), notTow);
        parts << Source(QStringLiteral("MoKn f"), dated("f.Datum"), QStringLiteral("f.Imatrikulace"), notTow, aircraft, false);
        if (Has(QStringLiteral("MoUhr")))
            parts << Source(ofDocument(QStringLiteral("MoUhr"), QStringLiteral("MoKn"), "f", true), dated("f.Datum"),
                            QStringLiteral("u.Indx"), notTow, QStringLiteral("-u.Cena"), true);
    }
    // bank and cash items: a receipt credits the account, a payment ("Vyber") debits it
    for (const auto& [book, items] : {std::pair{"VnejPohB", "PodB"}, std::pair{"VnejPohP", "PodP"}}) {
        const QString b = QString::fromLatin1(book), i = QString::fromLatin1(items);
        if (!Has(b) || !Has(i)) continue;
        const QString from = ofDocument(i, b);
        parts << Source(from, dated("d.Datum"), QStringLiteral("u.Indx"), QStringLiteral("COALESCE(d.Vyber, 'F') <> 'T'"),
                        QStringLiteral("u.Cena"), false)
              << Source(from, dated("d.Datum"), QStringLiteral("u.Indx"), QStringLiteral("d.Vyber = 'T'"),
                        QStringLiteral("-u.Cena"), true);
    }
    if (Has(QStringLiteral("FinEv"))) {
        if (Has(QStringLiteral("Platci")))
            parts << Source(ofDocument(QStringLiteral("Platci"), QStringLiteral("FinEv")), dated("d.Datum"),
                            QStringLiteral("u.Indx"), QString(), QStringLiteral("-u.Cena"), true);
        if (Has(QStringLiteral("Prijemci")))
            parts << Source(ofDocument(QStringLiteral("Prijemci"), QStringLiteral("FinEv")), dated("d.Datum"),
                            QStringLiteral("u.Indx"), QString(), QStringLiteral("u.Cena"), false);
    }
    if (Has(QStringLiteral("SKPohyb"))) {
        // stock issues: the credit account gains, the debit account pays
        parts << Source(QStringLiteral("SKPohyb s"), dated("s.Datum"), QStringLiteral("s.KontoKredit"),
                        QStringLiteral("s.Typ = 'SV'"), QStringLiteral("s.Cena"), false)
              << Source(QStringLiteral("SKPohyb s"), dated("s.Datum"), QStringLiteral("s.KontoDebet"),
                        QStringLiteral("s.Typ = 'SV'"), QStringLiteral("-s.Cena"), true);
    }
    if (Has(QStringLiteral("PaKn")) && Has(QStringLiteral("Para")) && Has(QStringLiteral("ParaUhr"))) {
        const QString jumps = QStringLiteral("Para j JOIN PaKn p ON p.CisDokl = j.Doklad");
        const QString payers = QStringLiteral("ParaUhr u JOIN Para j ON j.Doklad = u.Doklad AND j.RecID = u.RecId "
                                              "JOIN PaKn p ON p.CisDokl = j.Doklad");
        // the jump price: the 'A' payers, else the 'P' payers, once per jump split by their shares
        const QString shared = JumpSharedPayersSql(payers);
        const QString share = QStringLiteral("-") + JumpSharePartSql();
        parts << Source(shared, dated("p.Datum"), QStringLiteral("u.Indx"), QStringLiteral("u.UhrTyp = 'A'"), share, true)
              << Source(shared, dated("p.Datum"), QStringLiteral("u.Indx"),
                        QStringLiteral("u.UhrTyp = 'P' AND NOT EXISTS (SELECT 1 FROM :Temp:ParaUhrA a "
                                       "WHERE a.Doklad = u.Doklad AND a.RecId = u.RecId)"),
                        share, true)
              << Source(jumps, dated("p.Datum"), QStringLiteral("j.IndxZaSesk"), QString(), QStringLiteral("j.ZaSesk"), false)
              << Source(payers, dated("p.Datum"), QStringLiteral("u.Indx"), QString(), QStringLiteral("-u.Cena"), true)
              << Source(payers, dated("p.Datum"), QStringLiteral("p.Imatrikulace"), QString(), QStringLiteral("u.Cena"), false);
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

void TDM_Actual::Execute()
{
    const QString text = QString::fromUtf8(SAccountStatesProgress);
    if (Progress) Progress(0, StepCount(), text);
    AttachDatabase();
    struct Detach { TDM_Actual& m; ~Detach() { try { m.DetachDatabase(); } catch (...) {} } } detach{*this};
    engine::Database& db = Db();
    const engine::ParamList params = {{QStringLiteral("Date"), DateLimit.toString(QStringLiteral("yyyy-MM-dd"))},
                                      {QStringLiteral("Indx"), AccountIndex}};
    using engine::FieldDef;
    using engine::FieldType;
    Step(0);
    TablesOfYear.clear(); // the catalog read once for the whole run
    if (Has(QStringLiteral("PaKn")) && Has(QStringLiteral("ParaUhr")))
        db.SaveQueryResult(QStringLiteral("SELECT u.Doklad, u.RecId, u.ParaIndx, u.Indx, u.Cena FROM ParaUhr u "
                                          "JOIN PaKn p ON p.CisDokl = u.Doklad WHERE u.UhrTyp = 'A' AND p.Datum <= :Date"),
                           {params.first()}, QStringLiteral(":Temp:ParaUhrA"));
    // the movements summed per account: for the interval balances into ":Temp:ObratySum",
    // for the balances straight into the update
    const QString changes = Changes();
    Step(4);
    const QString sums = changes.isEmpty()
        ? QStringLiteral("SELECT '' AS Indx, 0 AS Castka WHERE 1 = 0")
        : QStringLiteral("SELECT Indx, SUM(castka) AS Castka FROM (") + changes +
              QStringLiteral(") AS m WHERE COALESCE(Indx, '') <> '' GROUP BY Indx") + ByBytes();
    if (SumsOnly) {
        engine::TableDef def;
        def.Name = QStringLiteral("ObratySum");
        def.Fields = {FieldDef(QStringLiteral("Indx"), FieldType::String, 5), FieldDef(QStringLiteral("Castka"), FieldType::Currency)};
        def.Indexes = {{QStringLiteral("ObratySumKey"), {QStringLiteral("Indx")}, false, false}}; // looked up per account
        (Engine ? *Engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp")).RenewTable(def);
        db.Exec(QStringLiteral("INSERT INTO :Temp:ObratySum (Indx, Castka) ") + sums, params);
        Step(6);
        return;
    }
    Step(6);
    // One statement writes every balance, so it is all or nothing by itself (the storage
    // undoes a statement that fails): outside a transaction it runs alone and writes no undo
    // records; inside the caller's transaction it is part of it, undone by its Rollback.
    UpdateBalances(db, params, sums);
    TBalanceNotice::Instance().Notify();
}

namespace {
// Only rows whose value changes are written: a rerun writes no page (and inside a
// transaction no undo record nor lock).
QString ActualChangedCondition(const QString& field, const QString& value)
{
    return QStringLiteral("%1 IS DISTINCT FROM (%2)").arg(field, value);
}
} // namespace

void TDM_Actual::UpdateBalances(engine::Database& db, const engine::ParamList& params, const QString& sums)
{
    // Stav_Akt x ReffRate / Rate to the ten-thousandth, ties to even; no rate gives 0
    const TCurrencyExchangeRate& rate = GetExchangeRate();
    qint64 num = 0, den = 1;
    if (!RateRatio(rate.ReffRate, rate.Rate, num, den)) num = 0;
    // with movements the opening balance (empty as 0) plus their sum, else the opening one;
    // both balances in one pass, each account's sum looked up once and its row by rowid
    const QString balance = QStringLiteral("COALESCE(COALESCE(k.Stav_Poc, 0) + s.Castka, k.Stav_Poc)");
    const QString all = AccountIndex == QLatin1String("%") ? QString() : QStringLiteral(" WHERE k.Indx LIKE :Indx");
    // (a rate of one to one is the same balance)
    const QString dual = num == 0 ? balance + QStringLiteral(" * 0")
        : num == den             ? balance
                                 : SqlDivRoundEven(balance + QStringLiteral(" * :KurzVztaznyKDualM"), QStringLiteral(":KurzKDualM"));
    const QString fresh = QStringLiteral("SELECT k.rowid AS r, %1 AS Stav, %2 AS Dual FROM KontaOzn k "
                                         "LEFT JOIN (%3) AS s ON s.Indx = k.Indx%4%5")
                              .arg(balance, dual, sums, ByBytes(), all);
    Step(9);
    db.Exec(QStringLiteral("UPDATE KontaOzn SET Stav_Akt = n.Stav, Dual_Stav_Akt = n.Dual FROM (") + fresh +
                QStringLiteral(") AS n WHERE KontaOzn.rowid = n.r AND (") +
                ActualChangedCondition(QStringLiteral("KontaOzn.Stav_Akt"), QStringLiteral("n.Stav")) +
                QStringLiteral(" OR ") +
                ActualChangedCondition(QStringLiteral("KontaOzn.Dual_Stav_Akt"), QStringLiteral("n.Dual")) +
                QStringLiteral(")"),
            {params.first(), params.last(), {QStringLiteral("KurzKDualM"), den}, {QStringLiteral("KurzVztaznyKDualM"), num}});
    Step(10);
}
