/*
 * Puts the program's messages and questions on screen as modal Qt dialogs, unless another prompter
 * has been installed. Callers go through Prompter(), which returns whatever Current points to. The
 * built-in prompter is a static object, so messages work without any setup.
 */
#include "platform/ui/Prompter.h"
#include <QInputDialog>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

class TBoxPrompter : public IPrompter {
public:
    void Message(TMsgKind kind, const QString& text) override
    {
        // The active window becomes the parent, so the box stays in front of it; with no active
        // window the box stands alone.
        QMessageBox box(Icon(kind), Title(kind), text, QMessageBox::Ok, QApplication::activeWindow());
        box.exec();
    }
    bool AskYesNo(const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Potvrzení"), text,
                        QMessageBox::NoButton, QApplication::activeWindow());
        QPushButton* yes = box.addButton(QStringLiteral("&Ano"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&Ne"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        // Enter answers yes by default, while Escape or closing the box counts as no.
        box.setEscapeButton(no);
        box.exec();
        return box.clickedButton() == yes;
    }
    TAnswer AskYesNoAbort(const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Potvrzení"), text,
                        QMessageBox::NoButton, QApplication::activeWindow());
        QPushButton* yes = box.addButton(QStringLiteral("&Ano"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(QStringLiteral("&Ne"), QMessageBox::NoRole);
        QPushButton* abort = box.addButton(QStringLiteral("&Přerušit"), QMessageBox::RejectRole);
        box.setDefaultButton(yes);
        // Here Escape means abort and not no, so closing the box is never taken for an answer to
        // the question.
        box.setEscapeButton(abort);
        box.exec();
        return box.clickedButton() == yes ? TAnswer::Yes : box.clickedButton() == no ? TAnswer::No : TAnswer::Abort;
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        bool ok = false;
        const QString v = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                QLineEdit::Normal, value, &ok);
        // On cancel the caller's value stays untouched. An empty text that was confirmed still
        // returns true and empties the value.
        if (ok)
            value = v;
        return ok;
    }
private:
    static QMessageBox::Icon Icon(TMsgKind kind)
    {
        switch (kind) {
        case TMsgKind::Information: return QMessageBox::Information;
        case TMsgKind::Warning: return QMessageBox::Warning;
        case TMsgKind::Error: return QMessageBox::Critical;
        }
        return QMessageBox::NoIcon;
    }
    static QString Title(TMsgKind kind)
    {
        switch (kind) {
        case TMsgKind::Information: return QStringLiteral("Informace");
        case TMsgKind::Warning: return QStringLiteral("Upozornění");
        case TMsgKind::Error: return QStringLiteral("Chyba");
        }
        return QString();
    }
};

TBoxPrompter DefaultPrompter;
IPrompter* Current = &DefaultPrompter;

} // namespace

IPrompter& Prompter() { return *Current; }
// Null is replaced by the built-in prompter, so Current always points to an object and Prompter()
// needs no check. An installed prompter must outlive its use here or be replaced first.
void SetPrompter(IPrompter* prompter) { Current = prompter ? prompter : &DefaultPrompter; }
