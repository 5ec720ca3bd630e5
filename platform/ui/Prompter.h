#pragma once
// Every message box and question of the program goes through one replaceable prompter,
// so that tests can answer them.
#include <QString>

enum class TMsgKind { Information, Warning, Error };
enum class TAnswer { Yes, No, Abort };

class IPrompter {
public:
    virtual ~IPrompter() = default;
    virtual void Message(TMsgKind kind, const QString& text) = 0;
    // A confirmation with Yes and No; true for Yes.
    virtual bool AskYesNo(const QString& text) = 0;
    // A confirmation with Yes, No and Abort.
    virtual TAnswer AskYesNoAbort(const QString& text) { return AskYesNo(text) ? TAnswer::Yes : TAnswer::No; }
    // A line of text; false when cancelled.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value)
    {
        Q_UNUSED(caption); Q_UNUSED(prompt); Q_UNUSED(value);
        return false;
    }
};

IPrompter& Prompter();
// Installs a prompter (not owned); nullptr restores the message boxes.
void SetPrompter(IPrompter* prompter);

inline void ShowInfo(const QString& text) { Prompter().Message(TMsgKind::Information, text); }
inline void ShowMessage(const QString& text) { ShowInfo(text); }
inline void ShowWarning(const QString& text) { Prompter().Message(TMsgKind::Warning, text); }
inline void ShowError(const QString& text) { Prompter().Message(TMsgKind::Error, text); }
inline bool AskYesNo(const QString& text) { return Prompter().AskYesNo(text); }
inline TAnswer AskYesNoAbort(const QString& text) { return Prompter().AskYesNoAbort(text); }
inline bool InputQuery(const QString& caption, const QString& prompt, QString& value)
{
    return Prompter().InputQuery(caption, prompt, value);
}
