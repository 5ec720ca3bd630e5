/*
 * Shows a prepared report in a dialog, one page at a time, as a bitmap painted by
 * RenderReportPage. Toolbar, shortcuts and the page box lead to ShowPage, the zoom controls to
 * SetZoom; these store the clamped Page or ZoomFactor and call Render, which paints from that
 * state. The report is shared and read-only, so moving about does not lay it out again. Fitting to
 * the width waits until the dialog is shown, because the scroll area's size is not settled before.
 */
#include "platform/report/ReportPreview.h"
#include "platform/report/PreparedReport.h"
#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
constexpr double Zooms[] = {0.5, 0.75, 1.0, 1.25, 1.5, 2.0, 3.0};
}

TReportPreview::TReportPreview(std::shared_ptr<const TPreparedReport> report, QWidget* parent)
    : QDialog(parent), Report(std::move(report))
{
    setWindowTitle(QStringLiteral("Náhled"));
    resize(900, 1000);
    auto* bar = new QToolBar(this);
    auto add = [&](const QString& text, QKeySequence key, auto fn) {
        QAction* a = bar->addAction(text, this, fn);
        a->setShortcut(key);
        return a;
    };
    add(QStringLiteral("První"), QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { ShowPage(0); });
    add(QStringLiteral("Předchozí"), QKeySequence(Qt::Key_PageUp), [this] { ShowPage(Page - 1); });
    PageEdit = new QSpinBox(bar);
    // An empty report still gets the valid range 1..1.
    PageEdit->setRange(1, std::max(1, PageCount()));
    bar->addWidget(PageEdit);
    PageCountLabel = new QLabel(QStringLiteral(" z %1 ").arg(PageCount()), bar);
    bar->addWidget(PageCountLabel);
    add(QStringLiteral("Další"), QKeySequence(Qt::Key_PageDown), [this] { ShowPage(Page + 1); });
    add(QStringLiteral("Poslední"), QKeySequence(Qt::CTRL | Qt::Key_End), [this] { ShowPage(PageCount() - 1); });
    bar->addSeparator();
    add(QStringLiteral("Zmenšit"), QKeySequence::ZoomOut, [this] { SetZoom(ZoomFactor / 1.25); });
    ZoomBox = new QComboBox(bar);
    // The value 0 marks fitting to the width; the fixed zooms follow, so index 3 below is 100 %,
    // matching the initial ZoomFactor.
    ZoomBox->addItem(QStringLiteral("Šířka stránky"), 0.0);
    for (double z : Zooms) ZoomBox->addItem(QStringLiteral("%1 %").arg(qRound(z * 100)), z);
    ZoomBox->setCurrentIndex(3);
    bar->addWidget(ZoomBox);
    add(QStringLiteral("Zvětšit"), QKeySequence::ZoomIn, [this] { SetZoom(ZoomFactor * 1.25); });
    bar->addSeparator();
    PrintAction = add(QStringLiteral("Tisk"), QKeySequence::Print, [this] { if (OnPrint) OnPrint(); });
    add(QStringLiteral("Zavřít"), QKeySequence(Qt::Key_Escape), [this] { reject(); });

    View = new QLabel;
    View->setAlignment(Qt::AlignCenter);
    Scroll = new QScrollArea(this);
    Scroll->setWidget(View);
    Scroll->setWidgetResizable(true);
    Scroll->setAlignment(Qt::AlignCenter);
    Scroll->setBackgroundRole(QPalette::Dark);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(Scroll);

    connect(PageEdit, &QSpinBox::valueChanged, this, [this](int v) { ShowPage(v - 1); });
    // activated reports the user's choices alone, so FitPageWidth can set the index without being
    // called back.
    connect(ZoomBox, &QComboBox::activated, this, [this](int i) {
        const double z = ZoomBox->itemData(i).toDouble();
        if (z > 0) SetZoom(z);
        else FitPageWidth();
    });
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        resize(std::min(width(), area.width() * 9 / 10), std::min(height(), area.height() * 9 / 10));
    }
    Render();
}

void TReportPreview::FitPageWidth()
{
    // the page's width at 100 % (96 dpi) against the room the scroll area gives
    const double pagePixels = Report->PageWidth / 25.4 * 96;
    // Room for the vertical scroll bar is set aside beforehand; if it appeared later, it would
    // narrow the view and bring up a horizontal one.
    const int room = Scroll->viewport()->width() - Scroll->verticalScrollBar()->sizeHint().width() - 8;
    if (pagePixels <= 0 || room <= 0) return;
    SetZoom(room / pagePixels);
    ZoomBox->setCurrentIndex(0);
}

TReportPreview::~TReportPreview() = default;

int TReportPreview::PageCount() const { return int(Report->Pages.size()); }

void TReportPreview::showEvent(QShowEvent* e)
{
    // Decided here because OnPrint is assigned after construction.
    PrintAction->setVisible(bool(OnPrint));
    QDialog::showEvent(e);
    // once laid out, the whole width of the page is shown (a landscape one too)
    if (!Fitted) {
        Fitted = true;
        // The zero timer fires once control is back in the event loop, when the layout has given
        // the viewport its size. Fitted keeps a later show from undoing the user's zoom.
        QTimer::singleShot(0, this, [this] { FitPageWidth(); });
    }
}

void TReportPreview::ShowPage(int page)
{
    // Lets the buttons pass Page - 1 or Page + 1 unchecked: -1 becomes 0, and an empty report
    // stays at 0.
    page = std::clamp(page, 0, std::max(0, PageCount() - 1));
    if (page == Page && !View->pixmap().isNull()) return;
    Page = page;
    Render();
}

void TReportPreview::SetZoom(double zoom)
{
    ZoomFactor = std::clamp(zoom, 0.25, 4.0);
    Render();
}

QImage TReportPreview::PageImage() const
{
    return View->pixmap().toImage();
}

void TReportPreview::Render()
{
    {
        // Without the blocker, setting the number would call ShowPage, and through it Render,
        // again.
        const QSignalBlocker block(PageEdit);
        PageEdit->setValue(Page + 1);
    }
    if (PageCount() == 0) { View->setText(QStringLiteral("Sestava nemá žádnou stránku")); return; }
    // Rendered in physical pixels: zoom 1.5 on a screen of ratio 2 gives 288 dpi. The ratio set on
    // the pixmap then brings it back to its logical size, so the page is sharp but not twice as
    // large.
    QPixmap pm = QPixmap::fromImage(RenderReportPage(*Report, Page, 96 * ZoomFactor * devicePixelRatioF()));
    pm.setDevicePixelRatio(devicePixelRatioF());
    View->setPixmap(pm);
}
