/*
 * Holds the process's choice of who may read its files and gives it out in two forms: as the umask
 * and as an explicit mode for open. It also words system errors for the user. Until Apply is
 * called, FileMode answers for the owner alone, while the umask is the inherited one.
 */
#include "platform/registry/FileAccess.h"
#include <atomic>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace fileaccess {

namespace {
std::atomic<Sharing> CurrentSharing{Sharing::Owner};
}

void Apply(Sharing sharing)
{
    CurrentSharing = sharing;
    ::umask(sharing == Sharing::Group ? 007 : 077);
}

Sharing Current() { return CurrentSharing; }

int FileMode() { return CurrentSharing == Sharing::Group ? 0660 : 0600; }

QString SystemErrorText(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("na disku není volné místo");
#ifdef EDQUOT
    case EDQUOT: return QStringLiteral("je vyčerpána kvóta disku");
#endif
    case EFBIG: return QStringLiteral("soubor by překročil povolenou velikost");
    case EACCES:
    case EPERM: return QStringLiteral("přístup byl odepřen");
    case EROFS: return QStringLiteral("disk je jen pro čtení");
    case EIO: return QStringLiteral("chyba čtení nebo zápisu na disk");
    case ENOENT: return QStringLiteral("složka neexistuje");
    // strerror gives bytes in the locale's encoding, hence the conversion.
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

} // namespace fileaccess
