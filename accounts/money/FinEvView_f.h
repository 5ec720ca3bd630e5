#pragma once
// Agenda 7 "Vnitřní pohyby": the list of internal movements; print "seznamu" gives the
// list report "FinKn", "dokladu" the document report "DoklFin".
#include "framework/RecordView_f.h"

class TFinEvView : public TRecordView {
    Q_OBJECT
public:
    explicit TFinEvView(QWidget* parent = nullptr);
};
