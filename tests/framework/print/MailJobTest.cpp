/*
 * Checks sending mail to the members of a data set, either as one SMTP message per member or as
 * one message handed to the desktop mail client, and also the texts of the account letter and the
 * handling of the SMTP password. The job walks the member rows and takes subject, body and
 * attachments from the letter object, while a local SMTP sink or a replaced launcher catches the
 * result. Several tests swap global hooks for lambdas over local variables, so the hooks must be
 * put back before the test returns.
 */
#include "framework/mail/EMail_DM.h"
#include "framework/mail/MapiControl.h"
#include "framework/mail/u_EMailBody.h"
#include "platform/data/MemoryDataSet.h"
#include "platform/mail/Mail.h"
#include "tests/framework/print/PrintFixture.h"
#include "tests/support/SmtpSink.h"
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

using namespace printtest;
using vltest::SmtpSink;

namespace {

// The account letter with one attachment per member, deleted after the send.
class TAccountLetter : public TEMailAccountInfo {
public:
    TAccountLetter(const QString& dir) : TEMailAccountInfo(nullptr, "Aeroklub Žďár"), Dir(dir) {}
    // Names the file after the record DataSet stands on, so it must be called while the job is on
    // that member. The local QFile closes on return, so the content is complete when the caller
    // opens the path.
    QStringList GetAttachments() override
    {
        File = Dir + "/Zapisnik" + DataSet->FieldByName("Indx").AsString() + "_str1.svg";
        QFile f(File);
        f.open(QIODevice::WriteOnly);
        f.write("<svg/>");
        return {File};
    }
    // Removes the file of the latest GetAttachments(). There is room for one path, so Done() has
    // to run before the next member's attachment is made.
    void Done() override { QFile::remove(File); ++DoneCount; }
    QString Dir, File;
    int DoneCount = 0;
};

// Four members for four cases: one address, both addresses, no address, and an address whose send
// is expected to fail.
struct TMembers {
    TMemoryDataSet Read{nullptr, "Q_Read"};
    TMembers()
    {
        Read.AddFields({StringField("Indx", 5), StringField("Email", 60), StringField("MobilEMail", 60),
                        CurrencyField("Stav_akt")});
        Read.Open();
        const char* rows[][3] = {{"001", "jan@example.cz", ""},
                                 {"002", "eva@example.cz", "eva.mobil@example.cz"},
                                 {"003", "", ""},
                                 {"004", "zruseny@example.cz", ""}};
        // Amounts run from 150 to 153, so member 001 has the 150 that the letter test looks for.
        int amount = 150;
        for (auto& r : rows) {
            Read.Append();
            Read.FieldByName("Indx").SetAsString(r[0]);
            Read.FieldByName("Email").SetAsString(r[1]);
            Read.FieldByName("MobilEMail").SetAsString(r[2]);
            Read.FieldByName("Stav_akt").SetAsCurrency(Currency::FromInt(amount++));
            Read.Post();
        }
    }
};

} // namespace

TEST(MailJob, OneMessagePerMemberThroughSmtpWithFailuresCountedAndReported)
{
    vltest::TempDir dir;
    RecordingPrompter prompts;
    SetPrompter(&prompts);
    // The address passed in is the one the sink turns down, which gives the failed send of member
    // 004.
    SmtpSink sink({"zruseny@example.cz"});
    TMembers m;
    TAccountLetter letter(dir.Path());
    letter.SetDataSet(&m.Read);
    TDM_Email job;
    // Supplies the server directly, so the job needs neither stored settings nor a password
    // prompt. The port is read from the running sink.
    job.mapiMain->Server = [&] {
        SmtpSettings s;
        s.Host = "127.0.0.1";
        s.Port = sink.Port;
        s.Tls = SmtpTls::None;
        s.From = "klub@example.cz";
        s.TimeoutSeconds = 10;
        return s;
    };
    job.SetDataModule(&m.Read);
    job.SetBody(&letter);
    // Choice 2 uses both address fields, so member 002 gets one message with two recipients, not
    // two messages.
    job.AddressChoice = 2;
    QStringList selected;
    job.OnSelectAccount = [&](const QString& indx) { selected << indx; };
    int notified = 0;
    job.OnSent = [&] { ++notified; };
    job.Execute(MailModeLayout);
    // The prompter is a local object, so the global pointer is cleared before it goes out of
    // scope.
    SetPrompter(nullptr);

    const QList<SmtpSink::Mail> mails = sink.Mails();
    ASSERT_EQ(mails.size(), 2);
    EXPECT_EQ(mails[0].Rcpt, QStringList{"jan@example.cz"});
    EXPECT_EQ(mails[1].Rcpt, QStringList({"eva@example.cz", "eva.mobil@example.cz"}));
    EXPECT_TRUE(mails[0].Data.contains("Zapisnik001_str1.svg"));
    EXPECT_TRUE(mails[1].Data.contains("Zapisnik002_str1.svg"));
    // Attachments travel as base64. These six bytes encode to eight characters, too short to be
    // split over two lines.
    EXPECT_TRUE(mails[0].Data.contains(QByteArray("<svg/>").toBase64()));
    // The account is reported even for 003, which has no address and gets no message.
    EXPECT_EQ(selected, QStringList({"001", "002", "003", "004"}));
    EXPECT_EQ(letter.DoneCount, 3);                          // also after the failed send
    // The notice follows each attempted send, failed or not: 001, 002 and 004, but not 003.
    EXPECT_EQ(notified, 3);
    // The attachment of the failed message must be deleted too, or letters would pile up on disk.
    EXPECT_FALSE(QFile::exists(dir.Path() + "/Zapisnik004_str1.svg"));
    EXPECT_EQ(job.SentCount(), 2);
    // A member without an address counts neither as sent nor as failed, hence "1 z 3" in the
    // summary below.
    EXPECT_EQ(job.FailedCount(), 1);
    ASSERT_EQ(prompts.Messages.size(), 2);
    EXPECT_EQ(prompts.Messages[0], "Nepodařilo se zjistit adresu příjemce pro konto 003");
    EXPECT_TRUE(prompts.Messages[1].startsWith("Nepodařilo se odeslat 1 z 3 zpráv:")) << prompts.Messages[1].toStdString();
    EXPECT_TRUE(prompts.Messages[1].contains("zruseny@example.cz"));
}

TEST(MailJob, OneMessageForAllOpensTheMailClientOnceWithEveryAddress)
{
    RecordingPrompter prompts;
    SetPrompter(&prompts);
    QStringList args;
    int launches = 0;
    const MailLauncher saved = DesktopMailLauncher();
    // Captures local variables by reference, so the saved launcher must be restored before they
    // go. Returning true reports a successful start.
    DesktopMailLauncher() = [&](const QString&, const QStringList& a) { args = a; ++launches; return true; };
    TMembers m;
    TDM_Email job;
    job.SetDataModule(&m.Read);
    job.AddressChoice = 1;                                   // mobile addresses only
    // Members 001, 003 and 004 have no mobile address, which gives the first three messages. The
    // client still opens, for 002.
    job.Execute(MailModeFree);
    job.AddressChoice = 0;
    // Now 003 alone lacks an address and adds the fourth message.
    job.Execute(MailModeFree);
    DesktopMailLauncher() = saved;
    SetPrompter(nullptr);
    EXPECT_EQ(launches, 2);
    // The second launch overwrote args, so this checks the run with ordinary addresses.
    EXPECT_EQ(args, QStringList({"--utf8", "jan@example.cz", "eva@example.cz", "zruseny@example.cz"}));
    EXPECT_EQ(prompts.Messages, QStringList({"Nepodařilo se zjistit adresu příjemce pro konto 001",
                                             "Nepodařilo se zjistit adresu příjemce pro konto 003",
                                             "Nepodařilo se zjistit adresu příjemce pro konto 004",
                                             "Nepodařilo se zjistit adresu příjemce pro konto 003"}));
}

TEST(MailJob, AccountLetterTexts)
{
    TMembers m;
    // Filling the rows leaves the set on member 004, so it is moved back to 001.
    m.Read.First();
    TEMailAccountInfo with(nullptr, "Aeroklub Žďár"), without(nullptr, QString());
    with.SetDataSet(&m.Read);
    without.SetDataSet(&m.Read);
    EXPECT_EQ(with.GetSubject(), "Stav konta");
    EXPECT_EQ(with.GetBody(), "Aeroklub Žďár: Stav vašeho konta č. 001 je " + m.Read.FieldByName("Stav_akt").AsString() + " Kč.");
    // Without an organisation name the prefix and its colon are left out, and the sentence starts
    // the text.
    EXPECT_TRUE(without.GetBody().startsWith("Stav vašeho konta č. 001 je 150"));
}

#include "framework/mail/MailSettings.h"
#include <QDirIterator>

TEST(MailSettings, ServerFromTheInstallationPasswordAskedOncePerRunAndNeverStored)
{
    vltest::TempDir dir;
    // Points the settings store into the temporary folder, so the test leaves the user's own
    // settings alone and can search everything written.
    const vltest::ScopedEnv settings("VOLARION_REGISTRY_DIR", dir.File("registry"));
    SmtpSettings s;
    s.Host = "smtp.example.cz";
    s.Port = 587;
    s.Tls = SmtpTls::StartTls;
    s.User = "klub";
    s.Password = "Tajne-Heslo-42";
    s.From = "klub@example.cz";
    SaveSmtpSettings(s);
    int asked = 0;
    const auto saved = SmtpPasswordPrompt();
    SmtpPasswordPrompt() = [&](const QString& prompt, QString& pwd) {
        ++asked;
        EXPECT_FALSE(prompt.contains("Tajne"));
        pwd = "Tajne-Heslo-42";
        return true;
    };
    // Drops a password remembered earlier in the run; otherwise the prompt might not be called and
    // the count would be off.
    ForgetSmtpPassword();
    // The first pass asks for the password, the second must get it from memory. The other values
    // have to come back from the store both times.
    for (int i = 0; i < 2; ++i) {
        const SmtpSettings r = InstallationSmtpSettings();
        EXPECT_EQ(r.Host, "smtp.example.cz");
        EXPECT_EQ(r.Port, 587);
        EXPECT_EQ(r.Tls, SmtpTls::StartTls);
        EXPECT_EQ(r.User, "klub");
        EXPECT_EQ(r.From, "klub@example.cz");
        EXPECT_EQ(r.Password, "Tajne-Heslo-42");
    }
    EXPECT_EQ(asked, 1);
    // Searches each file below the temporary folder, whatever its name, for the beginning of the
    // password.
    for (QDirIterator it(dir.Path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        EXPECT_FALSE(all.contains("Tajne")) << f.fileName().toStdString();
    }
    // Without this the remembered password would be used and the refused prompt below would never
    // be reached.
    ForgetSmtpPassword();
    SmtpPasswordPrompt() = [](const QString&, QString&) { return false; };
    EXPECT_THROW(InstallationSmtpSettings(), EAbort);
    SmtpPasswordPrompt() = saved;
    // Keeps the password state of this test from reaching later ones.
    ForgetSmtpPassword();
}
