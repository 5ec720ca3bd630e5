/*
 * Holds the data of stock receipts, issues and transfers: the document table with its lookups, the
 * list query, default values, prices and the booking of quantities to register places. The
 * constructor defines tables and fields, DM_FinEvCreate adds the helper modules, and OpenDatasets
 * connects and opens them, so the calls must come in that order. The current type decides the
 * number series and the defaults of a new document. Saving books the quantity through
 * BookDocument; opening a document for editing or deleting it first books the old quantity back.
 */
#include "stock/StockChange_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/Databases.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "stock/StockCommon.h"
#include "stock/StockCurrentSupply_DM.h"
#include "stock/StockSupply_DM.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include <cmath>

namespace {
// Units and supplies have two-part keys; both parts must be set and compared together, in this
// order.
const QString ChangeUnitKey = QStringLiteral("JedID;JedVytvoreno");
const QString ChangeSupplyKey = QStringLiteral("ZasID;ZasVytvoreno");

// Creates a read-only lookup table, left closed. The index should be the key that lookup fields or
// FindKey search by.
TTable* ReadTable(QObject* owner, const char* name, const char* table, std::initializer_list<FieldSpec> fields, const char* index)
{
    auto* t = new TTable(owner, QString::fromLatin1(name), QString::fromLatin1(table));
    t->SetDatabaseName(QStringLiteral("data"));
    t->SetReadOnly(true);
    t->AddFields(fields);
    t->SetIndexFieldNames(QString::fromLatin1(index));
    return t;
}

// The document, its register place and its supply go by their table names: the filter's
// conditions name them so; the register place's stock place and stock are SM and S.
const char* const ChangeReadSQL =
    "SELECT SKPohyb.CisDokl AS CisDokl, SKPohyb.Datum AS Datum, SkJednotka.Nazev AS Evidencni_misto, "
    "SkZasoba.Nazev AS Zasoba, SKPohyb.Mnozstvi AS Mnozstvi, SkZasoba.Jednotka AS Jednotka, SKPohyb.CenaJedn AS CenaJedn, "
    "SKPohyb.Cena AS Cena, T.Nazev AS Prevod_na, SKPohyb.ProdejDokl AS ProdejDokl, SKPohyb.Typ AS Typ FROM SKPohyb "
    "LEFT OUTER JOIN SkJednotka ON (SkJednotka.JedID = SKPohyb.JedID AND SkJednotka.JedVytvoreno = SKPohyb.JedVytvoreno) "
    "LEFT OUTER JOIN SkJednotka SM ON (SM.JedID = SkJednotka.NadJedID AND SM.JedVytvoreno = SkJednotka.NadJedVytvoreno) "
    "LEFT OUTER JOIN SkJednotka S ON (S.JedID = SM.NadJedID AND S.JedVytvoreno = SM.NadJedVytvoreno) "
    "LEFT OUTER JOIN SkJednotka T ON (T.JedID = SKPohyb.PrevJedID AND T.JedVytvoreno = SKPohyb.PrevJedVytvoreno) "
    "LEFT OUTER JOIN SkZasoba ON (SkZasoba.ZasID = SKPohyb.ZasID AND SkZasoba.ZasVytvoreno = SKPohyb.ZasVytvoreno) "
    "ORDER BY CisDokl";
} // namespace

TDM_StockChange::TDM_StockChange(QObject* owner) : TDM_Main(owner)
{
    T_Units = ReadTable(this, "T_Units", "SkJednotka.DB",
                        {IntegerField("JedID"), IntegerField("JedVytvoreno"), IntegerField("Uroven"), StringField("Nazev", 25),
                         IntegerField("NadJedID"), IntegerField("NadJedVytvoreno")},
                        "JedID;JedVytvoreno");
    T_Supplies = ReadTable(this, "T_Supplies", "SkZasoba.DB",
                           {IntegerField("ZasID"), IntegerField("ZasVytvoreno"), StringField("Nazev", 25),
                            StringField("Jednotka", 5), BooleanField("SPDOddel")},
                           "ZasID;ZasVytvoreno");
    T_PriceTypes = ReadTable(this, "T_PriceTypes", "SkTypyCen.DB",
                             {StringField("Oznaceni", 1), StringField("Nazev", 15), SmallIntField("SazbaDPH")}, "Oznaceni");
    T_Accounts = ReadTable(this, "T_Accounts", "KontaOzn.DB", {StringField("Indx", 5), StringField("Oznaceni", 20)}, "Indx");
    T_UnitInfo = ReadTable(this, "T_UnitInfo", "SkJedInfo.DB",
                           {IntegerField("JedID"), IntegerField("JedVytvoreno"), StringField("KontoSpotr", 5),
                            StringField("KontoKredit", 5), StringField("KontoDebet", 5)},
                           "JedID;JedVytvoreno");

    // Two further views of the unit table, standing for the stock place and the stock above the
    // document's register place. OpenMaster does not open them; the filter dialog uses their
    // fields, and FindTable tells them apart by the component names given here.
    for (TTable** t : {&T_StockPlace, &T_Stock})
        *t = ReadTable(this, t == &T_Stock ? "T_Stock" : "T_StockPlace", "SkJednotka.DB",
                       {IntegerField("JedID"), IntegerField("JedVytvoreno"), IntegerField("Uroven"), StringField("Nazev", 25),
                        IntegerField("NadJedID"), IntegerField("NadJedVytvoreno")},
                       "JedID;JedVytvoreno");
    T_Master->SetTableName(QStringLiteral("SKPohyb.DB"));
    T_Master->AddFields({StringField("CisDokl", 10), StringField("Typ", 2), DateField("Datum"), IntegerField("JedID"),
                         IntegerField("JedVytvoreno"), IntegerField("ZasID", true), IntegerField("ZasVytvoreno"),
                         BooleanField("ZasSPD", true), IntegerField("PrevJedID"), IntegerField("PrevJedVytvoreno"),
                         StringField("CenaOzn", 1), StringField("KontoSpotr", 5), StringField("KontoKredit", 5),
                         StringField("KontoDebet", 5), BCDField("Mnozstvi", true), BooleanField("Prodej"),
                         StringField("ProdejDokl", 10), BooleanField("ProdejSPD", true), CurrencyField("CenaJedn"),
                         CurrencyField("Cena"), SmallIntField("SazbaDPH"), MemoField("Poznamka"),
                         StringField("Evidencni", 1, true), StringField("MimoFakt", 1)});
    T_Master->SetIndexFieldNames(QStringLiteral("CisDokl"));
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("EvidMisto"), 25, T_Units, ChangeUnitKey, ChangeUnitKey, QStringLiteral("Nazev"));
    // The target of a transfer is found in the same unit table, but through the PrevJedID and
    // PrevJedVytvoreno fields.
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("PrevEvidMisto"), 25, T_Units,
                             QStringLiteral("PrevJedID;PrevJedVytvoreno"), ChangeUnitKey, QStringLiteral("Nazev"));
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("ZasNazev"), 25, T_Supplies, ChangeSupplyKey, ChangeSupplyKey, QStringLiteral("Nazev"));
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("Jednotka"), 5, T_Supplies, ChangeSupplyKey, ChangeSupplyKey, QStringLiteral("Jednotka"));
    // Brings the supply's SPDOddel into the document row, where SupplyHasLevy reads it without a
    // query of its own.
    T_Master->AddLookupField(TFieldType::Boolean, QStringLiteral("SPDOddel"), 0, T_Supplies, ChangeSupplyKey, ChangeSupplyKey, QStringLiteral("SPDOddel"));
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("CenaNazev"), 15, T_PriceTypes, QStringLiteral("CenaOzn"),
                             QStringLiteral("Oznaceni"), QStringLiteral("Nazev"));
    // Adds a name field for each account, for example KontoDebetNazev, found by the account's
    // Indx. Typed text goes through PadAccountIndex before it is stored, so the lookup works with
    // the padded form.
    for (const char* k : {"KontoSpotr", "KontoKredit", "KontoDebet"}) {
        T_Master->AddLookupField(TFieldType::String, QString::fromLatin1(k) + QStringLiteral("Nazev"), 20, T_Accounts,
                                 QString::fromLatin1(k), QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
        T_Master->FieldByName(k).OnSetText = [](TField& f, const QString& text) { f.SetValue(PadAccountIndex(text)); };
    }
    T_Master->AddCalcField(TFieldType::String, QStringLiteral("TypPopis"), 10);
    T_Master->AddCalcField(TFieldType::Currency, QStringLiteral("DPH"));
    T_Master->AddCalcField(TFieldType::Currency, QStringLiteral("CenaBezDPH"));
    T_Master->OnCalcFields = [this](TDataSet& ds) { MasterCalcFields(ds); };
    T_Master->FieldByName("Datum").OnSetText = [this](TField& f, const QString& text) { DateFieldSetText(f, text); };
    const char* labels[][2] = {{"CisDokl", "Číslo dokladu"}, {"Typ", "Typ dokladu"}, {"Datum", "Datum"},
                               {"ZasSPD", "Zásoba - SPD"}, {"CenaOzn", "Cena - typ"}, {"KontoSpotr", "Konto spotřeby"},
                               {"KontoKredit", "Konto kreditní"}, {"KontoDebet", "Konto debetní"}, {"Mnozstvi", "Množství"},
                               {"ProdejDokl", "Prodejní doklad"}, {"ProdejSPD", "Výdej - SPD"}, {"CenaJedn", "Jednotková cena"},
                               {"Cena", "Cena"}, {"Poznamka", "Poznámka"}, {"Evidencni", "Evidenční pohyb - mimo SPD"},
                               {"EvidMisto", "Evidenční místo"}, {"ZasNazev", "Zásoba"}, {"Jednotka", "Jednotka"},
                               {"DPH", "DPH"}, {"CenaBezDPH", "Cena bez DPH"}};
    // Labels and formats also address lookup and calculated fields, so these loops must stay below
    // the calls that add them.
    for (const auto& l : labels) T_Master->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* f : {"CenaJedn", "Cena", "DPH", "CenaBezDPH", "Mnozstvi"}) T_Master->FieldByName(f).DisplayFormat = QStringLiteral("#,##0.00");
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecordDocument(ds); };

    Q_Read->SetSQL(QString::fromUtf8(ChangeReadSQL));
    Q_Read->AddFields({StringField("CisDokl", 10), DateField("Datum"),
                       StringField("Evidencni_misto", 25), StringField("Zasoba", 25), BCDField("Mnozstvi"),
                       StringField("Jednotka", 5), CurrencyField("CenaJedn"), CurrencyField("Cena"), StringField("Prevod_na", 25),
                       StringField("ProdejDokl", 10), StringField("Typ", 2)});
    // the type's text, by the type code
    Q_Read->AddCalcField(TFieldType::String, QStringLiteral("Typ_dokladu"), 10);
    // The code is checked before TypeText, which throws on an unknown one. A row with another code
    // just gets no type text, and the list still shows.
    Q_Read->OnCalcFields = [](TDataSet& ds) {
        const QString typ = ds.FieldByName("Typ").AsString();
        if (typ == QLatin1String("SP") || typ == QLatin1String("SV") || typ == QLatin1String("SR"))
            ds.FieldByName("Typ_dokladu").SetValue(TypeText(typ));
    };
    const char* readLabels[][2] = {{"CisDokl", "Číslo dokladu"}, {"Typ_dokladu", "Typ dokladu"}, {"Datum", "Datum"},
                                   {"Evidencni_misto", "Evidenční místo"}, {"Zasoba", "Zásoba"}, {"Mnozstvi", "Množství"},
                                   {"Jednotka", "Jednotka"}, {"CenaJedn", "Jednotková cena"}, {"Cena", "Cena"},
                                   {"Prevod_na", "Převod na"}, {"ProdejDokl", "Prodejní doklad"}};
    for (const auto& l : readLabels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    // Hidden from the list but still needed: the type text is calculated from it, and
    // DialogClassOfCurrentRow and CopyRecord read it.
    Q_Read->FieldByName("Typ").Visible = false;
    for (const char* f : {"CenaJedn", "Cena", "Mnozstvi"}) Q_Read->FieldByName(f).DisplayFormat = QStringLiteral("#,##0.00");
    for (const auto& [f, w] : {std::pair{"CisDokl", 11}, std::pair{"Typ_dokladu", 10}, std::pair{"Datum", 11},
                               std::pair{"Evidencni_misto", 20}, std::pair{"Zasoba", 20}, std::pair{"Mnozstvi", 10},
                               std::pair{"Jednotka", 7}, std::pair{"CenaJedn", 11}, std::pair{"Cena", 11},
                               std::pair{"Prevod_na", 18}, std::pair{"ProdejDokl", 11}})
        Q_Read->FieldByName(f).SetDisplayWidth(w);
}

TDM_StockChange::~TDM_StockChange()
{
    // An exception must not leave a destructor, so a failed close is swallowed and the cleanup
    // goes on.
    try {
        CloseDatasets(false);
    } catch (...) {
    }
    // The name is set only when this module added its own year database, and that database is
    // removed after the datasets using it were closed.
    if (!SupplyDatabase.isEmpty() && DM_Data) DM_Data->RemoveDatabase(SupplyDatabase);
}

void TDM_StockChange::DM_FinEvCreate()
{
    TDM_Main::DM_FinEvCreate();
    BindOwnerTables(*ScSQLA_Read, this);
    // The existing lookup is copied so that the replacement below can still call it.
    const auto ownTables = ScSQLA_Read->FindTable;
    auto aliased = std::make_shared<TSqlTable>();
    // Conditions on T_Stock and T_StockPlace must name the aliases S and SM of the list query,
    // since all units come from one table. The other components pass through unchanged. The result
    // for an aliased table is one shared object, overwritten by the next aliased lookup, so a
    // caller must not keep the pointer across calls.
    ScSQLA_Read->FindTable = [ownTables, aliased](const QString& component, const QString& table) -> const TSqlTable* {
        const TSqlTable* t = ownTables ? ownTables(component, table) : nullptr;
        const QString alias = component == QLatin1String("T_Stock")        ? QStringLiteral("S")
                              : component == QLatin1String("T_StockPlace") ? QStringLiteral("SM")
                                                                            : QString();
        if (!t || alias.isEmpty()) return t;
        *aliased = *t;
        // Works on the copy; the table description that the original lookup returned stays as it
        // was.
        for (TSqlField& f : aliased->Fields) f.Info = TFieldInfo{alias, true};
        return aliased.get();
    };
    NumberWidth = 4;
    AccessObject = StockAccessObject;
    // Starts as an issue ("SV") until a row or a caller sets another type.
    SetDocumentType(1);
    // The helper modules are created once; a repeated call only passes the engine on and runs
    // their own setup again.
    if (!AccountModule) {
        AccountModule = new TDM_NabKont(this);
        AccountModule->setObjectName(QStringLiteral("AccountModule"));
        // the prices come from a module of their own connection: it never joins the document's transaction
        Supplies = new TDM_StockCurrentSupply(this);
        Supplies->setObjectName(QStringLiteral("CurrentSupply"));
        Supply = new TDM_StockSupply(this);
        Supply->setObjectName(QStringLiteral("SupplyModule"));
        // A separate connection is added only when the module works on "data" without an engine of
        // its own. Otherwise the price query reads from the module's database.
        if (DM_Data && !Engine && ModuleDatabaseName.compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
            SupplyDatabase = DM_Data->AddYearDatabase();
            Supply->Q_Read->SetDatabaseName(SupplyDatabase);
        } else {
            Supply->Q_Read->SetDatabaseName(ModuleDatabaseName);
        }
    }
    // The engine is handed over before the helper's setup runs, so the setup already finds it.
    AccountModule->Engine = Engine;
    AccountModule->DM_FinEvCreate();
    Supply->Engine = Engine;
    Supply->DM_FinEvCreate();
}

void TDM_StockChange::OpenDatasets(bool enable)
{
    // Helpers open around the base class: prices first, then the current supply table, the
    // document itself and last the accounts. CloseDatasets goes through them in the opposite
    // order.
    Supply->OpenDatasets(false);
    // the bookings run in the document's transaction
    Supplies->Engine = Engine;
    // Engine and database name must be in place before OpenSupplyTable, which opens with them.
    Supplies->DatabaseName = ModuleDatabaseName;
    Supplies->OpenSupplyTable();
    TDM_Main::OpenDatasets(enable);
    AccountModule->ModuleDatabaseName = ModuleDatabaseName;
    AccountModule->OpenDatasets(false);
}

void TDM_StockChange::CloseDatasets(bool disable)
{
    // The helpers exist only after DM_FinEvCreate, while the destructor calls this in any case,
    // hence the null checks.
    if (AccountModule) AccountModule->CloseDatasets(disable);
    TDM_Main::CloseDatasets(disable);
    if (Supplies) Supplies->CloseSupplyTable();
    if (Supply) Supply->CloseDatasets(disable);
}

void TDM_StockChange::OpenMaster(bool enable)
{
    // The lookup tables open before the document table, whose lookup fields read from them. Tables
    // already active are left alone.
    for (TTable* t : {T_Units, T_Supplies, T_PriceTypes, T_Accounts, T_UnitInfo})
        if (!t->Active()) OpenDataSet(*t);
    TDM_Main::OpenMaster(enable);
}

void TDM_StockChange::CloseMaster(bool disable)
{
    // The document table closes first, so its lookup fields never face closed tables.
    TDM_Main::CloseMaster(disable);
    for (TTable* t : {T_Units, T_Supplies, T_PriceTypes, T_Accounts, T_UnitInfo}) t->Close();
}

void TDM_StockChange::DeleteRecord()
{
    RefuseReferencedDelete([this] { TDM_Main::DeleteRecord(); });
}

QString TDM_StockChange::TypeOf(int type)
{
    // The numbers 0, 1 and 2 are also the order of the texts in TypeText and the codes
    // BookDocument tests; a change here must be made in all of them.
    switch (type) {
    case 0: return QStringLiteral("SP");
    case 1: return QStringLiteral("SV");
    case 2: return QStringLiteral("SR");
    default: throw ESystemError(QString::fromUtf8(SUnknownOperation));
    }
}

int TDM_StockChange::TypeCode(const QString& code)
{
    // The reverse of TypeOf, found by trying its results: "SR" fails against "SP" and "SV" and
    // gives 2. The comparison is exact, so an empty or lower-case code throws.
    for (int t = 0; t < 3; ++t)
        if (code == TypeOf(t)) return t;
    throw ESystemError(QString::fromUtf8(SUnknownOperation));
}

QString TDM_StockChange::TypeText(const QString& code)
{
    static const char* const texts[] = {"Příjemka", "Výdejka", "Převodka"};
    return QString::fromUtf8(texts[TypeCode(code)]);
}

void TDM_StockChange::SetDocumentType(int type)
{
    // TypeOf comes first because it throws on an unknown number, and then neither the prefix nor
    // the type has changed.
    DocumentPrefix = TypeOf(type);
    Type = type;
}

TDataDlgClass TDM_StockChange::DialogClassOfCurrentRow()
{
    // The type follows the current list row, so the dialog fits the document being opened. With a
    // closed or empty list the type set last stays.
    if (Q_Read->Active() && !Q_Read->IsEmpty()) SetDocumentType(TypeCode(Q_Read->FieldByName("Typ").AsString()));
    return GetDataDlgClass();
}

// Each type numbers its own series: the last row of the type gives the series letters.
QString TDM_StockChange::GetNewDocumentNumber(QString& prefix)
{
    // The document table is narrowed to the current type while the base class works out the
    // number, so the caller's own filter is saved here and put back afterwards.
    const QString savedFilter = T_Master->Filter();
    const bool savedFiltered = T_Master->Filtered();
    struct R {
        TTableCopy* t; QString f; bool on;
        // Runs on return and also when the base class throws, so the type filter can't stay
        // behind. Its own errors are swallowed, as a destructor must not throw.
        ~R() { try { t->SetFiltered(false); t->SetFilter(f); t->SetFiltered(on); } catch (...) {} }
    } restore{T_Master, savedFilter, savedFiltered};
    T_Master->SetFiltered(false);
    T_Master->SetFilter(QStringLiteral("Typ = '%1'").arg(TypeOf(Type)));
    T_Master->SetFiltered(true);
    return TDM_Main::GetNewDocumentNumber(prefix);
}

void TDM_StockChange::CopyRecord()
{
    // Takes the type from the row being copied before the base class starts, so the type, and with
    // it the number series, is that of the source document.
    if (Q_Read->Active() && !Q_Read->IsEmpty()) SetDocumentType(TypeCode(Q_Read->FieldByName("Typ").AsString()));
    TDM_Main::CopyRecord();
}

void TDM_StockChange::T_MasterNewRecordDocument(TDataSet& ds)
{
    T_MasterNewRecord(ds);
    T_Master->FieldByName("Datum").SetValue(GetWorkingDate());
    // The date is set for every new record; the defaults below belong to a plain insert and would
    // overwrite values if another operation, such as a copy, created the record.
    if (Operation != opInsert) return;
    T_Master->FieldByName("Evidencni").SetAsString(QStringLiteral("F"));
    T_Master->FieldByName("Typ").SetAsString(TypeOf(Type));
    // Prodej gets a value on issues alone; receipts and transfers leave it unset.
    if (Type == 1) T_Master->FieldByName("Prodej").SetAsBoolean(false);
    T_Master->FieldByName("MimoFakt").SetAsString(QStringLiteral("F"));
    T_Master->FieldByName("ZasSPD").SetAsBoolean(false);
    T_Master->FieldByName("ProdejSPD").SetAsBoolean(false);
}

void TDM_StockChange::MasterCalcFields(TDataSet& ds)
{
    const QString typ = ds.FieldByName("Typ").AsString();
    // The code is tested by hand because TypeText throws on an unknown or empty one, and a record
    // may be calculated before its type is set. Such a record shows an empty text.
    const int t = typ == QLatin1String("SP") ? 0 : typ == QLatin1String("SV") ? 1 : typ == QLatin1String("SR") ? 2 : -1;
    ds.FieldByName("TypPopis").SetValue(t < 0 ? QString() : TypeText(typ));
    SplitVATFromFields(ds.FieldByName("Cena"), ds.FieldByName("CenaBezDPH"), ds.FieldByName("SazbaDPH"), ds.FieldByName("DPH"));
}

bool TDM_StockChange::SupplyHasLevy() const { return T_Master->FieldByName("SPDOddel").AsBoolean(); }

void TDM_StockChange::SetPriceFromType(bool typeChanged)
{
    TTableCopy& t = *T_Master;
    const QString type = t.FieldByName("CenaOzn").AsString();
    if (type.isEmpty()) return;
    // The VAT rate is replaced only when the price type changed. When just the supply changed, the
    // rate in the document stays and only the unit price is fetched again. Without a price type
    // nothing is touched.
    if (typeChanged) t.FieldByName("SazbaDPH").SetAsInteger(Supply->GetPriceTypeVAT(type));
    if (!t.FieldByName("ZasID").IsNull())
        t.FieldByName("CenaJedn").SetAsCurrency(
            Supply->GetUnitPrice(t.FieldByName("ZasID").AsInteger(), t.FieldByName("ZasVytvoreno").AsInteger(), type));
}

// Quantity times unit price in whole money units, ties to even.
void TDM_StockChange::ComputePrice()
{
    // Must come before the fields are read, so the calculation works on the updated record.
    UpdateMasterRecord();
    TTableCopy& t = *T_Master;
    // With one of these missing the price keeps its present value; it is not cleared.
    for (const char* f : {"CenaOzn", "Mnozstvi", "ZasID", "CenaJedn"})
        if (t.FieldByName(f).IsNull()) return;
    // The quantity is rounded to two places before multiplying, which can change the result: 1.004
    // becomes 1.00, and at a unit price of 200 the price is 200, while the unrounded quantity
    // would give 200.8 and so 201.
    const Currency quantity = Currency::FromDouble(t.FieldByName("Mnozstvi").AsFloat()).Round(2);
    t.FieldByName("Cena").SetAsCurrency((quantity * t.FieldByName("CenaJedn").AsCurrency()).Round(0));
}

void TDM_StockChange::SetLevyDefaults()
{
    // Reads the supply through the lookup field, so the supply must be in the record first. Both
    // flags are overwritten, including a choice made earlier.
    const bool levy = SupplyHasLevy();
    T_Master->FieldByName("ZasSPD").SetAsBoolean(levy);
    T_Master->FieldByName("ProdejSPD").SetAsBoolean(levy);
}

void TDM_StockChange::SetDefaultPriceType()
{
    // Applies to a new document with a supply; an edited or copied one keeps its price type. Only
    // the type is set here, the rate and unit price come from SetPriceFromType.
    if (Operation != opInsert || T_Master->FieldByName("ZasID").IsNull()) return;
    const QString type = Supply->GetDefaultPriceType(T_Master->FieldByName("ZasID").AsInteger(),
                                                     T_Master->FieldByName("ZasVytvoreno").AsInteger());
    if (!type.isEmpty()) T_Master->FieldByName("CenaOzn").SetAsString(type);
}

bool TDM_StockChange::SetDefaultSupply()
{
    TTableCopy& t = *T_Master;
    if (t.FieldByName("JedID").IsNull()) return false;
    // Engine and database are passed on again before the search, so it reads where the document
    // does.
    Supplies->Engine = Engine;
    Supplies->DatabaseName = ModuleDatabaseName;
    int id = 0, created = 0;
    // False tells the caller that the supply was left as it was, either for want of a register
    // place or because no default was found.
    if (!Supplies->GetDefaultSupply(t.FieldByName("JedID").AsInteger(), t.FieldByName("JedVytvoreno").AsInteger(), id, created))
        return false;
    t.FieldByName("ZasID").SetAsInteger(id);
    t.FieldByName("ZasVytvoreno").SetAsInteger(created);
    return true;
}

void TDM_StockChange::SetDefaultAccounts()
{
    TTableCopy& t = *T_Master;
    // Refreshed first, so account settings changed since the table was opened are seen.
    T_UnitInfo->Refresh();
    if (T_UnitInfo->IsEmpty()
        || !T_UnitInfo->FindKey({t.FieldByName("JedID").Value(), t.FieldByName("JedVytvoreno").Value()}))
        return;
    // Only accounts filled in for the register place are copied; an empty one does not clear what
    // the document already has.
    for (const char* f : {"KontoSpotr", "KontoKredit", "KontoDebet"})
        if (!T_UnitInfo->FieldByName(f).IsNull()) t.FieldByName(f).SetAsString(T_UnitInfo->FieldByName(f).AsString());
}

void TDM_StockChange::SetConsumptionFromDebit()
{
    TTableCopy& t = *T_Master;
    // A new or copied document always takes the debit account as its consumption account, even
    // over an existing value. In an edited one only an empty consumption account is filled.
    if (Operation == opInsert || Operation == opCopy || t.FieldByName("KontoSpotr").IsNull())
        t.FieldByName("KontoSpotr").SetValue(t.FieldByName("KontoDebet").Value());
}

// A receipt adds to its register place, an issue takes from it, a transfer takes from the
// source and adds to the target; the quantity goes into the column of the document's levy
// side. A side that fails takes back the sides already booked, so a repeated save books once.
void TDM_StockChange::BookDocument(bool reverse)
{
    const TTableCopy& t = *T_Master;
    const QString type = t.FieldByName("Typ").AsString();
    const int code = TypeCode(type);
    struct Side { const char* Unit; const char* Created; bool Add; };
    QList<Side> sides;
    // The first side is the document's own register place: a receipt (0) adds there, an issue (1)
    // and a transfer (2) take away.
    sides.append({"JedID", "JedVytvoreno", code == 0});
    if (code == 2) sides.append({"PrevJedID", "PrevJedVytvoreno", true});
    const int supply = t.FieldByName("ZasID").AsInteger();
    const int supplyCreated = t.FieldByName("ZasVytvoreno").AsInteger();
    const QString flag = t.FieldByName("Evidencni").AsString();
    // A missing flag counts as F, the value a new document starts with.
    const QChar record = flag.isEmpty() ? QLatin1Char('F') : flag.at(0);
    const bool withoutLevy = t.FieldByName("ZasSPD").AsBoolean();
    const double quantity = t.FieldByName("Mnozstvi").AsFloat();
    // Cleared before the early return, so a document without supply or quantity doesn't keep the
    // overdraw mark of an earlier one. Booking back leaves the mark alone.
    if (!reverse) OverDraw = false;
    if (t.FieldByName("ZasID").IsNull() || t.FieldByName("Mnozstvi").IsNull()) return;
    QList<Side> booked;
    try {
        for (const Side& s : sides) {
            // A side without a register place has nothing to book and is skipped.
            if (t.FieldByName(s.Unit).IsNull()) continue;
            bool over = false;
            // The comparison flips the direction when booking back: a receipt adds (true != false)
            // and is reversed by taking away (true != true), an issue the other way round.
            Supplies->BookMovement(t.FieldByName(s.Unit).AsInteger(), t.FieldByName(s.Created).AsInteger(), supply, supplyCreated,
                                   record, withoutLevy, s.Add != reverse, quantity, over);
            // Noted only after the booking succeeded, so the side that threw is not taken back
            // below.
            booked.append(s);
            if (over && !reverse) OverDraw = true;
        }
    } catch (...) {
        for (const Side& s : booked) {
            bool over = false;
            try {
                // Uses the opposite direction of the booking above. If a transfer of 5 took from
                // the source and then failed at the target, the source gets its 5 back.
                Supplies->BookMovement(t.FieldByName(s.Unit).AsInteger(), t.FieldByName(s.Created).AsInteger(), supply,
                                       supplyCreated, record, withoutLevy, s.Add == reverse, quantity, over);
            } catch (...) {
            }
        }
        // Errors while taking back are swallowed above, so the caller gets the error that started
        // it.
        throw;
    }
}

void TDM_StockChange::PostDetails()
{
    // Booking goes first; if it throws, the base class's step is not reached.
    BookDocument(false);
    TDM_Main::PostDetails();
}

void TDM_StockChange::EditRecord()
{
    TDM_Main::EditRecord();
    // Nothing is booked back unless the base class really entered the edit state.
    if (Operation != opEdit) return;
    try {
        // The old quantity is booked back now, while the record still holds it, and PostDetails
        // books the new one. An issue changed from 5 to 8 first returns 5 and then takes 8, a net
        // change of 3.
        BookDocument(true);
    } catch (...) {
        // The edit is given up along with the transaction, since going on would book the new
        // quantity on top of the old one. An error from Cancel is swallowed so that the rollback
        // still runs and the first error is passed on.
        try { T_Master->Cancel(); } catch (...) {}
        RollbackIfActive();
        throw;
    }
}

void TDM_StockChange::BeforeDelete()
{
    TDM_Main::BeforeDelete();
    // Must run while the row is still there, because BookDocument reads type, units and quantity
    // from the current record.
    BookDocument(true);
}
