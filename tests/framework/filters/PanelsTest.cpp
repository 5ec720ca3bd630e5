/*
 * Fills in filter panels the way a user would, then checks the conditions they store and the rows
 * the query returns. Text goes from the controls through StoreConditions() into the shared set Sc,
 * and from there through Adaptor.Execute() into Q; ReadConditions() takes the opposite way, from
 * the set into the controls. The name of a panel is also the name of its condition or list in the
 * set, so panels with equal names show the same condition. The last test puts this chain behind
 * the TFilter dialog, where OK stores and Cancel does not.
 */
#include "Fixture.h"
#include "core/Prompter.h"
#include "framework/EditControls.h"
#include "framework/Filter_f.h"
#include "framework/QueryPanels.h"
#include "framework/u_TFilterQuery.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Collects messages instead of showing them and answers yes to questions, so no test waits for a
// user.
struct PanelsPrompter : IPrompter {
    QStringList Messages;
    void Message(TMsgKind, const QString& text) override { Messages << text; }
    bool AskYesNo(const QString&) override { return true; }
};

class PanelsTest : public FilterFixture {
protected:
    TFilterQuery* Q = nullptr;
    TSearchConditions Sc;
    TSearchCondSQLAdaptor Adaptor;
    TTable* Kody = nullptr;
    PanelsPrompter Rec;

    void SetUp() override
    {
        FilterFixture::SetUp();
        SetPrompter(&Rec);
        Q = new TFilterQuery(&Module, "Q_Read");
        Q->SetEngine(&Eng);
        Q->SetDatabaseName("data");
        Adaptor.FilterQuery = Q;
        Adaptor.SetSearchConditions(&Sc);
        Adaptor.BaseDateTime = QDate(2004, 3, 15);
        BindOwnerTables(Adaptor, &Module);
        // The code list has no owner, so it is not one of Module's tables and TearDown() has to
        // delete it.
        Kody = new TTable(nullptr, "T_Kody", "Kody.DB");
        Kody->SetEngine(&Eng);
        Kody->SetDatabaseName("data");
        Kody->AddFields({StringField("Kod", 3, true), StringField("Nazev", 20), BooleanField("Hlavni")});
        Kody->CreateTable({"Kod"});
        Kody->Open();
        for (auto [k, n] : {std::pair{"1", "Let Praha"}, {"2", "Let Brno"}, {"3", "Vlek"}}) {
            Kody->Append();
            Kody->FieldByName("Kod").SetAsString(k);
            Kody->FieldByName("Nazev").SetAsString(n);
            Kody->Post();
        }
        // The panels reach the code list by its file name and not through this object, which is
        // needed only to create and fill it.
        Kody->Close();
        // A panel takes its caption from the label of its field, so these texts appear beside the
        // check boxes.
        Lide->FieldByName("Jmeno").SetDisplayLabel("Jméno");
        Lide->FieldByName("Narozen").SetDisplayLabel("Věk");
        Kniha->FieldByName("Datum").SetDisplayLabel("Datum");
        Kniha->FieldByName("Pocet").SetDisplayLabel("Počet");
        Kniha->FieldByName("Popis").SetDisplayLabel("Popis letu");
    }
    // The prompter pointer leads to a member of this object and must not outlive it. Kody is
    // deleted while the engine it uses still exists.
    void TearDown() override { SetPrompter(nullptr); delete Kody; }

    void Open(TTable* master, const QString& sql)
    {
        Q->SetConditionMaster(master);
        Q->SetSQL(sql);
        Q->StoreBaseSQL();
        Q->ReopenWithSQL();
    }
};

TEST_F(PanelsTest, PersonPanelsStoreAndFilter)
{
    Open(Lide, "SELECT Indx FROM Lide ORDER BY Indx");
    TPanelsMother mother;
    mother.SearchConditions = &Sc;
    auto* name = new TQueryPanel_text(nullptr, "QueryPanel_text1");
    name->SetField(&Lide->FieldByName("Jmeno"));
    auto* age = new TQueryPanel_IntPeriod(nullptr, "QueryPanel_age");
    age->SetField(&Lide->FieldByName("Narozen"));
    age->SetAfterToCaption("včetně");
    mother.AddPanel(name);
    mother.AddPanel(age);
    EXPECT_EQ(name->ActiveCondition->text(), "Jméno");

    age->EditFrom->setText("18");
    age->EditTo->setText("26");
    EXPECT_TRUE(age->ActiveCondition->isChecked());
    // An age of 18 to 26 is stored as two limits on the birth date. A person stays 26 until the
    // 27th birthday, so the upper limit is stored as 27 with operator 2 (strictly after).
    ASSERT_TRUE(mother.StoreConditions());
    TSearchElementList* list = Sc.FindList("QueryPanel_age");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->FindCondition("FROM")->Value, "AddMonths(SYSDATE,18)");
    EXPECT_EQ(list->FindCondition("FROM")->Operator, 5);
    EXPECT_EQ(list->FindCondition("TO")->Value, "AddMonths(SYSDATE,27)");
    EXPECT_EQ(list->FindCondition("TO")->Operator, 2);
    // A panel nobody touched still stores its condition, only switched off.
    EXPECT_FALSE(Sc.FindCondition("QueryPanel_text1")->Active);
    Adaptor.Execute();
    EXPECT_EQ(Column(*Q, "Indx"), "001,003,006,007,008");

    // Typing a name ticks its box; the two panels combine.
    name->Edit->setText("ČERMÁK*");
    EXPECT_TRUE(name->ActiveCondition->isChecked());
    mother.StoreConditions();
    Adaptor.Execute();
    // The name alone finds 001 and 002, but 002 is 17 at the working date, so only 001 meets both
    // conditions.
    EXPECT_EQ(Column(*Q, "Indx"), "001");

    // A second column of panels reads the set back.
    TPanelsMother again;
    again.SearchConditions = &Sc;
    auto* name2 = new TQueryPanel_text(nullptr, "QueryPanel_text1");
    name2->SetField(&Lide->FieldByName("Jmeno"));
    auto* age2 = new TQueryPanel_IntPeriod(nullptr, "QueryPanel_age");
    age2->SetField(&Lide->FieldByName("Narozen"));
    again.AddPanel(name2);
    again.AddPanel(age2);
    again.ReadConditions();
    EXPECT_EQ(name2->Edit->text(), "ČERMÁK*");
    EXPECT_EQ(age2->EditFrom->text(), "18");
    // The stored limit is 27; reading has to take the added year off again, or the age would grow
    // with each opening of the filter.
    EXPECT_EQ(age2->EditTo->text(), "26");
    EXPECT_TRUE(age2->ActiveCondition->isChecked());
}

TEST_F(PanelsTest, BookPanelsIntervalsBooleanAndCodeList)
{
    Open(Kniha, "SELECT Doklad FROM Kniha ORDER BY Doklad");
    TPanelsMother mother;
    mother.SearchConditions = &Sc;
    auto* date = new TQueryPanel_date(nullptr, "QueryPanel_date2");
    date->SetField(&Kniha->FieldByName("Datum"));
    auto* count = new TQueryPanel_interval(nullptr, "QueryPanel_pocet");
    count->SetField(&Kniha->FieldByName("Pocet"));
    auto* popis = new TQueryPanel_listtable(nullptr, "QueryPanel_popis");
    popis->SetField(&Kniha->FieldByName("Popis"));
    // The third name is the column shown and the fourth the column whose value is stored. Both are
    // Nazev here because Popis holds the text itself.
    popis->SetLookUp("Kody.DB", "data", "Nazev", "Nazev");
    popis->Edit->LookUp()->LookUpEngine = &Eng;
    for (TParentPanel* p : std::initializer_list<TParentPanel*>{date, count, popis}) mother.AddPanel(p);

    date->EditFrom->setText("01.05.2005");
    date->EditTo->setText("31.05.2005");
    mother.StoreConditions();
    Adaptor.Execute();
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050002,MO-050003");

    // Only the to-bound: an inactive FROM and an active TO.
    date->EditFrom->clear();
    // The other bound still has text, so clearing one of them must not untick the panel.
    EXPECT_TRUE(date->ActiveCondition->isChecked());
    count->EditTo->setText("2");
    mother.StoreConditions();
    EXPECT_FALSE(Sc.FindList("QueryPanel_date2")->FindCondition("FROM")->Active);
    EXPECT_TRUE(Sc.FindList("QueryPanel_date2")->FindCondition("TO")->Active);
    Adaptor.Execute();
    // Without a lower bound MO-040001 of 2004 also fits the dates, but its Pocet of 5 is above 2.
    // MO-050003 drops out for the same reason with 3.
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050001,MO-050002");

    // A code-list value (the key is the text here), negated.
    date->EditTo->clear();
    date->ActiveCondition->setChecked(false);
    // With both bounds empty the count panel must stop limiting the rows: MO-050004 with Pocet 4
    // appears in the next result.
    count->EditTo->clear();
    popis->Edit->SetText("Let Praha");
    EXPECT_TRUE(popis->ActiveCondition->isChecked());
    popis->Negation->setChecked(true);
    mother.StoreConditions();
    Adaptor.Execute();
    // The row without a description compares as null and stays out, negated or not.
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050002,MO-050004");
}

// Switching the filter off disables every panel, and switching it on may enable only those the
// program had not disabled itself. The second round shows that this is still known after one full
// switch. No set of conditions is needed for it.
TEST_F(PanelsTest, SwitchingTheWholeFilterLeavesProgramDisabledPanels)
{
    TPanelsMother mother;
    auto* a = new TQueryPanel_text(nullptr, "A");
    auto* b = new TQueryPanel_text(nullptr, "B");
    mother.AddPanel(a);
    mother.AddPanel(b);
    b->SetControlsEnabled(false); // disabled by the program while the filter is on
    mother.SetFilterActive(false);
    EXPECT_FALSE(a->ActiveCondition->isEnabled());
    EXPECT_FALSE(a->Edit->isEnabled());
    mother.SetFilterActive(true);
    EXPECT_TRUE(a->ActiveCondition->isEnabled());
    EXPECT_FALSE(b->ActiveCondition->isEnabled());
    mother.SetFilterActive(false);
    mother.SetFilterActive(true);
    EXPECT_FALSE(b->ActiveCondition->isEnabled());
}

TEST_F(PanelsTest, FilterDialogStoresOnOkAndStaysOpenOnAStoreError)
{
    Open(Kniha, "SELECT Doklad FROM Kniha ORDER BY Doklad");
    TFilter dlg;
    auto* popis = new TQueryPanel_listtable(nullptr, "QueryPanel_popis");
    // Field B holds a code while the user sees a text: "Let Praha" is stored as "1", the Kod of
    // that row. B is "1" in MO-050002 and MO-050004, and both are dated after 1.5.2005.
    popis->SetField(&Kniha->FieldByName("B"));
    popis->SetFixedCaption("Trasa");
    popis->SetLookUp("Kody.DB", "data", "Nazev", "Kod");
    popis->Edit->LookUp()->LookUpEngine = &Eng;
    auto* date = new TQueryPanel_date(nullptr, "QueryPanel_date");
    date->SetField(&Kniha->FieldByName("Datum"));
    auto* count = new TQueryPanel_interval(nullptr, "QueryPanel_pocet");
    count->SetField(&Kniha->FieldByName("Pocet"));
    auto* zauct = new TQueryPanel_boolean(nullptr, "QueryPanel_zauct");
    zauct->SetFixedCaption("Zaúčtováno");
    auto* radio = new TQueryPanel_RadioGroup(nullptr, "QueryPanel_druh");
    radio->SetFixedCaption("Druh letu");
    radio->SetItems({"Vlek", "Okruh", "Přelet"}, {"V", "O", "P"}, 3);
    dlg.objMainPanel->AddPanel(new TQuerySeparator(nullptr, "Doklad"));
    // The boolean panel and the radio group get no field and stay untouched, so they must not
    // limit the result.
    for (TParentPanel* p : std::initializer_list<TParentPanel*>{date, count, popis, zauct, radio})
        dlg.objMainPanel->AddPanel(p);
    // The command panel of the dialog takes its state from the set, so it comes up switched on.
    // After the filter is stored as switched off, the dialog opens with its panels disabled.
    Sc.SetActive(true);
    dlg.fSetSearchConditions(&Sc);
    dlg.show();
    EXPECT_TRUE(dlg.FilterCommandPanel->GetActive());

    date->EditFrom->setText("01.05.2005");
    popis->Edit->SetText("Nic");
    // "Nic" is not in the code list, so the panel has nothing to store. The error must end as one
    // message with the dialog still open, so that the user can correct the text.
    dlg.done(QDialog::Accepted);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_EQ(Rec.Messages.size(), 1);
    EXPECT_EQ(Rec.Messages[0], "Hodnota \"Nic\" nenalezena v číselníku");

    popis->Edit->SetText("Let Praha");
    // A picture of the dialog is saved only when the variable names a directory; the test does not
    // depend on it.
    if (!qEnvironmentVariableIsEmpty("VL_SHOT_DIR"))
        dlg.grab().save(qEnvironmentVariable("VL_SHOT_DIR") + "/filter.png");
    dlg.done(QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(dlg.ConditionsStored());
    EXPECT_EQ(Sc.FindCondition("QueryPanel_popis")->Value, "1");
    Adaptor.Execute();
    EXPECT_EQ(Column(*Q, "Doklad"), "MO-050002,MO-050004");

    // Switched off and OK: every row of the base statement.
    dlg.show();
    // The set holds the code "1", and showing the dialog again has to turn it back into the text.
    EXPECT_EQ(popis->Edit->Text(), "Let Praha");
    dlg.FilterCommandPanel->Box->click();
    EXPECT_FALSE(date->ActiveCondition->isEnabled());
    dlg.done(QDialog::Accepted);
    EXPECT_FALSE(Sc.GetActive());
    Adaptor.Execute();
    EXPECT_EQ(Q->RecordCount(), 5);

    // Cancel keeps the set as it was.
    dlg.show();
    EXPECT_FALSE(dlg.FilterCommandPanel->GetActive());
    EXPECT_FALSE(date->ActiveCondition->isEnabled());
    // The date changes only in the control; after Cancel the set must still hold the earlier one.
    date->EditFrom->setText("01.01.2000");
    dlg.done(QDialog::Rejected);
    EXPECT_EQ(Sc.FindList("QueryPanel_date")->FindCondition("FROM")->Value, "01.05.2005");
}

} // namespace
