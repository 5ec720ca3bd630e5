/*
 * Sets up the code-list windows of the persons. Three of them are a single text column that is
 * also the key, built by one helper. Membership types have a hidden number as key: an insert first
 * works out the next number, then fills the new row, and a dialog edits that row and posts or
 * cancels it.
 */
#include "accounts/persons/PersonCodeLists_f.h"
#include "core/PomProc.h"
#include "framework/ModuleHooks.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

namespace {
// Gives the table its one required column, which serves as index and as the value the window hands
// back. The table name is set here, so KindTables can create the table from the same declaration.
void SingleColumn(TSpravaDom& w, const char* title, const char* table, const char* field, int size, const char* label)
{
    w.setWindowTitle(QString::fromUtf8(title));
    w.Table1->SetTableName(QString::fromLatin1(table));
    w.Table1->AddFields({StringField(QString::fromLatin1(field), size, true)});
    w.Table1->FieldByName(QString::fromLatin1(field)).SetDisplayLabel(QString::fromUtf8(label));
    w.Table1->SetIndexFieldNames(QString::fromLatin1(field));
    w.KeyFieldName = QString::fromLatin1(field);
}
} // namespace

TSprPruk::TSprPruk(QWidget* parent) : TSpravaDom(parent)
{
    SingleColumn(*this, "Průkazy způsobilosti a kvalifikace", TableFile, "NAZEV", 25, "Název");
}

TSprKvalif::TSprKvalif(QWidget* parent) : TSpravaDom(parent)
{
    SingleColumn(*this, "Ostatní zařazení a kvalifikace", TableFile, "Kval", 21, "Kvalifikace");
}

TSprOdbo::TSprOdbo(QWidget* parent) : TSpravaDom(parent)
{
    SingleColumn(*this, "Zařazení v odbornosti", TableFile, "Odbor", 25, "Odbornost");
}

TSprTypyClen::TSprTypyClen(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Typy členství"));
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({IntegerField("TypyClenID", true), StringField("Clenstvi", 25), StringField("Clen", 1)});
    Table1->SetIndexFieldNames(QStringLiteral("TypyClenID"));
    KeyFieldName = QStringLiteral("TypyClenID");
    UniqueNameField = QStringLiteral("Clenstvi"); // two types of one name cannot be told apart
    Table1->FieldByName("TypyClenID").Visible = false;
    Table1->FieldByName("Clenstvi").SetDisplayLabel(QStringLiteral("Typ"));
    TField& clen = Table1->FieldByName("Clen");
    clen.SetDisplayLabel(QStringLiteral("Člen"));
    // The stored mark and the shown yes/no text differ, so the column converts both ways; a text
    // that AnoNeToTF turns into nothing clears the field.
    clen.OnGetText = [](TField& f, QString& text, bool) { text = TFToAnoNe(f.AsString()); };
    clen.OnSetText = [](TField& f, const QString& text) {
        const QString v = AnoNeToTF(text);
        if (v.isEmpty()) f.Clear();
        else f.SetAsString(v);
    };
    // Numbers 1, 2 and 7 make NextNumber 8, and an empty table makes it 1. The number has to be
    // ready before the insert, because the scan goes through the rows, which cannot be done from
    // the new row itself.
    Table1->BeforeInsert = [this](TDataSet&) {
        // the highest number of the whole table, the filter off meanwhile
        const bool filtered = Table1->Filtered();
        Table1->DisableControls();
        // Rows hidden by a filter count too; otherwise their numbers could be given out a second
        // time.
        Table1->SetFiltered(false);
        qint64 last = 0;
        TField* id = &Table1->FieldByName("TypyClenID");
        for (int r = 0; r < Table1->RecordCount(); ++r) {
            TDataSet::RowScope s(*Table1, r);
            last = std::max(last, id->AsLargeInt());
        }
        Table1->SetFiltered(filtered);
        Table1->EnableControls();
        NextNumber = last + 1;
    };
    // Runs after BeforeInsert and relies on the NextNumber found there.
    Table1->OnNewRecord = [this](TDataSet&) {
        Table1->FieldByName("TypyClenID").SetValue(NextNumber);
        Table1->FieldByName("Clen").SetAsString(QStringLiteral("F"));
    };
    pnlEdit->hide();
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Drops the base window's handlers for these two buttons, so that one click does not run both
    // the old and the new action.
    for (QPushButton* b : {Button1, Button5}) b->disconnect(this);
    connect(Button1, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Button1Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Button5Click(); }); });
}

void TSprTypyClen::Button1Click()
{
    Table1->Insert();
    RunDialog(true);
}

void TSprTypyClen::Button5Click()
{
    // The base step comes first; the dialog then works on the record it leaves current.
    TSpravaDom::Button5Click();
    RunDialog(false);
}

int TSprTypyClen::SelectedTypyClenID() const
{
    // A closed or empty table has no current row to read, hence -1.
    if (!Table1->Active() || Table1->IsEmpty()) return -1;
    return int(Table1->FieldByName("TypyClenID").AsInteger());
}

void TSprTypyClen::RunDialog(bool inserting)
{
    TSprTypyClenDlg dlg(this, Table1, inserting);
    Dialog = &dlg;
    // Dialog points to a local object. The guard is declared after dlg and so runs first, setting
    // the pointer to null before the dialog is destroyed, also on an exception.
    struct R { QDialog*& d; ~R() { d = nullptr; } } reset{Dialog};
    dlg.Execute();
}

TSprTypyClenDlg::TSprTypyClenDlg(QWidget* owner, TTable* table, bool inserting) : TAk_dialog(owner), Table(table)
{
    setWindowTitle(QStringLiteral("Vstup/Oprava typu členství"));
    auto* source = new TDataSource(this, table);
    source->AutoEdit = false;
    auto* form = new QFormLayout(ClientArea());
    dedtClenstvi = new TDBEdit(ClientArea());
    dedtClenstvi->setObjectName(QStringLiteral("dedtClenstvi"));
    dedtClenstvi->SetDataSource(source);
    dedtClenstvi->SetDataField(QStringLiteral("Clenstvi"));
    form->addRow(QStringLiteral("Typ"), dedtClenstvi);
    chkClen = new TDBCheckBox(ClientArea());
    chkClen->setObjectName(QStringLiteral("chkClen"));
    chkClen->setText(QStringLiteral("Je člen"));
    chkClen->SetDataSource(source);
    chkClen->SetDataField(QStringLiteral("Clen"));
    // The membership mark can be set while inserting and is locked when an existing type is
    // opened.
    chkClen->setEnabled(inserting);
    form->addRow(QString(), chkClen);
    form->addRow(QString(), new QLabel(QStringLiteral("- údaj není možno měnit po uložení záznamu!"), ClientArea()));
    dedtClenstvi->setFocus();
    resize(360, 140);
}

void TSprTypyClenDlg::DoValidate()
{
    // Text still waiting in the edit is written to the field first, so that Post stores what is on
    // the screen.
    if (dedtClenstvi->DataLink().IsModified()) dedtClenstvi->DataLink().UpdateRecord();
    if (dedtClenstvi->text().trimmed().isEmpty()) CheckControlValue(dedtClenstvi, QStringLiteral("Typ"), true, false);
}

void TSprTypyClenDlg::DoCommit() { Table->Post(); }

void TSprTypyClenDlg::DoCancel()
{
    // After a successful post the table is no longer inserting or editing, and there is nothing to
    // cancel.
    if (Table->State() == dsInsert || Table->State() == dsEdit) Table->Cancel();
}
