#pragma once
// The flight totals of one person in the person dialog: per aircraft kind and, below, per
// type, for the period chosen ("celkový", "běžného období", "minulého období").
#include <QGroupBox>

class QRadioButton;
class TDBGrid;
class TDataSource;
class TQuery;
namespace engine { class Engine; }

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
