/*
 * Two code lists, aircraft kinds and aircraft types, and the dialog that edits one row of the
 * types. A row is identified by Index together with Vytvoreno, the period it was added in, and a
 * type refers to its kind by the same two values. The type list prepares its current row and opens
 * the dialog, which works directly on the list's table, posts it on OK and cancels it on leaving.
 * Choosing a kind opens the kinds list from within the dialog and copies both halves of the chosen
 * key.
 */
#include "flights/common/AircraftKinds_f.h"
#include "flights/common/CodeListChoice.h"
#include "accounts/common/AccountsCommon.h"
#include "core/PomProc.h"
#include "framework/ModuleHooks.h"
#include "platform/Exception.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

int CodeListPeriodNumber() { return CurrentPeriodNumber(); }

namespace {
// Call this after the fields have been added, since it looks both key fields up by name. They stay
// in the table and are only hidden from the user.
void AddYearBoundKey(TSpravaDom& list)
{
    for (const char* f : {"Index", "Vytvoreno"}) list.Table1->FieldByName(f).Visible = false;
    // rows added in the old year are told apart by both halves of the key
    list.KeyFieldName = QStringLiteral("Index;Vytvoreno");
}
} // namespace

TSprDruhy::TSprDruhy(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Druhy letadel"));
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({IntegerField("Index", true), IntegerField("Vytvoreno", true), StringField("Druh", 15),
                       StringField("Kniha", 1)});
    AddYearBoundKey(*this);
    Table1->FieldByName("Kniha").SetDisplayLabel(QStringLiteral("Kniha"));
    Table1->SetIndexFieldNames(QStringLiteral("Druh"));
    // This handler takes the place of any set before, so it calls the base class step itself and
    // then stamps the row with the current period, the second half of its key.
    Table1->OnNewRecord = [this](TDataSet& ds) {
        Table1NewRecord(ds);
        Table1->FieldByName("Vytvoreno").SetAsInteger(CodeListPeriodNumber());
    };
    Table1->BeforePost = [this](TDataSet& ds) { Table1BeforePost(ds); };
}

void TSprDruhy::Table1BeforePost(TDataSet&)
{
    // The comparison is case-sensitive, so "m" is refused just as an empty value is. The exception
    // stops the post.
    const QString k = Table1->FieldByName("Kniha").AsString();
    if (k != QLatin1String("M") && k != QLatin1String("P"))
        throw Exception(QStringLiteral("Neznámý typ knihy. Přípustné hodnoty jsou M nebo P"));
}

// A closed or empty list gives 0 instead of an attempt to read a field without a row.
int TSprDruhy::SelectedIndex() const { return Table1->Active() && !Table1->IsEmpty() ? Table1->FieldByName("Index").AsInteger() : 0; }
int TSprDruhy::SelectedVytvoreno() const { return Table1->Active() && !Table1->IsEmpty() ? Table1->FieldByName("Vytvoreno").AsInteger() : 0; }

void TSprDruhy::done(int r)
{
    // The name is copied before the base class closes the dialog. A cancel leaves the earlier
    // SelectedDruh in place.
    if (r == Accepted && Table1->Active() && !Table1->IsEmpty()) SelectedDruh = Table1->FieldByName("Druh").AsString();
    TSpravaDom::done(r);
}

TSprTyp::TSprTyp(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Typy letadel"));
    T_Druhy = new TTable(this, QStringLiteral("T_Druhy"), QStringLiteral("DruhyLtd.DB"));
    T_Druhy->SetDatabaseName(QStringLiteral("data"));
    T_Druhy->AddFields({IntegerField("Index"), IntegerField("Vytvoreno"), StringField("Druh", 15), StringField("Kniha", 1)});
    // This order has the same two fields as the key used by the lookup in OnCalcFields.
    T_Druhy->SetIndexFieldNames(QStringLiteral("Index;Vytvoreno"));
    T_Druhy->SetReadOnly(true);
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({IntegerField("Index", true), IntegerField("Vytvoreno", true), IntegerField("Druh"),
                       IntegerField("DruhVytvoreno"), StringField("Nazev", 9)});
    // the kind's name, looked up by both halves of its key
    Table1->AddCalcField(TFieldType::String, QStringLiteral("DruhNazev"), 15);
    // Added after the calculated field so that the kind's name stands before the number of motors
    // in the field order.
    Table1->AddFields({SmallIntField("PocMotor")});
    Table1->SetIndexFieldNames(QStringLiteral("Index;Vytvoreno"));
    Table1->OnCalcFields = [this](TDataSet& ds) {
        // Rows can be calculated while the kinds are closed; the name is then left unset.
        if (!T_Druhy->Active()) return;
        // Both halves are needed: kind 3 of period 2 is looked up as (3, 2) and is not mistaken
        // for a kind 3 added in another period.
        const QVariant key = QVariantList{ds.FieldByName("Druh").Value(), ds.FieldByName("DruhVytvoreno").Value()};
        ds.FieldByName("DruhNazev").SetValue(T_Druhy->Lookup(QStringLiteral("Index;Vytvoreno"), key, QStringLiteral("Druh")));
    };
    AddYearBoundKey(*this);
    for (const char* f : {"Druh", "DruhVytvoreno"}) Table1->FieldByName(f).Visible = false;
    Table1->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Typ"));
    Table1->FieldByName("DruhNazev").SetDisplayLabel(QStringLiteral("Druh"));
    Table1->FieldByName("PocMotor").SetDisplayLabel(QStringLiteral("Poč. motorů"));
    Table1->FieldByName("PocMotor").SetDisplayWidth(12);
    Table1->FieldByName("DruhNazev").SetDisplayWidth(20);
    Table1->OnNewRecord = [this](TDataSet& ds) {
        Table1NewRecord(ds);
        Table1->FieldByName("Vytvoreno").SetAsInteger(CodeListPeriodNumber());
    };
    // Both actions end in RunDialog, so a type is entered in the dialog.
    EditRowsInDialog(*this, [this] { Button1Click(); }, [this] { Button5Click(); });
}

TSprTyp::~TSprTyp() = default;

void TSprTyp::showEvent(QShowEvent* e)
{
    // The kinds are opened before the base class shows the list, so that the names can be
    // calculated for its rows. They share Table1's engine to read from the same storage. An error
    // is shown to the user and does not stop the list from appearing.
    RunShowingErrors([this] {
        if (!T_Druhy->Active()) {
            T_Druhy->SetEngine(&Table1->Engine());
            T_Druhy->Open();
        }
    });
    TSpravaDom::showEvent(e);
    Button5->setEnabled(true); // a read-only list still shows a type in the dialog
}

void TSprTyp::hideEvent(QHideEvent* e)
{
    TSpravaDom::hideEvent(e);
    // Closing the kinds makes the next showEvent open them again, so changes made in the meantime
    // are picked up.
    T_Druhy->Close();
}

int TSprTyp::SelectedIndex() const { return Table1->Active() && !Table1->IsEmpty() ? Table1->FieldByName("Index").AsInteger() : 0; }
int TSprTyp::SelectedVytvoreno() const { return Table1->Active() && !Table1->IsEmpty() ? Table1->FieldByName("Vytvoreno").AsInteger() : 0; }
QString TSprTyp::SelectedNazev() const { return Table1->Active() && !Table1->IsEmpty() ? Table1->FieldByName("Nazev").AsString() : QString(); }
int TSprTyp::SelectedPocMotor() const { return Table1->Active() && !Table1->IsEmpty() ? Table1->FieldByName("PocMotor").AsInteger() : 0; }

void TSprTyp::FilterByKind(int kindIndex, int kindVytvoreno)
{
    // A kind of 3 created in period 2 gives "(Druh = 3) and (DruhVytvoreno = 2)". The filter stays
    // on until it is changed from outside this method.
    Table1->SetFilter(QStringLiteral("(Druh = %1) and (DruhVytvoreno = %2)").arg(kindIndex).arg(kindVytvoreno));
    Table1->SetFiltered(true);
}

void TSprTyp::Button1Click()
{
    // The kinds may still be closed when this is called without the list having been shown, and
    // the dialog needs them for the kind's name.
    if (!T_Druhy->Active()) {
        T_Druhy->SetEngine(&Table1->Engine());
        T_Druhy->Open();
    }
    TSpravaDom::Button1Click();
    RunDialog(true);
}

void TSprTyp::Button5Click()
{
    const bool editable = AccessRights().GetAccess(AccessObject) == 0;
    // Without the right to edit (a value other than 0) the base edit step is skipped, and the
    // dialog opens just to show the row.
    if (editable) TSpravaDom::Button5Click();
    RunDialog(false);
}

void TSprTyp::RunDialog(bool inserting) { RunRowDialog<TVloz_typ>(Dialog, this, this, inserting); }

TVloz_typ::TVloz_typ(QWidget* owner, TSprTyp* list, bool inserting) : TAk_dialog(owner), List(list), Table(list->Table1)
{
    setWindowTitle(QStringLiteral("Vložení typu letadla"));
    auto* ds = new TDataSource(this, Table);
    // Typing must not start an edit by itself: the list decides that before it opens the dialog.
    ds->AutoEdit = false;
    auto* form = new QFormLayout(ClientArea());
    dedtNazev = new TDBEdit(ClientArea());
    dedtNazev->setObjectName(QStringLiteral("dedtNazev"));
    dedtNazev->SetDataSource(ds);
    dedtNazev->SetDataField(QStringLiteral("Nazev"));
    form->addRow(QStringLiteral("Označení"), dedtNazev);
    auto* kind = new QHBoxLayout;
    edtDruh = new QLineEdit(ClientArea());
    edtDruh->setObjectName(QStringLiteral("edtDruh"));
    edtDruh->setReadOnly(true);
    btnDruh = new QPushButton(QStringLiteral("…"), ClientArea());
    btnDruh->setObjectName(QStringLiteral("btnDruh"));
    btnDruh->setFixedWidth(28);
    // Otherwise Enter in a field could press this button instead of OK.
    btnDruh->setAutoDefault(false);
    // The kind is chosen only for a new type; for an existing one it can be seen but not changed.
    btnDruh->setEnabled(inserting);
    kind->addWidget(edtDruh, 1);
    kind->addWidget(btnDruh);
    form->addRow(QStringLiteral("Druh"), kind);
    dedtPocMotor = new TDBEdit(ClientArea());
    dedtPocMotor->setObjectName(QStringLiteral("dedtPocMotor"));
    dedtPocMotor->SetDataSource(ds);
    dedtPocMotor->SetDataField(QStringLiteral("PocMotor"));
    form->addRow(QStringLiteral("Počet motorů"), dedtPocMotor);
    SetOKEnabled(AccessRights().GetAccess(13) == 0);
    connect(btnDruh, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { btnDruhClick(); }); });
    ShowKind();
    resize(360, 150);
}

void TVloz_typ::ShowKind() { edtDruh->setText(Table->FieldByName("DruhNazev").AsString()); }

void TVloz_typ::btnDruhClick()
{
    auto* kinds = AcquireSingeltonForm<TSprDruhy>(this, 13);
    // Gives the shared form back on every way out, including the return after a cancel and an
    // exception.
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{kinds};
    kinds->Table1->SetEngine(&Table->Engine());
    if (kinds->exec() != QDialog::Accepted) return;
    Table->FieldByName("Druh").SetAsInteger(kinds->SelectedIndex());
    Table->FieldByName("DruhVytvoreno").SetAsInteger(kinds->SelectedVytvoreno());
    // The text is set directly from the chosen name, so it does not depend on DruhNazev having
    // been recalculated.
    edtDruh->setText(kinds->SelectedDruh);
}

void TVloz_typ::DoValidate()
{
    // Typed text normally reaches the field when the control loses focus, which Enter does not
    // cause, so pending changes are written before the checks.
    for (TDBEdit* e : {dedtNazev, dedtPocMotor})
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    // The spaces are removed from a copy of the text, so a name made only of spaces counts as
    // empty while the control keeps what was typed.
    if (dedtNazev->text().remove(QLatin1Char(' ')).isEmpty()) CheckControlValue(dedtNazev, QStringLiteral("Označení"), true, false);
    // The kind's text box is not bound to the table, so the field itself is tested and the button
    // stands in as the control to report on.
    if (Table->FieldByName("Druh").IsNull()) CheckControlValue(btnDruh, QStringLiteral("Druh"), true, false);
    if (dedtPocMotor->text().trimmed().isEmpty()) CheckControlValue(dedtPocMotor, QStringLiteral("Počet motorů"), true, false);
}

void TVloz_typ::DoCommit() { Table->Post(); }

void TVloz_typ::DoCancel()
{
    // When the dialog only showed a row, the table is in neither state and there is nothing to
    // take back.
    if (Table->State() == dsInsert || Table->State() == dsEdit) Table->Cancel();
}
