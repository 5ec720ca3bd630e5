#pragma once
// The price of one jumper and the two shares that pay it: the pilot's ("P") and the
// parachutist's ("A"), held while the jumper is edited and written to ParaUhr.
#include "platform/data/Currency.h"
#include "platform/Exception.h"
#include <QString>
#include <map>
#include <memory>

namespace engine { class Database; }

// R(motor hours x per motor hour) + R(minutes / 60 x per hour) + R(starts x per start),
// each term rounded to whole units, ties to even. The quantities are the jumper's part of
// the drop (Koef applied).
Currency ComputeJumperPrice(double minutes, double starts, double motorHours, Currency perHour, Currency perStart,
                            Currency perMotorHour);

class TBPayments;

class TBPayment {
public:
    TBPayment(TBPayments& owner, QChar type) : Owner(owner), Type(type) {}
    void SetAccount(const QString& account) { Account = account; }
    QString GetAccount() const { return Account; }
    Currency GetAmount() const { return Amount; }
    double GetPercent() const { return Percent; }
    QChar GetType() const { return Type; }
    // "Hodnota musí být v rozmezí 0 až 100" outside; the amount follows to a tenth.
    void SetPercent(double value);
    // "Částka musí být menší nebo rovna než <total>" above the total; the percentage
    // follows to three decimals.
    void SetAmount(Currency value);

private:
    friend class TBPayments;
    TBPayments& Owner;
    QChar Type;
    QString Account;
    Currency Amount;
    double Percent = 0;
};

class TBPayments {
public:
    static constexpr QChar Pilot = QLatin1Char('P');
    static constexpr QChar Jumper = QLatin1Char('A');

    // The item of that type, created when missing.
    TBPayment& GetShare(QChar type);
    bool HasShare(QChar type) const { return Items.count(type) != 0; }
    // Every item's amount := its percentage of the total; the parachutist's share takes the
    // rest of the pilot's, so the two always carry the whole price.
    void SetTotal(Currency total);
    Currency GetTotal() const { return Total; }
    // The pilot's share set, the parachutist's share is the rest (100 % less it).
    void Complete();
    // An item per stored row of the jumper (UhrTyp, Indx, Cena, Podil).
    void LoadFromTable(engine::Database& db, const QString& drop, qint64 jumper);
    // The jumper's rows replaced: one row per account with an amount above 0; one account
    // paying both shares makes one row.
    void SaveToTable(engine::Database& db, const QString& drop, qint64 jumper, const QString& jumperAccount) const;

private:
    friend class TBPayment;
    std::map<QChar, std::unique_ptr<TBPayment>> Items;
    Currency Total;
};

// One share amount: the percentage of the total, to a tenth (ties to even).
Currency ShareOfTotal(Currency total, double percent);
