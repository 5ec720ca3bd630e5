/*
 * Prices one jumper and splits that price between the pilot and the parachutist. TBPayments owns
 * the total and the shares, and each TBPayment refers back to it for the total, so the total has
 * to be set before a share. Setting a percentage or an amount changes that share alone; Complete
 * or SetTotal then brings the other one into line. Loading and saving exchange the shares with the
 * ParaUhr rows of one drop and jumper.
 */
#include "flights/para/u_BPayments.h"
#include "flights/para/ParaTexts.h"
#include "platform/engine/Engine.h"
#include <cmath>

namespace {
Currency RoundedTerm(double value) { return Currency::FromDouble(value).Round(0); }

QString JumpAmountText(Currency c) { return c.ToString(2).replace(QLatin1Char('.'), QLatin1Char(',')); }
} // namespace

Currency ComputeJumperPrice(double minutes, double starts, double motorHours, Currency perHour, Currency perStart,
                            Currency perMotorHour)
{
    // The terms are rounded before they are added, which can differ from rounding the sum: three
    // terms of 0.4 give 0, not 1.
    return RoundedTerm(motorHours * perMotorHour.ToDouble()) + RoundedTerm(minutes * perHour.ToDouble() / 60.0) +
           RoundedTerm(starts * perStart.ToDouble());
}

Currency ShareOfTotal(Currency total, double percent)
{
    // For a total of 333 and 33.3 percent, 110.889 becomes 110.9.
    return Currency::FromDouble(total.ToDouble() * percent / 100.0).Round(1);
}

void TBPayment::SetPercent(double value)
{
    if (value < 0 || value > 100) throw Exception(QString::fromUtf8(SParaRangeError).arg(0).arg(100));
    Percent = value;
    Amount = ShareOfTotal(Owner.Total, value);
}

void TBPayment::SetAmount(Currency value)
{
    if (value > Owner.Total) throw Exception(QString::fromUtf8(SParaAmountTooBig).arg(JumpAmountText(Owner.Total)));
    if (value < Currency()) throw Exception(QString::fromUtf8(SParaRangeError).arg(0).arg(JumpAmountText(Owner.Total)));
    Amount = value;
    // With a zero total there is nothing to divide by and the percentage stays as it was.
    // Otherwise 100 of 300 gives 33.333.
    if (!Owner.Total.IsZero()) Percent = std::round(value.ToDouble() / Owner.Total.ToDouble() * 100.0 * 1000.0) / 1000.0;
}

TBPayment& TBPayments::GetShare(QChar type)
{
    auto& item = Items[type];
    if (!item) item = std::make_unique<TBPayment>(*this, type);
    return *item;
}

void TBPayments::SetTotal(Currency total)
{
    Total = total;
    // The percentage is the lasting value and the amount is worked out from it again. At 33.333
    // percent a new total of 300 gives 99.999, rounded to 100.0.
    for (auto& [type, item] : Items) item->Amount = ShareOfTotal(total, item->Percent);
    // With no share at all nothing is completed, as Complete would create both.
    if (HasShare(Pilot) || HasShare(Jumper)) Complete();
}

void TBPayments::Complete()
{
    TBPayment& pilot = GetShare(Pilot);
    TBPayment& jumper = GetShare(Jumper);
    // Rounding to a tenth can lift the share above the total: 100 percent of 99.97 becomes 100.0.
    // The cap brings it back to 99.97, and the parachutist's rest is 0 instead of negative.
    if (pilot.Amount > Total) pilot.Amount = Total;
    jumper.Amount = Total - pilot.Amount;
    jumper.Percent = std::round((100.0 - pilot.Percent) * 1000.0) / 1000.0;
}

void TBPayments::LoadFromTable(engine::Database& db, const QString& drop, qint64 jumper)
{
    // Destroys the old shares, so references obtained from GetShare earlier must not be used
    // afterwards. Total is not loaded and keeps its value.
    Items.clear();
    engine::Cursor c = db.Query(QStringLiteral("SELECT UhrTyp, Indx, Cena, Podil FROM ParaUhr WHERE Doklad = :D AND RecId = :R "
                                               "ORDER BY UhrTyp DESC"),
                                {{QStringLiteral("D"), drop}, {QStringLiteral("R"), jumper}});
    while (c.Next()) {
        const QString type = c.IsNull(0) ? QString() : c.Text(0).trimmed();
        // A row without a type counts as the parachutist's. Two rows of one type would not be
        // added up; the later one overwrites the earlier.
        TBPayment& item = GetShare(type.isEmpty() ? Jumper : type.at(0));
        item.Account = c.IsNull(1) ? QString() : c.Text(1).trimmed();
        item.Amount = c.IsNull(2) ? Currency() : Currency::FromRaw(c.Int(2));
        item.Percent = c.IsNull(3) ? 0.0 : c.Double(3);
    }
}

void TBPayments::SaveToTable(engine::Database& db, const QString& drop, qint64 jumper, const QString& jumperAccount) const
{
    // Delete and inserts open no transaction here; the caller needs one if they are to succeed or
    // fail together.
    db.Exec(QStringLiteral("DELETE FROM ParaUhr WHERE Doklad = :D AND RecId = :R"),
            {{QStringLiteral("D"), drop}, {QStringLiteral("R"), jumper}});
    struct Row { QChar Type; Currency Amount; double Percent; };
    std::map<QString, Row> rows;
    // the parachutist's share first: one account paying both makes his row
    for (QChar type : {Jumper, Pilot}) {
        auto it = Items.find(type);
        if (it == Items.end() || it->second->Amount <= Currency()) continue;
        const TBPayment& item = *it->second;
        // try_emplace leaves an existing row alone, so the type stays "A" when both accounts
        // match. Shares of 200 at 66.667 and 100 at 33.333 then make one row of 300 at 100
        // percent.
        auto [r, added] = rows.try_emplace(item.Account, Row{type, item.Amount, item.Percent});
        if (!added) {
            r->second.Amount += item.Amount;
            r->second.Percent += item.Percent;
        }
    }
    for (const auto& [account, row] : rows)
        db.InsertRow(QStringLiteral("ParaUhr"),
                     {QStringLiteral("Doklad"), QStringLiteral("RecId"), QStringLiteral("Indx"), QStringLiteral("ParaIndx"),
                      QStringLiteral("Podil"), QStringLiteral("Cena"), QStringLiteral("UhrTyp")},
                     {drop, jumper, account, jumperAccount, row.Percent, QVariant::fromValue<qint64>(row.Amount.ToRaw()),
                      QString(row.Type)});
}
