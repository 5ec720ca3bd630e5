#pragma once
// The mailing job over the rows of a list: one prepared message per member through SMTP
// ("Layout"), or one message to all in the desktop mail client ("Free").
#include "framework/Report_DM.h"
#include "platform/Exception.h"
#include <QObject>
#include <QStringList>
#include <functional>

class TDataSet;
class TEMailBody;
class TMapiControl;

inline constexpr char MailModeLayout[] = "Layout";
inline constexpr char MailModeFree[] = "Free";

class TRecipientError : public Exception {
public:
    using Exception::Exception;
};

class TDM_Email : public TDM_Report {
    Q_OBJECT
public:
    explicit TDM_Email(QObject* owner = nullptr);

    TMapiControl* mapiMain = nullptr;

    void SetBody(TEMailBody* body) { Body = body; }        // not owned
    // The list's rows: fields "Indx", "Email", "MobilEMail".
    void SetDataModule(TDataSet* read) { Read = read; }
    // A list module's rows: its list query.
    void SetDataModule(TDM_Read* module) override;
    int AddressChoice = 0;                                  // 0 Email, 1 MobilEMail, 2 both
    std::function<void()> OnSent;                           // after each message
    // Makes the row's account the only selected account of the letter's reports.
    std::function<void(const QString& indx)> OnSelectAccount;

    // Mails every row; failed sends are counted and reported at the end.
    void Execute(const QString& mode, bool listFlag = true) override;
    // Mails the current row only.
    void ProcessRecord(const QString& mode) override;

    int SentCount() const { return Sent; }
    int FailedCount() const { return int(Failures.size()); }
    const QStringList& FailureTexts() const { return Failures; }

private:
    void MailRow(const QString& mode);
    void ReportFailures();
    TEMailBody* Body = nullptr;
    TDataSet* Read = nullptr;
    int Sent = 0;
    QStringList Failures;
};
