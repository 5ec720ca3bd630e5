/*
 * Sets up the code lists for flight rates, member rates and counter kinds on top of TSpravaDom.
 * Flight rates need nothing beyond their table definition. Member rates have a read-only grid, and
 * their rows are entered in a dialog that shares the list's table: the list starts the insert or
 * edit, and the dialog posts or cancels it. Counter kinds are for choosing only, so their table is
 * read-only and a double click accepts the row.
 */
#include "flights/common/RateTypes_f.h"
#include "flights/common/CodeListChoice.h"
#include "core/PomProc.h"
#include "framework/ModuleHooks.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

TSprSaz::TSprSaz(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Správa letových sazeb"));
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({StringField("Oznaceni", 1, true), StringField("Nazev", 15), SmallIntField("SazbaDPH")});
    Table1->FieldByName("Oznaceni").SetDisplayLabel(QStringLiteral("Označení"));
    Table1->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název"));
    Table1->FieldByName("SazbaDPH").SetDisplayLabel(QStringLiteral("Sazba DPH %"));
    Table1->FieldByName("Oznaceni").SetDisplayWidth(9);
    Table1->SetIndexFieldNames(QStringLiteral("Oznaceni"));
}

TSprClenSaz::TSprClenSaz(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Typy členských sazeb"));
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({StringField("Oznaceni", 1, true), StringField("Nazev", 15), BCDField("PovinnostCelHod"),
                       BCDField("PovinnostHod"), BCDField("HranOdmenHod")});
    const char* labels[][2] = {{"Oznaceni", "Označení"}, {"Nazev", "Název"}, {"PovinnostCelHod", "Roční povinnost BH"},
                               {"PovinnostHod", "Povinnost BH min. období"}, {"HranOdmenHod", "Povinnost BH akt. období"}};
    for (const auto& l : labels) Table1->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    Table1->FieldByName("Oznaceni").SetDisplayWidth(9);
    // The three hour values share one decimal place and a wider column than the code, whose single
    // character needs little room.
    for (const char* f : {"PovinnostCelHod", "PovinnostHod", "HranOdmenHod"}) {
        Table1->FieldByName(f).DisplayFormat = QStringLiteral("0.0");
        Table1->FieldByName(f).SetDisplayWidth(20);
    }
    Table1->SetIndexFieldNames(QStringLiteral("Oznaceni"));
    // From here on the two buttons run this class's methods, which add the dialog to the base's
    // step.
    EditRowsInDialog(*this, [this] { Button1Click(); }, [this] { Button5Click(); });
}

void TSprClenSaz::Button1Click()
{
    // The insert has to begin before the dialog opens, as the dialog itself never starts one.
    TSpravaDom::Button1Click();
    RunDialog();
}

void TSprClenSaz::Button5Click()
{
    // Likewise the row must be in edit state first, because the dialog's data source has AutoEdit
    // off.
    TSpravaDom::Button5Click();
    RunDialog();
}

// Dialog is set while the window runs and goes back to null afterwards, also when an exception
// leaves it.
void TSprClenSaz::RunDialog() { RunRowDialog<TSprClenSazDlg>(Dialog, this, Table1); }

TSprClenSazDlg::TSprClenSazDlg(QWidget* owner, TTable* table) : TAk_dialog(owner), Table(table)
{
    setWindowTitle(QStringLiteral("Vstup/Oprava členské sazby"));
    auto* ds = new TDataSource(this, table);
    ds->AutoEdit = false;
    auto* form = new QFormLayout(ClientArea());
    // Creates one bound edit and its form row. Hour fields are kept narrow with "hod." behind
    // them; the others take the row directly. The object name is set so that the control can be
    // found by it.
    auto edit = [&](const char* field, const char* label, const char* name, bool hours) {
        auto* e = new TDBEdit(ClientArea());
        e->setObjectName(QString::fromUtf8(name));
        e->SetDataSource(ds);
        e->SetDataField(QString::fromUtf8(field));
        if (hours) {
            auto* row = new QHBoxLayout;
            e->setMaximumWidth(90);
            row->addWidget(e);
            row->addWidget(new QLabel(QStringLiteral("hod."), ClientArea()));
            row->addStretch(1);
            form->addRow(QString::fromUtf8(label), row);
        } else {
            form->addRow(QString::fromUtf8(label), e);
        }
        return e;
    };
    dedtOznaceni = edit("Oznaceni", "Označení", "dedtOznaceni", false);
    dedtNazev = edit("Nazev", "Název", "dedtNazev", false);
    dedtPovinnostCelHod = edit("PovinnostCelHod", "Roční brigádnická povinnost", "dedtPovinnostCelHod", true);
    dedtPovinnostHod = edit("PovinnostHod", "Brigádnická povinnost pro minulá období ", "dedtPovinnostHod", true);
    dedtHranOdmenHod = edit("HranOdmenHod", "Brigádnická povinnost pro aktuální období", "dedtHranOdmenHod", true);
    // The limits here and for the name equal the sizes of the table's string fields, 1 and 15, so
    // longer text can't be typed.
    dedtOznaceni->setMaxLength(1);
    dedtOznaceni->setMaximumWidth(40);
    dedtNazev->setMaxLength(15);
    dedtNazev->setMinimumWidth(160);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    resize(520, 200);
}

void TSprClenSazDlg::showEvent(QShowEvent* e)
{
    TAk_dialog::showEvent(e);
    // The focus is set on each showing, after the base has handled the event, so that entry starts
    // at the code.
    dedtOznaceni->setFocus();
}

void TSprClenSazDlg::DoValidate()
{
    // Flushes each edit that has unsaved typing, the hour fields included, so that the later Post
    // stores what the user sees.
    for (TDBEdit* e : findChildren<TDBEdit*>())
        if (e->DataLink().IsModified()) e->DataLink().UpdateRecord();
    // Only the code and the name are checked as required here; blanks alone count as empty, and
    // the hours are not tested.
    if (dedtOznaceni->text().trimmed().isEmpty()) CheckControlValue(dedtOznaceni, QStringLiteral("Označení"), true, false);
    if (dedtNazev->text().trimmed().isEmpty()) CheckControlValue(dedtNazev, QStringLiteral("Název"), true, false);
}

void TSprClenSazDlg::DoCommit() { Table->Post(); }

void TSprClenSazDlg::DoCancel()
{
    // Cancel is for an unfinished insert or edit; once the row is posted there is nothing to undo.
    if (Table->State() == dsInsert || Table->State() == dsEdit) Table->Cancel();
}

TSprDenZaraz::TSprDenZaraz(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Zařazení počátečního údaje"));
    Table1->SetTableName(QStringLiteral("DenZaraz.DB"));
    // Index has to stay the first field, because the list's result is taken from the first one.
    Table1->AddFields({IntegerField("Index"), StringField("Nazev", 20), IntegerField("Druh"), BooleanField("OdGo")});
    // Hidden from the grid, yet still present in the table, so Index can serve as sort key and
    // result.
    for (const char* f : {"Index", "Druh", "OdGo"}) Table1->FieldByName(f).Visible = false;
    Table1->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název"));
    Table1->SetIndexFieldNames(QStringLiteral("Index"));
    Table1->SetReadOnly(true);
    pnlEdit->hide();
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With editing off, a double click is free to mean choosing the row.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
}

void TSprDenZaraz::SetEditable(bool)
{
    // The argument is ignored on purpose of the list's role: even a request for editing leaves the
    // buttons hidden.
    for (QPushButton* b : {Button1, Button2, Button5}) b->hide();
}
