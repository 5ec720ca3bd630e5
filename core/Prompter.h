#pragma once
#include <QString>

// Every message box and question of the shell goes through one replaceable prompter,
// so that tests can answer them.
enum class TMsgKind { Information, Warning, Error };

class IPrompter {
public:
    virtual ~IPrompter() = default;
    virtual void Message(TMsgKind kind, const QString& text) = 0;
    virtual bool AskYesNo(const QString& text) = 0;   // a confirmation with Yes and No
};

IPrompter& Prompter();
// Installs a prompter (not owned); nullptr restores the message boxes.
void SetPrompter(IPrompter* prompter);

inline void ShowInfo(const QString& text) { Prompter().Message(TMsgKind::Information, text); }
inline void ShowWarning(const QString& text) { Prompter().Message(TMsgKind::Warning, text); }
inline void ShowError(const QString& text) { Prompter().Message(TMsgKind::Error, text); }
inline bool AskYesNo(const QString& text) { return Prompter().AskYesNo(text); }
