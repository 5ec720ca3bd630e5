/*
 * Works on KontaOzn through two data sets: T_Master looks up and edits single accounts, Q_Read
 * feeds the list. A new record passes through the new-record, before-post and after-post handlers,
 * which share AutoFilled to tell values filled in by the code from values typed by the user. The
 * lookups move the cursor of T_Master, so a caller in the middle of an edit has to reckon with
 * that. The year transfers set up the shared SimpleBatchMove, run it and put its settings back
 * through local guards.
 */
#include "accounts/accounts/NabKont_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "core/Konstanty.h"
#include "core/u_InstanceParams.h"
#include "framework/CEIndxSelection_DM.h"
#include "framework/DataUtils.h"
#include "framework/TransferAdded_DM.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include <QColor>
#include "platform/Clock.h"

namespace {
// A null value stays blank instead of reading "Ne", so an unknown membership can be told from a
// refused one.
void NabKontAnoNeText(TField& f, QString& text, bool)
{
    text = f.IsNull() ? QString() : f.AsBoolean() ? QStringLiteral("Ano") : QStringLiteral("Ne");
}

// Used by the module and by KontaOznLayout alike, so a field added here reaches both the edited
// table and the table definition.
void AddAccountFields(TTable& t)
{
    t.AddFields({StringField("Indx", 5, true), StringField("Oznaceni", 20), DateField("Den_Zvdn"), DateField("Den_Uknc"),
                 CurrencyField("Stav_Akt"), CurrencyField("Stav_Poc"), StringField("Prevod", 5), BooleanField("Clen"),
                 StringField("Sazba", 1), StringField("Typ_Konta", 1), IntegerField("Vytvoreno"),
                 StringField("LetyPlati", 5), StringField("Login", 30), CurrencyField("Int_Stav_Poc"),
                 DateField("Int_Dat_Od"), DateField("Int_Dat_Do"), CurrencyField("Dual_Stav_Akt"),
                 CurrencyField("Dual_Stav_Poc")});
    const char* labels[][2] = {{"Indx", "Index"}, {"Oznaceni", "Označení"}, {"Den_Zvdn", "Den zavedení"},
                               {"Den_Uknc", "Den ukončení"}, {"Stav_Akt", "Konto - aktuální"},
                               {"Stav_Poc", "Konto - počátek"}, {"Prevod", "Konto převodu"}, {"Clen", "Člen klubu"},
                               {"LetyPlati", "Za lety platí"}};
    for (const auto& l : labels) t.FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
}

// Accounts of the previous year that the new year has with the same index and period.
const QString ProgressiveSQL = QStringLiteral(
    "SELECT O.Indx, O.Oznaceni, O.Den_Zvdn, O.Den_Uknc, O.Stav_Akt, O.Stav_Poc, O.Prevod, O.Clen, O.Sazba, "
    "O.Typ_Konta, O.Vytvoreno, O.LetyPlati, O.Dual_Stav_Akt FROM \":OldYear:KontaOzn\" O "
    "INNER JOIN KontaOzn N ON (O.Indx = N.Indx AND O.Vytvoreno = N.Vytvoreno)");
} // namespace

// Null parameters and a missing parameter both mean false, that is, the balance is taken from
// Stav_Akt.
bool UseDualForTransfer(const TInstanceParams* params)
{
    const TInstanceParam* p = params ? params->FindParam(QString::fromLatin1(ParamUseDualForTransfer)) : nullptr;
    return p && p->Value.toBool();
}

engine::TableDef KontaOznLayout()
{
    // A temporary table without an owner serves just to turn the field list into a definition.
    TTable t(nullptr, {}, QStringLiteral("KontaOzn.DB"));
    AddAccountFields(t);
    return t.TableDefFromFields({QStringLiteral("Indx")});
}

TDM_NabKont::TDM_NabKont(QObject* owner) : TDM_Extend(owner)
{
    T_Master->SetTableName(QStringLiteral("KontaOzn.DB"));
    AddAccountFields(*T_Master);
    T_Master->SetIndexFieldNames(QStringLiteral("Indx"));
    T_Master->NullFields().Add(QStringLiteral("Prevod"));
    T_Master->NullFields().Add(QStringLiteral("LetyPlati"));
    // Typed text is padded before it is stored, so "7" becomes "007" and matches the keys in the
    // table.
    T_Master->FieldByName("Indx").OnSetText = [](TField& f, const QString& text) { f.SetValue(PadAccountIndex(text)); };
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecordAccount(ds); };
    T_Master->BeforePost = [this](TDataSet& ds) { T_MasterBeforePostAccount(ds); };

    Q_Read->SetSQL(QStringLiteral("SELECT Indx, Oznaceni, Den_Zvdn, Den_Uknc, Stav_Akt, Stav_Poc, Clen FROM KontaOzn ORDER BY Indx"));
    Q_Read->AddFields({StringField("Indx", 5), StringField("Oznaceni", 20), DateField("Den_Zvdn"), DateField("Den_Uknc"),
                       CurrencyField("Stav_Akt"), CurrencyField("Stav_Poc"), BooleanField("Clen")});
    // The labels come from T_Master by field name, so its fields must be added before this loop.
    // Clen gets its own label after it, as the loop would overwrite an earlier one.
    for (int i = 0; i < Q_Read->FieldCount(); ++i) {
        TField* f = Q_Read->Fields(i);
        f->SetDisplayLabel(T_Master->FieldByName(f->FieldName()).DisplayLabel());
        if (f->DataType() == TFieldType::Currency) f->DisplayFormat = QStringLiteral("#,##0.00");
    }
    Q_Read->FieldByName("Clen").SetDisplayLabel(QStringLiteral("Je členem"));
    Q_Read->FieldByName("Clen").OnGetText = NabKontAnoNeText;

    Q_Progressive = new TQuery(this, QStringLiteral("Q_Progressive"));
    Q_Progressive->SetDatabaseName(QStringLiteral("Data"));
    Q_Progressive->SetSQL(ProgressiveSQL);

    // Filter conditions name the account table (and the extension tables) by component.
    BindOwnerTables(*ScSQLA_Read, this);
}

void TDM_NabKont::DM_FinEvCreate()
{
    // The base class runs first, so the values set below are the ones that stay.
    TDM_Extend::DM_FinEvCreate();
    AccessObject = 3;
    NumberWidth = 3;
    DocumentPrefix.clear();
}

QString TDM_NabKont::GetCaption() { return QStringLiteral("Nabídka kont"); }

void TDM_NabKont::DrawFieldCell(TField* field, QFont& font, QColor& fontColor, QColor& background)
{
    TDM_Extend::DrawFieldCell(field, font, fontColor, background);
    if (!Q_Read->Active() || Q_Read->IsEmpty()) return;
    // A null Clen keeps the base colour; only an explicit false turns the text cyan. The closing
    // test comes second and wins: a non-member whose Den_Uknc is today is drawn red, because the
    // closing day itself already counts as closed.
    if (TField* c = Q_Read->FindField(QStringLiteral("Clen")); c && !c->IsNull() && !c->AsBoolean())
        fontColor = QColor(Qt::darkCyan);
    if (TField* u = Q_Read->FindField(QStringLiteral("Den_Uknc")); u && !u->IsNull() && Today() >= u->AsDate())
        fontColor = QColor(Qt::red);
}

void TDM_NabKont::StoreSelection(bool all)
{
    TDM_CEIndxSelection selection;
    selection.SetDataModule(this);
    // Cleared before the report run, so that accounts of an earlier job do not mix with those of
    // this one.
    selection.ClearSelection();
    PrintReport(selection, QString(), all, nullptr);
}

void TDM_NabKont::CreateTables()
{
    PrepareDataSet(*T_Master);
    T_Master->CreateTable({QStringLiteral("Indx")});
    CreateDetailTables();
}

void TDM_NabKont::T_MasterNewRecordAccount(TDataSet& ds)
{
    // The base handler runs first and the account values go on top. Prevod and LetyPlati are left
    // null on purpose: the before-post handler fills them once the final index is known.
    // AutoFilled is emptied so that a value remembered from an abandoned record is not taken for
    // one of this record.
    T_MasterNewRecord(ds);
    T_Master->FieldByName("Vytvoreno").SetAsInteger(CurrentPeriodNumber());
    T_Master->FieldByName("Prevod").Clear();
    T_Master->FieldByName("LetyPlati").Clear();
    AutoFilled[0].clear();
    AutoFilled[1].clear();
}

void TDM_NabKont::T_MasterBeforePostAccount(TDataSet& ds)
{
    T_MasterBeforePost(ds);
    // Overwritten on each post, so a descendant chooses the kind through AccountKind and not by
    // setting the field.
    T_Master->FieldByName("Typ_Konta").SetAsString(AccountKind);
    const QString indx = T_Master->FieldByName("Indx").AsString();
    // A value filled by a post that failed (a duplicate index) follows the corrected index.
    const char* names[] = {"Prevod", "LetyPlati"};
    for (int i = 0; i < 2; ++i) {
        TField& f = T_Master->FieldByName(names[i]);
        const QString v = f.AsString().trimmed();
        // Example: index "012" with an empty Prevod gives Prevod "012" and remembers it. If the
        // post fails and the index is changed to "013", Prevod still equals the remembered "012"
        // and becomes "013". A typed "005" differs from it, so it is kept and the memory is
        // emptied.
        if (v.isEmpty() || (!AutoFilled[i].isEmpty() && v == AutoFilled[i])) {
            f.SetAsString(indx);
            AutoFilled[i] = indx;
        } else {
            AutoFilled[i].clear();
        }
    }
}

void TDM_NabKont::T_MasterAfterPost(TDataSet& ds)
{
    // Once the record is stored, its values count as the user's own: a later edit must not replace
    // a Prevod that happens to equal an earlier filling.
    AutoFilled[0].clear();
    AutoFilled[1].clear();
    TDM_Extend::T_MasterAfterPost(ds);
}

bool TDM_NabKont::GotoAccount(const QString& index)
{
    // The table is opened first, so the lookup also works on a closed one. On success T_Master
    // stands on the account, and callers read its fields from there.
    OpenMaster(false);
    return FindMasterKey(index);
}

bool TDM_NabKont::FindAccountName(const QString& index, QString& name)
{
    // When the account is not found, name keeps what the caller had in it.
    if (!GotoAccount(index)) return false;
    name = T_Master->FieldByName("Oznaceni").AsString();
    return true;
}

// Drops the result: a caller that must tell a missing account from a found one needs
// FindAccountName.
void TDM_NabKont::GetAccountName(const QString& index, QString& name) { FindAccountName(index, name); }

bool TDM_NabKont::CheckAccountIndex(const QString& index, bool force)
{
    // An empty index passes unless force is set: "" gives true without force and false with it. A
    // filled index must exist, and checking it moves T_Master.
    if (index.isEmpty() && !force) return true;
    if (index.isEmpty()) return false;
    return GotoAccount(index);
}

void TDM_NabKont::InsertAccount()
{
    try {
        OpenMaster(false);
        // The key and the operation are set before Insert, because Insert fires the new-record
        // handler. An error anywhere here cancels a started insert and does not reach the caller,
        // who can tell it only by T_Master not being in the insert state.
        NewKey = GetNewDocumentNumber(DocumentPrefix);
        Operation = opInsert;
        T_Master->Insert();
    } catch (...) {
        try { if (T_Master->State() == dsInsert) T_Master->Cancel(); } catch (...) {}
    }
}

void TDM_NabKont::EditAccount()
{
    try {
        OpenMaster(false);
        // Refresh re-reads the table and may lose the row, so the master is put on the list's
        // current row once before and once again after it. Errors are handled as in InsertAccount.
        SyncMasterToRead();
        T_Master->Refresh();
        SyncMasterToRead();
        Operation = opEdit;
        T_Master->Edit();
    } catch (...) {
        try { if (T_Master->State() == dsEdit) T_Master->Cancel(); } catch (...) {}
    }
}

void TDM_NabKont::SetReadSQLWithout(const QList<std::pair<QString, QString>>& tables)
{
    QString joins, empty;
    engine::Database& db = ModuleDatabase();
    for (const auto& [table, key] : tables) {
        // A skipped table adds neither join nor condition; with no table left the query lists all
        // accounts. For tables A and B with key K the result is two outer joins and " WHERE A.K IS
        // NULL AND B.K IS NULL", which keeps the accounts that found no partner in either.
        if (!db.TableExists(table)) continue;
        joins += QStringLiteral(" LEFT OUTER JOIN %1 ON (%1.%2 = KontaOzn.Indx)").arg(table, key);
        empty += (empty.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + QStringLiteral("%1.%2 IS NULL").arg(table, key);
    }
    // Named columns: a sort by a column name must not be ambiguous between the joined tables.
    Q_Read->SetSQL(QStringLiteral("SELECT KontaOzn.Indx AS Indx, KontaOzn.Oznaceni AS Oznaceni, KontaOzn.Den_Zvdn AS Den_Zvdn, "
                                  "KontaOzn.Den_Uknc AS Den_Uknc, KontaOzn.Stav_Akt AS Stav_Akt, KontaOzn.Stav_Poc AS Stav_Poc, "
                                  "KontaOzn.Clen AS Clen FROM KontaOzn")
                   + joins + empty + QStringLiteral(" ORDER BY KontaOzn.Indx"));
}

void TDM_NabKont::TransferMasterToNew(const QString& sourceDatabase, const TInstanceParams* params)
{
    const QString balance = UseDualForTransfer(params) ? QStringLiteral("Dual_Stav_Akt") : QStringLiteral("Stav_Akt");
    SourceDatabase = sourceDatabase;
    SimpleBatchMove->Mode = batAppend;
    // "Stav_Poc=" takes the new opening balance from the old closing one: a Stav_Akt of 150.00
    // arrives as Stav_Poc 150.00. Stav_Akt itself is not mapped, so the old current balance is not
    // carried over as current.
    SimpleBatchMove->Mappings = {QStringLiteral("Indx"), QStringLiteral("Oznaceni"), QStringLiteral("Den_Zvdn"),
                                 QStringLiteral("Den_Uknc"), QStringLiteral("Stav_Poc=") + balance,
                                 QStringLiteral("Prevod"), QStringLiteral("Clen"), QStringLiteral("Sazba"),
                                 QStringLiteral("Typ_Konta"), QStringLiteral("Vytvoreno"), QStringLiteral("LetyPlati"),
                                 QStringLiteral("Login")};
    // The mappings are cleared even when the append throws, since other transfers use the same
    // SimpleBatchMove.
    struct R { TSimpleBMove* b; ~R() { b->Mappings.clear(); } } reset{SimpleBatchMove};
    AppendFromSource(*T_Master);
}

void TDM_NabKont::TransferOpeningStates(const QString& sourceDatabase, bool wholeTable, const TInstanceParams* params,
                                        const QString&)
{
    const QString balance = UseDualForTransfer(params) ? QStringLiteral("Dual_Stav_Akt") : QStringLiteral("Stav_Akt");
    TSimpleBMove& move = *SimpleBatchMove;
    // Puts the mover back to append mode without mappings or source, also after an exception;
    // otherwise the next transfer would start in update mode.
    struct R { TSimpleBMove& b; ~R() { b.Mappings.clear(); b.Source = nullptr; b.Mode = batAppend; } } reset{move};
    move.Engine = Engine;
    move.Mode = batUpdate;
    // Indx finds the record to update and Stav_Poc is the one value written; names, dates and
    // current balances of the new year stay as they are.
    move.Mappings = {QStringLiteral("Indx"), QStringLiteral("Stav_Poc=") + balance};
    move.Destination = nullptr;
    move.DestDB = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    move.DestTableName = T_Master->TableName();
    // The whole table is matched by index alone. The other branch also compares Vytvoreno, so an
    // index "012" given to a different account in a later period does not receive the old
    // account's balance.
    if (wholeTable) {
        move.Source = nullptr;
        move.SourceDB = sourceDatabase;
        move.SourceTableName = T_Master->TableName();
    } else {
        // Only accounts of the same index and period in both years.
        Q_Progressive->Close();
        // Starts from the constant each time: the query's own text has lost the ":OldYear:"
        // placeholder after the first run.
        QString sql = ProgressiveSQL;
        sql.replace(QStringLiteral(":OldYear:"), QStringLiteral(":%1:").arg(sourceDatabase));
        Q_Progressive->SetSQL(sql);
        PrepareDataSet(*Q_Progressive);
        move.Source = Q_Progressive;
    }
    move.Execute();
    // The mover writes to the table by name, so an open T_Master has to re-read it to show the new
    // balances.
    if (T_Master->Active()) T_Master->Refresh();
}

void TDM_NabKont::TransferAddedToNew()
{
    // The period description must be a number; toInt gives 0 for anything else. The engine and the
    // database are set before the transfer starts.
    TDM_TransferAdded transfer(nullptr, CurrentPeriodDescription().toInt());
    transfer.Engine = Engine;
    transfer.DatabaseName = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    transfer.TransferAddedAccounts();
    if (T_Master->Active()) T_Master->Refresh();
}
