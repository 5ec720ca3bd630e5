/*
 * Sends one message through SMTP with libcurl. SendSmtp first checks the server, login rule,
 * addresses and attachments, so that bad input fails before a connection is made; then it sets up
 * the handle, builds the headers and MIME parts, and performs the transfer. The small helpers
 * encode header texts, grow curl lists and turn a failed setup call into EMailError. The handle,
 * lists and MIME tree are held by smart pointers, so an exception at any step frees them.
 */
#include "platform/mail/Mail.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace {

bool PlainAscii(const QString& s)
{
    // Line breaks and other control characters count as not plain, so HeaderText puts them inside
    // base64 and they cannot start a new header line.
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    return true;
}

// A header text: as it is when plain ASCII, else RFC 2047 words of whole characters.
QByteArray HeaderText(const QString& s)
{
    if (PlainAscii(s))
        return s.toLatin1();
    QByteArray out;
    QByteArray chunk;
    auto flush = [&] {
        if (!out.isEmpty())
            out += ' ';
        out += "=?UTF-8?B?" + chunk.toBase64() + "?=";
        chunk.clear();
    };
    for (int i = 0; i < s.size(); ++i) {
        // A surrogate pair is taken as one character, so that no encoded word ends in the middle
        // of it.
        const int n = (s[i].isHighSurrogate() && i + 1 < s.size()) ? 2 : 1;
        const QByteArray c = s.mid(i, n).toUtf8();
        i += n - 1;
        // 45 bytes give 60 base64 characters, and with the 12 of the frame a word has 72, within
        // the limit of 75 for an encoded word.
        if (chunk.size() + c.size() > 45)
            flush();
        chunk += c;
    }
    if (!chunk.isEmpty())
        flush();
    return out;
}

QByteArray AddressList(const QStringList& list)
{
    QByteArray out;
    for (const QString& a : list)
        out += (out.isEmpty() ? "" : ", ") + MailAddress(a).toUtf8();
    return out;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

using SList = std::unique_ptr<curl_slist, CurlDeleter>;

void Append(SList& list, const QByteArray& line)
{
    // The line is copied into the new node. On failure the result is null and the old list still
    // belongs to the smart pointer.
    curl_slist* l = curl_slist_append(list.get(), line.constData());
    if (!l)
        throw EMailError("Zprávu se nepodařilo připravit.");
    // For a list that is not empty curl returns the same head, so reset without release would free
    // the list just extended.
    list.release();
    list.reset(l);
}

// For the preparing calls; the transfer itself reports its failure with the subject and curl's
// detailed text.
void Check(CURLcode rc)
{
    if (rc != CURLE_OK)
        throw EMailError(QString("Zprávu se nepodařilo připravit: %1").arg(QString::fromUtf8(curl_easy_strerror(rc))));
}

} // namespace

void SendSmtp(const MailMessage& m, const SmtpSettings& s)
{
    static std::once_flag once;
    // Global initialisation must not run twice at once. If an exception leaves the call, the flag
    // stays unset and the next send tries again.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const QString host = s.Host.trimmed();
    // These characters would end the host part of the URL or change its meaning. A colon is let
    // through for IPv6 addresses, so a port belongs in Port, not here.
    if (host.isEmpty() || host.contains(QRegularExpression("[\\s/@?#\\\\]")))
        throw EMailError(QString("Neplatný server SMTP \"%1\"").arg(s.Host));
    if (s.Tls == SmtpTls::None && !s.User.isEmpty())
        throw EMailError("Přihlášení k serveru SMTP bez šifrovaného spojení není dovoleno.");

    const QString from = MailAddress(m.FromAddress.isEmpty() ? s.From : m.FromAddress);
    SList rcpt;
    // Blind copies enter the envelope here with the others; the server delivers by this list, not
    // by the headers.
    for (const QStringList* list : {&m.Recipients, &m.CopyTo, &m.BlindCopyTo})
        for (const QString& a : *list)
            Append(rcpt, ("<" + MailAddress(a) + ">").toUtf8());
    if (!rcpt)
        throw EMailError("Zpráva nemá žádného příjemce.");
    for (const QString& f : m.AttachedFiles)
        if (!QFileInfo(f).isFile())
            throw EMailError(QString("Soubor \"%1\" nebyl nalezen").arg(QDir::toNativeSeparators(f)));

    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl)
        throw EMailError("Zprávu se nepodařilo připravit.");
    CURL* c = curl.get();

    const QString scheme = s.Tls == SmtpTls::Tls ? "smtps" : "smtp";
    QString url = scheme + "://" + (host.contains(':') ? "[" + host + "]" : host);
    if (s.Port > 0)
        url += ":" + QString::number(s.Port);
    Check(curl_easy_setopt(c, CURLOPT_URL, url.toUtf8().constData()));
    // CURLUSESSL_ALL makes the transfer fail when the server offers no TLS, instead of going on
    // unencrypted.
    Check(curl_easy_setopt(c, CURLOPT_USE_SSL, long(s.Tls == SmtpTls::None ? CURLUSESSL_NONE : CURLUSESSL_ALL)));
    if (!s.User.isEmpty()) {
        // curl copies string options, so the temporary byte arrays may end with the statement.
        Check(curl_easy_setopt(c, CURLOPT_USERNAME, s.User.toUtf8().constData()));
        Check(curl_easy_setopt(c, CURLOPT_PASSWORD, s.Password.toUtf8().constData()));
    }
    Check(curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + from + ">").toUtf8().constData()));
    // Unlike strings, the list is not copied; rcpt has to live until the transfer is over. The
    // same holds for the headers and the MIME tree below.
    Check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get()));
    Check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L));
    Check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L));
    // Limits the whole transfer, the connecting included; 0 means no limit to curl.
    Check(curl_easy_setopt(c, CURLOPT_TIMEOUT, long(s.TimeoutSeconds)));

    // Headers of the mail; the blind copies are recipients only.
    SList headers;
    auto header = [&](const QByteArray& line) { Append(headers, line); };
    const QByteArray fromName = m.FromName.isEmpty() ? QByteArray() : HeaderText(m.FromName) + " ";
    const QByteArray domain = from.section('@', 1).toUtf8();
    header("Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1());
    header("From: " + fromName + "<" + from.toUtf8() + ">");
    if (!m.Recipients.isEmpty())
        header("To: " + AddressList(m.Recipients));
    if (!m.CopyTo.isEmpty())
        header("Cc: " + AddressList(m.CopyTo));
    header("Subject: " + HeaderText(m.Subject));
    header("Message-ID: <" + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + "@"
           + (domain.isEmpty() ? QByteArray("volarion") : domain) + ">");
    Check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()));

    std::unique_ptr<curl_mime, CurlDeleter> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    // Mail text has CRLF line ends; the encoder keeps them as line breaks.
    QString crlf = m.Body;
    // CRLF is first reduced to LF, otherwise an existing "\r\n" would become "\r\r\n".
    crlf.replace("\r\n", "\n").replace('\n', "\r\n");
    const QByteArray body = crlf.toUtf8();
    Check(curl_mime_data(text, body.constData(), size_t(body.size())));
    Check(curl_mime_type(text, "text/plain; charset=UTF-8"));
    Check(curl_mime_encoder(text, "quoted-printable"));
    for (const QString& f : m.AttachedFiles) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        Check(curl_mime_filedata(part, QFile::encodeName(f).constData()));
        // Set after curl_mime_filedata, which sets a file name of its own from the path.
        Check(curl_mime_filename(part, QFileInfo(f).fileName().toUtf8().constData()));
        Check(curl_mime_type(part, "application/octet-stream"));
        Check(curl_mime_encoder(part, "base64"));
    }
    Check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()));

    char error[CURL_ERROR_SIZE] = {};
    Check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error));
    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // curl does not fill the buffer for every error; it was zeroed, so an empty text leads to
        // the general one for the code.
        const QString why = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
        throw EMailError(QString("Zprávu \"%1\" se nepodařilo odeslat: %2").arg(m.Subject, why));
    }
}
