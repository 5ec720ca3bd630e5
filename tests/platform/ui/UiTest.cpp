#include "platform/data/DbExceptions.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DataSetModel.h"
#include "platform/ui/Guard.h"
#include "platform/ui/Prompter.h"
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <limits>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

class UiFixture : public ::testing::Test {
protected:
    TMemoryDataSet Ds{nullptr, "Lide"};
    TMemoryDataSet Kinds{nullptr, "Druhy"};
    TDataSource Src{nullptr, &Ds};
    TDataSource KindSrc{nullptr, &Kinds};
    void SetUp() override
    {
        Kinds.AddFields({StringField("Druh", 1), StringField("Nazev", 20)});
        Kinds.Open();
        for (auto [k, n] : {std::pair{"P", "Osoba"}, {"A", "Letadlo"}}) {
            Kinds.Append(); Kinds.FieldByName("Druh").SetAsString(k); Kinds.FieldByName("Nazev").SetAsString(n); Kinds.Post();
        }
        Ds.AddFields({StringField("Indx", 5), StringField("Jmeno", 20), StringField("Aktivni", 1), StringField("Druh", 1),
                      IntegerField("Skryte"), MemoField("Pozn")});
        Ds.FieldByName("Jmeno").SetDisplayLabel("Jméno");
        Ds.FieldByName("Skryte").Visible = false;
        Ds.Open();
        for (int i = 1; i <= 5; ++i) {
            Ds.Append();
            Ds.FieldByName("Indx").SetAsString(QString("%1").arg(i, 3, 10, QChar('0')));
            Ds.FieldByName("Jmeno").SetAsString(QString("Člen %1").arg(i));
            Ds.FieldByName("Aktivni").SetAsString(i % 2 ? "T" : "F");
            Ds.FieldByName("Druh").SetAsString("P");
            Ds.Post();
        }
        Ds.First();
    }
};

TEST_F(UiFixture, ModelShowsVisibleFieldsWithLabelsAndFollowsFilter)
{
    TDataSetModel m;
    m.SetDataSource(&Src);
    EXPECT_EQ(m.columnCount(), 5);
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Jméno");
    EXPECT_GT(m.headerData(1, Qt::Horizontal, Qt::SizeHintRole).toSize().width(),
              m.headerData(2, Qt::Horizontal, Qt::SizeHintRole).toSize().width());
    EXPECT_EQ(m.rowCount(), 5);
    EXPECT_EQ(m.data(m.index(3, 1)).toString(), "Člen 4");
    Ds.SetFilter("Aktivni = 'T'");
    Ds.SetFiltered(true);
    EXPECT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(1, 0)).toString(), "003");
    EXPECT_EQ(Ds.RecNo(), 1); // reading other rows does not move the data set
}

TEST_F(UiFixture, GridSelectionIsABookmarkListAndCurrentRowFollows)
{
    TDBGrid grid;
    grid.SetDataSource(&Src);
    grid.SetMultiSelect(true);
    grid.resize(400, 300);
    grid.show();
    grid.selectRow(1);
    EXPECT_EQ(Ds.FieldByName("Indx").AsString(), "002");
    grid.selectionModel()->select(grid.model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    ASSERT_EQ(grid.SelectedRows().Count(), 2);
    Ds.GotoBookmark(grid.SelectedRows()[1]);
    EXPECT_EQ(Ds.FieldByName("Indx").AsString(), "004");
    Ds.Last();
    EXPECT_EQ(grid.currentIndex().row(), 4);
    grid.SelectAllRows();
    EXPECT_EQ(grid.SelectedRows().Count(), 5);
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 5);
}

// The row a user moves to is the marked one: a click, a key without Shift (Ctrl or not) and a
// typed search (a move of the data set, then SelectCurrentRow) mark the row they come to; rows
// marked on purpose stay marked until a key or a click moves; code that moves the data set
// changes no marks; the view and the bookmark list always agree.
TEST_F(UiFixture, TheRowAUserMovesToIsTheMarkedOne)
{
    TDBGrid grid;
    grid.SetDataSource(&Src);
    grid.SetMultiSelect(true);
    grid.resize(400, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    const auto marked = [&] {
        QStringList view, kept;
        QList<int> rows;
        for (const QModelIndex& i : grid.selectionModel()->selectedRows()) rows << i.row();
        std::sort(rows.begin(), rows.end());
        for (int r : rows) view << grid.model()->index(r, 0).data().toString();
        for (const TBookmark& b : grid.SelectedRows().List())
            kept << grid.model()->index(Ds.BookmarkRow(b), 0).data().toString();
        EXPECT_EQ(view, kept);
        return view.join(' ');
    };
    const auto click = [&](int row, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QRect r = grid.visualRect(grid.model()->index(row, 1));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, mods, r.center());
    };
    const auto current = [&] { return Ds.FieldByName("Indx").AsString(); };

    EXPECT_EQ(marked(), ""); // a list just opened marks nothing
    click(1);
    EXPECT_EQ(marked(), "002");
    Ds.SetRecNo(4); // a typed search moves the data set, then marks what it found
    EXPECT_EQ(marked(), "002");
    grid.SelectCurrentRow();
    EXPECT_EQ(marked(), "004");
    struct TKey { Qt::Key Key; Qt::KeyboardModifiers Mods; const char* Current; const char* Marked; };
    for (const TKey& k : {TKey{Qt::Key_Down, Qt::NoModifier, "005", "005"}, TKey{Qt::Key_Up, Qt::ControlModifier, "004", "004"},
                          TKey{Qt::Key_Home, Qt::ControlModifier, "001", "001"}, TKey{Qt::Key_PageDown, Qt::NoModifier, "005", "005"},
                          TKey{Qt::Key_Up, Qt::ShiftModifier, "004", "004 005"}, TKey{Qt::Key_Up, Qt::NoModifier, "003", "003"}}) {
        QTest::keyClick(&grid, k.Key, k.Mods);
        EXPECT_EQ(current(), k.Current) << k.Key << " " << k.Mods.toInt();
        EXPECT_EQ(marked(), k.Marked) << k.Key << " " << k.Mods.toInt();
    }
    // with nothing marked a search marks what it found
    grid.SelectedRows().Clear();
    grid.SyncSelection();
    Ds.SetRecNo(2);
    EXPECT_EQ(marked(), "");
    grid.SelectCurrentRow();
    EXPECT_EQ(marked(), "002");
    // rows marked by code stay so, wherever the data set goes
    grid.SelectedRows().Clear();
    for (int row : {2, 5}) {
        Ds.SetRecNo(row);
        grid.SelectedRows().Select(Ds.GetBookmark(), true);
    }
    grid.SyncSelection();
    Ds.SetRecNo(2);
    EXPECT_EQ(marked(), "002 005");
    // rows marked on purpose stay through moves of the data set and a search
    click(1);
    click(4, Qt::ControlModifier);
    EXPECT_EQ(marked(), "002 005");
    Ds.SetRecNo(1);
    grid.SelectCurrentRow();
    EXPECT_EQ(current(), "001");
    EXPECT_EQ(marked(), "002 005");
    grid.SelectAllRows();
    Ds.Last();
    EXPECT_EQ(marked(), "001 002 003 004 005");
    // until the user moves
    QTest::keyClick(&grid, Qt::Key_Up);
    EXPECT_EQ(marked(), "004");
    click(1, Qt::ControlModifier);
    click(2);
    EXPECT_EQ(marked(), "003");
}

TEST_F(UiFixture, ThePendingInsertRowIsARowOfItsOwnUntilPostOrCancel)
{
    TDataSetModel m;
    m.SetDataSource(&Src);
    auto names = [&] {
        QStringList out;
        for (int r = 0; r < m.rowCount(); ++r) out << m.data(m.index(r, 1)).toString();
        return out.join('|');
    };
    Ds.First();
    Ds.Next();
    Ds.Insert();
    Ds.FieldByName("Jmeno").SetAsString("Nový");
    EXPECT_EQ(names(), "Člen 1|Nový|Člen 2|Člen 3|Člen 4|Člen 5");
    EXPECT_EQ(m.CurrentRow(), 1);
    Ds.Cancel();
    EXPECT_EQ(names(), "Člen 1|Člen 2|Člen 3|Člen 4|Člen 5");
    EXPECT_EQ(m.CurrentRow(), 1);

    Ds.Append();
    Ds.FieldByName("Jmeno").SetAsString("Poslední");
    EXPECT_EQ(names(), "Člen 1|Člen 2|Člen 3|Člen 4|Člen 5|Poslední");
    Ds.Post();
    EXPECT_EQ(names(), "Člen 1|Člen 2|Člen 3|Člen 4|Člen 5|Poslední");

    Ds.First();
    Ds.Edit(); // an edited row shows its buffer in its own place
    Ds.FieldByName("Jmeno").SetAsString("Opraveno");
    EXPECT_EQ(names(), "Opraveno|Člen 2|Člen 3|Člen 4|Člen 5|Poslední");
    Ds.Cancel();
}

TEST_F(UiFixture, GridShowsTheInsertRowAndLeavingItCancelsOrPosts)
{
    TDBGrid grid;
    grid.SetDataSource(&Src);
    grid.resize(400, 300);
    grid.show();
    Ds.SetRecNo(3);
    Ds.Insert();
    ASSERT_EQ(grid.model()->rowCount(), 6);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    EXPECT_EQ(grid.model()->data(grid.model()->index(3, 1)).toString(), "Člen 3");
    grid.selectRow(4); // "Člen 4" below the untouched pending row
    EXPECT_EQ(Ds.State(), dsBrowse);
    EXPECT_EQ(Ds.RecordCount(), 5);
    EXPECT_EQ(grid.model()->rowCount(), 5);
    EXPECT_EQ(Ds.FieldByName("Jmeno").AsString(), "Člen 4");
    EXPECT_EQ(grid.currentIndex().row(), 3);

    Ds.Insert();
    Ds.FieldByName("Indx").SetAsString("009");
    Ds.FieldByName("Jmeno").SetAsString("Nový");
    EXPECT_EQ(grid.model()->data(grid.model()->index(3, 1)).toString(), "Nový");
    grid.selectRow(0); // a changed pending row is posted
    EXPECT_EQ(Ds.RecordCount(), 6);
    EXPECT_EQ(Ds.FieldByName("Jmeno").AsString(), "Člen 1");
    EXPECT_EQ(grid.model()->rowCount(), 6);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(grid.model()->data(grid.model()->index(3, 1)).toString(), "Nový");
}

TEST_F(UiFixture, BoundEditPutsDataSetIntoEditAndPostTakesTypedValue)
{
    TDBEdit edit;
    edit.SetDataSource(&Src);
    edit.SetDataField("Jmeno");
    EXPECT_EQ(edit.text(), "Člen 1");
    edit.show();
    edit.setFocus();
    edit.selectAll();
    QTest::keyClicks(&edit, "Novy");
    EXPECT_EQ(Ds.State(), dsEdit);
    EXPECT_EQ(Ds.FieldByName("Jmeno").AsString(), "Člen 1"); // not yet taken
    Ds.Post(); // UpdateRecord pulls the control's value
    EXPECT_EQ(Ds.FieldByName("Jmeno").AsString(), "Novy");
    Ds.Next();
    EXPECT_EQ(edit.text(), "Člen 2");
    Ds.DisableControls();
    Ds.Next();
    EXPECT_EQ(edit.text(), "Člen 2"); // no update while disabled
    Ds.EnableControls();
    EXPECT_EQ(edit.text(), "Člen 3");
}

TEST_F(UiFixture, CheckBoxComboLookupMemoAndLabel)
{
    TDBCheckBox check;
    check.SetDataSource(&Src);
    check.SetDataField("Aktivni");
    EXPECT_TRUE(check.isChecked());
    check.setChecked(false);
    EXPECT_EQ(Ds.FieldByName("Aktivni").AsString(), "F");
    Ds.Post();
    TDBLookupComboBox look;
    look.SetDataSource(&Src);
    look.SetDataField("Druh");
    look.SetListSource(&KindSrc, "Druh", "Nazev");
    EXPECT_EQ(look.currentText(), "Osoba");
    look.setCurrentIndex(1);
    EXPECT_EQ(Ds.FieldByName("Druh").AsString(), "A");
    Ds.Post();
    TDBComboBox combo;
    combo.addItems({"P", "A", "G"});
    combo.SetDataSource(&Src);
    combo.SetDataField("Druh");
    EXPECT_EQ(combo.currentText(), "A");
    combo.setCurrentIndex(2);
    EXPECT_EQ(Ds.FieldByName("Druh").AsString(), "G");
    TDBMemo memo;
    memo.SetDataSource(&Src);
    memo.SetDataField("Pozn");
    memo.setPlainText("řádek 1\nřádek 2");
    Ds.Post();
    EXPECT_EQ(Ds.FieldByName("Pozn").AsString(), "řádek 1\nřádek 2");
    TDBText label;
    label.SetDataSource(&Src);
    label.SetDataField("Jmeno");
    EXPECT_EQ(label.text(), "Člen 1");
}

// A bound control keeps the lock its window gives it (set on the control or through its Qt
// base) when it shows its field again, and takes the field's own lock besides.
TEST_F(UiFixture, BoundControlsKeepTheWindowsLockWhenTheyShowTheirFieldAgain)
{
    TDBEdit edit;
    TDBMemo memo;
    TDBCheckBox check;
    TDBLookupComboBox look;
    look.SetListSource(&KindSrc, "Druh", "Nazev");
    const struct {
        const char* Name;
        QWidget* Control;
        const char* Field;
        std::function<void(bool)> Lock;     // the control's own setter
        std::function<void(bool)> LockBase; // through its Qt base class
        std::function<bool()> Locked;
    } cases[] = {
        {"edit", &edit, "Jmeno", [&](bool on) { edit.setReadOnly(on); },
         [&](bool on) { static_cast<QLineEdit&>(edit).setReadOnly(on); }, [&] { return edit.isReadOnly(); }},
        {"memo", &memo, "Pozn", [&](bool on) { memo.setReadOnly(on); },
         [&](bool on) { static_cast<QPlainTextEdit&>(memo).setReadOnly(on); }, [&] { return memo.isReadOnly(); }},
        {"check box", &check, "Aktivni", [&](bool on) { check.setEnabled(!on); },
         [&](bool on) { static_cast<QWidget&>(check).setEnabled(!on); }, [&] { return !check.isEnabled(); }},
        {"lookup", &look, "Druh", [&](bool on) { look.setEnabled(!on); },
         [&](bool on) { static_cast<QWidget&>(look).setEnabled(!on); }, [&] { return !look.isEnabled(); }},
    };
    const auto bind = [&](QWidget* w, TDataSource* src, const QString& field) {
        if (auto* e = qobject_cast<TDBEdit*>(w)) { e->SetDataSource(src); e->SetDataField(field); }
        if (auto* m = qobject_cast<TDBMemo*>(w)) { m->SetDataSource(src); m->SetDataField(field); }
        if (auto* c = qobject_cast<TDBCheckBox*>(w)) { c->SetDataSource(src); c->SetDataField(field); }
        if (auto* l = qobject_cast<TDBLookupComboBox*>(w)) { l->SetDataSource(src); l->SetDataField(field); }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        bind(c.Control, &Src, c.Field);
        EXPECT_FALSE(c.Locked());
        for (const auto& lock : {c.Lock, c.LockBase}) {
            lock(true);
            Ds.Next();
            Ds.Edit();
            Ds.Cancel();
            EXPECT_TRUE(c.Locked()) << "after the rows moved";
            lock(false);
            Ds.Prior();
            EXPECT_FALSE(c.Locked()) << "unlocked by the window";
        }
        // the field's lock adds to the window's and goes with it
        Ds.FieldByName(c.Field).ReadOnly = true;
        Ds.Next();
        EXPECT_TRUE(c.Locked()) << "the field read-only";
        Ds.FieldByName(c.Field).ReadOnly = false;
        Ds.Prior();
        EXPECT_FALSE(c.Locked());
    }
}

TEST(UiMasks, EditMasksBecomeInputMasks)
{
    EXPECT_EQ(QtInputMask("!99:99;1;_"), "00:00;_");
    EXPECT_EQ(QtInputMask("!99999:99;1;_"), "00000:00;_");
    EXPECT_EQ(QtInputMask("90\\.90\\.0000;1; "), "09\\.09\\.9999; ");

    // a right-aligned mask shows "9:10" as "09:10" (not "9_:10"), an empty value stays empty
    struct Case { const char* mask; const char* text; const char* shown; };
    for (const Case& c : {Case{"!99:99;1;_", "9:10", "09:10"}, Case{"!99:99;1;_", "0:00", "00:00"},
                          Case{"!99:99;1;_", "12:30", "12:30"}, Case{"!99999:99;1;_", "12:30", "00012:30"},
                          Case{"!99:99;1;_", "", ":"}, Case{"99:99;1;_", "12:30", "12:30"}}) {
        QLineEdit e;
        e.setInputMask(QtInputMask(c.mask));
        e.setText(FitToEditMask(c.mask, c.text));
        EXPECT_EQ(e.text(), c.shown) << c.mask << " " << c.text;
    }
}

class ScriptedPrompter : public IPrompter {
public:
    std::vector<bool> Answers;
    QStringList Seen;
    void Message(TMsgKind, const QString& text) override { Seen << text; }
    bool AskYesNo(const QString& text) override
    {
        Seen << text;
        bool a = Answers.empty() || Answers.front();
        if (!Answers.empty()) Answers.erase(Answers.begin());
        return a;
    }
    bool InputQuery(const QString&, const QString& prompt, QString& value) override { Seen << prompt; value = "X"; return true; }
};

TEST(UiGuard, ExceptionsGoToTheHandlerAndAbortIsSilent)
{
    auto* script = new ScriptedPrompter;
    script->Answers = {true, false};
    SetPrompter(script);
    EXPECT_TRUE(AskYesNo("Opravdu si přejete smazat vybrané položky?"));
    EXPECT_FALSE(AskYesNo("Znovu?"));
    QString v;
    EXPECT_TRUE(InputQuery("Vložení nové hodnoty pole Indx", "Zadejte novou hodnotu pole Indx", v));
    EXPECT_EQ(v, "X");
    // without an application handler the message goes to the prompter
    Guarded([] { throw EDatabaseError("Chyba databáze"); });
    EXPECT_EQ(script->Seen.last(), "Chyba databáze");
    QStringList handled;
    SetApplicationExceptionHandler([&](std::exception_ptr e) { handled << ExceptionMessage(e); });
    Guarded([] { Abort(); });
    Guarded([] { throw std::runtime_error("std"); });
    QPushButton button;
    QObject::connect(&button, &QPushButton::clicked, &button, Guard([] { throw Exception("z tlačítka"); }));
    button.click();
    EXPECT_EQ(handled, (QStringList{"std", "z tlačítka"}));
    SetApplicationExceptionHandler(nullptr);
    SetPrompter(nullptr);
    delete script;
}

// What a user is shown of an engine refusal: a known code in its Czech text wherever it lies
// in the stack, never the storage's own words; any other error by its message.
TEST(UiGuard, EngineRefusalsAreShownInTheirCzechText)
{
    using engine::EEngineError;
    namespace Code = engine::Code;
    EEngineError stacked(4242, "neznámá");
    stacked.Add(Code::KeyViolation, "Porušení klíče: MoKn.CisDokl");
    EEngineError server(Code::KeyViolation, "Porušení klíče: duplicate key value violates unique constraint \"mokn$primarykey\"");
    server.Add(Code::General, "ERROR:  duplicate key value");
    const struct {
        std::exception_ptr Error;
        const char* Shown;
    } cases[] = {
        {std::make_exception_ptr(server), "Duplicitní index"},
        {std::make_exception_ptr(stacked), "Duplicitní index"},
        {std::make_exception_ptr(EEngineError(Code::MasterMissing, "Záznam, na který odkazuje vazba Konto1, neexistuje.")),
         "Záznam, na který je odkazováno, neexistuje"},
        {std::make_exception_ptr(EEngineError(Code::MasterMissing, "Záznam, na který odkazuje pole Konto, neexistuje.")),
         "Záznam, na který odkazuje pole Konto, neexistuje."},
        {std::make_exception_ptr(EEngineError(Code::RecordLocked, "Záznam je uzamčen jiným uživatelem.")),
         "Záznam je uzamčen jiným uživatelem"},
        {std::make_exception_ptr(EEngineError(Code::RecordLocked, "Záznam mezitím změnil jiný uživatel. Upravte jej znovu.")),
         "Záznam mezitím změnil jiný uživatel. Upravte jej znovu."},
        {std::make_exception_ptr(EEngineError(Code::RequiredField, "Pole KontoDebet musí mít hodnotu.")),
         "Pole KontoDebet musí mít hodnotu."},
        {std::make_exception_ptr(EEngineError(Code::MaxValue, "Hodnota pole Podil je větší než povolené maximum.")),
         "Hodnota pole Podil je větší než povolené maximum."},
        {std::make_exception_ptr(Exception("Pole Datum musí mít hodnotu")), "Pole Datum musí mít hodnotu"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExceptionMessage(c.Error), QString::fromUtf8(c.Shown));
        try {
            std::rethrow_exception(c.Error);
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionMessage(e), QString::fromUtf8(c.Shown));
        }
    }
}

// A refused value: one Czech message, however the focus leaves (the message box itself
// takes the focus once more), and the focus back on the edit with the typed text kept.
TEST(UiValidation, ARefusedValueIsShownOnceAndTheFocusComesBack)
{
    TMemoryDataSet ds(nullptr, "Konta");
    ds.AddFields({StringField("Indx", 5), DateField("Den_Zvdn")});
    ds.FieldByName("Den_Zvdn").SetDisplayLabel("Den zavedení");
    ds.Open();
    ds.Append();
    ds.FieldByName("Indx").SetAsString("001");
    ds.Post();
    TDataSource src(nullptr, &ds);
    QWidget window;
    auto* edit = new TDBEdit(&window);
    auto* other = new QLineEdit(&window);
    other->move(0, 40);
    edit->SetDataSource(&src);
    edit->SetDataField("Den_Zvdn");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    struct TBoxPrompter : IPrompter {
        TDBEdit* Edit = nullptr;
        QStringList Seen;
        void Message(TMsgKind, const QString& text) override
        {
            Seen << text;
            // a message box takes the focus from the edit
            QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
            QCoreApplication::sendEvent(Edit, &out);
        }
        bool AskYesNo(const QString&) override { return true; }
    } box;
    box.Edit = edit;
    SetPrompter(&box);
    for (Qt::Key leaveBy : {Qt::Key_Tab, Qt::Key_Return}) {
        box.Seen.clear();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "31.02.2026");
        if (leaveBy == Qt::Key_Tab) other->setFocus(Qt::TabFocusReason);
        else QTest::keyClick(edit, Qt::Key_Return);
        ASSERT_EQ(box.Seen.size(), 1) << box.Seen.join('|').toStdString();
        EXPECT_EQ(box.Seen.first(), "Pole Den zavedení nemá korektní hodnotu: '31.02.2026'");
        EXPECT_TRUE(edit->hasFocus());
        EXPECT_EQ(edit->text(), "31.02.2026");
        EXPECT_TRUE(ds.FieldByName("Den_Zvdn").IsNull());
    }
    // a valid date is taken without a word
    box.Seen.clear();
    edit->selectAll();
    QTest::keyClicks(edit, "28.02.2026");
    other->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(box.Seen.isEmpty());
    EXPECT_EQ(ds.FieldByName("Den_Zvdn").AsDate(), QDate(2026, 2, 28));
    ds.Cancel();
    SetPrompter(nullptr);
}

// A money edit takes what its stored field holds whatever the screen font and the width a
// grid gives the field: the same amounts pass at 9 and at 14 points in a narrow edit, which
// scrolls, with the field shown narrower or widened to a long caption; a longer one is refused.
TEST(UiValidation, AMoneyEditTakesWhatItsFieldHoldsAtEveryFontAndShownWidth)
{
    TMemoryDataSet ds(nullptr, "Sazby");
    ds.AddFields({CurrencyField("SazLetH"), BCDField("Hodiny")});
    ds.FieldByName("SazLetH").SetDisplayLabel("Za let. h.");
    ds.FieldByName("SazLetH").DisplayFormat = "#,##0.00";
    ds.FieldByName("Hodiny").SetDisplayLabel("Hodiny");
    ds.Open();
    ds.Append();
    TDataSource src(nullptr, &ds);
    QWidget window;
    auto* edit = new TDBEdit(&window);
    edit->SetDataSource(&src);
    edit->setFixedWidth(70);
    window.show();
    struct TCase { const char* Field; const char* Typed; bool Taken; };
    const TCase cases[] = {
        {"SazLetH", "12 345,67", true},          {"SazLetH", "120 000", true},
        {"SazLetH", "99 999 999", true},         {"SazLetH", "9 999 999 999,99", true},
        {"SazLetH", "-9 999 999 999,99", true},  {"SazLetH", "99 999 999 999", false},
        {"SazLetH", "99 999 999 999 999", false}, {"Hodiny", "12 345,5", true},
        {"Hodiny", "999 999 999 999,9", false},
    };
    struct TMessages : IPrompter {
        QStringList Seen;
        void Message(TMsgKind, const QString& text) override { Seen << text; }
        bool AskYesNo(const QString&) override { return true; }
    } messages;
    SetPrompter(&messages);
    for (const auto& [shownWidth, points] : {std::pair{0, 9}, {0, 14}, {9, 9}, {9, 14}, {18, 9}, {18, 14}}) {
        for (const char* name : {"SazLetH", "Hodiny"}) ds.FieldByName(name).SetDisplayWidth(shownWidth);
        QFont font = edit->font();
        font.setPointSize(points);
        edit->setFont(font);
        for (const TCase& c : cases) {
            messages.Seen.clear();
            TField& f = ds.FieldByName(c.Field);
            f.Clear();
            edit->SetDataField(c.Field);
            edit->setText(QString::fromUtf8(c.Typed));
            emit edit->textEdited(edit->text());
            edit->Commit();
            const QString where = QString("%1 pt, width %2, %3 %4").arg(points).arg(shownWidth).arg(c.Field, c.Typed);
            if (c.Taken) {
                EXPECT_EQ(messages.Seen, QStringList()) << where.toStdString();
                EXPECT_FALSE(f.IsNull()) << where.toStdString();
            } else {
                EXPECT_EQ(messages.Seen, QStringList{QString("Hodnota %1 se do pole %2 nevejde celá").arg(c.Typed, f.DisplayLabel())})
                    << where.toStdString();
                EXPECT_TRUE(f.IsNull()) << where.toStdString();
            }
        }
    }
    ds.Cancel();
    SetPrompter(nullptr);
}

// Insert, Enter and Delete press the grid's buttons while these can be pressed.
TEST_F(UiFixture, ListKeysPressTheButtonsOfTheList)
{
    QWidget host;
    auto* grid = new TDBGrid(&host);
    grid->SetDataSource(&Src);
    auto* insert = new QPushButton(&host);
    auto* edit = new QPushButton(&host);
    auto* remove = new QPushButton(&host);
    QStringList pressed;
    for (auto [b, name] : {std::pair{insert, "Přidat"}, {edit, "Opravit"}, {remove, "Vyjmout"}})
        QObject::connect(b, &QPushButton::clicked, [&pressed, name = QString::fromUtf8(name)] { pressed << name; });
    grid->SetKeyButtons(insert, edit, remove);
    host.show();
    for (Qt::Key k : {Qt::Key_Insert, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Delete}) QTest::keyClick(grid, k);
    EXPECT_EQ(pressed, QStringList({"Přidat", "Opravit", "Opravit", "Vyjmout"}));
    pressed.clear();
    remove->setEnabled(false); // a user without the right
    QTest::keyClick(grid, Qt::Key_Delete);
    QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_TRUE(pressed.isEmpty());
    // QTest lets go of Ctrl with Ctrl still in the event, and the application keeps it as held:
    // the next test's grid would extend its selection.
    QTest::keyRelease(grid, Qt::Key_Control);
    EXPECT_EQ(QGuiApplication::keyboardModifiers(), Qt::NoModifier) << "no key is left held for the next test";
}

} // namespace

// The test main's watch: a message box that no prompter answers fails the test at once and
// is closed, instead of waiting for a click that never comes.
TEST(TestMainDialogWatch, AMessageBoxNoPrompterAnswersFailsAtOnceAndIsClosed)
{
    SetPrompter(nullptr);
    EXPECT_NONFATAL_FAILURE(ShowError(QStringLiteral("Zpráva bez odpovědi")), "a dialog that no prompter answers");
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(AskYesNo(QStringLiteral("Otázka bez odpovědi?"))), "Otázka bez odpovědi?");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The grid reads a browsed row's cells straight from the row: the texts must be those the
// fields give on that row (formats, OnGetText, empty values, the extremes of an integer).
TEST(UiModelTexts, CellsShowTheFieldsDisplayTextOfTheirRow)
{
    TMemoryDataSet ds(nullptr, "Typy");
    ds.AddFields({StringField("Text", 10), IntegerField("Cislo"), CurrencyField("Castka"), DateField("Datum"),
                  IntegerField("Format"), StringField("Vlastni", 5)});
    ds.FieldByName("Format").DisplayFormat = "#,##0";
    ds.FieldByName("Vlastni").OnGetText = [](TField& f, QString& text, bool) { text = "<" + f.AsString() + ">"; };
    ds.Open();
    const struct {
        QVariant Values[6];
    } rows[] = {
        {{"Alfa", 0, QVariant::fromValue(Currency::FromInt(1234567)), QDate(2004, 1, 2), 1234567, "x"}},
        {{"", std::numeric_limits<qint64>::min(), QVariant::fromValue(Currency::FromDouble(-0.5)), QDate(1, 1, 1), -1, ""}},
        {{QVariant(), std::numeric_limits<qint64>::max(), QVariant(), QVariant(), QVariant(), QVariant()}},
        {{"Žluťoučký", -42, QVariant::fromValue(Currency::FromDouble(0.01)), QDate(9999, 12, 31), 999, "kůň"}},
    };
    for (const auto& r : rows) {
        ds.Append();
        for (int c = 0; c < 6; ++c)
            if (!r.Values[c].isNull()) ds.Fields(c)->SetValue(r.Values[c]);
        ds.Post();
    }
    TDataSource src(nullptr, &ds);
    TDataSetModel m;
    m.SetDataSource(&src);
    ASSERT_EQ(m.rowCount(), 4);
    for (int r = 0; r < 4; ++r) {
        ds.SetRecNo(r + 1);
        for (int c = 0; c < 6; ++c) {
            ds.First(); // the model reads rows other than the current one
            const QString shown = m.data(m.index(r, c)).toString();
            ds.SetRecNo(r + 1);
            EXPECT_EQ(shown, ds.Fields(c)->DisplayText()) << "row " << r << ", " << ds.Fields(c)->FieldName().toStdString();
        }
    }
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "-9223372036854775808");
    EXPECT_EQ(m.data(m.index(0, 5)).toString(), "<x>");
    // Texts kept by the caller stay as they were while the next cells of the column are read.
    QList<QVariant> kept;
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r) kept << m.data(m.index(r, c));
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 4; ++r) {
            ds.SetRecNo(r + 1);
            EXPECT_EQ(kept[c * 4 + r].toString(), ds.Fields(c)->DisplayText()) << "kept, row " << r << ", column " << c;
        }
}
