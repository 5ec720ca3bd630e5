/*
 * Exercises mail sending along two paths: the desktop path through a launcher function swapped for
 * a recorder, and the SMTP path through a small server on the loopback address. SMTP tests send
 * from a worker thread while the test thread runs the event loop, because the server's sockets
 * live on the test thread and answer only while its events are processed. The recorded mails and
 * command lines are touched by the test thread alone, so they need no lock, and tests read them
 * once the send has returned or thrown.
 */
#include "platform/mail/Mail.h"
#include "tests/support/TestSupport.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <future>
#include <gtest/gtest.h>

namespace {

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // A failed open is recorded as a fatal failure but returns just from this helper; the calling
    // test carries on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is flushed and closed when f goes out of scope, so the content is on disk once the
    // helper returns.
    f.write(data);
}

// ---- desktop client ------------------------------------------------------

struct RecordLauncher {
    QString Program;
    QStringList Args;
    // Initialised before the constructor body runs, so it holds the launcher that was in place
    // before the replacement.
    MailLauncher Saved = DesktopMailLauncher();
    explicit RecordLauncher(bool result = true)
    {
        // The lambda captures this, so the recorder must stay at one address while installed; do
        // not copy or move it. Passing false for result simulates a launch that fails.
        DesktopMailLauncher() = [this, result](const QString& p, const QStringList& a) {
            Program = p;
            Args = a;
            return result;
        };
    }
    // Without the restore, later sends would call a lambda that points at a destroyed recorder.
    ~RecordLauncher() { DesktopMailLauncher() = Saved; }
};

TEST(MailClient, ArgumentsAreAListWithEveryAttachment)
{
    vltest::TempDir tmp;
    WriteFile(tmp.File("Předlohy.db"), "a");
    WriteFile(tmp.File("kniha letů.pdf"), "b");
    MailMessage m;
    // Shell syntax, quotes and backticks must reach the program as literal text, which holds when
    // arguments travel as a list and not as a command line.
    m.Subject = "Stav konta; $(rm -rf ~)";
    m.Body = "Řádek 1\nŘádek 2 \"uvozovky\" `x`";
    m.Recipients = {"SMTP:jan@example.cz", "eva@example.cz"};
    m.CopyTo = {"smtp:kopie@example.cz"};
    m.AttachedFiles = {tmp.File("Předlohy.db"), tmp.File("kniha letů.pdf")};

    RecordLauncher rec;
    OpenInMailClient(m);
    EXPECT_EQ(rec.Program, "xdg-email");
    // Options come first and recipients last as bare arguments, with the SMTP: prefix stripped in
    // either letter case.
    EXPECT_EQ(rec.Args, QStringList({"--utf8", "--cc", "kopie@example.cz", "--subject", m.Subject,
                                     "--body", m.Body, "--attach", tmp.File("Předlohy.db"),
                                     "--attach", tmp.File("kniha letů.pdf"), "jan@example.cz",
                                     "eva@example.cz"}));
}

TEST(MailClient, FailuresReachTheCaller)
{
    MailMessage m;
    m.Recipients = {"jan@example.cz"};
    {
        // The inner scope puts the saved launcher back before the second recorder is installed.
        RecordLauncher rec(false);
        EXPECT_THROW(OpenInMailClient(m), EMailError);
    }
    m.AttachedFiles = {"/no/such/file.pdf"};
    RecordLauncher rec;
    EXPECT_THROW(OpenInMailClient(m), EMailError);
    // An empty Program proves the missing attachment was detected before the launcher was called.
    EXPECT_TRUE(rec.Program.isEmpty());
}

TEST(MailAddress, PlainAndPrefixedAcceptedDangerousRefused)
{
    EXPECT_EQ(MailAddress("SMTP:jan@example.cz"), "jan@example.cz");
    // Blanks are trimmed outside the prefix and also after it.
    EXPECT_EQ(MailAddress(" smtp: jan@example.cz "), "jan@example.cz");
    EXPECT_EQ(MailAddress("jan.novak+klub@example.cz"), "jan.novak+klub@example.cz");
    // A leading dash could be read as an option by the mail program, a line break could start
    // another header, and a comma or semicolon could turn one address into two.
    for (const char* bad : {"", "SMTP:", "--help", "-x@example.cz", "a@b.cz, c@d.cz", "a@b.cz\r\nBcc: x@y.cz",
                            "Jan <jan@example.cz>", "a b@c.cz", "a@b.cz;c@d.cz"})
        EXPECT_THROW(MailAddress(QString::fromUtf8(bad)), EMailError) << bad;
}

// ---- SMTP ------------------------------------------------------------------

// A loopback SMTP server that keeps what it receives.
class SmtpSink : public QObject {
public:
    struct Mail {
        QString From;
        QStringList Rcpt;
        // Holds the message after dot-unstuffing, without the terminating dot line but with the
        // last CRLF.
        QByteArray Data;
    };
    QList<Mail> Mails;
    QStringList Refused;   // recipients answered with 550
    QStringList Commands;  // every command line seen

    SmtpSink()
    {
        // Port 0 lets the system pick a free port, which Port() then reports.
        Server.listen(QHostAddress::LocalHost, 0);
        connect(&Server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = Server.nextPendingConnection()) {
                States[s] = {};
                connect(s, &QTcpSocket::readyRead, this, [this, s] { Read(s); });
                s->write("220 sink ESMTP\r\n");
            }
        });
    }
    quint16 Port() const { return Server.serverPort(); }

private:
    struct State {
        // Bytes received but not yet handled; a read may end in the middle of a line or bring
        // several lines at once.
        QByteArray Buf;
        bool InData = false;
        Mail Cur;
    };
    QTcpServer Server;
    QHash<QTcpSocket*, State> States;

    void Read(QTcpSocket* s)
    {
        State& st = States[s];
        st.Buf += s->readAll();
        for (;;) {
            if (st.InData) {
                const qsizetype end = st.Buf.indexOf("\r\n.\r\n");
                if (end < 0)
                    return;
                // With "Hi\r\n.\r\nQUIT\r\n" end is 2: four bytes "Hi\r\n" are kept as data, seven
                // are removed, and "QUIT\r\n" stays for the next pass.
                QByteArray data = st.Buf.left(end + 2);
                st.Buf.remove(0, end + 5);
                // SMTP senders double a dot that starts a line, so the body's lone "." arrives as
                // ".." and is restored here.
                data.replace("\r\n..", "\r\n.");
                st.Cur.Data = data;
                Mails.append(st.Cur);
                st.Cur = {};
                st.InData = false;
                s->write("250 queued\r\n");
                continue;
            }
            const qsizetype eol = st.Buf.indexOf("\r\n");
            if (eol < 0)
                return;
            const QString line = QString::fromUtf8(st.Buf.left(eol));
            st.Buf.remove(0, eol + 2);
            Commands << line;
            const QString cmd = line.left(4).toUpper();
            // For "MAIL FROM:<a@b> SIZE=5" this gives "a@b SIZE=5"; the MAIL branch then cuts at
            // the first space.
            const QString arg = line.section(':', 1).trimmed().remove('<').remove('>');
            // The greeting reply lists no extensions, so a client is offered neither STARTTLS nor
            // AUTH.
            if (cmd == "EHLO" || cmd == "HELO")
                s->write("250 sink\r\n");
            else if (cmd == "MAIL") {
                st.Cur = {};
                st.Cur.From = arg.section(' ', 0, 0);
                s->write("250 OK\r\n");
            } else if (cmd == "RCPT") {
                // A refused address is left out of the envelope, but the transaction stays open
                // and the client decides whether to go on.
                if (Refused.contains(arg))
                    s->write("550 no such user\r\n");
                else {
                    st.Cur.Rcpt << arg;
                    s->write("250 OK\r\n");
                }
            } else if (cmd == "DATA") {
                st.InData = true;
                s->write("354 go ahead\r\n");
            } else if (cmd == "QUIT") {
                s->write("221 bye\r\n");
                s->disconnectFromHost();
                return;
            } else if (cmd == "RSET" || cmd == "NOOP")
                s->write("250 OK\r\n");
            else
                s->write("502 not implemented\r\n");
        }
    }
};

// Runs a blocking send on another thread while this thread serves the sink.
void SendServed(const MailMessage& m, const SmtpSettings& s)
{
    // The lambda borrows m and s by reference, which holds because the future is waited for before
    // this function returns.
    auto done = std::async(std::launch::async, [&] { SendSmtp(m, s); });
    while (done.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Rethrows an exception from the worker thread, which is how EMailError reaches the tests.
    done.get();
}

// Joins the decoded base64 words and ignores text outside them, so a header without such words
// gives an empty string. Words are decoded one by one, so a character split across two would not
// survive.
QString DecodeWords(const QByteArray& header)
{
    QString out;
    QRegularExpression re("=\\?UTF-8\\?B\\?([^?]*)\\?=");
    for (auto it = re.globalMatch(QString::fromLatin1(header)); it.hasNext();)
        out += QString::fromUtf8(QByteArray::fromBase64(it.next().captured(1).toLatin1()));
    return out;
}

// Returns the first matching line, or nothing if there is none. Folded continuation lines are not
// joined, and trimming removes the CR left by splitting at LF.
QByteArray HeaderLine(const QByteArray& data, const QByteArray& name)
{
    for (const QByteArray& line : data.split('\n'))
        if (line.startsWith(name + ":"))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

class SmtpFixture : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    SmtpSink Sink;
    SmtpSettings Server;
    MailMessage Msg;
    QByteArray Attachment;

    void SetUp() override
    {
        Server.Host = "127.0.0.1";
        Server.Port = Sink.Port();
        Server.Tls = SmtpTls::None;
        Server.From = "klub@example.cz";
        Server.TimeoutSeconds = 20;
        // 5000 bytes run through all 256 byte values about nineteen times, including zero, CR and
        // LF, so any text conversion of the attachment would show.
        for (int i = 0; i < 5000; ++i)
            Attachment += char(i % 256);
        WriteFile(Tmp.File("Předlohy.db"), Attachment);
        Msg.Subject = "Stav konta č. 123 – Aeroklub Žďár";
        // The lone dot would end the SMTP data early if the sender did not double it.
        Msg.Body = "Stav vašeho konta č. 123 je 150,00 Kč.\n.\nKonec";
        Msg.FromName = "Aeroklub Žďár";
        Msg.Recipients = {"SMTP:jan@example.cz"};
        Msg.CopyTo = {"eva@example.cz"};
        Msg.BlindCopyTo = {"skryta@example.cz"};
        Msg.AttachedFiles = {Tmp.File("Předlohy.db")};
    }
};

TEST_F(SmtpFixture, DeliversRecipientsSubjectBodyAndAttachment)
{
    SendServed(Msg, Server);
    ASSERT_EQ(Sink.Mails.size(), 1);
    const SmtpSink::Mail& mail = Sink.Mails[0];
    EXPECT_EQ(mail.From, "klub@example.cz");
    // The envelope carries the blind copy too, although the headers must not reveal it.
    EXPECT_EQ(mail.Rcpt, QStringList({"jan@example.cz", "eva@example.cz", "skryta@example.cz"}));

    const QByteArray& d = mail.Data;
    if (qEnvironmentVariableIsSet("MAIL_DUMP"))
        fprintf(stderr, "%s\n", d.constData());
    EXPECT_EQ(DecodeWords(HeaderLine(d, "Subject")), Msg.Subject);
    EXPECT_EQ(HeaderLine(d, "To"), "jan@example.cz");
    EXPECT_EQ(HeaderLine(d, "Cc"), "eva@example.cz");
    EXPECT_FALSE(d.contains("skryta@example.cz")) << "blind copy leaked into the headers";
    EXPECT_TRUE(HeaderLine(d, "From").endsWith("<klub@example.cz>"));
    EXPECT_EQ(DecodeWords(HeaderLine(d, "From")), "Aeroklub Žďár");

    // multipart/mixed: a text part and the attachment in base64
    const QByteArray ct = HeaderLine(d, "Content-Type");
    ASSERT_TRUE(ct.startsWith("multipart/mixed")) << ct.constData();
    QByteArray boundary = ct.mid(ct.indexOf("boundary=") + 9);
    boundary.replace("\"", "");
    const QByteArray& joined = d;
    const QList<QByteArray> chunks = [&] {
        QList<QByteArray> out;
        qsizetype at = 0;
        const QByteArray sep = "--" + boundary;
        // Collects the text between neighbouring separators. Two parts need three separators, the
        // last being the closing one, and what follows it is dropped.
        while ((at = joined.indexOf(sep, at)) >= 0) {
            at += sep.size();
            const qsizetype next = joined.indexOf(sep, at);
            if (next < 0)
                break;
            out << joined.mid(at, next - at);
        }
        return out;
    }();
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_TRUE(chunks[0].contains("text/plain; charset=UTF-8"));
    EXPECT_TRUE(chunks[0].contains("quoted-printable"));
    // č is C4 8D in UTF-8, hence K=C4=8D; the dot on its own line also shows that dot-stuffing was
    // undone.
    EXPECT_TRUE(chunks[0].contains("K=C4=8D.\r\n.\r\nKonec")) << "body lines must end in CRLF";
    const QByteArray& att = chunks[1];
    EXPECT_TRUE(att.contains("base64"));
    EXPECT_TRUE(att.contains(QString("filename=\"Předlohy.db\"").toUtf8()));
    const QByteArray encoded = att.mid(att.indexOf("\r\n\r\n") + 4);
    // Base64 is wrapped over lines, so line breaks become spaces and are removed before decoding.
    EXPECT_EQ(QByteArray::fromBase64(encoded.simplified().replace(" ", "")), Attachment);
}

TEST_F(SmtpFixture, RefusedRecipientFailsTheSend)
{
    Sink.Refused = {"eva@example.cz"};
    try {
        SendServed(Msg, Server);
        FAIL() << "a refused recipient was reported as sent";
    } catch (const EMailError& e) {
        EXPECT_TRUE(e.Message().contains("550")) << e.what();
    }
    // The other addresses were acceptable, yet one refusal must stop the message before any data
    // is queued.
    EXPECT_TRUE(Sink.Mails.isEmpty());
}

TEST_F(SmtpFixture, LoginNeverGoesOutUnencrypted)
{
    Server.User = "klub";
    Server.Password = "Tajne-Heslo-42";
    // Plain connection with a login: refused before connecting.
    EXPECT_THROW(SendServed(Msg, Server), EMailError);
    // No command line at all reached the sink, so the refusal came before the SMTP dialogue.
    EXPECT_TRUE(Sink.Commands.isEmpty());

    // STARTTLS required but not offered: fails, no login sent, password not in the message.
    Server.Tls = SmtpTls::StartTls;
    // A try block is used because the exception's text has to be inspected as well.
    try {
        SendServed(Msg, Server);
        FAIL() << "sent without TLS";
    } catch (const EMailError& e) {
        EXPECT_FALSE(e.Message().contains(Server.Password));
    }
    EXPECT_TRUE(Sink.Mails.isEmpty());
    for (const QString& c : Sink.Commands)
        EXPECT_FALSE(c.startsWith("AUTH", Qt::CaseInsensitive)) << c.toStdString();
}

TEST_F(SmtpFixture, UnreachableServerAndBadInputAreErrors)
{
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    SmtpSettings gone = Server;
    gone.Port = closed.serverPort();
    // Listening and then closing yields a port that was just free, so the connection should be
    // refused quickly instead of timing out.
    closed.close();
    EXPECT_THROW(SendServed(Msg, gone), EMailError);

    MailMessage none = Msg;
    // All three lists are cleared, since an address in any of them would still be a recipient.
    none.Recipients.clear();
    none.CopyTo.clear();
    none.BlindCopyTo.clear();
    EXPECT_THROW(SendServed(none, Server), EMailError);

    MailMessage missing = Msg;
    missing.AttachedFiles = {Tmp.File("není.pdf")};
    EXPECT_THROW(SendServed(missing, Server), EMailError);
    // The last two sends target the live sink, so an empty list shows that they failed before a
    // message was queued.
    EXPECT_TRUE(Sink.Mails.isEmpty());
}

} // namespace
