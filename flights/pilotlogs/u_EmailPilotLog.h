#pragma once
// The pilot-log letters of a mailing: each message carries the log of the mailed member
// only, as a dBASE table or as the printed pages; the files go after the message is sent.
#include "framework/mail/u_EMailBody.h"

class TDM_PilotLog;
class TField;
namespace engine { class Engine; }

// Attachment formats of "Formát příloh".
enum TPilotLogFormat { plfDbf = 1, plfWmf = 2, plfHtml = 3, plfEmf = 5 };

class TEmailPilotLog : public TEMailBody {
    Q_OBJECT
public:
    TEmailPilotLog(QObject* owner, bool glider, engine::Engine* engine = nullptr);
    ~TEmailPilotLog() override;

    void SetFormat(int code) { Format = code; }
    int AttachmentFormat() const { return Format; }
    void SetCumulative(bool on);
    QString Title() const { return TitleText; }
    // Where the attachments are written (the temporary directory of the program).
    QString Directory;

    QString GetBody() override;
    QString GetSubject() override { return TitleText; }
    QStringList GetAttachments() override;
    void SetDataSet(TDataSet* dataSet) override;
    void Done() override;

    TDM_PilotLog* Log() const { return LogModule; }

private:
    TDM_PilotLog* LogModule;
    QString TitleText;
    int Format = plfEmf;
    QStringList Files;
    TField *FIndx = nullptr, *FJmeno = nullptr, *FPrijmeni = nullptr;
};

class TEmailPilotMotLog : public TEmailPilotLog {
    Q_OBJECT
public:
    explicit TEmailPilotMotLog(QObject* owner = nullptr, engine::Engine* engine = nullptr) : TEmailPilotLog(owner, false, engine) {}
};

class TEmailPilotGliLog : public TEmailPilotLog {
    Q_OBJECT
public:
    explicit TEmailPilotGliLog(QObject* owner = nullptr, engine::Engine* engine = nullptr) : TEmailPilotLog(owner, true, engine) {}
};
