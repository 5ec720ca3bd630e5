/*
 * Glider flights on top of the shared book class, where the launch code in ZpusVzlet decides which
 * other fields may hold a value. Changing the code clears the fields of the other launches, and
 * posting enforces this again for the winch fields. After a post the winch operator is remembered
 * through a per-user store, from which it can be put into a later flight. For a tow, the current
 * flight's values are copied into a lifter info object and the motor book's module fills itself
 * from that.
 */
#include "flights/books/PlKn_DM.h"
#include "core/Settings.h"
#include "core/VariableStore.h"
#include "flights/books/LifterInfo_DM.h"
#include "flights/books/MoKn_DM.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/DbExceptions.h"

namespace {
const QString WinchOperatorField = QStringLiteral("INDXZANAVIJAK");
}

TDM_PlKn::TDM_PlKn(QObject* owner) : TDM_Kniha(owner, true)
{
    VariableStore = new TVariableStoreReg(this);
    VariableStore->setObjectName(QStringLiteral("VariableStore"));
    VariableStore->SetRootKey(TVariableStoreReg::rkHKEY_CURRENT_USER);
    VariableStore->SetKeyName(QString::fromLatin1(ProductKey) + QStringLiteral("\\Options\\Flights"));
    VariableStore->SetCanCreate(true);
    T_Master->RepeatValFields().Add(WinchOperatorField);
    T_Master->RepeatValStore = VariableStore;
    // only a winch flight's operator is remembered
    T_Master->OnSetRepeatVal = [this](const QString& name, bool& allow) {
        // For other field names allow stays as it came in; for this one "N" gives true, and "A",
        // "M" or an empty launch gives false.
        if (name.compare(WinchOperatorField, Qt::CaseInsensitive) == 0)
            allow = T_Master->FieldByName("ZpusVzlet").AsString() == QLatin1String("N");
    };
    T_Master->FieldByName("ZpusVzlet").OnChange = [this](TField& f) { LaunchChange(f); };
}

// Defaulted here because unique_ptr needs the complete TDM_LifterInfo to delete it, and the header
// only declares that class.
TDM_PlKn::~TDM_PlKn() = default;

void TDM_PlKn::DM_FinEvCreate()
{
    TDM_Kniha::DM_FinEvCreate();
    NumberWidth = 4;
    DocumentPrefix = QStringLiteral("PO");
    LinkedAgenda = 5;
    AccessObject = 5;
}

TDM_Kniha* TDM_PlKn::NewLinkedBook(engine::Engine* engine, const QString& database)
{
    // No owner is passed, so the lifetime of the returned module is up to the caller.
    auto* m = new TDM_Mokn();
    m->Engine = engine;
    m->ModuleDatabaseName = database;
    m->DM_FinEvCreate();
    return m;
}

bool TDM_PlKn::IsAerotow() const { return T_Master->FieldByName("ZpusVzlet").AsString() == QLatin1String("A"); }

bool TDM_PlKn::IsMotorGlider()
{
    // Both parts must occur, in any order and letter case: "Motorový kluzák" matches, "Kluzák"
    // fails on MOTOR.
    const QString kind = AircraftKind().toUpper();
    return kind.contains(QLatin1String("MOTOR")) && kind.contains(QLatin1String("KLUZ"));
}

void TDM_PlKn::ProposeLaunch()
{
    if (Operation != opInsert) return;
    // Setting the field runs LaunchChange through OnChange, so the proposal also clears the fields
    // that do not belong to it.
    T_Master->FieldByName("ZpusVzlet").SetAsString(IsMotorGlider() ? QStringLiteral("M") : QStringLiteral("A"));
}

QString TDM_PlKn::RememberedWinchOperator() const
{
    const TStoreFieldList* held = T_Master->RepeatValues();
    // Nothing held, no such field and a null value all end as an empty string, which
    // RestoreWinchOperator takes as nothing to write.
    const TStoreField* f = held ? held->Find(WinchOperatorField) : nullptr;
    return f && !f->Null ? f->Value.toString().trimmed() : QString();
}

void TDM_PlKn::RestoreWinchOperator(bool restore)
{
    if (!restore) return;
    const QString op = RememberedWinchOperator();
    if (!op.isEmpty()) T_Master->FieldByName("IndxZaNavijak").SetAsString(op);
}

void TDM_PlKn::LaunchChange(TField& field)
{
    const QString launch = field.AsString();
    // Going from "N" to "A" clears both fields. The winch operator is left until PostRecord, so a
    // switch back to "N" before posting still finds it.
    if (launch != QLatin1String("M")) T_Master->FieldByName("PocMHod").Clear();
    if (launch != QLatin1String("N")) T_Master->FieldByName("NavijakCena").Clear();
}

void TDM_PlKn::ComputePrice()
{
    TDM_Kniha::ComputePrice();
    // Checked after the base calculation, so that no winch charge is left on a flight launched
    // another way.
    if (T_Master->FieldByName("ZpusVzlet").AsString() != QLatin1String("N") && !T_Master->FieldByName("NavijakCena").IsNull())
        T_Master->FieldByName("NavijakCena").Clear();
}

void TDM_PlKn::PostRecord()
{
    // Fields can be written only in an edit or insert state. The clearing comes before the base
    // post so that the stored row carries no winch data.
    if ((T_Master->State() == dsEdit || T_Master->State() == dsInsert) &&
        T_Master->FieldByName("ZpusVzlet").AsString() != QLatin1String("N")) {
        T_Master->FieldByName("IndxZaNavijak").Clear();
        T_Master->FieldByName("NavijakCena").Clear();
    }
    TDM_Kniha::PostRecord();
}

void TDM_PlKn::T_MasterAfterPost(TDataSet& ds)
{
    TDM_Kniha::T_MasterAfterPost(ds);
    T_Master->RememberRepeatValues();
    // kept for the next run of the program at once
    try {
        // The flight is already posted at this point, so an error while saving the remembered
        // values is not passed on as if the post had failed.
        T_Master->SaveRepeatValues();
    } catch (const std::exception&) {
    }
}

TDM_LifterInfo* TDM_PlKn::LifterInfo()
{
    if (!FLifterInfo) FLifterInfo = std::make_unique<TDM_LifterInfo>(Engine);
    return FLifterInfo.get();
}

void TDM_PlKn::PrepareTowFlight(TDM_Mokn& motor)
{
    // The same object serves every call, so each glider value is assigned anew and nothing is left
    // from the previous tow.
    TDM_LifterInfo* info = LifterInfo();
    info->GliderMember = T_Master->FieldByName("Clen1").AsString().trimmed();
    info->GliderRate = T_Master->FieldByName("Sazba").AsString().trimmed();
    info->GliderInvoiced = T_Master->FieldByName("Fakturace").AsBoolean();
    info->GliderTaxDocument = T_Master->FieldByName("VDanDokl").AsBoolean();
    info->GliderDate = T_Master->FieldByName("Datum").IsNull() ? QDate() : T_Master->FieldByName("Datum").AsDate();
    info->GliderTakeOff = T_Master->FieldByName("CasStartu").Value();
    motor.TowGliderFlight = T_Master->FieldByName("CisDokl").AsString();
    motor.FillFromLifterInfo(*info);
}
