/*
 * Builds the data modules for one table of units, SkJednotka.DB, whose rows form a three-level
 * tree: the shared base sets up the master, its children and its supplies for the level passed to
 * its constructor, and descendants add what their level needs. Level 1 uses the base as it is,
 * level 2 adds a lookup for the parent's name, and level 3 inherits that and adds default accounts
 * and the year-change transfers. Lookup tables have to be open before the master that reads names
 * from them, so the OpenMaster overrides open them first and the CloseMaster overrides close them
 * last. The period filter on the supplies is shared state: the grids, the defaults of new rows and
 * the delete checks depend on it. The hierarchy class at the end only composes filter texts and
 * opens no table.
 */
#include "stock/StockUnit_DM.h"
#include "stock/StockYearChange_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/NabKont_DM.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "core/u_Time.h"
#include "stock/CEStockSel_DM.h"
#include "stock/StockCommon.h"
#include "stock/StockCurrentSupply_DM.h"
#include "framework/DataUtils.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

namespace {
// A unit is identified by the pair of its number and the period it was created in, never by JedID
// alone. The order of the two names matters, because links and lookups match UnitKey and ParentKey
// field by field.
const QString UnitKey = QStringLiteral("JedID;JedVytvoreno");
const QString ParentKey = QStringLiteral("NadJedID;NadJedVytvoreno");
const QString SupplyKey = QStringLiteral("ZasID;ZasVytvoreno");

// Opens a further read-only cursor on the units table without a level filter, so it sees stocks,
// places and register places alike. The index passed in decides its use: by parent for listing
// children, by unit key for looking a name up.
TTable* UnitTable(QObject* owner, const QString& name, const QString& index)
{
    auto* t = new TTable(owner, name, QStringLiteral("SkJednotka.DB"));
    t->SetDatabaseName(QStringLiteral("data"));
    t->SetReadOnly(true);
    t->AddFields({IntegerField("JedID"), IntegerField("JedVytvoreno"), IntegerField("Uroven"), StringField("Nazev", 25),
                  DateField("DenZvdn"), DateField("DenUknc"), IntegerField("NadJedID"), IntegerField("NadJedVytvoreno"),
                  BooleanField("Hlavni")});
    t->SetIndexFieldNames(index);
    return t;
}

// Serves both the tables and the list query, whose columns carry different names for the same data
// (DenZvdn and Den_zavedeni, Hlavni and Nabizet). FindField returns null for a name the dataset
// lacks and the entry is skipped, so the fields must be added before this is called.
void LabelUnitFields(TDataSet& ds)
{
    const char* labels[][2] = {{"Nazev", "Název"}, {"DenZvdn", "Den zavedení"}, {"DenUknc", "Den ukončení"},
                               {"Den_zavedeni", "Den zavedení"}, {"Den_ukonceni", "Den ukončení"},
                               {"Hlavni", "Nabízet"}, {"Nabizet", "Nabízet"}, {"Sklad", "Sklad"},
                               {"Skladove_misto", "Skladové místo"}};
    for (const auto& l : labels)
        if (TField* f = ds.FindField(QString::fromUtf8(l[0]))) f->SetDisplayLabel(QString::fromUtf8(l[1]));
    // The key and level fields are only hidden, not removed: links, lookups and the filters still
    // read them.
    for (const char* f : {"JedID", "JedVytvoreno", "Uroven", "NadJedID", "NadJedVytvoreno"})
        if (TField* x = ds.FindField(QString::fromLatin1(f))) x->Visible = false;
    for (const auto& [f, w] : {std::pair{"Sklad", 20}, std::pair{"Skladove_misto", 20}, std::pair{"Nazev", 25},
                               std::pair{"Den_zavedeni", 12}, std::pair{"Den_ukonceni", 12}, std::pair{"DenZvdn", 12},
                               std::pair{"DenUknc", 12}, std::pair{"Nabizet", 8}, std::pair{"Hlavni", 8}})
        if (TField* x = ds.FindField(QString::fromLatin1(f))) x->SetDisplayWidth(w);
    ShowFlagsAsYesNo(ds);
}

// The list of one level: the unit with the names of its parent and grandparent.
QString ReadSQL(int level)
{
    // R is the listed unit, P its parent and S the parent of P. The tail ends with the FROM
    // clause, so the joins have to follow it directly and the level condition comes after them.
    const QString tail = QStringLiteral("R.Nazev AS Nazev, R.DenZvdn AS Den_zavedeni, R.DenUknc AS Den_ukonceni, "
                                        "R.Hlavni AS Nabizet, R.Uroven AS Uroven FROM SkJednotka R");
    // An outer join keeps a unit in the list with an empty parent name when its parent is not
    // found.
    const QString parent = QStringLiteral(" LEFT OUTER JOIN SkJednotka P ON (P.JedID = R.NadJedID AND P.JedVytvoreno = R.NadJedVytvoreno)");
    const QString grand = QStringLiteral(" LEFT OUTER JOIN SkJednotka S ON (S.JedID = P.NadJedID AND S.JedVytvoreno = P.NadJedVytvoreno)");
    const QString where = QStringLiteral(" WHERE R.Uroven = %1").arg(level);
    switch (level) {
    case 1: return QStringLiteral("SELECT R.JedID AS JedID, R.JedVytvoreno AS JedVytvoreno, ") + tail + where + QStringLiteral(" ORDER BY Nazev");
    case 2:
        return QStringLiteral("SELECT R.JedID AS JedID, R.JedVytvoreno AS JedVytvoreno, P.Nazev AS Sklad, ") + tail + parent
               + where + QStringLiteral(" ORDER BY Sklad, Nazev");
    // With three levels the stock is the grandparent, so Sklad comes from S here, while for level
    // 2 it comes from P. The same column name therefore means the stock in both lists.
    default:
        return QStringLiteral("SELECT R.JedID AS JedID, R.JedVytvoreno AS JedVytvoreno, S.Nazev AS Sklad, "
                              "P.Nazev AS Skladove_misto, ")
               + tail + parent + grand + where + QStringLiteral(" ORDER BY Sklad, Skladove_misto, Nazev");
    }
}
} // namespace

// Level is set in the initialiser list because LevelFilter and the list query read it in the body.
// T_Supply is created before T_SupplyOnStock, whose lookup fields take it as their source.
TDM_StockUnit::TDM_StockUnit(QObject* owner, int level) : TDM_Extend(owner), Level(level)
{
    T_Supply = new TTable(this, QStringLiteral("T_Supply"), QStringLiteral("SkZasoba.DB"));
    T_Supply->SetDatabaseName(QStringLiteral("data"));
    T_Supply->SetReadOnly(true);
    T_Supply->AddFields({IntegerField("ZasID"), IntegerField("ZasVytvoreno"), StringField("Nazev", 25),
                         StringField("Jednotka", 5), BooleanField("SPDOddel")});
    T_Supply->SetIndexFieldNames(SupplyKey);

    T_Master->SetTableName(QStringLiteral("SkJednotka.DB"));
    T_Master->AddFields({IntegerField("JedID"), IntegerField("JedVytvoreno"), IntegerField("Uroven", true),
                         StringField("Nazev", 25, true), DateField("DenZvdn"), DateField("DenUknc"),
                         IntegerField("NadJedID"), IntegerField("NadJedVytvoreno"), BooleanField("Hlavni")});
    T_Master->SetIndexFieldNames(UnitKey);
    // All levels share the table, so this filter is what makes the module one level's: for level 2
    // it reads "Uroven = 2". New records get the same Uroven value and so stay visible.
    T_Master->SetFilter(LevelFilter());
    T_Master->SetFiltered(true);
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecordUnit(ds); };
    // partly typed dates completed from the working date
    for (const char* f : {"DenZvdn", "DenUknc"})
        T_Master->FieldByName(f).OnSetText = [this](TField& field, const QString& text) { DateFieldSetText(field, text); };
    LabelUnitFields(*T_Master);

    // The index starts with the parent pair, to which the master's UnitKey is matched in order;
    // Nazev then sorts the children. For a current unit with JedID 7 and JedVytvoreno 2 it shows
    // the rows with NadJedID 7 and NadJedVytvoreno 2.
    T_SlaveStockUnit = UnitTable(this, QStringLiteral("T_SlaveStockUnit"), ParentKey + QStringLiteral(";Nazev"));
    T_SlaveStockUnit->SetMasterSource(DS_Master);
    T_SlaveStockUnit->SetMasterFields(UnitKey);
    LabelUnitFields(*T_SlaveStockUnit);
    DS_SlaveStockUnit = new TDataSource(this, T_SlaveStockUnit);
    DS_SlaveStockUnit->setObjectName(QStringLiteral("DS_SlaveStockUnit"));
    DS_SlaveStockUnit->AutoEdit = false;

    T_SupplyOnStock = new TTableCopy(this, QStringLiteral("T_SupplyOnStock"), QStringLiteral("SkZasNaSk.DB"));
    T_SupplyOnStock->SetDatabaseName(QStringLiteral("data"));
    T_SupplyOnStock->AddFields({IntegerField("JedID", true), IntegerField("JedVytvoreno", true), IntegerField("ZasID", true),
                                IntegerField("ZasVytvoreno", true), StringField("Obdobi", 1, true),
                                StringField("Evidencni", 1, true), BCDField("StavSeSPD"), BCDField("StavBezSPD"),
                                BooleanField("Hlavni")});
    // The supply's name and its SPDOddel flag are not stored in the row; they are looked up in
    // T_Supply by the supply's own two-part key, so T_Supply must be open for them to show.
    T_SupplyOnStock->AddLookupField(TFieldType::String, QStringLiteral("Nazev"), 25, T_Supply, SupplyKey, SupplyKey,
                                    QStringLiteral("Nazev"));
    T_SupplyOnStock->AddLookupField(TFieldType::Boolean, QStringLiteral("SPDOddel"), 0, T_Supply, SupplyKey, SupplyKey,
                                    QStringLiteral("SPDOddel"));
    // The first two index fields carry the link to the current unit. The rest order its rows by
    // supply, period kind and the Evidencni mark, so one supply may have several rows that differ
    // only in the last two.
    T_SupplyOnStock->SetIndexFieldNames(UnitKey + QStringLiteral(";ZasID;ZasVytvoreno;Obdobi;Evidencni"));
    T_SupplyOnStock->SetMasterSource(DS_Master);
    T_SupplyOnStock->SetMasterFields(UnitKey);
    // The lambda calls a virtual method, so a new row in a register place goes through the
    // override, which sets another period kind.
    T_SupplyOnStock->OnNewRecord = [this](TDataSet& ds) { T_SupplyOnStockNewRecord(ds); };
    {
        TTableCopy& t = *T_SupplyOnStock;
        for (const char* f : {"JedID", "JedVytvoreno", "ZasID", "ZasVytvoreno"}) t.FieldByName(f).Visible = false;
        const char* labels[][2] = {{"Nazev", "Název"}, {"Obdobi", "Období"}, {"Evidencni", "Evid. poč. - mimo SpD"},
                                   {"StavSeSPD", "Stav se SPD"}, {"StavBezSPD", "Stav bez SPD"}, {"Hlavni", "Nabízet"},
                                   {"SPDOddel", "Evidence SPD"}};
        for (const auto& l : labels) t.FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
        for (const char* f : {"StavSeSPD", "StavBezSPD"}) t.FieldByName(f).DisplayFormat = QStringLiteral("#,##0.00");
        // Evidencni is a one-character string field holding "T" or "F", not a Boolean one, so it
        // gets its own text handler.
        t.FieldByName("Evidencni").OnGetText = StockYesNoText;
        t.FieldByName("Obdobi").Visible = false; // the grids show one period kind at a time
        for (const auto& [f, w] : {std::pair{"Nazev", 24}, std::pair{"Evidencni", 12}, std::pair{"StavSeSPD", 12},
                                   std::pair{"StavBezSPD", 12}, std::pair{"Hlavni", 8}, std::pair{"SPDOddel", 12}})
            t.FieldByName(f).SetDisplayWidth(w);
        ShowFlagsAsYesNo(t);
    }
    DS_SupplyOnStock = new TDataSource(this, T_SupplyOnStock);
    DS_SupplyOnStock->setObjectName(QStringLiteral("DS_SupplyOnStock"));
    DS_SupplyOnStock->AutoEdit = false;

    // The fields added below must match the columns that ReadSQL returns for the level: Sklad
    // exists from level 2 on, Skladove_misto only at level 3.
    Q_Read->SetSQL(ReadSQL(level));
    Q_Read->AddFields({IntegerField("JedID"), IntegerField("JedVytvoreno")});
    if (level >= 2) Q_Read->AddFields({StringField("Sklad", 25)});
    if (level >= 3) Q_Read->AddFields({StringField("Skladove_misto", 25)});
    Q_Read->AddFields({StringField("Nazev", 25), DateField("Den_zavedeni"), DateField("Den_ukonceni"),
                       BooleanField("Nabizet"), IntegerField("Uroven")});
    // The key pair JedID and JedVytvoreno leads the select list at each level, hence two.
    Q_Read->IndFieldCount = 2;
    LabelUnitFields(*Q_Read);
}

void TDM_StockUnit::DM_FinEvCreate()
{
    DocumentPrefix.clear();
    TDM_Extend::DM_FinEvCreate();
    NumberWidth = 1;
    AccessObject = StockAccessObject;
}

QString TDM_StockUnit::LevelFilter() const { return QStringLiteral("Uroven = %1").arg(Level); }

int TDM_StockUnit::CreatedIn() const { return T_Master->FieldByName("JedVytvoreno").AsInteger(); }

// T_Supply comes before the master because the supply rows look names up in it; the children come
// last because they are linked to the master's current row. The Active checks let the method be
// called again on open tables.
void TDM_StockUnit::OpenMaster(bool enable)
{
    if (!T_Supply->Active()) OpenDataSet(*T_Supply);
    TDM_Extend::OpenMaster(enable);
    if (!T_SlaveStockUnit->Active()) OpenDataSet(*T_SlaveStockUnit);
}

// Closes in the reverse order, so that no open table loses the one it is linked to or looks up in.
void TDM_StockUnit::CloseMaster(bool disable)
{
    T_SlaveStockUnit->Close();
    TDM_Extend::CloseMaster(disable);
    T_Supply->Close();
}

// Runs the inherited defaults first and then sets the unit's own. The current period becomes the
// second half of the key, which also lets BeforeDelete of the register places tell this year's
// units from older ones.
void TDM_StockUnit::T_MasterNewRecordUnit(TDataSet& ds)
{
    T_MasterNewRecord(ds);
    T_Master->FieldByName("JedVytvoreno").SetAsInteger(CurrentPeriodNumber());
    T_Master->FieldByName("Uroven").SetAsInteger(Level);
    T_Master->FieldByName("Hlavni").SetAsBoolean(false);
}

// Fills the period kind and the Evidencni mark only where they are still null, so an override can
// set its own value first and then call this. The period kind follows the active filter, which
// keeps the new row visible: with filter "B" it becomes "B", with no filter "C".
void TDM_StockUnit::T_SupplyOnStockNewRecord(TDataSet&)
{
    TTableCopy& t = *T_SupplyOnStock;
    if (t.FieldByName("Obdobi").IsNull())
        t.FieldByName("Obdobi").SetAsString(PeriodKind.isEmpty() ? QStringLiteral("C") : PeriodKind);
    if (t.FieldByName("Evidencni").IsNull()) t.FieldByName("Evidencni").SetAsString(QStringLiteral("F"));
    t.FieldByName("Hlavni").SetAsBoolean(false);
}

// The selection module exists only for this call. It gets its source module and its table before
// PrintReport runs, which is passed an empty report name.
void TDM_StockUnit::StoreSelection(bool all)
{
    TDM_CEStockSel selection;
    selection.SetDataModule(this);
    selection.PrepareTable();
    PrintReport(selection, QString(), all, nullptr);
}

// There are three ways through. In no-question mode the date stays invalid and the full rebuild
// runs; a cancelled question returns before anything is computed; a valid date limits the
// computation and ends in a message. AskDateLimit, when set, takes the place of the built-in
// question.
void TDM_StockUnit::ActualSupply()
{
    QDate to;
    if (!NoQuestion && !(AskDateLimit ? AskDateLimit(to) : AskSupplyDateLimit(to))) return;
    TDM_StockCurrentSupply supplies;
    supplies.Engine = Engine;
    supplies.DatabaseName = ModuleDatabaseName;
    if (to.isValid()) supplies.SetDateLimit(to);
    supplies.ActualAll();
    // An invalid date means no limit. With a date the stored rows are not refreshed, because the
    // result is read from the separate dated table instead.
    if (to.isValid()) {
        ShowInfo(DatedSupplyReport(to));
        return;
    }
    // Refreshes only in browse state, so that a row being edited or inserted is left alone.
    if (T_SupplyOnStock->Active() && T_SupplyOnStock->State() == dsBrowse) T_SupplyOnStock->Refresh();
}

// Reads the table that the last dated rebuild left in Temp, so such a rebuild has to come first.
// The date passed in is used only in the text; it does not select rows. With a closed or empty
// master, or no rows for the unit, the message says there are none.
QString TDM_StockUnit::DatedSupplyReport(const QDate& date)
{
    const QString unit = T_Master->Active() ? T_Master->FieldByName(QStringLiteral("Nazev")).AsString().trimmed() : QString();
    const QString day = date.toString(QStringLiteral("d.M.yyyy"));
    QStringList lines;
    if (T_Master->Active() && !T_Master->IsEmpty()) {
        // The outer join keeps a state whose supply is not found in SkZasoba; its line then has an
        // empty name.
        engine::Cursor c = ModuleDatabase().Query(
            QStringLiteral("SELECT Z.Nazev, D.Evidencni, D.StavSeSPD, D.StavBezSPD FROM :Temp:%1 D "
                           "LEFT OUTER JOIN SkZasoba Z ON (Z.ZasID = D.ZasID AND Z.ZasVytvoreno = D.ZasVytvoreno) "
                           "WHERE D.JedID = :JedID AND D.JedVytvoreno = :JedVytvoreno ORDER BY Z.Nazev, D.Evidencni")
                .arg(TDM_StockCurrentSupply::DatedTable()),
            {{QStringLiteral("JedID"), T_Master->FieldByName(QStringLiteral("JedID")).AsInteger()},
             {QStringLiteral("JedVytvoreno"), T_Master->FieldByName(QStringLiteral("JedVytvoreno")).AsInteger()}});
        // Formats a column of the row the cursor stands on, with a null state printed as 0.00. It
        // holds the cursor by reference, so it may only be called inside the loop.
        const auto n = [&](int i) { return QString::number(c.IsNull(i) ? 0.0 : c.Value(i).toDouble(), 'f', 2); };
        while (c.Next())
            lines << Format(SDatedSupplyLine, c.Text(0).trimmed(),
                            QString::fromUtf8(c.Text(1) == QLatin1String("T") ? SDatedSupplyRecord : ""), n(2), n(3));
    }
    if (lines.isEmpty()) return Format(SDatedSuppliesNone, unit, day);
    return Format(SDatedSuppliesHead, unit, day) + QStringLiteral("\n") + lines.join(QStringLiteral("\n"));
}

// Suppresses the question for one rebuild. The guard restores the former value, not simply false,
// also when the rebuild throws, so a caller that had already set NoQuestion keeps its mode.
void TDM_StockUnit::ActualSupplyNoAsk()
{
    const bool saved = NoQuestion;
    NoQuestion = true;
    struct R { TDM_StockUnit* m; bool s; ~R() { m->NoQuestion = s; } } restore{this, saved};
    ActualSupply();
}

// Switches filtering off before changing the text, so the filter is applied once with its final
// value. Kind "B" gives "Obdobi = 'B'"; an empty kind leaves filtering off. The kind is also
// remembered as the default for new supply rows.
void TDM_StockUnit::SetSupplyPeriodFilter(const QString& kind)
{
    PeriodKind = kind;
    T_SupplyOnStock->SetFiltered(false);
    T_SupplyOnStock->SetFilter(kind.isEmpty() ? QString() : QStringLiteral("Obdobi = '%1'").arg(kind));
    T_SupplyOnStock->SetFiltered(!kind.isEmpty());
}

// A unit that still has units under it stays: they would lose their place in the hierarchy.
void TDM_StockUnit::BeforeDelete()
{
    // The children come from a second cursor on the same table, so they are refreshed before the
    // emptiness test to count units added since. The exception stops the deletion; the supply
    // filter stays cleared in either case.
    TDM_Extend::BeforeDelete();
    SetSupplyPeriodFilter(QString()); // the cascade must see every supply row of the unit
    T_SlaveStockUnit->Refresh();
    if (!T_SlaveStockUnit->IsEmpty()) throw Exception(QString::fromUtf8(SRecordReferenced));
}

void TDM_StockUnit::DeleteRecord()
{
    RefuseReferencedDelete([this] { TDM_Extend::DeleteRecord(); });
}

TDM_Stock::TDM_Stock(QObject* owner) : TDM_StockUnit(owner, 1) {}

TDM_StockPlace::TDM_StockPlace(QObject* owner) : TDM_StockPlace(owner, 2) {}

// Shared by the stock places (2) and the register places (3), both of which have a parent.
// ParentFieldName can be called here because the base constructor has already set Level.
TDM_StockPlace::TDM_StockPlace(QObject* owner, int level) : TDM_StockUnit(owner, level)
{
    // Indexed by the unit key, since the master's parent pair is looked up against it. It carries
    // no level filter, so the same table resolves stocks as well as places.
    T_StockUnitUp = UnitTable(this, QStringLiteral("T_StockUnitUp"), UnitKey);
    TField& f = T_Master->AddLookupField(TFieldType::String, ParentFieldName(), 25, T_StockUnitUp, ParentKey, UnitKey,
                                         QStringLiteral("Nazev"));
    f.SetDisplayLabel(level == 2 ? QStringLiteral("Sklad") : QStringLiteral("Skladové místo"));
}

// The name also has to fit the level in the list query: a place's parent is its stock, a register
// place's parent is a place.
QString TDM_StockPlace::ParentFieldName() const
{
    return Level == 2 ? QStringLiteral("Sklad") : QStringLiteral("Skladove_misto");
}

void TDM_StockPlace::OpenMaster(bool enable)
{
    if (!T_StockUnitUp->Active()) OpenDataSet(*T_StockUnitUp);
    TDM_StockUnit::OpenMaster(enable);
}

void TDM_StockPlace::CloseMaster(bool disable)
{
    TDM_StockUnit::CloseMaster(disable);
    T_StockUnitUp->Close();
}

// Puts the master into edit state when it is not already being edited or inserted, since fields
// cannot be set in browse state. Both halves of the parent key are written together, as one alone
// would point to another unit or to none. The record is not posted here.
void TDM_StockPlace::SetParent(int unitId, int unitCreated)
{
    if (T_Master->State() != dsEdit && T_Master->State() != dsInsert) T_Master->Edit();
    T_Master->FieldByName("NadJedID").SetAsInteger(unitId);
    T_Master->FieldByName("NadJedVytvoreno").SetAsInteger(unitCreated);
}

// Passing level 3 to the place constructor makes the inherited parent lookup Skladove_misto, which
// leaves the name Sklad free for the calculated field below.
TDM_StockRegister::TDM_StockRegister(QObject* owner) : TDM_StockPlace(owner, 3)
{
    T_Accounts = new TTable(this, QStringLiteral("T_Accounts"), QStringLiteral("KontaOzn.DB"));
    T_Accounts->SetDatabaseName(QStringLiteral("data"));
    T_Accounts->SetReadOnly(true);
    T_Accounts->AddFields({StringField("Indx", 5), StringField("Oznaceni", 20)});
    T_Accounts->SetIndexFieldNames(QStringLiteral("Indx"));

    // the stock of the place, for the list of the dialog and the cards
    T_Master->AddCalcField(TFieldType::String, QStringLiteral("Sklad"), 25).SetDisplayLabel(QStringLiteral("Sklad"));
    // Finds the stock in two steps through the same table. A register place with parent 12/3 first
    // looks up unit 12/3 and gets that unit's own parent pair, say 4/1; the second lookup returns
    // the name of unit 4/1.
    T_Master->OnCalcFields = [this](TDataSet& ds) {
        if (!T_StockUnitUp->Active()) return;
        const QVariant place = QVariantList{ds.FieldByName("NadJedID").Value(), ds.FieldByName("NadJedVytvoreno").Value()};
        const QVariant up = T_StockUnitUp->Lookup(UnitKey, place, ParentKey);
        // The first lookup yields a list only when the place was found; otherwise the stock name
        // stays empty.
        if (up.typeId() == QMetaType::QVariantList)
            ds.FieldByName("Sklad").SetValue(T_StockUnitUp->Lookup(UnitKey, up, QStringLiteral("Nazev")));
    };

    T_StockUnitInfo = new TTableCopy(this, QStringLiteral("T_StockUnitInfo"), QStringLiteral("SkJedInfo.DB"));
    T_StockUnitInfo->SetDatabaseName(QStringLiteral("data"));
    T_StockUnitInfo->setProperty("Tag", 1);
    T_StockUnitInfo->AddFields({IntegerField("JedID"), IntegerField("JedVytvoreno"), StringField("KontoSpotr", 5),
                                StringField("KontoKredit", 5), StringField("KontoDebet", 5)});
    T_StockUnitInfo->SetIndexFieldNames(UnitKey);
    // Each row holds the stored account field, the lookup field for its name and the label.
    const char* accounts[][3] = {{"KontoSpotr", "KontoSpotrNazev", "Konto spotřeby"},
                                 {"KontoKredit", "KontoKreditNazev", "Konto kreditní"},
                                 {"KontoDebet", "KontoDebetNazev", "Konto debetní"}};
    for (const auto& a : accounts) {
        TField& k = T_StockUnitInfo->FieldByName(a[0]);
        k.SetDisplayLabel(QString::fromUtf8(a[2]));
        // Typed text goes through PadAccountIndex before it is stored, because the account name is
        // then looked up by the stored value against Indx.
        k.OnSetText = [](TField& f, const QString& text) { f.SetValue(PadAccountIndex(text)); };
        T_StockUnitInfo->AddLookupField(TFieldType::String, QString::fromLatin1(a[1]), 20, T_Accounts,
                                        QString::fromLatin1(a[0]), QStringLiteral("Indx"), QStringLiteral("Oznaceni"))
            .SetDisplayLabel(QStringLiteral("Označení"));
    }
    DS_StockUnitInfo = new TDataSource(this, T_StockUnitInfo);
    DS_StockUnitInfo->setObjectName(QStringLiteral("DS_StockUnitInfo"));
    DS_StockUnitInfo->AutoEdit = false;
}

TDM_StockRegister::~TDM_StockRegister() = default;

// Creates the account module only on the first call, so a repeated call reuses it; as a child of
// this module it is destroyed with it. The engine is handed over before the module's own set-up
// runs.
void TDM_StockRegister::DM_FinEvCreate()
{
    TDM_StockPlace::DM_FinEvCreate();
    if (!AccountModule) {
        AccountModule = new TDM_NabKont(this);
        AccountModule->setObjectName(QStringLiteral("AccountModule"));
    }
    AccountModule->Engine = Engine;
    AccountModule->DM_FinEvCreate();
}

// Hands over engine and database again at each opening, so the account list follows this module to
// the database it now uses. The account module is opened with false whatever this call was given.
void TDM_StockRegister::OpenDatasets(bool enable)
{
    TDM_StockPlace::OpenDatasets(enable);
    AccountModule->Engine = Engine;
    AccountModule->ModuleDatabaseName = ModuleDatabaseName;
    AccountModule->OpenDatasets(false);
}

void TDM_StockRegister::CloseDatasets(bool disable)
{
    AccountModule->CloseDatasets(disable);
    TDM_StockPlace::CloseDatasets(disable);
}

void TDM_StockRegister::OpenMaster(bool enable)
{
    if (!T_Accounts->Active()) OpenDataSet(*T_Accounts);
    TDM_StockPlace::OpenMaster(enable);
}

void TDM_StockRegister::CloseMaster(bool disable)
{
    TDM_StockPlace::CloseMaster(disable);
    T_Accounts->Close();
}

// Sets "P" before the inherited defaults, which then find the field filled and leave it. Rows
// added to a register place are thus opening supplies even when another period kind is being
// shown.
void TDM_StockRegister::T_SupplyOnStockNewRecord(TDataSet& ds)
{
    if (T_SupplyOnStock->FieldByName("Obdobi").IsNull()) T_SupplyOnStock->FieldByName("Obdobi").SetAsString(QStringLiteral("P"));
    TDM_StockPlace::T_SupplyOnStockNewRecord(ds);
}

// The filter is cleared and the rows reread first, so that supplies of all period kinds count.
// With current period 5, a register place created in 4 that has supply rows is refused, while one
// created in 5 goes on to the inherited checks.
void TDM_StockRegister::BeforeDelete()
{
    SetSupplyPeriodFilter(QString());
    T_SupplyOnStock->Refresh();
    if (!T_SupplyOnStock->IsEmpty() && CreatedIn() < CurrentPeriodNumber())
        throw Exception(QString::fromUtf8(SStockHasSupply));
    TDM_StockPlace::BeforeDelete();
}

// Appends the default accounts of the previous year first, then carries the opening supplies with
// keep set to true.
void TDM_StockRegister::TransferDetailsToNew(const QString& sourceDatabase)
{
    SourceDatabase = sourceDatabase;
    SimpleBatchMove->Mode = batAppend;
    AppendFromSource(*T_StockUnitInfo);
    CarryOpeningSupplies(sourceDatabase, true);
}

// Only the source database is used; the table scope, parameters and period name have no effect
// here. Passing false is the one difference from the carrying done in TransferDetailsToNew.
void TDM_StockRegister::TransferOpeningStates(const QString& sourceDatabase, bool, const TInstanceParams*, const QString&)
{
    CarryOpeningSupplies(sourceDatabase, false);
}

// The balance object gets the new period, the source database and this module's database before it
// runs. The rebuild follows because the opening rows have changed, and it runs without the
// question since a chosen date would leave the stored supplies as they were.
void TDM_StockUnit::CarryOpeningSupplies(const QString& sourceDatabase, bool keep)
{
    TDM_StockSupplyBalance balance(this, CurrentPeriodNumber(), sourceDatabase);
    balance.Engine = Engine;
    balance.DatabaseName = ModuleDatabaseName;
    balance.Execute(keep);
    ActualSupplyNoAsk();
}

void TDM_StockRegister::TransferAddedToNew()
{
    // The previous year is derived from the current period's description, which therefore has to
    // be a plain year number: "2024" gives 2023.
    TDM_StockUnitTransAdded added(this, CurrentPeriodDescription().trimmed().toInt() - 1);
    added.Engine = Engine;
    added.DatabaseName = ModuleDatabaseName;
    added.Execute();
}

TStockHierarchy::TStockHierarchy(QObject* owner, int level) : QObject(owner), Level(level) {}

// Level 1 has no parent, so there the parent is ignored. For level 3 and parent 12/2 the text is
// "(Uroven = 3) and (NadJedID = 12) and (NadJedVytvoreno = 2)". An unset parent puts 0 and 0 into
// the condition; it does not widen the filter to the whole level.
QString TStockHierarchy::UnderFilter(int level, const TStockUnitRef& parent)
{
    QString f = QStringLiteral("(Uroven = %1)").arg(level);
    if (level > 1)
        f += QStringLiteral(" and (NadJedID = %1) and (NadJedVytvoreno = %2)").arg(parent.Id).arg(parent.Created);
    return f;
}

// For a register place Parent is the chosen stock here, so this offers the places of that stock;
// for a place it offers all stocks. The text is composed at each call, so it has to be fetched
// again after Parent changes.
QString TStockHierarchy::ParentLevelFilter() const { return UnderFilter(Level - 1, Parent); }
// Useful only for level 3, where it gives "(Uroven = 1)"; the lower level numbers have no
// grandparent.
QString TStockHierarchy::GrandparentLevelFilter() const { return QStringLiteral("(Uroven = %1)").arg(Level - 2); }
QString TStockHierarchy::ChildLevelFilter() const { return UnderFilter(Level + 1, Unit); }
