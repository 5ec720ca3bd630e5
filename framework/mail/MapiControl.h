#pragma once
// One mail message: shown in the desktop mail client (ShowDialog) or sent through the
// installation's SMTP server. The result goes to the events.
#include <QObject>
#include <QStringList>
#include <functional>

struct SmtpSettings;

// Result codes of Send.
enum TMapiResult { mapiSuccess = 0, mapiUserAbort = 1, mapiFailure = 2, mapiAttachmentNotFound = 11,
                   mapiUnknownRecipient = 14 };

class TMapiControl : public QObject {
    Q_OBJECT
public:
    explicit TMapiControl(QObject* owner = nullptr);

    QString Subject, Body, FromName, FromAdress;
    QStringList Recipients, CopyTo, BlindCopyTo;
    QStringList AttachedFiles;
    QStringList DisplayFileName;            // file names of the attachments, filled by Send
    bool ShowDialog = false;
    bool UseAppHandle = true;
    // No list keeps the attachments as they are.
    void SetAttachedFiles(const QStringList* files) { if (files) AttachedFiles = *files; }

    std::function<void(TMapiControl&)> OnUserAbort;
    std::function<void(TMapiControl&, int code)> OnMapiError;
    std::function<void(TMapiControl&)> OnSuccess;
    // The failure text of the last send (never holds the server password).
    QString LastError;

    // The server for sends without the dialog; the installation's settings by default.
    std::function<SmtpSettings()> Server;

    int Send();
    void Clear();
};
