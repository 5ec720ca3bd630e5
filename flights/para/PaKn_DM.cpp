/*
 * Keeps parachute drops: each PaKn row is a drop, its jumpers hang on it in Para, and the accounts
 * that pay a jumper are in ParaUhr. A jumper is opened by InsertJumper, EditJumper or CopyJumper,
 * priced by PriceJumper from his part of the summed heights, and stored by PostJumper, which then
 * reprices all jumpers of the drop. FShares holds the payer shares of the one jumper being edited.
 * Posting the drop carries its prices and payers to the motor flight linked through Vysadek,
 * either in the motor book that lent its choosers or in one opened for the purpose.
 */
#include "flights/para/PaKn_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/NabPilot_DM.h"
#include "core/Databases.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/Singelton_DM.h"
#include "core/u_Time.h"
#include "core/VariableStore.h"
#include "flights/books/Kniha_DM.h"
#include "flights/books/MoKn_DM.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/para/PaPriceList_DM.h"
#include "flights/para/ParaTexts.h"
#include "flights/books/Relation_DM.h"
#include "framework/DataUtils.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "framework/YearTables.h"
#include "platform/data/DBTables.h"
#include "flights/books/FlightTimes.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"

namespace {
const char* const DropTimeFields[] = {"CasStartu", "CasPrist", "CasLetu"};

// Text of nothing but spaces counts as blank, just like null.
bool ParaBlank(const TField& f) { return f.IsNull() || f.AsString().trimmed().isEmpty(); }

// Times are stored as whole minutes and shown as text, so 90 is shown and typed as 1:30.
void ParaTimeText(TField& f)
{
    f.OnGetText = [](TField& field, QString& text, bool) {
        text = field.IsNull() ? QString() : MinutesToTimeText(int(field.AsLargeInt()));
    };
    f.OnSetText = [](TField& field, const QString& text) {
        const QString t = text.trimmed();
        // An edit left unfilled under the time mask still hands over its colon, so a lone colon
        // clears the field just as empty text does.
        if (t.isEmpty() || t == QLatin1String(":")) field.Clear();
        else field.SetAsInteger(TimeTextToMinutes(t));
    };
}

// The flight books' check of the drop's times, after one of them changed.
void CheckDropTime(TField& changed)
{
    TDataSet& drop = *changed.DataSet();
    CheckFlightTimes(changed, drop.FieldByName(QStringLiteral("CasStartu")), drop.FieldByName(QStringLiteral("CasPrist")),
                     drop.FieldByName(QStringLiteral("CasLetu")));
}
} // namespace

// Builds the datasets with their fields, labels and handlers, but opens nothing. The lookup
// datasets are still null here and are set in DM_FinEvCreate or UseMotorBookChoosers.
// CreateParaBookTables derives the PaKn and Para tables from the fields declared here, so a change
// of name, type or size also changes the tables it creates.
TDM_PaKn::TDM_PaKn(QObject* owner) : TDM_Main(owner)
{
    T_Master->SetTableName(QStringLiteral("PaKn.DB"));
    T_Master->AddFields({StringField("CisDokl", 10, true), DateField("Datum"), StringField("Imatrikulace", 5),
                         IntegerField("CasStartu"), IntegerField("CasPrist"), IntegerField("CasLetu"), SmallIntField("PocStartu"),
                         FloatField("PocMHod"), MemoField("Poznamka")});
    const char* masterLabels[][2] = {{"CisDokl", "Číslo dokladu"}, {"Datum", "Datum"}, {"Imatrikulace", "Imatrikulace"},
                                     {"CasStartu", "Čas startu"}, {"CasPrist", "Čas přist."}, {"CasLetu", "Čas letu"},
                                     {"PocStartu", "P.startů"}, {"PocMHod", "Počet Mhod"}, {"Poznamka", "Poznámka"}};
    for (const auto& l : masterLabels) T_Master->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    T_Master->SetIndexFieldNames(QStringLiteral("CisDokl"));
    for (const char* f : DropTimeFields) {
        ParaTimeText(T_Master->FieldByName(f));
        // a handed-over motor flight's times were checked by its book
        T_Master->FieldByName(f).OnChange = [this](TField& changed) {
            if (!MotorFlight) CheckDropTime(changed);
        };
    }
    T_Master->FieldByName("Datum").EditMask = QStringLiteral("!99/99/9999;1; ");
    T_Master->FieldByName("Datum").OnSetText = [this](TField& field, const QString& text) {
        if (text.trimmed().isEmpty()) field.Clear();
        else DateFieldSetText(field, text);
    };
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecordDrop(ds); };
    MasterDateField = &T_Master->FieldByName("Datum");

    T_Para = new TTableCopy(this, QStringLiteral("T_Para"), QStringLiteral("Para.DB"));
    T_Para->SetDatabaseName(QStringLiteral("data"));
    // Doklad and RecID together identify a jumper; the payer rows in ParaUhr refer to him by the
    // same pair. Koef is stored with the row, while the minutes, starts and motor hours are
    // calculated from it.
    T_Para->AddFields({StringField("Doklad", 10), AutoIncField("RecID"), StringField("Indx", 5), StringField("Ukol", 20),
                       SmallIntField("Vyska"), FloatField("Koef"), StringField("Cenik", 15), StringField("Sazba", 1),
                       CurrencyField("SazLetH"), CurrencyField("SazStart"), CurrencyField("SazMotH"), SmallIntField("SazbaDPH"),
                       CurrencyField("Cena"), BooleanField("VDanDokl"), BooleanField("Fakturace"), StringField("CisFakt", 10),
                       CurrencyField("ZaSesk"), StringField("IndxZaSesk", 5), MemoField("Poznamka")});
    // The three lookups only show names for codes stored in the row: the jumper, the receiver of
    // the jump fee and the rate.
    T_Para->AddLookupField(TFieldType::String, QStringLiteral("IndxOzn"), 20, nullptr, QStringLiteral("Indx"),
                           QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    T_Para->AddLookupField(TFieldType::String, QStringLiteral("IndxZaSeskOzn"), 20, nullptr, QStringLiteral("IndxZaSesk"),
                           QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    T_Para->AddLookupField(TFieldType::String, QStringLiteral("SazNazev"), 15, nullptr, QStringLiteral("Sazba"),
                           QStringLiteral("Oznaceni"), QStringLiteral("Nazev"));
    T_Para->AddCalcField(TFieldType::Float, QStringLiteral("PocMinut"));
    T_Para->AddCalcField(TFieldType::Float, QStringLiteral("PocStartu"));
    T_Para->AddCalcField(TFieldType::Float, QStringLiteral("PocMHod"));
    const char* paraLabels[][2] = {{"Indx", "Parašutista"}, {"IndxOzn", "Jméno"}, {"Ukol", "Úkol"}, {"Vyska", "Výška seskoku"},
                                   {"Koef", "Koef"}, {"Cenik", "Ceník seskoků"}, {"Sazba", "Sazba"}, {"SazLetH", "Za let. hod."},
                                   {"SazStart", "Za start"}, {"SazMotH", "Za moto hod."}, {"SazbaDPH", "Sazba DPH"},
                                   {"Cena", "Cena seskoku"}, {"VDanDokl", "Vn. daň. dokl."}, {"Fakturace", "Fakturace"},
                                   {"CisFakt", "Číslo faktury"}, {"ZaSesk", "Za seskok"}, {"IndxZaSesk", "Příjemce za seskok"},
                                   {"Poznamka", "Poznámka"}, {"PocMinut", "Poč. minut letu"}, {"SazNazev", "Název sazby"}};
    for (const auto& l : paraLabels) T_Para->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* name : {"Doklad", "RecID", "Poznamka", "PocStartu", "PocMHod", "IndxZaSeskOzn"})
        T_Para->FieldByName(name).Visible = false;
    for (const char* name : {"SazLetH", "SazStart", "SazMotH", "Cena", "ZaSesk"})
        T_Para->FieldByName(name).DisplayFormat = QStringLiteral("#,##0.00");
    T_Para->FieldByName("PocMinut").DisplayFormat = QStringLiteral("#,##0.0");
    T_Para->SetIndexFieldNames(QStringLiteral("Doklad;RecID"));
    // T_Para is a detail of the drop row: Doklad follows CisDokl, so moving in T_Master changes
    // which jumpers are listed.
    T_Para->SetMasterSource(DS_Master);
    T_Para->SetMasterFields(QStringLiteral("CisDokl"));
    T_Para->OnNewRecord = [this](TDataSet& ds) { T_ParaNewRecord(ds); };
    T_Para->OnCalcFields = [this](TDataSet& ds) { ParaCalcFields(ds); };
    // Typed accounts go through PadAccountIndex, the form in which CheckJumper also writes the
    // payers, so that equal accounts compare as equal text.
    for (const char* name : {"Indx", "IndxZaSesk"})
        T_Para->FieldByName(name).OnSetText = [](TField& field, const QString& text) { field.SetValue(PadAccountIndex(text)); };
    DS_Para = new TDataSource(this, T_Para);
    DS_Para->setObjectName(QStringLiteral("DS_Para"));
    DS_Para->AutoEdit = false;

    T_Vysadek = new TTable(this, QStringLiteral("T_Vysadek"), QStringLiteral("Vysadek.DB"));
    T_Vysadek->SetDatabaseName(QStringLiteral("data"));
    T_Vysadek->AddFields({StringField("CisDoklMoKn", 10), StringField("CisDoklPaKn", 10)});
    // The drop's number comes first in this index because the link table is read here from the
    // drop's side, with CisDokl as the master field.
    T_Vysadek->SetIndexFieldNames(QStringLiteral("CisDoklPaKn;CisDoklMoKn"));
    T_Vysadek->SetMasterSource(DS_Master);
    T_Vysadek->SetMasterFields(QStringLiteral("CisDokl"));
    // This dataset only shows the link; DeleteRecordAction removes links through TDM_Vysadek
    // instead.
    T_Vysadek->SetReadOnly(true);
    DS_Vysadek = new TDataSource(this, T_Vysadek);
    DS_Vysadek->AutoEdit = false;

    // repeated values of the user
    auto* store = new TVariableStoreReg(this);
    store->SetRootKey(TVariableStoreReg::rkHKEY_CURRENT_USER);
    store->SetKeyName(QString::fromLatin1(ProductKey) + QStringLiteral("\\Options\\Para"));
    store->SetCanCreate(true);
    T_Master->RepeatValFields().Add(QStringLiteral("Imatrikulace"));
    T_Master->RepeatValStore = store;
    // These values of the last posted jumper are offered again for the next one. Drop and jumper
    // share one store under the user's registry key.
    for (const char* name : {"IndxZaSesk", "Ukol", "Vyska"}) T_Para->RepeatValFields().Add(QString::fromLatin1(name));
    T_Para->RepeatValStore = store;

    // The outer join keeps drops that have no motor flight. Jumpers are counted and summed in
    // subqueries rather than by another join, so that the row count does not grow with them; for a
    // drop without jumpers the count is 0 and the sum is null.
    Q_Read->SetSQL(QStringLiteral(
        "SELECT PaKn.CisDokl AS CisDokl, PaKn.Datum AS Datum, PaKn.Imatrikulace AS Imatrikulace, "
        "PaKn.CasStartu AS CasStartu, PaKn.CasPrist AS CasPrist, PaKn.CasLetu AS CasLetu, PaKn.PocStartu AS PocStartu, "
        "PaKn.PocMHod AS PocMHod, Vysadek.CisDoklMoKn AS CisDoklMoKn, "
        "(SELECT COUNT(*) FROM Para P WHERE P.Doklad = PaKn.CisDokl) AS PocetPara, "
        "(SELECT SUM(P.Cena) FROM Para P WHERE P.Doklad = PaKn.CisDokl) AS Cena\n"
        "FROM PaKn LEFT OUTER JOIN Vysadek ON (Vysadek.CisDoklPaKn = PaKn.CisDokl)\n"
        "ORDER BY PaKn.CisDokl"));
    Q_Read->AddFields({StringField("CisDokl", 10), DateField("Datum"), StringField("Imatrikulace", 5), IntegerField("CasStartu"),
                       IntegerField("CasPrist"), IntegerField("CasLetu"), IntegerField("PocStartu"), FloatField("PocMHod"),
                       StringField("CisDoklMoKn", 10), IntegerField("PocetPara"), CurrencyField("Cena")});
    const char* readLabels[][2] = {{"CisDokl", "Číslo dokladu"}, {"Datum", "Datum"}, {"Imatrikulace", "Imatrikulace"},
                                   {"CasStartu", "Čas startu"}, {"CasPrist", "Čas přist."}, {"CasLetu", "Čas letu"},
                                   {"PocStartu", "Počet startů"}, {"PocMHod", "Počet Mhod"},
                                   {"CisDoklMoKn", "Číslo dokladu letu"}, {"PocetPara", "Parašutistů"}, {"Cena", "Cena"}};
    for (const auto& l : readLabels) Q_Read->FieldByName(l[0]).SetDisplayLabel(QString::fromUtf8(l[1]));
    for (const char* f : DropTimeFields) ParaTimeText(Q_Read->FieldByName(f));
    Q_Read->FieldByName("Cena").DisplayFormat = QStringLiteral("#,##0.00");
    ReadDateField = &Q_Read->FieldByName("Datum");
}

TDM_PaKn::~TDM_PaKn()
{
    // No exception may leave a destructor, so errors of closing are swallowed here.
    try {
        TDM_Read::CloseRead(false);
        TDM_PaKn::CloseMaster(false);
    } catch (...) {
    }
    // This stands outside the try block, so the price list is released even when closing the
    // datasets failed.
    ReleasePriceList(PriceList, PriceListDatabase);
}

void TDM_PaKn::DM_FinEvCreate()
{
    // Ltd is already set when UseMotorBookChoosers ran before this method; then the motor book's
    // choosers are used and none are created. Called the other way round, a pair of choosers would
    // be built first and then replaced.
    if (!Ltd) {
        Ltd = new TDM_NabLtd(this);
        Ltd->Engine = Engine;
        Ltd->ModuleDatabaseName = ModuleDatabaseName;
        Ltd->DM_FinEvCreate();
        Ltd->SetBook(QStringLiteral("M"));
        OwnPilots = new TDM_NabPilot(this);
        OwnPilots->Engine = Engine;
        OwnPilots->ModuleDatabaseName = ModuleDatabaseName;
        OwnPilots->DM_FinEvCreate();
        Pilots = OwnPilots;
    }
    for (const char* name : {"IndxOzn", "IndxZaSeskOzn"}) T_Para->FieldByName(name).LookupDataSet = Pilots->T_Master;
    T_Para->FieldByName("SazNazev").LookupDataSet = Ltd->T_TypySaz;
    TDM_Main::DM_FinEvCreate();
    NumberWidth = 4;
    DocumentPrefix = QStringLiteral("PA");
    AccessObject = 5;
    // With this mask an untouched time edit yields a colon, which the OnSetText handler of
    // ParaTimeText treats as empty.
    for (const char* f : DropTimeFields) T_Master->FieldByName(f).EditMask = QStringLiteral("!99:99;1;_");
}

// Lets the module work with the aircraft and pilot choosers of an open motor book. The lookups are
// set again here, because they may already point to the module's own choosers.
void TDM_PaKn::UseMotorBookChoosers(TDM_Kniha* motor)
{
    Motor = motor;
    // A null motor book clears only Motor; the choosers and lookups stay as they were.
    if (!motor) return;
    Ltd = motor->AircraftChooser();
    Pilots = motor->PilotChooser();
    for (const char* name : {"IndxOzn", "IndxZaSeskOzn"}) T_Para->FieldByName(name).LookupDataSet = Pilots->T_Master;
    T_Para->FieldByName("SazNazev").LookupDataSet = Ltd->T_TypySaz;
}

void TDM_PaKn::OpenDatasets(bool enable)
{
    // The aircraft chooser is opened before the drop's datasets, whose rate name lookup reads it.
    // A shared chooser belongs to the motor book and is neither opened nor closed here.
    if (!IsShared()) Ltd->OpenDatasets(false);
    TDM_Main::OpenDatasets(enable);
}

void TDM_PaKn::CloseDatasets(bool disable)
{
    TDM_Main::CloseDatasets(disable);
    // Closed in the reverse order of opening, after the datasets whose lookups use it.
    if (!IsShared()) Ltd->CloseDatasets(false);
}

void TDM_PaKn::OpenMaster(bool enable)
{
    // Both choosers must be open before the jumpers are read, since the lookup fields take names
    // and rate titles from them.
    if (!IsShared()) {
        Ltd->OpenMaster(false);
        Pilots->OpenMaster(false);
    }
    TDM_Main::OpenMaster(enable);
}

void TDM_PaKn::OpenDetails(bool enable)
{
    TDM_Main::OpenDetails(enable);
    // A year's database may have no Vysadek table; the link dataset then stays closed and
    // GetMotorFlight answers with an empty number.
    if (!T_Vysadek->Active() && ModuleDatabase().TableExists(QStringLiteral("Vysadek"))) OpenDataSet(*T_Vysadek);
}

void TDM_PaKn::CloseDetails(bool disable)
{
    T_Vysadek->Close();
    TDM_Main::CloseDetails(disable);
}

TDM_PaPriceList* TDM_PaKn::GetPriceList()
{
    // The price list module is created on first need and kept until the destructor, so drops
    // priced by aircraft rates alone never open it.
    if (!PriceList) {
        PriceList = NewPriceListModule(Engine, ModuleDatabaseName, PriceListDatabase);
        // Gives the price list module a way to ask this book for a document that names a given
        // list; the question is answered from the Cenik use in Para by DocumentNamingPriceList.
        PriceList->AddNameHolder(this, [this](const QString& name) { return DocumentNamingPriceList(name); });
    }
    return PriceList;
}

QString TDM_PaKn::DocumentNamingPriceList(const QString& name)
{
    return OpenDocumentNaming(*this, *T_Para, QStringLiteral("Para"), name);
}

// ---------------------------------------------------------------------------------------
// Drop

void TDM_PaKn::T_MasterNewRecordDrop(TDataSet& ds)
{
    TDM_Main::T_MasterNewRecord(ds);
    if (!IsShared()) T_Master->FieldByName("Datum").SetAsDateTime(QDateTime(GetWorkingDate(), QTime()));
    // One start is the smallest number CheckDropFields accepts, so a new drop is valid in this
    // respect from the beginning.
    T_Master->FieldByName("PocStartu").SetAsInteger(1);
}

void TDM_PaKn::InsertRecord()
{
    // The shares belong to a jumper of the drop edited before; left in place they would be changed
    // by the pricing of the next drop's jumpers.
    FShares.reset();
    TDM_Main::InsertRecord();
}

void TDM_PaKn::EditRecord()
{
    FShares.reset();
    TDM_Main::EditRecord();
}

void TDM_PaKn::CancelRecord()
{
    FShares.reset();
    if (T_Para->State() == dsEdit || T_Para->State() == dsInsert) {
        // The open jumper row is given up before its drop. A failure here is ignored so that the
        // drop itself is still cancelled.
        try { T_Para->Cancel(); } catch (...) {}
    }
    TDM_Main::CancelRecord();
    // Ends the hand-over from the motor book; from now on changes of the drop's times are checked
    // again.
    MotorFlight.reset();
}

void TDM_PaKn::CopyRecord()
{
    // the drop row and its jumpers, each jumper with a number of its own and its payer rows
    BeginCopy();
    try {
        // The old number is read before the copy, because the jumpers and their payers are still
        // to be found under it.
        const QString oldDrop = OldKey.toString();
        T_Master->CopyRecord();
        // The new drop row is posted first so that its number stands before jumpers are stored
        // under it.
        PostInsertedMaster();
        const QString drop = T_Master->FieldByName("CisDokl").AsString();
        struct TJumper { qint64 Id; QVariantList Values; };
        QList<TJumper> source;
        QStringList names;
        // RecID is left out because the table numbers the copies itself, and Doklad because it
        // takes the new drop's number.
        for (int i = 0; i < T_Para->DataFieldCount(); ++i)
            if (TField* f = T_Para->DataField(i); f->FieldName() != QLatin1String("RecID") && f->FieldName() != QLatin1String("Doklad"))
                names << f->FieldName();
        {
            // The jumpers are read into memory before the first insert, so the loop that writes to
            // Para does not run over a cursor reading the same table.
            engine::Cursor c = ModuleDatabase().Query(
                QStringLiteral("SELECT RecID, %1 FROM Para WHERE Doklad = :D ORDER BY RecID").arg(names.join(QStringLiteral(", "))),
                {{QStringLiteral("D"), oldDrop}});
            while (c.Next()) {
                TJumper j{c.Int(0), {}};
                // Column 0 is RecID, so the value of names[i] stands in column i + 1.
                for (int i = 0; i < names.size(); ++i) j.Values << c.Value(i + 1);
                source << j;
            }
        }
        for (const TJumper& j : source) {
            QStringList fields = names;
            QVariantList values = j.Values;
            fields.prepend(QStringLiteral("Doklad"));
            values.prepend(drop);
            // The row goes straight into the table, past T_Para and its new record handler. The
            // number the table gave it is needed at once, as the key of the payer rows.
            const qint64 id = ModuleDatabase().InsertRow(QStringLiteral("Para"), fields, values).AutoInc;
            TBPayments shares;
            shares.LoadFromTable(ModuleDatabase(), oldDrop, j.Id);
            // Both lists got Doklad put in front, so a position found in fields also fits values.
            const int jumperAt = int(fields.indexOf(QStringLiteral("Indx")));
            shares.SaveToTable(ModuleDatabase(), drop, id, values.value(jumperAt).toString().trimmed());
            Q_UNUSED(shares);
        }
        // The rows were inserted behind the dataset's back, so it has to read them again.
        T_Para->Refresh();
        AfterCopy();
    } catch (...) {
        try { T_Master->Cancel(); } catch (...) {}
        RollbackIfActive();
        throw;
    }
}

// Takes over the data of a motor flight into the drop row. While MotorFlight is set, the time
// checks are skipped and a new drop proposes the flight's payer as the pilot payer; AfterPost and
// CancelRecord clear it.
void TDM_PaKn::SetMotorFlight(const TFlightBasic& flight)
{
    // Set before WriteToDataSet, since the OnChange handlers of the time fields look at it.
    // Otherwise each time would be checked against others that are not written yet.
    MotorFlight = std::make_unique<TFlightBasic>(flight);
    // The copy must not write through the dataset of the flight it was made from; its target is
    // the drop row.
    MotorFlight->Source = nullptr;
    MotorFlight->Target = T_Master;
    if (T_Master->State() == dsBrowse) T_Master->Edit();
    MotorFlight->WriteToDataSet();
}

// Gives the number of the linked motor flight, or an empty string when the drop has no number yet,
// there is no link table or no link is stored.
QString TDM_PaKn::GetMotorFlight()
{
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    if (number.isEmpty() || !ModuleDatabase().TableExists(QStringLiteral("Vysadek"))) return {};
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT CisDoklMoKn FROM Vysadek WHERE CisDoklPaKn = :D"),
                                              {{QStringLiteral("D"), number}});
    return c.Next() && !c.IsNull(0) ? c.Text(0).trimmed() : QString();
}

void TDM_PaKn::DeleteMotorFlight(const QString& number)
{
    TDM_Mokn m;
    m.Engine = Engine;
    m.ModuleDatabaseName = ModuleDatabaseName;
    m.DM_FinEvCreate();
    m.UseTransactions = false;
    m.OpenMaster(false);
    m.DeleteByKey(number);
}

void TDM_PaKn::PostDetails()
{
    const QString drop = T_Master->FieldByName("CisDokl").AsString();
    // Counts the stored rows, so a jumper still being entered does not count until PostJumper has
    // run.
    engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT COUNT(*) FROM Para WHERE Doklad = :D"),
                                              {{QStringLiteral("D"), drop}});
    if (!c.Next() || c.Int(0) == 0) throw Exception(QString::fromUtf8(SParaNoJumper));
    // In the shared case the flight row is only filled in here; posting it is left to the motor
    // book that has it open.
    if (IsShared()) {
        WriteMotorFlight();
        return;
    }
    // edited from the parachute window: its carrying flight follows as from the motor book
    const QString flight = GetMotorFlight();
    if (flight.isEmpty()) return;
    TDM_Mokn motor;
    motor.Engine = Engine;
    motor.ModuleDatabaseName = ModuleDatabaseName;
    motor.DM_FinEvCreate();
    // The motor book starts no transaction of its own, so the flight is written as part of the
    // posting of the drop.
    motor.UseTransactions = false;
    motor.OpenMaster(false);
    if (!motor.FindMasterKey(flight)) throw Exception(Format(SDocumentNumberNotFound, flight));
    motor.BeforeEdit();
    motor.EditRecord();
    // WriteMotorFlight reaches the flight through Motor, which is lent the local module for this
    // call.
    Motor = &motor;
    // Clears Motor on success and on error alike. It is declared after the local motor book and so
    // runs before that is destroyed, which keeps Motor from pointing to a dead object.
    struct R { TDM_Kniha*& m; ~R() { m = nullptr; } } reset{Motor};
    try {
        WriteMotorFlight();
        motor.PostRecord();
    } catch (...) {
        // The flight's row is taken out of edit before the error goes on; a second error from the
        // cancel would hide the first one.
        try { motor.T_Master->Cancel(); } catch (...) {}
        throw;
    }
}

void TDM_PaKn::WriteMotorFlight()
{
    // the carrying flight: the jumpers' prices, paid by the accounts that pay the jumpers
    const QString drop = T_Master->FieldByName("CisDokl").AsString();
    Currency total;
    {
        engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT SUM(Cena) FROM Para WHERE Doklad = :D"),
                                                  {{QStringLiteral("D"), drop}});
        // The sum comes back as the raw integer of a currency, hence FromRaw; read as a plain
        // number it would be scaled wrongly.
        if (c.Next() && !c.IsNull(0)) total = Currency::FromRaw(c.Int(0));
    }
    TDataSet& flight = *Motor->T_Master;
    if (flight.State() == dsBrowse) flight.Edit();
    flight.FieldByName("Cena").SetAsCurrency(total);
    // The price is a sum over jumpers who each have a VAT rate of their own, so the flight carries
    // none.
    flight.FieldByName("SazbaDPH").Clear();
    // The old payments go before the new ones are inserted; without this they would stand beside
    // the new ones.
    Motor->DeleteMotorFlightPayments();
    TQuery q(nullptr, QStringLiteral("Q_DropPayers"));
    q.SetDatabaseName(QStringLiteral("data"));
    PrepareDataSet(q);
    // One payment per account, whatever shares it pays: an account with 300 as the pilot payer of
    // one jumper and 200 as another's own share gives a single row of 500.
    q.SetSQL(QStringLiteral("SELECT Indx, SUM(Cena) AS Cena FROM ParaUhr WHERE Doklad = :Doklad GROUP BY Indx ORDER BY Indx"));
    q.AddFields({StringField("Indx", 5), CurrencyField("Cena")});
    q.ParamByName(QStringLiteral("Doklad")).SetAsString(drop);
    Motor->InsertPaymentsFromQuery(q);
}

void TDM_PaKn::AfterPost()
{
    TDM_Main::AfterPost();
    T_Master->RememberRepeatValues();
    // The drop is already posted here, so a failure to store the proposed values must not be
    // reported as a failure of the posting.
    try { T_Master->SaveRepeatValues(); } catch (...) {}
    MotorFlight.reset();
}

void TDM_PaKn::T_MasterBeforeDelete(TDataSet& ds)
{
    // the payer rows hang on the jumpers: they go first
    ModuleDatabase().Exec(QStringLiteral("DELETE FROM ParaUhr WHERE Doklad = :D"),
                          {{QStringLiteral("D"), T_Master->FieldByName("CisDokl").AsString()}});
    TDM_Main::T_MasterBeforeDelete(ds);
}

void TDM_PaKn::DeleteRecordAction(bool& stop)
{
    SyncMasterToRead();
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    // The flight's number is read before the links are deleted, because GetMotorFlight finds it
    // through them.
    const QString motor = GetMotorFlight();
    TDM_Vysadek* v = AcquireSingelton<TDM_Vysadek>();
    struct R { TDM_Vysadek* v; ~R() { ReleaseSingelton(v); } } release{v};
    // While this is set, DeleteJumper does not reprice the remaining jumpers, who are about to go
    // as well. The guard below clears it on an error too.
    DeletingDrop = true;
    struct D { bool& f; ~D() { f = false; } } done{DeletingDrop};
    if (!motor.isEmpty()) v->DeleteLinksOfB(ModuleDatabase(), number);
    DeleteRecord();
    stop = false;
    if (motor.isEmpty() || !OnDeleteLinked) return;
    // The linked flight is deleted only if the handler sets this to true; without a handler, or
    // without an answer, it stays.
    bool confirm = false;
    OnDeleteLinked(5, motor, confirm);
    if (confirm) DeleteMotorFlight(motor);
}

// ---------------------------------------------------------------------------------------
// Jumpers

qint64 TDM_PaKn::CurrentJumperId() const
{
    const TField& id = T_Para->FieldByName("RecID");
    return id.IsNull() ? -1 : id.AsLargeInt();
}

void TDM_PaKn::T_ParaNewRecord(TDataSet&)
{
    // The jumper takes the number of the current drop, which InsertJumper and CopyJumper have
    // stored before they append.
    T_Para->FieldByName("Doklad").SetAsString(T_Master->FieldByName("CisDokl").AsString());
    T_Para->FieldByName("Koef").SetAsFloat(0);
    // a height never remembered comes back from the store as 0
    if (!T_Para->FieldByName("Vyska").IsNull() && T_Para->FieldByName("Vyska").AsInteger() == 0) T_Para->FieldByName("Vyska").Clear();
    // Values already set are kept; only null becomes false, so that the later comparison with the
    // advance flag has a definite value.
    for (const char* name : {"Fakturace", "VDanDokl"})
        if (T_Para->FieldByName(name).IsNull()) T_Para->FieldByName(name).SetAsBoolean(false);
}

// Shows the jumper's part of the flight. With a Koef of 0.25, a flight of 40 minutes with one
// start gives him 10 minutes and 0.25 of a start.
void TDM_PaKn::ParaCalcFields(TDataSet&)
{
    const double koef = T_Para->FieldByName("Koef").AsFloat();
    T_Para->FieldByName("PocMinut").SetAsFloat(T_Master->FieldByName("CasLetu").AsFloat() * koef);
    T_Para->FieldByName("PocStartu").SetAsFloat(T_Master->FieldByName("PocStartu").AsFloat() * koef);
    T_Para->FieldByName("PocMHod").SetAsFloat(T_Master->FieldByName("PocMHod").AsFloat() * koef);
}

int TDM_PaKn::TotalHeight()
{
    // RepriceJumpers sets this for the length of its loop, which saves a query per jumper; a
    // negative value means it is not in use.
    if (RepriceTotal >= 0) return RepriceTotal;
    // The edited jumper is left out of the stored sum and added with the height now in the row.
    // With 1000 and 3000 stored and the second being changed to 4000, the total is 1000 + 4000 =
    // 5000.
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT SUM(Vyska) FROM Para WHERE Doklad = :D AND RecID <> :R"),
        {{QStringLiteral("D"), T_Master->FieldByName("CisDokl").AsString()}, {QStringLiteral("R"), CurrentJumperId()}});
    const int others = c.Next() && !c.IsNull(0) ? int(c.Int(0)) : 0;
    return others + (T_Para->FieldByName("Vyska").IsNull() ? 0 : T_Para->FieldByName("Vyska").AsInteger());
}

TBPayment& TDM_PaKn::GetShare(QChar type)
{
    // Created on demand, so callers may ask for a share without having opened a jumper through
    // InsertJumper or EditJumper.
    if (!FShares) FShares = std::make_unique<TBPayments>();
    return FShares->GetShare(type);
}

void TDM_PaKn::InsertJumper()
{
    PostInsertedMaster();
    // What was known of the previous jumper is forgotten. Otherwise LoadJumperInfo would pass on
    // his payer as the previous one of this jumper.
    Info = TJumperInfo();
    Rate = TDropRate();
    T_Para->Append();
    FShares = std::make_unique<TBPayments>();
    FShares->GetShare(TBPayments::Pilot);
    FShares->GetShare(TBPayments::Jumper);
    FShares->SetTotal(T_Para->FieldByName("Cena").AsCurrency());
    // The flight's payer is proposed for the pilot's share only while the drop itself is new; in a
    // drop opened for editing the share starts without it.
    if (IsShared() && MotorFlight && Operation == opInsert) FShares->GetShare(TBPayments::Pilot).SetAccount(MotorFlight->Payer);
}

void TDM_PaKn::EditJumper()
{
    if (T_Para->IsEmpty()) return;
    Info = TJumperInfo();
    Rate = TDropRate();
    // Read before editing starts, so that Info describes the stored jumper. When he is replaced,
    // his payer becomes PreviousPayer and ApplyJumperRate can tell a proposed payer from one
    // entered by hand.
    LoadJumperInfo();
    T_Para->Edit();
    FShares = std::make_unique<TBPayments>();
    FShares->LoadFromTable(ModuleDatabase(), T_Master->FieldByName("CisDokl").AsString(), CurrentJumperId());
    FShares->GetShare(TBPayments::Pilot);
    FShares->GetShare(TBPayments::Jumper);
    // The shares are set against the stored price, so the amounts fit the row from the start of
    // the edit.
    FShares->SetTotal(T_Para->FieldByName("Cena").AsCurrency());
}

// The copy is posted with its payer rows at once and then opened for editing, because payer rows
// can be stored only under a RecID that exists.
void TDM_PaKn::CopyJumper()
{
    if (T_Para->IsEmpty()) return;
    PostInsertedMaster();
    TBPayments shares;
    // Must come before Append, after which CurrentJumperId no longer means the jumper being
    // copied.
    shares.LoadFromTable(ModuleDatabase(), T_Master->FieldByName("CisDokl").AsString(), CurrentJumperId());
    Info = TJumperInfo();
    Rate = TDropRate();
    LoadJumperInfo();
    // The values are taken out first, as Append moves the dataset to the new row.
    QVariantList values;
    for (int i = 0; i < T_Para->DataFieldCount(); ++i) values << T_Para->DataField(i)->Value();
    T_Para->Append();
    // Only RecID is skipped, so the table gives the copy its own number. The assignment also
    // overwrites the proposed values that Append put in.
    for (int i = 0; i < T_Para->DataFieldCount(); ++i)
        if (T_Para->DataField(i)->FieldName() != QLatin1String("RecID")) T_Para->DataField(i)->SetValue(values[i]);
    // The copied jump is not on the invoice of the original.
    T_Para->FieldByName("CisFakt").Clear();
    T_Para->Post();
    shares.SaveToTable(ModuleDatabase(), T_Master->FieldByName("CisDokl").AsString(), CurrentJumperId(),
                       T_Para->FieldByName("Indx").AsString());
    T_Para->Edit();
    FShares = std::make_unique<TBPayments>();
    FShares->LoadFromTable(ModuleDatabase(), T_Master->FieldByName("CisDokl").AsString(), CurrentJumperId());
    FShares->GetShare(TBPayments::Pilot);
    FShares->GetShare(TBPayments::Jumper);
    FShares->SetTotal(T_Para->FieldByName("Cena").AsCurrency());
}

// Stores the jumper, then his payer rows, then the new prices of the whole drop. The row must be
// posted first, because a new jumper has no RecID for the payer rows before that.
void TDM_PaKn::PostJumper()
{
    if (T_Para->State() == dsEdit || T_Para->State() == dsInsert) T_Para->Post();
    if (FShares) {
        FShares->SetTotal(T_Para->FieldByName("Cena").AsCurrency());
        FShares->SaveToTable(ModuleDatabase(), T_Master->FieldByName("CisDokl").AsString(), CurrentJumperId(),
                             T_Para->FieldByName("Indx").AsString().trimmed());
    }
    // Must be released before RepriceJumpers: PriceJumper puts the price of each jumper it visits
    // into FShares when it is set.
    FShares.reset();
    T_Para->RememberRepeatValues();
    try { T_Para->SaveRepeatValues(); } catch (...) {}
    // A changed height alters the total and with it the part of each of the other jumpers, so
    // saving one row is not enough.
    RepriceJumpers();
}

void TDM_PaKn::CancelJumper()
{
    FShares.reset();
    if (T_Para->State() == dsEdit || T_Para->State() == dsInsert) T_Para->Cancel();
}

void TDM_PaKn::DeleteJumper()
{
    if (T_Para->IsEmpty()) return;
    // The payer rows refer to the jumper and are deleted while his RecID can still be read from
    // the current row.
    ModuleDatabase().Exec(QStringLiteral("DELETE FROM ParaUhr WHERE Doklad = :D AND RecId = :R"),
                          {{QStringLiteral("D"), T_Master->FieldByName("CisDokl").AsString()},
                           {QStringLiteral("R"), CurrentJumperId()}});
    T_Para->Delete();
    // The remaining jumpers now share the flight among fewer. With 1000 and 3000, removing the
    // second raises the first one's part from 0.25 to 1.
    if (!DeletingDrop) RepriceJumpers();
}

// Recomputes part, price and payer amounts of each stored jumper of the drop and returns to the
// jumper that was current. A jumper with a price list keeps his price, since the list is not read
// here.
void TDM_PaKn::RepriceJumpers()
{
    if (!T_Para->Active() || T_Para->IsEmpty()) return;
    const qint64 current = CurrentJumperId();
    const QString drop = T_Master->FieldByName("CisDokl").AsString();
    T_Para->DisableControls();
    // the stored heights do not change while the prices do
    {
        engine::Cursor c = ModuleDatabase().Query(QStringLiteral("SELECT SUM(Vyska) FROM Para WHERE Doklad = :D"),
                                                  {{QStringLiteral("D"), drop}});
        RepriceTotal = c.Next() && !c.IsNull(0) ? int(c.Int(0)) : 0;
    }
    // Restores the controls and drops the cached total even when a jumper cannot be priced; a
    // total left behind would falsify later calls of TotalHeight.
    struct E { TTableCopy* t; int& total; ~E() { t->EnableControls(); total = -1; } } enable{T_Para, RepriceTotal};
    for (T_Para->First(); !T_Para->Eof(); T_Para->Next()) {
        T_Para->Edit();
        try {
            // The rates stored in the row are used again, so repricing does not bring in rates
            // changed since then.
            PriceJumper(false);
            T_Para->Post();
        } catch (...) {
            try { T_Para->Cancel(); } catch (...) {}
            throw;
        }
        // the payer rows follow the price by their shares
        TBPayments shares;
        // The rows are loaded, set to the new price and saved back, which keeps accounts and
        // percentages while the amounts change.
        shares.LoadFromTable(ModuleDatabase(), drop, CurrentJumperId());
        shares.SetTotal(T_Para->FieldByName("Cena").AsCurrency());
        shares.SaveToTable(ModuleDatabase(), drop, CurrentJumperId(), T_Para->FieldByName("Indx").AsString().trimmed());
    }
    if (current >= 0) T_Para->Locate(QStringLiteral("RecID"), current);
}

// Moves the pilot's share from one account to another for those jumpers of the drop where the old
// account pays it; jumpers with another pilot payer are left alone.
void TDM_PaKn::ReplacePilotPayer(const QString& oldAccount, const QString& newAccount)
{
    if (oldAccount == newAccount || oldAccount.isEmpty()) return;
    engine::Database& db = ModuleDatabase();
    const QString drop = T_Master->FieldByName("CisDokl").AsString();
    QList<qint64> jumpers;
    {
        // All numbers are collected before the first change, since the loop below rewrites the
        // table this query reads.
        engine::Cursor c = db.Query(QStringLiteral("SELECT RecId FROM ParaUhr WHERE Doklad = :D AND Indx = :I AND UhrTyp = 'P'"),
                                    {{QStringLiteral("D"), drop}, {QStringLiteral("I"), oldAccount}});
        while (c.Next()) jumpers << c.Int(0);
    }
    for (qint64 id : jumpers) {
        TBPayments shares;
        shares.LoadFromTable(db, drop, id);
        if (!shares.HasShare(TBPayments::Pilot)) throw Exception(QString::fromUtf8(SParaInternalError));
        TBPayment& pilot = shares.GetShare(TBPayments::Pilot);
        // a new pilot payer who already pays the parachutist's share: one row of his (SaveToTable)
        pilot.SetAccount(newAccount);
        QString jumperAccount;
        engine::Cursor c = db.Query(QStringLiteral("SELECT Indx, Cena FROM Para WHERE Doklad = :D AND RecID = :R"),
                                    {{QStringLiteral("D"), drop}, {QStringLiteral("R"), id}});
        Currency price;
        if (c.Next()) {
            jumperAccount = c.IsNull(0) ? QString() : c.Text(0).trimmed();
            price = c.IsNull(1) ? Currency() : Currency::FromRaw(c.Int(1));
        }
        // The amounts are worked out again from the stored price before saving, so they belong to
        // the price the jumper has now.
        shares.SetTotal(price);
        shares.SaveToTable(db, drop, id, jumperAccount);
    }
}

// Reads the proposed rate, the advance flag and the payer of the jumper's account, and keeps the
// last two of the previous account. ApplyJumperRate needs both to see whether the user has changed
// a proposal.
void TDM_PaKn::LoadJumperInfo()
{
    const QString jumper = T_Para->FieldByName("Indx").AsString().trimmed();
    // The same account is not read twice, so PreviousAdvance and PreviousPayer stay as they are
    // when the jumper has not changed.
    if (Info.Read && jumper == Info.Last) return;
    QString rate, payer;
    bool advance = false;
    // The account need not have a row in Lide; rate and advance are then null and keep their
    // defaults, while LetyPlati is still read.
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT Lide.Let_Saz, Lide.Zal_Plat, KontaOzn.LetyPlati FROM KontaOzn "
                       "LEFT OUTER JOIN Lide ON (Lide.Indx = KontaOzn.Indx) WHERE KontaOzn.Indx = :I"),
        {{QStringLiteral("I"), jumper}});
    if (c.Next()) {
        if (!c.IsNull(0)) rate = c.Text(0).trimmed();
        if (!c.IsNull(1)) advance = c.Bool(1);
        if (!c.IsNull(2)) payer = c.Text(2).trimmed();
    }
    Info.ProposedRate = rate;
    Info.PreviousAdvance = Info.Advance;
    Info.Advance = advance;
    Info.PreviousPayer = Info.Payer;
    // An account without a payer of its own pays for itself.
    Info.Payer = payer.isEmpty() ? jumper : payer;
    Info.Last = jumper;
    Info.Read = true;
}

// Puts the proposals of the account into the row without overriding the user: an empty rate is
// filled, a different one is replaced only after a question.
void TDM_PaKn::ApplyJumperRate()
{
    TField& rate = T_Para->FieldByName("Sazba");
    if (!Info.ProposedRate.isEmpty()) {
        const QString current = rate.AsString().trimmed();
        if (current.isEmpty()) rate.SetAsString(Info.ProposedRate);
        else if (current != Info.ProposedRate && AskYesNo(QString::fromUtf8(SParaRateQuestion))) rate.SetAsString(Info.ProposedRate);
    }
    // Only while the drop is new, and only if the flag still has the value proposed for the
    // previous account. Invoicing is then set to the opposite of the advance flag.
    if (Operation == opInsert && T_Para->FieldByName("VDanDokl").AsBoolean() == Info.PreviousAdvance) {
        T_Para->FieldByName("VDanDokl").SetAsBoolean(Info.Advance);
        T_Para->FieldByName("Fakturace").SetAsBoolean(!Info.Advance);
    }
    TBPayment& jumper = GetShare(TBPayments::Jumper);
    // A payer entered by hand differs from the previous proposal and is kept. If A paid for
    // himself and the jumper becomes B, the payer follows to B's payer; had the user entered C, it
    // stays C.
    if (jumper.GetAccount() == Info.PreviousPayer) jumper.SetAccount(Info.Payer);
}

bool TDM_PaKn::LoadDropRate()
{
    // Cleared first, so that after a missing type or a missing aircraft rate ApplyDropRate does
    // nothing instead of applying the old rate.
    Rate.Loaded = false;
    const QString type = T_Para->FieldByName("Sazba").AsString().trimmed();
    // No rate type is not an error here, as a jumper with a price list may go without one;
    // CheckJumper demands it otherwise.
    if (type.isEmpty()) return false;
    const QString registration = T_Master->FieldByName("Imatrikulace").AsString().trimmed();
    TAircraftRate r;
    if (!Ltd->GetRate(registration, type, r))
        throw EChargeNotFound(Format(SAircraftRateMissing, registration, type));
    Rate.PerHour = r.FlightHour;
    Rate.PerStart = r.Start;
    Rate.PerMotorHour = r.EngineHour;
    Rate.Jump = r.Jump;
    Rate.Vat = r.VatRate;
    Rate.PilotShare = Ltd->GetDropPilotShare();
    Rate.Loaded = true;
    return true;
}

void TDM_PaKn::ApplyDropRate()
{
    if (!Rate.Loaded) return;
    T_Para->FieldByName("SazLetH").SetAsCurrency(Rate.PerHour);
    T_Para->FieldByName("SazStart").SetAsCurrency(Rate.PerStart);
    T_Para->FieldByName("SazMotH").SetAsCurrency(Rate.PerMotorHour);
    // With a price list the VAT rate comes from the list, in PriceJumper, and must not be
    // overwritten by the aircraft's.
    if (ParaBlank(T_Para->FieldByName("Cenik"))) T_Para->FieldByName("SazbaDPH").SetAsInteger(Rate.Vat);
    T_Para->FieldByName("ZaSesk").SetAsCurrency(Rate.Jump);
    GetShare(TBPayments::Pilot).SetPercent(Rate.PilotShare);
    // FShares may be used directly because the GetShare call above has created it if it was
    // missing.
    FShares->Complete();
}

// Sets Koef and Cena of the current jumper. Without a price list the price comes from his part of
// the flight and the rates in the row; with one it is read from the list for his height, but only
// if readList is true.
void TDM_PaKn::PriceJumper(bool readList)
{
    TField& height = T_Para->FieldByName("Vyska");
    // Starting from the present price leaves it unchanged for a jumper with a price list when the
    // list is not to be read.
    Currency price = T_Para->FieldByName("Cena").AsCurrency();
    // A jumper without a height has no part in the flight and costs nothing, with a price list
    // too.
    if (height.IsNull() || height.AsInteger() == 0) {
        T_Para->FieldByName("Koef").SetAsFloat(0);
        price = Currency();
    } else {
        const int total = TotalHeight();
        // For example 1000 of a total of 4000 gives 0.25. A total of 0 is caught before the
        // division.
        const double koef = total == 0 ? 0.0 : double(height.AsInteger()) / double(total);
        T_Para->FieldByName("Koef").SetAsFloat(koef);
        const QString list = T_Para->FieldByName("Cenik").AsString().trimmed();
        if (list.isEmpty()) {
            const double minutes = T_Master->FieldByName("CasLetu").AsFloat() * koef;
            const double starts = T_Master->FieldByName("PocStartu").AsFloat() * koef;
            const double motor = T_Master->FieldByName("PocMHod").AsFloat() * koef;
            price = ComputeJumperPrice(minutes, starts, motor, T_Para->FieldByName("SazLetH").AsCurrency(),
                                       T_Para->FieldByName("SazStart").AsCurrency(), T_Para->FieldByName("SazMotH").AsCurrency());
        } else if (readList) {
            TDM_PaPriceList* pl = GetPriceList();
            int vat = 0;
            try {
                price = pl->GetJumpPrice(list, height.AsInteger(), vat);
            } catch (const EPLPriceNotFound& e) {
                // Callers get the error type of this module, with the text of the price list's own
                // error.
                throw EPriceNotFound(e.Message());
            }
            // The list supplies the VAT rate, the pilot's share and the jump fee together with the
            // price, replacing what ApplyDropRate may have written before.
            T_Para->FieldByName("SazbaDPH").SetAsInteger(vat);
            GetShare(TBPayments::Pilot).SetPercent(pl->GetPilotShare());
            T_Para->FieldByName("ZaSesk").SetAsCurrency(pl->GetJumpFee());
        }
    }
    T_Para->FieldByName("Cena").SetAsCurrency(price);
    // The payers' amounts in an open jumper follow the price at once; outside an edit there are no
    // shares to update.
    if (FShares) FShares->SetTotal(price);
}

// The order matters: the account proposes the rate type, the type selects the aircraft's rate, and
// the price is computed from the values that rate puts in the row. A list price does not depend on
// the account, so the list is not read again.
void TDM_PaKn::JumperChanged()
{
    LoadJumperInfo();
    ApplyJumperRate();
    LoadDropRate();
    ApplyDropRate();
    PriceJumper(false);
}

// Pricing comes last and reads the list, so for a jumper with a list its pilot share and jump fee
// replace those just taken from the aircraft's rate.
void TDM_PaKn::JumperRateChanged()
{
    LoadDropRate();
    ApplyDropRate();
    PriceJumper(true);
}

void TDM_PaKn::PriceListChanged()
{
    // When the list was removed, the VAT rate it had set is replaced by that of the rate type. The
    // price then comes from the rates standing in the row.
    if (ParaBlank(T_Para->FieldByName("Cenik"))) {
        LoadDropRate();
        const QString type = T_Para->FieldByName("Sazba").AsString().trimmed();
        if (!type.isEmpty()) T_Para->FieldByName("SazbaDPH").SetAsInteger(Ltd->GetVatRate(type));
    }
    PriceJumper(true);
}

// A list price depends on the height, so the list has to be read again.
void TDM_PaKn::HeightChanged() { PriceJumper(true); }

// Only rates in the row changed; a list price does not use them and stays.
void TDM_PaKn::RateValuesChanged() { PriceJumper(false); }

// Tells whether the current jumper stands in a billing, by drop number and RecID. Without the
// billing table, or without jumpers, nothing is billed.
bool TDM_PaKn::IsBilled()
{
    if (!ModuleDatabase().TableExists(QStringLiteral("PaUcetSesk")) || T_Para->IsEmpty()) return false;
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT COUNT(*) FROM PaUcetSesk WHERE CisDoklPaKn = :D AND RecIDPaKn = :R"),
        {{QStringLiteral("D"), T_Master->FieldByName("CisDokl").AsString()}, {QStringLiteral("R"), CurrentJumperId()}});
    return c.Next() && c.Int(0) > 0;
}

// ---------------------------------------------------------------------------------------
// Checks

void TDM_PaKn::CompleteDropTimes(const QString& start, const QString& landing, const QString& duration)
{
    // CompleteTimes works on these copies and may fill in a missing text; the minute counts it
    // also returns are not needed here.
    QString s = start, l = landing, d = duration;
    int sm = 0, lm = 0, dm = 0;
    CompleteTimes(s, l, d, sm, lm, dm);
    if (T_Master->State() == dsBrowse) T_Master->Edit();
    // SetText goes through the field's own handler, which turns the text into minutes, so an empty
    // text clears the field.
    for (const auto& [name, text] : {std::pair{"CasStartu", s}, std::pair{"CasPrist", l}, std::pair{"CasLetu", d}})
        T_Master->FieldByName(name).SetText(text.trimmed());
}

void TDM_PaKn::CheckDropFields()
{
    const auto need = [this](const char* field, const char* caption) {
        if (ParaBlank(T_Master->FieldByName(field))) throw Exception(Format(SFieldRequired, QString::fromUtf8(caption)));
    };
    need("CisDokl", "Číslo dokladu");
    need("Datum", "Datum");
    need("Imatrikulace", "Imatrikulace");
    // what the change handlers refused while typing may still stand in the row
    if (!MotorFlight)
        for (const char* f : DropTimeFields) CheckDropTime(T_Master->FieldByName(f));
    const TField& duration = T_Master->FieldByName("CasLetu");
    // Needs a look of its own besides the check for blanks: a stored 0 is not blank, but a
    // jumper's minutes cannot be taken from it.
    if (duration.IsNull() || duration.AsInteger() <= 0) throw Exception(Format(SFieldRequired, QStringLiteral("Čas letu")));
    need("PocStartu", "P.startů");
    if (T_Master->FieldByName("PocStartu").AsInteger() < 1) throw Exception(Format(SFieldInvalid, QStringLiteral("P.startů")));
}

// Takes over the payers entered in the dialog and checks the jumper before he is posted. On an
// error, focus names the field the dialog should go to.
void TDM_PaKn::CheckJumper(const QString& pilotPayer, const QString& jumperPayer, QString& focus)
{
    // the parachutist's share without a payer is his own
    const QString jumper = jumperPayer.trimmed().isEmpty() ? T_Para->FieldByName("Indx").AsString().trimmed()
                                                           : PadAccountIndex(jumperPayer.trimmed());
    // The payers are written to the shares before the checks, since the check of the pilot's share
    // reads its account from there.
    GetShare(TBPayments::Jumper).SetAccount(jumper);
    GetShare(TBPayments::Pilot).SetAccount(pilotPayer.trimmed().isEmpty() ? QString() : PadAccountIndex(pilotPayer.trimmed()));
    const auto need = [&](const char* field, const char* caption) {
        if (ParaBlank(T_Para->FieldByName(field))) {
            focus = QString::fromLatin1(field);
            throw Exception(Format(SFieldRequired, QString::fromUtf8(caption)));
        }
    };
    need("Indx", "Parašutista");
    need("Vyska", "Výška seskoku");
    const bool list = !ParaBlank(T_Para->FieldByName("Cenik"));
    // The rate type is needed only without a price list, where the price is computed from the
    // aircraft's rates.
    if (!list) need("Sazba", "Sazba");
    // A jump fee needs an account to receive it; a fee of zero does not.
    if (!T_Para->FieldByName("ZaSesk").AsCurrency().IsZero()) need("IndxZaSesk", "Příjemce za seskok");
    // Someone has to pay a pilot's share above 0 percent. At 0 percent the payer may stay empty.
    if (GetShare(TBPayments::Pilot).GetAccount().isEmpty() && GetShare(TBPayments::Pilot).GetPercent() > 0) {
        focus = QStringLiteral("PodilPilot");
        throw Exception(QString::fromUtf8(SParaPilotPayerMissing));
    }
    if (!ParaBlank(T_Para->FieldByName("IndxZaSesk"))) need("Cena", "Cena seskoku");
}

// ---------------------------------------------------------------------------------------
// Tables

void CreateParaBookTables(engine::Database& year)
{
    // Used only for its field lists, from which the table definitions are made; it is neither
    // connected nor opened.
    TDM_PaKn m;
    if (!year.TableExists(QStringLiteral("PaKn"))) {
        engine::TableDef d = m.T_Master->TableDefFromFields({QStringLiteral("CisDokl")});
        d.Indexes = {engine::IndexDef{QStringLiteral("Datum"), {QStringLiteral("Datum")}},
                     engine::IndexDef{QStringLiteral("Imatrikulace"), {QStringLiteral("Imatrikulace")}}};
        year.CreateTable(d);
    }
    if (!year.TableExists(QStringLiteral("Para"))) {
        engine::TableDef d = m.T_Para->TableDefFromFields({QStringLiteral("Doklad"), QStringLiteral("RecID")});
        d.Indexes = {engine::IndexDef{QStringLiteral("Indx"), {QStringLiteral("Indx")}},
                     engine::IndexDef{QStringLiteral("CisFakt"), {QStringLiteral("CisFakt")}}};
        year.CreateTable(d);
    }
    // No dataset of this module describes ParaUhr, so its columns are written out here by hand.
    if (!year.TableExists(QStringLiteral("ParaUhr"))) {
        engine::TableDef d;
        d.Name = QStringLiteral("ParaUhr");
        const auto add = [&](const char* name, engine::FieldType type, int size = 0) {
            engine::FieldDef f;
            f.Name = QString::fromLatin1(name);
            f.Type = type;
            f.Size = size;
            d.Fields.append(f);
        };
        add("Doklad", engine::FieldType::String, 10);
        add("RecId", engine::FieldType::Integer);
        add("Indx", engine::FieldType::String, 5);
        add("ParaIndx", engine::FieldType::String, 5);
        add("Podil", engine::FieldType::Float);
        add("Cena", engine::FieldType::Currency);
        add("UhrTyp", engine::FieldType::String, 1);
        // An account can have one row per jumper. If the same account pays both the pilot's and
        // the jumper's share, the two have to be stored as one row.
        d.PrimaryKey = {QStringLiteral("Doklad"), QStringLiteral("RecId"), QStringLiteral("Indx")};
        d.Indexes = {engine::IndexDef{QStringLiteral("Indx"), {QStringLiteral("Indx")}},
                     engine::IndexDef{QStringLiteral("ParaIndx"), {QStringLiteral("ParaIndx")}}};
        year.CreateTable(d);
    }
    CreateDropLinkTable(year);
    // Runs for tables that already existed as well, so they get the same indexes and links as new
    // ones.
    AddParaBookTableRules(year);
}

void AddParaBookTableRules(engine::Database& year)
{
    using engine::IndexDef;
    using engine::LinkDef;
    // Turns a list such as Doklad;RecId into separate column names.
    const auto names = [](const char* s) { return SplitFieldNames(QString::fromLatin1(s)); };
    // The links follow the way the data hangs together: payers on the jumper, jumpers on the drop,
    // and Vysadek between the drop and the motor flight. Code that deletes a jumper or a drop
    // removes the dependent rows first.
    ApplyTableRules(
        year,
        {{"PaKn", "CisDokl", {IndexDef{"Imatrikulace", names("Imatrikulace")}},
          {LinkDef{"Seskok_z_letadla", names("Imatrikulace"), "Letadla", false}}, ClearTableChecks},
         {"Para", "Doklad;RecID",
          {IndexDef{"Indx", names("Indx")}, IndexDef{"Sazba", names("Sazba")}, IndexDef{"IndxZaSesk", names("IndxZaSesk")}},
          {LinkDef{"Je_dokladu", names("Doklad"), "PaKn", false}, LinkDef{"Konto_parasutisty", names("Indx"), "KontaOzn", false},
           LinkDef{"Konto_za_seskok", names("IndxZaSesk"), "KontaOzn", false},
           LinkDef{"Za_sazbu", names("Sazba"), "Typysaz", false}},
          ClearTableChecks},
         {"ParaUhr", "Doklad;RecId;Indx", {IndexDef{"Indx", names("Indx")}},
          {LinkDef{"Hradi_za_para", names("Doklad;RecId"), "Para", true}, LinkDef{"Hradi_konto", names("Indx"), "KontaOzn", true}},
          ClearTableChecks},
         {"Vysadek", "CisDoklMoKn;CisDoklPaKn",
          {IndexDef{"CisDoklPaKn", names("CisDoklPaKn")}, IndexDef{"OrderBA", names("CisDoklPaKn;CisDoklMoKn"), true, true}},
          {LinkDef{"Doklad_vysadku", names("CisDoklPaKn"), "PaKn", true},
           LinkDef{"Vysadek_z_letadla", names("CisDoklMoKn"), "MoKn", true}},
          ClearTableChecks}});
}

// ---------------------------------------------------------------------------------------
// The motor book's side

namespace {
// A drop module inside the motor book's transaction, on its connection and choosers.
std::unique_ptr<TDM_PaKn> DropInMotorTransaction(TDM_Mokn& motor)
{
    auto m = std::make_unique<TDM_PaKn>();
    m->Engine = motor.Engine;
    m->ModuleDatabaseName = motor.ModuleDatabaseName;
    // Must come before DM_FinEvCreate, which would otherwise create choosers of its own.
    m->UseMotorBookChoosers(&motor);
    m->DM_FinEvCreate();
    // The motor book has its transaction open already, and the drop's changes have to be kept or
    // undone together with it.
    m->UseTransactions = false;
    m->OpenMaster(false);
    return m;
}
} // namespace

// Connects the motor book to the drops through callbacks, so that saving or deleting a flight
// reaches its drop and a flight can be opened as a drop. Until this has run, these hooks are not
// set from here.
void TDM_PaKn::InstallMotorBookHooks()
{
    TDM_Mokn::DropUpdater = [](TDM_Mokn& motor, const QString& drop, const TFlightBasic& flight, bool timesChanged,
                               const QString& oldPayer) {
        std::unique_ptr<TDM_PaKn> m = DropInMotorTransaction(motor);
        m->EditByKey(drop);
        try {
            m->SetMotorFlight(flight);
            // Part of the jumpers' prices depends on the flight time, so new times mean new
            // prices. The new times are already in the drop row, written by SetMotorFlight.
            if (timesChanged) m->RepriceJumpers();
            // Follows the repricing, so the pilot's share moves to the new account with its amount
            // worked out from the new price.
            if (!oldPayer.isEmpty() && oldPayer != flight.Payer) m->ReplacePilotPayer(oldPayer, flight.Payer);
            m->PostRecord();
        } catch (...) {
            // Takes the drop out of edit and lets the first error go on to the motor book, whose
            // transaction this is.
            try { m->CancelRecord(); } catch (...) {}
            throw;
        }
    };
    TDM_Mokn::DropDeleter = [](TDM_Mokn& motor, const QString& drop) {
        std::unique_ptr<TDM_PaKn> m = DropInMotorTransaction(motor);
        m->DeleteByKey(drop);
    };
    TDM_Kniha::DropBookReceiver = [](TDM_Kniha& book, const TFlightBasic& flight) { OpenDropFromFlight(book, flight); };
}
