/*
 * Builds what the money document modules have in common: the field lists, the account tables under
 * a document, the new-record defaults and the hooks to an account module. A derived constructor
 * calls the Add helpers, AddDocumentFields before AddReadFields because the latter copies captions
 * from T_Master. Account tables are collected in Shares and NameTables at that time, while the
 * account module does not yet exist. DM_FinEvCreate then makes that module and binds the name
 * lookups to it, and it must have run before OpenDatasets. Afterwards a change of the document's
 * amount goes through Shares to each account table.
 */
#include "accounts/money/FinDoc_DM.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/accounts/Konta_DM.h"
#include "core/Konstanty.h"
#include "core/Settings.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/data/DataSource.h"
#include "platform/registry/Registry.h"

namespace {
// Null shows as blank; a stored text other than TrueText, even an empty one, shows as NeText.
void FlagText(TField& f, QString& text, bool)
{
    text = f.IsNull() ? QString()
                      : f.AsString() == QLatin1String(TrueText) ? QString::fromUtf8(AnoText) : QString::fromUtf8(NeText);
}

void DirectionGetText(TField& f, QString& text, bool)
{
    text = f.IsNull() ? QString() : DirectionText(f.AsBoolean());
}

// Blank text clears the flag to null. Only the caption of the issue direction, in upper or lower
// case, stores true; other text stores false.
void DirectionSetText(TField& f, const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) f.Clear();
    else f.SetAsBoolean(t.compare(DirectionText(true), Qt::CaseInsensitive) == 0);
}
} // namespace

// The signed total in MoneyReports.cpp compares Vyber with this text, so display and report have
// to take it from here.
QString DirectionText(bool expense)
{
    return QString::fromUtf8(expense ? StockDirectionIssue : StockDirectionReceipt);
}

// A missing key or value and a std::exception while reading all end in the final return, so the
// settings cannot stop the module from being created.
int ReadDefaultVATRate()
{
    try {
        TMainSettings settings;
        std::unique_ptr<TRegistry> key = settings.OpenSettingsKey(QStringLiteral("Options\\VATReport"), false);
        if (key && key->ValueExists(QStringLiteral("VATRateBasic"))) return key->ReadInteger(QStringLiteral("VATRateBasic"));
    } catch (const std::exception&) {
    }
    return 0;
}

TDM_FinDoc::TDM_FinDoc(QObject* owner) : TDM_Main(owner)
{
    // T_MasterNewRecordDocument calls T_MasterNewRecord itself, so the general handling of a new
    // record still takes place.
    T_Master->OnNewRecord = [this](TDataSet& ds) { T_MasterNewRecordDocument(ds); };
}

// With required set, both CisDokl and Castka are mandatory. MoneyTables.cpp creates the tables
// from these fields, so a changed name, type or size here also changes newly created tables.
void TDM_FinDoc::AddDocumentFields(bool direction, bool required, const QString& outOfInvoicingLabel)
{
    T_Master->AddFields({StringField("CisDokl", 10, required), DateField("Datum"), StringField("Popis", 50),
                         CurrencyField("Castka", required)});
    if (direction) T_Master->AddFields({BooleanField("Vyber")});
    T_Master->AddFields({StringField("Evidencni", 1, true), SmallIntField("SazbaDPH"), StringField("MimoFakt", 1)});
    // This index also becomes the key when MoneyTables.cpp creates the table.
    T_Master->SetIndexFieldNames(QStringLiteral("CisDokl"));
    T_Master->FieldByName("CisDokl").SetDisplayLabel(QStringLiteral("Číslo dokladu"));
    T_Master->FieldByName("Castka").SetDisplayLabel(QStringLiteral("Částka"));
    T_Master->FieldByName("Castka").DisplayFormat = QStringLiteral("#,##0.00");
    T_Master->FieldByName("Evidencni").SetDisplayLabel(QStringLiteral("Evid. poh. - mimo DPH"));
    T_Master->FieldByName("SazbaDPH").SetDisplayLabel(QStringLiteral("Sazba DPH"));
    T_Master->FieldByName("MimoFakt").SetDisplayLabel(outOfInvoicingLabel);
    T_Master->FieldByName("Datum").OnSetText = [this](TField& f, const QString& text) { DateFieldSetText(f, text); };
    // Keeps the account rows in step when the document's amount changes.
    T_Master->FieldByName("Castka").OnChange = [this](TField& f) { T_MasterCastkaChange(f); };
    if (direction) {
        TField& v = T_Master->FieldByName("Vyber");
        v.SetDisplayLabel(QStringLiteral("Typ"));
        v.OnGetText = DirectionGetText;
        v.OnSetText = DirectionSetText;
    }
}

void TDM_FinDoc::AddReadFields(bool direction)
{
    Q_Read->AddFields({StringField("CisDokl", 10)});
    if (direction) Q_Read->AddFields({BooleanField("Vyber")});
    Q_Read->AddFields({DateField("Datum"), StringField("Popis", 50), CurrencyField("Castka"), SmallIntField("SazbaDPH"),
                       StringField("Evid_poh_mimo_DPH", 1), StringField("Evid_poh_mimo_fakt", 1)});
    // T_Master must have its fields and captions by now, since the list takes its captions from
    // there.
    for (const char* f : {"CisDokl", "Datum", "Popis", "Castka", "SazbaDPH"})
        Q_Read->FieldByName(f).SetDisplayLabel(T_Master->FieldByName(f).DisplayLabel());
    Q_Read->FieldByName("Castka").DisplayFormat = QStringLiteral("#,##0.00");
    Q_Read->FieldByName("Popis").SetDisplayWidth(20);
    Q_Read->FieldByName("SazbaDPH").SetDisplayWidth(9);
    TField& dph = Q_Read->FieldByName("Evid_poh_mimo_DPH");
    dph.SetDisplayLabel(T_Master->FieldByName("Evidencni").DisplayLabel());
    TField& fakt = Q_Read->FieldByName("Evid_poh_mimo_fakt");
    fakt.SetDisplayLabel(T_Master->FieldByName("MimoFakt").DisplayLabel());
    for (TField* f : {&dph, &fakt}) {
        f->OnGetText = FlagText;
        // Integer arithmetic, multiplied before divided: "Mimo fakturaci" has 14 characters, 42 /
        // 4 gives 10, plus 1 is a width of 11.
        f->SetDisplayWidth(int(f->DisplayLabel().size()) * 3 / 4 + 1); // as wide as its caption
    }
    if (direction) {
        TField& v = Q_Read->FieldByName("Vyber");
        v.SetDisplayLabel(QStringLiteral("Operace"));
        v.SetDisplayWidth(8);
        v.OnGetText = DirectionGetText;
    }
}

// Called from a constructor, this passes a null lookup set, as Accounts is made later; NameTables
// remembers the table so that DM_FinEvCreate can fill it in.
void TDM_FinDoc::AddShareFields(TTable& t)
{
    AddAccountRowFields(t, Accounts ? Accounts->T_Master : nullptr);
    NameTables << &t;
}

void TDM_FinDoc::AddAccountRowFields(TTable& t, TDataSet* accounts)
{
    // the name right after the index, as the grids show it
    t.AddFields({StringField("Doklad", 10), StringField("Indx", 5, true)});
    // Oznaceni is not stored in the row but found through Indx in accounts, which may still be
    // null here.
    t.AddLookupField(TFieldType::String, QStringLiteral("Oznaceni"), 20, accounts, QStringLiteral("Indx"),
                     QStringLiteral("Indx"), QStringLiteral("Oznaceni"));
    t.AddFields({FloatField("Podil"), CurrencyField("Cena")});
    t.FieldByName("Doklad").Visible = false;
    t.FieldByName("Indx").SetDisplayLabel(QStringLiteral("Index"));
    // Typed text passes through PadAccountIndex before it is stored, so the row's key and the name
    // lookup work with the padded form.
    t.FieldByName("Indx").OnSetText = [](TField& f, const QString& text) { f.SetValue(PadAccountIndex(text)); };
    t.FieldByName("Oznaceni").SetDisplayLabel(QStringLiteral("Označení"));
    t.FieldByName("Podil").SetDisplayLabel(QStringLiteral("Podíl"));
    t.FieldByName("Podil").DisplayFormat = QStringLiteral("0.000");
    t.FieldByName("Cena").SetDisplayLabel(QStringLiteral("Částka"));
    t.FieldByName("Cena").DisplayFormat = QStringLiteral("#,##0.00");
}

// Makes one account table as a detail of the document: its rows are those whose Doklad equals the
// master's CisDokl. The table joins Shares, which gives it synchronizing and recalculation without
// further code in the derived module.
TPayments* TDM_FinDoc::AddShareTable(const QString& name, const QString& tableName, const QString& logicalName,
                                     TDataSource*& source)
{
    auto* t = new TPayments(this, name, tableName);
    t->SetDatabaseName(QStringLiteral("data"));
    AddShareFields(*t);
    // Doklad has to lead the index because it is the column matched with CisDokl below.
    t->SetIndexFieldNames(QStringLiteral("Doklad;Indx"));
    t->SetMasterSource(DS_Master);
    t->SetMasterFields(QStringLiteral("CisDokl"));
    t->MasterAmountField = QStringLiteral("Castka");
    t->PercentageField = QStringLiteral("Podil");
    t->AmountField = QStringLiteral("Cena");
    t->AccountField = QStringLiteral("Indx");
    t->LogicalName = logicalName;
    source = new TDataSource(this, t);
    // "T_Platci" loses its first two characters and becomes "DS_Platci", the name under which the
    // report templates address the rows.
    source->setObjectName(QStringLiteral("DS_") + name.mid(2));
    Shares << t;
    return t;
}

void TDM_FinDoc::DM_FinEvCreate()
{
    Accounts = new TDM_Kont(this);
    Accounts->setObjectName(QStringLiteral("DM_Kont"));
    // The engine is handed over before the account module's own create handler runs.
    Accounts->Engine = Engine;
    Accounts->DM_FinEvCreate();
    // Replaces the null lookup set that the tables received in the constructor.
    for (TTable* t : NameTables) t->FieldByName("Oznaceni").LookupDataSet = Accounts->T_Master;
    TDM_Main::DM_FinEvCreate();
    NumberWidth = 4;
    for (TPayments* p : Shares) p->SetSynchronize(true);
    DefaultVATRate = ReadDefaultVATRate();
}

// Needs DM_FinEvCreate to have run, since Accounts is used without a null test.
void TDM_FinDoc::OpenDatasets(bool enable)
{
    Accounts->OpenDatasets(enable);
    Accounts->OpenMaster(false);
    TDM_Main::OpenDatasets(enable);
}

void TDM_FinDoc::CloseDatasets(bool disable)
{
    // The reverse of opening: the documents close while the account table their names come from is
    // still open. Accounts is null if the create handler never ran.
    TDM_Main::CloseDatasets(disable);
    if (Accounts) {
        Accounts->CloseDatasets(disable);
        Accounts->CloseMaster(disable);
    }
}

// Runs for each new master record. Evidencni and Vyber are filled only while null, so a value
// already given by the table's default or the general handler stays.
void TDM_FinDoc::T_MasterNewRecordDocument(TDataSet& ds)
{
    T_MasterNewRecord(ds);
    T_Master->FieldByName("Datum").SetValue(GetWorkingDate());
    // the tables' defaults
    if (T_Master->FieldByName("Evidencni").IsNull()) T_Master->FieldByName("Evidencni").SetAsString(QString::fromLatin1(FalseText));
    if (TField* v = T_Master->FindField(QStringLiteral("Vyber")); v && v->IsNull()) v->SetAsBoolean(false);
    // The VAT rate and the invoicing flag are preset only under opInsert; a record added under
    // another operation does not get them here.
    if (Operation == opInsert) {
        T_Master->FieldByName("SazbaDPH").SetAsInteger(DefaultVATRate);
        T_Master->FieldByName("MimoFakt").SetAsString(QString::fromLatin1(FalseText));
    }
}

// Skips closed and empty tables, and a table whose row is being edited or inserted, so that the
// recalculation does not run into a pending row.
void TDM_FinDoc::T_MasterCastkaChange(TField&)
{
    for (TPayments* p : Shares)
        if (p->Active() && !p->IsEmpty() && p->State() == dsBrowse) p->RecalculateAmounts();
}
