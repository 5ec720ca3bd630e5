/*
 * Edits the stock supplies with their prices, answers price questions by supply key, and copies
 * the supplies still needed into a new year. T_SupplyPrice follows the current row of T_Master
 * through DS_Master, so a price can be read only after T_Master stands on the right supply;
 * LocateSupply sees to that. Two read-only code tables feed the lookup fields and therefore open
 * before the master and close after it. The carry-over runs as two INSERT statements, supplies
 * first, because the price copy looks for its supply in the new year.
 */
#include "stock/StockSupply_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "stock/StockCommon.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

namespace {
// The aliases must match the field names given to Q_Read in the constructor. The outer join keeps
// a supply without a type in the list, with Typ_zasoby null.
const char* const SupplyReadSQL =
    "SELECT SkZasoba.ZasID, SkZasoba.ZasVytvoreno, SkZasoba.Nazev AS Nazev, SKTypyZas.Nazev AS Typ_zasoby, "
    "SkZasoba.Jednotka AS Jednotka, SkZasoba.DenZvdn AS Den_zavedeni, SkZasoba.DenUknc AS Den_ukonceni, SkZasoba.SPDOddel AS Evidovat_SPD, "
    "SkZasoba.SPDSazbaMena AS Sazba_SPD FROM SkZasoba LEFT OUTER JOIN SKTypyZas ON "
    "(SKTypyZas.TypZasID = SkZasoba.TypZasID AND SKTypyZas.TypZasVytvoreno = SkZasoba.TypZasVytvoreno) "
    "ORDER BY Nazev";
} // namespace

TDM_StockSupply::TDM_StockSupply(QObject* owner) : TDM_Main(owner)
{
    // The two code tables are created first because the AddLookupField calls below take their
    // pointers.
    T_SupplyType = new TTable(this, QStringLiteral("T_SupplyType"), QStringLiteral("SKTypyZas.DB"));
    T_SupplyType->SetDatabaseName(QStringLiteral("data"));
    T_SupplyType->SetReadOnly(true);
    T_SupplyType->AddFields({IntegerField("TypZasID"), IntegerField("TypZasVytvoreno"), StringField("Nazev", 30)});
    T_SupplyType->SetIndexFieldNames(QStringLiteral("TypZasID;TypZasVytvoreno"));
    T_PriceType = new TTable(this, QStringLiteral("T_PriceType"), QStringLiteral("SkTypyCen.DB"));
    T_PriceType->SetDatabaseName(QStringLiteral("data"));
    T_PriceType->SetReadOnly(true);
    T_PriceType->AddFields({StringField("Oznaceni", 1), StringField("Nazev", 15), SmallIntField("SazbaDPH"), BooleanField("Hlavni")});
    T_PriceType->SetIndexFieldNames(QStringLiteral("Oznaceni"));

    T_Master->SetTableName(QStringLiteral("SkZasoba.DB"));
    // This list is also the table layout: CreateStockModuleTables builds SkZasoba from it, and
    // SkZasCena from the fields of T_SupplyPrice. A changed type or length therefore also changes
    // the tables of a newly created year.
    T_Master->AddFields({IntegerField("ZasID"), IntegerField("ZasVytvoreno"), StringField("Nazev", 25, true),
                         StringField("Jednotka", 5), DateField("DenZvdn"), DateField("DenUknc"), BooleanField("SPDOddel"),
                         CurrencyField("SPDSazbaMena"), IntegerField("TypZasID"), IntegerField("TypZasVytvoreno")});
    // A type is identified by both key parts, so the lookup has to compare both; TypZasID alone
    // could find a type created in another period.
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("TypZasNazev"), 30, T_SupplyType,
                             QStringLiteral("TypZasID;TypZasVytvoreno"), QStringLiteral("TypZasID;TypZasVytvoreno"),
                             QStringLiteral("Nazev"));
    T_Master->SetIndexFieldNames(QStringLiteral("ZasID;ZasVytvoreno"));
    const char* labels[][2] = {{"Nazev", "Název"}, {"Jednotka", "Jednotka"}, {"DenZvdn", "Den zavedení"},
                               {"DenUknc", "Den ukončení"}, {"SPDOddel", "Evidovat SPD"}, {"SPDSazbaMena", "Sazba SPD"},
                               {"TypZasNazev", "Typ zásoby"}};
    for (const auto& l : labels) T_Master->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecordSupply(ds); };
    for (const char* f : {"DenZvdn", "DenUknc"})
        T_Master->FieldByName(f).OnSetText = [this](TField& field, const QString& text) { DateFieldSetText(field, text); };

    T_SupplyPrice = new TTableCopy(this, QStringLiteral("T_SupplyPrice"), QStringLiteral("SkZasCena.DB"));
    T_SupplyPrice->SetDatabaseName(QStringLiteral("data"));
    T_SupplyPrice->AddFields({IntegerField("ZasID"), IntegerField("ZasVytvoreno"), StringField("CenaOzn", 1),
                              CurrencyField("CenaJed", true), BooleanField("Hlavni")});
    T_SupplyPrice->AddLookupField(TFieldType::String, QStringLiteral("Nazev"), 15, T_PriceType, QStringLiteral("CenaOzn"),
                                  QStringLiteral("Oznaceni"), QStringLiteral("Nazev"));
    // The index begins with the two master fields, as the link to T_Master needs, and then sorts
    // the prices of one supply by CenaOzn. GetDefaultPriceType walks the rows in this order.
    T_SupplyPrice->SetIndexFieldNames(QStringLiteral("ZasID;ZasVytvoreno;CenaOzn"));
    T_SupplyPrice->SetMasterSource(DS_Master);
    T_SupplyPrice->SetMasterFields(QStringLiteral("ZasID;ZasVytvoreno"));
    for (const char* f : {"ZasID", "ZasVytvoreno"}) T_SupplyPrice->FieldByName(f).Visible = false;
    T_SupplyPrice->FieldByName("CenaOzn").SetDisplayLabel(QStringLiteral("Typ"));
    T_SupplyPrice->FieldByName("Nazev").SetDisplayLabel(QStringLiteral("Označení"));
    T_SupplyPrice->FieldByName("CenaJed").SetDisplayLabel(QStringLiteral("Jedn. cena"));
    T_SupplyPrice->FieldByName("CenaJed").DisplayFormat = QStringLiteral("#,##0.00");
    T_SupplyPrice->FieldByName("Hlavni").SetDisplayLabel(QStringLiteral("Nabízet"));
    T_SupplyPrice->OnNewRecord = [this](TDataSet& ds) { T_SupplyPriceNewRecord(ds); };
    ShowFlagsAsYesNo(*T_SupplyPrice);
    ShowFlagsAsYesNo(*T_Master);
    DS_SupplyPrice = new TDataSource(this, T_SupplyPrice);
    DS_SupplyPrice->setObjectName(QStringLiteral("DS_SupplyPrice"));
    // Typing into a bound control does not start an edit; the row has to be put into the edit
    // state explicitly.
    DS_SupplyPrice->AutoEdit = false;

    Q_Read->SetSQL(QString::fromUtf8(SupplyReadSQL));
    Q_Read->AddFields({IntegerField("ZasID"), IntegerField("ZasVytvoreno"), StringField("Nazev", 25),
                       StringField("Typ_zasoby", 30), StringField("Jednotka", 5), DateField("Den_zavedeni"),
                       DateField("Den_ukonceni"), BooleanField("Evidovat_SPD"), CurrencyField("Sazba_SPD")});
    // Two, because ZasID and ZasVytvoreno, the first two fields of the list, together identify a
    // supply.
    Q_Read->IndFieldCount = 2;
    const char* readLabels[][2] = {{"Nazev", "Název"}, {"Typ_zasoby", "Typ zásoby"}, {"Jednotka", "Jednotka"},
                                   {"Den_zavedeni", "Den zavedení"}, {"Den_ukonceni", "Den ukončení"},
                                   {"Evidovat_SPD", "Evidovat SPD"}, {"Sazba_SPD", "Sazba SPD"}};
    for (const auto& l : readLabels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* f : {"ZasID", "ZasVytvoreno"}) Q_Read->FieldByName(f).Visible = false;
    Q_Read->FieldByName("Sazba_SPD").DisplayFormat = QStringLiteral("#,##0.00");
    for (const auto& [f, w] : {std::pair{"Nazev", 25}, std::pair{"Typ_zasoby", 18}, std::pair{"Jednotka", 8},
                               std::pair{"Den_zavedeni", 12}, std::pair{"Den_ukonceni", 12}, std::pair{"Evidovat_SPD", 12},
                               std::pair{"Sazba_SPD", 10}})
        Q_Read->FieldByName(f).SetDisplayWidth(w);
    ShowFlagsAsYesNo(*Q_Read);
}

void TDM_StockSupply::DM_FinEvCreate()
{
    DocumentPrefix.clear();
    TDM_Main::DM_FinEvCreate();
    NumberWidth = 1;
    AccessObject = StockAccessObject;
}

QString TDM_StockSupply::GetCaption() { return QStringLiteral("Skladové zásoby"); }

// The code tables come first so that the lookup fields find their names as soon as the master
// opens. A table that is already open is left alone, which lets LocateSupply and GetPriceTypeVAT
// call this each time.
void TDM_StockSupply::OpenMaster(bool enable)
{
    for (TTable* t : {T_SupplyType, T_PriceType})
        if (!t->Active()) OpenDataSet(*t);
    TDM_Main::OpenMaster(enable);
}

// Reverse order of OpenMaster: the lookup tables stay open until the datasets that read from them
// are closed.
void TDM_StockSupply::CloseMaster(bool disable)
{
    TDM_Main::CloseMaster(disable);
    for (TTable* t : {T_SupplyType, T_PriceType}) t->Close();
}

// The base delete is passed as a callback and runs under the control of RefuseReferencedDelete.
// Stock documents refer to a supply through the Zasoba link that AddStockTableRules gives to
// SKPohyb.
void TDM_StockSupply::DeleteRecord()
{
    RefuseReferencedDelete([this] { TDM_Main::DeleteRecord(); });
}

void TDM_StockSupply::T_MasterNewRecordSupply(TDataSet& ds)
{
    // The general defaults go in first, so the values set below win. ZasVytvoreno is the second
    // half of the key: the same ZasID created in two periods still means two different supplies.
    T_MasterNewRecord(ds);
    T_Master->FieldByName("ZasVytvoreno").SetAsInteger(CurrentPeriodNumber());
    T_Master->FieldByName("SPDOddel").SetAsBoolean(true);
}

// A new price starts unmarked, so GetDefaultPriceType passes over it until the user ticks the
// flag.
void TDM_StockSupply::T_SupplyPriceNewRecord(TDataSet&)
{
    T_SupplyPrice->FieldByName("Hlavni").SetAsBoolean(false);
}

// Prices and supplies may have changed at another workstation since they were read.
bool TDM_StockSupply::LocateSupply(int supplyId, int supplyCreated)
{
    // Searches the rows as they were last read and rereads T_Master only if the key is not among
    // them. On false the supply is missing even after the reread and T_Master does not stand on
    // it, so callers must not go on to read prices.
    OpenMaster(false);
    const QVariantList key{supplyId, supplyCreated};
    if (T_Master->IsEmpty() || !FindMasterKey(key)) {
        T_Master->Refresh();
        if (T_Master->IsEmpty() || !FindMasterKey(key)) return false;
    }
    // Needed even when the supply was found at once, since its price rows may be older than its
    // master row.
    T_SupplyPrice->Refresh();
    return true;
}

Currency TDM_StockSupply::GetUnitPrice(int supplyId, int supplyCreated, const QString& priceType)
{
    // After LocateSupply the price table shows the rows of this supply alone, so CenaOzn is enough
    // to find the one row. The call moves the current row of both tables.
    if (!LocateSupply(supplyId, supplyCreated)) throw ESystemError(QString::fromUtf8(SObjectNotInList));
    if (!T_SupplyPrice->Locate(QStringLiteral("CenaOzn"), priceType))
        throw EPriceNotFound(Format(SPriceNotFound, priceType, T_Master->FieldByName("Nazev").AsString()));
    return T_SupplyPrice->FieldByName("CenaJed").AsCurrency();
}

QString TDM_StockSupply::GetDefaultPriceType(int supplyId, int supplyCreated)
{
    // Unlike GetUnitPrice, an unknown supply gives an empty code here and no exception. If the
    // rows A and C are both marked, A is returned, because the index sorts by CenaOzn.
    if (!LocateSupply(supplyId, supplyCreated)) return {};
    for (T_SupplyPrice->First(); !T_SupplyPrice->Eof(); T_SupplyPrice->Next())
        if (T_SupplyPrice->FieldByName("Hlavni").AsBoolean()) return T_SupplyPrice->FieldByName("CenaOzn").AsString();
    return {};
}

int TDM_StockSupply::GetPriceTypeVAT(const QString& priceType)
{
    // Called to have T_PriceType open; no supply is looked up. FindKey searches the Oznaceni index
    // chosen in the constructor, and an empty code is refused before the search.
    OpenMaster(false);
    if (priceType.isEmpty() || !T_PriceType->FindKey({priceType}))
        throw EPriceNotFound(Format(SPriceTypeMissing, priceType));
    return T_PriceType->FieldByName("SazbaDPH").AsInteger();
}

void TDM_StockSupply::TransferAddedToNew()
{
    // The copy runs as SQL beside the module's datasets, so those that are open must be refreshed
    // afterwards to show the added rows.
    TDM_StockSupplyTransAdded transfer;
    transfer.Engine = Engine;
    transfer.DatabaseName = TDBDataSet::ResolveDatabaseName(QStringLiteral("data"), ModuleDatabaseName);
    // The period description has to be a bare year: " 2025 " gives 2025, while any other text
    // gives 0.
    transfer.Year = CurrentPeriodDescription().trimmed().toInt();
    transfer.Execute();
    if (T_Master->Active()) T_Master->Refresh();
    if (T_SupplyPrice->Active()) T_SupplyPrice->Refresh();
}

TDM_StockSupplyTransAdded::TDM_StockSupplyTransAdded(QObject* owner) : QObject(owner) {}

// A supply that ends in the new year or later comes along (as the accounts do), and so does
// one ended earlier that a register place still holds.
QString TDM_StockSupplyTransAdded::SupplySql()
{
    // With Year 2025, a supply ending 2025-03-31 comes along, and one ending 2024-12-31 only if a
    // unit of level 3 has a nonzero state in a row with Obdobi 'C'. The year is cut from the first
    // four characters, so dates must be stored year first. The last condition keeps supplies the
    // new year already has. SELECT O.* relies on both tables having the same column order.
    return QStringLiteral(
        "INSERT INTO SkZasoba SELECT O.* FROM \":OldYear:SkZasoba\" O "
        "WHERE (O.DenUknc IS NULL OR CAST(substr(O.DenUknc, 1, 4) AS INTEGER) >= :Year "
        "OR EXISTS (SELECT 1 FROM \":OldYear:SkZasNaSk\" S INNER JOIN \":OldYear:SkJednotka\" J "
        "ON (J.JedID = S.JedID AND J.JedVytvoreno = S.JedVytvoreno) "
        "WHERE S.ZasID = O.ZasID AND S.ZasVytvoreno = O.ZasVytvoreno AND J.Uroven = 3 AND S.Obdobi = 'C' "
        "AND (COALESCE(S.StavSeSPD, 0) <> 0 OR COALESCE(S.StavBezSPD, 0) <> 0))) "
        "AND NOT EXISTS (SELECT 1 FROM SkZasoba N WHERE N.ZasID = O.ZasID AND N.ZasVytvoreno = O.ZasVytvoreno)");
}

QString TDM_StockSupplyTransAdded::PriceSql()
{
    // Prices are copied per supply, not per row: if the new year already has price A of a supply,
    // the old year's B is not added. A supply that was in the new year before but has no price
    // there gets its old prices too.
    return QStringLiteral(
        "INSERT INTO SkZasCena SELECT P.* FROM \":OldYear:SkZasCena\" P "
        "WHERE EXISTS (SELECT 1 FROM SkZasoba Z WHERE Z.ZasID = P.ZasID AND Z.ZasVytvoreno = P.ZasVytvoreno) "
        "AND NOT EXISTS (SELECT 1 FROM SkZasCena C WHERE C.ZasID = P.ZasID AND C.ZasVytvoreno = P.ZasVytvoreno)");
}

void TDM_StockSupplyTransAdded::Execute()
{
    engine::Database& db = (Engine ? *Engine : engine::Engine::Default()).GetDatabase(DatabaseName);
    // The statements are written for the alias OldYear. With OldYearDatabase "Y2024",
    // ":OldYear:SkZasoba" becomes ":Y2024:SkZasoba".
    auto sql = [this](QString s) {
        if (OldYearDatabase != QLatin1String("OldYear"))
            s.replace(QStringLiteral(":OldYear:"), QStringLiteral(":%1:").arg(OldYearDatabase));
        return s;
    };
    // Must run before the price statement, which takes only prices whose supply is already in
    // SkZasoba of the new year.
    db.Exec(sql(SupplySql()), {{QStringLiteral("Year"), Year}});
    db.Exec(sql(PriceSql()));
}
