#pragma once
// "Nastavení E-Mail": the letter (free text, account state, a pilot log), the addresses, bulk
// or individual, the attachments' format; OK mails the persons of the list through the
// mailing job.
#include "core/Dialog_f.h"

class QButtonGroup;
class QGroupBox;
class TDM_Read;
class TDM_Email;

class TEMailSettings : public TAk_dialog {
    Q_OBJECT
public:
    explicit TEMailSettings(QWidget* parent = nullptr);

    QGroupBox *rgMailBody, *rgAddresses, *rgKind, *rgFormat;
    QButtonGroup *MailBody, *Addresses, *Kind, *AttachmentFormat;

    // The persons list the letters go to.
    void SetDataModule(TDM_Read* persons) { Persons = persons; }
    // True: "Hromadný" (the persons window), false: "Individuální" (the person's dialog).
    void SetBulkLetter(bool bulk);
    // Mails as chosen (what OK does).
    void Button1Click();
    // The format code of "Formát příloh".
    int FormatCode() const;
    // Runs before the job mails (tests give it their SMTP settings).
    static inline std::function<void(TDM_Email&)> PrepareJob;

protected:
    void DoCommit() override { Button1Click(); }

private:
    TDM_Read* Persons = nullptr;
};
