/*
 * Sets up three code-list windows, each a TSpravaDom whose constructor binds Table1 to its table,
 * fields and sort order. The flight types go further: their grid is read-only, and the buttons
 * first let the base start the insert or edit and then open a dialog on that same table row. The
 * dialog posts the row on commit and cancels it when given up, so list and dialog share the
 * table's state.
 */
#include "flights/common/FlightTypes_f.h"
#include "flights/common/CodeListChoice.h"
#include "core/PomProc.h"
#include "framework/ModuleHooks.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/ui/DBControls.h"
#include "platform/ui/DBGrid.h"
#include <QFormLayout>
#include <QFrame>
#include <QPushButton>

TSprUkol::TSprUkol(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Úkoly"));
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({StringField("Ukol", 12, true)});
    Table1->FieldByName("Ukol").SetDisplayLabel(QStringLiteral("Úkol"));
    Table1->SetIndexFieldNames(QStringLiteral("Ukol"));
}

TSprDalsiTypyLetu::TSprDalsiTypyLetu(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Další typy letu"));
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({StringField("Typ", 11, true)});
    Table1->SetIndexFieldNames(QStringLiteral("Typ"));
}

TSprTypyLetu::TSprTypyLetu(QWidget* parent) : TSpravaDom(parent)
{
    setWindowTitle(QStringLiteral("Typy letu"));
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({StringField("Typ", 11, true), StringField("PronDPHSport", 1)});
    Table1->SetIndexFieldNames(QStringLiteral("Typ"));
    TField& dph = Table1->FieldByName("PronDPHSport");
    dph.SetDisplayLabel(QStringLiteral("DPH za sportovní činnost"));
    // The row holds "T" or "F" while the user sees the Ano/Ne text; these two handlers convert
    // each way.
    dph.OnGetText = [](TField& f, QString& text, bool) { text = TFToAnoNe(f.AsString()); };
    dph.OnSetText = [](TField& f, const QString& text) {
        const QString v = AnoNeToTF(text);
        // Text that converts to nothing leaves the field null instead of storing an empty string.
        if (v.isEmpty()) f.Clear();
        else f.SetAsString(v);
    };
    Table1->OnNewRecord = [this](TDataSet& ds) {
        // This handler takes the place of an earlier one, so the base's step is called explicitly
        // before the default "F" is set.
        Table1NewRecord(ds);
        Table1->FieldByName("PronDPHSport").SetAsString(QStringLiteral("F"));
    };
    EditRowsInDialog(*this, [this] { Button1Click(); }, [this] { Button5Click(); });
}

void TSprTypyLetu::Button1Click()
{
    // The base step comes first because the dialog works on whatever row Table1 is positioned on.
    TSpravaDom::Button1Click();
    RunDialog();
}

void TSprTypyLetu::Button5Click()
{
    TSpravaDom::Button5Click();
    RunDialog();
}

void TSprTypyLetu::RunDialog() { RunRowDialog<TSprTypyLetuDlg>(Dialog, this, Table1); }

TSprTypyLetuDlg::TSprTypyLetuDlg(QWidget* owner, TTable* table) : TAk_dialog(owner), Table(table)
{
    setWindowTitle(QStringLiteral("Typy letu"));
    DS_TypyLetu = new TDataSource(this, table);
    // Editing in the controls doesn't switch the table to edit state; the list's button has done
    // that before the dialog opens.
    DS_TypyLetu->AutoEdit = false;
    auto* form = new QFormLayout(ClientArea());
    dedtTyp = new TDBEdit(ClientArea());
    dedtTyp->setObjectName(QStringLiteral("dedtTyp"));
    dedtTyp->SetDataSource(DS_TypyLetu);
    dedtTyp->SetDataField(QStringLiteral("Typ"));
    form->addRow(QStringLiteral("Typ"), dedtTyp);
    chkPronDPHSport = new TDBCheckBox(ClientArea());
    chkPronDPHSport->setObjectName(QStringLiteral("chkPronDPHSport"));
    chkPronDPHSport->setText(QStringLiteral("DPH za sportovní činnost"));
    // "Ano"/"Ne" through the field's text rules, so the row keeps "T"/"F"
    SetAnoNeValues(chkPronDPHSport);
    chkPronDPHSport->SetDataSource(DS_TypyLetu);
    chkPronDPHSport->SetDataField(QStringLiteral("PronDPHSport"));
    form->addRow(QString(), chkPronDPHSport);
    dedtTyp->setFocus();
    resize(340, 120);
}

void TSprTypyLetuDlg::DoValidate()
{
    // Text still pending in the edit is written to the field now, because Post stores field values
    // and not what the control shows.
    if (dedtTyp->DataLink().IsModified()) dedtTyp->DataLink().UpdateRecord();
    // Blanks count as empty: "  " trims to "" and is checked as a missing value.
    if (dedtTyp->text().trimmed().isEmpty()) CheckControlValue(dedtTyp, QStringLiteral("Typ"), true, false);
}

void TSprTypyLetuDlg::DoCommit() { Table->Post(); }

void TSprTypyLetuDlg::DoCancel()
{
    // In any other state there is no pending row to give up.
    if (Table->State() == dsInsert || Table->State() == dsEdit) Table->Cancel();
}
