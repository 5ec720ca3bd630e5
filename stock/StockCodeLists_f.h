#pragma once
// Code lists of the stock: price types (with their VAT rate) and year-bound supply types.
#include "framework/SPRAVA_f.h"

// The stock code lists: a row that other rows name is not deleted.
class TStockCodeList : public TSpravaDom {
    Q_OBJECT
public:
    explicit TStockCodeList(QWidget* parent = nullptr);
    void Button2Click();
};

class TStockPriceType : public TStockCodeList {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "SkTypyCen.DB"; // the code list's table
    explicit TStockPriceType(QWidget* parent = nullptr);
};

class TStockSupplyType : public TStockCodeList {
    Q_OBJECT
public:
    static constexpr const char* TableFile = "SKTypyZas.DB"; // the code list's table
    explicit TStockSupplyType(QWidget* parent = nullptr);
    int SelectedId() const;
    int SelectedCreated() const;
    // The rows added in the old year, matched on both key fields.
    void TransferAddedToNew() override;
    // The carry-over's key: both key fields as text joined by "#".
    static QString KeyExpression(const QString& alias);

private:
    void Table1BeforeInsertType(TDataSet& ds);
    void Table1NewRecordType(TDataSet& ds);
};

// Opens the code lists modally as tasks of agenda 13; true on OK (the chosen row is the
// list's current row, read through the out parameters).
bool ChoosePriceType(QWidget* parent, QString* code = nullptr);
bool ChooseSupplyType(QWidget* parent, int* id = nullptr, int* created = nullptr, QString* name = nullptr);
