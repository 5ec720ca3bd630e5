#pragma once
// A prompter for tests: records every message and question, answers questions with Answer.
#include "platform/ui/Prompter.h"
#include <QStringList>

namespace vltest {

class TRecordingPrompter : public IPrompter {
public:
    QStringList Messages;
    bool Answer = true;
    void Message(TMsgKind, const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override { Messages << text; return Answer; }
};

} // namespace vltest
