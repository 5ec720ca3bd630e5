/*
 * Holds the price lists with their items by height, finds the price of a jump, and keeps a renamed
 * list consistent with the rows that name it. A rename runs through the events of T_Master: the
 * edit stores the old name in EditedName, the check before the post uses it to refuse, and the
 * step after the post uses it to carry the new name on. GetJumpFee and GetPilotShare read the row
 * that GetJumpPrice has located. The last functions make and free a module with a year connection
 * of its own.
 */
#include "flights/para/PaPriceList_DM.h"
#include "core/Databases.h"
#include "core/Konstanty.h"
#include "flights/para/ParaTexts.h"
#include "framework/DataUtils.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

TDM_PaPriceList::TDM_PaPriceList(QObject* owner) : TDM_Main(owner)
{
    T_Master->SetTableName(QStringLiteral("PaCenik.DB"));
    T_Master->AddFields({StringField("Nazev", 15, true), SmallIntField("SazbaDPH", true), SmallIntField("PodPilPara"),
                         CurrencyField("ZaSeskok")});
    const char* labels[][2] = {{"Nazev", "Název ceníku"}, {"SazbaDPH", "Sazba DPH"},
                               {"PodPilPara", "Koeficient podílu vysazovače při výsadku"}, {"ZaSeskok", "Za seskok"}};
    for (const auto& l : labels) T_Master->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    T_Master->FieldByName("ZaSeskok").DisplayFormat = QStringLiteral("#,##0.00");
    T_Master->SetIndexFieldNames(QStringLiteral("Nazev"));
    // Keeps the name as it was before the edit. An insert leaves EditedName empty, which is how
    // the later steps tell a new list from a renamed one.
    T_Master->AfterEdit = [this](TDataSet&) { EditedName = T_Master->FieldByName("Nazev").AsString(); };
    // the dialog posts the row as its name is left, not only at OK
    T_Master->BeforePost = [this, inherited = T_Master->BeforePost](TDataSet& ds) {
        // The check comes before the inherited handler, so a refused rename ends the post before
        // that handler has done anything.
        CheckRenameFree();
        if (inherited) inherited(ds);
    };
    // A name left over from a cancelled edit would make the next inserted list look like a rename.
    T_Master->AfterCancel = [this](TDataSet&) { EditedName.clear(); };
    T_Master->OnNewRecord = [this](TDataSet& ds) {
        T_MasterNewRecord(ds);
        T_Master->FieldByName("SazbaDPH").SetAsInteger(5);
        T_Master->FieldByName("PodPilPara").SetAsInteger(0);
        T_Master->FieldByName("ZaSeskok").SetAsCurrency(Currency());
    };

    T_PaCenikPol = new TTableCopy(this, QStringLiteral("T_PaCenikPol"), QStringLiteral("PaCenikPol.DB"));
    T_PaCenikPol->SetDatabaseName(QStringLiteral("data"));
    T_PaCenikPol->AddFields({StringField("Nazev", 15), IntegerField("Vyska"), CurrencyField("Cena", true)});
    T_PaCenikPol->FieldByName("Nazev").Visible = false;
    T_PaCenikPol->FieldByName("Vyska").SetDisplayLabel(QStringLiteral("Výška"));
    T_PaCenikPol->FieldByName("Cena").DisplayFormat = QStringLiteral("#,##0.00");
    // The name leads the key because the master link filters by it; the height after it puts the
    // items of one list in rising order, which the loop in GetJumpPrice depends on.
    T_PaCenikPol->SetIndexFieldNames(QStringLiteral("Nazev;Vyska"));
    T_PaCenikPol->SetMasterSource(DS_Master);
    T_PaCenikPol->SetMasterFields(QStringLiteral("Nazev"));
    DS_PaCenikPol = new TDataSource(this, T_PaCenikPol);
    DS_PaCenikPol->AutoEdit = false;

    Q_Read->SetSQL(QStringLiteral("SELECT Nazev FROM PaCenik ORDER BY Nazev"));
    Q_Read->AddFields({StringField("Nazev", 15)});
    Q_Read->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Název ceníku"));
}

void TDM_PaPriceList::DM_FinEvCreate()
{
    TDM_Main::DM_FinEvCreate();
    AccessObject = 13;
    NumberWidth = 0;
}

QString TDM_PaPriceList::GetCaption() { return QStringLiteral("Ceníky seskoků"); }

Currency TDM_PaPriceList::GetJumpPrice(const QString& name, int height, int& vatRate)
{
    OpenMaster(false);
    // An empty name and an unknown one end in the same exception, and vatRate is then left as the
    // caller passed it.
    if (name.isEmpty() || !FindMasterKey(name)) throw EPLPriceNotFound(Format(SPriceListNotFound, name));
    vatRate = T_Master->FieldByName("SazbaDPH").AsInteger();
    // items in key order: the last one not above the height
    Currency price;
    // The master link limits the loop to the items of the list just located. With items 1000 at
    // 200 and 3000 at 350, a height of 2500 takes 200 and stops at the second item, 3000 takes
    // 350, and 900 stops at once with no price taken.
    for (T_PaCenikPol->First(); !T_PaCenikPol->Eof(); T_PaCenikPol->Next()) {
        if (T_PaCenikPol->FieldByName("Vyska").AsInteger() > height) break;
        price = T_PaCenikPol->FieldByName("Cena").AsCurrency();
    }
    return price;
}

// Reads the current master row without locating anything, so the list has to be located
// beforehand.
Currency TDM_PaPriceList::GetJumpFee() const { return T_Master->FieldByName("ZaSeskok").AsCurrency(); }

int TDM_PaPriceList::GetPilotShare() const { return T_Master->FieldByName("PodPilPara").AsInteger(); }

void TDM_PaPriceList::AddNameHolder(QObject* holder, std::function<QString(const QString& name)> held)
{
    // Registering a holder again replaces its function but must not connect a second time, hence
    // the test before the insert. The pointer serves only as a key when the holder is destroyed.
    if (!Holders.contains(holder)) connect(holder, &QObject::destroyed, this, [this, holder] { Holders.remove(holder); });
    Holders.insert(holder, std::move(held));
}

namespace {
// The rows that name a price list: jumpers, receipts and their jumps.
const QStringList PriceListReferences = {QStringLiteral("Para.Cenik"), QStringLiteral("PaUcet.Cenik"),
                                         QStringLiteral("PaUcetSesk.Cenik")};
} // namespace

void TDM_PaPriceList::CheckRenameFree() const
{
    // Names are compared trimmed, so a change in outer blanks alone is not checked as a rename,
    // while a change of letter case is.
    const QString old = EditedName.trimmed();
    if (old.isEmpty() || old == T_Master->FieldByName("Nazev").AsString().trimmed()) return;
    for (const auto& held : std::as_const(Holders))
        if (const QString document = held(old); !document.isEmpty())
            throw Exception(Format(QString::fromUtf8(SParaPriceListHeld), old, document));
    // a document of another computer
    if (const THeldRow held = RowHeldNaming(ModuleDatabase(), EditedName, PriceListReferences); !held.Table.isEmpty())
        throw Exception(Format(QString::fromUtf8(SParaPriceListHeld), old, held.Document));
}

void TDM_PaPriceList::T_MasterAfterPost(TDataSet& ds)
{
    TDM_Main::T_MasterAfterPost(ds);
    // EditedName still holds the old name here and is cleared only after the references are
    // carried over; clearing it earlier would lose the name to search for.
    CarryRenamedName(ModuleDatabase(), EditedName, T_Master->FieldByName("Nazev").AsString(), PriceListReferences);
    EditedName.clear();
}

QString OpenDocumentNaming(TDM_Main& module, TDataSet& detail, const QString& table, const QString& name)
{
    if (!module.InTransaction()) return {};
    const QString document = module.T_Master->FieldByName("CisDokl").AsString().trimmed();
    // A row still being entered is not in the table yet and the query below would miss it, so it
    // is tested first.
    if (detail.Active() && detail.State() != dsBrowse && detail.FieldByName("Cenik").AsString().trimmed() == name) return document;
    // The table name is placed into the SQL text and so must come from code; the document and the
    // list name go in as parameters.
    engine::Cursor c = module.ModuleDatabase().Query(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Doklad = :D AND Cenik = :N").arg(table),
                                                     {{QStringLiteral("D"), document}, {QStringLiteral("N"), name}});
    return c.Next() && c.Int(0) > 0 ? document : QString();
}

TDM_PaPriceList* NewPriceListModule(engine::Engine* engine, const QString& moduleDatabase, QString& database)
{
    database = AddFurtherYearDatabase(engine, moduleDatabase);
    auto* m = new TDM_PaPriceList();
    m->Engine = engine;
    m->ModuleDatabaseName = database.isEmpty() ? moduleDatabase : database;
    m->DM_FinEvCreate();
    m->OpenDatasets(false);
    return m;
}

void ReleasePriceList(TDM_PaPriceList*& module, QString& database)
{
    // The engine pointer is read before the delete because it lives in the module. The module goes
    // before the connection, since its datasets work on it.
    engine::Engine* engine = module ? module->Engine : nullptr;
    delete module;
    module = nullptr;
    // A failure to remove the connection is swallowed, so the caller still gets both variables
    // reset.
    try { RemoveFurtherYearDatabase(engine, database); } catch (...) {}
    database.clear();
}
