/*
 * Collects what the selected accounts were charged and credited in an interval and lays it out as
 * bill tables in the Temp database. Small builders make SQL text, the journal's methods join it
 * into one statement for each table, skipping sources the database lacks, and the journal's
 * Execute runs these statements or hands them to OnDataset. A separate module refreshes the
 * interval opening balances in KontaOzn. The two generators at the end drive these modules. The
 * selected accounts and their bill numbers come from CEKontaVyb in Temp, which has to be filled
 * beforehand.
 */
#include "accounts/activity/AccountJournal_DM.h"
#include "accounts/activity/ActivityTexts.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Settings.h"
#include "platform/engine/Engine.h"

namespace {
using engine::FieldDef;
using engine::FieldType;

// COALESCE turns NULL into an empty text first, so NULL and empty both count as not filled.
QString JournalFilled(const QString& field) { return QStringLiteral("COALESCE(%1, '') <> ''").arg(field); }
QString JournalTF(bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); }

// The bill of a movement: the selected account that is the transfer account of the account
// the movement names.
QString JournalBill(const QString& account)
{
    // Both joins are inner, so a movement drops out when its account is NULL or unknown, or when
    // the account in Prevod is not selected. If account A has B in Prevod, A's movements go on B's
    // bill; an account billed on its own needs its own Indx there.
    return QStringLiteral(" JOIN KontaOzn k ON k.Indx = %1 JOIN :Temp:CEKontaVyb v ON v.Indx = k.Prevod").arg(account);
}

// The pieces of one SELECT over flights or jumps. The texts are column names or expressions that
// go into the statement as they are, and they may use only aliases that From or JournalBill brings
// in. Vydej is the exception: a bare letter that gets its quotes in JournalFlightSql.
struct TJournalFlightLine {
    QString From, Account, Date, Condition, Doc, RecId, ChargeType, Vydej, Registration, Minutes, Rate, Share, Amount,
        TaxDocument, VatRate;
    bool IncomeOnly = false;
    bool FlightRule = false; // left out as an internal tax document unless asked for
};

QString JournalFlightSql(const TJournalFlightLine& l)
{
    // Both end days belong to the interval, and lines whose amount comes to zero are dropped.
    // Condition goes in brackets so that an OR inside it cannot loosen the other tests.
    QString where = QStringLiteral("%1 >= :DateFrom AND %1 <= :DateTo AND (%2) <> 0").arg(l.Date, l.Amount);
    if (!l.Condition.isEmpty()) where += QStringLiteral(" AND (%1)").arg(l.Condition);
    if (l.FlightRule) where += QStringLiteral(" AND (COALESCE(f.VDanDokl, 'F') <> 'T' OR :NonBilledFlights = 'T')");
    if (l.IncomeOnly) where += QStringLiteral(" AND :Income = 'T'");
    // The columns stand in the field order of FALetKn, because Execute inserts them by position.
    // The first arg call fills %1 to %9 and the second the rest, so a text given to the first must
    // not contain a % number itself, or the second would replace it.
    return QStringLiteral("SELECT v.Param1, %1, %2, %3, %4, '%5', %6, %7, %8, %9, %10, %11, %12 FROM %13%14 WHERE %15")
        .arg(l.Doc, l.RecId, l.ChargeType, l.Date, l.Vydej, l.Registration, l.Minutes, l.Rate, l.Share)
        .arg(l.Amount, l.TaxDocument, l.VatRate, l.From, JournalBill(l.Account), where);
}

// The aliases are fixed: u is the row with the account and its amount, d the document, and the
// caller's join has to define both. Rows of one document for the same account are added up, so 100
// and 50 make one line of 150. Rows with a zero or NULL price are dropped before the sum. The
// columns follow the field order of FAFinance.
QString JournalMoneySql(const QString& from, const QString& account, const QString& vydej, const QString& condition,
                        bool incomeOnly)
{
    QString where = QStringLiteral("d.Datum >= :DateFrom AND d.Datum <= :DateTo AND COALESCE(u.Cena, 0) <> 0 "
                                   "AND (COALESCE(d.MimoFakt, 'F') <> 'T' OR :NonBilledDocs = 'T')");
    if (!condition.isEmpty()) where += QStringLiteral(" AND (%1)").arg(condition);
    if (incomeOnly) where += QStringLiteral(" AND :Income = 'T'");
    // two rows of one document for accounts of one bill make one line
    return QStringLiteral("SELECT v.Param1, d.CisDokl, '%1', %2, d.Datum, d.Popis, SUM(u.Cena), d.Evidencni, d.MimoFakt, "
                          "d.SazbaDPH FROM %3%4 WHERE %5 GROUP BY v.Param1, d.CisDokl, %2, d.Datum, d.Popis, d.Evidencni, "
                          "d.MimoFakt, d.SazbaDPH")
        .arg(vydej, account, from, JournalBill(account), where);
}

// Drops the table left by an earlier run and creates it empty, so no old rows mix with new ones.
// An empty index list gives a table without an index.
void JournalReplace(engine::Database& temp, const QString& name, const QList<FieldDef>& fields, const QStringList& index)
{
    if (temp.TableExists(name)) temp.DeleteTable(name);
    engine::TableDef def;
    def.Name = name;
    def.Fields = fields;
    // not unique: two accounts of one bill may name the same document
    if (!index.isEmpty()) def.Indexes = {{QStringLiteral("Primary"), index, false, false}};
    temp.CreateTable(def);
}

engine::Engine& JournalEngine(engine::Engine* e) { return e ? *e : engine::Engine::Default(); }
} // namespace

// ---- interval opening balances ----

TDM_ActualForInterval::TDM_ActualForInterval(QObject* owner) : TDM_TransactionModule(owner) {}

// Sets Int_Stav_Poc to the stored opening balance plus the sums up to the day before DateFrom.
// With Stav_Poc 100 and a sum of -30 it becomes 70. Without a valid DateFrom there is nothing to
// add and Stav_Poc is taken as it is. An empty AccountIndex means all accounts.
void TDM_ActualForInterval::Execute()
{
    const QString text = QString::fromUtf8(SAccountStatesProgress);
    const bool start = DateFrom.isValid();
    if (Progress) Progress(0, start ? 2 : 1, text);
    const QString pattern = AccountIndex.isEmpty() ? QStringLiteral("%") : AccountIndex;
    if (start) {
        TDM_Actual sums;
        sums.Engine = Engine;
        sums.SumsOnly = true;
        sums.WriteSums = true;
        // For DateFrom 1 June the limit is 31 May, because the journal lists the movements of 1
        // June itself as lines and they must not be in the opening balance too.
        sums.SetDateLimit(DateFrom.addDays(-1));
        sums.SetAccountIndex(pattern);
        sums.Run();
        if (Progress) Progress(1, 1, text);
    }
    AttachDatabase();
    // Detaches on every way out, by return or by exception. Errors of the detach are swallowed,
    // since an exception leaving a destructor would end the program. It is declared after
    // AttachDatabase, so a failed attach is not followed by a detach.
    struct Detach { TDM_ActualForInterval& m; ~Detach() { try { m.DetachDatabase(); } catch (...) {} } } detach{*this};
    engine::Database& db = Db();
    // The subquery gives NULL for an account that has no row in ObratySum; COALESCE makes it 0,
    // since adding NULL would turn the whole balance into NULL.
    const QString sum = start ? QStringLiteral("COALESCE((SELECT s.Castka FROM :Temp:ObratySum s WHERE s.Indx = KontaOzn.Indx), 0)")
                              : QStringLiteral("0");
    // A transaction that is already running belongs to someone else, so it is neither committed
    // nor rolled back here; an error is just passed on to its owner.
    const bool own = !db.InTransaction();
    if (own) db.StartTransaction();
    try {
        db.Exec(QStringLiteral("UPDATE KontaOzn SET Int_Stav_Poc = COALESCE(Stav_Poc, 0) + %1, Int_Dat_Od = :DatOd, "
                               "Int_Dat_Do = :DatDo WHERE Indx LIKE :Indx")
                    .arg(sum),
                {{QStringLiteral("DatOd"), start ? QVariant(DateFrom) : QVariant()},
                 {QStringLiteral("DatDo"), DateTo.isValid() ? QVariant(DateTo) : QVariant()},
                 {QStringLiteral("Indx"), pattern}});
        if (own) db.Commit();
    } catch (...) {
        // A failing rollback is swallowed so that the caller gets the error that led to it.
        if (own) try { db.Rollback(); } catch (...) {}
        throw;
    }
    if (Progress) Progress(1, start ? 2 : 1, text);
}

// ---- the statements ----

TDM_AccountJournal::TDM_AccountJournal(QObject* owner) : TDM_TransactionModule(owner) {}

// An open end becomes a far-off date, so the statements can test both ends without special cases.
// Execute recognises the years 1000 and 3000 when it writes FADavka, so both places must change
// together.
void TDM_AccountJournal::SetInterval(const QDate& from, const QDate& to)
{
    DateFrom = from.isValid() ? from : QDate(1000, 1, 1);
    DateTo = to.isValid() ? to : QDate(3000, 1, 1);
}

// The statement builders ask this to decide which sources to use, so Execute attaches the database
// before it calls them.
bool TDM_AccountJournal::Has(const QString& table) const { return Db().TableExists(table); }

// Lets a statement name a column only when the table has it; a missing table gives false before
// its definition is asked for.
bool TDM_AccountJournal::HasField(const QString& table, const QString& field) const
{
    if (!Has(table)) return false;
    for (const FieldDef& f : Db().GetTableDef(table).Fields)
        if (f.Name.compare(field, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Progress gets 0 with the total number of steps at the start and 1 with the position reached
// afterwards, so the positions here run up to the 7 announced in Execute.
void TDM_AccountJournal::Step(int position)
{
    if (Progress) Progress(1, position, QString::fromUtf8(SJournalProgress));
}

// Gives a row for each selected account, with its bill number from Param1. The literal 1 is the
// DavkaID of the row Execute writes to FADavka. Without Lide, fifteen NULLs take the place of the
// fifteen person columns, so the SELECT still fits FAKonta; with it, the left join keeps accounts
// that have no person row.
QString TDM_AccountJournal::HeaderSql() const
{
    const bool persons = Has(QStringLiteral("Lide"));
    const QString person = persons ? QStringLiteral("l.Titul, l.Prijmeni, l.Jmeno, l.Byd_Ul, l.Byd_Mes, l.Psc, l.ICO, l.DIC, l.ROC, "
                                                    "l.EMail, l.MobilEMail, l.Mobil, l.Tel_Domu, l.Tel_Zam, l.Tel_Zam2")
                                   : QStringLiteral("NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                                                    "NULL, NULL, NULL");
    return QStringLiteral("SELECT v.Param1, k.Indx, k.Oznaceni, k.Stav_Akt, k.Stav_Poc, k.Int_Stav_Poc, k.Vytvoreno, k.Login, 1, %1 "
                          "FROM KontaOzn k JOIN :Temp:CEKontaVyb v ON v.Indx = k.Indx%2")
        .arg(person, persons ? QStringLiteral(" LEFT JOIN Lide l ON l.Indx = k.Indx") : QString());
}

// A flight can appear from two sides: with Vydej 'T' for those who pay and with 'F' for those who
// receive. The 'F' lines come only when Income is on. The result is empty when none of the source
// tables exists.
QString TDM_AccountJournal::FlightLinesSql() const
{
    QStringList parts;
    // The instructor's part counts only with a positive price and an account to receive it;
    // otherwise it is 0 and the money stays with the aircraft. The same expression is taken off
    // the aircraft's amount and listed as the instructor's line, so the two always agree.
    const auto instr = [](const QString& f) {
        return QStringLiteral("CASE WHEN %1.InstrCena > 0 AND %2 THEN %1.InstrCena ELSE 0 END").arg(f, JournalFilled(f + QStringLiteral(".IndxZaInstr")));
    };
    // Adds the lines of one flight book. Values common to its lines sit in l, and each kind of
    // line starts from a copy, so a change to l reaches them all.
    const auto book = [&](const QString& table, const QString& payers, const QString& notTow) {
        TJournalFlightLine l;
        l.From = table + QStringLiteral(" f");
        l.Date = QStringLiteral("f.Datum");
        l.Doc = QStringLiteral("f.CisDokl");
        l.RecId = QStringLiteral("1");
        l.Registration = QStringLiteral("f.Imatrikulace");
        l.Minutes = QStringLiteral("f.CasLetu");
        l.TaxDocument = QStringLiteral("f.VDanDokl");
        l.VatRate = QStringLiteral("f.SazbaDPH");
        l.FlightRule = true;
        l.Condition = notTow;
        // the aircraft: the price less the winch's and the instructor's parts
        TJournalFlightLine a = l;
        a.Account = QStringLiteral("f.Imatrikulace");
        a.ChargeType = QStringLiteral("1");
        a.Vydej = QStringLiteral("F");
        a.Rate = QStringLiteral("f.SazLetH");
        a.Share = QStringLiteral("100");
        a.IncomeOnly = true;
        const bool glider = table == QLatin1String("PlKn");
        const QString winch = JournalFilled(QStringLiteral("f.IndxZaNavijak")) + QStringLiteral(" AND COALESCE(f.ZpusVzlet, '') = 'N'");
        // For a PlKn flight with Cena 1000, NavijakCena 150 and InstrCena 200, both accounts
        // filled and ZpusVzlet 'N', the aircraft gets 1000 - 150 - 200 = 650. With another
        // ZpusVzlet nothing is taken off for the winch and it gets 800.
        a.Amount = QStringLiteral("COALESCE(f.Cena, 0)") +
                   (glider ? QStringLiteral(" - CASE WHEN %1 THEN COALESCE(f.NavijakCena, 0) ELSE 0 END").arg(winch) : QString()) +
                   QStringLiteral(" - ") + instr(QStringLiteral("f"));
        parts << JournalFlightSql(a);
        if (glider) {
            // The winch line needs exactly the condition under which its part was taken off the
            // aircraft, or the parts would no longer add up to the price. It can replace the
            // copied condition because that one is empty for PlKn.
            TJournalFlightLine w = a;
            w.Account = QStringLiteral("f.IndxZaNavijak");
            w.Rate = QStringLiteral("f.SazNavijak");
            w.Amount = QStringLiteral("COALESCE(f.NavijakCena, 0)");
            w.Condition = winch;
            parts << JournalFlightSql(w);
        }
        // Copied from the aircraft line, so the same flights and the same Income rule apply. A
        // flight without an instructor part has amount 0 here and is dropped by the zero test in
        // JournalFlightSql.
        TJournalFlightLine i = a;
        i.Account = QStringLiteral("f.IndxZaInstr");
        i.ChargeType = QStringLiteral("2");
        i.Rate = QStringLiteral("f.SazInstrHod");
        i.Amount = instr(QStringLiteral("f"));
        parts << JournalFlightSql(i);
        if (Has(payers)) {
            // Starts from l and not from the aircraft line, so it does not depend on Income. Each
            // payer row gives its own line with its own share and price.
            TJournalFlightLine p = l;
            p.From = payers + QStringLiteral(" u JOIN ") + table + QStringLiteral(" f ON f.CisDokl = u.Doklad");
            p.Account = QStringLiteral("u.Indx");
            p.ChargeType = QStringLiteral("1");
            p.Vydej = QStringLiteral("T");
            p.Rate = QStringLiteral("f.SazLetH");
            p.Share = QStringLiteral("u.Podil");
            p.Amount = QStringLiteral("COALESCE(u.Cena, 0)");
            parts << JournalFlightSql(p);
        }
    };
    // A flight that a Vysadek row ties to a PaKn document is left out here, for its payers as well
    // as for its aircraft; drops have their own lines in the PaKn branch. Without a Vysadek table
    // no flight is held back.
    if (Has(QStringLiteral("MoKn")))
        book(QStringLiteral("MoKn"), QStringLiteral("MoUhr"),
             Has(QStringLiteral("Vysadek")) ? QStringLiteral("NOT EXISTS (SELECT 1 FROM Vysadek x WHERE x.CisDoklMoKn = f.CisDokl AND ") +
                                                  JournalFilled(QStringLiteral("x.CisDoklPaKn")) + QStringLiteral(")")
                                            : QString());
    if (Has(QStringLiteral("PlKn"))) book(QStringLiteral("PlKn"), QStringLiteral("PlUhr"), QString());
    if (Has(QStringLiteral("PaKn")) && Has(QStringLiteral("Para")) && Has(QStringLiteral("ParaUhr"))) {
        // A column the Para table lacks is replaced by a constant, so the SELECT keeps its number
        // of columns.
        const auto col = [&](const QString& field, const QString& fallback) {
            return HasField(QStringLiteral("Para"), field) ? QStringLiteral("j.") + field : fallback;
        };
        const QString payers = QStringLiteral("ParaUhr u JOIN Para j ON j.Doklad = u.Doklad AND j.RecID = u.RecId "
                                              "JOIN PaKn p ON p.CisDokl = j.Doklad");
        // FlightRule stays off in this branch: its test reads f.VDanDokl, while the joins here use
        // the aliases u, j and p.
        TJournalFlightLine l;
        l.Date = QStringLiteral("p.Datum");
        l.Doc = QStringLiteral("j.Doklad");
        l.RecId = QStringLiteral("j.RecID");
        l.Registration = QStringLiteral("p.Imatrikulace");
        l.TaxDocument = col(QStringLiteral("VDanDokl"), QStringLiteral("NULL"));
        l.VatRate = col(QStringLiteral("SazbaDPH"), QStringLiteral("NULL"));
        l.Minutes = QStringLiteral("0");
        l.Rate = QStringLiteral("0");
        l.Share = QStringLiteral("100");
        // the fee of the jump: the 'A' payers, else the 'P' payers; the one who takes it
        TJournalFlightLine fee = l;
        fee.From = JumpSharedPayersSql(payers);
        fee.Account = QStringLiteral("u.Indx");
        fee.Vydej = QStringLiteral("T");
        fee.Amount = JumpSharePartSql();
        fee.ChargeType = QStringLiteral("1");
        fee.Condition = QStringLiteral("u.UhrTyp = 'A'");
        parts << JournalFlightSql(fee);
        // The 'P' payers count only when the jump has no 'A' row: with one 'A' and two 'P' rows,
        // only the 'A' row can make a line. ParaUhrA holds just the rows of the interval, which is
        // enough because these lines are limited to the same dates.
        fee.ChargeType = QStringLiteral("2");
        fee.Condition = QStringLiteral("u.UhrTyp = 'P' AND NOT EXISTS (SELECT 1 FROM :Temp:ParaUhrA a WHERE a.Doklad = u.Doklad "
                                       "AND a.RecId = u.RecId)");
        parts << JournalFlightSql(fee);
        TJournalFlightLine taker = l;
        // Reads Para without its payer rows, so the amount is not repeated when several people pay
        // the fee. A jump with NULL in IndxZaSesk matches no account and gives no line.
        taker.From = QStringLiteral("Para j JOIN PaKn p ON p.CisDokl = j.Doklad");
        taker.Account = QStringLiteral("j.IndxZaSesk");
        taker.ChargeType = QStringLiteral("3");
        taker.Vydej = QStringLiteral("F");
        taker.Amount = QStringLiteral("COALESCE(j.ZaSesk, 0)");
        taker.IncomeOnly = true;
        parts << JournalFlightSql(taker);
        // the drop's flight: the payer rows, to the drop's aircraft
        TJournalFlightLine ride = l;
        ride.From = payers;
        // Whole-number arithmetic that rounds to the nearest minute: Koef is scaled to
        // thousandths, and the 500 added before the division rounds halves up. With CasLetu 25 and
        // Koef 0.5 this is (25 * 500 + 500) / 1000 = 13.
        ride.Minutes = HasField(QStringLiteral("PaKn"), QStringLiteral("CasLetu")) && HasField(QStringLiteral("Para"), QStringLiteral("Koef"))
                           ? QStringLiteral("((COALESCE(p.CasLetu, 0) * CAST(ROUND(COALESCE(j.Koef, 0) * 1000) AS INTEGER) + 500) / 1000)")
                           : QStringLiteral("0");
        ride.Rate = col(QStringLiteral("SazLetH"), QStringLiteral("0"));
        ride.Share = QStringLiteral("u.Podil");
        ride.Amount = QStringLiteral("COALESCE(u.Cena, 0)");
        ride.Account = QStringLiteral("u.Indx");
        ride.ChargeType = QStringLiteral("4");
        ride.Vydej = QStringLiteral("T");
        parts << JournalFlightSql(ride);
        // The same payer rows again, now credited to the aircraft: three payers give it three
        // lines that add up to what they pay. IncomeOnly is set only now, after the payers' own
        // line has been added, so that line stays independent of Income.
        ride.Account = QStringLiteral("p.Imatrikulace");
        ride.ChargeType = QStringLiteral("5");
        ride.Vydej = QStringLiteral("F");
        ride.IncomeOnly = true;
        parts << JournalFlightSql(ride);
    }
    // UNION ALL keeps lines that are alike in all columns, such as two equal payer rows on one
    // bill; a plain UNION would merge them and lose an amount.
    return parts.join(QStringLiteral(" UNION ALL "));
}

// In VnejPohB and VnejPohP the document's Vyber sets the direction: 'T' gives Vydej 'T', and
// anything else, NULL included, gives 'F'. The two conditions exclude each other, so a row is not
// listed in both directions. In FinEv the table decides instead: Platci gives 'T' and Prijemci
// gives 'F'.
QString TDM_AccountJournal::FinanceLinesSql() const
{
    QStringList parts;
    for (const auto& [book, items] : {std::pair{"VnejPohB", "PodB"}, std::pair{"VnejPohP", "PodP"}}) {
        const QString b = QString::fromLatin1(book), i = QString::fromLatin1(items);
        if (!Has(b) || !Has(i)) continue;
        const QString from = i + QStringLiteral(" u JOIN ") + b + QStringLiteral(" d ON d.CisDokl = u.Doklad");
        parts << JournalMoneySql(from, QStringLiteral("u.Indx"), QStringLiteral("T"), QStringLiteral("d.Vyber = 'T'"), false)
              << JournalMoneySql(from, QStringLiteral("u.Indx"), QStringLiteral("F"), QStringLiteral("COALESCE(d.Vyber, 'F') <> 'T'"), true);
    }
    if (Has(QStringLiteral("FinEv"))) {
        if (Has(QStringLiteral("Platci")))
            parts << JournalMoneySql(QStringLiteral("Platci u JOIN FinEv d ON d.CisDokl = u.Doklad"), QStringLiteral("u.Indx"),
                                     QStringLiteral("T"), QString(), false);
        if (Has(QStringLiteral("Prijemci")))
            parts << JournalMoneySql(QStringLiteral("Prijemci u JOIN FinEv d ON d.CisDokl = u.Doklad"), QStringLiteral("u.Indx"),
                                     QStringLiteral("F"), QString(), true);
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// A movement of type 'SV' names two accounts and can give two lines: KontoKredit with Vydej 'F',
// which needs Income, and KontoDebet with 'T'. If only one of the accounts belongs to a selected
// bill, JournalBill drops just the other line. The columns follow the field order of FASKPohyb.
QString TDM_AccountJournal::StockLinesSql() const
{
    if (!Has(QStringLiteral("SKPohyb"))) return {};
    const bool supplies = Has(QStringLiteral("SkZasoba"));
    const QString name = supplies ? QStringLiteral("z.Nazev") : QStringLiteral("NULL");
    // The left join keeps a movement whose item has no row in SkZasoba; its name is then NULL.
    const QString join = supplies ? QStringLiteral(" LEFT JOIN SkZasoba z ON z.ZasID = s.ZasID AND z.ZasVytvoreno = s.ZasVytvoreno")
                                  : QString();
    const auto part = [&](const QString& account, const QString& vydej, bool incomeOnly) {
        return QStringLiteral("SELECT v.Param1, s.CisDokl, '%1', s.Datum, %2, s.Mnozstvi, s.CenaJedn, s.Cena, s.Evidencni, "
                              "s.MimoFakt, s.SazbaDPH FROM SKPohyb s%3%4 WHERE s.Typ = 'SV' AND COALESCE(s.Cena, 0) <> 0 "
                              "AND s.Datum >= :DateFrom AND s.Datum <= :DateTo "
                              "AND (COALESCE(s.MimoFakt, 'F') <> 'T' OR :NonBilledDocs = 'T')%5")
            .arg(vydej, name, join, JournalBill(account), incomeOnly ? QStringLiteral(" AND :Income = 'T'") : QString());
    };
    return part(QStringLiteral("s.KontoKredit"), QStringLiteral("F"), true) + QStringLiteral(" UNION ALL ") +
           part(QStringLiteral("s.KontoDebet"), QStringLiteral("T"), false);
}

// The generators call this before the journal runs, and the journal then only empties the table.
void TDM_AccountJournal::CreateBatchTable(engine::Database& temp)
{
    JournalReplace(temp, QStringLiteral("FADavka"),
                   {FieldDef(QStringLiteral("DavkaID"), FieldType::Integer), FieldDef(QStringLiteral("DodavatelID"), FieldType::Integer),
                    FieldDef(QStringLiteral("IntZacatek"), FieldType::Date), FieldDef(QStringLiteral("IntKonec"), FieldType::Date),
                    FieldDef(QStringLiteral("TextPredCenami"), FieldType::Memo, 120),
                    FieldDef(QStringLiteral("TextZaCenami"), FieldType::Memo, 120),
                    FieldDef(QStringLiteral("DatVystaveni"), FieldType::Date), FieldDef(QStringLiteral("DatSplatnosti"), FieldType::Date),
                    FieldDef(QStringLiteral("DatZdanitPlneni"), FieldType::Date)},
                   {});
}

// The table starts out empty; TDM_BillGenerator adds the supplier's row.
void TDM_AccountJournal::CreateSupplierTable(engine::Database& temp)
{
    JournalReplace(temp, QStringLiteral("CEOsoby"),
                   {FieldDef(QStringLiteral("OsobaID"), FieldType::Integer), FieldDef(QStringLiteral("Titul"), FieldType::String, 8),
                    FieldDef(QStringLiteral("Prijmeni"), FieldType::String, 20), FieldDef(QStringLiteral("Jmeno"), FieldType::String, 12),
                    FieldDef(QStringLiteral("Organizace"), FieldType::String, 50), FieldDef(QStringLiteral("Byd_Ul"), FieldType::String, 20),
                    FieldDef(QStringLiteral("Byd_Mes"), FieldType::String, 25), FieldDef(QStringLiteral("PSC"), FieldType::String, 6),
                    FieldDef(QStringLiteral("ICO"), FieldType::String, 8), FieldDef(QStringLiteral("DIC"), FieldType::String, 12)},
                   {QStringLiteral("OsobaID")});
}

// The order matters: ParaUhrA comes first because the flight statement reads it, and the sums by
// VAT rate come after the line tables they add up. With OnDataset set, the header and line
// statements are handed out and not run, while ParaUhrA and FADavka are still made.
void TDM_AccountJournal::Execute()
{
    if (Progress) Progress(0, 7, QString::fromUtf8(SJournalProgress));
    AttachDatabase();
    struct Detach { TDM_AccountJournal& m; ~Detach() { try { m.DetachDatabase(); } catch (...) {} } } detach{*this};
    engine::Database& db = Db();
    engine::Database& temp = JournalEngine(Engine).GetDatabase(QStringLiteral("Temp"));
    // The switches go in as 'T' or 'F' because the statements compare them with 'T', just like the
    // flag columns.
    const engine::ParamList params = {{QStringLiteral("DateFrom"), DateFrom.toString(QStringLiteral("yyyy-MM-dd"))},
                                      {QStringLiteral("DateTo"), DateTo.toString(QStringLiteral("yyyy-MM-dd"))},
                                      {QStringLiteral("NonBilledDocs"), JournalTF(NonBilledDocuments)},
                                      {QStringLiteral("NonBilledFlights"), JournalTF(NonBilledFlights)},
                                      {QStringLiteral("Income"), JournalTF(Income)}};
    // each statement gets the parameters it names
    const auto used = [&](const QString& sql) {
        engine::ParamList out;
        const QStringList names = db.ParamNames(sql);
        for (const engine::Param& p : params)
            if (names.contains(p.Name, Qt::CaseInsensitive)) out << p;
        return out;
    };
    // The SELECT must give its values in the order of the fields, since the INSERT matches them by
    // position and not by name. An empty statement, as when no source table exists, still leaves
    // an empty table for later steps to read. OnDataset is called in that case too, with an empty
    // text and no parameters.
    const auto fill = [&](const QString& name, const QList<FieldDef>& fields, const QStringList& index, const QString& sql) {
        if (OnDataset) {
            OnDataset(sql, sql.isEmpty() ? engine::ParamList() : used(sql), name, fields);
            return;
        }
        JournalReplace(temp, name, fields, index);
        if (sql.isEmpty()) return;
        QStringList columns;
        for (const FieldDef& f : fields) columns << f.Name;
        db.Exec(QStringLiteral("INSERT INTO :Temp:%1 (%2) ").arg(name, columns.join(QStringLiteral(", "))) + sql, used(sql));
    };
    Step(0);
    if (Has(QStringLiteral("PaKn")) && Has(QStringLiteral("ParaUhr"))) {
        // Needed with OnDataset as well, because the statement handed out for FALetKn refers to
        // this table.
        JournalReplace(temp, QStringLiteral("ParaUhrA"),
                       {FieldDef(QStringLiteral("Doklad"), FieldType::String, 10), FieldDef(QStringLiteral("RecId"), FieldType::Integer),
                        FieldDef(QStringLiteral("ParaIndx"), FieldType::String, 5), FieldDef(QStringLiteral("Indx"), FieldType::String, 5),
                        FieldDef(QStringLiteral("Cena"), FieldType::Currency)},
                       {});
        const QString sql = QStringLiteral("SELECT u.Doklad, u.RecId, u.ParaIndx, u.Indx, u.Cena FROM ParaUhr u JOIN PaKn p ON "
                                           "p.CisDokl = u.Doklad WHERE u.UhrTyp = 'A' AND p.Datum >= :DateFrom AND p.Datum <= :DateTo");
        db.Exec(QStringLiteral("INSERT INTO :Temp:ParaUhrA (Doklad, RecId, ParaIndx, Indx, Cena) ") + sql, used(sql));
    }
    Step(1);
    const auto S = [](const char* n, int size) { return FieldDef(QString::fromLatin1(n), FieldType::String, size); };
    const auto T = [](const char* n, FieldType t) { return FieldDef(QString::fromLatin1(n), t); };
    const QString bill = QStringLiteral("Cislo_Faktury");
    fill(QStringLiteral("FAKonta"),
         {S("Cislo_Faktury", 10), S("Indx", 5), S("Oznaceni", 20), T("Stav_Akt", FieldType::Currency), T("Stav_Poc", FieldType::Currency),
          T("Int_Stav_Poc", FieldType::Currency), T("Vytvoreno", FieldType::Integer), S("Login", 30), T("DavkaID", FieldType::Integer),
          S("Titul", 8), S("Prijmeni", 20), S("Jmeno", 12), S("Byd_Ul", 20), S("Byd_Mes", 25), S("PSC", 5), S("ICO", 10), S("DIC", 12),
          S("ROC", 11), S("Email", 40), S("MobilEmail", 40), S("Mobil", 14), S("Tel_Domu", 14), S("Tel_Zam", 14), S("Tel_Zam2", 14)},
         {bill}, HeaderSql());
    Step(2);
    fill(QStringLiteral("FALetKn"),
         {S("Cislo_Faktury", 10), S("Cislo_dokladu", 10), T("RecID", FieldType::Integer), T("Charge_Type", FieldType::Integer),
          T("Datum", FieldType::Date), S("Vydej", 1), S("Imatrikulace", 5), T("Cas_letu", FieldType::Integer),
          T("Sazba", FieldType::Currency), T("Podil", FieldType::Float), T("Castka", FieldType::Currency),
          T("VDanDokl", FieldType::Boolean), T("SazbaDPH", FieldType::SmallInt)},
         {bill, QStringLiteral("Cislo_dokladu"), QStringLiteral("RecID"), QStringLiteral("Charge_Type")}, FlightLinesSql());
    Step(3);
    fill(QStringLiteral("FAFinance"),
         {S("Cislo_Faktury", 10), S("Cislo_dokladu", 10), S("Vydej", 1), S("Indx", 5), T("Datum", FieldType::Date), S("Popis", 50),
          T("Castka", FieldType::Currency), S("Evid_poh_mimo_DPH", 1), S("MimoFakt", 1), T("SazbaDPH", FieldType::SmallInt)},
         {bill, QStringLiteral("Cislo_dokladu"), QStringLiteral("Vydej"), QStringLiteral("Indx")}, FinanceLinesSql());
    Step(4);
    fill(QStringLiteral("FASKPohyb"),
         {S("Cislo_Faktury", 10), S("Cislo_dokladu", 10), S("Vydej", 1), T("Datum", FieldType::Date), S("Zasoba", 25),
          T("Mnozstvi", FieldType::Bcd), T("Jedn_cena", FieldType::Currency), T("Castka", FieldType::Currency), S("Evidencni", 1),
          S("MimoFakt", 1), T("SazbaDPH", FieldType::SmallInt)},
         {bill, QStringLiteral("Cislo_dokladu"), QStringLiteral("Vydej")}, StockLinesSql());
    Step(5);
    // With OnDataset the three line tables are not filled here, so there is nothing to add up.
    // Each of them is summed on its own, so a bill can have up to three rows for one rate: flights
    // and finance both at the same rate give two.
    if (!OnDataset) {
        JournalReplace(temp, QStringLiteral("FADPHSesk"),
                       {S("Cislo_Faktury", 10), T("SazbaDPH", FieldType::SmallInt), T("Cena_s_DPH", FieldType::Currency)}, {bill});
        temp.Exec(QStringLiteral("INSERT INTO FADPHSesk (Cislo_Faktury, SazbaDPH, Cena_s_DPH) SELECT Cislo_Faktury, SazbaDPH, "
                                 "SUM(Castka) FROM FALetKn GROUP BY Cislo_Faktury, SazbaDPH UNION ALL SELECT Cislo_Faktury, "
                                 "SazbaDPH, SUM(Castka) FROM FAFinance GROUP BY Cislo_Faktury, SazbaDPH UNION ALL SELECT "
                                 "Cislo_Faktury, SazbaDPH, SUM(Castka) FROM FASKPohyb GROUP BY Cislo_Faktury, SazbaDPH"));
    }
    Step(6);
    // A table made by a generator is kept and only its rows go; the DELETE also removes the batch
    // of an earlier run, so one row remains after the INSERT.
    if (!temp.TableExists(QStringLiteral("FADavka"))) CreateBatchTable(temp);
    temp.Exec(QStringLiteral("DELETE FROM FADavka"));
    // DavkaID 1 is the value HeaderSql gives each account row. An interval end in the year 1000 or
    // 3000 means open and is stored as NULL.
    temp.Exec(QStringLiteral("INSERT INTO FADavka (DavkaID, IntZacatek, IntKonec, TextPredCenami, TextZaCenami) "
                             "VALUES (1, :Od, :Do, :Pred, :Za)"),
              {{QStringLiteral("Od"), DateFrom.year() > 1000 ? QVariant(DateFrom) : QVariant()},
               {QStringLiteral("Do"), DateTo.year() < 3000 ? QVariant(DateTo) : QVariant()},
               {QStringLiteral("Pred"), TextBefore.join(QLatin1Char('\n'))},
               {QStringLiteral("Za"), TextAfter.join(QLatin1Char('\n'))}});
    Step(7);
}

// ---- generators ----

TDM_ActivityGenerator::TDM_ActivityGenerator(QObject* owner) : QObject(owner) {}

// The opening balances have to be written before the journal runs, because its header copies
// Int_Stav_Poc from KontaOzn. Both get the same interval, so the balance fits the lines that
// follow it. Nothing is held back here: internal documents, internal flights and income are all
// switched on.
void TDM_ActivityGenerator::Extract()
{
    engine::Engine& e = JournalEngine(Engine);
    engine::Database& temp = e.GetDatabase(QStringLiteral("Temp"));
    TDM_AccountJournal::CreateSupplierTable(temp);
    TDM_AccountJournal::CreateBatchTable(temp);
    // With exactly one selected account, MIN(Indx) is that account and only its balance is
    // refreshed. With none or several, the pattern "%" refreshes all accounts.
    QString single = QStringLiteral("%");
    if (temp.TableExists(QStringLiteral("CEKontaVyb"))) {
        engine::Cursor c = temp.Query(QStringLiteral("SELECT MIN(Indx), COUNT(*) FROM CEKontaVyb"));
        if (c.Next() && c.Int(1) == 1) single = c.Text(0);
    }
    TDM_ActualForInterval opening;
    opening.Engine = Engine;
    opening.SetPrivateDatabase(true);
    opening.DateFrom = DateFrom;
    opening.DateTo = DateTo;
    opening.AccountIndex = single;
    opening.Progress = Progress;
    opening.Execute();
    TDM_AccountJournal journal;
    journal.Engine = Engine;
    journal.SetInterval(DateFrom, DateTo);
    journal.NonBilledDocuments = journal.NonBilledFlights = journal.Income = true;
    journal.OnDataset = OnDataset;
    journal.Progress = Progress;
    journal.Execute();
}

TDM_BillGenerator::TDM_BillGenerator(QObject* owner) : QObject(owner) {}

// Runs the journal with the caller's choices and then completes the batch row and the supplier. It
// does not refresh the opening balances, so the header shows the Int_Stav_Poc that KontaOzn holds
// at that moment.
void TDM_BillGenerator::Execute()
{
    engine::Engine& e = JournalEngine(Engine);
    engine::Database& temp = e.GetDatabase(QStringLiteral("Temp"));
    TDM_AccountJournal::CreateBatchTable(temp);
    TDM_AccountJournal journal;
    journal.Engine = Engine;
    journal.SetInterval(DateFrom, DateTo);
    journal.NonBilledDocuments = NonBilledDocuments;
    journal.NonBilledFlights = NonBilledFlights;
    journal.Income = Income;
    journal.TextBefore = TextBefore;
    journal.TextAfter = TextAfter;
    journal.Progress = Progress;
    journal.Execute();
    const QString text = QString::fromUtf8(SJournalProgress);
    if (Progress) Progress(0, 2, text);
    // This has to follow the journal, which deletes and rewrites the row in FADavka; dates set
    // earlier would be lost. A date that is not valid is stored as NULL.
    temp.Exec(QStringLiteral("UPDATE FADavka SET DatVystaveni = :V, DatSplatnosti = :S, DatZdanitPlneni = :Z WHERE DavkaID = 1"),
              {{QStringLiteral("V"), IssueDate.isValid() ? QVariant(IssueDate) : QVariant()},
               {QStringLiteral("S"), DueDate.isValid() ? QVariant(DueDate) : QVariant()},
               {QStringLiteral("Z"), TaxableSupplyDate.isValid() ? QVariant(TaxableSupplyDate) : QVariant()}});
    if (Progress) Progress(1, 1, text);
    QStringList v;
    // The callback must give its values in the order used for the settings: organisation, street,
    // city, post code, ICO, DIC. A shorter list is filled up with empty texts, so the indexes 0 to
    // 5 below exist.
    if (SupplierValues) {
        v = SupplierValues();
    } else {
        TMainSettings s;
        v = {s.GetOrganization(), s.GetStreet(), s.GetCity(), s.GetPostCode(), s.GetCompRegisterID(), s.GetTaxRegisterID()};
    }
    while (v.size() < 6) v << QString();
    // the post code without its blank: "123 45" -> "12345"
    const QString psc = v[3].left(3) + v[3].mid(4, 2);
    // Creating the table anew removes the supplier of an earlier run. The texts are cut to the
    // field widths of CEOsoby, such as 50 characters for Organizace and 20 for Byd_Ul, so the two
    // must change together.
    TDM_AccountJournal::CreateSupplierTable(temp);
    temp.Exec(QStringLiteral("INSERT INTO CEOsoby (OsobaID, Organizace, Byd_Ul, Byd_Mes, PSC, ICO, DIC) "
                             "VALUES (1, :O, :U, :M, :P, :I, :D)"),
              {{QStringLiteral("O"), v[0].left(50)}, {QStringLiteral("U"), v[1].left(20)}, {QStringLiteral("M"), v[2].left(25)},
               {QStringLiteral("P"), psc}, {QStringLiteral("I"), v[4].left(8)}, {QStringLiteral("D"), v[5].left(12)}});
    if (Progress) Progress(1, 2, text);
}
