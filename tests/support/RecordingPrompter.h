#pragma once
// A prompter for tests: records every message and question, answers questions with Answer
// (a question with Abort too: Abort when AnswerAbort is set).
#include "platform/ui/Prompter.h"
#include <QStringList>

namespace vltest {

class TRecordingPrompter : public IPrompter {
public:
    QStringList Messages;
    bool Answer = true;
    bool AnswerAbort = false;
    void Message(TMsgKind, const QString& text) override { Messages << text; }
    bool AskYesNo(const QString& text) override { Messages << text; return Answer; }
    TAnswer AskYesNoAbort(const QString& text) override
    {
        Messages << text;
        return AnswerAbort ? TAnswer::Abort : Answer ? TAnswer::Yes : TAnswer::No;
    }
};

} // namespace vltest
