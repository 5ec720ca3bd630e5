#pragma once
#include "platform/Exception.h"
// Mail messages: handed to the desktop mail client, or sent through SMTP.
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

// Failure of a mail operation; the message is for the user.
class EMailError : public Exception {
public:
    using Exception::Exception;
};

struct MailMessage {
    QString Subject;
    QString Body;
    QString FromName;
    QString FromAddress;
    // Addresses, plain or as "SMTP:" followed by the address.
    QStringList Recipients;
    QStringList CopyTo;
    QStringList BlindCopyTo;
    QStringList AttachedFiles;  // file paths
};

// The bare address of a recipient entry ("SMTP:" prefix and blanks removed).
// Throws EMailError for an empty address or one that could pass for an option,
// a header or a second address.
QString MailAddress(const QString& recipient);

// --- desktop mail client (xdg-email) -------------------------------------

// Starts a program with its arguments (no shell); false when it cannot be started.
using MailLauncher = std::function<bool(const QString& program, const QStringList& args)>;
// The launcher used by OpenInMailClient; tests replace it.
MailLauncher& DesktopMailLauncher();

QStringList XdgEmailArguments(const MailMessage& message);
// Opens the message in the user's mail client for editing and sending.
void OpenInMailClient(const MailMessage& message);

// --- SMTP ----------------------------------------------------------------

enum class SmtpTls {
    None,      // plain connection (refused when a user name is set)
    StartTls,  // plain connection upgraded by STARTTLS, TLS required
    Tls        // TLS from the start ("smtps")
};

struct SmtpSettings {
    QString Host;
    int Port = 0;  // 0: the scheme's default (25 or 465)
    SmtpTls Tls = SmtpTls::StartTls;
    QString User;      // empty: no login
    QString Password;  // never logged nor put into messages
    QString From;      // sender address when the message has none
    int TimeoutSeconds = 120;
};

// Sends the message; throws EMailError when the server refuses it or cannot be reached
// (a refused recipient fails the whole message).
void SendSmtp(const MailMessage& message, const SmtpSettings& settings);
