/*
 * Draws the product picture in code, at whatever size is asked for, and shows it in the about box
 * and the splash window. The about box takes it as a small pixmap, while the splash, when given no
 * pixmap, has it painted straight into its own window. The splash notes its first paint, so that
 * showing it can force one where the platform has not painted yet.
 */
#include "core/About_f.h"
#include "core/Dizizave_f.h"
#include <algorithm>
#include <QApplication>
#include <QFontInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

// The new pixmap's content is undefined; that is fine because the sky fill covers all of it first.
QPixmap ProductPicture(const QSize& size)
{
    QPixmap pix(size);
    QPainter p(&pix);
    PaintProductPicture(p, size);
    return pix;
}

// All shapes are fractions of the size, so the picture scales freely. The painter's hint, pen and
// brush are left changed; a caller that goes on drawing saves and restores it.
void PaintProductPicture(QPainter& p, const QSize& size)
{
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(0x1c, 0x3f, 0x8c));
    sky.setColorAt(1, QColor(0x7f, 0xb2, 0xe6));
    p.fillRect(QRect(QPoint(0, 0), size), sky);
    // A glider over the horizon.
    const qreal w = size.width(), h = size.height();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x6b, 0x2e));
    p.drawRect(QRectF(0, h * 0.82, w, h * 0.18));
    p.setBrush(Qt::white);
    QPainterPath wing;
    // The upper edge runs left to right, the lower one back. The wing is 0.02 h thick at the tips
    // and 0.035 h at the middle of the curves, 4.8 and 8.4 pixels at a height of 240.
    wing.moveTo(w * 0.10, h * 0.36);
    wing.quadTo(w * 0.45, h * 0.28, w * 0.90, h * 0.30);
    wing.lineTo(w * 0.90, h * 0.32);
    wing.quadTo(w * 0.45, h * 0.33, w * 0.10, h * 0.38);
    wing.closeSubpath();
    p.drawPath(wing);
    // The last two arguments are radii: the body is 0.28 w long and 0.05 h high.
    p.drawEllipse(QPointF(w * 0.52, h * 0.34), w * 0.14, h * 0.025);
    // The 64-pixel picture of the about box gets no name; the 240-pixel splash does.
    if (size.height() >= 120) {
        // The application's font, which the login dialog loads anyway, enlarged by the painter:
        // a font of another family or size is a font of its own to find and load at the start.
        const QFont f = QGuiApplication::font();
        // At h = 240 and a 16-pixel font, k = 38.4 / 16 = 2.4. The max keeps the divisor above
        // zero.
        const qreal k = h * 0.16 / std::max(1, QFontInfo(f).pixelSize());
        p.save();
        p.setFont(f);
        p.setPen(Qt::white);
        p.scale(k, k);
        // Divided by k because the painter multiplies by it: with k = 2.4 a top of 45 lands at
        // 108, which is 0.45 h.
        p.drawText(QRectF(0, h * 0.45 / k, w / k, h * 0.3 / k), Qt::AlignCenter, QStringLiteral("Volarion"));
        p.restore();
    }
}

TAboutBox::TAboutBox(const TAboutInfo& info, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("O aplikaci"));
    // Closing deletes the box, so it must be created with new and not touched afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    auto* main = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setPixmap(ProductPicture(QSize(64, 64)));
    picture->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    head->addWidget(picture, 0, Qt::AlignTop);
    auto* product = new QLabel(QStringLiteral("Volarion"), this);
    product->setObjectName(QStringLiteral("ProductName"));
    QFont pf = product->font();
    pf.setPointSize(pf.pointSize() + 6);
    pf.setBold(true);
    product->setFont(pf);
    head->addWidget(product, 1);
    main->addLayout(head);

    main->addWidget(new QLabel(QStringLiteral("Informace o verzích"), this));
    Versions = new QListWidget(this);
    Versions->setObjectName(QStringLiteral("Versions"));
    // The labels are padded with spaces to 23 characters, so the versions line up only in a
    // fixed-width font.
    Versions->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Versions->addItems({
        QStringLiteral("Centrální data         %1").arg(info.DataVersion),
        QStringLiteral("Místní aplikace        %1").arg(info.LocalVersion),
        QStringLiteral("Volarion               %1").arg(info.ProgramVersion),
        QStringLiteral("Databázový stroj       %1").arg(info.EngineVersion),
        QStringLiteral("Rozhraní stroje        %1").arg(info.ClientVersion),
    });
    Versions->setFocusPolicy(Qt::NoFocus);
    Versions->setSelectionMode(QAbstractItemView::NoSelection);
    Versions->setMinimumWidth(380);
    // Measured after the font and the rows are set, as both decide the row height: five rows of 17
    // with a frame of 1 give 85 + 2 + 4 = 91.
    Versions->setFixedHeight(Versions->sizeHintForRow(0) * Versions->count() + 2 * Versions->frameWidth() + 4);
    main->addWidget(Versions);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    ok->setMinimumWidth(80);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    main->addWidget(ok, 0, Qt::AlignHCenter);
}

// A null picture means the product picture at 400 x 240, a window of 402 x 242. A high-density
// pixmap counts in logical pixels: 800 x 480 at ratio 2 gives the same window.
TSplash::TSplash(const QPixmap& picture)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), Picture(picture)
{
    setObjectName(QStringLiteral("Splash"));
    // The picture inside a one-pixel frame. The product picture is painted into the window
    // itself: no picture of its own size is made first.
    setFixedSize((Picture.isNull() ? QSize(400, 240) : Picture.deviceIndependentSize().toSize()) + QSize(2, 2));
}

void TSplash::paintEvent(QPaintEvent*)
{
    Painted = true;
    QPainter p(this);
    if (Picture.isNull()) {
        p.save();
        p.translate(1, 1);
        PaintProductPicture(p, size() - QSize(2, 2));
        p.restore();
    } else {
        p.drawPixmap(1, 1, Picture);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(palette().color(QPalette::WindowText));
    p.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past the rectangle's width and height, hence the -1 to
    // keep the right and bottom edges visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

// Meant to work before the event loop runs: the window is centred before it is shown, and painted
// by the time this returns.
void TSplash::ShowAndPaint()
{
    if (QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    show();
    raise();
    if (!Painted) // a platform that exposes the window at once has painted it in show()
        repaint();
    // Handles what is already queued, which can include events of other objects, so a caller must
    // be ready for their handlers to run here.
    QApplication::processEvents();
}
