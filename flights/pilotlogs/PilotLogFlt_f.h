#pragma once
// The filters of the pilot logs (date, aircraft kind and type, kind and type negatable)
// and of the flight overview by categories (up to eight aircraft kinds, any of them).
#include "flights/common/LogDateFlt_f.h"
#include "framework/QueryPanels.h"

class TDM_PilotFlights;
class TDM_PilotLog;

class TPilotLogFlt : public TLogDateFlt {
    Q_OBJECT
public:
    TPilotLogFlt(QWidget* owner, TSearchConditions* conditions, TDM_PilotLog* module, const QString& title);
    TQueryPanel_listtable* QueryPanel_Druh = nullptr;
    TQueryPanel_listtable* QueryPanel_Typ = nullptr;

protected:
    // The type panel on the looked-up type name, picking from "Typy letadel".
    void AddTypePanel();
    TDM_PilotLog* Module;
};

// "Filtr zápisníku pilota letounů": the kind panel picks the kind's index.
class TPilotMotLogFlt : public TPilotLogFlt {
    Q_OBJECT
public:
    TPilotMotLogFlt(QWidget* owner, TSearchConditions* conditions, TDM_PilotLog* module);
};

// "Filtr zápisníku pilota kluzáků": the kind panel on the looked-up kind name.
class TPilotGliLogFlt : public TPilotLogFlt {
    Q_OBJECT
public:
    TPilotGliLogFlt(QWidget* owner, TSearchConditions* conditions, TDM_PilotLog* module);
};

// One category of the overview: its kind joins the list "Kategorie", whose active kinds
// any row's kind may match.
class TCategoryPanel : public TQueryPanel_listtable {
    Q_OBJECT
public:
    using TQueryPanel_listtable::TQueryPanel_listtable;
    void StoreElement() override;
    void ReadElement() override;
};

class TPilotFlightsFlt : public TFilter {
    Q_OBJECT
public:
    TPilotFlightsFlt(QWidget* owner, TSearchConditions* conditions, TDM_PilotFlights* module);
    QList<TCategoryPanel*> Categories;
};
