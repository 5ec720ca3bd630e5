// The aircraft agenda: an aircraft is an account with its Letadla row, the aircraft list of
// the books with its checks and rates, the dialogs, the filter and the year's tables.
#include "accounts/accounts/AccountTables.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/Prompter.h"
#include "core/WorkingDate.h"
#include "flights/common/AircraftKinds_f.h"
#include "flights/aircraft/AircraftReports.h"
#include "flights/FlightCodeTables.h"
#include "flights/aircraft/LtdDlg_f.h"
#include "flights/aircraft/LtdFlt_f.h"
#include "flights/aircraft/LtdView_f.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/aircraft/Pronajim_DM.h"
#include "flights/aircraft/PronajimDlg_f.h"
#include "flights/common/RateTypes_f.h"
#include "flights/aircraft/Sazby_f.h"
#include "framework/DBEditControls.h"
#include "framework/EditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/drdbgrid.h"
#include "core/PomProc.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/Print_DM.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DataSetModel.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/YearFixture.h"
#include "tests/support/TestSupport.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// Drives the aircraft data modules and their dialogs over a small club and reads the tables back
// with SQL to see what was really stored. A test usually calls Club(), opens a module with
// Module(), locates or inserts a row, and then posts or cancels it directly or through a window.
// Count() and Text() ask the same database, so they also see what a transaction still open has
// written. Modal dialogs are worked by timers set before the click that opens them. Global hooks
// and pointers are put back by small guard objects at the end of the test.
class AircraftTest : public YearFixture {
protected:
    // The order matters: tests take the first 12 registrations as the gliders and the remaining 7
    // as the powered aircraft.
    QStringList Fleet = ClubFleet();

    void Club() { FillClub(Db(), {5, 2, 2, 2}); }
    // Gives the first column of the first row. A null and a missing row come back as two different
    // marks, so a failed comparison tells them apart from each other and from an empty text.
    QString Text(const QString& sql, const engine::ParamList& params = {})
    {
        engine::Cursor c = Db().Query(sql, params);
        return c.Next() ? (c.IsNull(0) ? QStringLiteral("<null>") : c.Text(0)) : QStringLiteral("<none>");
    }
    // The engine is assigned before DM_FinEvCreate, and the datasets are opened before the list
    // query is run. The caller owns the module; declare windows that use it after it, so that they
    // are destroyed first.
    template <class T = TDM_Ltd> std::unique_ptr<T> Module()
    {
        std::unique_ptr<T> m(new T);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        m->OpenDatasets(true);
        m->Q_Read->ReopenWithSQL(true);
        return m;
    }
    // Walks the list from first to last in the order of the query and leaves the cursor at the
    // end. Locate a row again before using the current record.
    static QStringList Listed(TDM_Read& m)
    {
        QStringList out;
        for (m.Q_Read->First(); !m.Q_Read->Eof(); m.Q_Read->Next()) out << m.Q_Read->FieldByName("Indx").AsString();
        return out;
    }
    // A new aircraft in the module: key, type (Index, Vytvoreno) and opening balance.
    static void NewAircraft(TDM_Ltd& m, const QString& reg, int type, int created = 2)
    {
        // InsertRecord starts a transaction and this helper posts nothing, so the caller has to
        // finish with PostRecord or CancelRecord.
        m.InsertRecord();
        m.T_Master->FieldByName("Indx").SetText(reg);
        m.T_Master->FieldByName("Stav_Poc").SetAsInteger(0);
        m.T_Letadla->FieldByName("Typ").SetAsInteger(type);
        // A type is identified by both Typ and TypVytvoreno; the default 2 is the second half of
        // the key for the club's own types.
        m.T_Letadla->FieldByName("TypVytvoreno").SetAsInteger(created);
    }
    // Gives null when no modal window is open or when it is of another class, so callers assert
    // the result before using it.
    template <class T> static T* Modal()
    {
        return qobject_cast<T*>(QApplication::activeModalWidget());
    }
    // QLineEdit::setText does not emit textEdited as real typing does, so the data link is told by
    // hand that the text was changed.
    static void Type(TDBEdit* e, const QString& text)
    {
        e->setText(text);
        e->DataLink().Modified();
    }
};

class AircraftStorageTest : public AircraftTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        // Set ahead of the base SetUp, so that the storage is already chosen when the fixture is
        // prepared.
        OnServer = GetParam();
        AircraftTest::SetUp();
    }
};
} // namespace

// Takes three new aircraft through the module: one is stored, one is cancelled after both rows
// were written, and one is refused by the check on its Letadla row. After each ending the
// transaction must leave either both rows or none.
TEST_F(AircraftTest, AnAircraftIsAnAccountWrittenWithItsLetadlaRowInOneTransaction)
{
    Club();
    auto m = Module();
    NewAircraft(*m, "OKXYZ", 5);
    EXPECT_TRUE(m->InTransaction());
    EXPECT_EQ(m->T_Letadla->State(), dsInsert);
    EXPECT_EQ(m->T_Letadla->FieldByName("VztahKLetadlu").AsInteger(), 0); // "Nájemce"
    EXPECT_EQ(m->T_Letadla->FieldByName("AktVlastniDokument").AsString(), "T");
    m->PostRecord();
    EXPECT_FALSE(m->InTransaction());
    // The test typed just the key, the balance and the type. The module adds the account kind "A",
    // and the registration itself becomes the account for Prevod and LetyPlati.
    engine::Cursor c = Db().Query("SELECT Oznaceni, Typ_Konta, Prevod, LetyPlati, Vytvoreno FROM KontaOzn WHERE Indx = 'OKXYZ'");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "Z-226"); // the account is named after the type
    EXPECT_EQ(c.Text(1), "A");
    EXPECT_EQ(c.Text(2), "OKXYZ");
    EXPECT_EQ(c.Text(3), "OKXYZ");
    EXPECT_EQ(c.Int(4), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla WHERE Imatrikulace = 'OKXYZ' AND Typ = 5 AND TypVytvoreno = 2"), 1);

    // both rows written, then cancelled: neither stays
    NewAircraft(*m, "OKQQQ", 1);
    // Writes the account and the Letadla row but keeps the transaction open. The two counts of 1
    // prove that the rows were there, so the zeros after CancelRecord come from the rollback.
    m->PostInsertedMaster();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KontaOzn WHERE Indx = 'OKQQQ'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla WHERE Imatrikulace = 'OKQQQ'"), 1);
    m->CancelRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KontaOzn WHERE Indx = 'OKQQQ'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla WHERE Imatrikulace = 'OKQQQ'"), 0);

    // a Letadla row refused after the account was posted takes the account back with it
    NewAircraft(*m, "OKRRR", 1);
    // Relation 2, the club's own aircraft, demands own documentation, so the "F" set next makes
    // the record invalid.
    m->T_Letadla->FieldByName("VztahKLetadlu").SetAsInteger(2);
    m->T_Letadla->FieldByName("AktVlastniDokument").SetAsString("F");
    try {
        m->PostRecord();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Pole Aktualizace vlastní dokumentace nemá korektní hodnotu");
    }
    // A refused post leaves the edit open, so that a user could correct it. CancelRecord ends it,
    // and the checks below expect neither an account nor a transaction.
    m->CancelRecord();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KontaOzn WHERE Indx = 'OKRRR'"), 0);
    EXPECT_FALSE(m->InTransaction());
}

// Deletes four selected aircraft in one go, two of them referenced elsewhere. Each aircraft
// succeeds or fails by itself: a refusal restores that aircraft completely and does not hold back
// the others.
TEST_P(AircraftStorageTest, DeletingAReferencedAircraftIsRefusedAndKeepsAllItsRows)
{
    Club();
    // A minimal flight book with a link to Letadla; the link is what makes the deletion of a flown
    // glider fail.
    engine::TableDef flights;
    flights.Name = "PlKn";
    flights.Fields = {{"CisDokl", engine::FieldType::String, 10}, {"Imatrikulace", engine::FieldType::String, 5}};
    flights.PrimaryKey = {"CisDokl"};
    flights.Links = {{"Imatrikulace", {"Imatrikulace"}, "Letadla", true}};
    Db().CreateTable(flights);
    // a glider flown in the book, a tow plane named as a payer of an internal movement
    Db().InsertRow("PlKn", {"CisDokl", "Imatrikulace"}, {"PO-040001", Fleet[0]});
    Db().InsertRow("FinEv", {"CisDokl", "Datum", "Popis", "Castka", "Evidencni", "SazbaDPH", "MimoFakt"},
                   {"IF-040001", QDate(2004, 2, 1), "Převod", qlonglong(1000000), "F", 0, "F"});
    // This row refers to the tow plane through its account, not through a flight, which gives a
    // second way of being referenced.
    Db().InsertRow("Platci", {"Doklad", "Indx", "Podil", "Cena"}, {"IF-040001", "OKMUA", 100.0, qlonglong(1000000)});
    // Counts an aircraft's account, Letadla row, rates and counters, in this order. For a glider
    // of the club that is 1, 1, 3 and 2.
    const auto rows = [&](const QString& reg) {
        const engine::ParamList p{{"R", reg}};
        return QList<int64_t>{Count("SELECT COUNT(*) FROM KontaOzn WHERE Indx = :R", p),
                              Count("SELECT COUNT(*) FROM Letadla WHERE Imatrikulace = :R", p),
                              Count("SELECT COUNT(*) FROM Sazby WHERE Letadlo = :R", p),
                              Count("SELECT COUNT(*) FROM DenikPoc WHERE Imatrikulace = :R", p)};
    };
    const QList<int64_t> gliderRows = rows(Fleet[0]), towRows = rows("OKMUA");
    EXPECT_EQ(gliderRows, QList<int64_t>({1, 1, 3, 2}));

    auto m = Module();
    TLtdView v;
    v.SetDataModule(m.get());
    v.show();
    // Referenced and free aircraft alternate in the selection of gliders and tow planes, so a run
    // that stopped at the first refusal, or undid the whole batch, would fail the counts below.
    for (const QString& reg : {Fleet[0], Fleet[1], QString("OKMUA"), QString("OKNOB")}) {
        ASSERT_TRUE(m->Q_Read->Locate("Indx", reg));
        v.dgrRecords->SelectedRows().Select(m->Q_Read->GetBookmark(), true);
    }
    v.dgrRecords->SyncSelection();
    v.btnDelete->click();
    EXPECT_EQ(Prompts.Messages.last(), "Na záznam je odkaz. Nemohu smazat (Tabulka PlKn.DB)");
    EXPECT_EQ(rows(Fleet[0]), gliderRows); // its rates and counters are back too
    EXPECT_EQ(rows("OKMUA"), towRows);
    EXPECT_EQ(rows(Fleet[1]), QList<int64_t>({0, 0, 0, 0}));
    EXPECT_EQ(rows("OKNOB"), QList<int64_t>({0, 0, 0, 0}));
    EXPECT_FALSE(m->InTransaction());
    EXPECT_FALSE(Listed(*m).contains(Fleet[1]));
    EXPECT_TRUE(Listed(*m).contains(Fleet[0]));
}

// Choosing relation 0 or 2 forces own documentation on and locks its box, while 1 and 3 leave the
// stored value alone and the box free.
TEST_F(AircraftTest, LesseeAndOwnerKeepTheirOwnDocumentation)
{
    Club();
    auto m = Module();
    NewAircraft(*m, "OKREL", 5);
    TAeroRelationFrame frame;
    frame.SetDataSource(m->DS_Letadla);
    frame.show();
    EXPECT_EQ(frame.cmbRelation->count(), 4);
    EXPECT_EQ(frame.cmbRelation->itemText(3), "Bez vztahu");
    // The columns are the chosen relation, the field before the choice, and the box's state and
    // availability after it. The last case shows that going back to relation 1 does not clear a
    // value that was already true.
    struct TCase { int Relation; bool DocumentationBefore; bool DocumentationAfter; bool BoxEnabled; };
    const TCase cases[] = {{1, false, false, true}, {3, false, false, true}, {2, false, true, false},
                           {0, false, true, false}, {1, true, true, true}};
    for (const TCase& c : cases) {
        m->T_Letadla->FieldByName("AktVlastniDokument").SetAsString(c.DocumentationBefore ? "T" : "F");
        // A combo box emits activated for a user's choice and not for a change made in code, so
        // the signal is sent by hand. findData translates the relation number into the item's
        // position.
        emit frame.cmbRelation->activated(frame.cmbRelation->findData(c.Relation));
        EXPECT_EQ(m->T_Letadla->FieldByName("VztahKLetadlu").AsInteger(), c.Relation);
        EXPECT_EQ(frame.chkOwnDocumentation->isChecked(), c.DocumentationAfter) << c.Relation;
        EXPECT_EQ(frame.chkOwnDocumentation->isEnabled(), c.BoxEnabled) << c.Relation;
    }
    frame.chkOwnDocumentation->setChecked(false); // the box of an owner is disabled; the field not
    m->T_Letadla->FieldByName("VztahKLetadlu").SetAsInteger(3);
    frame.chkOwnDocumentation->setChecked(false);
    EXPECT_EQ(m->T_Letadla->FieldByName("AktVlastniDokument").AsString(), "F");
    m->PostRecord(); // "Bez vztahu" without own documentation is stored
    EXPECT_EQ(Text("SELECT AktVlastniDokument FROM Letadla WHERE Imatrikulace = 'OKREL'"), "F");
}

// Checks that the list, the validity test and the lookups of one aircraft agree about the book
// that is set, and that types and kinds are joined by both halves of their keys.
TEST_F(AircraftTest, ChooserAdmitsOnlyTheAircraftOfItsBook)
{
    Club();
    // the same Index in an earlier period: another kind and another type
    Db().InsertRow("DruhyLtd", {"Index", "Vytvoreno", "Druh", "Kniha"}, {1, 1, "Vrtulník", "M"});
    // Index 1 now exists with two values of Vytvoreno. A join on Index alone would find both, list
    // aircraft twice and take gliders for powered aircraft of book "M".
    Db().InsertRow("TypyLtd", {"Index", "Vytvoreno", "Druh", "DruhVytvoreno", "Nazev", "PocMotor"}, {1, 1, 1, 1, "R-22", 1});
    auto m = Module<TDM_NabLtd>();
    const QStringList gliders = Fleet.mid(0, 12), powered = Fleet.mid(12);
    struct TCase { const char* Book; QStringList Listed; };
    // "%" admits the whole fleet, "P" the gliders and "M" the powered aircraft.
    for (const TCase& c : {TCase{"%", Fleet}, TCase{"P", gliders}, TCase{"M", powered}}) {
        m->SetBook(c.Book);
        QStringList listed = Listed(*m);
        // Both lists are sorted because the order is not under test here; a duplicate would still
        // show as an extra entry.
        listed.sort();
        QStringList expected = c.Listed;
        expected.sort();
        EXPECT_EQ(listed, expected) << c.Book; // each once, whatever else shares a key half
        for (const QString& reg : Fleet) EXPECT_EQ(m->IsAircraftValid(reg), c.Listed.contains(reg)) << c.Book << reg.toStdString();
        EXPECT_FALSE(m->IsAircraftValid("001")); // a person's account is no aircraft
        EXPECT_FALSE(m->IsAircraftValid(""));
    }
    m->SetBook("P");
    try {
        m->CheckAircraft("OKMUA");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Imatrikulace OKMUA není přípustná");
    }
    EXPECT_NO_THROW(m->CheckAircraft(Fleet[0]));
    int book = -1;
    EXPECT_TRUE(m->GetAircraftBook(Fleet[0], book));
    EXPECT_EQ(book, 1);
    // A powered aircraft is not found while the glider book is set. After SetBook("%") the same
    // call succeeds and gives 0, where a glider gives 1.
    EXPECT_FALSE(m->GetAircraftBook("OKMUA", book));
    m->SetBook("%");
    EXPECT_TRUE(m->GetAircraftBook("OKMUA", book));
    EXPECT_EQ(book, 0);
    int relation = -1;
    bool documentation = false;
    m->GetAircraftRelation("OKMUA", relation, documentation);
    EXPECT_EQ(relation, 2); // the club's own
    EXPECT_TRUE(documentation);
    m->GetAircraftRelation("OKD21", relation, documentation);
    EXPECT_EQ(relation, 0); // leased
    // An unknown registration throws here, unlike GetAircraftBook, which reports a miss by
    // returning false.
    EXPECT_THROW(m->GetAircraftRelation("OK999", relation, documentation), Exception);

    // the agenda's list and the dialog's type and kind take both halves of the keys too
    auto ltd = Module();
    EXPECT_EQ(ltd->Q_Read->RecordCount(), int(Fleet.size()));
    ASSERT_TRUE(ltd->Q_Read->Locate("Indx", Fleet[0]));
    ltd->EditCurrent();
    QString type, kind;
    int engines = -1;
    // The type and kind are read through the record being edited, so the row is located and opened
    // first.
    ASSERT_TRUE(ltd->CurrentType(&type, &engines, &kind));
    EXPECT_EQ(type + "/" + kind, "L-13/Kluzák");
    EXPECT_EQ(ltd->T_Letadla->FieldByName("TypNazev").AsString(), "L-13");
    ltd->CancelRecord();
}

// Looks up rates by registration and rate type, first two that exist and then five that do not,
// and checks what a miss does to the caller's record.
TEST_F(AircraftTest, RateRowOfAnAircraftAndRateType)
{
    Club();
    // Raw amounts carry four decimal places: 1234500 is 123.45 and 3500000 is 350.
    Db().Exec("UPDATE Sazby SET \"Letová hod\" = 1234500, ZaSesk = 3500000 WHERE Letadlo = 'OKMUA' AND \"Typ sazby\" = 'N'");
    auto m = Module<TDM_NabLtd>();
    m->SetBook("P"); // a glider book still finds the rates of a motor aircraft
    TAircraftRate r;
    ASSERT_TRUE(m->GetRate("OKMUA", "N", r));
    EXPECT_EQ(r.FlightHour.ToRaw(), 1234500); // 123.45
    EXPECT_EQ(r.Jump.ToRaw(), 3500000);
    EXPECT_EQ(r.VatRate, 21);
    EXPECT_EQ(r.InstructorHour.ToRaw(), 2000000);
    EXPECT_FALSE(r.InstructorOnSolo);
    // The share belongs to the rate found last: 10 after the tow plane's "N", and 0 once the
    // glider's "S" has been found.
    EXPECT_EQ(m->GetDropPilotShare(), 10);
    ASSERT_TRUE(m->GetRate(Fleet[0], "S", r));
    EXPECT_EQ(r.FlightHour.ToRaw(), 2500000);
    EXPECT_EQ(r.Winch.ToRaw(), 1500000);
    EXPECT_EQ(r.VatRate, 0);
    EXPECT_TRUE(r.InstructorOnSolo);
    EXPECT_EQ(m->GetDropPilotShare(), 0);

    // A miss leaves the caller's record as it was, so the old amounts are still in it and the
    // return value has to be checked.
    const TAircraftRate before = r;
    // In turn: no registration, no rate type, an unknown type, an unknown aircraft, and a person's
    // account, which is no aircraft.
    const QList<std::pair<QString, QString>> missing = {{"", "C"}, {"OKMUA", ""}, {"OKMUA", "X"}, {"OK999", "C"}, {"001", "C"}};
    for (const auto& [reg, type] : missing) {
        EXPECT_FALSE(m->GetRate(reg, type, r)) << reg.toStdString() << "/" << type.toStdString();
        EXPECT_FALSE(m->LocateRate(reg, type));
        EXPECT_EQ(r.FlightHour, before.FlightHour); // the results stay unset
    }
    EXPECT_TRUE(m->LocateRate("OKD21", "C"));
    // The VAT rate hangs on the rate type alone and needs no aircraft. An unknown type throws,
    // where GetRate gives false.
    EXPECT_EQ(m->GetVatRate("N"), 21);
    try {
        m->GetVatRate("X");
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Vnitrni chyba Sazba nanalezena");
    }
}

// Adds one rate and deletes another inside the aircraft dialog, then leaves with "Zpět". Both
// changes belong to the aircraft's transaction and must vanish together.
TEST_F(AircraftTest, RatesOfTheDialogFollowItsTransaction)
{
    Club();
    // A rate type the club's aircraft do not have yet, so that the second attempt in the dialog
    // can succeed.
    Db().InsertRow("Typysaz", {"Oznaceni", "Nazev", "SazbaDPH"}, {"V", "Víkendová", 21});
    auto m = Module();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "OKMUA"));
    m->EditCurrent();
    TLtdDlg d;
    d.SetDataModule(m.get());
    d.show();
    QStringList seen;
    // The click on Insert below does not return until the rate dialog closes. The timer fires in
    // that dialog's own event loop and plays the user.
    QTimer::singleShot(0, [&] {
        auto* s = qobject_cast<TSazby*>(d.RateDialog);
        ASSERT_TRUE(s);
        seen << s->windowTitle();
        s->edtTypSazby->Edit()->setText("C"); // the aircraft has a "C" rate
        s->edtTypSazby->Edit()->DataLink().Modified();
        Type(s->dedtLetHod, "3900");
        // The first try repeats the existing "C" rate: one message appears and the dialog stays
        // open. After the change to "V" the same button stores the rate and closes the dialog.
        s->Button1->click();
        seen << QString::number(s->isVisible()) << QString::number(Prompts.Messages.size());
        s->edtTypSazby->Edit()->setText("V");
        s->edtTypSazby->Edit()->DataLink().Modified();
        s->Button1->click();
        seen << QString::number(s->isVisible()) << m->T_Sazby->FieldByName("NazevSazby").AsString();
    });
    d.Rates.Insert->click();
    EXPECT_EQ(seen, QStringList({"Sazba letadla", "1", "1", "0", "Víkendová"}));
    // Three rates plus the new one make 4, and deleting "N" brings the count back to 3 while the
    // transaction is still open.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sazby WHERE Letadlo = 'OKMUA'"), 4);
    ASSERT_TRUE(m->T_Sazby->Locate("Typ sazby", "N"));
    d.Rates.Delete->click();
    EXPECT_EQ(Prompts.Messages.last(), "Opravdu chcete smazat sazbu N?");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sazby WHERE Letadlo = 'OKMUA'"), 3);
    d.btnStorno->click(); // "Zpět": the new rate goes, the deleted one comes back
    // The total was 3 before the cancel too and could not show it alone. Counting C, N and S
    // proves that the deleted "N" is back, and the total after it that "V" is gone.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sazby WHERE Letadlo = 'OKMUA' AND \"Typ sazby\" IN ('C', 'N', 'S')"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sazby WHERE Letadlo = 'OKMUA'"), 3);
    EXPECT_FALSE(m->InTransaction());
}

namespace {
// Every money edit of a dialog takes the largest amount its stored field holds and refuses
// one digit more, whatever width the field is shown in; gives the edits' captions checked.
QStringList CheckMoneyLimits(QWidget& dialog, vltest::TRecordingPrompter& prompts)
{
    QStringList checked;
    for (TDBEdit* e : dialog.findChildren<TDBEdit*>()) {
        TField* f = e->Field();
        // Passes over edits without a field, fields that hold no money, and read-only edits, which
        // could not take the typed text.
        if (!f || (f->DataType() != TFieldType::Currency && f->DataType() != TFieldType::Bcd) || e->isReadOnly()) continue;
        const QVariant before = f->Value();
        // The first amount is the largest the field takes; the second is 0.01 more and needs an
        // eleventh digit before the decimal comma.
        for (const auto& [typed, taken] : {std::pair{"9 999 999 999,99", true}, {"10 000 000 000", false}}) {
            // Cleared before each attempt, so the count below belongs to this amount alone: no
            // message when it is taken, one when it is refused.
            prompts.Messages.clear();
            e->setText(QString::fromUtf8(typed));
            // Sent by hand because setText does not emit it, and the edit has to learn that its
            // text was typed.
            emit e->textEdited(e->text());
            EXPECT_EQ(e->Commit(), taken) << f->DisplayLabel().toStdString() << " " << typed;
            EXPECT_EQ(prompts.Messages.size(), taken ? 0 : 1) << f->DisplayLabel().toStdString() << " " << typed;
            if (taken) {
                EXPECT_EQ(f->AsCurrency().ToString(2), "9999999999.99") << f->DisplayLabel().toStdString();
            }
            // Drops the text of this attempt, so that a refused amount does not stay in the edit.
            e->GiveUp();
        }
        // Puts the original value back, as the first amount has gone into the field of a record
        // that is still being edited.
        f->SetValue(before);
        checked << f->DisplayLabel();
    }
    prompts.Messages.clear();
    return checked;
}
} // namespace

// The aircraft card shows its rate fields as wide as their grid captions: the money edits of
// the aircraft, its rate and a lessor's rate still hold what their stored fields hold, alike.
TEST_P(AircraftStorageTest, EveryMoneyEditOfTheAircraftAndRateDialogsHoldsWhatItsFieldHolds)
{
    Club();
    auto m = Module();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "OKMUA"));
    m->EditCurrent();
    TLtdDlg d;
    d.SetDataModule(m.get());
    d.show();
    CheckMoneyLimits(d, Prompts);
    QStringList rate;
    // The rate dialog is modal, so it is checked from a timer. It is left by reject, and the
    // captions are kept for the checks after it has closed.
    QTimer::singleShot(0, [&] {
        auto* s = qobject_cast<TSazby*>(d.RateDialog);
        ASSERT_TRUE(s);
        rate = CheckMoneyLimits(*s, Prompts);
        s->reject();
    });
    d.Rates.Edit->click();
    // Without these captions the test would also pass if the loop had found no money edit at all.
    EXPECT_TRUE(rate.contains("Za letovou hodinu")) << rate.join('|').toStdString();
    EXPECT_TRUE(rate.contains("Za start")) << rate.join('|').toStdString();
    d.btnStorno->click();
    EXPECT_FALSE(m->InTransaction());

    std::unique_ptr<TDM_Pronajim> lessors(new TDM_Pronajim);
    lessors->Engine = &Eng;
    lessors->DM_FinEvCreate();
    lessors->OpenDatasets(true);
    lessors->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(lessors->Q_Read->Locate("Nazev", "Letiště Hořovice"));
    lessors->EditCurrent();
    // The dialog below edits the current row of T_PronSaz, so a lessor without rates must stop the
    // test here.
    ASSERT_FALSE(lessors->T_PronSaz->IsEmpty());
    lessors->T_PronSaz->Edit();
    TPronSaz lessorRate(nullptr, lessors.get());
    lessorRate.show();
    // This dialog is opened with show and does not block, so it needs no timer; two money edits
    // must have been checked.
    EXPECT_EQ(CheckMoneyLimits(lessorRate, Prompts).size(), 2);
    lessorRate.reject();
    lessors->CancelRecord();
}

// Plays a user who adds an aircraft: a refused OK without a type, three choices of type, two
// choices of lessor, and the final OK. The texts seen on the way are gathered and compared at the
// end.
TEST_F(AircraftTest, AddingAnAircraftThroughTheDialog)
{
    Club();
    auto m = Module();
    TLtdView v;
    v.SetDataModule(m.get());
    v.show();
    // An ASSERT inside the timer's lambda leaves just the lambda, so a step that was not reached
    // shows as a shorter list in the comparison below.
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TLtdDlg*>(v.DataDialog());
        ASSERT_TRUE(d);
        seen << d->lblKey->text() << d->lblName->text();
        Type(d->dedtKey, "OKZZZ");
        Type(d->dedtStavPoc, "0");
        d->btnOK->click(); // no type yet
        seen << Prompts.Messages.value(0);
        // The type chooser is a second modal window over the aircraft dialog. Its timer is set
        // before the click on btnTyp, picks the row by name and accepts, and then the click
        // returns.
        const auto chooseType = [&](const QString& name) {
            QTimer::singleShot(0, [&, name] {
                auto* types = Modal<TSprTyp>();
                ASSERT_TRUE(types);
                ASSERT_TRUE(types->Table1->Locate("Nazev", name));
                types->accept();
            });
            d->btnTyp->click();
        };
        chooseType("L-200");
        // The twin-engined L-200 opens the serial number edit checked here ("0", not read-only);
        // the L-13 glider locks it again ("1").
        seen << d->dedtName->text() << d->lblDruh->text() << QString::number(d->dedtVCMotorPr->isReadOnly());
        chooseType("L-13");
        seen << d->dedtName->text() << QString::number(d->dedtVCMotorPr->isReadOnly());
        chooseType("Z-142");
        // the lessor's kinds of lease only; choosing another lessor clears the kind
        d->cmbPronajim->setCurrentText("Letiště Hořovice");
        // setCurrentText is a change made in code and does not emit activated, so the signal that
        // stands for the user's choice follows by hand.
        emit d->cmbPronajim->activated(d->cmbPronajim->currentIndex());
        QStringList kinds;
        for (int i = 0; i < d->cmbPronDruh->count(); ++i) kinds << d->cmbPronDruh->itemText(i);
        seen << kinds.join(',');
        d->cmbPronDruh->setCurrentIndex(1);
        seen << m->T_Letadla->FieldByName("DruhPronajmu").AsString();
        d->cmbPronajim->setCurrentText("Soukromý majitel");
        emit d->cmbPronajim->activated(d->cmbPronajim->currentIndex());
        // Gives "1": the kind chosen for the first lessor is not one of the second lessor's and
        // must not stay in the field.
        seen << QString::number(m->T_Letadla->FieldByName("PronDruh").IsNull());
        d->cmbPronDruh->setCurrentIndex(0);
        Type(d->dedtVCDrak, "Z142-0815");
        Type(d->dedtPrevod, "7");
        d->btnOK->click();
    });
    v.btnInsert->click();
    EXPECT_EQ(seen, QStringList({"Imatrikulace", "Typ", "Pole Typ musí mít hodnotu", "L-200", "Letoun", "0", "L-13", "1",
                                 "Krátkodobý,Sezónní", "Sezónní", "1"}));
    // Reads both rows through one join, so a missing account or Letadla row would give no result
    // at all.
    engine::Cursor c = Db().Query("SELECT K.Oznaceni, K.Typ_Konta, K.Prevod, L.Typ, L.Pronajim, L.PronDruh, L.VCDrak, "
                                  "L.VztahKLetadlu FROM KontaOzn K JOIN Letadla L ON L.Imatrikulace = K.Indx "
                                  "WHERE K.Indx = 'OKZZZ'");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "Z-142");
    EXPECT_EQ(c.Text(1), "A");
    EXPECT_EQ(c.Text(2), "007"); // a typed payment account is padded
    // The typed "7" is stored as "007", three digits like the numbers of the members' accounts.
    EXPECT_EQ(c.Int(3), 6);
    EXPECT_EQ(c.Text(4), "Soukromý majitel");
    EXPECT_EQ(c.Int(5), 5);
    EXPECT_EQ(c.Text(6), "Z142-0815");
    EXPECT_EQ(c.Int(7), 0);
    EXPECT_TRUE(m->Q_Read->Locate("Indx", "OKZZZ"));
    EXPECT_EQ(m->Q_Read->FieldByName("Druh_Pron").AsString(), "Krátkodobý");
}

// Copies one aircraft twice, first to a registration that is taken and then to a free one. The
// first copy must leave no trace; the second must bring the account, rates, counters and
// coefficients along.
TEST_F(AircraftTest, CopyOfAnAircraftTakesItsRowsUnderTheNewRegistrationOrNothing)
{
    Club();
    Db().Exec("UPDATE Letadla SET LetosPStartu = 321, LetosPHodin = 4000, LetosAkrobPHodin = 90 WHERE Imatrikulace = 'OKIRQ'");
    // Two coefficients for part 2 and one for part 3. The uneven numbers would reveal rows copied
    // twice or under the wrong part.
    for (const auto& [part, day] : {std::pair{2, 1}, {2, 15}, {3, 1}})
        Db().InsertRow("LtdAkrob", {"Imatrikulace", "Agregat", "StartDat", "Koef", "MetdNavys"},
                       {"OKIRQ", part, QDate(2004, 3, day), 120, 1});
    auto m = Module();
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "OKIRQ"));
    // The hook receives the proposed key by reference and replaces it, in place of a question to
    // the user.
    m->OnCopyKey = [](QString& key) { key = "OKMUA"; }; // taken: nothing of the copy stays
    EXPECT_THROW(m->CopyRecord(), std::exception);
    EXPECT_FALSE(m->InTransaction());
    // The tow plane's own three rates are still there and no coefficient has been added, so no
    // detail row was left behind by the failed copy.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sazby WHERE Letadlo = 'OKMUA'"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LtdAkrob WHERE Imatrikulace = 'OKMUA'"), 0);

    ASSERT_TRUE(m->Q_Read->Locate("Indx", "OKIRQ"));
    m->OnCopyKey = [](QString& key) { key = "OKCPY"; };
    m->CopyRecord();
    // CopyRecord leaves the copy open for editing; it is stored by this call.
    m->PostRecord();
    engine::Cursor c = Db().Query("SELECT Typ, LetosPStartu, LetosPHodin, LetosAkrobPHodin, PalSpotreba, VztahKLetadlu "
                                  "FROM Letadla WHERE Imatrikulace = 'OKCPY'");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), 8);
    EXPECT_TRUE(c.IsNull(1)); // this year's starts and hours start anew
    EXPECT_TRUE(c.IsNull(2));
    // Of the three yearly figures set above, the aerobatic time is copied while the starts and
    // hours are emptied.
    EXPECT_EQ(c.Int(3), 90);
    EXPECT_EQ(c.Int(4), 32);
    EXPECT_EQ(c.Int(5), 2); // the copy keeps the relation
    // The two columns are joined: kind "A" and name "L-200" read as "AL-200".
    EXPECT_EQ(Text("SELECT Typ_Konta || Oznaceni FROM KontaOzn WHERE Indx = 'OKCPY'"), "AL-200");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sazby WHERE Letadlo = 'OKCPY'"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc WHERE Imatrikulace = 'OKCPY'"), 3);
    // The counters are copied without their Poradi, so the number of nulls equals the number of
    // counters.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc WHERE Imatrikulace = 'OKCPY' AND Poradi IS NULL"), 3);
    // the engine's and the propeller's coefficients, each once
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LtdAkrob WHERE Imatrikulace = 'OKCPY' AND Agregat = 2"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LtdAkrob WHERE Imatrikulace = 'OKCPY' AND Agregat = 3"), 1);
}

// Enters detail rows for an aircraft that is not yet stored for good and checks the defaults they
// receive, the times typed as h:mm, and the remaining hours worked out from them.
TEST_F(AircraftTest, DetailRowsOfANewAircraft)
{
    Club();
    auto m = Module();
    TWorkingDate day(QDate(2004, 5, 17));
    WorkingDate = &day;
    // The global pointer refers to a local object. The guard is declared after that object and so
    // runs before it is destroyed, even when an ASSERT leaves the test early.
    struct R { ~R() { WorkingDate = nullptr; } } reset;
    NewAircraft(*m, "OKNEW", 8);
    // The account and the Letadla row have to be in the tables before detail rows can refer to
    // them.
    m->PostInsertedMaster();
    m->T_LtdAkrobVrt->Insert();
    // The part number is given by the table the row is entered through, so the test does not set
    // it; 3 stands for the propeller.
    EXPECT_EQ(m->T_LtdAkrobVrt->FieldByName("Agregat").AsInteger(), 3);
    EXPECT_EQ(m->T_LtdAkrobVrt->FieldByName("Imatrikulace").AsString(), "OKNEW");
    EXPECT_EQ(m->T_LtdAkrobVrt->FieldByName("MetdNavys").DisplayText(), "Ano");
    m->T_LtdAkrobVrt->FieldByName("Koef").SetAsInteger(110);
    // The text is compared exactly: "Ano" is what the field shows, and the small "ano" is refused.
    EXPECT_THROW(m->T_LtdAkrobVrt->FieldByName("MetdNavys").SetText("ano"), Exception); // "Hodnota ano není přípustná"
    m->T_LtdAkrobVrt->Post();
    // The start date was not typed; it is the working date set above.
    EXPECT_EQ(Text("SELECT StartDat FROM LtdAkrob WHERE Imatrikulace = 'OKNEW'"), "2004-05-17");
    EXPECT_EQ(m->T_LtdAkrobMot->RecordCount(), 0); // the propeller's row is not the engine's
    m->T_Agregaty->Insert();
    EXPECT_FALSE(m->T_Agregaty->FieldByName("Provedeno").AsBoolean());
    EXPECT_FALSE(m->T_Agregaty->FieldByName("Tisknout").AsBoolean());
    m->T_Agregaty->FieldByName("Nazev").SetAsString("Motor M-337");
    m->T_Agregaty->FieldByName("PHodin").SetText("1500:00");
    m->T_Agregaty->FieldByName("PHodinNal").SetText("1212:30");
    m->T_Agregaty->Post();
    // 1500:00 less 1212:30 is 90000 - 72750 = 17250 minutes, shown as 287:30.
    EXPECT_EQ(m->T_Agregaty->FieldByName("ZbyvaHodin").DisplayText(), "287:30");
    // minutes as h:mm, an empty text stores null
    TField& hours = m->T_Letadla->FieldByName("LetosPHodin");
    hours.SetText("3:07");
    // 3 * 60 + 7 = 187 minutes are stored, and the display turns them back into 3:07.
    EXPECT_EQ(hours.AsInteger(), 187);
    EXPECT_EQ(hours.DisplayText(), "3:07");
    hours.SetText("");
    EXPECT_TRUE(hours.IsNull());
    QString book;
    int engines = 0;
    m->GetBookAndEngines(book, engines);
    EXPECT_EQ(book, "M");
    EXPECT_EQ(engines, 2);
    m->PostRecord();
    // HodinPredem was not entered, so a stored 0 shows that the default was written instead of a
    // null.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Agregaty WHERE Imatrikulace = 'OKNEW' AND HodinPredem = 0"), 1);
}

// Checks the keys, indexes and links of the new tables, then the rules added later, and finally
// that the database itself refuses rows that break them.
TEST_F(AircraftTest, TableRules)
{
    // The accounts and the code tables come first because the aircraft tables link to them.
    CreateAccountsTables(Db());
    CreateFlightCodeTables(Db());
    CreateAircraftTables(Db());
    // The columns are the table, its primary key, and the numbers of its indexes and of its links
    // to other tables.
    const QList<std::tuple<const char*, QStringList, int, int>> cases = {
        {"Letadla", {"Imatrikulace"}, 6, 4}, // the service link waits for the organisations
        {"Sazby", {"Letadlo", "Typ sazby"}, 2, 2},
        {"DenikPoc", {"Imatrikulace", "Index"}, 4, 2},
        {"Agregaty", {"Imatrikulace", "Nazev"}, 2, 1},
        {"LtdAkrob", {"Imatrikulace", "Agregat", "StartDat"}, 0, 1},
        {"KNSKTypSpotr", {"Indx", "TypZasID", "TypZasVytvoreno"}, 0, 0},
        {"DenZaraz", {"Index"}, 0, 0},
        {"Typysaz", {"Oznaceni"}, 0, 0},
        {"TypyClSz", {"Oznaceni"}, 0, 0}};
    for (const auto& [table, key, indexes, links] : cases) {
        const engine::TableDef d = Db().GetTableDef(table);
        EXPECT_EQ(d.PrimaryKey, key) << table;
        EXPECT_EQ(d.Indexes.size(), indexes) << table;
        EXPECT_EQ(d.Links.size(), links) << table;
    }
    EXPECT_EQ(Db().GetTableDef("Agregaty").Fields.size(), 19);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenZaraz"), 16);
    EXPECT_TRUE(Db().GetTableDef("Letadla").Field("TypVytvoreno")->Required);
    EXPECT_TRUE(Db().GetTableDef("DenikPoc").Field("ProPStartu")->Required);
    EXPECT_EQ(Db().GetTableDef("Agregaty").Field("HodinPredem")->DefaultValue.toInt(), 0);

    engine::TableDef org;
    org.Name = "Organizace";
    org.Fields = {{"Indx", engine::FieldType::String, 5}};
    org.PrimaryKey = {"Indx"};
    // Once this table exists, the rules can add the link that was left out before, and Letadla
    // goes from 4 links to 5.
    Db().CreateTable(org);
    AddAircraftTableRules(Db());
    EXPECT_EQ(Db().GetTableDef("Letadla").Links.size(), 5);
    const engine::TableDef sazby = Db().GetTableDef("Sazby");
    AddAircraftTableRules(Db()); // a second run gives the same
    // The whole definitions are compared, so a rule, index or link added twice would be noticed.
    EXPECT_EQ(Db().GetTableDef("Sazby"), sazby);

    FillClub(Db(), TClubSize{2, 0, 0, 2});
    // Uses rate type "V", which is inserted below before the first call. The row can therefore be
    // refused for its percentage and not for a missing type.
    const auto rate = [&](int koef) {
        Db().InsertRow("Sazby", {"Letadlo", "Typ sazby", "Koef"}, {"OKEKA", "V", koef});
    };
    Db().InsertRow("Typysaz", {"Oznaceni", "Nazev"}, {"V", "Víkendová"});
    EXPECT_THROW(rate(101), std::exception); // the tow pilot's share is at most 100 %
    EXPECT_NO_THROW(rate(100));
    EXPECT_THROW(Db().InsertRow("Sazby", {"Letadlo", "Typ sazby"}, {"OKEKA", "X"}), std::exception); // no such type
    EXPECT_THROW(Db().Exec("DELETE FROM Typysaz WHERE Oznaceni = 'V'"), std::exception);             // still used
    EXPECT_THROW(Db().Exec("DELETE FROM KontaOzn WHERE Indx = 'OKEKA'"), std::exception);            // its Letadla row
}

// Carries a whole fleet from "OldYear" into empty tables and checks which values go over and which
// start again.
TEST_F(AircraftTest, YearTransferCarriesTheAircraftAndStartsTheCountersAnew)
{
    Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    engine::Database& old = Eng.OpenDatabase("OldYear", Storage.Dir("old"));
    FillClub(old, TClubSize{3, 1, 1, 1});
    // A renamed row shows whose list wins: the new year already holds its own 16 default rows
    // under the same keys.
    old.Exec("UPDATE DenZaraz SET Nazev = 'Provozní dny' WHERE \"Index\" = 16");
    // Sets what must not be carried over, and a link to counter 9 that has to be replaced by the
    // counter's own Index.
    old.Exec("UPDATE DenikPoc SET PStartuKor = 5, PHodinKor = -30, StartDat = '2004-01-01', ProvazatNa = 9, "
             "Rostouci = 'T' WHERE Imatrikulace = 'OKMUA'");
    for (int part : {2, 3})
        old.InsertRow("LtdAkrob", {"Imatrikulace", "Agregat", "StartDat", "Koef"}, {"OKMUA", part, QDate(2004, 1, 1), 150});
    old.InsertRow("KNSKTypSpotr", {"Indx", "TypZasID", "TypZasVytvoreno", "Mnozstvi"}, {"OKMUA", 1, 1, 120.5});

    CreateAccountsTables(Db());
    CreateFlightCodeTables(Db());
    CreateAircraftTables(Db());
    // The order follows the links: accounts first, then kinds, types and rate types, then the
    // lessors, and the aircraft with their details last.
    auto accounts = Module<TDM_NabKont>();
    accounts->TransferMasterToNew("OldYear", nullptr);
    for (const char* table : {TSprDruhy::TableFile, TSprTyp::TableFile, TSprSaz::TableFile})
        TSpravaDom::TransferTableToNew(QString::fromLatin1(table), "OldYear", &Eng);
    TransferPronajimTables("OldYear", &Eng);
    auto m = Module();
    m->TransferDetailsToNew("OldYear");
    EXPECT_EQ(Text("SELECT Nazev FROM DenZaraz WHERE \"Index\" = 16"), "Provozní dny"); // the old year's kinds
    // Still 16, so the old year's rows took the place of the default ones and were not added to
    // them.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenZaraz"), 16);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla"), 19);
    // 19 aircraft with three rates each make 57. The counters are two for each aircraft and a
    // third for the 7 powered ones, 45 together.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sazby"), 57);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc"), 19 * 2 + 7);
    // each counter continues the one of its Index, without corrections, dates and direction
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc WHERE ProvazatNa = \"Index\""), 45);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc WHERE PStartuKor IS NOT NULL OR PHodinKor IS NOT NULL "
                    "OR StartDat IS NOT NULL OR Rostouci IS NOT NULL"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc WHERE Imatrikulace = 'OKMUA' AND Nazev = 'Motor - hodiny' AND PHodin > 0"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LtdAkrob"), 2); // both parts, once
    // The consumption row entered in the old year is deliberately expected to be absent, while
    // both coefficients above were carried.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KNSKTypSpotr"), 0);
    m->Q_Read->ReopenWithSQL(true);
    EXPECT_EQ(m->Q_Read->RecordCount(), 19);
}

// Fills the panels of the filter dialog case by case, applies the conditions and compares the
// whole list, including its order.
TEST_F(AircraftTest, FilterPanelsNarrowTheAircraftList)
{
    Club();
    // a lessor without a kind of lease
    Db().Exec("UPDATE Letadla SET PronDruh = NULL WHERE Imatrikulace = 'OKF43'");
    auto m = Module();
    const QStringList gliders = Fleet.mid(0, 12);
    struct TCase {
        const char* Name;
        std::function<void(TLtdFlt&)> Set;
        QStringList Listed;
    };
    const QList<TCase> cases = {
        {"kind", [](TLtdFlt& f) { f.QueryPanel_Druh->Edit->SetText("Kluzák"); }, gliders},
        {"type", [](TLtdFlt& f) { f.QueryPanel_Typ->Edit->SetText("L-200"); }, {"OKIRQ"}},
        {"lessor", [](TLtdFlt& f) { f.QueryPanel_Pronajim->Edit->SetText("Letiště Hořovice"); }, {"OKD21", "OKE32", "OKF43"}},
        {"lessor and kind of lease",
         [](TLtdFlt& f) {
             f.QueryPanel_Pronajim->Edit->SetText("Soukromý majitel");
             // The kinds of lease depend on the lessor, so the panel is brought up to date before
             // a kind is chosen in it.
             f.UpdateLeaseKindPanel();
             f.QueryPanel_PronDruh->Edit->SetText("Krátkodobý");
         },
         {"OK806", "OK812"}},
        {"rate type and amount",
         [](TLtdFlt& f) {
             f.QueryPanel_TypSazby->Edit->SetText("N");
             f.RatePanels[0]->SetFromText("4000");
         },
         {"OKEKA", "OKIRQ", "OKMUA", "OKNOB"}},
        {"tow pilot's share", [](TLtdFlt& f) { f.RatePanels[4]->SetFromText("20"); }, {"OKEKA", "OKIRQ", "OKMUA", "OKNOB"}},
        {"counter name", [](TLtdFlt& f) { f.QueryPanel_PocNazev->Edit->setText("Motor*"); },
         {"OKD21", "OKE32", "OKEKA", "OKF43", "OKIRQ", "OKMUA", "OKNOB"}},
        {"serial number of the airframe", [](TLtdFlt& f) { f.QueryPanel_VCDrak->Edit->setText("DG-1000*"); }, {"OK808", "OK812"}},
    };
    for (const TCase& c : cases) {
        // The conditions live in the module and outlast the dialog; without this call a case would
        // also be narrowed by the one before it.
        m->Sc_Read->Clear();
        TLtdFlt f(nullptr, m->Sc_Read, m.get());
        f.show();
        c.Set(f);
        f.Button1->click();
        // The dialog closes when it accepts the conditions. If it stays open, the messages printed
        // here tell why.
        EXPECT_FALSE(f.isVisible()) << c.Name << ": " << Prompts.Messages.join('|').toStdString();
        m->ScSQLA_Read->Execute();
        EXPECT_EQ(Listed(*m), c.Listed) << c.Name;
    }
    TLtdFlt f(nullptr, m->Sc_Read, m.get());
    EXPECT_EQ(f.windowTitle(), "Filtr letadel");
    f.QueryPanel_Pronajim->ActiveCondition->setChecked(false);
    // In a fresh dialog with the lessor's condition switched off, the kind of lease cannot be
    // switched on by itself.
    EXPECT_FALSE(f.QueryPanel_PronDruh->ActiveCondition->isEnabled()); // only with a lessor
}

// A lessor named by an aircraft that another computer holds open is not renamed under it:
// refused with the reason, the edit kept for Zpět; once the row is free the rename goes.
TEST_F(AircraftTest, ALessorNamedByARowHeldOnAnotherComputerIsNotRenamed)
{
    Club();
    QDir().mkpath(Tmp.File("privY"));
    // A second engine in the same process plays the other computer. It has its own private
    // directory but shares the net directory and the database path, so that its locks are seen by
    // the first engine.
    engine::Engine y;
    y.GetSession().SetPrivateDir(Tmp.File("privY"));
    y.GetSession().SetNetDir(Eng.GetSession().NetDir());
    y.GetSession().Open();
    engine::Database& onY = y.OpenDatabase("data", Db().Path());
    // Locks are taken by row number, so the rowid is read first.
    const engine::RowId aircraft = Count("SELECT rowid FROM Letadla WHERE Imatrikulace = 'OKD21'");
    onY.LockRecord("Letadla", aircraft); // the aircraft's dialog on Y

    std::unique_ptr<TDM_Pronajim> m(new TDM_Pronajim);
    m->Engine = &Eng;
    m->DM_FinEvCreate();
    m->OpenDatasets(true);
    m->Q_Read->ReopenWithSQL(true);
    // Gives the text of the refusal, or an empty text when the rename was stored. A refused edit
    // is cancelled here, so the same steps can be run again.
    const auto rename = [&] {
        m->RefreshRead();
        EXPECT_TRUE(m->Q_Read->Locate("Nazev", "Letiště Hořovice"));
        m->EditCurrent();
        m->T_Master->FieldByName("Nazev").SetAsString("Letiště Hořovice 2");
        const QString refused = Error([&] { m->PostRecord(); });
        if (!refused.isEmpty()) m->CancelRecord();
        return refused;
    };
    EXPECT_EQ(rename(), "Pronajímatele Letiště Hořovice nyní nelze přejmenovat: uvádí ho záznam tabulky Letadla, který je"
                        " otevřen k úpravě na jiném počítači. Ten nejdříve uložte nebo zrušte.");
    EXPECT_FALSE(Db().InTransaction());
    // The lessor keeps the old name and so do its three aircraft, including the two that were not
    // locked.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Pronajim WHERE Nazev = 'Letiště Hořovice'"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla WHERE Pronajim = 'Letiště Hořovice'"), 3);

    onY.UnlockRecord("Letadla", aircraft);
    EXPECT_EQ(rename(), QString());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla WHERE Pronajim = 'Letiště Hořovice 2'"), 3);
}

// A lease kind an aircraft uses is not deleted and keeps its rates, also when the lessor's
// edit is then stored; a renamed lessor is carried into the aircraft that name it.
TEST_F(AircraftTest, LessorEditsKeepTheAircraftsLease)
{
    Club();
    const QString kind = Text("SELECT PronDruh FROM Letadla WHERE Imatrikulace = 'OKD21'");
    const QString rates = "SELECT COUNT(*) FROM PronSaz WHERE PronDruh = " + kind;
    const qint64 before = Count(rates);
    // With no rates to begin with, the later comparison of the counts would hold without proving
    // anything.
    ASSERT_GT(before, 0);
    std::unique_ptr<TDM_Pronajim> m(new TDM_Pronajim);
    m->Engine = &Eng;
    m->DM_FinEvCreate();
    m->OpenDatasets(true);
    m->Q_Read->ReopenWithSQL(true);
    ASSERT_TRUE(m->Q_Read->Locate("Nazev", "Letiště Hořovice"));
    m->EditCurrent();
    ASSERT_TRUE(m->T_PronDruh->Locate("Indx", kind.toInt()));
    try {
        // The refusal comes in the middle of an open edit of the lessor. The edit must go on, and
        // the post below must not carry out the deletion after all.
        m->DeleteLeaseKind();
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Na záznam je odkaz. Nemohu smazat");
    }
    m->T_Master->FieldByName("Nazev").SetAsString("Letiště Hořovice 2");
    m->PostRecord();
    EXPECT_FALSE(Db().InTransaction());
    EXPECT_EQ(Count(rates), before);
    // The name is the key by which the aircraft and the lease kinds refer to the lessor, so three
    // aircraft and two kinds must follow the rename and none may keep the old name.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla WHERE Pronajim = 'Letiště Hořovice 2'"), 3);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla WHERE Pronajim = 'Letiště Hořovice'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronDruh WHERE Pronajim = 'Letiště Hořovice'"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronDruh WHERE Pronajim = 'Letiště Hořovice 2'"), 2);

    // outside an edit a kind no aircraft uses goes with its rates
    m->UseTransactions = false;
    m->LocateLessor("Letiště Hořovice 2");
    m->T_PronDruh->Refresh();
    m->LocateLeaseKind("Sezónní");
    const QString unused = m->T_PronDruh->FieldByName("Indx").AsString();
    // Frees the kind from the aircraft that might use it; otherwise the deletion would be refused
    // as above.
    Db().Exec("UPDATE Letadla SET PronDruh = NULL WHERE PronDruh = " + unused);
    m->DeleteLeaseKind();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PronSaz WHERE PronDruh = " + unused), 0);
    EXPECT_FALSE(Db().InTransaction());
}

TEST_F(AircraftTest, BookItemsFollowTheEnginesOfTheType)
{
    // The argument is the number of engines and the result lists the book kinds offered. The
    // airframe book 0 is in each list; book 7 of all counters is offered for one engine.
    EXPECT_EQ(TLtdView::BookKindsFor(0), QList<int>({0}));
    EXPECT_EQ(TLtdView::BookKindsFor(1), QList<int>({0, 1, 2, 7}));
    EXPECT_EQ(TLtdView::BookKindsFor(2), QList<int>({0, 3, 4, 5, 6}));
    Club();
    auto m = Module();
    TLtdView v;
    v.SetDataModule(m.get());
    // Moves to the aircraft, lets the view update its menu and gives the texts of the enabled
    // items, in menu order.
    const auto offered = [&](const QString& reg) {
        EXPECT_TRUE(m->Q_Read->Locate("Indx", reg));
        v.UpdateBookMenu();
        QStringList out;
        for (QAction* a : v.mnuBooks)
            if (a->isEnabled()) out << a->text();
        return out;
    };
    EXPECT_EQ(offered("OKIRQ"), QStringList({"Draková kniha", "Motorová kn. L motoru", "Motorová kn. P motoru",
                                             "Vrtulová kn. L vrtule", "Vrtulová kn. P vrtule"}));
    EXPECT_EQ(offered("OKMUA"), QStringList({"Draková kniha", "Motorová kniha", "Vrtulová kniha", "Všechny knihy"}));
    EXPECT_EQ(offered(Fleet[0]), QStringList({"Draková kniha"}));
    // the take-over follows the window's editable state
    EXPECT_TRUE(v.btnTakeOver->isEnabled());
    for (QPushButton* b : {v.btnBooks, v.btnBoardLog, v.btnUpdateStats, v.btnAllCounters, v.btnComponents})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
    for (QAction* a : {v.mnuExportBasic, v.mnuExportService, v.mnuExportLessor}) EXPECT_TRUE(a->isEnabled());
}

TEST_F(AircraftTest, TheBookExportsForServiceAndLessorNeedFullRightOnTheAircraft)
{
    Club();
    TClosedPeriodRights rights;
    // Declared after the rights object, so the global pointer is cleared before the object it
    // points to is destroyed.
    struct R { ~R() { SetAccessRights(nullptr); } } reset;
    SetAccessRights(&rights);
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        // Object 29 gets the level under test and the others get 0, which is full access. It is
        // set before the module and the window are made, so that they start with this level.
        rights.Access = [level](int object) { return object == 29 ? level : 0; };
        auto m = Module();
        TLtdView v;
        v.SetDataModule(m.get());
        EXPECT_TRUE(v.mnuExportBasic->isEnabled());
        EXPECT_EQ(v.mnuExportService->isEnabled(), level == 0);
        EXPECT_EQ(v.mnuExportLessor->isEnabled(), level == 0);
        // the action itself refuses as well (a key or a stale menu)
        if (level != 0) {
            Prompts.Messages.clear();
            // A disabled QAction ignores trigger, so the item is enabled by force to reach the
            // check inside the action.
            v.mnuExportService->setEnabled(true);
            v.mnuExportService->trigger();
            EXPECT_EQ(Prompts.Messages, QStringList({"Nemáte oprávnění provést akci"}));
        }
    }
}

// Adds a member rate type through its dialog, first without a name, which is refused with the
// dialog left open, and then complete.
TEST_F(AircraftTest, MemberRateTypesNeedAMarkAndAName)
{
    CreateFlightCodeTables(Db());
    TSprClenSaz w;
    w.Table1->SetEngine(&Eng);
    w.show();
    QStringList seen;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TSprClenSazDlg*>(w.Dialog);
        ASSERT_TRUE(d);
        seen << d->windowTitle() << QString::number(d->focusWidget() == d->dedtOznaceni);
        Type(d->dedtOznaceni, "A");
        d->Button1->click();
        seen << Prompts.Messages.value(0) << QString::number(d->isVisible());
        Type(d->dedtNazev, "Aktivní člen");
        // Typed with a decimal comma and found in the table as 40.5.
        Type(d->dedtPovinnostCelHod, "40,5");
        d->Button1->click();
    });
    w.Button1->click();
    EXPECT_EQ(seen, QStringList({"Vstup/Oprava členské sazby", "1", "Pole Název musí mít hodnotu", "1"}));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM TypyClSz WHERE Oznaceni = 'A' AND PovinnostCelHod = 40.5"), 1);
}

namespace {
// Records the rows an export writes, per file.
class TRecordingExport : public IExportModule {
public:
    // The rows belong to the test, because the export object is handed over to the module and may
    // be gone when the results are compared.
    QMap<QString, QStringList>* Rows = nullptr;
    QString File;
    TDataSet* Source = nullptr;
    void SetTarget(const QString&, const QString& fileName) override { File = fileName; }
    void SetSource(TDataSet* s) override { Source = s; }
    // Naming the entry creates an empty list, so a file without rows is recorded too.
    void CreateTarget() override { (*Rows)[File]; }
    void CopyRecord(bool& stop) override
    {
        // Leaves the copying to run on to the last row.
        stop = false;
        (*Rows)[File] << Source->Fields(0)->AsString();
    }
};
} // namespace

TEST_F(AircraftTest, BasicExportAsksForTheConsumptionToo)
{
    Club();
    // Both tow planes have a consumption row but one of them is selected below, so the second file
    // shows whether the selection was respected.
    Db().InsertRow("KNSKTypSpotr", {"Indx", "TypZasID", "TypZasVytvoreno", "Mnozstvi"}, {"OKMUA", 1, 2, 310.0});
    Db().InsertRow("KNSKTypSpotr", {"Indx", "TypZasID", "TypZasVytvoreno", "Mnozstvi"}, {"OKNOB", 1, 2, 190.0});
    QMap<QString, QStringList> rows;
    SetExportModuleFactory([&](TDM_Read&) {
        auto e = std::make_unique<TRecordingExport>();
        e->Rows = &rows;
        return std::unique_ptr<IExportModule>(std::move(e));
    });
    // The factory refers to the local rows, so it is removed before they go out of scope.
    struct R { ~R() { SetExportModuleFactory({}); } } reset;
    auto m = Module();
    TLtdView v;
    v.SetDataModule(m.get());
    for (const char* reg : {"OKD21", "OKMUA"}) {
        ASSERT_TRUE(m->Q_Read->Locate("Indx", reg));
        v.dgrRecords->SelectedRows().Select(m->Q_Read->GetBookmark(), true);
    }
    v.ExportBasicTo(Tmp.File("letadla.dbf"));
    EXPECT_EQ(Prompts.Messages.last(), "Přejete si exportovat také tabulku Spotřeba?");
    EXPECT_EQ(rows.value("letadla.dbf"), QStringList({"OKD21", "OKMUA"}));
    // The second file takes the name of the first with "_Spotreba" added before the extension.
    // OKD21 is selected but has no consumption row, and OKNOB has one but is not selected.
    EXPECT_EQ(rows.value("letadla_Spotreba.dbf"), QStringList({"OKMUA"})); // of the exported aircraft only
    rows.clear();
    // The question is now answered with no, and the second file must not even be created.
    Prompts.Answer = false;
    v.ExportBasicTo(Tmp.File("jen.dbf"));
    EXPECT_EQ(rows.keys(), QStringList({"jen.dbf"}));
}

namespace {
QString PdfText(const QString& path)
{
    QProcess p;
    // Needs the pdftotext program on the path. The option -layout keeps the columns side by side,
    // and the dash sends the text to standard output.
    p.start("pdftotext", {"-layout", path, "-"});
    EXPECT_TRUE(p.waitForFinished(20000));
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// Prints the aircraft list and one aircraft's card to PDF files with the built-in templates and
// looks for the expected words in their text.
TEST_F(AircraftTest, ListAndCardsPrintWithTheirDefaultTemplates)
{
    Club();
    Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    engine::Engine& def = engine::Engine::Default();
    def.GetSession().SetNetDir(Tmp.File("net"));
    engine::Database& support = def.OpenDatabase("Support", Storage.Dir("support"));
    // The default engine is shared by the whole process, so its database and the report factory
    // are removed for the tests that follow.
    struct R { ~R() { engine::Engine::Default().RemoveDatabase("Support"); SetReportModuleFactory({}); } } reset;
    CreateLayoutsTable(support);
    // The templates are registered before FillDefaultTemplates, which writes the registered ones
    // into the layouts table created above.
    RegisterAircraftTemplates();
    FillDefaultTemplates(support);
    for (const char* key : {"LtdKn", "KartaLtd", "StatLtd"}) EXPECT_TRUE(AircraftDefaultTemplates().contains(key)) << key;
    PrintAccessLevel() = [](int) { return 0; };
    QString pdf;
    SetReportModuleFactory([&](TDM_Read&) {
        auto print = std::make_unique<TDM_Print>();
        // Takes the place of the print dialog and saves straight to a file. The raw pointer stays
        // valid after the move, since moving a unique_ptr does not move the object, and the path
        // is read at the time of printing.
        print->RunPrintDialog = [p = print.get(), &pdf] {
            p->PrintMainLayout();
            p->SavePdf(pdf);
        };
        return std::unique_ptr<TDM_Report>(std::move(print));
    });
    auto m = Module();
    pdf = Tmp.File("LtdKn.pdf");
    m->PrintDefault(true, nullptr);
    QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Celkem: 19 letadel")) << text.toStdString();
    EXPECT_TRUE(text.contains("Letiště Hořovice"));
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "OKIRQ"));
    pdf = Tmp.File("KartaLtd.pdf");
    m->PrintDefault(false, nullptr);
    text = PdfText(pdf);
    EXPECT_TRUE(text.contains("Letadlo OKIRQ L-200")) << text.toStdString();
    EXPECT_TRUE(text.contains("Motor - hodiny")) << text.toStdString(); // the aircraft's own counters
    EXPECT_FALSE(text.contains("OKMUA"));
    // the counters' totals while the card prints (no flights: the initial values), none after
    const QString initial = MinutesToTimeText(int(Count("SELECT PHodin FROM DenikPoc WHERE Imatrikulace = 'OKIRQ' AND Zarazeni = 3")));
    EXPECT_TRUE(text.contains("Poč. hodin")) << text.toStdString();   // the header wraps: "celkem" below
    EXPECT_GE(text.count(initial), 2) << initial.toStdString();
    m->OpenMaster(false);
    ASSERT_TRUE(m->T_Master->Locate("Indx", "OKIRQ"));
    m->T_DenikPoc->First();
    // The total is worked out while the card prints; with the master opened in the ordinary way
    // the field stays null.
    EXPECT_TRUE(m->T_DenikPoc->FieldByName("PHodinCelkem").IsNull());
}

// Adds to the new year the aircraft it does not have yet. One glider is there already, and neither
// its rates nor its counters may be touched.
TEST_F(AircraftTest, AircraftAddedToTheOldYearFollowTheirAccounts)
{
    engine::Database& old = Eng.OpenDatabase("OldYear", Storage.Dir("old"));
    Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    SetCurrentPeriodHook([] { return QStringLiteral("2005"); });
    struct R { ~R() { SetCurrentPeriodHook({}); } } reset;
    FillClub(old, TClubSize{2, 0, 0, 1});
    old.InsertRow("LtdAkrob", {"Imatrikulace", "Agregat", "StartDat", "Koef"}, {"OKMUA", 2, QDate(2004, 1, 1), 150});
    old.InsertRow("Agregaty", {"Imatrikulace", "Nazev", "DnuPredem", "HodinPredem", "StartuPredem"}, {"OKMUA", "Vrtule", 30, 0, 0});
    CreateAccountsTables(Db());
    CreateFlightCodeTables(Db());
    CreateAircraftTables(Db());
    for (const char* table : {TSprDruhy::TableFile, TSprTyp::TableFile, TSprSaz::TableFile})
        TSpravaDom::TransferTableToNew(QString::fromLatin1(table), "OldYear", &Eng);
    TransferPronajimTables("OldYear", &Eng);
    // a glider is in the new year already
    Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Typ_Konta", "Vytvoreno"}, {"OK801", "L-13", 0, "A", 1});
    Db().InsertRow("Letadla", {"Imatrikulace", "Typ", "TypVytvoreno"}, {"OK801", 1, 1});
    Db().InsertRow("DenikPoc", {"Imatrikulace", "Index", "Nazev", "PHodin", "ProPStartu"}, {"OK801", 9, "Drak", 60, false});
    // The accounts go first, because a Letadla row cannot stand without its account.
    Module<TDM_NabKont>()->TransferAddedToNew();
    Module()->TransferAddedToNew();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Letadla"), 19);
    // 18 aircraft were carried, so 18 * 3 = 54 rates. The counters are 18 * 2 + 7 carried ones and
    // the glider's own, 44 together.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Sazby"), 18 * 3); // not those of the aircraft the new year had
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc"), 18 * 2 + 7 + 1);
    // the carried aircraft's counters continue themselves; those the new year had stay as they were
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc WHERE Imatrikulace <> 'OK801' AND (ProvazatNa IS NULL OR "
                    "ProvazatNa <> \"Index\")"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc WHERE Imatrikulace = 'OK801' AND ProvazatNa IS NULL"), 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Agregaty WHERE Imatrikulace = 'OKMUA' AND DnuPredem = 30"), 1);
    // The component check above was carried, but the coefficient entered in the old year was not,
    // unlike in the full year transfer.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM LtdAkrob"), 0);
}

// Runs the TEST_P cases on both storages; the TEST_F cases of AircraftTest run once.
INSTANTIATE_TEST_SUITE_P(Storages, AircraftStorageTest, ::testing::Bool(), StorageName);
