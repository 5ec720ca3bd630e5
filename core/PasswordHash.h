#pragma once
// Stored passwords: "p2$<iterations>$<salt base64>$<key base64>", PBKDF2-HMAC-SHA256.
// Rows of one data set share their salt, so that finding the user of a typed password
// costs one derivation however many users there are (see TPasswordVerifier).
#include <QByteArray>
#include <QHash>
#include <QString>

namespace pswd {

// Iterations of new hashes; about 0.1 s on an office PC.
int DefaultIterations();
QByteArray NewSalt();
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations);

QString Hash(const QString& password, const QByteArray& salt, int iterations);
bool IsHashed(const QString& stored);
// Salt and iterations of a stored hash; false when the text is no hash of ours.
bool Parse(const QString& stored, QByteArray& salt, int& iterations, QByteArray* key = nullptr);

// Verifies one typed password against many stored rows; derivations are cached per salt.
class TPasswordVerifier {
public:
    explicit TPasswordVerifier(const QString& typed) : Typed(typed) {}
    // hashed false: the row holds the password as typed (exact, case-sensitive comparison).
    bool Matches(const QString& stored, bool hashed);

private:
    QString Typed;
    QHash<QString, QByteArray> Derived; // "iterations$salt" -> key
};

} // namespace pswd
