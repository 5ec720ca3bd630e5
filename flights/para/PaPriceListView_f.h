#pragma once
// The window "Ceníky seskoků": the names of the jump price lists, edited in "Ceník seskoků".
#include "framework/SpravaMD_f.h"

class TDM_PaPriceList;

class TPaPriceListView : public TSpravaMD {
    Q_OBJECT
public:
    explicit TPaPriceListView(QWidget* parent = nullptr);
    // The current list's name (what the window returns as a chooser on OK).
    QString ChosenName() const;
};

// Runs the window modally over the module, as a task of agenda 8 (its layout kept per user).
// With chosen: a chooser, true on OK with the name of the list chosen.
bool RunPriceListView(QWidget* parent, TDM_PaPriceList& module, QString* chosen = nullptr);
