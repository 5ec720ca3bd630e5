#pragma once
// "Vyúčtování seskoků": every jump of the listed drops with the payer row its parachutist
// pays ('A'), filtered to a person and a period; receipts are made from it.
#include "framework/Read_DM.h"
#include <QDate>

class TTable;

class TDM_PaBilling : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_PaBilling(QObject* owner = nullptr);

    // The tables the filter conditions name.
    TTable *T_PaKn, *T_Para, *T_ParaUhr;

    QString GetCaption() override { return QStringLiteral("Vyúčtování seskoků"); }
    TFilterClass GetFilterClass() override;

    // Only rows of these drops are shown (the parachute book window's list).
    void SetDrops(const QStringList& drops);
    void SetPersonIndex(const QString& index) { Person = index; }
    QString GetPersonIndex() const { return Person; }
    void SetDateFrom(const QDate& d) { From = d; }
    QDate GetDateFrom() const { return From; }
    void SetDateTo(const QDate& d) { To = d; }
    QDate GetDateTo() const { return To; }

private:
    QSet<QString> Drops;
    bool DropsSet = false;
    QString Person;
    QDate From, To;
};
