/*
 * Removes lock files from the data and workstation folders, or only lists them, and reports the
 * outcome in message boxes. LockPurgeRun reads the option, asks for confirmation unless only
 * listing, then builds a TLockPurge and executes it. Execute walks the folder list, tests each
 * match for a foreign lock before deleting it, and collects the paths for the final report. A file
 * that can't be deleted ends the search with an exception, which LockPurgeRun turns into an error
 * box and exit code 1.
 */
#include "tools/lockpurge/LockPurge.h"
#include "tools/lockpurge/u_OptionParser.h"
#include "core/Databases.h"
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QShortcut>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

const char* const SLockPurgeWarning =
    "Tento program odstraní soubory se zámky z databáze Volarion.\n"
    "Před dalším pokračováním je třeba zajistit, aby s programem nepracovali jiní uživatelé!\n";
const char* const SLockPurgeCannotDelete = "Nepodařilo se smazat soubor %1";
const char* const SLockPurgeFileList = "Seznam souborů:\n%1\nZprávu uložíte do schránky stiskem Ctrl+C.";
const char* const SLockPurgeDeleted = "Bylo smazáno %1 souborů.";
const char* const SLockPurgeNoneFound = "Žádné soubory se zámky nebyly nalezeny.";


TLockPurgePrompter& LockPurgePrompter()
{
    // Built on the first call and kept for the whole run; since callers get a reference, assigning
    // to it replaces the boxes for every later call.
    static TLockPurgePrompter prompter = [](TLockPurgeBox kind, const QString& text) {
        QMessageBox box(kind == TLockPurgeBox::Warning ? QMessageBox::Warning
                        : kind == TLockPurgeBox::Error ? QMessageBox::Critical
                                                       : QMessageBox::Information,
                        QCoreApplication::applicationName(), text,
                        kind == TLockPurgeBox::Warning ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok);
        // Ctrl+C copies the message, as the list box tells the user.
        QShortcut copy(QKeySequence::Copy, &box);
        // Capturing text by reference is enough, because the shortcut lives only as long as the
        // box and exec() returns before the lambda does.
        QObject::connect(&copy, &QShortcut::activated, &box, [&] { QApplication::clipboard()->setText(text); });
        return box.exec() == QMessageBox::Ok;
    };
    return prompter;
}

namespace {

QString WithoutTrailingSeparator(QString dir)
{
    // Drops one separator, so "/data/" becomes "/data"; the size test keeps a lone "/" from
    // turning into an empty path, which would mean no data directory.
    if (dir.size() > 1 && (dir.endsWith('/') || dir.endsWith('\\')))
        dir.chop(1);
    return dir;
}

} // namespace

TLockPurge::TLockPurge(const QString& dataDir, const QString& programDir)
    : FDataDir(WithoutTrailingSeparator(dataDir)), FProgramDir(WithoutTrailingSeparator(programDir))
{
}

QStringList TLockPurge::Folders() const
{
    QStringList out;
    if (!FDataDir.isEmpty()) {
        // the year folders and the central one, where the program keeps them
        const QDir data(GetDataRootDirOf(FDataDir));
        // The folder name built from an empty string serves as the prefix that tells year folders
        // from other subfolders.
        const QString yearPrefix = TDirectoryMan::GetYearDirName(QString());
        const QStringList years = data.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString& name : years)
            if (name.startsWith(yearPrefix, Qt::CaseInsensitive))
                out << data.filePath(name);
        out << QDir::fromNativeSeparators(GetSupportDir(FDataDir));
    }
    // the workstation's folders: beside the program, or the data folder the program uses instead
    for (const QString& dir : WorkstationFolders(WorkstationDirOf(FProgramDir)))
        out << QDir::fromNativeSeparators(dir);
    return out;
}

bool LockFileHeld(const QString& path)
{
#ifdef Q_OS_UNIX
    // O_NONBLOCK keeps the open from waiting if the name belongs to a pipe, and O_NOCTTY keeps a
    // terminal from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;  // not readable: the delete decides
    // An exclusive request conflicts with shared and exclusive flock locks alike, and LOCK_NB
    // makes it fail at once instead of waiting. A lock gained here is only a probe and is given
    // back directly.
    bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    if (!held)
        ::flock(fd, LOCK_UN);
    if (!held) {
        // Asks without taking the lock, so no lock of this process is dropped on close.
        struct flock fl = {};
        // A write lock conflicts with read and write locks, and the zeroed start and length cover
        // the whole file. F_GETLK changes l_type to F_UNLCK when nothing conflicts; a failed query
        // counts as held.
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        held = ::fcntl(fd, F_GETLK, &fl) != 0 || fl.l_type != F_UNLCK;
    }
    ::close(fd);
    return held;
#else
    Q_UNUSED(path);
    return false;  // there a held file cannot be deleted
#endif
}

void TLockPurge::Execute()
{
    // Lets the same object run again without listing the earlier results.
    FFiles.clear();
    for (const QString& folder : Folders()) {
        const QDir dir(folder);
        for (const char* name : {"Paradox.lck", "Pdoxusrs.lck"}) {
            // Matched without regard to case, as on the file systems the data come from.
            const QStringList found = dir.entryList({name}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
            for (const QString& f : found) {
                const QString path = QDir::toNativeSeparators(dir.filePath(f));
                // Info-only mode short-circuits both the lock test and the removal. On Unix an
                // open or locked file can still be unlinked, hence the test first. After a throw,
                // files already removed stay removed.
                if (!FInfoOnly && (LockFileHeld(path) || !QFile::remove(path)))
                    throw ELockPurgeError(QString(SLockPurgeCannotDelete).arg(path));
                FFiles << path;
            }
        }
    }

    if (FFiles.isEmpty()) {
        if (!FInfoOnly)
            LockPurgePrompter()(TLockPurgeBox::Information, SLockPurgeNoneFound);
        return;
    }
    QString list;
    for (const QString& f : FFiles)
        list += f + "\n";
    const QString listText = QString(SLockPurgeFileList).arg(list);
    // The path list is appended after arg() has filled in the count, so a "%1" within a path is
    // left alone. Two deleted files give "Bylo smazáno 2 souborů." followed by the list.
    LockPurgePrompter()(TLockPurgeBox::Information,
                        FInfoOnly ? listText : QString(SLockPurgeDeleted).arg(FFiles.size()) + " " + listText);
}

int LockPurgeRun(const QStringList& args, const std::function<std::unique_ptr<TLockPurge>()>& create)
{
    bool infoOnly = false;
    {
        // The parser owns the option, so the flag is copied out before this block ends and
        // destroys both.
        TOptionParser parser(args);
        TBoolOption* info = parser.AddOption(new TBoolOption('I', "InfoOnly", false, false));
        parser.Parse();
        infoOnly = info->Found();
    }
    // Cancel ends the run with code 0 before create is called, so nothing has been searched yet.
    if (!infoOnly && !LockPurgePrompter()(TLockPurgeBox::Warning, SLockPurgeWarning))
        return 0;
    try {
        std::unique_ptr<TLockPurge> purge = create();
        purge->SetInfoOnly(infoOnly);
        purge->Execute();
    } catch (const ELockPurgeError& e) {
        LockPurgePrompter()(TLockPurgeBox::Error, e.Message());
        return 1;
    } catch (const std::exception& e) {
        LockPurgePrompter()(TLockPurgeBox::Error, QString::fromUtf8(e.what()));
        return 1;
    }
    return 0;
}
