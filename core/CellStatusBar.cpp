/*
 * A status bar of fixed-width labels kept in a list, where a cell's index is its order of adding
 * and a double-click is matched against the labels' geometry and reported by that index.
 */
#include "core/CellStatusBar.h"
#include <QLabel>
#include <QMouseEvent>

TCellStatusBar::TCellStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(true);
    setStyleSheet(QStringLiteral("QStatusBar::item { border: none; }"));
}

void TCellStatusBar::AddPanel(int width, Qt::Alignment align)
{
    auto* cell = new QLabel(this);
    cell->setObjectName(QStringLiteral("Panel%1").arg(Panels.size()));
    // A sunken cell: dark upper-left edge, light lower-right edge.
    cell->setStyleSheet(QStringLiteral(
        "QLabel { border: 1px solid; border-color: palette(dark) palette(light) palette(light) palette(dark); }"));
    cell->setFixedWidth(width);
    cell->setAlignment(align);
    cell->setContentsMargins(2, 0, 2, 0);
    // Mouse events pass through the label to the bar, so the double-click handler gets its
    // position in the bar's coordinates, the same ones geometry() uses.
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    addWidget(cell, 0);
    Panels.append(cell);
}

QString TCellStatusBar::PanelText(int index) const
{
    // QList::value gives a null pointer for an index out of range, so such an index reads as an
    // empty string.
    QLabel* p = Panels.value(index);
    return p ? p->text() : QString();
}

void TCellStatusBar::SetPanelText(int index, const QString& text)
{
    if (QLabel* p = Panels.value(index))
        p->setText(text);
}

int TCellStatusBar::GetMousePointCell(const QPoint& pos) const
{
    for (int i = 0; i < Panels.size(); ++i)
        if (Panels[i]->isVisible() && Panels[i]->geometry().contains(pos))
            return i;
    return -1;
}

void TCellStatusBar::mouseDoubleClickEvent(QMouseEvent* e)
{
    QStatusBar::mouseDoubleClickEvent(e);
    const int cell = GetMousePointCell(e->position().toPoint());
    if (cell >= 0)
        emit CellDoubleClicked(cell);
}
