#include "platform/engine/PgConnect.h"
#include <QRegularExpression>
#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>
#include <sys/socket.h>

namespace engine {
namespace {

// Seconds of libpq's connect_timeout in force (the keywords or PGCONNECT_TIMEOUT); 0: none.
int ConnectTimeoutSeconds(PGconn* c)
{
    int seconds = 0;
    if (PQconninfoOption* options = PQconninfo(c)) {
        for (PQconninfoOption* o = options; o->keyword; ++o)
            if (std::strcmp(o->keyword, "connect_timeout") == 0 && o->val)
                seconds = std::atoi(o->val);
        PQconninfoFree(options);
    }
    return seconds <= 0 ? 0 : std::max(seconds, 2); // libpq's own least wait
}

// libpq's verbose text puts the server's SQLSTATE after the severity: "FATAL:  3D000: ...".
// A code has a digit, a severity ("FATAL", "ERROR") none.
const QRegularExpression& SqlStateInText()
{
    static const QRegularExpression& re = *new QRegularExpression(QStringLiteral(R"((^|\s)((?=[0-9A-Z]{0,4}[0-9])[0-9A-Z]{5}): )"));
    return re;
}

// The verbose text as the default one reads: without the code and the server's source line.
QString PlainConnectText(QString text)
{
    static const QRegularExpression& location = *new QRegularExpression(QStringLiteral(R"(\n[^\n]*:  [^\n]*\.c:\d+(?=\n|$))"));
    text.replace(SqlStateInText(), QStringLiteral("\\1"));
    text.remove(location);
    return text.trimmed();
}

bool PastConnecting(ConnStatusType s) { return s != CONNECTION_BAD && s != CONNECTION_STARTED && s != CONNECTION_NEEDED; }

} // namespace

PGconn* PgConnectWatched(const char* const* keys, const char* const* values, PgConnectOutcome* out, int limitMs)
{
    *out = {};
    PGconn* c = PQconnectStartParams(keys, values, 0);
    if (!c) {
        out->Text = QStringLiteral("out of memory");
        return nullptr;
    }
    PQsetErrorVerbosity(c, PQERRORS_VERBOSE);
    using Clock = std::chrono::steady_clock;
    const int timeout = limitMs > 0 ? limitMs : ConnectTimeoutSeconds(c) * 1000;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
    PostgresPollingStatusType step = PQstatus(c) == CONNECTION_BAD ? PGRES_POLLING_FAILED : PGRES_POLLING_WRITING;
    while (step != PGRES_POLLING_OK && step != PGRES_POLLING_FAILED) {
        out->Reached = out->Reached || PastConnecting(PQstatus(c));
        const int fd = PQsocket(c);
        pollfd p{fd, short(step == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        int wait = -1;
        if (timeout > 0)
            wait = int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count()));
        const int ready = fd < 0 ? 1 : ::poll(&p, 1, wait); // no socket yet: libpq makes the next one
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            out->TimedOut = true;
            break;
        }
        if (fd >= 0 && step == PGRES_POLLING_READING && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
            // an end without a byte to read: the server closed the connection unanswered
            char byte;
            const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            out->PeerClosed = n == 0 || (n < 0 && errno == ECONNRESET);
        }
        step = PQconnectPoll(c);
    }
    out->Reached = out->Reached || PastConnecting(PQstatus(c));
    if (step == PGRES_POLLING_OK && PQstatus(c) == CONNECTION_OK) {
        PQsetErrorVerbosity(c, PQERRORS_DEFAULT); // the statements' errors read as ever
        return c;
    }
    const QString text = QString::fromUtf8(PQerrorMessage(c));
    QRegularExpressionMatchIterator codes = SqlStateInText().globalMatch(text);
    while (codes.hasNext())
        out->SqlState = codes.next().captured(2);
    out->Text = PlainConnectText(text);
    if (out->TimedOut && out->Text.isEmpty())
        out->Text = QStringLiteral("timeout expired");
    out->NeedsPassword = PQconnectionNeedsPassword(c) != 0;
    PQfinish(c);
    return nullptr;
}

QString PgConnectReason(const PgConnectOutcome& o, const QString& user, const QString& database)
{
    const QString& state = o.SqlState;
    if (state == QLatin1String("28P01")) // the server tells a wrong password and an unknown user apart to no one
        return QStringLiteral("chybné heslo nebo uživatel %1.").arg(user);
    if (state == QLatin1String("28000")) // no such role, or the server's rules let it not in
        return QStringLiteral("uživatel %1 na serveru neexistuje nebo jej server nepřijal.").arg(user);
    if (state == QLatin1String("3D000"))
        return QStringLiteral("databáze %1 na serveru neexistuje.").arg(database);
    if (state.startsWith(QLatin1String("57P")))
        return QStringLiteral("server se právě spouští nebo zastavuje, zkuste to za chvíli znovu.");
    if (state.isEmpty() && o.NeedsPassword)
        return QStringLiteral("server chce heslo uživatele %1 a žádné nebylo zadáno (ani v souboru .pgpass).").arg(user);
    if (state.isEmpty() && (!o.Reached || o.TimedOut))
        return QStringLiteral("server není dostupný.");
    if (state.isEmpty() && o.PeerClosed)
        return QStringLiteral("server se právě spouští nebo zastavuje, zkuste to za chvíli znovu.");
    return QStringLiteral("server připojení odmítl.");
}

} // namespace engine
