#pragma once
#include <QDialog>
#include <QPixmap>
#include <QWidget>

struct TAboutInfo;
class QListWidget;
class QPainter;

// "O aplikaci": product name and the version lines; frees itself when closed.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(const TAboutInfo& info, QWidget* parent = nullptr);
    QListWidget* Versions = nullptr;
};

// Borderless start-up window with one picture, centred and on top.
class TSplash : public QWidget {
    Q_OBJECT
public:
    explicit TSplash(const QPixmap& picture = QPixmap());
    void ShowAndPaint();   // shows it and paints it at once, before the event loop runs

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap Picture;       // null: the product picture, painted straight into the window
    bool Painted = false;
};

// The program's own picture (splash and about box).
QPixmap ProductPicture(const QSize& size);
void PaintProductPicture(QPainter& painter, const QSize& size);
