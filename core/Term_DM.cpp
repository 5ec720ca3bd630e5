/*
 * Keeps the periods of Obdobi.DB and moves the program between them. SwitchTerm is the main path:
 * LoadTerm fills the current TTerm from its row, Activate points the year databases at its
 * directory, LoadCurrencyParams reads the currency row there, and then the change event fires. Row
 * lookups share T_Term and move its cursor, so a method positions the table itself before reading.
 * TDM_DualCurrencyParams edits the currency settings in a memory copy, which OpenParams fills and
 * ApplyParams writes back.
 */
#include "core/Term_DM.h"
#include "core/Databases.h"
#include "core/Exceptions.h"
#include "core/Konstanty.h"
#include "core/PomProc.h"
#include "core/Prompter.h"
#include "core/Settings.h"
#include "core/WorkingDate.h"
#include "core/u_InstanceParams.h"
#include "platform/data/DBTables.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/engine/Engine.h"
#include <QLocale>

TDM_Term* DM_Term = nullptr;

namespace {

QString CurrencyText;
const char STermNotFound[] = "Období s číslem %s neexistuje";

QString Three(int number) { return PadLeftZeros(QString::number(number), 3); }

} // namespace

QString GetCurrencyString() { return CurrencyText; }
void SetCurrencyString(const QString& text) { CurrencyText = text; }
QString SystemCurrencyString() { return QLocale::system().currencySymbol(QLocale::CurrencySymbol); }

// ---------------------------------------------------------------- TTermCurrencyParams

void TTermCurrencyParams::Assign(const TTermCurrencyParams& other)
{
    CurrencyCode = other.CurrencyCode;
    UseDualPrices = other.UseDualPrices;
    RoundingMode = other.RoundingMode;
    // Copies the values into this object's own rate object. The const_cast is needed because the
    // getter creates a missing rate, so even the source can gain one.
    GetExchangeRate().Assign(const_cast<TTermCurrencyParams&>(other).GetExchangeRate());
}

TCurrencyExchangeRate& TTermCurrencyParams::GetExchangeRate()
{
    if (!Rate)
        Rate = new TCurrencyExchangeRate(this);
    return *Rate;
}

// ---------------------------------------------------------------- TTerm

TTerm::TTerm(TDM_Term* owner) : Owner(owner)
{
    if (owner)
        DefaultCurrency = owner->GetWindowsCurrency();
}

TTerm::~TTerm() = default;

// Copies the period's data but not Owner. Without currency parameters in the source the target's
// are dropped too, so a term restored by SwitchTerm keeps none from the failed attempt.
void TTerm::Assign(const TTerm& other)
{
    Number = other.Number;
    Name = other.Name;
    Opened = other.Opened;
    First = other.First;
    Last = other.Last;
    Modified = other.Modified;
    DefaultCurrency = other.DefaultCurrency;
    if (other.CurrencyParams)
        GetCurrencyParams().Assign(*other.CurrencyParams);
    else
        CurrencyParams.reset();
}

void TTerm::SetName(const QString& name)
{
    if (name.isEmpty())
        throw Exception(Format(SFieldValueRequired, QString::fromUtf8(STermNameCaption)));
    Name = name;
    Modified = true;
}

void TTerm::Activate(bool keepCurrency)
{
    if (!DM_Data)
        throw ESystemError(QStringLiteral("DM_Data"));
    // Must come before LoadCurrencyParams, which reads DMParametry.DB from the directory chosen
    // here.
    DM_Data->SetYearDirectory(GetNumberText());
    if (!keepCurrency)
        LoadCurrencyParams();
}

// Uses the table's first row. Without one the parameters are reset to defaults, so values of the
// previous period can't linger.
void TTerm::LoadCurrencyParams()
{
    TDM_DualCurrencyParams dm;
    TTable& t = *dm.T_DCParametry;
    t.Open();
    t.First();
    TTermCurrencyParams& p = GetCurrencyParams();
    if (!t.IsEmpty()) {
        p.UseDualPrices = t.FieldByName(QStringLiteral("PouzivatDualniCeny")).AsBoolean();
        p.GetExchangeRate().Rate = t.FieldByName(QStringLiteral("KurzKDualM")).AsFloat();
        p.GetExchangeRate().ReffRate = t.FieldByName(QStringLiteral("KurzVztaznyKDualM")).AsFloat();
        p.CurrencyCode = t.FieldByName(QStringLiteral("KodMeny")).AsString();
        p.RoundingMode = quint8(t.FieldByName(QStringLiteral("ModZaokrouhleni")).AsInteger());
    } else {
        TTermCurrencyParams none;
        p.Assign(none);
    }
    t.Close();
    // An empty code falls back to DefaultCurrency: code EUR shows EUR, an empty one the text taken
    // from the owner.
    SetCurrencyString(p.CurrencyCode.isEmpty() ? DefaultCurrency : p.CurrencyCode);
}

void TTerm::WriteCurrencyParams(TInstanceParams& params)
{
    // SaveToParams reads the memory copy and not the table, so OpenParams has to fill it first.
    TDM_DualCurrencyParams dm;
    dm.OpenParams();
    dm.SaveToParams(params);
}

QString TTerm::GetDirectory() const { return TDM_Term::GetDataRootDir() + GetDirectoryName(); }
QString TTerm::GetDirectoryName() const { return TDirectoryMan::GetYearDirName(GetNumberText()); }
QString TTerm::GetNumberText() const { return Three(Number); }
QString TTerm::GetPreviousNumberText() const { return Three(Number - 1); }

void TTerm::Reload()
{
    if (Owner)
        Owner->LoadTerm(*this);
}

void TTerm::Save()
{
    if (Modified && Owner)
        Owner->SaveTerm(*this);
}

void TTerm::Clear()
{
    Number = -1;
    Name.clear();
    Opened = First = Last = Modified = false;
    CurrencyParams.reset();
}

TTermCurrencyParams& TTerm::GetCurrencyParams()
{
    if (!CurrencyParams)
        CurrencyParams = std::make_unique<TTermCurrencyParams>();
    return *CurrencyParams;
}

// ---------------------------------------------------------------- TDM_Term

TDM_Term::TDM_Term(QObject* owner, TUserSettings* userSettings) : QObject(owner), UserSettings(userSettings)
{
    setObjectName(QStringLiteral("DM_Term"));
    // Set before Current is made below, because the TTerm constructor copies it.
    WindowsCurrency = SystemCurrencyString();
    T_Term = new TTable(this, QStringLiteral("T_Term"), QStringLiteral("Obdobi.DB"));
    AddTermFields(*T_Term);
    T_Term->SetDatabaseName(QStringLiteral("Support"));
    // Order by number is relied on elsewhere: Last() finds the highest period, and RecNo gives the
    // First and Last flags.
    T_Term->SetIndexFieldNames(QStringLiteral("Obdobi"));
    const auto query = [this](const char* name, const char* sql) {
        auto* q = new TQuery(this, QString::fromLatin1(name));
        q->SetDatabaseName(QStringLiteral("Support"));
        q->SetSQL(QString::fromLatin1(sql));
        return q;
    };
    // The two updates split the table at one number: with 3 given, periods 1 and 2 get F and 3
    // onward gets T.
    Q_CloseTerms = query("Q_CloseTerms", "UPDATE Obdobi.DB SET Otevreno = 'F' WHERE Obdobi < :Obdobi");
    Q_OpenTerms = query("Q_OpenTerms", "UPDATE Obdobi.DB SET Otevreno = 'T' WHERE Obdobi >= :Obdobi");
    Q_FirstOpen = query("Q_FirstOpen", "SELECT MIN(Obdobi) AS Obdobi FROM Obdobi.DB WHERE Otevreno = 'T'");

    Current = std::make_unique<TTerm>(this);
    int number = 1;
    try {
        if (UserSettings)
            number = UserSettings->GetWorkingNumber();
    } catch (const std::exception&) {
        number = 1;
    }
    // Written to the field, not through SetNumber, so the term doesn't count as modified. Name and
    // flags stay empty until LoadTerm runs.
    Current->Number = number;
    DM_Term = this;
}

TDM_Term::~TDM_Term()
{
    // An exception leaving a destructor would end the program, so a failed write of the setting is
    // dropped.
    try {
        StoreWorkingNumber();
    } catch (...) {
    }
    if (DM_Term == this)
        DM_Term = nullptr;
}

void TDM_Term::AddTermFields(TTable& table)
{
    table.AddFields({IntegerField(QStringLiteral("Obdobi"), true), StringField(QStringLiteral("ObdNazev"), 12),
                     StringField(QStringLiteral("Otevreno"), 1)});
}

void TDM_Term::CreateTermTable(const QString& alias)
{
    TTable t(nullptr, QStringLiteral("T_Term"), QStringLiteral("Obdobi.DB"));
    AddTermFields(t);
    t.SetDatabaseName(alias);
    t.CreateTable({QStringLiteral("Obdobi")});
}

void CreateCentralTables(const QString& supportAlias)
{
    TDM_Term::CreateTermTable(supportAlias);
    TDM_Version::CreateVersionTable(supportAlias);
}

QString TDM_Term::GetDataRootDir() { return ::GetDataRootDir(); }

// Refreshes a table that is already open, so rows changed by the SQL updates, which bypass T_Term,
// are seen.
void TDM_Term::OpenTerms()
{
    if (T_Term->Active())
        T_Term->Refresh();
    else
        T_Term->Open();
}

bool TDM_Term::IsCurrent(const TTerm& term) const { return &term == Current.get() || term.Number == Current->Number; }

void TDM_Term::FireTermChange()
{
    if (OnTermChange)
        OnTermChange();
}

// Loads the row for term.Number, or the last period when that number is missing or not positive.
// With periods 1 to 3, a request for 9 fills the term with period 3 and shows an error, and the
// caller carries on with 3. While a new year is being created the same case raises, but only after
// the term was overwritten, so SwitchTerm keeps a copy. An empty table raises in either mode.
void TDM_Term::LoadTerm(TTerm& term)
{
    OpenTerms();
    const int requested = term.Number;
    const bool found = requested > 0 && T_Term->Locate(QStringLiteral("Obdobi"), requested);
    if (!found)
        T_Term->Last();
    if (T_Term->IsEmpty())
        throw Exception(Format(STermSwitchFailed, QString::number(requested)));
    term.Number = T_Term->FieldByName(QStringLiteral("Obdobi")).AsInteger();
    term.Name = T_Term->FieldByName(QStringLiteral("ObdNazev")).AsString();
    term.Opened = T_Term->FieldByName(QStringLiteral("Otevreno")).AsString() == QLatin1String(TrueText);
    term.First = T_Term->RecNo() == 1;
    term.Last = T_Term->RecNo() == T_Term->RecordCount();
    term.Modified = false;
    if (!found) {
        if (CreatingNewYear)
            throw ESystemError(Format(STermSwitchFailed, QString::number(requested)));
        ShowError(Format(STermSwitchFailed, QString::number(requested)));
    }
}

// Changes Current in place, so references from GetCurrentTerm stay valid across a switch.
void TDM_Term::SwitchTerm(int number)
{
    TTerm saved(this);
    saved.Assign(*Current);
    const QString savedCurrency = GetCurrencyString();
    const QString savedYearDir = DM_Data ? DM_Data->GetYearDirectory() : QString();
    try {
        Current->Number = number;
        LoadTerm(*Current);
        Current->Activate(CreatingNewYear);
    } catch (...) {
        Current->Assign(saved);
        SetCurrencyString(savedCurrency);
        // Only redirected if Activate got as far as changing it; a failure in LoadTerm leaves the
        // connections untouched.
        if (DM_Data && DM_Data->GetYearDirectory() != savedYearDir) {
            // A second failure here is swallowed so that the throw below passes on the original
            // error.
            try {
                DM_Data->SetYearDirectoryPath(savedYearDir);
            } catch (...) {
            }
        }
        throw;
    }
    // new documents default to the working date: it follows into the period
    MoveWorkingDateInto(Current->GetYear());
    // Outside the try block: an error in the handler doesn't undo the switch, and the handler sees
    // the period, connections and working date already changed.
    FireTermChange();
}

// Updates the row with this number or appends one. Modified isn't cleared and no event fires;
// SaveTerm adds both, and CreateNextTerm relies on the switch that follows to fire it.
void TDM_Term::WriteTerm(const TTerm& term)
{
    OpenTerms();
    if (T_Term->Locate(QStringLiteral("Obdobi"), term.Number))
        T_Term->Edit();
    else {
        T_Term->Append();
        T_Term->FieldByName(QStringLiteral("Obdobi")).SetAsInteger(term.Number);
    }
    T_Term->FieldByName(QStringLiteral("ObdNazev")).SetAsString(term.Name);
    T_Term->FieldByName(QStringLiteral("Otevreno")).SetAsString(QString::fromLatin1(term.Opened ? TrueText : FalseText));
    T_Term->Post();
}

void TDM_Term::SaveTerm(TTerm& term)
{
    WriteTerm(term);
    term.Modified = false;
    if (IsCurrent(term)) {
        if (&term != Current.get())
            LoadTerm(*Current);
        FireTermChange();
    }
}

void TDM_Term::DeleteTerm(int number)
{
    OpenTerms();
    if (!T_Term->Locate(QStringLiteral("Obdobi"), number))
        throw Exception(Format(STermNotFound, QString::number(number)));
    T_Term->Delete();
}

void TDM_Term::GetTermNames(QStringList& list)
{
    OpenTerms();
    list.clear();
    for (T_Term->First(); !T_Term->Eof(); T_Term->Next())
        list << T_Term->FieldByName(QStringLiteral("ObdNazev")).AsString();
}

// Gives 0 for an empty table, which makes CreateNextTerm start with period 1.
int TDM_Term::GetLastTermNumber()
{
    OpenTerms();
    T_Term->Last();
    return T_Term->IsEmpty() ? 0 : T_Term->FieldByName(QStringLiteral("Obdobi")).AsInteger();
}

// Queries the lowest open number and loads it into the FirstOpen term, created on the first call.
// MIN over no open rows is null and becomes 0, which LoadTerm treats as a missing number. The
// result is therefore the number loaded, not the raw query value.
int TDM_Term::GetFirstOpenTerm()
{
    Q_FirstOpen->Close();
    Q_FirstOpen->Open();
    const int number = Q_FirstOpen->Fields(0)->IsNull() ? 0 : Q_FirstOpen->Fields(0)->AsInteger();
    Q_FirstOpen->Close();
    if (!FirstOpen)
        FirstOpen = std::make_unique<TTerm>(this);
    FirstOpen->Number = number;
    LoadTerm(*FirstOpen);
    return FirstOpen->Number;
}

void TDM_Term::SetFirstOpenTerm(int number)
{
    const int old = GetFirstOpenTerm();
    if (number == old)
        return;
    FirstOpen->Number = number;
    // LoadTerm may replace a missing number by the last period, so the updates use
    // FirstOpen->Number and not the argument.
    LoadTerm(*FirstOpen);
    engine::Database& db = T_Term->Database();
    db.StartTransaction();
    try {
        OpenTerms();
        if (!T_Term->Locate(QStringLiteral("Obdobi"), FirstOpen->Number))
            throw Exception(Format(STermNotFound, QString::number(FirstOpen->Number)));
        const int row = T_Term->FieldByName(QStringLiteral("Obdobi")).AsInteger();
        Q_CloseTerms->ParamByName(QStringLiteral("Obdobi")).SetAsInteger(row);
        Q_CloseTerms->ExecSQL();
        Q_OpenTerms->ParamByName(QStringLiteral("Obdobi")).SetAsInteger(row);
        Q_OpenTerms->ExecSQL();
        // Current's open flag may have changed. Loaded before the commit, so a failure here still
        // rolls both updates back.
        LoadTerm(*Current);
        db.Commit();
    } catch (...) {
        try {
            if (db.InTransaction())
                db.Rollback();
            FirstOpen->Number = old;
            LoadTerm(*FirstOpen);
            LoadTerm(*Current); // its open flag as it is again
        } catch (...) {
        }
        throw;
    }
}

void TDM_Term::StoreWorkingNumber()
{
    if (UserSettings && Current->IsAssigned())
        UserSettings->SetWorkingNumber(Current->GetNumberText());
}

void TDM_Term::RequireNewTermName(const QString& name)
{
    QStringList names;
    GetTermNames(names);
    // Compared trimmed and without case, so a trailing space doesn't make 2024 a new name.
    for (const QString& existing : names)
        if (existing.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            throw Exception(Format(STermNameExists, name.trimmed()));
}

// Checks come before the write, so a duplicate or empty name leaves the table unchanged. After
// periods 1 to 4 the new one is 5, open, and becomes the current period through SwitchTerm.
void TDM_Term::CreateNextTerm(const QString& name)
{
    RequireNewTermName(name);
    TTerm term(this);
    term.Number = GetLastTermNumber() + 1;
    term.SetName(name);
    term.Opened = true;
    term.DefaultCurrency = WindowsCurrency;
    WriteTerm(term);
    SwitchTerm(term.Number);
}

// Turning it on twice raises; turning it off may be repeated. While on, LoadTerm raises for a
// missing period and SwitchTerm keeps the present currency.
void TDM_Term::SetCreatingNewYear(bool on)
{
    if (on && CreatingNewYear)
        throw ESystemError(SAlreadyCreatingNewYear);
    CreatingNewYear = on;
}

void TDM_Term::ReloadCurrentTerm() { LoadTerm(*Current); }

// ---------------------------------------------------------------- TDM_DualCurrencyParams

TDM_DualCurrencyParams::TDM_DualCurrencyParams(QObject* owner, const QString& database) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_DualCurrencyParams"));
    T_DCParametry = new TTable(this, QStringLiteral("T_DCParametry"), QStringLiteral("DMParametry.DB"));
    AddParamsFields(*T_DCParametry);
    T_DCParametry->SetDatabaseName(database);
    T_DCParametryMemmory = new TMemoryDataSet(this, QStringLiteral("T_DCParametryMemmory"));
    AddParamsFields(*T_DCParametryMemmory);
}

void TDM_DualCurrencyParams::AddParamsFields(TDataSet& ds)
{
    ds.AddFields({AutoIncField(QStringLiteral("RecID")), StringField(QStringLiteral("KodMeny"), 3),
                  FloatField(QStringLiteral("KurzKDualM")), FloatField(QStringLiteral("KurzVztaznyKDualM")),
                  StringField(QStringLiteral("KodDualniM"), 3), BooleanField(QStringLiteral("UpravitStavy")),
                  BooleanField(QStringLiteral("PouzivatDualniCeny")), SmallIntField(QStringLiteral("ModZaokrouhleni"))});
}

void TDM_DualCurrencyParams::CreateParamsTable() { T_DCParametry->CreateTable({QStringLiteral("RecID")}); }

void TDM_DualCurrencyParams::CreateParamsTable(const QString& alias)
{
    TDM_DualCurrencyParams dm(nullptr, alias);
    dm.CreateParamsTable();
}

// Copied makes later calls do nothing, so edits in the memory copy aren't overwritten. The table
// is closed again after copying; the work goes on in memory.
void TDM_DualCurrencyParams::OpenParams()
{
    if (Copied)
        return;
    T_DCParametry->Open();
    T_DCParametryMemmory->Close();
    T_DCParametryMemmory->Open();
    T_DCParametryMemmory->LoadFromDataSet(*T_DCParametry);
    T_DCParametry->Close();
    T_DCParametryMemmory->First();
    T_DCParametryMemmory->Edit();
    Copied = true;
}

// Reads the current row of the memory copy. Rates are written only with transfer or duals, the
// dual currency code only with duals: transfer true and duals false adds the rate node but no
// DualCurrencyCode.
void TDM_DualCurrencyParams::SaveToParams(TInstanceParams& params)
{
    TDataSet& m = *T_DCParametryMemmory;
    const auto field = [&](const char* name) -> TField& { return m.FieldByName(QString::fromLatin1(name)); };
    const auto add = [&](TInstanceParams& node, ParamType type, const char* name, const QVariant& v) {
        node.AddParam(type, QString::fromLatin1(name)).Value = v;
    };
    const bool transfer = field("UpravitStavy").AsBoolean();
    const bool duals = field("PouzivatDualniCeny").AsBoolean();
    add(params, ParamType::Boolean, ParamUseDualForTransfer, transfer);
    add(params, ParamType::Boolean, "CalcDuals", duals);
    if (transfer || duals) {
        TInstanceParams* rate = params.AddNode(QString::fromLatin1(ParamRateToDualCurrency));
        add(*rate, ParamType::Float, "Rate", field("KurzKDualM").AsFloat());
        add(*rate, ParamType::Float, "ReffRate", field("KurzVztaznyKDualM").AsFloat());
    }
    add(params, ParamType::String, "CurrencyCode", field("KodMeny").AsString());
    if (duals)
        add(params, ParamType::String, "DualCurrencyCode", field("KodDualniM").AsString());
    add(params, ParamType::Integer, "RoundingMode", field("ModZaokrouhleni").AsInteger());
}

// Counterpart of SaveToParams. Because that one omits rates and the dual code in some cases, such
// fields keep what the row held before.
void TDM_DualCurrencyParams::LoadFromParams(const TInstanceParams& params)
{
    TDataSet& m = *T_DCParametryMemmory;
    if (!m.Active())
        m.Open();
    m.Edit();
    const auto set = [&](const TInstanceParams& node, const char* param, const char* fieldName) {
        if (const TInstanceParam* p = node.FindParam(QString::fromLatin1(param)))
            m.FieldByName(QString::fromLatin1(fieldName)).SetValue(p->Value);
    };
    set(params, ParamUseDualForTransfer, "UpravitStavy");
    set(params, "CalcDuals", "PouzivatDualniCeny");
    if (const TInstanceParams* rate = params.FindNode(QString::fromLatin1(ParamRateToDualCurrency))) {
        set(*rate, "Rate", "KurzKDualM");
        set(*rate, "ReffRate", "KurzVztaznyKDualM");
    }
    set(params, "CurrencyCode", "KodMeny");
    set(params, "DualCurrencyCode", "KodDualniM");
    set(params, "RoundingMode", "ModZaokrouhleni");
}

void TDM_DualCurrencyParams::ApplyParams()
{
    TDataSet& m = *T_DCParametryMemmory;
    if (m.State() == dsEdit || m.State() == dsInsert)
        m.Post();
    TTable& t = *T_DCParametry;
    // The loop below runs the cursor to the end; the bookmark brings it back to the same row.
    const TBookmark bm = m.GetBookmark();
    // the old settings stay unless every new row is written
    RunInTransaction(t.Database(), [&] {
        t.Database().Exec(QStringLiteral("DELETE FROM DMParametry.DB"));
        t.Open();
        for (m.First(); !m.Eof(); m.Next()) {
            t.Append();
            for (int i = 0; i < m.DataFieldCount(); ++i) {
                TField* f = m.DataField(i);
                // RecID is left out, as the table numbers its own rows.
                if (f->DataType() != TFieldType::AutoInc)
                    t.FieldByName(f->FieldName()).SetValue(f->Value());
            }
            t.Post();
        }
    });
    t.Close();
    if (!bm.isEmpty())
        m.GotoBookmark(bm);
}
