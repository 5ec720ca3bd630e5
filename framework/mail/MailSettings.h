#pragma once
// SMTP server of the installation: machine settings "Components data\EMail" (Host, Port,
// Tls 0 none / 1 STARTTLS / 2 TLS, User, From). The password is never stored: it is asked
// once per run and kept in memory only.
#include <QString>
#include <functional>

struct SmtpSettings;

inline constexpr char MailSettingsComponent[] = "EMail";

// Asks for the password of the user at the host; false when cancelled. Tests replace it.
std::function<bool(const QString& prompt, QString& password)>& SmtpPasswordPrompt();
// The settings with the password of this run (asked when a user is set and none is known).
// Raises EAbort when the question is cancelled.
SmtpSettings InstallationSmtpSettings();
void SaveSmtpSettings(const SmtpSettings& settings);  // the password is not written
void ForgetSmtpPassword();
