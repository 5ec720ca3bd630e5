/*
 * Turns passwords into storable text and checks typed passwords against it. Hash writes
 * "p2$iterations$salt$key", which Parse takes apart again. LoginIndex salts with a key instead of
 * a random salt, so equal passwords under one key give equal text that can be looked up.
 * TPasswordVerifier derives from the typed password with the stored salt and compares the results.
 */
#include "core/PasswordHash.h"
#include "platform/Exception.h"
#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>
#include <atomic>
#include <openssl/evp.h>

namespace pswd {

namespace {
const char Prefix[] = "p2";
const char IndexPrefix[] = "k1";
std::atomic<qint64> Derivations{0};

// Goes through every byte instead of stopping at the first difference, so the time taken does not
// tell how many bytes match.
bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= uchar(a[i]) ^ uchar(b[i]);
    return diff == 0;
}
} // namespace

int DefaultIterations() { return 60000; }

QByteArray NewSalt()
{
    QByteArray salt(16, Qt::Uninitialized);
    // fillRange counts 32-bit words: 16 / 4 = 4. A salt size that is no multiple of 4 would leave
    // its last bytes unset.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    return salt;
}

qint64 DerivationCount() { return Derivations; }

QByteArray Pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations)
{
    ++Derivations;
    // One block of 32 bytes is the whole key. OpenSSL's derivation keeps the HMAC's padded key
    // states between rounds and takes a fifth of the time of one HMAC object reset each round.
    QByteArray key(32, Qt::Uninitialized);
    // OpenSSL returns 1 on success; on any other result the uninitialized key must not be
    // returned.
    if (PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data())) != 1)
        throw Exception(QStringLiteral("PBKDF2 failed"));
    return key;
}

QString Hash(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray key = Pbkdf2Sha256(password.toUtf8(), salt, iterations);
    // Base64 has no '$', so the separators stay unambiguous.
    return QStringLiteral("%1$%2$%3$%4").arg(QLatin1String(Prefix)).arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(key.toBase64()));
}

QString KeyTag(const QByteArray& key)
{
    return QString::fromLatin1(QCryptographicHash::hash("login index tag" + key, QCryptographicHash::Sha256).left(6).toHex());
}

QString LoginIndex(const QString& password, const QByteArray& key)
{
    // The iteration count is not written into the index, so changing DefaultIterations makes
    // existing indexes stop matching. 18 bytes give 24 Base64 characters without padding.
    const QByteArray index = Pbkdf2Sha256(password.toUtf8(), "login index" + key, DefaultIterations()).left(18);
    return QStringLiteral("%1$%2$%3").arg(QLatin1String(IndexPrefix), KeyTag(key), QString::fromLatin1(index.toBase64()));
}

QString StoredFingerprint(const QString& stored)
{
    return QString::fromLatin1(QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256).left(6).toHex());
}

bool IndexHasTag(const QString& index, const QString& tag)
{
    // The closing '$' forces a whole-tag match: tag "ab" does not fit "k1$abc$...".
    return !tag.isEmpty() && index.startsWith(QLatin1String(IndexPrefix) + '$' + tag + '$');
}

// On false, salt and iterations may already be overwritten.
bool Parse(const QString& stored, QByteArray& salt, int& iterations, QByteArray* key)
{
    const QStringList parts = stored.split('$');
    if (parts.size() != 4 || parts[0] != QLatin1String(Prefix))
        return false;
    bool ok = false;
    iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    salt = QByteArray::fromBase64(parts[2].toLatin1());
    if (key)
        *key = QByteArray::fromBase64(parts[3].toLatin1());
    // The key is not checked here; SameBytes refuses one of the wrong length.
    return !salt.isEmpty();
}

bool IsHashed(const QString& stored)
{
    QByteArray salt;
    int iterations = 0;
    return Parse(stored, salt, iterations);
}

bool TPasswordVerifier::Matches(const QString& stored, bool hashed)
{
    // An empty stored password matches nothing, not even an empty typed one.
    if (!hashed)
        return !stored.isEmpty() && stored == Typed;
    QByteArray salt, key;
    int iterations = 0;
    if (!Parse(stored, salt, iterations, &key))
        return false;
    // Rows with the same salt and iteration count share one slow derivation. This holds only while
    // Typed stays the same.
    const QString slot = QString::number(iterations) + '$' + QString::fromLatin1(salt.toBase64());
    auto it = Derived.find(slot);
    if (it == Derived.end())
        it = Derived.insert(slot, Pbkdf2Sha256(Typed.toUtf8(), salt, iterations));
    return SameBytes(it.value(), key);
}

} // namespace pswd
