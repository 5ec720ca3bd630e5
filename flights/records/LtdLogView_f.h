#pragma once
// The board log windows of a motor aircraft and of a glider, and the components window of
// all aircraft, opened from the aircraft window for the call.
#include "framework/DataView_f.h"

class TDM_LtdLog;
namespace engine { class Engine; }

class TLtdLogView : public TDataView {
    Q_OBJECT
public:
    explicit TLtdLogView(QWidget* parent = nullptr);
    void SetDataModule(TDM_Read* module) override;
};

class TLtdMotLog : public TLtdLogView {
    Q_OBJECT
public:
    using TLtdLogView::TLtdLogView;
};

class TLtdGliLog : public TLtdLogView {
    Q_OBJECT
public:
    using TLtdLogView::TLtdLogView;
};

class TAgregatyView : public TDataView {
    Q_OBJECT
public:
    explicit TAgregatyView(QWidget* parent = nullptr);
    void SetDataModule(TDM_Read* module) override;
};

// An aircraft book or the log of all its counters.
class TLtdCounterLogView : public TDataView {
    Q_OBJECT
public:
    explicit TLtdCounterLogView(QWidget* parent = nullptr);
    void SetDataModule(TDM_Read* module) override;
};

// The book of a kind 0-7 (-1: all counters) of the aircraft in its window.
void ShowAircraftBook(QWidget* parent, engine::Engine* engine, const QString& registration, const QString& book, int kind);

// The board log of the aircraft (book letter "M" or "P") in its window, or printed at once.
void ShowBoardLog(QWidget* parent, engine::Engine* engine, const QString& registration, const QString& book,
                  bool printOnly = false);
// The components filter (which runs the check over all aircraft), then the window on OK.
void ShowComponents(QWidget* parent, engine::Engine* engine);
