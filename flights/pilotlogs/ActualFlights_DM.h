#pragma once
// The members' flight totals per aircraft kind (ScNal) and type (DtNal): "P" brought from
// earlier years, "B" flown in this period (recomputed from both books), "C" = B + P.
#include "accounts/persons/PersonFlightTotals.h"
#include "accounts/common/TransactionModule_DM.h"
#include <QDate>
#include <functional>

namespace engine { class Database; }

class TDM_ActualFlights : public TDM_TransactionModule {
    Q_OBJECT
public:
    explicit TDM_ActualFlights(QObject* owner = nullptr) : TDM_TransactionModule(owner) {}

    QDate DateLimit;                                     // invalid = none
    std::function<void(int position, const QString& text)> Progress;
    QString ProgressText;

    // Recomputes the "B" and "C" rows of every person in Temp CEKontaVyb, in one
    // transaction of the year database (none is left half written).
    void Execute();
};
