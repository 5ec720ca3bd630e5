#pragma once
// A list window over a report-like module (the cumulative book, the pilot logs, the
// flight totals by categories): its print button prints through the given handler; no
// record detail.
#include "framework/DataView_f.h"
#include <functional>

class TLogListView : public TDataView {
    Q_OBJECT
public:
    explicit TLogListView(QWidget* parent = nullptr, const QString& name = QStringLiteral("TLogListView"));
    std::function<void()> PrintHandler;
};
