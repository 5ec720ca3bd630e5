#pragma once
// The list grid whose cells the module may colour.
#include "framework/Read_DM.h"
#include "platform/ui/DBGrid.h"

class TDrawDBGrid : public TDBGrid {
    Q_OBJECT
public:
    explicit TDrawDBGrid(QWidget* parent = nullptr);
    void SetOnDrawFieldCellEvent(TDrawFieldCellEvent e) { OnDrawFieldCellEvent = std::move(e); }
    TDrawFieldCellEvent OnDrawFieldCellEvent;
    // Font, font colour and background of a data cell (view row, column), as drawn.
    void CellAppearance(int row, int column, QFont& font, QColor& fontColor, QColor& background) const;
};
