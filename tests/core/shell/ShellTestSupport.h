/*
 * Takes the user's place in tests: the constructor installs the recorder as the global prompter
 * and the destructor sets null, so two must not overlap.
 */
#pragma once
#include "core/Prompter.h"
#include <QStringList>

// Records every message and answers questions with a preset answer.
class TRecordingPrompter : public IPrompter {
public:
    TRecordingPrompter() { SetPrompter(this); }
    ~TRecordingPrompter() override { SetPrompter(nullptr); }
    void Message(TMsgKind kind, const QString& text) override
    {
        Kinds.append(kind);
        Texts.append(text);
    }
    bool AskYesNo(const QString& text) override
    {
        Questions.append(text);
        return Answer;
    }
    QList<TMsgKind> Kinds;
    QStringList Texts;
    QStringList Questions;
    bool Answer = true;
};
