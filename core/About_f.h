#pragma once
#include <QDialog>
#include <QWidget>

struct TAboutInfo;
class QListWidget;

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
};

// The program's own picture (splash and about box).
QPixmap ProductPicture(const QSize& size);
