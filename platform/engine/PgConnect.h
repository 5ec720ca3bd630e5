#pragma once
// Connecting to a server so that a refusal is told by what libpq and the server report
// (how far the connection came, the server's SQLSTATE), not by libpq's text, which it
// translates by the process's LC_MESSAGES (internal to the engine).
#include <QString>

typedef struct pg_conn PGconn;

namespace engine {

struct PgConnectOutcome {
    QString Text;            // libpq's text with the server's own words, for the administrator
    QString SqlState;        // the server's error code, when it answered with an error
    bool Reached = false;    // a connection to the server was made
    bool PeerClosed = false; // the server ended the connection without an answer
    bool TimedOut = false;   // connect_timeout ran out
    bool NeedsPassword = false;
};

// PQconnectdbParams watched step by step: the open connection, or nullptr with *out filled.
// The attempt ends after limitMs when that is positive, else after libpq's connect_timeout.
PGconn* PgConnectWatched(const char* const* keys, const char* const* values, PgConnectOutcome* out, int limitMs = 0);

// The reason of a refusal in the user's words (the sentence after "se nelze připojit: ").
QString PgConnectReason(const PgConnectOutcome& o, const QString& user, const QString& database);

} // namespace engine
