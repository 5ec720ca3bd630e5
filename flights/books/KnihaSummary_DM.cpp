/*
 * Condenses a flight book by merging neighbouring flights that agree in crew, aircraft, places and
 * task into single rows of a Temp table. A caller first chooses the source, either
 * AssignBookQuery, optionally narrowed by SetKeyFilter, or SetSelectionOnly, and then calls
 * Execute. Execute recreates the table, takes the sorted flights from ReadFlights and walks them
 * once, letting CanMerge decide whether the next flight extends the open run. The sort order is
 * essential, since a run can only grow by the flight directly after it.
 */
#include "flights/books/KnihaSummary_DM.h"
#include "flights/common/BatchRows.h"
#include "core/Konstanty.h"
#include "framework/Waiting_f.h"
#include "platform/data/DataSet.h"
#include "platform/engine/Engine.h"
#include <algorithm>
#include <cmath>

namespace {
// Temp table holding the document numbers to read; StoreKeys fills it and ReadFlights joins the
// book to it.
const char* const SummaryKeyTable = "KnSumVyb";

// The book's columns in the order the reader takes them.
QString SummaryBookColumns(bool glider)
{
    // ReadFlights takes these columns by position. It puts the account in front as column 0, so
    // CisDokl is 1 and PocetKM is 22, and from 23 on the two books differ. A column added or moved
    // here means renumbering there.
    return QStringLiteral("K.CisDokl, K.Datum, K.MistVzletu, K.CasStartu, K.MistPrist, K.Imatrikulace, K.CasPrist, "
                          "K.CasLetu, K.Clen1, K.Clen2, K.PilotMod, K.PocStartu, K.NocniLet, K.NocniDoba, K.AkrobLet, "
                          "K.AkrobDoba, K.Pristroje, K.PristrojeDoba, K.Trat, K.Ukol, K.Poznamka, K.PocetKM, ") +
           (glider ? QStringLiteral("K.ZpusVzlet") : QStringLiteral("K.Vicepilotni, K.IFR, K.IFRDoba"));
}

std::optional<int> SummaryOptInt(const engine::Cursor& c, int i)
{
    // Null is kept apart from 0, because 0 is a real value: midnight for a time in minutes, or
    // pilot function 0.
    if (c.IsNull(i)) return std::nullopt;
    return int(c.Int(i));
}

// Surrounding blanks are ignored, so values padded to different lengths still match, and an empty
// text equals one of blanks. Letter case does count.
bool SummarySameText(const QString& a, const QString& b) { return a.trimmed() == b.trimmed(); }
} // namespace

TDM_KnihaSummary::TDM_KnihaSummary(QObject* owner, bool glider)
    : QObject(owner), Glider(glider), TableName(glider ? QStringLiteral("PlKnSest") : QStringLiteral("MoKnSest"))
{
}

engine::Database& TDM_KnihaSummary::Db() const
{
    // Looked up on each call, so Engine and DatabaseName may still be set after construction, as
    // the report's Build does.
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(DatabaseName);
}

engine::Database& TDM_KnihaSummary::Temp() const
{
    // Temp has to come from the same engine as Db(), since the query in ReadFlights runs on Db()
    // and joins tables of :Temp:.
    return (Engine ? *Engine : engine::Engine::Default()).GetDatabase(QStringLiteral("Temp"));
}

void TDM_KnihaSummary::AssignBookQuery(TDataSet& list)
{
    FromList = true;
    Selection = false;
    QStringList all;
    // A closed or empty list leaves no keys. As FromList is set, the join in ReadFlights then
    // finds no flight, rather than falling back to the whole book.
    if (list.Active() && !list.IsEmpty()) {
        list.DisableControls();
        const TBookmark here = list.GetBookmark();
        // Puts the list back on its row and re-enables its controls on every way out of the block,
        // including an exception in the loop. The destructor swallows a failed GotoBookmark, as an
        // exception leaving it would end the program.
        struct R { TDataSet& d; TBookmark b; ~R() { try { d.GotoBookmark(b); } catch (...) {} d.EnableControls(); } } back{list, here};
        TField& number = list.FieldByName(QStringLiteral("Cislo_dokladu"));
        for (list.First(); !list.Eof(); list.Next()) all << number.AsString();
    }
    Keys = all;
}

void TDM_KnihaSummary::SetKeyFilter(const QStringList& keys)
{
    // No keys means no restriction. Otherwise the list is intersected: with Keys A, B, C and
    // chosen C, A, X the result is A, C. It works on what AssignBookQuery stored, so it has to be
    // called after it.
    if (keys.isEmpty()) return;
    const QSet<QString> chosen(keys.begin(), keys.end());
    QStringList kept;
    for (const QString& k : std::as_const(Keys))
        if (chosen.contains(k)) kept << k;
    Keys = kept;
}

void TDM_KnihaSummary::SetSelectionOnly()
{
    Selection = true;
    FromList = false;
}

void TDM_KnihaSummary::StoreKeys(const QStringList& keys)
{
    engine::Database& temp = Temp();
    const QString name = QString::fromLatin1(SummaryKeyTable);
    // A table left from an earlier run would still hold that run's keys, and creating it again
    // under the same name needs it gone.
    if (temp.TableExists(name)) temp.DeleteTable(name);
    engine::TableDef def;
    def.Name = name;
    def.Fields = {engine::FieldDef(QStringLiteral("CisDokl"), engine::FieldType::String, 10)};
    temp.CreateTable(def);
    std::vector<QVariantList> rows;
    rows.reserve(size_t(keys.size()));
    for (const QString& k : keys) rows.push_back({k});
    InsertRowsInBatches(temp, name, {QStringLiteral("CisDokl")}, rows);
}

std::vector<TSummaryFlight> TDM_KnihaSummary::ReadFlights()
{
    const QString book = Glider ? QStringLiteral("PlKn") : QStringLiteral("MoKn");
    // Without a selection an empty literal fills column 0, so the other columns keep their
    // positions in both modes.
    QString sql = QStringLiteral("SELECT ") + (Selection ? QStringLiteral("S.Indx, ") : QStringLiteral("'', ")) +
                  SummaryBookColumns(Glider) + QStringLiteral(" FROM ") + book + QStringLiteral(" K");
    // A flight is returned once for each selected account that matches, so two selected members
    // who flew together yield two rows with different Indx. Member 2 counts only with PilotMod
    // above 0; a null PilotMod fails that test too.
    if (Selection)
        sql += QStringLiteral(" INNER JOIN :Temp:CEKontaVyb S ON (S.Indx = K.Clen1 OR (S.Indx = K.Clen2 AND K.PilotMod > 0))");
    else if (FromList) {
        StoreKeys(Keys);
        sql += QStringLiteral(" INNER JOIN :Temp:%1 V ON (V.CisDokl = K.CisDokl)").arg(QString::fromLatin1(SummaryKeyTable));
    }
    std::vector<TSummaryFlight> out;
    engine::Cursor c = Db().Query(sql);
    while (c.Next()) {
        TSummaryFlight f;
        f.Indx = c.Text(0).trimmed();
        f.CisDokl = c.Text(1);
        f.Datum = c.Date(2);
        f.MistVzletu = c.Text(3);
        f.CasStartu = SummaryOptInt(c, 4);
        f.MistPrist = c.Text(5);
        f.Imatrikulace = c.Text(6);
        f.CasPrist = SummaryOptInt(c, 7);
        f.CasLetu = int(c.Int(8));
        f.Clen1 = c.Text(9);
        f.Clen2 = c.Text(10);
        f.PilotMod = SummaryOptInt(c, 11);
        f.PocStartu = int(c.Int(12));
        f.NocniLet = c.Bool(13);
        f.NocniDoba = int(c.Int(14));
        f.AkrobLet = c.Bool(15);
        f.AkrobDoba = int(c.Int(16));
        f.Pristroje = c.Bool(17);
        f.PristrojeDoba = int(c.Int(18));
        f.Trat = c.Text(19);
        f.Ukol = c.Text(20);
        f.Poznamka = c.Text(21);
        // Rounded to tenths before summing: 12.3 km becomes 123. Adding whole numbers avoids the
        // drift of repeated binary fractions; a null counts as 0.
        f.KmTenths = c.IsNull(22) ? 0 : qint64(std::llround(c.Double(22) * 10));
        if (Glider) f.ZpusVzlet = c.Text(23);
        else {
            f.Vicepilotni = c.Bool(23);
            f.IFR = c.Bool(24);
            f.IFRDoba = int(c.Int(25));
        }
        out.push_back(std::move(f));
    }
    // by account, date and start time (flights without a start first), then number
    std::stable_sort(out.begin(), out.end(), [](const TSummaryFlight& a, const TSummaryFlight& b) {
        // Execute compares neighbours only, so the account has to lead: otherwise the rows of two
        // members' logs would interleave and break each other's runs. An empty optional sorts
        // before any value, which puts flights without a start first within the day. The document
        // number settles equal start times.
        if (a.Indx != b.Indx) return a.Indx < b.Indx;
        if (a.Datum != b.Datum) return a.Datum < b.Datum;
        if (a.CasStartu != b.CasStartu) return a.CasStartu < b.CasStartu;
        return a.CisDokl < b.CisDokl;
    });
    return out;
}

bool TDM_KnihaSummary::CanMerge(const TSummaryFlight& run, const std::optional<int>& lastLanding, const TSummaryFlight& row) const
{
    // Here run is the first flight of the run, as Execute passes it, so every later flight is
    // compared with the same one. PilotMod is compared as an optional: null and 0 do not merge,
    // although both are written to the table as 0.
    if (run.Indx != row.Indx || run.Datum != row.Datum || !SummarySameText(run.Imatrikulace, row.Imatrikulace) ||
        !SummarySameText(run.Clen1, row.Clen1) || !SummarySameText(run.Clen2, row.Clen2) || run.PilotMod != row.PilotMod)
        return false;
    if (Glider ? !SummarySameText(run.ZpusVzlet, row.ZpusVzlet) : run.Vicepilotni != row.Vicepilotni) return false;
    if (!SummarySameText(run.Ukol, row.Ukol) || !SummarySameText(run.MistVzletu, row.MistVzletu) ||
        !SummarySameText(run.MistPrist, row.MistPrist) || run.AkrobLet != row.AkrobLet || run.NocniLet != row.NocniLet ||
        run.Pristroje != row.Pristroje)
        return false;
    // A flight with its own route never joins a run, but it may open one. The route stored for a
    // run is therefore the first flight's and nothing is lost.
    if (!row.Trat.trimmed().isEmpty()) return false;
    // Glider flights recorded without times can still be merged: if the last one has no landing
    // time, the next may join only when it has no start time either. In the motor book a missing
    // time ends the run.
    if (Glider && !lastLanding) return !row.CasStartu;
    if (!row.CasStartu || !lastLanding) return false;
    // Minutes on the ground since the last landing, 30 included. After a landing at 600, a start
    // at 630 joins and one at 631 does not; a start at 590 gives -10, an overlap, and opens a new
    // run.
    const int gap = *row.CasStartu - *lastLanding;
    return gap >= 0 && gap <= 30;
}

void TDM_KnihaSummary::CreateSummaryTable(engine::Database& temp, const QString& name, bool glider)
{
    using engine::FieldDef;
    using engine::FieldType;
    // The table is rebuilt rather than emptied, so rows of an earlier summary never mix with the
    // new ones.
    if (temp.TableExists(name)) temp.DeleteTable(name);
    engine::TableDef def;
    def.Name = name;
    def.Fields = {FieldDef(QStringLiteral("Datum"), FieldType::Date),
                  FieldDef(QStringLiteral("Imatrikulace"), FieldType::String, 5),
                  FieldDef(QStringLiteral("Clen1"), FieldType::String, 5),
                  FieldDef(QStringLiteral("Clen2"), FieldType::String, 5),
                  FieldDef(QStringLiteral("PilotMod"), FieldType::SmallInt, 0, true),
                  FieldDef(QStringLiteral("Ukol"), FieldType::String, 20),
                  FieldDef(QStringLiteral("CasStartu"), FieldType::Integer),
                  FieldDef(QStringLiteral("CasPrist"), FieldType::Integer),
                  FieldDef(QStringLiteral("CasLetu"), FieldType::Integer),
                  FieldDef(QStringLiteral("PocStartu"), FieldType::SmallInt),
                  FieldDef(QStringLiteral("MistVzletu"), FieldType::String, 4),
                  FieldDef(QStringLiteral("MistPrist"), FieldType::String, 4),
                  FieldDef(QStringLiteral("Trat"), FieldType::Memo),
                  FieldDef(QStringLiteral("AkrobLet"), FieldType::Boolean),
                  FieldDef(QStringLiteral("AkrobDoba"), FieldType::Integer),
                  FieldDef(QStringLiteral("NocniLet"), FieldType::Boolean),
                  FieldDef(QStringLiteral("NocniDoba"), FieldType::Integer),
                  FieldDef(QStringLiteral("Pristroje"), FieldType::Boolean),
                  FieldDef(QStringLiteral("PristrojeDoba"), FieldType::Integer),
                  FieldDef(QStringLiteral("Poznamka"), FieldType::Memo),
                  FieldDef(QStringLiteral("PocetKm"), FieldType::Bcd)};
    if (glider) def.Fields << FieldDef(QStringLiteral("ZpusVzlet"), FieldType::String, 1);
    else
        def.Fields << FieldDef(QStringLiteral("Vicepilotni"), FieldType::Boolean) << FieldDef(QStringLiteral("IFR"), FieldType::Boolean)
                   << FieldDef(QStringLiteral("IFRDoba"), FieldType::Integer);
    // the account the run was built for (pilot logs), so that a flight two selected
    // members flew together counts once in each one's log
    def.Fields << FieldDef(QStringLiteral("Indx"), FieldType::String, 5);
    temp.CreateTable(def);
}

int TDM_KnihaSummary::Execute()
{
    TfrmWaiting* w = GetWaitingForm();
    // Releases the waiting form on every exit, also when a query or insert throws.
    struct Release { ~Release() { ReleaseWaitingForm(); } } release;
    w->Start(3, QString::fromUtf8(SSummaryBookPrepareProgress));
    engine::Database& temp = Temp();
    CreateSummaryTable(temp, TableName, Glider);
    w->Step();
    const std::vector<TSummaryFlight> flights = ReadFlights();
    w->Step();
    w->Start(int(flights.size()), QString::fromUtf8(SSummaryBookProgress));

    // The values in r below have to follow this order exactly, including the columns that depend
    // on the book.
    QStringList fields = {QStringLiteral("Datum"), QStringLiteral("Imatrikulace"), QStringLiteral("Clen1"),
                          QStringLiteral("Clen2"), QStringLiteral("PilotMod"), QStringLiteral("Ukol"),
                          QStringLiteral("CasStartu"), QStringLiteral("CasPrist"), QStringLiteral("CasLetu"),
                          QStringLiteral("PocStartu"), QStringLiteral("MistVzletu"), QStringLiteral("MistPrist"),
                          QStringLiteral("Trat"), QStringLiteral("AkrobLet"), QStringLiteral("AkrobDoba"),
                          QStringLiteral("NocniLet"), QStringLiteral("NocniDoba"), QStringLiteral("Pristroje"),
                          QStringLiteral("PristrojeDoba"), QStringLiteral("Poznamka"), QStringLiteral("PocetKm"),
                          QStringLiteral("Indx")};
    if (Glider) fields << QStringLiteral("ZpusVzlet");
    else fields << QStringLiteral("Vicepilotni") << QStringLiteral("IFR") << QStringLiteral("IFRDoba");

    std::vector<QVariantList> rows;
    const auto opt = [](const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(); };
    size_t i = 0;
    while (i < flights.size()) {
        const TSummaryFlight& first = flights[i];
        TSummaryFlight sum = first;
        QStringList remarks;
        if (!first.Poznamka.trimmed().isEmpty()) remarks << first.Poznamka.trimmed();
        // The landing moves along with the run, so the 30 minutes are measured from the latest
        // flight and not from the first. Starts at 600, 640 and 680 with landings at 620, 660 and
        // 700 form one run, as each gap is 20.
        std::optional<int> landing = first.CasPrist;
        size_t j = i + 1;
        for (; j < flights.size() && CanMerge(first, landing, flights[j]); ++j) {
            const TSummaryFlight& f = flights[j];
            sum.CasLetu += f.CasLetu;
            sum.PocStartu += f.PocStartu;
            sum.AkrobDoba += f.AkrobDoba;
            sum.NocniDoba += f.NocniDoba;
            sum.PristrojeDoba += f.PristrojeDoba;
            sum.IFRDoba += f.IFRDoba;
            sum.KmTenths += f.KmTenths;
            if (!f.Poznamka.trimmed().isEmpty()) remarks << f.Poznamka.trimmed();
            landing = f.CasPrist;
        }
        // The row combines three sources: the first flight for what describes the run and its
        // start, landing for the last flight's arrival, and sum for the totals. Three flights of
        // 20 minutes give CasLetu 60, not the span from start to landing. An absent time stays
        // null, while an absent PilotMod becomes 0.
        QVariantList r = {first.Datum, first.Imatrikulace, first.Clen1, first.Clen2, first.PilotMod ? *first.PilotMod : 0,
                          first.Ukol, opt(first.CasStartu), opt(landing), sum.CasLetu, sum.PocStartu, first.MistVzletu,
                          first.MistPrist, first.Trat, first.AkrobLet, sum.AkrobDoba, first.NocniLet, sum.NocniDoba,
                          first.Pristroje, sum.PristrojeDoba, remarks.join(QStringLiteral(", ")),
                          double(sum.KmTenths) / 10.0, first.Indx};
        if (Glider) r << first.ZpusVzlet;
        else r << first.Vicepilotni << first.IFR << sum.IFRDoba;
        rows.push_back(std::move(r));
        // Progress counts flights, not rows, so a run advances it by its length and the steps add
        // up to flights.size().
        w->AddToCurrent(int(j - i));
        // j is the first flight that did not fit and opens the next run. It is at least i + 1, so
        // the loop always moves on.
        i = j;
    }
    InsertRowsInBatches(temp, TableName, fields, rows);
    w->Complete();
    return int(rows.size());
}
