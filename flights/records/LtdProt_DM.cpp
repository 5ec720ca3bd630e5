/*
 * Gathers the hand-over protocol of one aircraft from the main database into work tables in
 * "Temp", then stores and prints what the dialog changes in them. Build works in a fixed order:
 * the header first, because its ProtId ties the other rows to it, then the counter readings, then
 * the limits, whose remaining hours and starts are worked out from those readings. Shared
 * functions form the column names for the calculation and for the dialog's grid, so the two stay
 * in step. The checklist differs: it lives in "ClientSettings", outlasts the protocol and is only
 * given the new ProtId.
 */
#include "flights/records/LtdProt_DM.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "flights/common/AircraftCommon.h"
#include "core/WorkingDate.h"
#include "core/PomProc.h"
#include "core/Settings.h"
#include "flights/records/LtdCounter.h"
#include "flights/records/TechRecTexts.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include <QDateTime>
#include <QSet>
#include "platform/Clock.h"

namespace {
// A name is N, the group, V for since production or G for since overhaul, and H for hours or S for
// starts; starts exist for group 1 only. The list both creates the columns and decides in
// ProtocolHasColumn which readings are kept.
const QStringList& ProtReadingColumns()
{
    static const QStringList c = {"N1VH", "N1VS", "N1GH", "N1GS", "N2VH", "N2GH", "N3VH", "N3GH", "N4VH", "N4GH", "N5VH", "N5GH"};
    return c;
}
// What remains to the nearest limit, by group. The table has a partner for each of these with N
// added, such as O1HN for O1H, which holds the names of the limits.
const QStringList& ProtRestColumns()
{
    static const QStringList c = {"O1H", "O1S", "O2H", "O3H", "O4H", "O5H"};
    return c;
}

// The module owns both the table and its source; "T_LtdProt" gives the source name "DS_LtdProt".
// With AutoEdit off a row goes into edit only when code asks for it, as the dialog and
// ToggleDelivered do.
TTable* ProtTable(TDM_LtdProt* m, const char* name, const char* table, const char* database,
                  const QList<FieldSpec>& fields, const char* index, TDataSource*& source)
{
    auto* t = new TTable(m, QString::fromLatin1(name), QString::fromLatin1(table));
    t->SetDatabaseName(QString::fromLatin1(database));
    for (const FieldSpec& f : fields) t->AddFields({f});
    t->SetIndexFieldNames(QString::fromLatin1(index));
    source = new TDataSource(m, t);
    source->setObjectName(QStringLiteral("DS_") + QString::fromLatin1(name).mid(2));
    source->AutoEdit = false;
    return t;
}

void ProtLabel(TDataSet& t, const char* field, const char* label)
{
    t.FieldByName(QString::fromLatin1(field)).SetDisplayLabel(QString::fromUtf8(label));
}
} // namespace

QString ProtocolReadingColumn(int group, bool sinceOverhaul, bool starts)
{
    // Group 1, since overhaul, hours gives N1GH. The result may name a column that the table does
    // not have, such as N2VS, so Build asks ProtocolHasColumn before using it.
    return QStringLiteral("N%1%2%3").arg(group).arg(sinceOverhaul ? QLatin1Char('G') : QLatin1Char('V')).arg(starts ? QLatin1Char('S') : QLatin1Char('H'));
}

QString ProtocolRestColumn(int group, bool starts)
{
    return QStringLiteral("O%1%2").arg(group).arg(starts ? QLatin1Char('S') : QLatin1Char('H'));
}

bool ProtocolHasColumn(const QString& column)
{
    // Turns down group 0 and the starts of engines and propellers. The serial numbers and the
    // limit names are not covered: O1H is found, V1 and O1HN are not.
    return ProtReadingColumns().contains(column, Qt::CaseInsensitive) || ProtRestColumns().contains(column, Qt::CaseInsensitive);
}

// The field lists double as table definitions, as the create methods build from them. A field
// added to a work table appears with the next Build, while a checklist table that already exists
// is not altered.
TDM_LtdProt::TDM_LtdProt(QObject* owner) : TDM_Read(owner)
{
    setObjectName(QStringLiteral("DM_LtdProt"));
    T_LtdProt = ProtTable(this, "T_LtdProt", "LtdProt", "Temp",
                          {AutoIncField("ProtId"), StringField("Imatrikulace", 5), IntegerField("Typ"),
                           IntegerField("TypVytvoreno"), StringField("TypNazev", 9), SmallIntField("PocMotor"),
                           StringField("Predavajici", 25), StringField("Prejimajici", 25), DateField("Datum"),
                           IntegerField("Cas"), MemoField("TechStav"), IntegerField("MnozPaliva"), StringField("Predal", 33),
                           StringField("Prevzal", 33)},
                          "ProtId", DS_LtdProt);
    QList<FieldSpec> nal = {IntegerField("ProtId")};
    for (int g = 1; g <= 5; ++g) nal << StringField(QStringLiteral("V%1").arg(g), 14);
    for (const QString& c : ProtReadingColumns()) nal << FieldSpec{c, TFieldType::Integer, 0, false};
    for (const QString& c : ProtRestColumns()) nal << FieldSpec{c, TFieldType::Integer, 0, false};
    // Memos, because limits with the same remainder are listed together in one column.
    for (const QString& c : ProtRestColumns()) nal << FieldSpec{c + u'N', TFieldType::Memo, 0, false};
    T_LtdProtNal = ProtTable(this, "T_LtdProtNal", "LtdProtNal", "Temp", nal, "ProtId", DS_LtdProtNal);
    T_LtdProtOmezDat = ProtTable(this, "T_LtdProtOmezDat", "LtdProtOmezDat", "Temp",
                                 {IntegerField("ProtId"), StringField("Nazev", 30), DateField("Datum")}, "ProtId;Datum",
                                 DS_LtdProtOmezDat);
    T_LtdProtDod = ProtTable(this, "T_LtdProtDod", "LTDPROTDOD", "ClientSettings",
                             {IntegerField("ProtId"), IntegerField("Poradi"), StringField("Nazev", 80), BooleanField("Dodano"),
                              IntegerField("PocJedn")},
                             "ProtId;Poradi", DS_LtdProtDod);

    const char* headerLabels[][2] = {
        {"Imatrikulace", "Imatrikulace"}, {"TypNazev", "Typ letadla"}, {"Predavajici", "Předávající"},
        {"Prejimajici", "Přejímající"}, {"Datum", "Datum"}, {"Cas", "Čas"},
        {"TechStav", "Technický stav letadla při předání"}, {"MnozPaliva", "Množství paliva při předání"},
        {"Predal", "Předal"}, {"Prevzal", "Převzal"}};
    for (const auto& l : headerLabels) ProtLabel(*T_LtdProt, l[0], l[1]);
    SetMinutesDisplay(T_LtdProt->FieldByName("Cas"));
    T_LtdProt->FieldByName("Cas").EditMask = QStringLiteral("!99:99;1;_");
    // A date left unfilled becomes null and a valid one is stored at midnight. Anything else
    // raises, and the field keeps its former value.
    T_LtdProt->FieldByName("Datum").OnSetText = [](TField& f, const QString& text) {
        const QString completed = CompleteDate(text);
        QDate date;
        if (!IsDateTextFilled(completed)) f.Clear();
        else if (TryTextToDate(completed, date)) f.SetAsDateTime(QDateTime(date, QTime(0, 0)));
        else throw Exception(Format(SValueNotAllowed, text.trimmed()));
    };
    for (const QString& c : ProtReadingColumns() + ProtRestColumns()) {
        // Columns ending in S count starts, so the minutes display and the time mask are for the
        // others only.
        if (c.endsWith(u'S')) continue;
        SetMinutesDisplay(T_LtdProtNal->FieldByName(c));
        T_LtdProtNal->FieldByName(c).EditMask = QStringLiteral("!99999:99;1;_");
    }
    ProtLabel(*T_LtdProtOmezDat, "Nazev", "Název omezení");
    ProtLabel(*T_LtdProtOmezDat, "Datum", "Datum");
    T_LtdProtOmezDat->FieldByName("Datum").OnSetText = T_LtdProt->FieldByName("Datum").OnSetText;
    ProtLabel(*T_LtdProtDod, "Nazev", "Název");
    ProtLabel(*T_LtdProtDod, "Dodano", "Dodáno");
    ProtLabel(*T_LtdProtDod, "PocJedn", "Ks");
    SetBoolYesNoDisplay(T_LtdProtDod->FieldByName("Dodano"));
    T_LtdProtDod->FieldByName("Nazev").SetDisplayWidth(30);
    T_LtdProtOmezDat->FieldByName("Nazev").SetDisplayWidth(24);
    for (TTable* t : {T_LtdProtOmezDat, T_LtdProtDod}) t->FieldByName("ProtId").Visible = false;
    T_LtdProtDod->FieldByName("Poradi").Visible = false;

    // The fields are declared by hand below, so a column added to this query needs its field there
    // too.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT P.ProtId, P.Imatrikulace, P.TypNazev, P.Predavajici, P.Prejimajici, P.Datum, P.Cas, P.TechStav, "
        "P.MnozPaliva, P.Predal, P.Prevzal, P.PocMotor FROM :Temp:LtdProt P ORDER BY P.ProtId"));
    Q_Read->AddFields({IntegerField("ProtId"), StringField("Imatrikulace", 5), StringField("TypNazev", 9),
                       StringField("Predavajici", 25), StringField("Prejimajici", 25), DateField("Datum"), IntegerField("Cas"),
                       MemoField("TechStav"), IntegerField("MnozPaliva"), StringField("Predal", 33), StringField("Prevzal", 33),
                       SmallIntField("PocMotor")});
    for (const auto& l : headerLabels) ProtLabel(*Q_Read, l[0], l[1]);
    SetMinutesDisplay(Q_Read->FieldByName("Cas"));
    Q_Read->FieldByName("ProtId").Visible = false;
    Q_Read->FieldByName("PocMotor").Visible = false;
}

// Closing can raise, and an exception leaving a destructor would end the program, so it is
// swallowed.
TDM_LtdProt::~TDM_LtdProt()
{
    try {
        TDM_LtdProt::CloseDatasets(false);
    } catch (...) {
    }
}

void TDM_LtdProt::DM_FinEvCreate()
{
    TDM_Read::DM_FinEvCreate();
    AccessObject = 2;
}

// The header table is not among the details; its row is read through Q_Read.
void TDM_LtdProt::CollectDetails()
{
    TDM_Read::CollectDetails();
    for (TTable* t : {T_LtdProtNal, T_LtdProtOmezDat, T_LtdProtDod}) Details << t;
}

QString TDM_LtdProt::GetCaption() { return QString::fromUtf8("Předávací protokol letadla"); }

// Two or more engines need the report with the right-hand side. Without an open header row the
// count is 0, which gives the single-engine report.
QString TDM_LtdProt::GetDocumentReportName()
{
    const int engines = T_LtdProt->Active() && !T_LtdProt->IsEmpty() ? T_LtdProt->FieldByName("PocMotor").AsInteger() : 0;
    return engines >= 2 ? QStringLiteral("LtdProt2") : QStringLiteral("LtdProt");
}

// Falls back to the default engine when none was set. Build and InsertChecklistRow choose in the
// same way, so the work tables and the checklist are reached through one engine.
engine::Database& TDM_LtdProt::TempDb() const
{
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    return eng.GetDatabase(QStringLiteral("Temp"));
}

// An existing table is left alone, so the rows of the workstation survive. The local module serves
// only to supply the field definitions.
void TDM_LtdProt::CreateChecklistTable(engine::Database& clientSettings)
{
    if (clientSettings.TableExists(QStringLiteral("LTDPROTDOD"))) return;
    TDM_LtdProt m;
    clientSettings.CreateTable(m.T_LtdProtDod->TableDefFromFields({QStringLiteral("ProtId"), QStringLiteral("Poradi")}));
}

// Drops and creates the three work tables, so the rows of an earlier protocol are gone afterwards.
// They must be closed at this point, which Build sees to.
void TDM_LtdProt::CreateWorkTables()
{
    engine::Database& temp = TempDb();
    const auto make = [&](TTable* t, const QStringList& key, const QList<engine::IndexDef>& indexes) {
        if (temp.TableExists(t->TableName())) temp.DeleteTable(t->TableName());
        engine::TableDef d = t->TableDefFromFields(key);
        d.Indexes = indexes;
        temp.CreateTable(d);
    };
    make(T_LtdProt, {QStringLiteral("ProtId")}, {});
    make(T_LtdProtNal, {QStringLiteral("ProtId")}, {});
    // The key allows a limit name once in a protocol. The secondary index serves the order by
    // ProtId and Datum that the constructor sets for this table.
    make(T_LtdProtOmezDat, {QStringLiteral("ProtId"), QStringLiteral("Nazev")},
         {engine::IndexDef{QStringLiteral("sk_ImatDat"), {QStringLiteral("ProtId"), QStringLiteral("Datum")}}});
}

// Tables that are already open are closed and opened again, so that they show the rows Build has
// inserted past them.
void TDM_LtdProt::OpenDatasets(bool enable)
{
    for (TTable* t : {T_LtdProt, T_LtdProtNal, T_LtdProtOmezDat, T_LtdProtDod}) {
        if (t->Active()) t->Close();
        OpenDataSet(*t);
    }
    Q_Read->Close();
    PrepareRead(enable);
    // Closed once more, so that the database is switched on a closed query whatever PrepareRead
    // has left. The query then reads the work table in "Temp".
    Q_Read->Close();
    Q_Read->SetDatabaseName(QStringLiteral("Temp"));
    Q_Read->ReopenWithSQL(true);
}

// A change that was not posted is dropped, not stored.
void TDM_LtdProt::CloseDatasets(bool disable)
{
    Q_UNUSED(disable);
    for (TTable* t : {T_LtdProt, T_LtdProtNal, T_LtdProtOmezDat, T_LtdProtDod})
        if (t->Active()) {
            if (t->State() == dsEdit || t->State() == dsInsert) t->Cancel();
            t->Close();
        }
    Q_Read->Close();
}

// Replaces any protocol built before. The work tables are emptied before the registration is
// looked up, so after a failure the old protocol is gone and the data sets stay closed.
void TDM_LtdProt::Build(const QString& registration)
{
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    const QString dbName = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    engine::Database& db = eng.GetDatabase(dbName);
    engine::Database& temp = TempDb();
    // The tables have to be closed before CreateWorkTables deletes them.
    CloseDatasets(false);
    TfrmWaiting* w = GetWaitingForm();
    // The destructor releases the waiting form on each way out, including the exceptions raised
    // further down.
    struct TRelease { ~TRelease() { ReleaseWaitingForm(); } } release;
    w->Start(3, QString::fromUtf8(SHandOverProtocolProgress));

    // 1. the work tables; the checklist of the workstation when it has none yet
    CreateWorkTables();
    CreateChecklistTable(eng.GetDatabase(QStringLiteral("ClientSettings")));
    w->SetPosition(1);

    // 2. the header
    engine::Cursor a = db.Query(
        QStringLiteral("SELECT L.Imatrikulace, T.\"Index\", T.Vytvoreno, T.Nazev, T.PocMotor, L.VCDrak, L.VCMotor, L.VCVrtule, "
                       "L.VCMotorPr, L.VCVrtulePr FROM Letadla L "
                       "INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND T.Vytvoreno = L.TypVytvoreno) "
                       "WHERE L.Imatrikulace = :Imatrikulace"),
        {{QStringLiteral("Imatrikulace"), registration}});
    // The inner join also gives no row for an aircraft whose type is missing from TypyLtd, so that
    // case ends here as well.
    if (!a.Next()) throw ESystemError(Format(SRegistrationNotAllowed, registration));
    QString organisation;
    // The organisation is only a suggestion for Predavajici; if it cannot be read, the protocol is
    // built with that field empty.
    try {
        organisation = TMainSettings().GetOrganization();
    } catch (const std::exception&) {
    }
    const QDateTime now = Now();
    // The time is kept as minutes of the day, so 14:35 is stored as 875. The organisation is cut
    // to the 25 characters of its field.
    temp.InsertRow(T_LtdProt->TableName(),
                   {"Imatrikulace", "Typ", "TypVytvoreno", "TypNazev", "PocMotor", "Predavajici", "Datum", "Cas"},
                   {a.Text(0), a.Value(1), a.Value(2), a.Value(3), a.Value(4), organisation.left(25), now.date(),
                    now.time().hour() * 60 + now.time().minute()});
    {
        // The insert leaves the number to the autoincrement field, so it is read back. The table
        // was created a moment ago, so the highest number is that of the new row.
        engine::Cursor id = temp.Query(QStringLiteral("SELECT MAX(ProtId) FROM LtdProt"));
        CurrentProtId = id.Next() && !id.IsNull(0) ? int(id.Int(0)) : 1;
    }
    w->SetPosition(2);

    // 3. serial numbers
    QStringList names = {QStringLiteral("ProtId")};
    QVariantList values = {CurrentProtId};
    // The serial numbers are columns 5 to 9 of the header query: group 1 takes column 5, VCDrak,
    // and group 5 takes column 9, VCVrtulePr. Their order in the SELECT must therefore follow the
    // groups.
    for (int g = 1; g <= 5; ++g) {
        names << QStringLiteral("V%1").arg(g);
        values << a.Value(4 + g);
    }
    w->SetPosition(3);

    // 4. the readings: every counter of the aircraft over its own-documentation flights
    w->Start(3, QString::fromUtf8(SHandOverProtocolProgress));
    QMap<QString, QVariant> readings;
    {
        // The order counts: BuildCounters puts the counters with their starting values into the
        // list, FeedCounters adds the flights to them, and only then does GetValue give the
        // reading.
        TLtdCounterList list(Engine);
        list.SetDatabase(dbName);
        list.SetAircraft(registration);
        TDM_LtdCountersInits inits(Engine);
        inits.SetDatabase(dbName);
        inits.SetAircraft(registration);
        inits.BuildCounters(list);
        TDM_LtdCountersActual sums(Engine);
        sums.SetDatabase(dbName);
        sums.Prepare(registration);
        sums.FeedCounters(list);
        // a later counter of the same column overwrites an earlier one; a counter without a
        // reading leaves its column empty
        for (int i = 0; i < list.Count(); ++i) {
            // A counter whose group and kind have no column in the protocol is passed over.
            TLtdCounter* c = list.At(i);
            const QString column = ProtocolReadingColumn(c->Druh, c->OdGO, c->IsStarts());
            const QVariant v = c->GetValue();
            if (ProtocolHasColumn(column) && !v.isNull()) readings[column] = v;
        }
    }
    w->SetPosition(1);

    // 5. remaining to the nearest limit, per group and kind of limit
    QMap<QString, std::pair<qint64, QStringList>> nearest; // rest column -> remaining, names
    // Hours run first, then starts. A limit is joined to the counter it is measured by, and that
    // counter's group and since-overhaul flag name the reading to subtract.
    for (const bool starts : {false, true}) {
        engine::Cursor c = db.Query(
            QStringLiteral("SELECT A.Nazev, A.%1, Z.Druh, Z.OdGo FROM Agregaty A "
                           "INNER JOIN DenikPoc D ON (D.Imatrikulace = A.Imatrikulace AND D.\"Index\" = A.%2) "
                           "INNER JOIN DenZaraz Z ON (Z.\"Index\" = D.Zarazeni) "
                           "WHERE A.Imatrikulace = :Imatrikulace AND A.%1 IS NOT NULL ORDER BY A.Nazev")
                .arg(starts ? QStringLiteral("PStartu") : QStringLiteral("PHodin"),
                     starts ? QStringLiteral("PocStartu") : QStringLiteral("PocHodin")),
            {{QStringLiteral("Imatrikulace"), registration}});
        while (c.Next()) {
            // A null group becomes 0, which has no column, so the limit is skipped below.
            const int group = c.IsNull(2) ? 0 : int(c.Int(2));
            const QString rest = ProtocolRestColumn(group, starts);
            if (!ProtocolHasColumn(rest)) continue;
            const QString reading = ProtocolReadingColumn(group, !c.IsNull(3) && c.Value(3).toBool(), starts);
            // Without a reading the remainder cannot be worked out, so the whole Build stops
            // instead of leaving the limit out.
            if (!ProtocolHasColumn(reading) || !readings.contains(reading))
                throw ESystemError(Format(SProtocolReadingMissing, reading));
            // A limit at 120000 minutes with a reading of 118500 leaves 1500, or 25 hours. A limit
            // leaving 1200 would take its place, and another one with 1200 would add its name. An
            // overrun limit gives a negative number and so counts as nearer than those not yet
            // reached.
            const qint64 remaining = c.Int(1) - readings.value(reading).toLongLong();
            auto it = nearest.find(rest);
            if (it == nearest.end() || remaining < it->first) nearest[rest] = {remaining, {c.Text(0)}};
            else if (remaining == it->first) it->second << c.Text(0);
        }
    }
    // Names and values run in parallel, so they must be extended in pairs. Columns without a
    // reading or a limit are not named in the insert, stay null and appear as empty cells.
    for (auto it = readings.cbegin(); it != readings.cend(); ++it) {
        names << it.key();
        values << it.value();
    }
    for (auto it = nearest.cbegin(); it != nearest.cend(); ++it) {
        names << it.key() << it.key() + u'N';
        values << it->first << it->second.join(QStringLiteral(", "));
    }
    temp.InsertRow(T_LtdProtNal->TableName(), names, values);
    w->SetPosition(2);

    // 6. dated limits
    {
        engine::Cursor c = db.Query(QStringLiteral("SELECT Nazev, Datum FROM Agregaty WHERE Imatrikulace = :Imatrikulace "
                                                   "AND Datum IS NOT NULL ORDER BY Datum, Nazev"),
                                    {{QStringLiteral("Imatrikulace"), registration}});
        while (c.Next())
            temp.InsertRow(T_LtdProtOmezDat->TableName(), {"ProtId", "Nazev", "Datum"}, {CurrentProtId, c.Text(0), c.Value(1)});
    }
    // 7. the workstation's checklist goes with the new protocol
    eng.GetDatabase(QStringLiteral("ClientSettings"))
        .Exec(QStringLiteral("UPDATE LTDPROTDOD SET ProtId = :ProtId"), {{QStringLiteral("ProtId"), CurrentProtId}});
    w->SetPosition(3);
    // Comes last, because the rows above were written straight to the databases while the tables
    // were closed.
    OpenDatasets(true);
}

void TDM_LtdProt::InsertChecklistRow()
{
    engine::Engine& eng = Engine ? *Engine : engine::Engine::Default();
    // rows are numbered, so that a second row does not clash with the first in the key
    engine::Cursor c = eng.GetDatabase(QStringLiteral("ClientSettings")).Query(QStringLiteral("SELECT MAX(Poradi) FROM LTDPROTDOD"));
    // Numbering runs over the whole table: rows 1, 2 and 4 give 5, and an empty table gives 1.
    const int next = c.Next() && !c.IsNull(0) ? int(c.Int(0)) + 1 : 1;
    // The row is left in insert, so the caller has to post or cancel it; EditChecklist leaves that
    // to its dialog.
    T_LtdProtDod->Append();
    T_LtdProtDod->FieldByName("ProtId").SetAsInteger(CurrentProtId);
    T_LtdProtDod->FieldByName("Poradi").SetAsInteger(next);
    T_LtdProtDod->FieldByName("Dodano").SetAsBoolean(false);
}

// The change is posted at once, so it stays even if the dialog is cancelled later. A row already
// in edit is posted with its other changes.
void TDM_LtdProt::ToggleDelivered()
{
    TTable& t = *T_LtdProtDod;
    if (!t.Active() || t.IsEmpty()) return;
    if (t.State() == dsBrowse) t.Edit();
    t.FieldByName("Dodano").SetAsBoolean(!t.FieldByName("Dodano").AsBoolean());
    try {
        t.Post();
    } catch (...) {
        // The row goes back to browse before the error is passed on; otherwise it would stay in
        // edit with the switched value.
        t.Cancel();
        throw;
    }
}

// Posts the readings as well as the header. Q_Read is refreshed afterwards, because it reads the
// stored row and would otherwise still show the old one.
void TDM_LtdProt::StoreHeader()
{
    for (TTable* t : {T_LtdProt, T_LtdProtNal})
        if (t->State() == dsEdit || t->State() == dsInsert) t->Post();
    RefreshRead();
}

void TDM_LtdProt::PrintProtocol()
{
    StoreHeader();
    // StoreHeader has ended the edit, and with AutoEdit off the dialog's controls could not change
    // the header any more. The destructor puts it back into edit even when printing raises, and
    // swallows its own errors because it may run during another exception.
    struct TReedit {
        TTable* t;
        ~TReedit()
        {
            try {
                if (t->Active() && !t->IsEmpty() && t->State() == dsBrowse) t->Edit();
            } catch (...) {
            }
        }
    } reedit{T_LtdProt};
    // Reads the posted readings again; the dialog fills its grid from this row after printing.
    T_LtdProtNal->Refresh();
    // one header row: the whole list is the document
    Print(GetDocumentReportName(), true, nullptr);
}
