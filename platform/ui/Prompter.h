#pragma once
// Every message box and question of the program goes through one replaceable prompter,
// so tests can answer them.
#include <QString>
#include <memory>

class QWidget;

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum TMsgDlgBtn { mbYes = 1, mbNo = 2, mbOK = 4, mbCancel = 8, mbAbort = 16, mbRetry = 32, mbIgnore = 64 };
using TMsgDlgButtons = int;
enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

class TPrompter {
public:
    virtual ~TPrompter() = default;
    // A message with buttons; answers the modal result of the pressed button.
    virtual int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption) = 0;
    // A line of text; false when cancelled.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value) = 0;
};

// The prompter in use (message boxes by default). Setting one returns the previous.
// (Named apart from the shell's Prompter() of core/Prompter.h, which links into the same programs.)
TPrompter& CurrentPrompter();
std::unique_ptr<TPrompter> SetPrompter(std::unique_ptr<TPrompter> p);

int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons, const QString& caption = {});
void ShowMessage(const QString& text);
void ShowError(const QString& text);
// Yes/No question; true for Yes.
bool AskYesNo(const QString& text, const QString& caption = {});
bool InputQuery(const QString& caption, const QString& prompt, QString& value);
