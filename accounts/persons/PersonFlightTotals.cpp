/*
 * Shows a person's flight totals by aircraft kind and by aircraft type for one chosen period, and
 * keeps the two year tables, ScNal and DtNal, behind that view. The widget remembers the account
 * it was given; a new account or another radio button leads to Reopen, which runs both queries
 * again with the same account and period. The free functions work on a year database: one creates
 * the tables, one sets their rules, and one fills the previous period from the old year. A type
 * row belongs to a kind row through the account, kind and period, which decides the order of
 * writes and deletes.
 */
#include "accounts/persons/PersonFlightTotals.h"
#include "core/PomProc.h"
#include "framework/ModuleHooks.h"
#include "framework/TransferAdded_DM.h"
#include "framework/YearTables.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/data/Fields.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DBGrid.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Puts a display handler on the named fields, so the stored minutes stay numbers in the dataset
// and are only shown as time. Names that the dataset lacks are skipped without an error.
void PersonTotalsMinutesText(TDataSet& ds, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (TField* f = ds.FindField(QString::fromLatin1(n)))
            f->OnGetText = [](TField& field, QString& text, bool) {
                // A null shows as an empty cell, which keeps "no value" apart from a real zero.
                // The value is read as a large integer because some of these columns are sums
                // computed in the SQL, then narrowed to int.
                text = field.IsNull() ? QString() : MinutesToTimeText(int(field.AsLargeInt()));
            };
}
} // namespace

// Builds the whole box once: radios, grids, queries, then the data sources that join them. No
// query is opened here, so the grids stay empty until ShowAccount supplies a database and an
// account. The child objects take this widget as parent and are deleted with it.
TPersonFlightTotals::TPersonFlightTotals(QWidget* parent) : QGroupBox(QString::fromUtf8("Nálet"), parent)
{
    setObjectName(QStringLiteral("gbNalet"));
    auto* l = new QVBoxLayout(this);
    auto* radios = new QHBoxLayout;
    rbTotal = new QRadioButton(QString::fromUtf8("celkový"), this);
    rbCurrent = new QRadioButton(QString::fromUtf8("běžného období"), this);
    rbPrevious = new QRadioButton(QString::fromUtf8("minulého období"), this);
    // Checked before the signals are connected, so this does not call Reopen while the queries are
    // still uncreated.
    rbTotal->setChecked(true);
    for (QRadioButton* r : {rbTotal, rbCurrent, rbPrevious}) {
        radios->addWidget(r);
        // Changing the period toggles two buttons, one off and one on; reacting only to the one
        // switched on reopens the queries once. A failure here comes from a click with no caller
        // to handle it, so it is shown to the user.
        connect(r, &QRadioButton::toggled, this, [this](bool on) { if (on) RunShowingErrors([this] { Reopen(); }); });
    }
    radios->addStretch(1);
    l->addLayout(radios);
    const auto grid = [this](const char* name) {
        auto* g = new TDBGrid(this);
        g->setObjectName(QString::fromLatin1(name));
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
        g->horizontalHeader()->setStretchLastSection(true);
        g->setMinimumHeight(80);
        g->setMaximumHeight(120);
        return g;
    };
    grdKinds = grid("grdNalet");
    l->addWidget(grdKinds);
    l->addWidget(new QLabel(QString::fromUtf8("Rozpis náletů na typech"), this));
    grdTypes = grid("grdNaletTypy");
    l->addWidget(grdTypes);

    Q_ScNal = new TQuery(this, QStringLiteral("Q_ScNal"));
    // COALESCE is needed because in SQL a sum with a null is null: Solo 90, Dvoji null and
    // DruhyPilot 30 give Celkem 120. Instructor, instrument, aerobatic, night and IFR values are
    // shown but not added to Celkem. The outer join keeps a totals row even when its kind is not
    // found in DruhyLtd; its name is then empty.
    Q_ScNal->SetSQL(QStringLiteral(
        "SELECT D.Druh AS DruhNazev, S.Solo AS Solo, S.SoloPS AS SoloPS, S.DruhyPilot AS DruhyPilot, S.DruhyPilotPS AS DruhyPilotPS, "
        "S.Dvoji AS Dvoji, S.DvojiPS AS DvojiPS, COALESCE(S.Solo, 0) + COALESCE(S.Dvoji, 0) + COALESCE(S.DruhyPilot, 0) AS Celkem, "
        "COALESCE(S.SoloPS, 0) + COALESCE(S.DvojiPS, 0) + COALESCE(S.DruhyPilotPS, 0) AS CelkemPS, S.Instruktor AS Instruktor, "
        "S.InstruktorPS AS InstruktorPS, S.Pristroje AS Pristroje, S.Akrobacie AS Akrobacie, S.VNoci AS VNoci, S.IFR AS IFR, "
        "S.PoslStart AS PoslStart FROM ScNal S LEFT OUTER JOIN DruhyLtd D ON (D.\"Index\" = S.Druh AND D.Vytvoreno = S.DruhVytvoreno) "
        "WHERE S.Incl = :Indx AND S.Obdobi = :Obdobi ORDER BY D.Druh"));
    Q_DtNal = new TQuery(this, QStringLiteral("Q_DtNal"));
    // Types are matched by both Index and Vytvoreno, as kinds are above, and a row without a match
    // stays in the list with an empty name.
    Q_DtNal->SetSQL(QStringLiteral(
        "SELECT T.Nazev AS TypNazev, S.Solo AS Solo, S.Dvoji AS Dvoji, S.DruhyPilot AS DruhyPilot, S.PoslStart AS PoslStart "
        "FROM DtNal S LEFT OUTER JOIN TypyLtd T ON (T.\"Index\" = S.Typ AND T.Vytvoreno = S.TypVytvoreno) "
        "WHERE S.Incl = :Indx AND S.Obdobi = :Obdobi ORDER BY T.Nazev"));
    // Handlers and labels are applied after every open, to the fields of the dataset just opened.
    // The list for the time display holds the minute columns only; the columns ending in PS and
    // PoslStart keep their own text.
    Q_ScNal->AfterOpen = [](TDataSet& ds) {
        PersonTotalsMinutesText(ds, {"Solo", "DruhyPilot", "Dvoji", "Celkem", "Instruktor", "Pristroje", "Akrobacie", "VNoci", "IFR"});
        const QList<std::pair<const char*, const char*>> labels = {
            {"DruhNazev", "Druh"}, {"Solo", "Sólo hod."}, {"SoloPS", "Sólo st."}, {"DruhyPilot", "Druhý pilot hod."},
            {"DruhyPilotPS", "Druhý pilot st."}, {"Dvoji", "Dvojí hod."}, {"DvojiPS", "Dvojí st"}, {"Celkem", "Celkem hod."},
            {"CelkemPS", "Celkem st."}, {"Instruktor", "Instruk. hod."}, {"InstruktorPS", "Instruk. st."},
            {"Pristroje", "Přístroje hod."}, {"Akrobacie", "Akrob. hod."}, {"VNoci", "V noci hod."}, {"IFR", "IFR hod."},
            {"PoslStart", "Poslední st."}};
        for (const auto& [n, t] : labels)
            if (TField* f = ds.FindField(QString::fromLatin1(n))) f->SetDisplayLabel(QString::fromUtf8(t));
    };
    Q_DtNal->AfterOpen = [](TDataSet& ds) {
        PersonTotalsMinutesText(ds, {"Solo", "Dvoji", "DruhyPilot"});
        const QList<std::pair<const char*, const char*>> labels = {
            {"TypNazev", "Typ"}, {"Solo", "Sólo hod."}, {"Dvoji", "Dvojí hod."}, {"DruhyPilot", "Druhý pil. hod."},
            {"PoslStart", "Poslední start"}};
        for (const auto& [n, t] : labels)
            if (TField* f = ds.FindField(QString::fromLatin1(n))) f->SetDisplayLabel(QString::fromUtf8(t));
    };
    DS_ScNal = new TDataSource(this, Q_ScNal);
    DS_DtNal = new TDataSource(this, Q_DtNal);
    grdKinds->SetDataSource(DS_ScNal);
    grdTypes->SetDataSource(DS_DtNal);
}

QString TPersonFlightTotals::Period() const
{
    // These letters are the values stored in Obdobi of both tables. "C" is also the fallback when
    // neither of the other two buttons is checked.
    return rbCurrent->isChecked() ? QStringLiteral("B") : rbPrevious->isChecked() ? QStringLiteral("P") : QStringLiteral("C");
}

// Stores the account for later period changes and loads it at once. An empty database name or
// account clears the grids. Errors pass to the caller, unlike those from the radio buttons.
void TPersonFlightTotals::ShowAccount(engine::Engine* engine, const QString& database, const QString& indx)
{
    Eng = engine;
    Database = database;
    Indx = indx;
    Reopen();
}

void TPersonFlightTotals::Reopen()
{
    // Both queries are closed before any check, so each early return leaves empty grids instead of
    // the previous person's totals.
    Q_ScNal->Close();
    Q_DtNal->Close();
    if (Database.isEmpty() || Indx.isEmpty()) return;
    // Without an engine of its own the box looks the database up in the default one.
    engine::Database& db = (Eng ? *Eng : engine::Engine::Default()).GetDatabase(Database);
    // A year database may not have these tables yet; unless both exist, nothing is shown.
    if (!db.TableExists(QStringLiteral("ScNal")) || !db.TableExists(QStringLiteral("DtNal"))) return;
    for (TQuery* q : {Q_ScNal, Q_DtNal}) {
        if (Eng) q->SetEngine(Eng);
        q->SetDatabaseName(Database);
        q->ParamByName(QStringLiteral("Indx")).SetAsString(Indx);
        q->ParamByName(QStringLiteral("Obdobi")).SetAsString(Period());
        q->Open();
    }
}

// ---------------------------------------------------------------- tables

namespace {
using engine::FieldDef;
using engine::FieldType;

// Creates the table only when it is missing. An existing table is left as it is, so a change to
// the field list does not reach databases that already have it.
void CreatePersonTotalsTable(engine::Database& db, const QString& name, const QList<FieldDef>& fields, const QStringList& key,
                             const QList<engine::IndexDef>& indexes = {})
{
    if (db.TableExists(name)) return;
    engine::TableDef d;
    d.Name = name;
    d.Fields = fields;
    d.PrimaryKey = key;
    d.Indexes = indexes;
    db.CreateTable(d);
}
} // namespace

// The shared list behind the ScNal columns, their checks and the SQL lists, so a name added here
// goes into all three. DruhyPilot and DruhyPilotPS are not in it; each user adds them separately.
const std::vector<const char*>& PersonKindSumFields()
{
    static const std::vector<const char*> fields = {"Solo",         "SoloPS",    "Dvoji",     "DvojiPS",    "Instruktor",
                                                    "InstruktorPS", "Pristroje", "PristrojePS", "Akrobacie", "AkrobaciePS",
                                                    "VNoci",        "VNociPS",   "IFR",       "IFRPS"};
    return fields;
}

// Repeats the pattern for all 16 sum columns, joined by commas. "%1" gives the plain list "Solo,
// SoloPS, ..."; "SUM(%1) AS %1" would give "SUM(Solo) AS Solo, ...", since arg replaces every %1.
QString PersonKindSums(const QString& pattern)
{
    QStringList out;
    for (const char* f : PersonKindSumFields()) out << pattern.arg(QString::fromLatin1(f));
    out << pattern.arg(QStringLiteral("DruhyPilot")) << pattern.arg(QStringLiteral("DruhyPilotPS"));
    return out.join(QStringLiteral(", "));
}

void CreateFlightTotalsTables(engine::Database& year)
{
    QList<FieldDef> kind = {FieldDef(QStringLiteral("Incl"), FieldType::String, 5, true),
                            FieldDef(QStringLiteral("Druh"), FieldType::Integer, 0, true),
                            FieldDef(QStringLiteral("DruhVytvoreno"), FieldType::Integer),
                            FieldDef(QStringLiteral("Obdobi"), FieldType::String, 1, true)};
    for (const char* f : PersonKindSumFields()) kind << FieldDef(QString::fromLatin1(f), FieldType::Integer);
    kind << FieldDef(QStringLiteral("PoslStart"), FieldType::Date) << FieldDef(QStringLiteral("DruhyPilot"), FieldType::Integer)
         << FieldDef(QStringLiteral("DruhyPilotPS"), FieldType::Integer);
    // One row per account, kind and period.
    CreatePersonTotalsTable(year, QStringLiteral("ScNal"), kind,
                            {QStringLiteral("Incl"), QStringLiteral("Druh"), QStringLiteral("DruhVytvoreno"), QStringLiteral("Obdobi")});
    // The kind is not in this key but is stored with the type, and the Soucet index covers the
    // same four columns as the ScNal key, so the type rows of one kind row can be found.
    CreatePersonTotalsTable(year, QStringLiteral("DtNal"),
                            {FieldDef(QStringLiteral("Incl"), FieldType::String, 5, true),
                             FieldDef(QStringLiteral("Typ"), FieldType::Integer, 0, true),
                             FieldDef(QStringLiteral("TypVytvoreno"), FieldType::Integer, 0, true),
                             FieldDef(QStringLiteral("Obdobi"), FieldType::String, 1, true),
                             FieldDef(QStringLiteral("Druh"), FieldType::Integer, 0, true),
                             FieldDef(QStringLiteral("DruhVytvoreno"), FieldType::Integer, 0, true),
                             FieldDef(QStringLiteral("Solo"), FieldType::Integer), FieldDef(QStringLiteral("Dvoji"), FieldType::Integer),
                             FieldDef(QStringLiteral("PoslStart"), FieldType::Date),
                             FieldDef(QStringLiteral("DruhyPilot"), FieldType::Integer)},
                            {QStringLiteral("Incl"), QStringLiteral("Typ"), QStringLiteral("TypVytvoreno"), QStringLiteral("Obdobi")},
                            {engine::IndexDef{QStringLiteral("Soucet"),
                                              {QStringLiteral("Incl"), QStringLiteral("Druh"), QStringLiteral("DruhVytvoreno"),
                                               QStringLiteral("Obdobi")}}});
}

void AddFlightTotalsTableRules(engine::Database& year)
{
    using engine::IndexDef;
    using engine::LinkDef;
    const auto names = [](const char* s) { return QString::fromLatin1(s).split(u';'); };
    // Old checks are cleared first, so applying the rules again starts from an empty set.
    const auto kindChecks = [](engine::TableDef& d) {
        ClearTableChecks(d);
        SetFieldCheck(d, "Incl", true);
        SetFieldCheck(d, "Druh", true);
        for (const char* f : PersonKindSumFields()) SetFieldCheck(d, f, false, 0);
        for (const char* f : {"DruhyPilot", "DruhyPilotPS"}) SetFieldCheck(d, f, false, 0);
    };
    const auto typeChecks = [](engine::TableDef& d) {
        ClearTableChecks(d);
        for (const char* f : {"Incl", "Typ", "TypVytvoreno", "Druh", "DruhVytvoreno"}) SetFieldCheck(d, f, true);
        for (const char* f : {"Solo", "Dvoji"}) SetFieldCheck(d, f, true, 0);
        SetFieldCheck(d, "DruhyPilot", false, 0);
    };
    // a type's totals are a part of the kind's: its kind row is written first and deleted last
    ApplyTableRules(year, {{"ScNal", "Incl;Druh;DruhVytvoreno;Obdobi", {IndexDef{"Druh", names("Druh;DruhVytvoreno")}},
                            {LinkDef{"InCl", names("Incl"), "Lide", true}, LinkDef{"Druh", names("Druh;DruhVytvoreno"), "DruhyLtd", true}},
                            kindChecks},
                           {"DtNal", "Incl;Typ;TypVytvoreno;Obdobi",
                            {IndexDef{"Druh", names("Druh;DruhVytvoreno")}, IndexDef{"Soucet", names("Incl;Druh;DruhVytvoreno;Obdobi")},
                             IndexDef{"Typ", names("Typ;TypVytvoreno")}},
                            {LinkDef{"Soucet", names("Incl;Druh;DruhVytvoreno;Obdobi"), "ScNal", false},
                             LinkDef{"Typ", names("Typ;TypVytvoreno"), "TypyLtd", true}},
                            typeChecks}});
}

// Turns the old year's "C" rows into this year's "P" rows. With wholeTable nothing is deleted
// first, so the caller must know that the accounts have no "P" rows yet; otherwise the inserts
// collide with the primary key. The tables are created before the transaction starts.
void TransferFlightTotals(engine::Database& year, int created, bool wholeTable)
{
    CreateFlightTotalsTables(year);
    const engine::ParamList p = {{QStringLiteral("Vytvoreno"), created}};
    // Limits the work to accounts not created under this mark: with created 7, an account with
    // Vytvoreno 6 is carried and one with 7 is not. A null Vytvoreno does not pass the comparison
    // either. The leading space separates the text from the AND before it.
    const QString carried = QStringLiteral(" Incl IN (SELECT Indx FROM KontaOzn WHERE Vytvoreno <> :Vytvoreno)");
    const QString kindFields = QStringLiteral("Druh, DruhVytvoreno, ") + PersonKindSums(QStringLiteral("%1")) + QStringLiteral(", PoslStart");
    const QString typeFields = QStringLiteral("Typ, TypVytvoreno, Druh, DruhVytvoreno, Solo, Dvoji, PoslStart, DruhyPilot");
    // Deletes and inserts form one transaction, so a failed insert does not leave the accounts
    // without their previous totals.
    RunInTransaction(year, [&] {
        if (!wholeTable) {
            // Type rows go before the kind rows they link to. Only "P" rows are removed; this
            // year's "B" and "C" rows stay.
            year.Exec(QStringLiteral("DELETE FROM DtNal WHERE Obdobi = 'P' AND") + carried, p);
            year.Exec(QStringLiteral("DELETE FROM ScNal WHERE Obdobi = 'P' AND") + carried, p);
        }
        // Kind rows are inserted before the type rows that link to them. The same column list
        // fills both places of %1, so the copy goes by name and does not depend on the column
        // order in the two years.
        year.Exec(QStringLiteral("INSERT INTO ScNal (Incl, Obdobi, %1) SELECT Incl, 'P', %1 FROM :OldYear:ScNal WHERE Obdobi = 'C' AND")
                          .arg(kindFields) + carried,
                  p);
        year.Exec(QStringLiteral("INSERT INTO DtNal (Incl, Obdobi, %1) SELECT Incl, 'P', %1 FROM :OldYear:DtNal WHERE Obdobi = 'C' AND")
                          .arg(typeFields) + carried,
                  p);
    });
}
