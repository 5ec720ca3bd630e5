/*
 * Turns the public fields of the control into a MailMessage and hands it either to the desktop
 * mail client or to SMTP. The outcome goes out twice, as the return code of Send and through the
 * matching event if one is set.
 */
#include "framework/mail/MapiControl.h"
#include "framework/mail/MailSettings.h"
#include "platform/mail/Mail.h"
#include <QFileInfo>

// Server holds the function and not its result, so the settings are read at each SMTP send and a
// password question can't come up during construction.
TMapiControl::TMapiControl(QObject* owner) : QObject(owner), Server(InstallationSmtpSettings) {}

// Empties the message only: ShowDialog, Server, the events and LastError keep their values for the
// next one.
void TMapiControl::Clear()
{
    Subject.clear();
    Body.clear();
    FromName.clear();
    FromAdress.clear();
    Recipients.clear();
    CopyTo.clear();
    BlindCopyTo.clear();
    AttachedFiles.clear();
    DisplayFileName.clear();
}

int TMapiControl::Send()
{
    MailMessage m;
    auto entries = [](const QStringList& list) {
        QStringList out;
        for (const QString& a : list) out << QStringLiteral("SMTP:") + a;
        return out;
    };
    m.Recipients = entries(Recipients);
    m.CopyTo = entries(CopyTo);
    m.BlindCopyTo = entries(BlindCopyTo);
    m.AttachedFiles = AttachedFiles;
    DisplayFileName.clear();
    for (const QString& f : AttachedFiles) DisplayFileName << QFileInfo(f).fileName();
    m.FromName = FromName;
    m.FromAddress = FromAdress;
    m.Subject = Subject;
    m.Body = Body;

    int code = mapiSuccess;
    LastError.clear();
    // The loop doesn't stop at the first missing file, so with two missing LastError names the
    // later one. One missing file is enough to keep the message from being sent.
    for (const QString& f : AttachedFiles)
        if (!QFileInfo(f).isFile()) {
            code = mapiAttachmentNotFound;
            LastError = QStringLiteral("Příloha %1 nebyla nalezena").arg(f);
        }
    if (code == mapiSuccess) {
        try {
            if (ShowDialog) OpenInMailClient(m);
            else SendSmtp(m, Server());
        } catch (const EMailError& e) {
            code = mapiFailure;
            LastError = e.Message();
        }
    }
    if (code == mapiSuccess) {
        if (OnSuccess) OnSuccess(*this);
    } else if (code == mapiUserAbort) {
        if (OnUserAbort) OnUserAbort(*this);
    } else if (OnMapiError) {
        OnMapiError(*this, code);
    }
    return code;
}
