/*
 * Works out which components of the aircraft have run out and shows them in a list.
 * CheckComponents reads the limiting counters, stores their values in PHodinNal and PStartuNal,
 * and then sets Prosly through ComponentExpired. TDM_Agregaty runs that check from Actualize and
 * displays the stored results, with the remaining amounts computed in its query. PrepareView has
 * to come before the filter statement is built, because Q_ReadEndNewFilter reads the thresholds it
 * leaves behind.
 */
#include "flights/records/Agregaty_DM.h"
#include "core/Konstanty.h"
#include "flights/common/AircraftCommon.h"
#include "flights/records/LtdCounter.h"
#include "flights/records/TechRecTexts.h"
#include "framework/DataUtils.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include <QColor>
#include <QFont>
#include "platform/Clock.h"

// The three limits are tested independently and one is enough. Each needs all its values: a row
// with Datum but an empty DnuPredem does not expire by date, so a limit without a reserve needs a
// 0 there. A date on the 31st with 10 days ahead counts as expired from the 21st on, that day
// included.
bool ComponentExpired(const TComponentLimits& l, const QDate& today)
{
    const auto valid = [](const QVariant& v) { return v.isValid() && !v.isNull(); };
    if (valid(l.Datum) && valid(l.DnuPredem) && l.Datum.toDate().addDays(-l.DnuPredem.toLongLong()) <= today) return true;
    // With a limit of 500 starts and a reserve of 20, a reading of 480 is already expired and 479
    // is not yet.
    if (valid(l.PStartu) && valid(l.StartuPredem) && valid(l.PStartuNal)
        && l.PStartu.toLongLong() - l.StartuPredem.toLongLong() <= l.PStartuNal.toLongLong())
        return true;
    // The same test in minutes: a limit of 6000 (100 hours) less a reserve of 600 expires from
    // 5400, which is 90 hours.
    return valid(l.PHodin) && valid(l.HodinPredem) && valid(l.PHodinNal)
           && l.PHodin.toLongLong() - l.HodinPredem.toLongLong() <= l.PHodinNal.toLongLong();
}

// Runs in two phases: first it reads the counters of the chosen aircraft into memory, then it
// writes the results in one transaction. An exception in the first phase therefore leaves the
// stored values as they were.
QStringList CheckComponents(engine::Engine* engine, const QString& databaseName, const QString& registration,
                            const TProgressEvent& progress)
{
    engine::Engine& eng = engine ? *engine : engine::Engine::Default();
    engine::Database& db = eng.GetDatabase(databaseName);
    const QString like = registration.isEmpty() ? QStringLiteral("%") : registration;
    TDM_LtdCountersActual sums(engine);
    sums.SetDatabase(databaseName);
    // Prepared once for the whole run; the loop below then feeds one counter list per aircraft
    // from it.
    sums.Prepare(registration);
    struct TRow { QString Reg, Name; QVariant Hours, Starts; };
    QList<TRow> rows;
    {
        // The order by registration is needed by the grouping below. The inner join leaves out
        // components whose aircraft is not in Letadla; they get no reading, though the reset
        // further down still empties their counted values.
        engine::Cursor c = db.Query(QStringLiteral("SELECT A.Imatrikulace, A.Nazev, A.PocHodin, A.PocStartu FROM Agregaty A "
                                                   "INNER JOIN Letadla L ON (L.Imatrikulace = A.Imatrikulace) "
                                                   "WHERE A.Imatrikulace LIKE :Imatrikulace ORDER BY A.Imatrikulace, A.Nazev"),
                                    {{QStringLiteral("Imatrikulace"), like}});
        while (c.Next()) rows.append({c.Text(0), c.Text(1), c.Value(2), c.Value(3)});
    }
    const QString text = QString::fromUtf8(SComponentCheckRunning);
    if (progress) progress(0, int(rows.size()) * 2, text);
    // The destructor reports the end of the progress on return and on an exception alike. The
    // callback must not throw from this call, since an exception leaving a destructor ends the
    // program.
    struct TEnd { const TProgressEvent& p; ~TEnd() { if (p) p(2, 0, QString()); } } end{progress};
    QStringList unread;
    struct TReading { int Row; bool Starts; qlonglong Value; };
    QList<TReading> readings; // every reading first: a failing counter leaves the stored states alone
    int step = 0;
    // Handles one run of rows with the same registration at a time. For rows A, A, B the first
    // pass covers 0 to 1 and the second starts at 2; unsorted rows would split an aircraft into
    // several runs.
    for (int first = 0; first < rows.size();) {
        int last = first;
        while (last < rows.size() && rows[last].Reg == rows[first].Reg) ++last;
        TLtdCounterList list(engine);
        list.SetDatabase(databaseName);
        list.SetAircraft(rows[first].Reg);
        // one counter per limit of a row, captioned with the row's name
        QList<std::pair<int, bool>> writes; // row, starts
        // writes[k] must describe counter k of the list, so each AddByIndex is paired with one
        // append in the same order. A row with both limits takes two places, starts first.
        for (int i = first; i < last; ++i) {
            if (!rows[i].Starts.isNull()) {
                list.AddByIndex(true, rows[i].Starts.toInt(), rows[i].Name);
                writes.append({i, true});
            }
            if (!rows[i].Hours.isNull()) {
                list.AddByIndex(false, rows[i].Hours.toInt(), rows[i].Name);
                writes.append({i, false});
            }
            if (progress) progress(1, ++step, text);
        }
        // The whole list is fed at once, and this has to happen before the values are read below.
        sums.FeedCounters(list);
        for (int k = 0; k < list.Count(); ++k) {
            const auto [i, starts] = writes[k];
            const QVariant value = list.GetValue(k);
            if (progress) progress(1, ++step, text);
            // No reading is stored for this counter, so its column stays NULL after the reset and
            // the limit it belongs to cannot expire. The component's name goes to the caller
            // instead.
            if (value.isNull()) {
                unread << QStringLiteral("%1 %2 (%3)").arg(rows[i].Reg, rows[i].Name, list.At(k)->Nazev);
                continue;
            }
            readings.append({i, starts, value.toLongLong()});
        }
        first = last;
    }
    // then all writes in one transaction (or in the caller's)
    const bool own = !db.InTransaction();
    // Inside a caller's transaction nothing is committed or rolled back here; the exception is
    // passed on and the caller decides.
    if (own) db.StartTransaction();
    try {
        // Clears the chosen aircraft first, so that a limit whose counter has no reading any more
        // does not keep its old value or its old expiry.
        db.Exec(QStringLiteral("UPDATE Agregaty SET Prosly = 'F', PHodinNal = NULL, PStartuNal = NULL "
                               "WHERE Imatrikulace LIKE :Imatrikulace"),
                {{QStringLiteral("Imatrikulace"), like}});
        // The column name is one of two constants, so it can be put into the statement text; the
        // values go in as parameters.
        for (const TReading& r : readings)
            db.Exec(QStringLiteral("UPDATE Agregaty SET %1 = :v WHERE Imatrikulace = :r AND Nazev = :n")
                        .arg(r.Starts ? QStringLiteral("PStartuNal") : QStringLiteral("PHodinNal")),
                    {{QStringLiteral("v"), r.Value}, {QStringLiteral("r"), rows[r.Row].Reg}, {QStringLiteral("n"), rows[r.Row].Name}});
        // the expiry of every row of the table
        QList<std::pair<QString, QString>> expired;
        {
            // Rows of other aircraft are judged too, by their stored readings. As the reset did
            // not touch them, they can gain 'T' here, for instance by date, but do not lose it.
            const QDate today = Today();
            // The keys are collected first and the cursor ends with this block, before the same
            // table is updated. The columns follow the member order of TComponentLimits, which the
            // initializer below relies on.
            engine::Cursor c = db.Query(QStringLiteral("SELECT Imatrikulace, Nazev, Datum, DnuPredem, PStartu, StartuPredem, "
                                                       "PStartuNal, PHodin, HodinPredem, PHodinNal FROM Agregaty"));
            while (c.Next()) {
                // NULL becomes an empty QVariant, which ComponentExpired takes as a missing limit
                // and not as 0.
                const auto v = [&](int i) { return c.IsNull(i) ? QVariant() : c.Value(i); };
                const TComponentLimits l{c.IsNull(2) ? QVariant() : QVariant(c.Date(2)), v(3), v(4), v(5), v(6), v(7), v(8), v(9)};
                if (ComponentExpired(l, today)) expired.append({c.Text(0), c.Text(1)});
            }
        }
        for (const auto& [reg, name] : expired)
            db.Exec(QStringLiteral("UPDATE Agregaty SET Prosly = 'T' WHERE Imatrikulace = :r AND Nazev = :n"),
                    {{QStringLiteral("r"), reg}, {QStringLiteral("n"), name}});
        if (own) db.Commit();
    } catch (...) {
        if (own) {
            // A failing rollback is swallowed so that the exception which caused it is the one
            // that reaches the caller.
            try { db.Rollback(); } catch (...) {}
        }
        throw;
    }
    return unread;
}

// ---------------------------------------------------------------------------------------

TDM_Agregaty::TDM_Agregaty(QObject* owner) : TDM_Main(owner)
{
    T_Master->SetTableName(QStringLiteral("Agregaty.DB"));
    T_Master->AddFields({StringField("Imatrikulace", 5), StringField("Nazev", 30), DateField("Datum"), IntegerField("DnuPredem"),
                         IntegerField("PocHodin"), IntegerField("PHodin"), IntegerField("HodinPredem"),
                         IntegerField("PHodinNal"), IntegerField("PocStartu"), IntegerField("PStartu"),
                         IntegerField("StartuPredem"), IntegerField("PStartuNal"), BooleanField("Prosly"),
                         SmallIntField("Zarazeni"), BooleanField("Tisknout"), BooleanField("Provedeno"),
                         DateField("DatProvedeni"), DateField("DatZadani"), MemoField("Poznamka")});
    T_Master->SetIndexFieldNames(QStringLiteral("Imatrikulace;Nazev"));
    // DenikPoc is joined twice, as S for the starts counter and H for the hours counter, with
    // outer joins so that a component without a counter still gets its row. What remains is the
    // limit less the reading: 6000 and 6300 minutes give -300, and an empty side gives an empty
    // result.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT Agregaty.Imatrikulace AS Imatrikulace, Agregaty.Nazev AS Nazev, Agregaty.Provedeno AS Provedeno, Agregaty.Zarazeni AS Zarazeni, "
        "Agregaty.DatZadani AS DatZadani, Agregaty.DatProvedeni AS DatProvedeni, Agregaty.Tisknout AS Tisknout, Agregaty.Datum AS Datum, "
        "H.Nazev AS OmezeniHod, Agregaty.PHodin AS PHodin, Agregaty.PHodin - Agregaty.PHodinNal AS ZbyvaHod, Agregaty.PHodinNal AS PHodinNal, "
        "S.Nazev AS OmezeniSt, Agregaty.PStartu AS PStartu, Agregaty.PStartu - Agregaty.PStartuNal AS ZbyvaSt, Agregaty.PStartuNal AS PStartuNal, "
        "Agregaty.Prosly AS Prosly FROM Agregaty "
        "LEFT OUTER JOIN DenikPoc S ON (S.Imatrikulace = Agregaty.Imatrikulace AND S.\"Index\" = Agregaty.PocStartu) "
        "LEFT OUTER JOIN DenikPoc H ON (H.Imatrikulace = Agregaty.Imatrikulace AND H.\"Index\" = Agregaty.PocHodin) "
        "ORDER BY Agregaty.Imatrikulace, Agregaty.Nazev"));
    Q_Read->AddFields({StringField("Imatrikulace", 5), StringField("Nazev", 30), BooleanField("Provedeno"),
                       SmallIntField("Zarazeni"), DateField("DatZadani"), DateField("DatProvedeni"), BooleanField("Tisknout"),
                       DateField("Datum"), StringField("OmezeniHod", 15), IntegerField("PHodin"), IntegerField("ZbyvaHod"),
                       IntegerField("PHodinNal"), StringField("OmezeniSt", 15), IntegerField("PStartu"),
                       IntegerField("ZbyvaSt"), IntegerField("PStartuNal"), BooleanField("Prosly")});
    Q_Read->AddCalcField(TFieldType::Integer, QStringLiteral("DnuZbyva"));
    // Counted from today whenever the row is calculated, so it is not stored: a Datum of tomorrow
    // gives 1, yesterday gives -1, and an empty one leaves the field empty.
    Q_Read->OnCalcFields = [](TDataSet& ds) {
        TField& d = ds.FieldByName("Datum");
        if (!d.IsNull()) ds.FieldByName("DnuZbyva").SetAsInteger(int(Today().daysTo(d.AsDateTime().date())));
    };
    const char* labels[][2] = {
        {"Imatrikulace", "Imatrikulace"}, {"Nazev", "Název"}, {"Provedeno", "Provedeno"}, {"Zarazeni", "Zařazení"},
        {"DatZadani", "Datum zadání"}, {"DatProvedeni", "Datum provedení"}, {"Tisknout", "Tisknout"}, {"Datum", "Datum"},
        {"OmezeniHod", "Omezení hod."}, {"PHodin", "Počet hodin"}, {"ZbyvaHod", "Poč. hod. - zbývá"},
        {"PHodinNal", "Poč. hod. - nálet"}, {"OmezeniSt", "Omezení st./dnů"}, {"PStartu", "Počet st./dnů"},
        {"ZbyvaSt", "Poč. st./dnů - zbývá"}, {"PStartuNal", "Poč. st./dnů - nálet"}, {"Prosly", "Je prošlý?"},
        {"DnuZbyva", "Dnů zbývá"}};
    for (const auto& l : labels) Q_Read->FieldByName(QString::fromLatin1(l[0])).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* f : {"PHodin", "ZbyvaHod", "PHodinNal"}) SetMinutesDisplay(Q_Read->FieldByName(f));
    for (const char* f : {"Provedeno", "Tisknout", "Prosly"}) SetBoolYesNoDisplay(Q_Read->FieldByName(f));
    Q_Read->FieldByName("Zarazeni").OnGetText = [](TField& f, QString& text, bool) {
        text = f.IsNull() ? QString() : ComponentClassTexts().value(f.AsInteger());
    };
}

void TDM_Agregaty::DM_FinEvCreate()
{
    TDM_Main::DM_FinEvCreate();
    AccessObject = 2;
    NumberWidth = 0;
}

QString TDM_Agregaty::GetCaption() { return QString::fromUtf8("Stav agregátů, servisu, omezení"); }

TDrawFieldCellEvent TDM_Agregaty::GetDrawFieldCellEvent()
{
    // The field being drawn is ignored and Prosly decides, so the cells of an expired row turn red
    // together.
    return [this](TField*, QFont&, QColor& color, QColor&) {
        TField& f = Q_Read->FieldByName("Prosly");
        if (!f.IsNull() && f.AsBoolean()) color = QColor(Qt::red);
    };
}

void TDM_Agregaty::Actualize()
{
    // Covers the aircraft set by RestrictPlane, or all of them when Registration is empty. Unread
    // is replaced, so names from an earlier check do not pile up.
    Unread = CheckComponents(Engine, ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : ModuleDatabaseName, Registration,
                             OnProgress);
}

void TDM_Agregaty::PrepareView(int days, int starts, int minutes)
{
    // Drops an earlier RestrictPlane for good: later calls of Actualize cover all aircraft as
    // well, until an aircraft is set again.
    Registration.clear();
    Actualize();
    // Stored after the check, so an exception in it leaves the previous thresholds in force.
    ThresholdDays = days;
    ThresholdStarts = starts;
    ThresholdMinutes = minutes;
}

void TDM_Agregaty::Q_ReadEndNewFilter(QString& sql)
{
    // The sum works as a test for "none set" because the filter dialog does not let negative
    // numbers through.
    if (ThresholdDays + ThresholdStarts + ThresholdMinutes <= 0) return;
    // numbers of the program, not typed text: written into the statement
    QStringList parts;
    // The thresholds count from the limit itself and not from the row's own reserve. With 30 days,
    // a row passes when its Datum is at most 30 days ahead or already past; an empty Datum does
    // not pass.
    if (ThresholdDays > 0)
        parts << QStringLiteral("(Agregaty.Datum <= '%1')").arg(Today().addDays(ThresholdDays).toString(Qt::ISODate));
    // With a threshold of 20, a limit of 500 starts is listed from a reading of 480 on.
    if (ThresholdStarts > 0) parts << QStringLiteral("((Agregaty.PStartu - %1) <= Agregaty.PStartuNal)").arg(ThresholdStarts);
    if (ThresholdMinutes > 0) parts << QStringLiteral("((Agregaty.PHodin - %1) <= Agregaty.PHodinNal)").arg(ThresholdMinutes);
    // One threshold is enough for a row. The outer brackets keep the ORs together when the
    // condition is joined to others by AND, which binds more tightly.
    const QString cond = QStringLiteral("(") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    // The condition has to stand before the sorting, so the statement is cut at its last ORDER BY
    // and put together again; without one it is simply appended.
    const int order = sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive);
    const QString head = order >= 0 ? sql.left(order) : sql;
    const QString tail = order >= 0 ? sql.mid(order) : QString();
    // The conditions of the filter may already have brought a WHERE; then this one joins with AND,
    // otherwise it opens the clause itself.
    const bool hasWhere = head.contains(QLatin1String("WHERE"), Qt::CaseInsensitive);
    sql = head.trimmed() + (hasWhere ? QStringLiteral(" AND ") : QStringLiteral(" WHERE ")) + cond + QStringLiteral(" ") + tail;
}
