// Pilot logs mailed to the members through the mailing job and a loopback SMTP server.
#include "accounts/persons/Persons_DM.h"
#include "core/Databases.h"
#include "flights/pilotlogs/EMailSettings_f.h"
#include "framework/ModuleHooks.h"
#include "framework/export/Export_DM.h"
#include "framework/mail/EMail_DM.h"
#include "framework/mail/MapiControl.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include "platform/mail/Mail.h"
#include "tests/flights/books/BookFixture.h"
#include "tests/support/SmtpSink.h"
#include <QButtonGroup>
#include <QAbstractButton>
#include <QDir>
#include <QRegularExpression>

namespace {
// The dBASE export the program installs.
class TMailDbfExport : public IExportModule {
public:
    // The export data module does the work; the overrides below pass each call on to it, so the
    // mailed file is written by TDM_Export.
    TDM_Export E;
    void SetTarget(const QString& d, const QString& f) override { E.SetDatabaseName(d); E.SetTableName(f); }
    void SetSource(TDataSet* s) override { E.SetSource(s); }
    void SetDetail(TDataSet* d) override { E.SetDetail(d); }
    void CreateTarget() override { E.Export(); }
    // stop is cleared on every record, so the copying is not ended from here.
    void CopyRecord(bool& stop) override { stop = false; E.ExportRecord(); }
};

// The decoded text of a header of a received mail (RFC 2047 words joined).
QString MailHeader(const QByteArray& data, const QByteArray& name)
{
    // The leading line break ties the match to the start of a line, so the name inside another
    // header is not taken.
    const qsizetype at = data.indexOf("\r\n" + name + ": ");
    if (at < 0) return {};
    // Skips the line break (2), the name, and the colon with its space (2): for "Subject" the
    // value starts 7 + 4 = 11 bytes after at.
    const qsizetype start = at + name.size() + 4;
    QByteArray value = data.mid(start, data.indexOf("\r\n", start) - start);
    QString out;
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([^?]*)\\?="));
    auto m = word.globalMatch(QString::fromLatin1(value));
    // Without an encoded word the value is plain text; otherwise the decoded words are joined and
    // what stands between them is dropped.
    if (!m.hasNext()) return QString::fromUtf8(value);
    while (m.hasNext()) out += QString::fromUtf8(QByteArray::fromBase64(m.next().captured(1).toLatin1()));
    return out;
}

// The bytes of the attachment of that name.
QByteArray MailAttachment(const QByteArray& data, const QString& fileName)
{
    const qsizetype at = data.indexOf("filename=\"" + fileName.toUtf8() + "\"");
    if (at < 0) return {};
    // A blank line ends the headers of the part; the body starts behind its 4 bytes.
    const qsizetype start = data.indexOf("\r\n\r\n", at) + 4;
    // The next boundary line starts with "--", which cannot occur in Base64 text, so the search
    // stops at the end of the body.
    const qsizetype end = data.indexOf("\r\n--", start);
    return QByteArray::fromBase64(data.mid(start, end - start).replace("\r\n", ""));
}
} // namespace

// Three members get one motor flight and one address each. The hooks outlive a test, so TearDown
// clears them.
class PilotLogMailTest : public BookFixture {
protected:
    void SetUp() override
    {
        BookFixture::SetUp();
        SetMemberLoginHook([](QString&, int&) { return false; });
        SetExportModuleFactory([](TDM_Read&) { return std::make_unique<TMailDbfExport>(); });
        engine::Cursor c = Db().Query(QStringLiteral("SELECT Imatrikulace FROM Letadla WHERE Typ = 5 ORDER BY Imatrikulace"));
        ASSERT_TRUE(c.Next());
        const QString motor = c.Text(0);
        // one motor flight each: 001 on 9 May, 002 on 10 May, 003 on 11 May
        for (int p = 1; p <= 3; ++p)
            Db().InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "PilotMod", "CasStartu", "CasPrist",
                                    "CasLetu", "PocStartu", "Vicepilotni", "IFR"},
                           {QStringLiteral("MO-26000%1").arg(p), QDate(2026, 5, 8 + p), motor, QStringLiteral("00%1").arg(p),
                            QStringLiteral("00%1").arg(p), 0, 600, 640, 40, 1, false, false});
        const char* addresses[] = {"jan@example.cz", "eva@example.cz", "zruseny@example.cz"};
        // Clears whatever addresses the club data holds, so that just the three members below can
        // get a message.
        Db().Exec("UPDATE Lide SET EMail = NULL");
        for (int p = 1; p <= 3; ++p)
            Db().Exec("UPDATE Lide SET EMail = :E WHERE Indx = :I", {{"E", QString::fromLatin1(addresses[p - 1])},
                                                                     {"I", QStringLiteral("00%1").arg(p)}});
    }
    void TearDown() override
    {
        // PrepareJob is static and its lambda refers to the sink of the test body, which is gone
        // by now.
        TEMailSettings::PrepareJob = {};
        SetMemberLoginHook({});
        SetExportModuleFactory({});
        BookFixture::TearDown();
    }
};

TEST_F(PilotLogMailTest, EveryMemberGetsHisOwnLogAndARefusedMessageIsReported)
{
    vltest::SmtpSink sink({"zruseny@example.cz"});
    auto persons = Opened(std::make_unique<TDM_Persons>());
    TEMailSettings dialog;
    dialog.SetDataModule(persons.get());
    dialog.SetBulkLetter(true);
    dialog.MailBody->button(3)->setChecked(true);          // aeroplane log, detailed
    dialog.AttachmentFormat->button(3)->setChecked(true);  // DBF
    // Button 3 of the format group stands for format code 1: button ids and codes are two
    // different numberings.
    EXPECT_EQ(dialog.FormatCode(), 1);
    // Points the job at the loopback sink. The port is read when the job asks for its settings.
    TEMailSettings::PrepareJob = [&](TDM_Email& job) {
        job.mapiMain->Server = [&] {
            SmtpSettings s;
            s.Host = "127.0.0.1";
            s.Port = sink.Port;
            s.Tls = SmtpTls::None;
            s.From = "klub@example.cz";
            s.TimeoutSeconds = 10;
            return s;
        };
    };
    dialog.Button1Click();

    const QList<vltest::SmtpSink::Mail> mails = sink.Mails();
    // The third message was refused, so the sink holds two, in the order of the members. ASSERT,
    // since the loop below indexes them.
    ASSERT_EQ(mails.size(), 2);
    // The third day belongs to the refused member; it is looked for too, to show that his flight
    // got into neither log.
    const QByteArray days[] = {"09.05.2026", "10.05.2026", "11.05.2026"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mails[i].Rcpt, QStringList{i == 0 ? "jan@example.cz" : "eva@example.cz"});
        EXPECT_EQ(MailHeader(mails[i].Data, "Subject"), QString::fromUtf8("Zápisník pilota letounů"));
        const QByteArray dbf = MailAttachment(mails[i].Data, "Zapisnik.dbf");
        ASSERT_FALSE(dbf.isEmpty());
        // the member's own flight only
        for (int d = 0; d < 3; ++d) EXPECT_EQ(dbf.contains(days[d]), d == i) << i << " " << d;
    }
    // the file is deleted after every message; on the server it lay in the workstation's
    // temporary folder, not in a folder named as the work database
    EXPECT_FALSE(QFile::exists(QDir(Storage.OnServer() ? GetTempDir() : Tmp.File("temp")).filePath("Zapisnik.dbf")));
    if (Storage.OnServer()) {
        EXPECT_FALSE(QFileInfo::exists(Eng.GetDatabase("Temp").Path()));
    }
    // the refused recipient is reported, not counted as sent
    bool reported = false;
    // The message must give the count, one of three, and also the refused address.
    for (const QString& m : Prompts.Messages)
        if (m.startsWith(QString::fromUtf8("Nepodařilo se odeslat 1 z 3 zpráv:")) && m.contains("zruseny@example.cz")) reported = true;
    EXPECT_TRUE(reported) << Prompts.Messages.join('\n').toStdString();
}
