/*
 * Edits a report template in a dialog: a canvas shows the bands and takes the mouse, and a side
 * panel shows the properties of the page and the selection. Both work on the same copy, Work,
 * which the canvas holds by reference; the selection itself lives in the canvas. A mouse change
 * goes from the canvas through OnChange into the panel, and a panel change goes through
 * StoreProperties into Work and back to the canvas by Relayout. The report gets the copy on
 * saving, and for the time of a preview by a swap.
 */
#include "platform/report/ReportDesigner.h"
#include "platform/report/Sestava.h"
#include "platform/ui/Prompter.h"
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <iterator>

namespace {

// Indexed by the value of TBandKind, here and in the menu that adds bands, so the order must match
// the enum and a new kind needs its caption at the same position.
const char* const BandCaptions[] = {"Titulek", "Hlavička stránky", "Záhlaví sloupců", "Hlavička skupiny",
                                    "Data", "Detail", "Patička skupiny", "Souhrn", "Patička stránky",
                                    "Záhlaví detailu"};
constexpr double Scale = 3.5;    // pixels per millimetre
constexpr int Caption = 16;      // pixels of a band's caption strip
constexpr int Handle = 6;

// Rounds to half a millimetre: 7.3 becomes 14.6, rounds to 15 and gives 7.5.
double Snap(double mm) { return std::round(mm * 2) / 2; }

} // namespace

// The page's bands one below the other, each under a caption strip.
class TDesignCanvas : public QWidget {
public:
    explicit TDesignCanvas(TPredloha& t) : T(t) { setFocusPolicy(Qt::StrongFocus); setMouseTracking(true); }

    int Band = -1, Element = -1;
    std::function<void()> OnSelect, OnChange;

    // Pixel row where the band's white area begins, below its own caption. With a first band 10 mm
    // high (35 pixels), band 0 starts at 16 and band 1 at 16 + 35 + 16 = 67. Passing the number of
    // bands is allowed too; sizeHint uses it to find the end of the last one.
    int BandTop(int band) const
    {
        int y = 0;
        for (int i = 0; i < band; ++i) y += Caption + Px(T.Bands[i].Height);
        return y + Caption;
    }
    QSize sizeHint() const override
    {
        return QSize(Px(T.Page.Width() - T.Page.Left - T.Page.Right) + 2, BandTop(int(T.Bands.size())) + 40);
    }
    // The canvas sizes itself, since the scroll area does not resize its widget by default. Needed
    // after a change of the page width, a band's height or the list of bands; for other changes
    // update() is enough.
    void Relayout() { setMinimumSize(sizeHint()); resize(sizeHint()); update(); }
    static int Px(double mm) { return int(std::lround(mm * Scale)); }
    // The element's rectangle in canvas pixels, used both for painting and for finding what was
    // clicked. At least 2 pixels each way, so that a horizontal line with H = 0 still has an area
    // to hit.
    QRect ElementRect(int band, const TReportElement& e) const
    {
        return QRect(Px(e.X), BandTop(band) + Px(e.Y), std::max(Px(e.W), 2), std::max(Px(e.H), 2));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const int width = Px(T.Page.Width() - T.Page.Left - T.Page.Right);
        for (int b = 0; b < T.Bands.size(); ++b) {
            const TReportBand& band = T.Bands[b];
            const int top = BandTop(b);
            QString caption = QString::fromUtf8(BandCaptions[int(band.Kind)]);
            if (!band.Field.isEmpty()) caption += QStringLiteral(": ") + band.Field;
            if (!band.Name.isEmpty()) caption += QStringLiteral(": ") + band.Name;
            p.fillRect(QRect(0, top - Caption, width, Caption), b == Band ? QColor(180, 200, 235) : QColor(215, 215, 215));
            p.setPen(Qt::black);
            p.setFont(font());
            p.drawText(QRect(4, top - Caption, width - 8, Caption), Qt::AlignVCenter, caption);
            p.fillRect(QRect(0, top, width, Px(band.Height)), Qt::white);
            p.setPen(QPen(QColor(160, 160, 160), 1, Qt::DashLine));
            p.drawLine(0, top + Px(band.Height), width, top + Px(band.Height));
            for (int i = 0; i < band.Elements.size(); ++i) {
                const TReportElement& e = band.Elements[i];
                const QRect r = ElementRect(b, e);
                // A thin line would round to 0 pixels, hence the minimum of 1.
                p.setPen(QPen(Qt::black, std::max(1, Px(e.LineWidth))));
                switch (e.ElementKind) {
                case TReportElement::TextElement: {
                    QFont f(e.FontFamily.isEmpty() ? T.FontFamily : e.FontFamily);
                    // Points are turned into millimetres and then into canvas pixels, so text
                    // keeps its proportion to the page: 10 pt is 3.53 mm, which gives 12 pixels.
                    // Below 6 pixels the text would be unreadable.
                    f.setPixelSize(std::max(6, Px(e.FontSize * 25.4 / 72)));
                    f.setBold(e.Bold);
                    p.setFont(f);
                    const int a = e.Align == 2 ? Qt::AlignRight : (e.Align == 1 ? Qt::AlignHCenter : Qt::AlignLeft);
                    p.drawText(r, a | Qt::AlignVCenter | Qt::TextSingleLine, e.Text);
                    p.setPen(QPen(QColor(200, 200, 200), 1, Qt::DotLine));
                    p.drawRect(r);
                    break;
                }
                case TReportElement::LineElement:
                    // Drawn from the element's own coordinates and not from r, whose minimum of 2
                    // pixels would tilt a horizontal or vertical line.
                    p.drawLine(QPoint(Px(e.X), top + Px(e.Y)), QPoint(Px(e.X + e.W), top + Px(e.Y + e.H)));
                    break;
                case TReportElement::BoxElement: p.drawRect(r); break;
                case TReportElement::ImageElement: {
                    QImage img;
                    // The stored bytes are decoded on every repaint; an empty or undecodable
                    // picture gets a text in its place.
                    if (img.loadFromData(e.ImageData)) p.drawImage(r, img);
                    else p.drawText(r, Qt::AlignCenter, QStringLiteral("Obrázek"));
                    break;
                }
                }
                if (b == Band && i == Element) {
                    p.setPen(QPen(QColor(0, 90, 200), 1));
                    p.drawRect(r.adjusted(-1, -1, 1, 1));
                    // The resize handle, its outer corner lying on the corner of the selection
                    // frame. The mouse press tests a slightly larger area around the same corner.
                    p.fillRect(QRect(r.right() - Handle + 2, r.bottom() - Handle + 2, Handle, Handle), QColor(0, 90, 200));
                }
            }
        }
    }

    // Finds the band and element under the mouse and decides what a following drag will do. The
    // selection is cleared first, so a click outside the bands selects nothing. The starting
    // values are stored for mouseMoveEvent before OnSelect lets the dialog load its panel.
    void mousePressEvent(QMouseEvent* e) override
    {
        setFocus();
        const QPoint pt = e->position().toPoint();
        Drag = None;
        Band = -1;
        Element = -1;
        for (int b = 0; b < T.Bands.size(); ++b) {
            const int top = BandTop(b), bottom = top + Px(T.Bands[b].Height);
            // A band answers from its caption down to 3 pixels below its bottom edge. That strip
            // overlaps the next band's caption, and the upper band wins because the search ends at
            // the first match.
            if (pt.y() < top - Caption || pt.y() > bottom + 3) continue;
            Band = b;
            // Within 3 pixels of the bottom edge the height is dragged, even if an element lies
            // there; only the band is then selected.
            if (std::abs(pt.y() - bottom) <= 3) { Drag = BandHeight; break; }
            // From the last element to the first, because later ones are painted on top and the
            // visible one should be picked.
            for (int i = int(T.Bands[b].Elements.size()) - 1; i >= 0; --i) {
                // Two pixels of tolerance around the element make thin lines easier to hit.
                const QRect r = ElementRect(b, T.Bands[b].Elements[i]).adjusted(-2, -2, 2, 2);
                if (!r.contains(pt)) continue;
                Element = i;
                // Near the bottom right corner, at most 8 pixels counted across plus down, the
                // drag resizes; elsewhere it moves.
                Drag = (pt - r.bottomRight()).manhattanLength() <= Handle + 2 ? Resize : Move;
                break;
            }
            break;
        }
        Start = pt;
        if (Element >= 0) Origin = T.Bands[Band].Elements[Element];
        if (Band >= 0) OriginHeight = T.Bands[Band].Height;
        update();
        if (OnSelect) OnSelect();
    }

    void mouseMoveEvent(QMouseEvent* e) override
    {
        // Mouse tracking delivers moves without a pressed button as well, and these must not
        // change anything.
        if (Drag == None || !(e->buttons() & Qt::LeftButton)) return;
        // The distance from the press, in millimetres, is added to the stored starting values.
        // Adding and snapping each small move would build up errors: 7 single pixels are 2 mm in
        // all, but snapped one by one from 10 mm they would make 3.5 mm.
        const QPointF d = QPointF(e->position().toPoint() - Start) / Scale;
        TReportBand& band = T.Bands[Band];
        if (Drag == BandHeight) {
            // A band keeps at least 1 mm, the same limit as in StoreProperties. Its height also
            // moves the bands below, so the canvas is laid out again.
            band.Height = std::max(1.0, Snap(OriginHeight + d.y()));
            Relayout();
        } else {
            TReportElement& el = band.Elements[Element];
            const double width = T.Page.Width() - T.Page.Left - T.Page.Right;
            if (Drag == Move) {
                // The element stays within the page width and the band. The inner max keeps the
                // upper limit from falling below 0 for an element larger than its space, as
                // std::clamp needs ordered limits.
                el.X = std::clamp(Snap(Origin.X + d.x()), 0.0, std::max(0.0, width - el.W));
                el.Y = std::clamp(Snap(Origin.Y + d.y()), 0.0, std::max(0.0, band.Height - el.H));
            } else {
                // A line may have no height or no width, which makes it horizontal or vertical;
                // other elements keep at least 1 mm each way.
                const double min = el.ElementKind == TReportElement::LineElement ? 0.0 : 1.0;
                el.W = std::clamp(Snap(Origin.W + d.x()), min, width - el.X);
                el.H = std::clamp(Snap(Origin.H + d.y()), min, std::max(min, band.Height - el.Y));
            }
        }
        update();
        // Lets the dialog mark the template as changed and show the new numbers while the drag
        // goes on.
        if (OnChange) OnChange();
    }

    void mouseReleaseEvent(QMouseEvent*) override { Drag = None; }

private:
    enum DragKind { None, Move, Resize, BandHeight };
    TPredloha& T;
    DragKind Drag = None;
    QPoint Start;
    // Copy of the element as it was at the mouse press; Origin and OriginHeight are the base for
    // the whole drag.
    TReportElement Origin;
    double OriginHeight = 0;
};

namespace {

QDoubleSpinBox* Spin(double max, double step = 0.5)
{
    auto* s = new QDoubleSpinBox;
    s->setRange(0, max);
    s->setDecimals(1);
    s->setSingleStep(step);
    s->setSuffix(QStringLiteral(" mm"));
    return s;
}

} // namespace

// Builds the panel first, then connects it, and loads the values last. Work starts as a copy of
// the report's template, so edits stay in the dialog until they are saved or previewed.
TReportDesigner::TReportDesigner(TSestava& report, QWidget* parent)
    : QDialog(parent), R(report), Work(report.Predloha)
{
    resize(1100, 800);
    setSizeGripEnabled(true);
    auto* bar = new QToolBar(this);
    auto* bandMenu = new QMenu(this);
    for (int k = 0; k < int(std::size(BandCaptions)); ++k)
        bandMenu->addAction(QString::fromUtf8(BandCaptions[k]), this, [this, k] { AddBand(TBandKind(k)); });
    auto* bandButton = new QToolButton(bar);
    bandButton->setText(QStringLiteral("Přidat pás"));
    bandButton->setMenu(bandMenu);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(bandButton);
    bar->addAction(QStringLiteral("Text"), this, [this] { AddElement(TReportElement::TextElement); });
    bar->addAction(QStringLiteral("Čára"), this, [this] { AddElement(TReportElement::LineElement); });
    bar->addAction(QStringLiteral("Rámeček"), this, [this] { AddElement(TReportElement::BoxElement); });
    bar->addAction(QStringLiteral("Obrázek"), this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Obrázek"), QString(),
                                                          QStringLiteral("Obrázky (*.png *.jpg *.bmp)"));
        if (file.isEmpty()) return;
        QImage img(file);
        if (img.isNull()) return;
        QByteArray png;
        {
            // The picture is stored as PNG whatever format the file had. The inner block closes
            // the buffer before png is used.
            QBuffer buf(&png);
            buf.open(QIODevice::WriteOnly);
            img.save(&buf, "PNG");
        }
        // Without a selected band nothing is added and the chosen picture is dropped. Otherwise
        // AddElement has selected the new element, so the selection leads to it. The repaint it
        // asked for comes later, from the event loop, and already finds the data.
        if (AddElement(TReportElement::ImageElement) < 0) return;
        Work.Bands[SelectedBand()].Elements[SelectedElement()].ImageData = png;
        Changed();
    });
    QAction* del = bar->addAction(QStringLiteral("Odstranit"), this, [this] { DeleteSelected(); });
    del->setShortcut(QKeySequence::Delete);
    bar->addSeparator();
    bar->addAction(QStringLiteral("Náhled"), this, [this] { ShowPreview(); });
    bar->addAction(QStringLiteral("Uložit"), this, [this] { Save(); })->setShortcut(QKeySequence::Save);
    bar->addAction(QStringLiteral("Uložit jako ..."), this, [this] { SaveAs(); });
    bar->addAction(QStringLiteral("Zavřít"), this, [this] { reject(); });

    View = new TDesignCanvas(Work);
    View->OnSelect = [this] { LoadProperties(); };
    // Loading after a drag puts the dragged values into the panel, so the next edit there does not
    // write old ones back.
    View->OnChange = [this] { Changed(); LoadProperties(); };
    auto* scroll = new QScrollArea;
    scroll->setWidget(View);
    scroll->setBackgroundRole(QPalette::Dark);

    auto* page = new QGroupBox(QStringLiteral("Stránka A4"));
    auto* pf = new QFormLayout(page);
    Landscape = new QCheckBox(QStringLiteral("Na šířku"));
    pf->addRow(Landscape);
    pf->addRow(QStringLiteral("Levý okraj"), MarginLeft = Spin(100));
    pf->addRow(QStringLiteral("Horní okraj"), MarginTop = Spin(100));
    pf->addRow(QStringLiteral("Pravý okraj"), MarginRight = Spin(100));
    pf->addRow(QStringLiteral("Dolní okraj"), MarginBottom = Spin(100));

    BandBox = new QGroupBox(QStringLiteral("Pás"));
    auto* bf = new QFormLayout(BandBox);
    bf->addRow(QStringLiteral("Výška"), BandHeight = Spin(290));
    bf->addRow(QStringLiteral("Pole skupiny"), BandField = new QLineEdit);
    bf->addRow(QStringLiteral("Zdroj detailu"), BandName = new QComboBox);
    BandName->setEditable(true);
    // The report's detail names are offered, but the box is editable and takes other names too.
    for (const TSestDetail& d : R.DetailBands()) BandName->addItem(d.Name);

    ElementBox = new QGroupBox(QStringLiteral("Prvek"));
    auto* ef = new QFormLayout(ElementBox);
    ef->addRow(QStringLiteral("Text"), Text = new QLineEdit);
    Text->setToolTip(QStringLiteral("Pole a výrazy v hranatých závorkách: [Jmeno], [Sum(Cena)], "
                                    "[Page], [Pages], [Date], [Param(Nazev)], [Cena|money]"));
    ef->addRow(QStringLiteral("Formát"), Format = new QComboBox);
    Format->setEditable(true);
    Format->addItems({QString(), "bool", "hmm", "money", "n0", "n1", "n2", "date", "datetime", "time"});
    ef->addRow(QStringLiteral("X"), X = Spin(400));
    ef->addRow(QStringLiteral("Y"), Y = Spin(290));
    ef->addRow(QStringLiteral("Šířka"), W = Spin(400));
    ef->addRow(QStringLiteral("Výška"), H = Spin(290));
    ef->addRow(QStringLiteral("Velikost písma"), FontSize = new QDoubleSpinBox);
    FontSize->setRange(4, 72);
    FontSize->setDecimals(1);
    ef->addRow(Bold = new QCheckBox(QStringLiteral("Tučné")));
    ef->addRow(QStringLiteral("Zarovnání"), Align = new QComboBox);
    Align->addItems({QStringLiteral("Vlevo"), QStringLiteral("Na střed"), QStringLiteral("Vpravo")});

    auto* side = new QVBoxLayout;
    side->addWidget(page);
    side->addWidget(BandBox);
    side->addWidget(ElementBox);
    side->addStretch();
    auto* body = new QHBoxLayout;
    body->addWidget(scroll, 1);
    body->addLayout(side);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addLayout(body);
    // Item 1 is the body below the toolbar. It gets its own margins because the outer layout has
    // none, which lets the toolbar reach the window's edges.
    layout->itemAt(1)->layout()->setContentsMargins(6, 6, 6, 6);

    // Connected only after the controls are filled: adding items or setting a range already
    // changes values and would call StoreProperties before the template's values are loaded.
    auto store = [this] { StoreProperties(); };
    for (QDoubleSpinBox* s : {BandHeight, X, Y, W, H, FontSize, MarginLeft, MarginTop, MarginRight, MarginBottom})
        connect(s, &QDoubleSpinBox::valueChanged, this, store);
    // textEdited fires for the user's typing only, not for setText. The other signals also fire
    // when the code sets a value, which the Loading flag handles.
    for (QLineEdit* e : {BandField, Text}) connect(e, &QLineEdit::textEdited, this, store);
    connect(BandName, &QComboBox::currentTextChanged, this, store);
    connect(Format, &QComboBox::currentTextChanged, this, store);
    connect(Align, &QComboBox::currentIndexChanged, this, store);
    connect(Bold, &QCheckBox::toggled, this, store);
    connect(Landscape, &QCheckBox::toggled, this, store);

    View->Relayout();
    LoadProperties();
    UpdateTitle();
}

TReportDesigner::~TReportDesigner() = default;

QWidget* TReportDesigner::Canvas() const { return View; }

// Uses the canvas's own conversion, so the point matches what is painted: 10 mm across and 5 mm
// down in band 0 give x = 35 and y = 16 + 18 = 34.
QPoint TReportDesigner::CanvasPoint(int band, double xMm, double yMm) const
{
    return QPoint(TDesignCanvas::Px(xMm), View->BandTop(band) + TDesignCanvas::Px(yMm));
}

int TReportDesigner::SelectedBand() const { return View->Band; }
int TReportDesigner::SelectedElement() const { return View->Element; }

// Selects from code, where -1 means none; the indexes are not checked and must exist in Work.
// OnSelect is not called here, so the properties are loaded directly.
void TReportDesigner::Select(int band, int element)
{
    View->Band = band;
    View->Element = element;
    View->update();
    LoadProperties();
}

void TReportDesigner::UpdateTitle()
{
    setWindowTitle(QStringLiteral("Návrh sestavy - %1%2").arg(R.ReportName, Modified ? QStringLiteral(" *") : QString()));
}

void TReportDesigner::Changed()
{
    Modified = true;
    UpdateTitle();
}

// Adds an empty band, selects it without an element and returns its index. A detail band starts
// with the report's first detail name if there is one.
int TReportDesigner::AddBand(TBandKind kind)
{
    TReportBand b;
    b.Kind = kind;
    b.Height = kind == TBandKind::Master || kind == TBandKind::Detail ? 6 : 10;
    if (kind == TBandKind::Detail && !R.DetailBands().isEmpty()) b.Name = R.DetailBands().first().Name;
    // The band goes before the first one with a larger kind value: among the kinds 0, 4, 8 a new 4
    // lands at index 2.
    qsizetype at = 0;
    while (at < Work.Bands.size() && int(Work.Bands[at].Kind) <= int(kind)) ++at;
    Work.Bands.insert(at, b);
    View->Relayout();
    Select(int(at), -1);
    Changed();
    return int(at);
}

// Appends the element to the selected band, so it is painted on top, and selects it. Returns its
// index, or -1 when no band is selected.
int TReportDesigner::AddElement(TReportElement::Kind kind)
{
    const int band = SelectedBand();
    if (band < 0) return -1;
    TReportElement e;
    e.ElementKind = kind;
    // The starting height is cut to the band's, so a new element does not reach below a low band:
    // in a band of 3 mm it is 3 mm high, not 5.
    e.H = std::min(5.0, Work.Bands[band].Height);
    if (kind == TReportElement::TextElement) e.Text = QStringLiteral("Text");
    // A new line is horizontal, 50 mm long.
    if (kind == TReportElement::LineElement) { e.W = 50; e.H = 0; }
    if (kind == TReportElement::ImageElement) { e.W = 20; e.H = std::min(20.0, Work.Bands[band].Height); }
    Work.Bands[band].Elements.append(e);
    Select(band, int(Work.Bands[band].Elements.size() - 1));
    Changed();
    return SelectedElement();
}

// Removes the selected element, or the whole band with its elements when only a band is selected.
// The selection is reset right after, because its old index may now belong to a neighbour or to
// nothing.
void TReportDesigner::DeleteSelected()
{
    const int band = SelectedBand(), el = SelectedElement();
    if (band < 0) return;
    if (el >= 0) {
        Work.Bands[band].Elements.removeAt(el);
        Select(band, -1);
    } else {
        Work.Bands.removeAt(band);
        View->Relayout();
        Select(-1, -1);
    }
    Changed();
}

void TReportDesigner::LoadProperties()
{
    // Setting the controls fires their change signals. Without the flag StoreProperties would run
    // after the first of them and overwrite Work with values still left from the previous
    // selection.
    Loading = true;
    const int band = SelectedBand(), el = SelectedElement();
    Landscape->setChecked(Work.Page.Landscape);
    MarginLeft->setValue(Work.Page.Left);
    MarginTop->setValue(Work.Page.Top);
    MarginRight->setValue(Work.Page.Right);
    MarginBottom->setValue(Work.Page.Bottom);
    BandBox->setEnabled(band >= 0);
    ElementBox->setEnabled(el >= 0);
    if (band >= 0) {
        const TReportBand& b = Work.Bands[band];
        BandHeight->setValue(b.Height);
        BandField->setText(b.Field);
        // The enabled state also decides in StoreProperties whether the field is written, so text
        // left here cannot get into a band of another kind.
        BandField->setEnabled(b.Kind == TBandKind::GroupHeader || b.Kind == TBandKind::GroupFooter);
        BandName->setCurrentText(b.Name);
        BandName->setEnabled(b.Kind == TBandKind::Detail || b.Kind == TBandKind::DetailHeader);
        if (el >= 0) {
            const TReportElement& e = b.Elements[el];
            Text->setText(e.Text);
            Text->setEnabled(e.ElementKind == TReportElement::TextElement);
            Format->setCurrentText(e.Format);
            X->setValue(e.X);
            Y->setValue(e.Y);
            W->setValue(e.W);
            H->setValue(e.H);
            FontSize->setValue(e.FontSize);
            Bold->setChecked(e.Bold);
            Align->setCurrentIndex(e.Align);
        }
    }
    Loading = false;
}

// Writes the whole panel into Work, whichever control changed. The controls must therefore show
// the current selection, which LoadProperties sees to after each selection or drag.
void TReportDesigner::StoreProperties()
{
    if (Loading) return;
    const int band = SelectedBand(), el = SelectedElement();
    Work.Page.Landscape = Landscape->isChecked();
    Work.Page.Left = MarginLeft->value();
    Work.Page.Top = MarginTop->value();
    Work.Page.Right = MarginRight->value();
    Work.Page.Bottom = MarginBottom->value();
    if (band >= 0) {
        TReportBand& b = Work.Bands[band];
        b.Height = std::max(1.0, BandHeight->value());
        if (BandField->isEnabled()) b.Field = BandField->text().trimmed();
        if (BandName->isEnabled()) b.Name = BandName->currentText().trimmed();
        if (el >= 0) {
            TReportElement& e = b.Elements[el];
            if (e.ElementKind == TReportElement::TextElement) e.Text = Text->text();
            // Only a text element keeps a format; for the others it is cleared.
            e.Format = e.ElementKind == TReportElement::TextElement ? Format->currentText().trimmed() : QString();
            e.X = X->value();
            e.Y = Y->value();
            e.W = W->value();
            e.H = H->value();
            e.FontSize = FontSize->value();
            e.Bold = Bold->isChecked();
            e.Align = TReportElement::Alignment(Align->currentIndex());
        }
    }
    // The margins, orientation or band height may have changed, and they set the canvas size.
    View->Relayout();
    Changed();
}

// Hands Work to the report and then to its save handler. Without a handler the result is false.
// Modified is cleared only on success, so reject() still knows about unsaved changes.
bool TReportDesigner::Save()
{
    R.Predloha = Work;
    const bool ok = R.UlozPredlohu && R.UlozPredlohu(R.ReportName, Work);
    if (ok) Modified = false;
    UpdateTitle();
    return ok;
}

// Works as Save(), but through the report's handler for saving under another name.
bool TReportDesigner::SaveAs()
{
    R.Predloha = Work;
    const bool ok = R.UlozPredlohuJako && R.UlozPredlohuJako(R.ReportName, Work);
    if (ok) Modified = false;
    UpdateTitle();
    return ok;
}

void TReportDesigner::ShowPreview()
{
    // The preview works from the report's own template, so the edited one is swapped in for that
    // time; nothing is saved and Modified stays as it was.
    std::swap(R.Predloha, Work);
    try {
        R.Preview(this);
    } catch (const EReportError& e) {
        // Swapped back before the warning, so the canvas has the edited template again while the
        // message is shown.
        std::swap(R.Predloha, Work);
        ShowWarning(e.Message());
        return;
    }
    std::swap(R.Predloha, Work);
}

// The toolbar's close button, Escape and closing the window all end here. Abort, or Yes with a
// failed save, keeps the dialog open so that the edits are not lost.
void TReportDesigner::reject()
{
    if (Modified) {
        const TAnswer answer = AskYesNoAbort(QStringLiteral("Předloha byla změněna. Uložit změny?"));
        if (answer == TAnswer::Abort) return;
        if (answer == TAnswer::Yes && !Save()) return;
    }
    QDialog::reject();
}
