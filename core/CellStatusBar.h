#pragma once
#include <QStatusBar>

class QLabel;

// Status bar of fixed sunken cells that reports a double-click on a cell.
class TCellStatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit TCellStatusBar(QWidget* parent = nullptr);

    // Adds a cell of a fixed width in pixels.
    void AddPanel(int width, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter);
    int PanelCount() const { return int(Panels.size()); }
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    QLabel* Panel(int index) const { return Panels.value(index); }

    // Index of the cell under the point (own coordinates), -1 when none.
    int GetMousePointCell(const QPoint& pos) const;

signals:
    void CellDoubleClicked(int cell);

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    QList<QLabel*> Panels;
};
