#include "core/AKGeneral_f.h"
#include "core/Prompter.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

TAKGeneral::TAKGeneral(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
}

// The window's properties are restored by the saved-state convertor of the task manager.
void TAKGeneral::LoadState(TInstanceParams&) {}
void TAKGeneral::SaveState(TInstanceParams&) {}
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
