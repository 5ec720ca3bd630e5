/*
 * Keeps parachute receipts: one master row in PaUcet, jump rows in PaUcetSesk and fee rows in
 * PaUcetSluz, all tied together by the receipt number. CreateFromBilling opens a receipt and
 * copies jumps from the billing list, and Recalculate can price those rows again from the master's
 * choice of price list, rate type or typed rates. PostDetails writes the sum of the rows into the
 * master, and PostRecord marks the jumps in Para as invoiced. Rate names and aircraft rates come
 * from Ltd, either the book's module or an own one, so SetRateSource or DM_FinEvCreate must run
 * before the datasets are opened.
 */
#include "flights/para/PaBill_DM.h"
#include "framework/YearTables.h"
#include "core/Databases.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/u_Main.h"
#include "flights/books/FlightPrice.h"
#include "flights/books/NabLtd_DM.h"
#include "flights/para/PaKn_DM.h"
#include "flights/para/PaPriceList_DM.h"
#include "flights/para/ParaTexts.h"
#include "flights/para/u_BPayments.h"
#include "framework/DataUtils.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "framework/u_TaskManager.h"
#include "platform/data/DBTables.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"

namespace {
void BillLabels(TDataSet& t, std::initializer_list<std::pair<const char*, const char*>> labels)
{
    // Field names are plain ASCII, but the labels carry Czech letters and have to be decoded as
    // UTF-8.
    for (const auto& [name, label] : labels) t.FieldByName(QString::fromLatin1(name)).SetDisplayLabel(QString::fromUtf8(label));
}

// A field holding only spaces counts as blank just like a null one, so padding is not mistaken for
// a chosen rate or price list.
bool BillBlank(const TField& f) { return f.IsNull() || f.AsString().trimmed().isEmpty(); }

// The VAT split of a price including VAT, to hundredths.
void BillVat(TDataSet& ds, const char* gross, const char* vat, const char* net)
{
    TField& price = ds.FieldByName(QString::fromLatin1(gross));
    TField& rate = ds.FieldByName(QStringLiteral("SazbaDPH"));
    // Without a price neither result is written, so a fee row still being typed shows no VAT
    // figures.
    if (price.IsNull()) return;
    Currency v, n;
    // A missing rate is split as 0 percent.
    SplitVAT(rate.IsNull() ? 0 : rate.AsInteger(), 0, price.AsCurrency(), v, n);
    ds.FieldByName(QString::fromLatin1(vat)).SetAsCurrency(v);
    ds.FieldByName(QString::fromLatin1(net)).SetAsCurrency(n);
}
} // namespace

int ReadReducedVatRate()
{
    // A missing key, a missing value and a failed read all fall through to the one throw below, so
    // the user gets the same message whichever of them happened.
    try {
        TMainSettings settings;
        std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QStringLiteral("Options\\VATReport"), false);
        if (key && key->ValueExists(QStringLiteral("VATRateSmall"))) return key->ReadInteger(QStringLiteral("VATRateSmall"));
    } catch (const std::exception&) {
    }
    // no rate is made up: the receipts do not open without it
    throw Exception(QString::fromUtf8(SParaNoReducedVatRate));
}

TDM_PaBill::TDM_PaBill(QObject* owner) : TDM_Main(owner)
{
    T_Master->SetTableName(QStringLiteral("PaUcet.DB"));
    T_Master->AddFields({StringField("CisDokl", 10, true), DateField("Datum"), StringField("Titul", 8), StringField("Prijmeni", 20),
                         StringField("Jmeno", 12), StringField("Byd_Ul", 20), StringField("Byd_Mes", 25), StringField("PSC", 5),
                         StringField("Misto", 30), MemoField("Poznamka"), StringField("Sazba", 1), StringField("Cenik", 15),
                         DateField("ObdobiOd"), DateField("ObdobiDo"), StringField("Vystavil", 40), CurrencyField("Cena"),
                         StringField("CisPlatDokl", 10), CurrencyField("SazLetH"), CurrencyField("SazStart"),
                         CurrencyField("SazMotH"), SmallIntField("SazbaDPH"), CurrencyField("ZaSesk")});
    // The lookup has no dataset yet; SetRateSource supplies it once it is known whose rate types
    // are used.
    T_Master->AddLookupField(TFieldType::String, QStringLiteral("SazNazev"), 15, nullptr, QStringLiteral("Sazba"),
                             QStringLiteral("Oznaceni"), QStringLiteral("Nazev"));
    BillLabels(*T_Master, {{"CisDokl", "Čís. dokladu"}, {"Datum", "Datum"}, {"Titul", "Titul"}, {"Prijmeni", "Příjmení"},
                           {"Jmeno", "Jméno"}, {"Byd_Ul", "Bydliště - ulice"}, {"Byd_Mes", "Bydliště - město"}, {"PSC", "Psč"},
                           {"Misto", "Místo"}, {"Poznamka", "Poznámka"}, {"Sazba", "Sazba"}, {"Cenik", "Ceník"},
                           {"ObdobiOd", "Období od"}, {"ObdobiDo", "Období do"}, {"Vystavil", "Vystavil"}, {"Cena", "Cena"},
                           {"CisPlatDokl", "Čís. platebního dokl."}, {"SazLetH", "Za let. h."}, {"SazStart", "Za start"},
                           {"SazMotH", "Za mot. h."}, {"SazbaDPH", "Sazba DPH"}, {"ZaSesk", "Za seskok"},
                           {"SazNazev", "Název sazby"}});
    for (const char* name : {"Cena", "SazLetH", "SazStart", "SazMotH", "ZaSesk"})
        T_Master->FieldByName(name).DisplayFormat = QStringLiteral("#,##0.00");
    T_Master->SetIndexFieldNames(QStringLiteral("CisDokl"));
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecordBill(ds); };
    // Emptied text becomes null here and does not reach the date parser, so a date that was filled
    // in by default can be removed again.
    for (const char* name : {"Datum", "ObdobiOd", "ObdobiDo"})
        T_Master->FieldByName(name).OnSetText = [this](TField& field, const QString& text) {
            if (text.trimmed().isEmpty()) field.Clear();
            else DateFieldSetText(field, text);
        };
    MasterDateField = &T_Master->FieldByName("Datum");

    T_PaUcetSesk = new TTableCopy(this, QStringLiteral("T_PaUcetSesk"), QStringLiteral("PaUcetSesk.DB"));
    T_PaUcetSesk->SetDatabaseName(QStringLiteral("data"));
    T_PaUcetSesk->AddFields({StringField("Doklad", 10), IntegerField("RecID"), DateField("Datum"), StringField("Imatrikulace", 5),
                             StringField("Sazba", 1), StringField("Cenik", 15), SmallIntField("Vyska"), IntegerField("CasLetu"),
                             IntegerField("PocStartu"), FloatField("PocMHod"), FloatField("Koef"), CurrencyField("SazLetH"),
                             CurrencyField("SazStart"), CurrencyField("SazMotH"), CurrencyField("ZaSesk"),
                             SmallIntField("SazbaDPH"), FloatField("Podil"), CurrencyField("Cena"), StringField("UhrTyp", 1),
                             StringField("CisDoklPaKn", 10), IntegerField("RecIDPaKn"), StringField("ParaIndx", 5),
                             StringField("PlatceIndx", 5)});
    T_PaUcetSesk->AddLookupField(TFieldType::String, QStringLiteral("SazbaNaz"), 15, nullptr, QStringLiteral("Sazba"),
                                 QStringLiteral("Oznaceni"), QStringLiteral("Nazev"));
    for (const char* name : {"PocMinut"}) T_PaUcetSesk->AddCalcField(TFieldType::Float, QString::fromLatin1(name));
    for (const char* name : {"ZaklCena", "Celkem", "CenaBezDPH", "DPH"})
        T_PaUcetSesk->AddCalcField(TFieldType::Currency, QString::fromLatin1(name));
    BillLabels(*T_PaUcetSesk, {{"Datum", "Datum"}, {"Imatrikulace", "Imatr."}, {"Sazba", "Saz."}, {"SazbaNaz", "Název sazby"},
                               {"Cenik", "Ceník"}, {"Vyska", "Výška"}, {"PocMinut", "Poč. minut"}, {"ZaklCena", "Zákl. cena"},
                               {"ZaSesk", "Za seskok"}, {"Celkem", "Celkem"}, {"SazbaDPH", "Sazba DPH"},
                               {"CenaBezDPH", "Cena bez DPH"}, {"DPH", "DPH"}});
    // Fields outside the list, such as the keys, the rates and the link to the book, stay loaded
    // and usable from code; they are only hidden from the grid. A new field is therefore hidden
    // until its name is added.
    for (int i = 0; i < T_PaUcetSesk->FieldCount(); ++i) {
        TField* f = T_PaUcetSesk->Fields(i);
        static const QStringList shown = {"Datum", "Imatrikulace", "Sazba", "SazbaNaz", "Cenik", "Vyska", "PocMinut",
                                          "ZaklCena", "ZaSesk", "Celkem", "SazbaDPH", "CenaBezDPH"};
        f->Visible = shown.contains(f->FieldName());
        if (f->DataType() == TFieldType::Currency) f->DisplayFormat = QStringLiteral("#,##0.00");
    }
    T_PaUcetSesk->FieldByName(QStringLiteral("PocMinut")).DisplayFormat = QStringLiteral("#,##0.##");
    // Doklad comes first because the master link matches CisDokl against it; RecID then orders the
    // rows within one receipt.
    T_PaUcetSesk->SetIndexFieldNames(QStringLiteral("Doklad;RecID"));
    T_PaUcetSesk->SetMasterSource(DS_Master);
    T_PaUcetSesk->SetMasterFields(QStringLiteral("CisDokl"));
    T_PaUcetSesk->OnCalcFields = [this](TDataSet& ds) { JumpCalcFields(ds); };
    // The master must already have its number when a row is appended, since both values depend on
    // it. NextRowNumber looks at stored rows, so each row has to be posted before the next one is
    // appended.
    T_PaUcetSesk->OnNewRecord = [this](TDataSet&) {
        T_PaUcetSesk->FieldByName("Doklad").SetAsString(T_Master->FieldByName("CisDokl").AsString());
        T_PaUcetSesk->FieldByName("RecID").SetAsInteger(NextRowNumber(*T_PaUcetSesk));
    };
    DS_PaUcetSesk = new TDataSource(this, T_PaUcetSesk);
    DS_PaUcetSesk->setObjectName(QStringLiteral("DS_PaUcetSesk")); // the receipt's report bands name them
    // Typing in a bound control does not start an edit by itself; the table has to be put into
    // edit state explicitly.
    DS_PaUcetSesk->AutoEdit = false;

    T_PaUcetSluz = new TTableCopy(this, QStringLiteral("T_PaUcetSluz"), QStringLiteral("PaUcetSluz.DB"));
    T_PaUcetSluz->SetDatabaseName(QStringLiteral("data"));
    T_PaUcetSluz->AddFields({StringField("Doklad", 10), IntegerField("RecID"), StringField("Popis", 150, true),
                             CurrencyField("Cena", true), SmallIntField("SazbaDPH", true), MemoField("Poznamka")});
    // Both amounts are derived from Cena and SazbaDPH by FeeCalcFields and are not typed in.
    T_PaUcetSluz->AddCalcField(TFieldType::Currency, QStringLiteral("DPH"));
    T_PaUcetSluz->AddCalcField(TFieldType::Currency, QStringLiteral("CenaBezDPH"));
    BillLabels(*T_PaUcetSluz, {{"Popis", "Popis"}, {"Cena", "Cena vč. DPH"}, {"SazbaDPH", "Sazba DPH"},
                               {"CenaBezDPH", "Cena bez DPH"}, {"DPH", "DPH"}, {"Poznamka", "Poznámka"}});
    for (const char* name : {"Doklad", "RecID", "Poznamka"}) T_PaUcetSluz->FieldByName(name).Visible = false;
    for (const char* name : {"Cena", "DPH", "CenaBezDPH"}) T_PaUcetSluz->FieldByName(name).DisplayFormat = QStringLiteral("#,##0.00");
    T_PaUcetSluz->SetIndexFieldNames(QStringLiteral("Doklad;RecID"));
    T_PaUcetSluz->SetMasterSource(DS_Master);
    T_PaUcetSluz->SetMasterFields(QStringLiteral("CisDokl"));
    T_PaUcetSluz->OnCalcFields = [this](TDataSet& ds) { FeeCalcFields(ds); };
    T_PaUcetSluz->OnNewRecord = [this](TDataSet&) {
        T_PaUcetSluz->FieldByName("Doklad").SetAsString(T_Master->FieldByName("CisDokl").AsString());
        T_PaUcetSluz->FieldByName("RecID").SetAsInteger(NextRowNumber(*T_PaUcetSluz));
        // A new fee starts with the reduced rate that DM_FinEvCreate read; the user may change it.
        T_PaUcetSluz->FieldByName("SazbaDPH").SetAsInteger(VatRateSmall);
    };
    DS_PaUcetSluz = new TDataSource(this, T_PaUcetSluz);
    DS_PaUcetSluz->setObjectName(QStringLiteral("DS_PaUcetSluz"));
    DS_PaUcetSluz->AutoEdit = false;
    // filter conditions on the jumps and the other fees name their tables by component
    BindOwnerTables(*ScSQLA_Read, this);

    // The list is a separate query over the same table, so a saved receipt shows up in it only
    // after RefreshRead.
    Q_Read->SetSQL(QStringLiteral("SELECT CisDokl, Datum, Titul, Prijmeni, Jmeno, Byd_Mes, ObdobiOd, ObdobiDo, Cena, Vystavil, "
                                  "CisPlatDokl, Byd_Ul, PSC FROM PaUcet ORDER BY CisDokl"));
    Q_Read->AddFields({StringField("CisDokl", 10), DateField("Datum"), StringField("Titul", 8), StringField("Prijmeni", 20),
                       StringField("Jmeno", 12), StringField("Byd_Mes", 25), DateField("ObdobiOd"), DateField("ObdobiDo"),
                       CurrencyField("Cena"), StringField("Vystavil", 40), StringField("CisPlatDokl", 10),
                       StringField("Byd_Ul", 20), StringField("PSC", 5)});
    BillLabels(*Q_Read, {{"CisDokl", "Čís. dokladu"}, {"Datum", "Datum"}, {"Titul", "Titul"}, {"Prijmeni", "Příjmení"},
                         {"Jmeno", "Jméno"}, {"Byd_Mes", "Bydliště - město"}, {"ObdobiOd", "Období od"},
                         {"ObdobiDo", "Období do"}, {"Cena", "Cena"}, {"Vystavil", "Vystavil"},
                         {"CisPlatDokl", "Čís. platebního dokl."}, {"Byd_Ul", "Bydliště - ulice"}, {"PSC", "Psč"}});
    Q_Read->FieldByName("Cena").DisplayFormat = QStringLiteral("#,##0.00");
    ReadDateField = &Q_Read->FieldByName("Datum");
}

TDM_PaBill::~TDM_PaBill()
{
    // An exception must not leave a destructor, so a failure while closing is swallowed and the
    // price list is still released.
    try {
        TDM_Read::CloseRead(false);
        TDM_Main::CloseMaster(false);
    } catch (...) {
    }
    // Only the module's own price list is released; one obtained from the book stays with the
    // book.
    ReleasePriceList(OwnPriceList, PriceListDatabase);
}

void TDM_PaBill::DM_FinEvCreate()
{
    TDM_Main::DM_FinEvCreate();
    DocumentPrefix = QStringLiteral("PU");
    NumberWidth = 4;
    AccessObject = 10;
    // This throws when the rate is not set, which stops the start of the module before a receipt
    // can be opened.
    VatRateSmall = ReadReducedVatRate();
    // A book passed to SetRateSource beforehand has already set Ltd and is kept; otherwise the
    // module falls back to its own rates.
    if (!Ltd) SetRateSource(nullptr);
}

void TDM_PaBill::SetRateSource(TDM_PaKn* book)
{
    Book = book;
    if (book) {
        // The book's own rate module is shared, so receipts and book read the same rates. Opening
        // and closing it is then left to the book.
        Ltd = book->AircraftChooser();
    } else if (!OwnLtd) {
        // The own module is created once, as a child of this one. It gets the engine and database
        // name before DM_FinEvCreate so that it starts on the same data as the receipts.
        OwnLtd = new TDM_NabLtd(this);
        OwnLtd->Engine = Engine;
        OwnLtd->ModuleDatabaseName = ModuleDatabaseName;
        OwnLtd->DM_FinEvCreate();
        Ltd = OwnLtd;
    }
    // The receipt and its jump rows take the rate name from the same table, so both lookups must
    // be moved together when the source changes.
    T_Master->FieldByName("SazNazev").LookupDataSet = Ltd->T_TypySaz;
    T_PaUcetSesk->FieldByName("SazbaNaz").LookupDataSet = Ltd->T_TypySaz;
}

TDM_PaPriceList* TDM_PaBill::GetPriceList()
{
    TDM_PaPriceList* list = Book ? Book->GetPriceList() : OwnPriceList;
    // The own price list is created on first use, and later calls return the same one.
    if (!list) list = OwnPriceList = NewPriceListModule(Engine, ModuleDatabaseName, PriceListDatabase);
    // The callback lets the price list ask which open receipt uses a given name. The flag keeps
    // repeated calls from registering it again.
    if (!HoldsPriceListName) {
        list->AddNameHolder(this, [this](const QString& name) { return DocumentNamingPriceList(name); });
        HoldsPriceListName = true;
    }
    return list;
}

QString TDM_PaBill::DocumentNamingPriceList(const QString& name)
{
    // The master is checked first, straight from its field, so a choice that has not been posted
    // yet counts too. Outside a transaction the current row is merely being viewed and does not
    // count. If the master does not match, the jump rows are searched, because each row carries
    // its own Cenik.
    if (InTransaction() && T_Master->FieldByName("Cenik").AsString().trimmed() == name)
        return T_Master->FieldByName("CisDokl").AsString().trimmed();
    return OpenDocumentNaming(*this, *T_PaUcetSesk, QStringLiteral("PaUcetSesk"), name);
}

void TDM_PaBill::OpenDatasets(bool enable)
{
    // The rates are opened before the receipts because the SazNazev and SazbaNaz lookups read from
    // them. With a book, its tables are the book's business.
    if (!Book) Ltd->OpenDatasets(false);
    TDM_Main::OpenDatasets(enable);
}

void TDM_PaBill::CloseDatasets(bool disable)
{
    // Closing runs in the reverse order, so the lookups do not outlive the tables they read. Ltd
    // may still be null here if the module never got through its start.
    TDM_Main::CloseDatasets(disable);
    if (!Book && Ltd) Ltd->CloseDatasets(false);
}

void TDM_PaBill::OpenMaster(bool enable)
{
    // The same order as in OpenDatasets: the rate names must be available when the master row is
    // shown.
    if (!Book) Ltd->OpenMaster(false);
    TDM_Main::OpenMaster(enable);
}

void TDM_PaBill::T_MasterNewRecordBill(TDataSet& ds)
{
    // The base handler goes first, and the receipt's own defaults are then set on top of its
    // values.
    TDM_Main::T_MasterNewRecord(ds);
    T_Master->FieldByName("Datum").SetAsDateTime(QDateTime(GetWorkingDate(), QTime()));
    if (auto* tasks = qobject_cast<TTaskManager*>(TaskManager)) T_Master->FieldByName("Vystavil").SetAsString(tasks->GetUserName());
    // An invalid date means that the period has no bound on that side, and the field is left
    // alone.
    if (PeriodFrom.isValid()) T_Master->FieldByName("ObdobiOd").SetAsDateTime(QDateTime(PeriodFrom, QTime()));
    if (PeriodTo.isValid()) T_Master->FieldByName("ObdobiDo").SetAsDateTime(QDateTime(PeriodTo, QTime()));
}

int TDM_PaBill::NextRowNumber(TTableCopy& detail)
{
    // MAX over no rows returns one row with null, which gives number 1. Rows 1, 2 and 5 give 6, so
    // gaps are not filled again. The database is asked rather than the open table, so the table's
    // position is not disturbed.
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT MAX(RecID) FROM %1 WHERE Doklad = :D").arg(engine::PlainTableName(detail.TableName())),
        {{QStringLiteral("D"), T_Master->FieldByName("CisDokl").AsString()}});
    return (c.Next() && !c.IsNull(0) ? int(c.Int(0)) : 0) + 1;
}

void TDM_PaBill::JumpCalcFields(TDataSet& ds)
{
    // The flight time is reduced to the jumper's part: CasLetu 30 with Koef 0.25 shows 7.5
    // minutes.
    ds.FieldByName("PocMinut").SetAsFloat(ds.FieldByName("CasLetu").AsFloat() * ds.FieldByName("Koef").AsFloat());
    const Currency price = ds.FieldByName("Cena").AsCurrency();
    ds.FieldByName("ZaklCena").SetAsCurrency(price);
    // The total must be set before the VAT split, which reads it back as the gross price. Cena
    // 300.00 with ZaSesk 50.00 gives 350.00, and the VAT is taken out of the 350.00.
    ds.FieldByName("Celkem").SetAsCurrency(price + ds.FieldByName("ZaSesk").AsCurrency());
    BillVat(ds, "Celkem", "DPH", "CenaBezDPH");
}

// A fee has no ZaSesk part, so its Cena is already the full price including VAT.
void TDM_PaBill::FeeCalcFields(TDataSet& ds) { BillVat(ds, "Cena", "DPH", "CenaBezDPH"); }

void TDM_PaBill::FillPayerAddress()
{
    // Without a payer, or with one that is not found in Lide, the address fields keep what they
    // hold. The master must be in edit or insert state when this is called.
    if (PayerIndex.isEmpty()) return;
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT Titul, Prijmeni, Jmeno, Byd_Ul, Byd_Mes, Psc FROM Lide WHERE Indx = :I"),
        {{QStringLiteral("I"), PayerIndex}});
    if (!c.Next()) return;
    // The order must match the columns of the SELECT above, because column i is written to field
    // i.
    const char* fields[] = {"Titul", "Prijmeni", "Jmeno", "Byd_Ul", "Byd_Mes", "PSC"};
    for (int i = 0; i < 6; ++i) {
        TField& f = T_Master->FieldByName(fields[i]);
        // Longer texts are cut to the receipt's field: a street of 30 characters keeps its first
        // 20 in Byd_Ul. A null column clears the field, so nothing of an earlier payer remains in
        // it.
        if (c.IsNull(i)) f.Clear();
        else f.SetAsString(c.Text(i).trimmed().left(f.Size() > 0 ? f.Size() : 1000));
    }
}

void TDM_PaBill::CreateFromBilling(TDM_Read& billing)
{
    TDataSet& rows = *reinterpret_cast<TDataSet*>(billing.Q_Read);
    // no person from the billing filter: a receipt without name and address
    InsertRecord();
    try {
        FillPayerAddress();
        // The master has to be stored before any jump is added, because the rows take their number
        // from it and are linked to it in the database.
        PostInsertedMaster();
        const TRowAction add = [this, &rows](bool&) { AddBillingRow(rows); };
        // A selection in the billing list limits the receipt to the selected rows; with nothing
        // selected, the records of the list are taken. The callback ignores its flag, so only an
        // exception ends the run early.
        if (billing.Selection && billing.Selection->Count() > 0) billing.ForEachSelected(add);
        else billing.ForEachRecord(add);
    } catch (...) {
        // A failure of the cancel itself is swallowed so that the caller gets the original error.
        try { CancelRecord(); } catch (...) {}
        throw;
    }
}

void TDM_PaBill::AddBillingRow(TDataSet& billing)
{
    const QString drop = billing.FieldByName("CisDokl").AsString();
    const qint64 jump = billing.FieldByName("RecID").AsLargeInt();
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    {
        // The payer and payment type are part of the match, so a jump shared by two payers can be
        // billed to each of them without a question. Rows of the receipt being made are left out.
        // The block ends the cursor before the row is appended.
        engine::Cursor c = ModuleDatabase().Query(
            QStringLiteral("SELECT Doklad FROM PaUcetSesk WHERE CisDoklPaKn = :D AND RecIDPaKn = :R AND Doklad <> :N "
                           "AND UhrTyp = :T AND PlatceIndx = :P"),
            {{QStringLiteral("D"), drop}, {QStringLiteral("R"), jump}, {QStringLiteral("N"), number},
             {QStringLiteral("T"), billing.FieldByName("UhrTyp").AsString()},
             {QStringLiteral("P"), billing.FieldByName("Hradi_index").AsString()}});
        if (c.Next()) {
            const QString other = c.Text(0).trimmed();
            const QString question = QString::fromUtf8(SParaAlreadyBilled)
                                         .arg(billing.FieldByName("Para_index").AsString().trimmed(), drop, other);
            // Answering no skips just this row, and the remaining billing rows are still
            // processed.
            if (!AskYesNo(question)) return;
        }
    }
    TTableCopy& t = *T_PaUcetSesk;
    t.Append();
    try {
        // The row gets its own copy of the prices, rates and share, so later changes in the book
        // do not alter the receipt. Nothing is calculated here; new prices come only from
        // RecalculateRows.
        for (const char* name : {"Datum", "Imatrikulace", "Sazba", "Cenik", "Vyska", "Koef", "SazLetH", "SazStart", "SazMotH",
                                 "SazbaDPH", "Cena", "CasLetu", "PocStartu", "PocMHod", "Podil", "UhrTyp", "ZaSesk"})
            t.FieldByName(name).SetValue(billing.FieldByName(name).Value());
        // The drop number, jump number and payer identify the source row in the book. The check
        // above and SetInvoiceNumbers both rely on them.
        t.FieldByName("ParaIndx").SetValue(billing.FieldByName("Para_index").Value());
        t.FieldByName("CisDoklPaKn").SetAsString(drop);
        t.FieldByName("RecIDPaKn").SetValue(QVariant::fromValue<qint64>(jump));
        t.FieldByName("PlatceIndx").SetValue(billing.FieldByName("Hradi_index").Value());
        t.Post();
    } catch (...) {
        // The half-filled row is dropped, and the error goes on to CreateFromBilling, which
        // cancels the whole receipt.
        try { t.Cancel(); } catch (...) {}
        throw;
    }
}

void TDM_PaBill::ClearManualRates()
{
    // The fields become null and not zero, because Recalculate takes a null SazLetH to mean that
    // no rates were typed.
    for (const char* name : {"SazLetH", "SazStart", "SazMotH", "ZaSesk", "SazbaDPH"}) T_Master->FieldByName(name).Clear();
}

void TDM_PaBill::Recalculate()
{
    // Among the typed rates SazLetH decides; a typed zero counts as given, an empty field does
    // not.
    if (BillBlank(T_Master->FieldByName("Sazba")) && BillBlank(T_Master->FieldByName("Cenik")) &&
        T_Master->FieldByName("SazLetH").IsNull())
        return;
    T_PaUcetSesk->DisableControls();
    // The destructor turns the controls back on even when a price is missing and RecalculateRows
    // throws.
    struct E { TTableCopy* t; ~E() { t->EnableControls(); } } enable{T_PaUcetSesk};
    // The loop leaves the table at its end, so the current row is remembered and found again
    // afterwards. An empty table gives an invalid key and no search.
    const QVariant key = T_PaUcetSesk->IsEmpty() ? QVariant() : T_PaUcetSesk->FieldByName("RecID").Value();
    RecalculateRows();
    if (key.isValid()) T_PaUcetSesk->Locate(QStringLiteral("RecID"), key);
}

void TDM_PaBill::RecalculateRows()
{
    TTableCopy& t = *T_PaUcetSesk;
    // The order of choice is fixed: a price list wins over a rate type, and a rate type wins over
    // typed rates. Each is read once from the master and applies to the whole receipt.
    const QString list = T_Master->FieldByName("Cenik").AsString().trimmed();
    const QString type = T_Master->FieldByName("Sazba").AsString().trimmed();
    // Each row is posted separately, so when a later row has no price, the rows before it already
    // carry their new ones.
    for (t.First(); !t.Eof(); t.Next()) {
        Currency price, fee, perHour, perStart, perMotor;
        int vat = 0;
        bool byRates = false;
        if (!list.isEmpty()) {
            TDM_PaPriceList* pl = GetPriceList();
            try {
                // The list prices a whole jump by its height and also returns the VAT rate through
                // the last argument. Koef is therefore not applied to this price.
                price = pl->GetJumpPrice(list, t.FieldByName("Vyska").AsInteger(), vat);
            } catch (const EPLPriceNotFound& e) {
                // The price list's own exception is turned into the general pricing one, keeping
                // its message.
                throw EPriceNotFound(e.Message());
            }
            fee = pl->GetJumpFee();
        } else if (!type.isEmpty()) {
            const QString registration = t.FieldByName("Imatrikulace").AsString().trimmed();
            TAircraftRate r;
            // A missing rate stops the calculation with the aircraft and rate type in the message,
            // so that no jump is priced at zero by mistake.
            if (!Ltd->GetRate(registration, type, r)) throw EChargeNotFound(Format(SAircraftRateMissing, registration, type));
            perHour = r.FlightHour;
            perStart = r.Start;
            perMotor = r.EngineHour;
            fee = r.Jump;
            vat = r.VatRate;
            byRates = true;
        } else {
            perHour = T_Master->FieldByName("SazLetH").AsCurrency();
            perStart = T_Master->FieldByName("SazStart").AsCurrency();
            perMotor = T_Master->FieldByName("SazMotH").AsCurrency();
            fee = T_Master->FieldByName("ZaSesk").AsCurrency();
            vat = T_Master->FieldByName("SazbaDPH").AsInteger();
            byRates = true;
        }
        if (byRates) {
            // the jumper's part of the flight, as the book prices it
            const double koef = t.FieldByName("Koef").AsFloat();
            // Time, starts and engine hours are all scaled by Koef before the rates apply: a 20
            // minute flight with one start and Koef 0.25 counts as 5 minutes and 0.25 of a start.
            price = ComputeJumperPrice(t.FieldByName("CasLetu").AsFloat() * koef, t.FieldByName("PocStartu").AsFloat() * koef,
                                       t.FieldByName("PocMHod").AsFloat() * koef, perHour, perStart, perMotor);
        }
        t.Edit();
        try {
            if (!list.isEmpty()) t.FieldByName("Cenik").SetAsString(list);
            if (byRates) {
                if (!type.isEmpty()) t.FieldByName("Sazba").SetAsString(type);
                t.FieldByName("SazLetH").SetAsCurrency(perHour);
                t.FieldByName("SazStart").SetAsCurrency(perStart);
                t.FieldByName("SazMotH").SetAsCurrency(perMotor);
            }
            t.FieldByName("SazbaDPH").SetAsInteger(vat);
            t.FieldByName("ZaSesk").SetAsCurrency(fee);
            // Only the jump price is reduced to the payer's share; ZaSesk was stored whole in the
            // line before.
            t.FieldByName("Cena").SetAsCurrency(ShareOfTotal(price, t.FieldByName("Podil").AsFloat()));
            t.Post();
        } catch (...) {
            // The row must leave edit state before the error goes on, or the table would be stuck
            // in an unfinished edit.
            try { t.Cancel(); } catch (...) {}
            throw;
        }
    }
}

void TDM_PaBill::SetInvoiceNumbers()
{
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    engine::Database& db = ModuleDatabase();
    QList<std::pair<QString, qint64>> jumps;
    QSet<QString> ownRows;
    {
        // The rows are collected first and the cursor is closed at the end of the block, before
        // the updates below start.
        engine::Cursor c = db.Query(QStringLiteral("SELECT CisDoklPaKn, RecIDPaKn, UhrTyp FROM PaUcetSesk WHERE Doklad = :N"),
                                    {{QStringLiteral("N"), number}});
        while (c.Next()) {
            const std::pair<QString, qint64> j{c.Text(0).trimmed(), c.Int(1)};
            // Two payers of one jump on the same receipt give two rows here but need only one
            // update.
            if (!jumps.contains(j)) jumps << j;
            // Payment type A marks a row paid for the parachutist. Drop and jump are joined into
            // one key, so drop 12 with jump 3 becomes 12#3. Jumps with such a row get the receipt
            // number in CisFakt; the others are marked as invoiced without a number.
            if (!c.IsNull(2) && c.Text(2).trimmed() == QLatin1String("A")) ownRows.insert(j.first + QLatin1Char('#') + QString::number(j.second));
        }
    }
    for (const auto& [drop, jump] : jumps)
        db.Exec(QStringLiteral("UPDATE Para SET Fakturace = 'T', CisFakt = :F WHERE Doklad = :D AND RecID = :R"),
                {{QStringLiteral("F"), ownRows.contains(drop + QLatin1Char('#') + QString::number(jump)) ? number : QString()},
                 {QStringLiteral("D"), drop},
                 {QStringLiteral("R"), jump}});
}

void TDM_PaBill::PostRecord()
{
    // Unposted changes to the master are stored first, then the jumps are marked, and only then
    // does the base class finish the save. The list is reloaded last so that it shows the final
    // state.
    if (T_Master->State() == dsEdit || T_Master->State() == dsInsert) T_Master->Post();
    SetInvoiceNumbers();
    TDM_Main::PostRecord();
    RefreshRead();
}

void TDM_PaBill::PostDetails()
{
    const QString number = T_Master->FieldByName("CisDokl").AsString();
    // UNION ALL is essential: a plain UNION would merge equal rows, and two jumps of 350.00 at the
    // same rate would add up to 350.00 instead of 700.00. COALESCE keeps a jump with only one of
    // its two amounts in the sum, since adding null gives null.
    engine::Cursor c = ModuleDatabase().Query(
        QStringLiteral("SELECT SUM(Castka) FROM (SELECT Doklad, SazbaDPH, COALESCE(Cena, 0) + COALESCE(ZaSesk, 0) AS Castka "
                       "FROM PaUcetSesk WHERE Doklad = :N UNION ALL SELECT Doklad, SazbaDPH, Cena AS Castka FROM PaUcetSluz "
                       "WHERE Doklad = :N) V"),
        {{QStringLiteral("N"), number}});
    // The sum arrives as the raw integer form of the currency, so it is taken over with FromRaw
    // without rounding. A receipt with no rows totals zero.
    const Currency total = c.Next() && !c.IsNull(0) ? Currency::FromRaw(c.Int(0)) : Currency();
    // The master is edited only when the total differs. A null price counts as different, so an
    // empty receipt gets a stored zero.
    if (T_Master->FieldByName("Cena").IsNull() || T_Master->FieldByName("Cena").AsCurrency() != total) {
        T_Master->Edit();
        T_Master->FieldByName("Cena").SetAsCurrency(total);
        T_Master->Post();
    }
}

void TDM_PaBill::T_MasterBeforeDelete(TDataSet& ds)
{
    TDM_Main::T_MasterBeforeDelete(ds);
    // The jumps are found by the receipt's number, so this has to happen while the master row
    // still exists to supply it.
    ModuleDatabase().Exec(QStringLiteral("UPDATE Para SET CisFakt = '' WHERE CisFakt = :N"),
                          {{QStringLiteral("N"), T_Master->FieldByName("CisDokl").AsString()}});
}

void TDM_PaBill::PrintReceipt()
{
    // the organisation's texts; a machine without them prints the receipt without them
    TMainSettings settings;
    // Each text is read separately, so one that fails comes out empty and the others are still
    // printed.
    const auto read = [](const std::function<QString()>& get) {
        try {
            return get();
        } catch (const std::exception&) {
            return QString();
        }
    };
    // Each entry is a name, an equals sign and the value; a text that could not be read still
    // passes its name with nothing after it.
    const QStringList params = {
        QStringLiteral("Organizace=") + read([&] { return settings.GetOrganization(); }),
        QStringLiteral("Ulice=") + read([&] { return settings.GetStreet(); }),
        QStringLiteral("PSC=") + read([&] { return settings.GetPostCode(); }),
        QStringLiteral("Mesto=") + read([&] { return settings.GetCity(); }),
        QStringLiteral("DIC=") + read([&] { return settings.GetTaxRegisterID(); }),
        QStringLiteral("ICO=") + read([&] { return settings.GetCompRegisterID(); })};
    Print(QStringLiteral("PaUcet"), false, &params);
}

void CreateParaBillTables(engine::Database& year)
{
    // The module serves only as the source of the field lists, so the tables get the same fields
    // the receipts work with. DM_FinEvCreate is not run, so no VAT setting is needed here.
    TDM_PaBill m;
    // An existing table is left as it is. PaUcet comes first because both detail tables link to
    // it.
    if (!year.TableExists(QStringLiteral("PaUcet"))) year.CreateTable(m.T_Master->TableDefFromFields({QStringLiteral("CisDokl")}));
    for (TTableCopy* t : {m.T_PaUcetSesk, m.T_PaUcetSluz}) {
        const QString name = engine::PlainTableName(t->TableName());
        // Row numbers start again on each receipt, so the key needs the receipt number as well.
        if (!year.TableExists(name)) year.CreateTable(t->TableDefFromFields({QStringLiteral("Doklad"), QStringLiteral("RecID")}));
    }
    using engine::IndexDef;
    using engine::LinkDef;
    // Splits a list such as Doklad;RecID into single names for the index and link definitions. The
    // rules below are applied to tables that already existed too, not just to new ones.
    const auto names = [](const char* s) { return SplitFieldNames(QString::fromLatin1(s)); };
    // a billed jump keeps its payer row (restrict); a bill's rows follow its number
    ApplyTableRules(year, {{"PaUcet", "CisDokl", {}, {}, ClearTableChecks},
                           {"PaUcetSesk", "Doklad;RecId", {IndexDef{"Za_seskok", names("CisDoklPaKn;RecIdPaKn;PlatceIndx")}},
                            {LinkDef{"Za_seskok", names("CisDoklPaKn;RecIDPaKn;PlatceIndx"), "ParaUhr", false},
                             LinkDef{"Je_Dokladu", names("Doklad"), "PaUcet", true}},
                            ClearTableChecks},
                           {"PaUcetSluz", "Doklad;RecID", {}, {LinkDef{"Je_Dokladu", names("Doklad"), "PaUcet", true}}, ClearTableChecks}});
}
