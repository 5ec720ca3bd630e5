#pragma once
// Incremental search in a sorted data set: a bisection over the rows that ends on the first
// row matching the sought value, or where the value would stand.
#include "platform/Exception.h"
#include <QDateTime>
#include <QString>
#include <QVariant>

class TDataSet;
class TField;
class TFilterQuery;

class TSearchException : public Exception { public: using Exception::Exception; };
inline const char* const SSearchBadFormat = "Chybný formát hledané hodnoty";

class TSearch {
public:
    virtual ~TSearch() = default;
    // True when a matching row was found; the cursor rests on the first of them.
    virtual bool Execute();
    int Position() const { return Pos; }
protected:
    // 2: the row at Pos matches; 1: it lies before the sought value; 0: after it.
    virtual int Compare() = 0;
    virtual void GoToPosition() {}
    virtual bool Bisect();
    int Low = 0, High = 0, Pos = 0;
};

class TFieldSearch : public TSearch {
public:
    TFieldSearch(TDataSet& ds, int fieldIndex);
    // Numbers and money: a text that is no number raises "Chybný formát hledané hodnoty".
    virtual void SetValue(const QString& text);
    bool Execute() override;
protected:
    // A row without a value lies where the storage put such rows: before the others, or after
    // them when the list ends with them.
    int Compare() final;
    virtual int CompareValue();
    void GoToPosition() override;
    bool Bisect() override;
    TField& Field() const;
    TDataSet& Ds;
    int FieldIndex;
    QVariant Value;
    int At = 0;
    bool NullsLast = false;
};

class TStrFldSearch : public TFieldSearch {
public:
    using TFieldSearch::TFieldSearch;
    bool Prefix = false;
    void SetValue(const QString& text) override { Text = text; }
protected:
    int CompareValue() override;
    QString Text;
};

// A yes/no column: a logical field, or a flag text field ("T"/"F") shown by two texts.
class TBlnFldSearch : public TFieldSearch {
public:
    using TFieldSearch::TFieldSearch;
    // Text that begins the false text ("Ne" of "Ano;Ne") seeks false, anything else true.
    void SetValue(const QString& text) override;
protected:
    int CompareValue() override;
    bool Sought = true;
};

class TdatFldSearch : public TFieldSearch {
public:
    using TFieldSearch::TFieldSearch;
    void SetValue(const QString& text) override;
protected:
    int CompareValue() override;
    QDateTime Sought;
};

// A text field that holds "T"/"F" and shows them as two other texts ("Ano"/"Ne").
bool IsFlagTextField(const TField& field);

// Moves the query to the first row whose search column matches the typed value.
bool SearchInQuery(TFilterQuery& query, const QString& value);
// The search of a list window's search box: a date column only once the date is typed whole.
bool SearchTypedInQuery(TFilterQuery& query, const QString& typed);
