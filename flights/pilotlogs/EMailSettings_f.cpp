/*
 * Offers four radio groups and turns the choices into a single mailing run. The checked button ids
 * are the dialog's whole state: on OK, Button1Click translates them into an address choice, a
 * letter body, an attachment format and a bulk flag. These go to a TDM_Email job that exists only
 * for that run. The persons list has to be set beforehand, because without it OK does nothing.
 */
#include "flights/pilotlogs/EMailSettings_f.h"
#include "flights/pilotlogs/LogPrepare_DM.h"
#include "flights/pilotlogs/u_EmailPilotLog.h"
#include "framework/Read_DM.h"
#include "framework/mail/EMail_DM.h"
#include "framework/mail/u_EMailBody.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>

namespace {
// Indexed by the button id of rgFormat, so the order must match the captions given to that group.
const int MailFormatCodes[] = {plfEmf, plfWmf, plfHtml, plfDbf};

// Ids count up from 0 in the order of the items, and Button1Click and FormatCode rely on those
// positions. The list must not be empty, since button 0 is checked at the end.
QGroupBox* MailRadioGroup(QWidget* parent, const char* title, const char* name, std::initializer_list<const char*> items,
                          QButtonGroup*& group)
{
    auto* box = new QGroupBox(QString::fromUtf8(title), parent);
    box->setObjectName(QString::fromLatin1(name));
    auto* l = new QVBoxLayout(box);
    group = new QButtonGroup(box);
    int id = 0;
    for (const char* item : items) {
        auto* r = new QRadioButton(QString::fromUtf8(item), box);
        group->addButton(r, id++);
        l->addWidget(r);
    }
    group->button(0)->setChecked(true);
    return box;
}

} // namespace

TEMailSettings::TEMailSettings(QWidget* parent) : TAk_dialog(parent)
{
    setObjectName(QStringLiteral("TEMailSettings"));
    setWindowTitle(QStringLiteral("Nastavení E-Mail"));
    auto* l = new QHBoxLayout(ClientArea());
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    rgMailBody = MailRadioGroup(ClientArea(), "Text dopisu", "rgMailBody",
                                {"Volný text", "Aktuální stav kont", "Zápisník plt. letounů - kumulovaný",
                                 "Zápisník plt. letounů - detailní", "Zápisník plt. kluzáků - kumulovaný",
                                 "Zápisník plt. kluzáků - detailní"},
                                MailBody);
    rgAddresses = MailRadioGroup(ClientArea(), "Použít adresu na", "rgAddresses", {"E-Mail", "Mobilní E-Mail", "Oboje"}, Addresses);
    rgKind = MailRadioGroup(ClientArea(), "Druh dopisu", "rgKind", {"Hromadný", "Individuální"}, Kind);
    // Replaces the group's default of button 0, so letters are individual unless SetBulkLetter
    // says otherwise.
    Kind->button(1)->setChecked(true);
    rgFormat = MailRadioGroup(ClientArea(), "Formát příloh", "rgFormat",
                              {"EMF (Prohlížeč obrázků)", "WMF (Prohlížeč obrázků)", "HTML (Prohlížeč WWW)", "DBF (MS Excel)"},
                              AttachmentFormat);
    left->addWidget(rgMailBody);
    left->addWidget(rgAddresses);
    right->addWidget(rgKind);
    right->addWidget(rgFormat);
    left->addStretch(1);
    right->addStretch(1);
    l->addLayout(left);
    l->addLayout(right);
}

void TEMailSettings::SetBulkLetter(bool bulk) { Kind->button(bulk ? 0 : 1)->setChecked(true); }

int TEMailSettings::FormatCode() const
{
    const int i = AttachmentFormat->checkedId();
    // checkedId() gives -1 when nothing is checked; that and anything above 3 fall back to the
    // first format.
    return MailFormatCodes[i < 0 || i > 3 ? 0 : i];
}

void TEMailSettings::Button1Click()
{
    if (!Persons) return;
    TDM_Email job(this);
    job.SetDataModule(Persons);
    job.AddressChoice = Addresses->checkedId();
    engine::Engine* engine = Persons->Engine;
    // each letter's log is built for the mailed member alone
    job.OnSelectAccount = [engine](const QString& indx) { SelectAccounts(engine, {indx}); };
    std::unique_ptr<TEMailBody> body;
    QString mode = QString::fromLatin1(MailModeLayout);
    const int letter = MailBody->checkedId();
    // Id 0 is the free text, which needs no body; -1 (nothing checked) is treated the same way.
    if (letter <= 0) {
        mode = QString::fromLatin1(MailModeFree);
    } else if (letter == 1) {
        body = std::make_unique<TEMailAccountInfo>();
    } else {
        // Ids 2 and 3 are the motor logs, 4 and 5 the glider logs, and the even one of each pair
        // is cumulative. Id 3 thus gives a detailed motor log, id 4 a cumulative glider log.
        const bool glider = letter >= 4;
        auto log = glider ? std::unique_ptr<TEmailPilotLog>(new TEmailPilotGliLog(nullptr, engine))
                          : std::unique_ptr<TEmailPilotLog>(new TEmailPilotMotLog(nullptr, engine));
        log->SetCumulative(letter % 2 == 0);
        log->SetFormat(FormatCode());
        body = std::move(log);
    }
    if (body) {
        if (!Persons->Q_Read->Active()) Persons->Q_Read->Open();
        body->SetDataSet(Persons->Q_Read);
    }
    // The job gets a bare pointer, null for free text; ownership stays here until PrintReport has
    // returned.
    job.SetBody(body.get());
    // Runs after all the settings above, so the hook can still override them.
    if (PrepareJob) PrepareJob(job);
    Persons->PrintReport(job, mode, Kind->checkedId() == 0, nullptr);
}
