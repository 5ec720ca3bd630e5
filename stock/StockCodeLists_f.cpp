/*
 * Provides the two editable stock code lists and the functions that open them as modal pickers.
 * Each constructor describes its table to the inherited form, which does the editing, and both
 * lists send Button2 through RefuseReferencedDelete. A new supply type gets its number in two
 * steps: the handler before the insert stores it in NextNumber, and the new-record handler writes
 * it into the row. The pickers share one template that runs the form and reads the chosen row
 * before the form is released.
 */
#include "stock/StockCodeLists_f.h"
#include "accounts/common/AccountsCommon.h"
#include "core/SingeltonForm_f.h"
#include "framework/DataUtils.h"
#include "stock/StockCommon.h"
#include "platform/data/DBTables.h"
#include "platform/engine/Engine.h"
#include "framework/ModuleHooks.h"
#include <QPushButton>

TStockCodeList::TStockCodeList(QWidget* parent) : TSpravaDom(parent)
{
    AccessObject = StockAccessObject;
    // Removes the connections from Button2 to this form, so that one click doesn't run an earlier
    // handler as well as the one connected below.
    Button2->disconnect(this);
    connect(Button2, &QPushButton::clicked, this, [this] { RunShowingErrors([this] { Button2Click(); }); });
}

void TStockCodeList::Button2Click()
{
    RefuseReferencedDelete([this] { TSpravaDom::Button2Click(); });
}

TStockPriceType::TStockPriceType(QWidget* parent) : TStockCodeList(parent)
{
    setWindowTitle(QStringLiteral("Typy skladových cen"));
    AccessObject = StockAccessObject;
    KeyFieldName = QStringLiteral("Oznaceni");
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({StringField("Oznaceni", 1), StringField("Nazev", 15, true), SmallIntField("SazbaDPH", true),
                       BooleanField("Hlavni")});
    Table1->SetIndexFieldNames(QStringLiteral("Oznaceni"));
    Table1->FieldByName("Oznaceni").SetDisplayLabel(QStringLiteral("Označení"));
    Table1->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název"));
    Table1->FieldByName("SazbaDPH").SetDisplayLabel(QStringLiteral("Sazba DPH"));
    Table1->FieldByName("Hlavni").SetDisplayLabel(QStringLiteral("Nabízet"));
    for (const auto& [f, w] : {std::pair{"Oznaceni", 9}, std::pair{"Nazev", 18}, std::pair{"SazbaDPH", 10}, std::pair{"Hlavni", 8}})
        Table1->FieldByName(f).SetDisplayWidth(w);
    Table1->FieldByName("Hlavni").OnGetText = StockYesNoText;
    Table1->FieldByName("Hlavni").OnSetText = [](TField& f, const QString& text) { SetYesNoField(f, text); };
    Table1->OnNewRecord = [this](TDataSet& ds) {
        Table1NewRecord(ds);
        // Gives the flag an explicit false, so a new row doesn't start with a null there.
        Table1->FieldByName("Hlavni").SetAsBoolean(false);
    };
    resize(480, 360);
}

TStockSupplyType::TStockSupplyType(QWidget* parent) : TStockCodeList(parent)
{
    setWindowTitle(QStringLiteral("Typy skladových zásob"));
    AccessObject = StockAccessObject;
    // The key spans two fields, so it is given as an SQL expression instead of a field name.
    KeyFieldName = KeyExpression(QString());
    Table1->SetTableName(QString::fromLatin1(TableFile));
    Table1->AddFields({IntegerField("TypZasID", true), IntegerField("TypZasVytvoreno", true), StringField("Nazev", 30)});
    Table1->SetIndexFieldNames(QStringLiteral("Nazev"));
    for (const char* f : {"TypZasID", "TypZasVytvoreno"}) Table1->FieldByName(f).Visible = false;
    Table1->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název"));
    Table1->BeforeInsert = [this](TDataSet& ds) { Table1BeforeInsertType(ds); };
    Table1->OnNewRecord = [this](TDataSet& ds) { Table1NewRecordType(ds); };
}

QString TStockSupplyType::KeyExpression(const QString& alias)
{
    const QString p = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // The "#" keeps pairs such as 1, 23 and 12, 3 from joining into the same text. With alias S
    // the columns become S.TypZasID and S.TypZasVytvoreno.
    return QStringLiteral("CAST(%1TypZasID AS CHAR(7)) || '#' || CAST(%1TypZasVytvoreno AS CHAR(7))").arg(p);
}

// A new type takes the highest number of the whole table + 1.
void TStockSupplyType::Table1BeforeInsertType(TDataSet&)
{
    // Starting from zero gives the first row of an empty table the number 1.
    qint64 last = 0;
    Table1->DisableControls();
    const bool filtered = Table1->Filtered();
    // Rows hidden by a filter must count too: with 5 the highest visible number and 9 the highest
    // stored, the next must be 10, not 6. The filter state is put back afterwards.
    Table1->SetFiltered(false);
    TField& f = Table1->FieldByName("TypZasID");
    for (int r = 0; r < Table1->RecordCount(); ++r) {
        TDataSet::RowScope s(*Table1, r);
        last = std::max(last, f.AsLargeInt());
    }
    Table1->SetFiltered(filtered);
    Table1->EnableControls();
    NextNumber = last + 1;
}

void TStockSupplyType::Table1NewRecordType(TDataSet&)
{
    Table1->FieldByName("TypZasID").SetValue(NextNumber);
    Table1->FieldByName("TypZasVytvoreno").SetAsInteger(CurrentPeriodNumber());
}

int TStockSupplyType::SelectedId() const
{
    // Zero stands for "no row" when the list is closed or empty.
    return Table1->Active() && !Table1->IsEmpty() ? Table1->FieldByName("TypZasID").AsInteger() : 0;
}

int TStockSupplyType::SelectedCreated() const
{
    return Table1->Active() && !Table1->IsEmpty() ? Table1->FieldByName("TypZasVytvoreno").AsInteger() : 0;
}

void TStockSupplyType::TransferAddedToNew()
{
    const QString table = TableFileName(Table1->TableName());
    // Rows whose key pair is already present are skipped, so a repeated run adds nothing and
    // existing names stay as they are.
    Table1->Database().Exec(QStringLiteral("INSERT INTO %1 SELECT * FROM \":OldYear:%1\" S WHERE %2 NOT IN "
                                           "(SELECT %3 FROM %1 D)")
                                .arg(table, KeyExpression(QStringLiteral("S")), KeyExpression(QStringLiteral("D"))));
    // The insert goes past the open table, which shows the new rows after a refresh.
    if (Table1->Active()) Table1->Refresh();
}

namespace {
template <class T> bool RunCodeList(QWidget* parent, const std::function<void(T&)>& take)
{
    T* w = AcquireSingeltonForm<T>(parent, 13);
    // Releases the form on every way out, also when take throws.
    struct R { TSingeltonForm* f; ~R() { ReleaseSingeltonForm(f); } } release{w};
    // OK on an empty list counts as no choice, so take can read the current row without checking.
    if (w->exec() != QDialog::Accepted || !w->Table1->Active() || w->Table1->IsEmpty()) return false;
    if (take) take(*w);
    return true;
}
} // namespace

bool ChoosePriceType(QWidget* parent, QString* code)
{
    return RunCodeList<TStockPriceType>(parent, [code](TStockPriceType& w) {
        if (code) *code = w.Table1->FieldByName("Oznaceni").AsString();
    });
}

bool ChooseSupplyType(QWidget* parent, int* id, int* created, QString* name)
{
    return RunCodeList<TStockSupplyType>(parent, [=](TStockSupplyType& w) {
        if (id) *id = w.SelectedId();
        if (created) *created = w.SelectedCreated();
        if (name) *name = w.Table1->FieldByName("Nazev").AsString();
    });
}
