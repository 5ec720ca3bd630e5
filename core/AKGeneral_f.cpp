#include "core/AKGeneral_f.h"
#include "core/Prompter.h"
#include "core/u_GenericPropertiesParamsConvertor.h"
#include "core/u_InstanceParams.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

TAKGeneral::TAKGeneral(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

TAKGeneral::~TAKGeneral() = default;

bool OpenMainMenuByKey(const QKeyEvent* e)
{
    if ((e->modifiers() & ~Qt::KeypadModifier) != Qt::AltModifier || e->text().isEmpty()) return false;
    const QKeySequence key(QKeyCombination(Qt::AltModifier, Qt::Key(e->key())));
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* main = qobject_cast<QMainWindow*>(w);
        if (!main || !main->isVisible() || !main->menuBar()) continue;
        for (QAction* a : main->menuBar()->actions())
            if (a->isVisible() && a->isEnabled() && a->menu() && QKeySequence::mnemonic(a->text()) == key) {
                main->activateWindow();
                main->menuBar()->setActiveAction(a);
                return true;
            }
    }
    return false;
}

// A key the window's own controls left: the main menu's mnemonics (the agenda windows are
// windows of their own, outside the main window's shortcuts).
void TAKGeneral::keyPressEvent(QKeyEvent* e)
{
    if (windowType() == Qt::Window && !isModal() && OpenMainMenuByKey(e)) return;
    QDialog::keyPressEvent(e);
}

// Size, position and grid columns through the saved-state convertor.
void TAKGeneral::LoadState(TInstanceParams& node)
{
    TGenericPropertiesParamsConvertor(&node, this).RestoreProperties();
    SavedLayout = std::make_unique<TInstanceParams>();
    SavedLayout->LoadFromBytes(node.SaveToBytes());
    Restored = node.FindParam(QStringLiteral("Width")) != nullptr || node.FindParam(QStringLiteral("Left")) != nullptr;
}

void TAKGeneral::SaveState(TInstanceParams& node)
{
    TGenericPropertiesParamsConvertor(&node, this).SaveProperties();
}

void TAKGeneral::ApplySavedLayout()
{
    if (!SavedLayout)
        return;
    const std::unique_ptr<TInstanceParams> node = std::move(SavedLayout);
    try {
        TGenericPropertiesParamsConvertor(node.get(), this).RestoreProperties();
    } catch (const std::exception&) {
        // a layout that no longer fits leaves the design layout
    }
    // a layout saved on a larger screen (or another arrangement of screens)
    if (isVisible()) KeepOnScreen(*this);
}

void TAKGeneral::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    KeepOnScreen(*this);
    // After the descendants' show handlers, which open the lists of their grids.
    if (SavedLayout)
        QTimer::singleShot(0, this, [this] { ApplySavedLayout(); });
}
QString TAKGeneral::GetStateName() const { return QString::fromLatin1(metaObject()->className()); }

bool TAKGeneral::ConfirmDelete()
{
    return AskYesNo(QStringLiteral("Opravdu chcete smazat položku?"));
}

void TAKGeneral::SetControlsEditable(const QList<QWidget*>& controls, bool editable)
{
    for (QWidget* c : controls)
        SetControlEditable(c, editable);
}

void TAKGeneral::SetControlEditable(QWidget* control, bool editable)
{
    if (!control)
        return;
    auto look = [&](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, editable ? QApplication::palette().color(QPalette::Base)
                                            : QApplication::palette().color(QPalette::Window));
        w->setPalette(p);
    };
    if (auto* e = qobject_cast<QLineEdit*>(control)) {
        e->setReadOnly(!editable);
        look(e);
    } else if (auto* t = qobject_cast<QTextEdit*>(control)) {
        t->setReadOnly(!editable);
        look(t);
    } else if (auto* pt = qobject_cast<QPlainTextEdit*>(control)) {
        pt->setReadOnly(!editable);
        look(pt);
    } else if (auto* s = qobject_cast<QAbstractSpinBox*>(control)) {
        s->setReadOnly(!editable);
        look(s);
    } else {
        control->setEnabled(editable);
    }
}

void TAKGeneral::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && isMinimized())
        MinimizeApplication();
}

namespace {
// The screen that shows the main window (the first one visible), else the window's own.
const QScreen* ScreenOfMainWindow(const QWidget& window)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible() && w->screen()) return w->screen();
    return window.screen() ? window.screen() : QGuiApplication::primaryScreen();
}
} // namespace

void KeepOnScreen(QWidget& window)
{
    if (!window.isWindow()) return;
    const QScreen* screen = ScreenOfMainWindow(window);
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect inner = window.geometry();
    QRect frame = window.frameGeometry();
    QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                     frame.bottom() - inner.bottom());
    // before the window manager framed it: room for a title bar and borders
    const bool framed = !margins.isNull() || window.windowFlags().testFlag(Qt::FramelessWindowHint);
    if (!framed) margins = QMargins(4, 30, 4, 4);
    const QSize room(area.width() - margins.left() - margins.right(), area.height() - margins.top() - margins.bottom());
    const QSize size = window.size().boundedTo(room).expandedTo(window.minimumSize());
    if (size != window.size()) window.resize(size);
    const int width = size.width() + margins.left() + margins.right();
    const int height = size.height() + margins.top() + margins.bottom();
    if (framed) {
        // the frame's top left corner stays inside, the title bar first
        int x = std::min(frame.left(), area.left() + area.width() - width);
        int y = std::min(frame.top(), area.top() + area.height() - height);
        x = std::max(x, area.left());
        y = std::max(y, area.top());
        if (QPoint(x, y) != frame.topLeft()) window.move(x, y);
        return;
    }
    // Not framed yet: the position is the client area's, which the window manager keeps,
    // putting the title bar above it; the client area keeps room for the frame around it.
    int x = std::min(inner.left(), area.left() + area.width() - margins.right() - size.width());
    int y = std::min(inner.top(), area.top() + area.height() - margins.bottom() - size.height());
    x = std::max(x, area.left() + margins.left());
    y = std::max(y, area.top() + margins.top());
    if (QPoint(x, y) != inner.topLeft()) window.setGeometry(QRect(QPoint(x, y), size));
}

void MinimizeApplication()
{
    static bool busy = false;
    if (busy)
        return;
    busy = true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow() && !w->isMinimized()
            && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip
            && w->windowType() != Qt::SplashScreen)
            w->showMinimized();
    busy = false;
}
