#pragma once
// Stored passwords: "p2$<iterations>$<salt base64>$<key base64>", PBKDF2-HMAC-SHA256 with a
// salt of its own per row. A typed password finds its row through a login index: a
// derivation keyed with the data set's secret key (kept outside the data file), so one
// derivation per login still identifies the user, while a copy of the data file alone
// costs one derivation per user and guess. Rows of older data may share one salt; the
// verifier derives such a salt once.
#include <QByteArray>
#include <QHash>
#include <QString>

namespace pswd {

// Iterations of new hashes; about 0.03 s on an office PC.
int DefaultIterations();
QByteArray NewSalt();
QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations);

QString Hash(const QString& password, const QByteArray& salt, int iterations);
// Derivations made by this process so far (what a login costs).
qint64 DerivationCount();

// The login index of a password under a data set's key: "k1$<key tag>$<index base64>".
QString LoginIndex(const QString& password, const QByteArray& key);
// The tag that a login index made with this key carries.
QString KeyTag(const QByteArray& key);
// Short digest of a stored hash; an index row names the hash it was made with.
QString StoredFingerprint(const QString& stored);
// Whether the index was made with the key of that tag.
bool IndexHasTag(const QString& index, const QString& tag);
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
