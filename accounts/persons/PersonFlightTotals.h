#pragma once
// The flight totals of one person in the person dialog: per aircraft kind and, below, per
// type, for the period chosen ("celkový", "běžného období", "minulého období").
#include <QGroupBox>
#include <vector>

class QRadioButton;
class TDBGrid;
class TDataSource;
class TQuery;
namespace engine { class Database; class Engine; }

class TPersonFlightTotals : public QGroupBox {
    Q_OBJECT
public:
    explicit TPersonFlightTotals(QWidget* parent = nullptr);
    QRadioButton *rbTotal, *rbCurrent, *rbPrevious;
    TDBGrid *grdKinds, *grdTypes;
    TQuery *Q_ScNal, *Q_DtNal;

    // Shows the totals of the account from the module's year database; nothing when the
    // year has no totals yet.
    void ShowAccount(engine::Engine* engine, const QString& database, const QString& indx);
    // "C", "B" or "P" as chosen.
    QString Period() const;

private:
    void Reopen();
    TDataSource *DS_ScNal, *DS_DtNal;
    engine::Engine* Eng = nullptr;
    QString Database, Indx;
};

// The sums of a kind row of ScNal after its key, and a list of them through a pattern
// ("%1" the field name); the second pilot's two fields come last.
const std::vector<const char*>& PersonKindSumFields();
QString PersonKindSums(const QString& pattern);
// ScNal and DtNal with their keys; tables that exist are left alone.
void CreateFlightTotalsTables(engine::Database& year);
// The year's keys, indexes, links and checks of ScNal and DtNal (not of a work copy in "Temp").
void AddFlightTotalsTableRules(engine::Database& year);
// Carry-over into a new year: the previous year's ("OldYear") "C" rows become the "P" rows
// of the persons carried over (accounts not created in the period 'created'); persons
// created in the new year keep their typed starting totals. Without wholeTable the
// carried persons' old "P" rows are replaced.
void TransferFlightTotals(engine::Database& year, int created, bool wholeTable);
