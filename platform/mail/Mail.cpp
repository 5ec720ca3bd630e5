/*
 * Turns a mail message into the argument list of xdg-email and starts that program, so that the
 * user finishes the mail in their own client. Each address passes through MailAddress and each
 * attachment is looked up on disk before anything is started, so a bad entry ends in EMailError
 * and no client opens. The start itself goes through a replaceable launcher function.
 */
#include "platform/mail/Mail.h"
#include <QDir>
#include <QFileInfo>
#include <QProcess>


QString MailAddress(const QString& recipient)
{
    QString a = recipient.trimmed();
    if (a.startsWith("SMTP:", Qt::CaseInsensitive))
        a = a.mid(5).trimmed();
    // xdg-email would read a leading hyphen as an option, since recipients are passed to it as
    // bare arguments.
    bool ok = !a.isEmpty() && !a.startsWith('-');
    for (QChar c : a)
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || QStringLiteral("<>,;\"()").contains(c))
            ok = false;
    if (!ok)
        throw EMailError(QString("Neplatná adresa příjemce \"%1\"").arg(recipient.simplified()));
    return a;
}

MailLauncher& DesktopMailLauncher()
{
    // One function object for the whole process, returned by reference so that an assignment to
    // the result replaces it.
    static MailLauncher launcher = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    return launcher;
}

QStringList XdgEmailArguments(const MailMessage& m)
{
    QStringList args{"--utf8"};
    for (const QString& a : m.CopyTo)
        args << "--cc" << MailAddress(a);
    for (const QString& a : m.BlindCopyTo)
        args << "--bcc" << MailAddress(a);
    if (!m.Subject.isEmpty())
        args << "--subject" << m.Subject;
    if (!m.Body.isEmpty())
        args << "--body" << m.Body;
    for (const QString& f : m.AttachedFiles) {
        const QFileInfo fi(f);
        // A folder fails here as well as a missing file. The path is made absolute below, so it
        // does not depend on the started program's working directory.
        if (!fi.isFile())
            throw EMailError(QString("Soubor \"%1\" nebyl nalezen").arg(QDir::toNativeSeparators(f)));
        args << "--attach" << fi.absoluteFilePath();
    }
    for (const QString& a : m.Recipients)
        args << MailAddress(a);
    return args;
}

void OpenInMailClient(const MailMessage& message)
{
    const QStringList args = XdgEmailArguments(message);
    // True means that the program was started, not that the mail was sent.
    if (!DesktopMailLauncher()("xdg-email", args))
        throw EMailError("Nepodařilo se spustit poštovního klienta (xdg-email).");
}
