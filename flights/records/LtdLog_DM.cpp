/*
 * Turns the flights of one aircraft into a board log with a row per trip and running counter
 * totals. The constructor sets up the SQL and columns for a motor aircraft or a glider. Prepare
 * recreates the temporary table LetyLtd, lets the base class prepare the log, and then
 * CreateDayTable reads the flights back, numbers their trips, folds them into rows and writes
 * these to DenikLtd, which Q_Read selects. The order by date and take-off matters throughout:
 * trips are found by comparing neighbouring flights, and the counters add up row by row.
 */
#include "flights/records/LtdLog_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "flights/common/Log_DM.h"
#include "flights/records/LtdCounter.h"
#include "framework/DataUtils.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include <QColor>
#include <QFont>
#include <QScopedValueRollback>

// Numbers the trips within a day, from 0. A flight joins the previous one only if neither has a
// route text and both have the same ends. Flights A-A, A-A, A-B, A-A on one day, all without a
// route, get 0, 0, 1, 2. The list must be sorted by date and take-off, as only the neighbour is
// compared.
void GroupTrips(QList<TLogFlight>& flights)
{
    QDate day;
    int trip = 0;
    bool open = false;
    QString from, to;
    for (TLogFlight& f : flights) {
        if (f.Datum != day) {
            day = f.Datum;
            trip = 0;
        } else if (!(open && f.Route.isEmpty() && f.From == from && f.To == to)) {
            ++trip;
        }
        f.Trip = trip;
        // A flight with a route closes its trip, so the next flight gets a new number even between
        // the same places. The old from and to may then stay, because open is tested first.
        open = f.Route.isEmpty();
        if (open) {
            from = f.From;
            to = f.To;
        }
    }
}

namespace {
// Appends a text once; the separator follows every item.
void LogAddOnce(QStringList& items, const QString& text)
{
    // Items keep the order in which they first appeared, and empty texts are dropped, so the
    // joined text has no empty places.
    if (!text.isEmpty() && !items.contains(text)) items << text;
}
} // namespace

// Folds flights into rows by date, trip and places. The five text lists run parallel to days:
// index at means the same row in all of them, so a new row has to add an entry to each.
QList<TLogDay> BuildLogDays(const QList<TLogFlight>& flights, bool motor)
{
    QList<TLogDay> days;
    QList<QStringList> crews, functions, tasks, remarks, routes;
    for (const TLogFlight& f : flights) {
        const int aerobatic = f.AkrobLet ? 1 : 0;
        int at = -1;
        // Searches backwards and stops at the first row of another date, which is enough only
        // because flights come sorted by date. In the motor log the aerobatic flag is part of the
        // key: a trip with one plain and one aerobatic flight gives two rows, while a glider gets
        // one.
        for (int i = int(days.size()) - 1; i >= 0 && days[i].Datum == f.Datum; --i)
            if (days[i].Trip == f.Trip && days[i].From == f.From && days[i].To == f.To && (!motor || days[i].Aerobatic == aerobatic)) {
                at = i;
                break;
            }
        if (at < 0) {
            TLogDay d;
            d.Datum = f.Datum;
            d.Trip = f.Trip;
            d.Aerobatic = motor ? aerobatic : 0;
            d.From = f.From;
            d.To = f.To;
            // The times start from the flight itself; left at 0, the minimum below could never
            // show the real first take-off.
            d.First = f.CasStartu;
            d.Last = f.CasPrist;
            days << d;
            crews << QStringList();
            functions << QStringList();
            tasks << QStringList();
            remarks << QStringList();
            routes << QStringList();
            at = int(days.size()) - 1;
        }
        // The reference is taken after the append above, since growing the list may move its
        // elements.
        TLogDay& d = days[at];
        d.First = std::min(d.First, f.CasStartu);
        d.Last = std::max(d.Last, f.CasPrist);
        d.Starts += f.PocStartu;
        d.Minutes += f.CasLetu;
        // Two different sums: a flagged flight of 40 minutes with AkrobDoba 15 adds 15 here and
        // its full 40 to AerobaticFlightMinutes below.
        d.AerobaticMinutes += f.AkrobDoba;
        if (f.AkrobLet) {
            d.AerobaticFlightMinutes += f.CasLetu;
            // A glider row starts unflagged and is marked as soon as one of its flights is
            // aerobatic; a motor row got its flag when it was created.
            if (!motor) d.Aerobatic = 1;
        }
        // the crew without repeats; a line break after a flight that added a name
        QStringList& crew = crews[at];
        const int before = int(crew.size());
        // A name that ended an earlier flight's group carries a line break, so both forms have to
        // be compared or the person would be listed twice.
        const auto known = [&](const QString& name) {
            for (const QString& c : crew)
                if (c == name || c == name + QLatin1Char('\n')) return true;
            return false;
        };
        if (motor) {
            if (!f.Crew1.isEmpty() && !known(f.Crew1)) {
                crew << f.Crew1;
                functions[at] << QStringLiteral("plt");
            }
            // The second person counts only with PilotMod 1 (instructor) or 2 (second pilot). Each
            // name added to crew adds one function too, which keeps both lists in step; functions
            // are therefore not checked for repeats.
            if ((f.PilotMod == 1 || f.PilotMod == 2) && !f.Crew2.isEmpty() && !known(f.Crew2)) {
                crew << f.Crew2;
                functions[at] << (f.PilotMod == 1 ? QStringLiteral("instr") : QStringLiteral("2.plt"));
            }
        } else {
            LogAddOnce(crew, f.Crew1);
            // For a glider any PilotMod other than 0 lets the second person in, and no functions
            // are collected.
            if (f.PilotMod != 0) LogAddOnce(crew, f.Crew2);
        }
        // Flight one with A and B, then flight two with C, gives the items "A", "B\n", "C\n",
        // which joined() turns into "A, B" and "C" on two lines. Functions get their break at the
        // same place, so the lines of both columns match.
        if (crew.size() > before && motor) {
            crew.last() += QLatin1Char('\n');
            functions[at].last() += QLatin1Char('\n');
        }
        LogAddOnce(tasks[at], f.Task);
        LogAddOnce(remarks[at], f.Remark);
        if (!motor) {
            LogAddOnce(routes[at], f.Route);
            // Starts, not flights, are counted by launch type. Any other code, an empty one
            // included, throws with the flight's date and stops the whole build.
            if (f.Launch == QLatin1String("N")) d.Winch += f.PocStartu;
            else if (f.Launch == QLatin1String("A")) d.Aerotow += f.PocStartu;
            else if (f.Launch == QLatin1String("M")) d.SelfLaunch += f.PocStartu;
            else throw Exception(Format(QString::fromUtf8("Nelze identifikovat způsob startu (Dne %s)"),
                                        f.Datum.toString(QStringLiteral("d.M.yyyy"))));
        }
    }
    // Drops the break left at the end and the separator that join puts after an inner break, so
    // "A, B\n, C\n" becomes "A, B\nC".
    const auto joined = [](QStringList items, const QString& separator) {
        QString text = items.join(separator);
        while (text.endsWith(separator) || text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char(' ')))
            text.chop(1);
        return text.replace(QStringLiteral("\n") + separator, QStringLiteral("\n"));
    };
    for (int i = 0; i < days.size(); ++i) {
        TLogDay& d = days[i];
        d.Crew = joined(crews[i], QStringLiteral(", "));
        d.Functions = joined(functions[i], QStringLiteral(", "));
        // Motor tasks stand one to a line, glider tasks are separated by commas.
        d.Tasks = motor ? tasks[i].join(QLatin1Char('\n')) : joined(tasks[i], QStringLiteral(", "));
        d.Remarks = joined(remarks[i], QStringLiteral(", "));
        d.Routes = joined(routes[i], QStringLiteral(", "));
    }
    return days;
}

// ---------------------------------------------------------------------------------------

namespace {
// Pairs of field name and heading. The constructor makes both the fields and their labels from
// them, and the field type follows from the name, so a new column that is not an integer also
// needs its type set there and in CreateDayTable.
const char* const LogMotorColumns[][2] = {
    {"Datum", "Datum"}, {"Posadka", "Posádka"}, {"Funkce", "Funkce"}, {"DruhLetu", "Druh letu"},
    {"MistVzletu", "Místo odletu"}, {"MistPrist", "Místo příletu"}, {"CasStartu", "Hodina odletu"},
    {"CasPrist", "Hodina příletu"}, {"PocStartu", "Poč.startů"}, {"CasLetu", "Doba letu"}, {"PStartu", "Poč.st."},
    {"PHodin", "Poč.hod."}, {"NaletAkrob", "Akrobacie"}, {"PLetovDni", "Poč. letových dní"}, {"Poznamka", "Poznámka"}};
const char* const LogGliderColumns[][2] = {
    {"Datum", "Datum"}, {"Posadka", "Posádka"}, {"DruhLetu", "Druh letu"}, {"MistVzletu", "Místo vzletu"},
    {"MistPrist", "Místo přistání"}, {"Trat", "Trať"}, {"PStNavijak", "P.st.naviják"}, {"PStAerovlek", "P.st.aerovlek"},
    {"PStMotKluz", "P.st.mot.kluz"}, {"PocStartu", "Poč startů"}, {"CasLetu", "Doba letu"},
    {"PStartuCel", "Celkem poč.st."}, {"PHodinCel", "Celkem poč.hod."}, {"PStartuOdGO", "Od GO poč.st."},
    {"PHodinOdGO", "Od GO poč.hod"}, {"NaletAkrob", "Akrobacie"}, {"Poznamka", "Poznámka"}};
// Columns holding minutes; the list covers both logs, so the constructor skips the names the
// current log lacks.
const char* const LogMinuteColumns[] = {"CasStartu", "CasPrist", "CasLetu", "PHodin", "NaletAkrob", "PHodinCel", "PHodinOdGO"};
// Used both for the fields of Q_Read and for the columns of DenikLtd, so the two agree on which
// texts are memos.
bool LogIsMemo(const QString& n)
{
    return n == QLatin1String("Posadka") || n == QLatin1String("Funkce") || n == QLatin1String("DruhLetu")
           || n == QLatin1String("Poznamka") || n == QLatin1String("Trat");
}
} // namespace

TDM_LtdLog::TDM_LtdLog(bool motor, QObject* owner) : TDM_Log(owner), Motor(motor)
{
    TableName = QStringLiteral("LetyLtd");
    ExecutePrepare = true;
    T_Condition = NewLogConditionTable(*this, QStringLiteral("DenikLtd"));
    ReportName = motor ? QStringLiteral("DenMotLt") : QStringLiteral("DenKluLt");
    const QString book = motor ? QStringLiteral("MoKn") : QStringLiteral("PlKn");
    // Copies the flights of the aircraft given as INDX1 from its book into LetyLtd. The launch
    // type is NULL for a motor aircraft, where BuildLogDays does not look at it. Cesta is filled
    // with 0 and not read back; GroupTrips works out the trip numbers later.
    Q_Prepare->SetSQL(QStringLiteral("INSERT INTO :Temp:LetyLtd (Datum, Oznaceni1, Oznaceni2, PilotMod, DruhLetu, CasStartu, "
                                     "CasPrist, CasLetu, PocStartu, MistVzletu, MistPrist, AkrobDoba, AkrobLetInt, Poznamka, "
                                     "Trat, ZpusVzlet, Cesta) SELECT K.Datum, K.Clen1Ozn, K.Clen2Ozn, K.PilotMod, K.Ukol, "
                                     "K.CasStartu, K.CasPrist, K.CasLetu, K.PocStartu, K.MistVzletu, K.MistPrist, K.AkrobDoba, "
                                     "CASE WHEN K.AkrobLet = 'T' THEN 1 ELSE 0 END, K.Poznamka, K.Trat, ")
                      + (motor ? QStringLiteral("NULL") : QStringLiteral("K.ZpusVzlet"))
                      + QStringLiteral(", 0 FROM ") + book
                      + QStringLiteral(" K WHERE K.Imatrikulace = :INDX1 AND (K.VztahKLetadlu IN (0, 2) OR "
                                       "K.AktVlastniDokument = 'T') AND K.Datum >= :DateFrom AND K.Datum <= :DateTo"));
    // Bounds wide enough to let all ordinary dates through until other values are set.
    SetParamsByPrefix(*Q_Prepare, QStringLiteral("DateFrom"), QDate(1000, 1, 1));
    SetParamsByPrefix(*Q_Prepare, QStringLiteral("DateTo"), QDate(3000, 1, 1));
    // Trip numbers restart daily and follow the take-off order. The motor log sorts by take-off
    // first, because one trip can have a plain and an aerobatic row.
    Q_Read->SetSQL(QStringLiteral("SELECT * FROM :Temp:DenikLtd L ORDER BY Datum, ")
                   + (motor ? QStringLiteral("CasStartu, Cesta") : QStringLiteral("Cesta")));
    QList<FieldSpec> fields;
    const auto columns = [&](const auto& list) {
        for (const auto& c : list) {
            const QString n = QString::fromLatin1(c[0]);
            if (n == QLatin1String("Datum")) fields << DateField("Datum");
            else if (n == QLatin1String("MistVzletu") || n == QLatin1String("MistPrist")) fields << StringField(c[0], 4);
            else if (LogIsMemo(n)) fields << MemoField(c[0]);
            else fields << IntegerField(c[0]);
        }
    };
    if (motor) columns(LogMotorColumns);
    else columns(LogGliderColumns);
    // These have no heading and are hidden below, but they must be fields of Q_Read:
    // CreateDayTable makes its columns from them, and the row colour reads AkrobDobaDrak.
    fields << IntegerField("Cesta") << IntegerField("AkrobLetInt") << IntegerField("AkrobDoba") << IntegerField("AkrobDobaDrak");
    for (const FieldSpec& f : fields) Q_Read->AddFields({f});
    const auto labels = [&](const auto& list) {
        for (const auto& c : list) Q_Read->FieldByName(QString::fromLatin1(c[0])).SetDisplayLabel(QString::fromUtf8(c[1]));
    };
    if (motor) labels(LogMotorColumns);
    else labels(LogGliderColumns);
    for (const char* f : {"Cesta", "AkrobLetInt", "AkrobDoba", "AkrobDobaDrak"}) Q_Read->FieldByName(f).Visible = false;
    for (const char* f : LogMinuteColumns)
        if (Q_Read->FindField(QString::fromLatin1(f))) AddMinutesField(QString::fromLatin1(f));
    // memo cells on one line: the first 50 characters, line breaks as spaces; a printed page
    // shows them whole, one item after another
    for (const char* f : {"Posadka", "Funkce", "DruhLetu", "Poznamka", "Trat"})
        if (TField* m = Q_Read->FindField(QString::fromLatin1(f)))
            m->OnGetText = [this](TField& field, QString& text, bool display) {
                text = field.AsString();
                // Other uses than display get the stored text whole, with its line breaks.
                if (!display) return;
                if (Printing) text = LogItemsOnOneLine(text);
                else text = text.left(50).replace(QLatin1Char('\n'), QLatin1Char(' '));
            };
}

TDM_LtdLog::~TDM_LtdLog() = default;

// Joins the lines with commas, dropping blank lines and commas at line ends: "A, B\nC" becomes "A,
// B, C", and "A,\n\nB" becomes "A, B".
QString LogItemsOnOneLine(const QString& text)
{
    QStringList items;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        QString item = line.trimmed();
        while (item.endsWith(QLatin1Char(','))) item.chop(1);
        if (!item.isEmpty()) items << item;
    }
    return items.join(QStringLiteral(", "));
}

void TDM_LtdLog::PrintLog()
{
    // The memo cells read this flag to choose the full text over the shortened one. The rollback
    // restores it even when printing throws, so the window does not stay in print mode.
    const QScopedValueRollback<bool> printing(Printing, true);
    TDM_Log::PrintLog();
}

QString TDM_LtdLog::GetCaption()
{
    return QString::fromUtf8(Motor ? "Palubní deník letounu OK - " : "Palubní deník kluzáku OK - ") + CaptionText;
}

// Colours the rows where flights flagged as aerobatic have some flight time. The handler keeps a
// pointer to this module and must not be called after the module is gone.
TDrawFieldCellEvent TDM_LtdLog::GetDrawFieldCellEvent()
{
    return [this](TField*, QFont&, QColor& color, QColor&) {
        TField* f = Q_Read->FindField(QStringLiteral("AkrobDobaDrak"));
        if (f && f->AsInteger() > 0) color = QColor(Qt::red);
    };
}

namespace {
engine::TableDef LogTable(const QString& name, const QList<std::pair<const char*, engine::FieldType>>& fields)
{
    engine::TableDef def;
    def.Name = name;
    // Strings get length 4, the same as the place fields of Q_Read; the other types take no
    // length.
    for (const auto& [n, t] : fields) def.Fields << engine::FieldDef(QString::fromLatin1(n), t, t == engine::FieldType::String ? 4 : 0);
    return def;
}
// Dropping the table clears the rows of an earlier log and also its layout, since a motor aircraft
// and a glider use the same table name with different columns.
void LogReplaceTable(engine::Database& temp, const engine::TableDef& def)
{
    if (temp.TableExists(def.Name)) temp.DeleteTable(def.Name);
    temp.CreateTable(def);
}
} // namespace

// Order matters: LetyLtd has to exist before the base Prepare, as Q_Prepare inserts into it, and
// it has to be filled before CreateDayTable reads it.
void TDM_LtdLog::Prepare(const QString& subject, const QString& caption)
{
    using engine::FieldType;
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    engine::Database& temp = eng.GetDatabase(QStringLiteral("Temp"));
    LogReplaceTable(temp, LogTable(QStringLiteral("LetyLtd"),
                                   {{"Datum", FieldType::Date}, {"Oznaceni1", FieldType::Memo}, {"Oznaceni2", FieldType::Memo},
                                    {"PilotMod", FieldType::Integer}, {"DruhLetu", FieldType::Memo},
                                    {"CasStartu", FieldType::Integer}, {"CasPrist", FieldType::Integer},
                                    {"CasLetu", FieldType::Integer}, {"PocStartu", FieldType::Integer},
                                    {"MistVzletu", FieldType::String}, {"MistPrist", FieldType::String},
                                    {"AkrobDoba", FieldType::Integer}, {"AkrobLetInt", FieldType::Integer},
                                    {"Poznamka", FieldType::Memo}, {"Trat", FieldType::Memo}, {"ZpusVzlet", FieldType::Memo},
                                    {"Cesta", FieldType::Integer}}));
    TDM_Log::Prepare(subject, caption);
    CreateDayTable();
}

// Returns the flights sorted by date and take-off, as GroupTrips and BuildLogDays require. Columns
// are read by position, so a change in the SELECT list means renumbering below.
QList<TLogFlight> TDM_LtdLog::ReadFlights()
{
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    engine::Cursor c = eng.GetDatabase(QStringLiteral("Temp")).Query(
        QStringLiteral("SELECT Datum, CasStartu, CasPrist, CasLetu, PocStartu, AkrobDoba, AkrobLetInt, MistVzletu, MistPrist, "
                       "Trat, Poznamka, DruhLetu, Oznaceni1, Oznaceni2, ZpusVzlet, PilotMod FROM LetyLtd ORDER BY Datum, CasStartu"));
    QList<TLogFlight> out;
    // A NULL number counts as 0, so a missing time or count adds nothing to the sums.
    const auto n = [&](int i) { return c.IsNull(i) ? 0 : int(c.Int(i)); };
    while (c.Next()) {
        TLogFlight f;
        f.Datum = c.Date(0);
        f.CasStartu = n(1);
        f.CasPrist = n(2);
        f.CasLetu = n(3);
        f.PocStartu = n(4);
        f.AkrobDoba = n(5);
        f.AkrobLet = n(6) == 1;
        // Texts are trimmed because later steps compare them exactly: a stray space in a place
        // would split a trip, and one in the launch code would raise an error.
        f.From = c.Text(7).trimmed();
        f.To = c.Text(8).trimmed();
        f.Route = c.Text(9).trimmed();
        f.Remark = c.Text(10).trimmed();
        f.Task = c.Text(11).trimmed();
        f.Crew1 = c.Text(12).trimmed();
        f.Crew2 = c.Text(13).trimmed();
        f.Launch = c.Text(14).trimmed();
        f.PilotMod = n(15);
        out << f;
    }
    return out;
}

// Creates DenikLtd from the fields of Q_Read and fills it with the day rows and the counter values
// reached after each.
void TDM_LtdLog::CreateDayTable()
{
    using engine::FieldType;
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    engine::Database& temp = eng.GetDatabase(QStringLiteral("Temp"));
    QList<std::pair<const char*, FieldType>> fields;
    for (int i = 0; i < Q_Read->FieldCount(); ++i) {
        const TField* f = Q_Read->Fields(i);
        // Only data fields have a column in the table; fields of other kinds are left out.
        if (f->FieldKind() != fkData) continue;
        const QString n = f->FieldName();
        const FieldType t = n == QLatin1String("Datum")                                              ? FieldType::Date
                            : n == QLatin1String("MistVzletu") || n == QLatin1String("MistPrist") ? FieldType::String
                            : LogIsMemo(n)                                                        ? FieldType::Memo
                                                                                                  : FieldType::Integer;
        // The field list holds bare character pointers, so the names need an owner that outlives
        // the loop. Growing this list moves the QByteArray objects but not the characters they
        // point to.
        static QList<QByteArray> names; // the table definition takes the names as it is built
        names << n.toLatin1();
        fields.append({names.last().constData(), t});
    }
    LogReplaceTable(temp, LogTable(QStringLiteral("DenikLtd"), fields));

    QList<TLogFlight> flights = ReadFlights();
    GroupTrips(flights);
    const QList<TLogDay> days = BuildLogDays(flights, Motor);

    TLtdCounterList list(Engine);
    list.SetDatabase(ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : ModuleDatabaseName);
    list.SetAircraft(Subject);
    TLtdCounter* aerobatics = list.AddByKind(false, CounterKindAerobatic);
    // Stays null for a glider; the code below checks for that before using it.
    TLtdCounter* flightDays = Motor ? list.AddByKind(true, CounterKindFlightDays) : nullptr;
    TLtdCounter *starts = nullptr, *hours = nullptr, *startsGO = nullptr, *hoursGO = nullptr;
    if (Motor) {
        starts = list.AddLogCounter(true);
        hours = list.AddLogCounter(false);
    } else {
        // True asks for a starts counter and false for an hours counter. Kind 0 feeds the total
        // columns, kind 1 the columns ending in OdGO.
        starts = list.AddByKind(true, 0);
        hours = list.AddByKind(false, 0);
        startsGO = list.AddByKind(true, 1);
        hoursGO = list.AddByKind(false, 1);
    }
    FlightDaysTitle = flightDays ? flightDays->Nazev : QString();
    TfrmWaiting* w = GetWaitingForm();
    // Releases the waiting form on leaving the function, also when feeding a counter or inserting
    // a row throws.
    struct TRelease { ~TRelease() { ReleaseWaitingForm(); } } release;
    w->Start(int(days.size()), QString::fromUtf8(SDailyHoursProgress));
    int step = 0;
    // A missing counter, or one that does not count yet, gives an empty cell instead of a 0 that
    // would look like a real total.
    const auto value = [](TLtdCounter* c) { return c && c->Counts() ? c->GetValue() : QVariant(); };
    // Each row is fed before the counters are read, so its totals include its own flights. Rows of
    // 2 and then 3 starts raise a starts counter standing at 10 to 12 and then 15.
    for (const TLogDay& d : days) {
        // the real flight time: no aerobatic increase in the board log
        list.Feed(d.Starts, d.Minutes, 0, d.AerobaticFlightMinutes, d.Datum);
        QString remark;
        if (d.AerobaticFlightMinutes > 0) {
            remark = QStringLiteral("Akro: ") + MinutesToTimeText(d.AerobaticFlightMinutes);
            if (aerobatics->Counts()) remark += QStringLiteral(", Suma akro: ") + MinutesToTimeText(int(aerobatics->Value));
            remark += QStringLiteral(", ");
        }
        if (flightDays && flightDays->Counts()) {
            const QString daysText = QStringLiteral("%1: %2").arg(flightDays->Nazev).arg(flightDays->Value);
            if (!remark.contains(daysText)) remark += daysText + QStringLiteral(", ");
        }
        // The generated parts end in a comma and a space; with no remark from the flights, the
        // loop below cuts that tail off.
        remark += d.Remarks;
        while (remark.endsWith(QLatin1Char(' ')) || remark.endsWith(QLatin1Char(','))) remark.chop(1);
        // Names and values are matched by position, so both lists must be extended together and in
        // the same order.
        QStringList names = {"Datum", "Cesta", "AkrobLetInt", "Posadka", "MistVzletu", "MistPrist", "DruhLetu", "PocStartu",
                             "CasLetu", "AkrobDoba", "AkrobDobaDrak", "NaletAkrob", "Poznamka"};
        QVariantList values = {d.Datum, d.Trip, d.Aerobatic, d.Crew, d.From, d.To, d.Tasks, d.Starts, d.Minutes,
                               d.AerobaticMinutes, d.AerobaticFlightMinutes, value(aerobatics), remark};
        // These columns exist only in the table of their own log type, so they cannot be part of
        // the common list.
        if (Motor) {
            names << "CasStartu" << "CasPrist" << "Funkce" << "PStartu" << "PHodin" << "PLetovDni";
            values << d.First << d.Last << d.Functions << value(starts) << value(hours) << value(flightDays);
        } else {
            names << "PStNavijak" << "PStAerovlek" << "PStMotKluz" << "Trat" << "PStartuCel" << "PHodinCel" << "PStartuOdGO"
                  << "PHodinOdGO";
            values << d.Winch << d.Aerotow << d.SelfLaunch << d.Routes << value(starts) << value(hours) << value(startsGO)
                   << value(hoursGO);
        }
        temp.InsertRow(QStringLiteral("DenikLtd"), names, values);
        w->SetPosition(++step);
    }
}

// Puts the aircraft's own name for its flight days counter on the column. It has to run after
// Prepare, which finds the name; without one the standard heading stays.
void TDM_LtdLog::AfterOpenLog()
{
    if (Motor && !FlightDaysTitle.isEmpty()) Q_Read->FieldByName("PLetovDni").SetDisplayLabel(FlightDaysTitle);
}
