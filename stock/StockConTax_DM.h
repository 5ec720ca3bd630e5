#pragma once
// "Odvod spotřební daně": the result list of the last levy computation per supply (SPDSouhrn
// of "Temp"), the counted flight types (SPDTypLetu, kept between runs), the settings of the
// last run and the two source lists of the computation.
#include "framework/Read_DM.h"
#include <QDate>

class TTable;

// The values of "Options\ConTaxReport"; a missing key or value reads as empty.
struct TConTaxSettings {
    QDate StartDate, EndDate;
    double TotalApr = 0;
    qint64 Total = 0;
    double Payment = 0;
    QString Charge; // the rates of the supplies with levy due
    static TConTaxSettings Load();
    // Writes every value, creating the key when missing.
    void Save() const;
    // The five parameters of the report "SPDOdvod": period, charge, total, total in
    // thousands, payment.
    QStringList ReportParameters() const;
};

class TDM_StockConTax : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_StockConTax(QObject* owner = nullptr);
    TTable* T_ExFlightType; // SPDTypLetu
    TDataSource* DS_ExFlightType;

    void DM_FinEvCreate() override;
    QString GetCaption() override { return QString::fromUtf8("Odvod spotřební daně"); }
    QString GetListReportName() override { return QStringLiteral("SPDOdvod"); }
    void OpenDatasets(bool enable) override;
    // The report "SPDOdvod" with the values of the last computation.
    void PrintLevyReport();
};

class TDM_StockConTaxSrcFlights : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_StockConTaxSrcFlights(QObject* owner = nullptr);
    // SPDKniha as the filter's conditions see it (the list's alias K): fuel and the
    // consumption per flight.
    TTable* T_Flights;
    void DM_FinEvCreate() override;
    // "Filtr letů, které neodpovídají LP".
    TFilterClass GetFilterClass() override;
    QString GetCaption() override { return QString::fromUtf8("Zdroj výpočtu sestavy odvodu SpD - lety"); }
    QString GetListReportName() override { return QStringLiteral("SPDOdvLe"); }
    TDrawFieldCellEvent GetDrawFieldCellEvent() override;
    // A flight without fuel or without consumption above 0.
    bool IsInvalidRow();
};

class TDM_StockConTaxSrcChngs : public TDM_Read {
    Q_OBJECT
public:
    explicit TDM_StockConTaxSrcChngs(QObject* owner = nullptr);
    void DM_FinEvCreate() override;
    QString GetCaption() override { return QString::fromUtf8("Zdroj výpočtu sestavy odvodu SpD - skladové pohyby"); }
    QString GetListReportName() override { return QStringLiteral("SPDOdvSk"); }
};
