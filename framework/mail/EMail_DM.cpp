/*
 * Sends mail to the addresses found in the rows of a list. In layout mode each row sends a message
 * of its own; otherwise the rows only add their addresses, and free mode then opens one message
 * for them all. The control's callbacks count successes and collect failures, which Execute
 * reports at the end.
 */
#include "framework/mail/EMail_DM.h"
#include "core/Konstanty.h"
#include "core/Prompter.h"
#include "framework/Read_DM.h"
#include "framework/Waiting_f.h"
#include "framework/u_TFilterQuery.h"
#include "framework/mail/MapiControl.h"
#include "framework/mail/u_EMailBody.h"
#include "platform/data/DataSet.h"

namespace {
const char SMailFailures[] = "Nepodařilo se odeslat %d z %d zpráv:";
}

TDM_Email::TDM_Email(QObject* owner) : TDM_Report(owner)
{
    mapiMain = new TMapiControl(this);
    mapiMain->OnSuccess = [this](TMapiControl&) { ++Sent; };
    mapiMain->OnMapiError = [this](TMapiControl& m, int code) {
        Failures << QStringLiteral("%1: %2").arg(m.Recipients.join(QStringLiteral(", ")),
                                                 m.LastError.isEmpty() ? QString::number(code) : m.LastError);
    };
}

void TDM_Email::SetDataModule(TDM_Read* module)
{
    TDM_Report::SetDataModule(module);
    Read = module ? module->Q_Read : nullptr;
}

void TDM_Email::Execute(const QString& mode, bool listFlag)
{
    Q_UNUSED(listFlag);
    Sent = 0;
    Failures.clear();
    mapiMain->Clear();
    const bool free = mode == QLatin1String(MailModeFree);
    if (!Read->Active()) Read->Open();
    TfrmWaiting* progress = GetWaitingForm();
    try {
        progress->Start(Read->RecordCount() + 1, QString::fromUtf8(Konstanty::SMailProgress));
        for (Read->First(); !Read->Eof(); Read->Next()) {
            MailRow(mode);
            progress->Step();
        }
        // The waiting form is released before the message dialog or the failure report can open,
        // and also when a row throws.
        ReleaseWaitingForm();
    } catch (...) {
        ReleaseWaitingForm();
        throw;
    }
    if (free && !mapiMain->Recipients.isEmpty()) {
        mapiMain->ShowDialog = true;
        mapiMain->Send();
    }
    ReportFailures();
}

// Handles just the current row: it neither resets the counters nor reports failures, and outside
// layout mode it only adds the addresses.
void TDM_Email::ProcessRecord(const QString& mode)
{
    MailRow(mode);
}

void TDM_Email::MailRow(const QString& mode)
{
    // A missing address is shown at once and ends only this row; other exceptions stop the whole
    // run.
    try {
        const QString indx = Read->FieldByName(QStringLiteral("Indx")).AsString();
        if (OnSelectAccount) OnSelectAccount(indx);
        QStringList found;
        auto take = [&](const char* field) {
            const TField* f = Read->FindField(QString::fromLatin1(field));
            const QString a = f ? f->AsString().trimmed() : QString();
            if (!a.isEmpty()) found << a;
        };
        // 0 takes "Email", 1 takes "MobilEMail" and 2 takes both.
        if (AddressChoice == 0 || AddressChoice == 2) take("Email");
        if (AddressChoice == 1 || AddressChoice == 2) take("MobilEMail");
        // Checked per row: in the mode "Free" the others' addresses are already there.
        if (found.isEmpty())
            throw TRecipientError(Format(QString::fromUtf8(Konstanty::SRecipientAddressMissing), indx));
        mapiMain->Recipients << found;
        if (mode != QLatin1String(MailModeLayout)) return;
        mapiMain->Body = Body->GetBody();
        mapiMain->Subject = Body->GetSubject();
        const QStringList files = Body->GetAttachments();
        mapiMain->SetAttachedFiles(&files);
        mapiMain->ShowDialog = false;
        mapiMain->Send();
        // Without this the next row's message would also go to this row's recipients.
        mapiMain->Clear();
        Body->Done();
        if (OnSent) OnSent();
    } catch (const TRecipientError& e) {
        ShowError(e.Message());
    }
}

void TDM_Email::ReportFailures()
{
    if (Failures.isEmpty()) return;
    // With 2 failures and 5 successes it says 2 of 7; rows without an address count in neither
    // number.
    ShowError(Format(QString::fromUtf8(SMailFailures), int(Failures.size()), int(Failures.size()) + Sent) +
              u'\n' + Failures.join(u'\n'));
}
