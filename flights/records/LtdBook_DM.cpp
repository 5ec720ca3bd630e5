/*
 * Builds the books of an aircraft as a temporary table that holds the initial counter values, then
 * the flown days with the running values after each. SetAircraft does the whole run: the virtual
 * SetupBookCounters fills the counter list, the daily sums from the flight book are fed into it in
 * order, and GetAerobaticCoef and AerobaticRemark add each day's aerobatic data. It also sets
 * Subject and CounterColumns, which the caption and the printed parameters use, so it has to run
 * before PrintBook. Derived classes differ in their counters, coefficients and remarks.
 */
#include "flights/records/LtdBook_DM.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "flights/common/Log_DM.h"
#include "flights/records/LtdCounter.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include <QColor>
#include <QFont>

namespace {
// Each pair in Counters is (starts, kind), as AddByKind takes them, and their order becomes the
// order of the book's columns.
struct TBookKind { const char* Title; const char* Report; QList<std::pair<bool, int>> Counters; };
// The position in this list is the book's kind. GetAerobaticCoef, TDM_LtdDrakBook and
// NewAircraftBook test the same numbers, so a new book belongs at the end; one put in between
// would shift them.
const QList<TBookKind>& BookKinds()
{
    static const QList<TBookKind> kinds = {
        {"Draková kniha", "DrakKn", {{true, 0}, {false, 0}, {true, 1}, {false, 1}}},
        {"Motorová kniha", "MotorKn", {{false, 2}, {false, 3}}},
        {"Vrtulová kniha", "VrtuleKn", {{false, 5}, {false, 4}}},
        {"Motorová kniha L motoru", "MotorKn", {{false, 6}, {false, 7}}},
        {"Motorová kniha P motoru", "MotorKn", {{false, 8}, {false, 9}}},
        {"Vrtulová kniha L vrtule", "VrtuleKn", {{false, 11}, {false, 10}}},
        {"Vrtulová kniha P vrtule", "VrtuleKn", {{false, 13}, {false, 12}}},
        {"Všechny knihy", "VseKn", {{true, 0}, {false, 0}, {true, 1}, {false, 1}, {false, 2}, {false, 3}, {false, 5}, {false, 4}}},
    };
    return kinds;
}
} // namespace

TDM_LtdCounterLog::TDM_LtdCounterLog(QObject* owner) : TDM_Log(owner)
{
    TableName = QStringLiteral("KnihaLtd");
    // A starting statement; SetAircraft replaces it with one that names the columns.
    Q_Read->SetSQL(QStringLiteral("SELECT * FROM :Temp:KnihaLtd L ORDER BY RecID"));
    T_Condition = NewLogConditionTable(*this, TableName);
}

QStringList TDM_LtdCounterLog::CounterParams() const
{
    QStringList out;
    // Numbered from 1, so that Nazev1 is the heading for the calculated field Pocitadlo1, and so
    // on.
    for (int i = 0; i < CounterColumns.size(); ++i) out << QStringLiteral("Nazev%1=").arg(i + 1) + CounterColumns[i];
    return out;
}

void TDM_LtdCounterLog::PrintBook()
{
    const QStringList params = QStringList{GetCaption()} + CounterParams();
    Print(ReportName, true, &params);
}

TDM_LtdCounterLog::~TDM_LtdCounterLog() = default;

QString TDM_LtdCounterLog::GetCaption() { return Title + QStringLiteral(" letadla OK - ") + Subject; }

TDrawFieldCellEvent TDM_LtdCounterLog::GetDrawFieldCellEvent()
{
    return [this](TField*, QFont&, QColor& color, QColor&) {
        // Looks at the day's aerobatic minutes and not at the drawn field, so the row's cells turn
        // red together.
        if (Q_Read->FieldByName("AkrobHodin").AsInteger() > 0) color = QColor(Qt::red);
    };
}

void TDM_LtdCounterLog::GetAerobaticCoef(const QDate&, int, int& coefficient, int& method) { coefficient = method = 0; }

QString TDM_LtdCounterLog::AerobaticRemark(int aerobaticMinutes, int)
{
    // Ends with a comma and a space for further text; SetAircraft trims them from the finished
    // remark.
    return aerobaticMinutes > 0 ? MinutesToTimeText(aerobaticMinutes) + QStringLiteral(" akrob., ") : QString();
}

// The order of the steps matters: Subject before the counters are set up, the counters before the
// table gets its columns, the initial row before the first day is fed, and the list's statement
// after the table is filled.
void TDM_LtdCounterLog::SetAircraft(const QString& registration, const QString& bookLetter)
{
    QString book;
    // The letter only selects one of two table names, which is later put into the statement text;
    // case does not matter and another letter raises before anything is changed.
    if (bookLetter.compare(QLatin1String("M"), Qt::CaseInsensitive) == 0) book = QStringLiteral("MoKn");
    else if (bookLetter.compare(QLatin1String("P"), Qt::CaseInsensitive) == 0) book = QStringLiteral("PlKn");
    else throw Exception(QString::fromUtf8("Neznámé označení letové knihy"));
    // Set before SetupBookCounters, because TDM_LtdAllCountersLog reads its counters for Subject.
    Subject = CaptionText = registration;
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    const QString dbName = ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : ModuleDatabaseName;
    engine::Database& db = eng.GetDatabase(dbName);
    engine::Database& temp = eng.GetDatabase(QStringLiteral("Temp"));
    TfrmWaiting* w = GetWaitingForm();
    // Releases the waiting form on each way out, exceptions included.
    struct TRelease { ~TRelease() { ReleaseWaitingForm(); } } release;
    w->Start(4, QString::fromUtf8(SDailyHoursPrepareProgress));

    Counters = std::make_unique<TLtdCounterList>(Engine);
    Counters->SetDatabase(dbName);
    Counters->SetAircraft(registration);
    SetupBookCounters(*Counters);
    w->SetPosition(1);

    // one column per counter of the book: its name and " st" or " hod"
    QList<int> columnOf; // counter -> column (-1 none)
    CounterColumns.clear();
    for (int i = 0; i < Counters->Count(); ++i) {
        TLtdCounter* c = Counters->At(i);
        // The aerobatic sum of this book gets no column, but the counter stays in the list and is
        // fed, because its value appears in the day's remark.
        if (c->Kind == CounterKindAerobatic && dynamic_cast<TDM_LtdDrakBook*>(this)) {
            columnOf << -1;
            continue;
        }
        QString name = c->Nazev.trimmed() + (c->IsStarts() ? QStringLiteral(" st") : QStringLiteral(" hod"));
        // Column names must differ regardless of case. Two hour counters both named "X" become "X
        // hod" and "X 2 hod".
        for (int n = 2; CounterColumns.contains(name, Qt::CaseInsensitive); ++n)
            name = c->Nazev.trimmed() + QStringLiteral(" %1").arg(n) + (c->IsStarts() ? QStringLiteral(" st") : QStringLiteral(" hod"));
        // The size before the append is the index the new column is about to get.
        columnOf << int(CounterColumns.size());
        CounterColumns << name;
    }
    using engine::FieldDef;
    using engine::FieldType;
    engine::TableDef def;
    def.Name = TableName;
    def.Fields = {FieldDef(QStringLiteral("RecID"), FieldType::AutoInc), FieldDef(QStringLiteral("Datum"), FieldType::Date),
                  FieldDef(QStringLiteral("PStartu"), FieldType::Integer), FieldDef(QStringLiteral("PHodin"), FieldType::Integer),
                  FieldDef(QStringLiteral("AkrobHodin"), FieldType::Integer),
                  FieldDef(QStringLiteral("AkrobHodinDrak"), FieldType::Integer),
                  FieldDef(QStringLiteral("AkrobMetdNavys"), FieldType::Integer)};
    for (const QString& c : CounterColumns) def.Fields << FieldDef(c, FieldType::Integer);
    def.Fields << FieldDef(QStringLiteral("Poznamka"), FieldType::Memo) << FieldDef(QStringLiteral("AkrobKoef"), FieldType::Integer)
               << FieldDef(QStringLiteral("CasStartu"), FieldType::Integer);
    def.PrimaryKey = {QStringLiteral("RecID")};
    // The columns differ from book to book, so the table is dropped and made anew instead of
    // emptied.
    if (temp.TableExists(TableName)) temp.DeleteTable(TableName);
    temp.CreateTable(def);
    w->SetPosition(2);

    // the first row: the initial values
    {
        // Nothing has been fed yet, so Value is still the initial value. The row goes in first and
        // so gets the lowest RecID, which keeps it at the top of the list.
        QStringList names;
        QVariantList values;
        for (int i = 0; i < Counters->Count(); ++i)
            if (columnOf[i] >= 0 && Counters->At(i)->Active) {
                names << CounterColumns[columnOf[i]];
                values << Counters->At(i)->Value;
            }
        // With no active counter the row is still written, with an empty remark as its one named
        // column.
        if (names.isEmpty()) {
            names << QStringLiteral("Poznamka");
            values << QVariant();
        }
        temp.InsertRow(TableName, names, values);
    }
    w->SetPosition(3);
    struct TDay { QDate Datum; int Starts, Minutes, Aerobatic, AerobaticFlight, Start; };
    QList<TDay> days;
    {
        // A date gives up to two rows, one for ordinary and one for aerobatic flights, sorted by
        // their earliest start. Ordinary flights of 30 and 40 minutes and an aerobatic one of 20
        // give a row with 70 minutes and 0 aerobatic flight minutes, and a row with 20 and 20.
        engine::Cursor c = db.Query(
            QStringLiteral("SELECT K.Datum, CAST(SUM(COALESCE(K.PocStartu, 0)) AS INTEGER), CAST(SUM(COALESCE(K.CasLetu, 0)) AS INTEGER), "
                           "CAST(SUM(COALESCE(K.AkrobDoba, 0)) AS INTEGER), "
                           "CAST(SUM(CASE WHEN K.AkrobLet = 'T' THEN COALESCE(K.CasLetu, 0) ELSE 0 END) AS INTEGER), "
                           "MIN(K.CasStartu) FROM ")
                + book
                + QStringLiteral(" K WHERE K.Imatrikulace = :Imatrikulace AND (K.VztahKLetadlu IN (0, 2) OR "
                                 "K.AktVlastniDokument = 'T') AND K.Datum IS NOT NULL "
                                 "GROUP BY K.Datum, CASE WHEN K.AkrobLet = 'T' THEN 1 ELSE 0 END "
                                 "ORDER BY K.Datum, COALESCE(MIN(K.CasStartu), 0)"),
            {{QStringLiteral("Imatrikulace"), registration}});
        while (c.Next())
            days.append({c.Date(0), int(c.Int(1)), int(c.Int(2)), int(c.Int(3)), int(c.Int(4)), c.IsNull(5) ? 0 : int(c.Int(5))});
    }
    w->SetPosition(4);
    // Restarts the progress with one step per row of the daily sums.
    w->Start(int(days.size()), QString::fromUtf8(SDailyHoursProgress));
    int step = 0;
    for (const TDay& d : days) {
        // The counters keep running totals, so the days must be fed in order, and before the
        // values and the remark are taken: both include this day.
        Counters->Feed(d.Starts, d.Minutes, d.Aerobatic, d.AerobaticFlight, d.Datum);
        int coefficient = 0, method = 0;
        GetAerobaticCoef(d.Datum, d.Aerobatic, coefficient, method);
        QString remark = AerobaticRemark(d.Aerobatic, d.AerobaticFlight);
        while (remark.endsWith(QLatin1Char(' ')) || remark.endsWith(QLatin1Char(','))) remark.chop(1);
        QStringList names = {"Datum", "PStartu", "PHodin", "AkrobHodin", "AkrobHodinDrak", "AkrobMetdNavys", "AkrobKoef",
                             "CasStartu", "Poznamka"};
        QVariantList values = {d.Datum, d.Starts, d.Minutes, d.Aerobatic, d.AerobaticFlight, method, coefficient, d.Start,
                               remark.isEmpty() ? QVariant() : QVariant(remark)};
        for (int i = 0; i < Counters->Count(); ++i) {
            // a day before the counter's start date leaves its column empty
            const QVariant v = Counters->At(i)->Counts() ? Counters->GetValue(i) : QVariant();
            if (columnOf[i] >= 0 && !v.isNull()) {
                names << CounterColumns[columnOf[i]];
                values << v;
            }
        }
        temp.InsertRow(TableName, names, values);
        w->SetPosition(++step);
    }

    // the list: the table's columns, counters as h:mm or numbers, the increased minutes; the
    // columns named, since each book makes the table anew with columns of its own
    Q_Read->Close();
    QStringList select = {QStringLiteral("RecID"), QStringLiteral("Datum"), QStringLiteral("PStartu"), QStringLiteral("PHodin"),
                          QStringLiteral("AkrobHodin"), QStringLiteral("AkrobHodinDrak"), QStringLiteral("AkrobMetdNavys")};
    // Quoted because the names contain spaces, such as the one before "hod".
    for (const QString& c : CounterColumns) select << QStringLiteral("\"") + c + QStringLiteral("\"");
    select << QStringLiteral("Poznamka") << QStringLiteral("AkrobKoef") << QStringLiteral("CasStartu");
    Q_Read->SetSQL(QStringLiteral("SELECT ") + select.join(QStringLiteral(", ")) + QStringLiteral(" FROM :Temp:KnihaLtd L ORDER BY RecID"));
    QList<FieldSpec> fields = {AutoIncField("RecID"), DateField("Datum"), IntegerField("PStartu"), IntegerField("PHodin"),
                               IntegerField("AkrobHodin"), IntegerField("AkrobHodinDrak"), IntegerField("AkrobMetdNavys")};
    for (const QString& c : CounterColumns) fields << IntegerField(c);
    fields << MemoField("Poznamka") << IntegerField("AkrobKoef") << IntegerField("CasStartu");
    // The fields and their handler are set up only while the query has none.
    if (!Q_Read->FindField(QStringLiteral("RecID"))) {
        for (const FieldSpec& f : fields) Q_Read->AddFields({f});
        Q_Read->AddCalcField(TFieldType::Integer, QStringLiteral("PocHodin")).SetDisplayLabel(QString::fromUtf8("Poč. hodin"));
        // the counters by position for the books' own reports, as shown (h:mm or a number)
        for (int i = 1; i <= BookReportCounters; ++i) {
            TField& f = Q_Read->AddCalcField(TFieldType::String, QStringLiteral("Pocitadlo%1").arg(i), 20);
            f.Visible = false;
        }
        QList<std::pair<QString, bool>> shown; // column, hours
        for (int i = 0; i < Counters->Count(); ++i)
            if (columnOf[i] >= 0) shown << std::pair{CounterColumns[columnOf[i]], !Counters->At(i)->IsStarts()};
        // The list is captured by value because the handler goes on being called after this
        // method's locals are gone. Counters beyond BookReportCounters get no Pocitadlo field, and
        // an empty counter leaves its field empty.
        Q_Read->OnCalcFields = [shown](TDataSet& ds) {
            for (int i = 0; i < shown.size() && i < BookReportCounters; ++i) {
                const TField& c = ds.FieldByName(shown[i].first);
                if (!c.IsNull())
                    ds.FieldByName(QStringLiteral("Pocitadlo%1").arg(i + 1))
                        .SetAsString(shown[i].second ? MinutesToTimeText(c.AsInteger()) : QString::number(c.AsInteger()));
            }
            // The row of initial values has no flown minutes, so its PocHodin stays empty. The
            // test comes after the loop above, since that row does have counter values to show.
            const TField& m = ds.FieldByName("PHodin");
            if (m.IsNull()) return;
            const int a = ds.FieldByName("AkrobHodin").AsInteger();
            const int method = ds.FieldByName("AkrobMetdNavys").AsInteger();
            // The increase applies on a day with aerobatic minutes and method 0 or 1; otherwise
            // the flown minutes are shown unchanged.
            ds.FieldByName("PocHodin").SetAsInteger(a > 0 && (method == 0 || method == 1)
                                                        ? AerobaticIncreasedMinutes(m.AsInteger(), a, ds.FieldByName("AkrobKoef").AsInteger(), method)
                                                        : m.AsInteger());
        };
        // Hidden but still needed in the query: the calculation above reads PHodin, AkrobMetdNavys
        // and AkrobKoef.
        for (const char* f : {"RecID", "PHodin", "AkrobHodinDrak", "AkrobMetdNavys", "AkrobKoef", "CasStartu"})
            Q_Read->FieldByName(f).Visible = false;
        const char* labels[][2] = {{"Datum", "Datum"}, {"PStartu", "Poč. startů"}, {"AkrobHodin", "Akrobacie"},
                                   {"Poznamka", "Poznámka"}};
        for (const auto& l : labels) Q_Read->FieldByName(QString::fromLatin1(l[0])).SetDisplayLabel(QString::fromUtf8(l[1]));
        AddMinutesField(QStringLiteral("AkrobHodin"));
        AddMinutesField(QStringLiteral("PocHodin"));
        for (int i = 0; i < Counters->Count(); ++i)
            if (columnOf[i] >= 0 && !Counters->At(i)->IsStarts()) AddMinutesField(CounterColumns[columnOf[i]]);
    }
}

// ---------------------------------------------------------------------------------------

TDM_LtdBook::TDM_LtdBook(int kind, QObject* owner) : TDM_LtdCounterLog(owner), Kind(kind)
{
    // Checked before the kind is used as an index into the list of books.
    if (kind < 0 || kind >= BookKinds().size())
        throw Exception(QString::fromUtf8("Neznámý typ knihy. Přípustné hodnoty jsou M nebo P"));
    Title = QString::fromUtf8(BookKinds()[kind].Title);
    ReportName = QString::fromLatin1(BookKinds()[kind].Report);
}

void TDM_LtdBook::SetupBookCounters(TLtdCounterList& list)
{
    for (const auto& [starts, kind] : BookKinds()[Kind].Counters) list.AddByKind(starts, kind);
}

void TDM_LtdBook::GetAerobaticCoef(const QDate& date, int aerobaticMinutes, int& coefficient, int& method)
{
    coefficient = method = 0;
    if (!date.isValid() || aerobaticMinutes <= 0) return;
    // Part 3 stands for the propeller and 2 for the engine, the same numbers the coefficient
    // dialog uses. Kinds 0 and 7 stay at part 0 and return with coefficient and method 0.
    int part = 0;
    if (Kind == 2 || Kind == 5 || Kind == 6) part = 3;
    else if (Kind == 1 || Kind == 3 || Kind == 4) part = 2;
    if (part == 0) return;
    TDM_LtdAkrob coefs;
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    // Loaded again on each call, that is once for each row with aerobatic minutes in an engine or
    // propeller book.
    coefs.Load(eng.GetDatabase(ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : ModuleDatabaseName), Subject, part);
    coefs.Lookup(date, coefficient, method);
}

void TDM_LtdDrakBook::SetupBookCounters(TLtdCounterList& list)
{
    // The base adds the book's own counters first, so the aerobatic one comes last. The list owns
    // it and SetAircraft makes a new list each time, so the pointer is set anew here, to null for
    // a kind other than 0.
    TDM_LtdBook::SetupBookCounters(list);
    Aerobatics = Kind == 0 ? list.AddByKind(false, CounterKindAerobatic) : nullptr;
}

QString TDM_LtdDrakBook::AerobaticRemark(int, int aerobaticFlightMinutes)
{
    // Goes by the minutes of aerobatic flights, not by the aerobatic minutes the base class uses.
    if (aerobaticFlightMinutes <= 0) return {};
    QString text = QStringLiteral("Akro: ") + MinutesToTimeText(aerobaticFlightMinutes);
    // The sum is added only when the counter is active and has a value. 20 minutes today and 310
    // in total give "Akro: 0:20, Suma akro: 5:10, ", which SetAircraft then trims.
    if (Aerobatics && Aerobatics->Active && !Aerobatics->GetValue().isNull())
        text += QStringLiteral(", Suma akro: ") + MinutesToTimeText(int(Aerobatics->GetValue().toLongLong()));
    return text + QStringLiteral(", ");
}

void TDM_LtdAllCountersLog::SetupBookCounters(TLtdCounterList& list)
{
    Title = QString::fromUtf8("Všechny nálety");
    ReportName = QStringLiteral("AllCount");
    // Takes its counters from the aircraft's own setup and not from the list of books, so the
    // columns depend on the aircraft. The database and aircraft must be set before BuildCounters.
    TDM_LtdCountersInits inits(Engine);
    inits.SetDatabase(ModuleDatabaseName.isEmpty() ? QStringLiteral("data") : ModuleDatabaseName);
    inits.SetAircraft(Subject);
    inits.BuildCounters(list);
}

std::unique_ptr<TDM_LtdCounterLog> NewAircraftBook(int kind, QObject* owner)
{
    // The book of kind 7 shares the remark of kind 0 but has no aerobatic counter, so its remark
    // carries no sum.
    if (kind == 0 || kind == 7) return std::make_unique<TDM_LtdDrakBook>(kind, owner);
    return std::make_unique<TDM_LtdBook>(kind, owner);
}
