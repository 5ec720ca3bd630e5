#pragma once
// Filter text of a data set: comparisons of fields with literals joined by and/or/not.
//   Name = 'No*'   (Kind = 1) and (Flag = 'T')   Active = True   not (Amount > 100)
#include <QString>
#include <memory>

class TDataSet;

class TFilterExpr {
public:
    virtual ~TFilterExpr() = default;
    // Evaluated on the data set's active row.
    virtual bool Evaluate(TDataSet& ds, int options) const = 0;
};

// Raises EDatabaseError on a syntax error.
std::shared_ptr<TFilterExpr> ParseFilter(const QString& text);
