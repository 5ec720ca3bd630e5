/*
 * Keeps the payer rows of one document adding up to its amount and to 100 %. GetSums totals the
 * stored rows by a query, leaving out the row under edit. A new row is offered the remainder;
 * DoBeforePost derives the amount from the share or the reverse, as InputAmount says, and gives
 * the rounding difference to the row being posted. An entry over the total makes GiveWay lower the
 * single stored row. This runs while FSynchronize is on; RecalculateAmounts turns it off while it
 * rewrites the amounts.
 */
#include "framework/u_TPayments.h"
#include "platform/data/DataSource.h"
#include "platform/engine/Engine.h"
#include <cmath>

namespace {
constexpr int64_t Whole = 1000000; // 100 % in ten-thousandths of a per cent
const char* const SBadBinding = "Chyba systému: Vazba na master dataset není dobře nastavena";
const char* const SIncomplete = "Chyba systému: Vlastnosti nejsou kompletně nastaveny";
const char* const SInconsistent = "Chyba systému: Konzistence plateb je narušena";
const char* const SOver = "Celková částka nebo počet procent je přes";
const char* const SBadShare = "Špatně vložený podíl";
const char* const SNotDistributed = "V tabulce %1 není rozpočítána celá částka";

[[noreturn]] void Fail(const char* text) { throw TEPaymentsError(QString::fromUtf8(text)); }
int64_t ShareUnits(double percent) { return int64_t(std::llround(percent * 10000.0)); }
} // namespace

TPayments::TPayments(QObject* owner, const QString& name, const QString& tableName)
    : TTableCopy(owner, name, tableName)
{
}

void TPayments::SetSynchronize(bool on)
{
    FSynchronize = on;
    if (on && Active()) Bind();
}

void TPayments::DoAfterOpen()
{
    if (FSynchronize) Bind();
    TTableCopy::DoAfterOpen();
}

// Resolves the field pointers that the other methods read, so Bound must be true before any of
// them is used.
void TPayments::Bind()
{
    TDataSource* src = MasterSource();
    if (!src || !src->DataSet() || MasterFields().isEmpty()) Fail(SBadBinding);
    if (MasterAmountField.isEmpty() || AmountField.isEmpty() || PercentageField.isEmpty() || AccountField.isEmpty())
        Fail(SIncomplete);
    FMasterAmount = &src->DataSet()->FieldByName(MasterAmountField);
    FAmount = &FieldByName(AmountField);
    FPercentage = &FieldByName(PercentageField);
    FAccount = &FieldByName(AccountField);
    Bound = true;
}

int64_t TPayments::MasterRaw() const { return FMasterAmount->AsCurrency().ToRaw(); }

void TPayments::GetSums(int64_t& amountSum, int64_t& shareSum)
{
    if (!Bound) Bind();
    // The stored version of the row under edit must not count, since AddEntered adds its new
    // value. It is recognised by the account it had when editing began, even if the account has
    // changed since.
    const QString excluded = State() == dsEdit ? EditAccount : QString();
    // Select SUM(amount),SUM(share) From table Where not(account = :ExcludedIndex)
    // and (link field = :master field) ...; an empty account excludes nothing.
    QStringList sql{QStringLiteral("Select SUM(%1),SUM(%2)").arg(AmountField, PercentageField),
                    QStringLiteral("From ") + TableName()};
    engine::ParamList params;
    QString joiner = QStringLiteral("Where ");
    if (!excluded.isEmpty()) {
        sql << QStringLiteral("Where not(%1= :ExcludedIndex)").arg(AccountField);
        params.append({QStringLiteral("ExcludedIndex"), excluded});
        joiner = QStringLiteral("and ");
    }
    const QStringList masterNames = SplitFieldNames(MasterFields());
    TDataSet* master = MasterSource()->DataSet();
    // the link fields are the leading index fields, as a new row fills them
    const QList<TField*> linked = IndexFields();
    for (int i = 0; i < masterNames.size(); ++i) {
        const QString field = i < linked.size() ? linked[i]->FieldName() : DataField(i)->FieldName();
        sql << QStringLiteral("%1(%2 = :%3)").arg(joiner, field, masterNames[i]);
        joiner = QStringLiteral("and ");
        QVariant v = master->FieldByName(masterNames[i]).Value();
        if (v.typeId() == qMetaTypeId<Currency>()) v = qlonglong(v.value<Currency>().ToRaw());
        params.append({masterNames[i], v});
    }
    engine::Cursor c = Database().Query(sql.join(QLatin1Char('\n')), params);
    amountSum = 0;
    shareSum = 0;
    // SUM over no rows gives null and leaves the total at 0. Shares are rounded to whole units so
    // that they compare exactly with Whole.
    if (c.Next()) {
        if (!c.IsNull(0)) amountSum = c.Int(0);
        if (!c.IsNull(1)) shareSum = ShareUnits(c.Double(1));
    }
}

bool TPayments::IsFullyDistributed()
{
    if (!FSynchronize) return true;
    int64_t sa = 0, sp = 0;
    GetSums(sa, sp);
    const int64_t m = MasterRaw();
    if (std::llabs(sa) > std::llabs(m) || sp > Whole) Fail(SInconsistent);
    return sa == m && sp == Whole;
}

void TPayments::CheckFullyDistributed()
{
    if (!IsFullyDistributed())
        throw TEPaymentsError(QString::fromUtf8(SNotDistributed).arg(LogicalName));
}

void TPayments::SetLimits()
{
    if (!Bound) return;
    const int64_t m = MasterRaw();
    const double cent = 0.01, md = Currency::FromRaw(m).ToDouble();
    // The amount must have the document's sign and not exceed it: 500 allows 0.01 to 500, and -500
    // allows -500 to -0.01. A zero document sets no range.
    if (m > 0) { FAmount->MinValue = cent; FAmount->MaxValue = md; }
    else if (m < 0) { FAmount->MinValue = md; FAmount->MaxValue = -cent; }
    else { FAmount->MinValue = QVariant(); FAmount->MaxValue = QVariant(); }
}

void TPayments::DoAfterInsert()
{
    if (Bound || FSynchronize) { if (!Bound) Bind(); SetLimits(); }
    TTableCopy::DoAfterInsert();
    // GiveWay fills the row it inserts by itself, so no remainder is offered then.
    if (!FSynchronize || GivingWay) return;
    int64_t sa = 0, sp = 0;
    GetSums(sa, sp);
    const int64_t m = MasterRaw();
    // With a document of 100 and stored rows of 60 the new row starts with 40.
    if (std::llabs(m) > std::llabs(sa))
        FAmount->SetAsCurrency(Currency::FromRaw(m - sa));
    else if (!(std::llabs(m) == std::llabs(sa) && sp <= Whole))
        Fail(SInconsistent);
}

void TPayments::DoAfterEdit()
{
    if (Bound || FSynchronize) {
        if (!Bound) Bind();
        EditAccount = FAccount->AsString();
        SetLimits();
    }
    TTableCopy::DoAfterEdit();
}

int64_t TPayments::AmountOfShare(int64_t share) const
{
    // A share of 33.3333 % of 100.00 is 1000000 raw times 333333, divided by 1000000000, which
    // rounds to 333 tenths, so 33.3. The product needs 128 bits because 64 would overflow for
    // amounts over about 922 million. The full share skips the rounding, so 12.34 stays 12.34.
    const int64_t m = MasterRaw();
    if (share == Whole) return m;
    // share/100 of M, rounded to a tenth (1000 ten-thousandths), ties to even
    return DivRoundEven(__int128(m) * share, __int128(Whole) * 1000) * 1000;
}

void TPayments::AddEntered(int64_t& sa, int64_t& sp) const
{
    if (InputAmount) sa += FAmount->AsCurrency().ToRaw();
    else sp += ShareUnits(FPercentage->AsFloat());
}

void TPayments::DoBeforePost()
{
    TTableCopy::DoBeforePost();
    if (!FSynchronize) return;
    if (!Bound) Bind();
    const int64_t m = MasterRaw();
    int64_t sa = 0, sp = 0;
    GetSums(sa, sp);
    AddEntered(sa, sp);
    const bool over = InputAmount ? std::llabs(m) < std::llabs(sa) : sp > Whole;
    if (over) {
        GiveWay();
        GetSums(sa, sp);
        AddEntered(sa, sp);
    }
    int64_t amount = 0, share = 0;
    if (!InputAmount) {
        if (FPercentage->IsNull()) Fail(SBadShare);
        share = ShareUnits(FPercentage->AsFloat());
        amount = AmountOfShare(share);
        FAmount->SetAsCurrency(Currency::FromRaw(amount));
        sa += amount;
    } else {
        if (FAmount->IsNull()) Fail(SBadShare);
        amount = FAmount->AsCurrency().ToRaw();
        // An amount of 1 from 3 gives 333330 units, or 33.333 %. A zero document has no ratio, so
        // the share starts at 0.
        share = m == 0 ? 0 : DivRoundEven(__int128(amount) * 100000, m) * 10; // three decimals
        FPercentage->SetAsFloat(double(share) / 10000.0);
        sp += share;
    }
    // The row that completes one sum takes up the rounding of the other. Shares of 33.3333,
    // 33.3333 and 33.3334 % of 1.00 give 0.3 each, and the last becomes 0.4. Three amounts of 1
    // from 3 give 99.999 %, and the last share becomes 33.334 %.
    if (sp == Whole && sa != m)
        FAmount->SetAsCurrency(Currency::FromRaw(amount + (m - sa)));
    else if (sa == m && sp != Whole)
        FPercentage->SetAsFloat(double(share + (Whole - sp)) / 10000.0);
}

// The only other row of the document takes the complement of the entered value.
void TPayments::GiveWay()
{
    // Example: the document is 100, one row holds 100 and 30 is entered. The pending row is
    // cancelled, the stored one is edited to 70 and posted, and the new row is inserted again with
    // 30. The nested Post runs DoBeforePost in edit state, where GiveWay would fail and not start
    // again.
    const int64_t m = MasterRaw();
    const bool below = InputAmount ? std::llabs(FAmount->AsCurrency().ToRaw()) < std::llabs(m)
                                   : ShareUnits(FPercentage->AsFloat()) < Whole;
    // the pending row is not among the stored rows of the document
    if (!below || State() != dsInsert || RecordCount() != 1) Fail(SOver);
    const int64_t enteredAmount = FAmount->AsCurrency().ToRaw();
    const int64_t enteredShare = ShareUnits(FPercentage->AsFloat());
    std::vector<QVariant> held;
    for (int i = 0; i < FieldCount(); ++i) held.push_back(Fields(i)->Value());
    GivingWay = true;
    struct R { bool& b; ~R() { b = false; } } reset{GivingWay};
    Cancel();
    First();
    Edit();
    if (InputAmount) FAmount->SetAsCurrency(Currency::FromRaw(m - enteredAmount));
    else FPercentage->SetAsFloat(double(Whole - enteredShare) / 10000.0);
    GivingWay = false;
    Post();
    GivingWay = true;
    Insert();
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        // Fields in NullFields stay as the insert left them; the amount is set last, below.
        if (!f->IsStored() || NullFields().Contains(f->FieldName()) || f == FAmount) continue;
        f->SetValue(held[size_t(i)]);
    }
    GivingWay = false;
    // The new row's amount: the remainder (null field) or the held amount.
    if (NullFields().Contains(FAmount->FieldName())) {
        int64_t sa = 0, sp = 0;
        GetSums(sa, sp);
        FAmount->SetAsCurrency(Currency::FromRaw(m - sa));
    } else {
        FAmount->SetValue(held[size_t(FAmount->Index())]);
    }
}

void TPayments::RecalculateAmounts()
{
    if (IsEmpty()) return;
    if (!Bound) Bind();
    // With this off, DoBeforePost leaves the calculated amounts alone. The restore object puts the
    // setting back even after an exception.
    const bool sync = FSynchronize;
    FSynchronize = false;
    DisableControls();
    struct R { TPayments* t; bool s; ~R() { t->FSynchronize = s; t->EnableControls(); } } restore{this, sync};
    InputAmount = false;
    for (First(); !Eof(); Next()) {
        Edit();
        FAmount->SetAsCurrency(Currency::FromRaw(AmountOfShare(ShareUnits(FPercentage->AsFloat()))));
        Post();
    }
    // Summed before Edit, since GetSums would leave out a row in edit state. If the shares make
    // 100 %, the last row takes the rounding difference.
    int64_t sa = 0, sp = 0;
    GetSums(sa, sp);
    const int64_t m = MasterRaw();
    Last();
    Edit();
    if (sp == Whole && sa != m)
        FAmount->SetAsCurrency(Currency::FromRaw(FAmount->AsCurrency().ToRaw() + (m - sa)));
    Post();
}
