#include "platform/ui/Prompter.h"
#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

class TBoxPrompter : public TPrompter {
public:
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowTitle(caption.isEmpty() ? QApplication::applicationDisplayName() : caption);
        box.setText(text);
        switch (type) {
        case mtWarning: box.setIcon(QMessageBox::Warning); break;
        case mtError: box.setIcon(QMessageBox::Critical); break;
        case mtInformation: box.setIcon(QMessageBox::Information); break;
        case mtConfirmation: box.setIcon(QMessageBox::Question); break;
        default: break;
        }
        struct B { int Flag; const char* Text; int Result; QMessageBox::ButtonRole Role; };
        static const B all[] = {
            {mbYes, "Ano", mrYes, QMessageBox::YesRole}, {mbNo, "Ne", mrNo, QMessageBox::NoRole},
            {mbOK, "OK", mrOk, QMessageBox::AcceptRole}, {mbCancel, "Zrušit", mrCancel, QMessageBox::RejectRole},
            {mbAbort, "Přerušit", mrAbort, QMessageBox::RejectRole}, {mbRetry, "Opakovat", mrRetry, QMessageBox::AcceptRole},
            {mbIgnore, "Ignorovat", mrIgnore, QMessageBox::AcceptRole}};
        QHash<QAbstractButton*, int> results;
        for (const B& b : all)
            if (buttons & b.Flag)
                results.insert(static_cast<QAbstractButton*>(box.addButton(QString::fromUtf8(b.Text), b.Role)), b.Result);
        box.exec();
        return results.value(box.clickedButton(), mrCancel);
    }
    bool InputQuery(const QString& caption, const QString& prompt, QString& value) override
    {
        bool ok = false;
        const QString v = QInputDialog::getText(QApplication::activeWindow(), caption, prompt, QLineEdit::Normal, value, &ok);
        if (ok) value = v;
        return ok;
    }
};

std::unique_ptr<TPrompter>& Current()
{
    static std::unique_ptr<TPrompter> p = std::make_unique<TBoxPrompter>();
    return p;
}

} // namespace

TPrompter& CurrentPrompter() { return *Current(); }

std::unique_ptr<TPrompter> SetPrompter(std::unique_ptr<TPrompter> p)
{
    if (!p) p = std::make_unique<TBoxPrompter>();
    std::swap(p, Current());
    return p;
}

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption)
{
    return CurrentPrompter().MessageDlg(text, type, buttons, caption);
}

void ShowMessage(const QString& text) { MessageDlg(text, mtInformation, mbOK); }
void ShowError(const QString& text) { MessageDlg(text, mtError, mbOK); }
bool AskYesNo(const QString& text, const QString& caption) { return MessageDlg(text, mtConfirmation, mbYes | mbNo, caption) == mrYes; }
bool InputQuery(const QString& caption, const QString& prompt, QString& value) { return CurrentPrompter().InputQuery(caption, prompt, value); }
