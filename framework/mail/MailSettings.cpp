/*
 * Loads and saves the SMTP server of the installation as component values of TMainSettings, and
 * adds the password, which is left out of them. When the settings name a user, the password comes
 * from a variable of the running process, and the replaceable prompt is called only while that
 * variable is empty. The answer then serves later loads until ForgetSmtpPassword clears it.
 */
#include "framework/mail/MailSettings.h"
#include "core/Settings.h"
#include "platform/Exception.h"
#include "platform/mail/Mail.h"
#include <QInputDialog>
#include <QLineEdit>

namespace {
QString& RunPassword()
{
    static QString password;
    return password;
}
} // namespace

std::function<bool(const QString&, QString&)>& SmtpPasswordPrompt()
{
    static std::function<bool(const QString&, QString&)> prompt = [](const QString& text, QString& password) {
        bool ok = false;
        password = QInputDialog::getText(nullptr, QStringLiteral("Poštovní server"), text, QLineEdit::Password,
                                         QString(), &ok);
        return ok;
    };
    return prompt;
}

SmtpSettings InstallationSmtpSettings()
{
    TMainSettings ms;
    const QString c = QString::fromLatin1(MailSettingsComponent);
    SmtpSettings s;
    s.Host = ms.ReadComponentValue(c, QStringLiteral("Host")).toString();
    s.Port = ms.ReadComponentValue(c, QStringLiteral("Port")).toInt();
    const QVariant tls = ms.ReadComponentValue(c, QStringLiteral("Tls"));
    // A missing value means STARTTLS, and so does every number except 0 and 2: a stored 1 and a
    // stored 7 both give StartTls.
    s.Tls = !tls.isValid() ? SmtpTls::StartTls : tls.toInt() == 0 ? SmtpTls::None : tls.toInt() == 2 ? SmtpTls::Tls : SmtpTls::StartTls;
    s.User = ms.ReadComponentValue(c, QStringLiteral("User")).toString();
    s.From = ms.ReadComponentValue(c, QStringLiteral("From")).toString();
    if (!s.User.isEmpty()) {
        if (RunPassword().isEmpty()) {
            QString pwd;
            // The throw comes before the password is stored, so after a cancelled question the
            // next call asks again. An empty answer confirmed with OK leaves the variable empty
            // too and has the same effect.
            if (!SmtpPasswordPrompt()(QStringLiteral("Heslo uživatele %1 na serveru %2:").arg(s.User, s.Host), pwd))
                throw EAbort();
            RunPassword() = pwd;
        }
        s.Password = RunPassword();
    }
    return s;
}

void SaveSmtpSettings(const SmtpSettings& s)
{
    TMainSettings ms;
    const QString c = QString::fromLatin1(MailSettingsComponent);
    ms.WriteComponentValue(c, QStringLiteral("Host"), s.Host);
    ms.WriteComponentValue(c, QStringLiteral("Port"), s.Port);
    ms.WriteComponentValue(c, QStringLiteral("Tls"), s.Tls == SmtpTls::None ? 0 : s.Tls == SmtpTls::Tls ? 2 : 1);
    ms.WriteComponentValue(c, QStringLiteral("User"), s.User);
    ms.WriteComponentValue(c, QStringLiteral("From"), s.From);
}

void ForgetSmtpPassword() { RunPassword().clear(); }
