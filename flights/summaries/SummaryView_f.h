#pragma once
// The list windows of the summaries (agenda 20, "Přehledy › Vzor 1 / Vzor 2").
#include "framework/RecordView_f.h"

class THlavni;

class TSummaryView : public TRecordView {
    Q_OBJECT
public:
    explicit TSummaryView(QWidget* parent = nullptr);
};

class TSummaryP1View : public TSummaryView {
    Q_OBJECT
public:
    explicit TSummaryP1View(QWidget* parent = nullptr);
};

class TSummaryP2View : public TSummaryView {
    Q_OBJECT
public:
    explicit TSummaryP2View(QWidget* parent = nullptr);
};

// "Vzor 1" and "Vzor 2" of the main menu open the windows of agenda 20.
void PlugSummaryMenu(THlavni& main);
QWidget* OpenSummaryP1Agenda();
QWidget* OpenSummaryP2Agenda();
// The default templates "PrVzor1" and "PrVzor2" of a new data set.
void RegisterSummaryTemplates();
