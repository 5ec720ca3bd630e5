/*
 * Writes, lists, tests and unpacks zip archives through libzip, with every failure thrown as
 * EZipError in Czech. Reading starts in OpenForReading, whose ZipPtr frees the archive on every
 * way out. ZipTest and ZipExtract both pass entries through ReadEntry, the first without a target,
 * so that a test finds the same damage an extraction would. ZipCreate first registers its sources
 * and lets zip_close do the reading and compressing, which is why its progress and cancelling run
 * through callbacks. Progress comes as kind 0 with the total, kind 1 with the position and kind 2
 * at the end.
 */
#include "platform/archive/Zip.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <zip.h>
#include <cerrno>
#include <exception>
#include <iterator>
#include <memory>


namespace {

// Level 5: on the engine's pages about 1 % larger than level 6 in two thirds of its time
// (level 4 is 5 % larger, level 3 10 %).
constexpr zip_uint32_t DeflateLevel = 5;

// libzip's error in Czech, with the system's error number when it has one.
QString ErrorText(const zip_error_t* e)
{
    // Indexed by libzip's ZIP_ER_ number, so the order is fixed: ZIP_ER_NOZIP is 19 and must find
    // "soubor není archivem zip" at index 19. A new text can be added only at the end, under the
    // next number.
    static const char* const texts[] = {
        "bez chyby", "archivy na více discích nejsou podporovány", "dočasný soubor nelze přejmenovat",
        "archiv nelze uzavřít", "chyba posunu v souboru", "chyba čtení", "chyba zápisu",
        "nesouhlasí kontrolní součet (CRC)", "archiv byl uzavřen", "soubor neexistuje", "soubor již existuje",
        "soubor nelze otevřít", "dočasný soubor nelze vytvořit", "chyba komprese (zlib)", "nedostatek paměti",
        "položka byla změněna", "nepodporovaná metoda komprese", "předčasný konec souboru", "neplatný argument",
        "soubor není archivem zip", "vnitřní chyba", "archiv je poškozen (nesouhlasí jeho obsah)",
        "soubor nelze odstranit", "položka byla odstraněna", "nepodporovaná metoda šifrování",
        "archiv je jen pro čtení", "archiv je chráněn heslem", "chybné heslo archivu", "operace není podporována",
        "prostředek se ještě používá", "chyba zjištění pozice v souboru", "komprimovaná data jsou poškozena",
        "operace byla zrušena"};
    const int code = zip_error_code_zip(e);
    // A code beyond the table, as a newer libzip may give, falls back to libzip's own English
    // text. The cast is needed because zip_error_strerror keeps the string it builds inside the
    // error object.
    QString text = code >= 0 && code < int(std::size(texts)) ? QString::fromUtf8(texts[code])
                                                            : QString::fromUtf8(zip_error_strerror(const_cast<zip_error_t*>(e)));
    // The second number is an errno only for the ZIP_ET_SYS type; for zlib errors it is a zlib
    // code and would mislead as a system error.
    if (zip_error_system_type(e) == ZIP_ET_SYS && zip_error_code_system(e) != 0)
        text += zip_error_code_system(e) == ENOSPC ? QStringLiteral(": na disku není dost volného místa")
                                                  : QStringLiteral(" (chyba systému %1)").arg(zip_error_code_system(e));
    return text;
}

// For calls that hand back a bare code, as zip_open and zip_fclose do. For system errors libzip
// fills in the present errno, so this has to be called before other work changes it.
QString ErrorText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString s = ErrorText(&e);
    zip_error_fini(&e);
    return s;
}

// Discarding closes without writing: right for an archive opened for reading, and in ZipCreate it
// means that an exception before zip_close drops the pending entries and leaves the file at the
// target path as it was.
struct ZipCloser {
    void operator()(zip_t* z) const { if (z) zip_discard(z); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

ZipPtr OpenForReading(const QString& zipPath)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!z) // libzip's "file exists" here is a name that its central directory lists twice
        throw EZipError(QString("Archiv %1 nelze otevřít: %2")
                            .arg(QDir::toNativeSeparators(zipPath),
                                 code == ZIP_ER_EXISTS ? QStringLiteral("obsahuje více souborů stejného jména, není to záloha programu")
                                                       : ErrorText(code)));
    return ZipPtr(z);
}

void Report(const ZipProgress& progress, int kind, qint64 value, const QString& text)
{
    if (progress)
        progress(kind, value, text);
}

// Turns libzip's fraction (entries written / entries) into one step per file.
struct CloseProgress {
    const ZipProgress* Progress;
    const QString* Text;
    qint64 Total;
    qint64 Pos = 0;
    std::exception_ptr Error;  // a throwing handler cancels the write; rethrown after
    void StepTo(qint64 pos)
    {
        // Catches up with one call per file and does not go back: with Total 4 and Pos 1, a pos of
        // 3 reports 2 and 3, and a pos of 9 is cut to 4.
        for (pos = qMin(pos, Total); Pos < pos;)
            (*Progress)(1, ++Pos, *Text);
    }
    // Called from libzip's C code, which an exception must not cross; it is kept in Error, and
    // from then on the handler is not called again.
    static void Callback(zip_t*, double fraction, void* self)
    {
        auto* p = static_cast<CloseProgress*>(self);
        if (p->Error)
            return;
        try {
            // The file in work counts as reached: of 10 files, a fraction of 0.5 gives 5 + 1 = 6.
            // At 1.0 the total is taken directly.
            p->StepTo(fraction >= 1.0 ? p->Total : qint64(fraction * double(p->Total)) + 1);
        } catch (...) {
            p->Error = std::current_exception();
        }
    }
    // A nonzero answer makes zip_close give up with an error, which ZipCreate then replaces by the
    // stored exception.
    static int Cancel(zip_t*, void* self) { return static_cast<CloseProgress*>(self)->Error ? 1 : 0; }
};

// The relative path an entry is written to, or empty when the name is not allowed.
QString SafeRelativePath(const QString& name, bool dirNames)
{
    // Both separators are made one first, so that the checks below see "..\x" as "../x". The
    // leading slash must be tested before the split, which drops empty parts and would turn
    // "/etc/x" into a relative "etc/x". For "a//b\c.txt" the result is "a/b/c.txt" with dirNames
    // and "c.txt" without; ".." is refused in both cases.
    QString n = name;
    n.replace('\\', '/');
    if (n.isEmpty() || n.startsWith('/') || (n.size() > 1 && n[1] == ':') || n.contains(QChar(0)))
        return {};
    QStringList parts = n.split('/', Qt::SkipEmptyParts);
    for (const QString& p : parts)
        if (p == ".." || p == ".")
            return {};
    if (parts.isEmpty())
        return {};
    return dirNames ? parts.join('/') : parts.last();
}

} // namespace

void ZipCreate(const QString& zipPath, const QList<ZipSource>& files,
               const ZipProgress& progress, const QString& text)
{
    const QString shown = QDir::toNativeSeparators(zipPath);
    int code = 0;
    ZipPtr z(zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code));
    if (!z)
        throw EZipError(QString("Archiv %1 nelze vytvořit: %2").arg(shown, ErrorText(code)));

    for (const ZipSource& f : files) {
        // libzip reads the content during zip_close, so a missing file is caught here, where its
        // name is known and before the long write begins. The files have to stay in place until
        // zip_close returns.
        if (!QFileInfo(f.FilePath).isFile())
            throw EZipError(QString("Soubor \"%1\" nebyl nalezen").arg(QDir::toNativeSeparators(f.FilePath)));
        zip_source_t* src = zip_source_file(z.get(), QFile::encodeName(f.FilePath).constData(), 0, -1);
        // On success the archive owns src; on failure it is still ours to free. A name added twice
        // fails here too, as ZIP_FL_OVERWRITE is not given.
        const zip_int64_t index = src ? zip_file_add(z.get(), f.Name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            throw EZipError(QString("Soubor %1 nelze přidat do archivu %2: %3")
                                .arg(f.Name, shown, ErrorText(zip_get_error(z.get()))));
        }
        zip_set_file_compression(z.get(), zip_uint64_t(index), ZIP_CM_DEFLATE, DeflateLevel);
    }

    CloseProgress cp{&progress, &text, files.size(), 0, {}};
    Report(progress, 0, files.size(), text);
    // Callback calls the handler without testing it, so it is registered only when there is one.
    // The 0.001 asks for a call at most every 0.1 % of the work.
    if (progress) {
        zip_register_progress_callback_with_state(z.get(), 0.001, &CloseProgress::Callback, nullptr, &cp);
        zip_register_cancel_callback_with_state(z.get(), &CloseProgress::Cancel, nullptr, &cp);
    }
    // With no files libzip writes no empty archive: the call succeeds and nothing is left at
    // zipPath.
    const int rc = zip_close(z.get());
    if (rc == 0)
        z.release();  // closed and freed by libzip
    // Tested before rc, because a cancelled write also gives rc < 0 and the caller should get the
    // handler's own exception.
    if (cp.Error)
        std::rethrow_exception(cp.Error);
    if (rc < 0)
        throw EZipError(QString("Archiv %1 nelze zapsat: %2").arg(shown, ErrorText(zip_get_error(z.get()))));
    if (progress)
        cp.StepTo(cp.Total);
    Report(progress, 2, files.size(), text);
}

QList<ZipEntry> ZipList(const QString& zipPath)
{
    ZipPtr z = OpenForReading(zipPath);
    QList<ZipEntry> out;
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(z.get(), zip_uint64_t(i), 0, &st) < 0)
            throw EZipError(QString("Archiv %1 je poškozen: %2")
                                .arg(QDir::toNativeSeparators(zipPath), ErrorText(zip_get_error(z.get()))));
        ZipEntry e;
        e.Name = QString::fromUtf8(st.name);
        e.Size = qint64(st.size);
        e.Crc = st.crc;
        e.IsDir = e.Name.endsWith('/');
        zip_uint8_t opsys = 0;
        zip_uint32_t attributes = 0;
        // On Unix the upper 16 bits hold the file mode, whose type bits are masked out: 0120777
        // gives 0120000, a symbolic link, while 0100644 gives 0100000, a plain file. Other systems
        // use these bits differently. The mark is for the caller; ZipExtract does not look at it.
        if (zip_file_get_external_attributes(z.get(), zip_uint64_t(i), 0, &opsys, &attributes) == 0
            && opsys == ZIP_OPSYS_UNIX)
            e.IsSymLink = ((attributes >> 16) & 0170000) == 0120000;
        out.append(e);
    }
    return out;
}

namespace {

// Reads entry i through; writes it to out when given. Throws on any read or CRC error, on
// content longer than the archive declares, and (naming the disk) on a failed write.
void ReadEntry(zip_t* z, zip_uint64_t i, const QString& name, const QString& zipPath, QIODevice* out)
{
    auto fail = [&](const QString& why) {
        return EZipError(QString("Soubor %1 v archivu %2 nelze přečíst: %3")
                             .arg(name, QDir::toNativeSeparators(zipPath), why));
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, i, 0, &st) < 0 || !(st.valid & ZIP_STAT_SIZE))
        throw fail(ErrorText(zip_get_error(z)));
    zip_file_t* f = zip_fopen_index(z, i, 0);
    if (!f)
        throw fail(ErrorText(zip_get_error(z)));
    char buf[65536];
    zip_int64_t got;
    zip_uint64_t total = 0;
    while ((got = zip_fread(f, buf, sizeof buf)) > 0) {
        total += zip_uint64_t(got);
        // Tested before the write, so no block that passes the declared size reaches out. The loop
        // has to run to the end of the data, since libzip compares the CRC there and reports a
        // mismatch as a negative count.
        if (total > st.size) {
            zip_fclose(f);
            throw fail(QStringLiteral("obsah je delší, než archiv uvádí"));
        }
        if (out && out->write(buf, got) != got) {
            const QString why = out->errorString();
            zip_fclose(f);
            auto* file = qobject_cast<QFileDevice*>(out);
            const QString target = file ? QDir::toNativeSeparators(file->fileName()) : name;
            const QStorageInfo disk(file ? QFileInfo(file->fileName()).absolutePath() : QDir::currentPath());
            // Less than 4 × 65536 bytes (256 KB) free is taken as a full disk; otherwise the
            // device's own reason is shown.
            if (disk.isValid() && disk.bytesAvailable() < qint64(sizeof buf) * 4)
                throw EZipError(QString("Soubor %1 nelze zapsat: na disku %2 není dost volného místa")
                                    .arg(target, QDir::toNativeSeparators(disk.rootPath())));
            throw EZipError(QString("Soubor %1 nelze zapsat: %2").arg(target, why));
        }
    }
    if (got < 0) {
        // The text is taken before zip_fclose, which frees the error together with f.
        const QString why = ErrorText(zip_file_get_error(f));
        zip_fclose(f);
        throw fail(why);
    }
    if (int rc = zip_fclose(f); rc != 0)
        throw fail(ErrorText(rc));
}

} // namespace

void ZipTest(const QString& zipPath, const ZipProgress& progress, const QString& text)
{
    ZipPtr z = OpenForReading(zipPath);
    const zip_int64_t n = zip_get_num_entries(z.get(), 0);
    Report(progress, 0, n, text);
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(z.get(), zip_uint64_t(i), 0);
        ReadEntry(z.get(), zip_uint64_t(i), QString::fromUtf8(name ? name : ""), zipPath, nullptr);
        Report(progress, 1, i + 1, text);
    }
    Report(progress, 2, n, text);
}

int ZipExtract(const QString& zipPath, const QString& folder, const QStringList& names,
               bool dirNames, const ZipProgress& progress, const QString& text)
{
    ZipPtr z = OpenForReading(zipPath);
    const QString shown = QDir::toNativeSeparators(zipPath);

    // Choose and check every entry before anything is written.
    struct Job { zip_uint64_t Index; QString Name; QString Target; bool IsDir; };
    QList<Job> jobs;
    auto add = [&](zip_uint64_t i, const QString& name) {
        const QString rel = SafeRelativePath(name, dirNames);
        if (rel.isEmpty())
            throw EZipError(QString("Archiv %1 obsahuje nepřípustné jméno souboru %2").arg(shown, name));
        // Without dirNames a directory entry has nothing to create and is skipped, but only after
        // its name has passed the check above.
        const bool isDir = name.endsWith('/') || name.endsWith('\\');
        if (isDir && !dirNames)
            return;
        jobs.append({i, name, QDir(folder).filePath(rel), isDir});
    };
    if (names.isEmpty()) {
        const zip_int64_t n = zip_get_num_entries(z.get(), 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char* name = zip_get_name(z.get(), zip_uint64_t(i), 0);
            add(zip_uint64_t(i), QString::fromUtf8(name ? name : ""));
        }
    } else {
        for (const QString& name : names) {
            // The name must match the stored one exactly, with its case, and a directory with its
            // closing slash.
            const zip_int64_t i = zip_name_locate(z.get(), name.toUtf8().constData(), 0);
            if (i < 0)
                throw EZipError(QString("Soubor %1 v archivu %2 nebyl nalezen").arg(name, shown));
            add(zip_uint64_t(i), name);
        }
    }

    Report(progress, 0, jobs.size(), text);
    int written = 0;
    qint64 pos = 0;
    for (const Job& j : jobs) {
        const QString dir = j.IsDir ? j.Target : QFileInfo(j.Target).absolutePath();
        if (!QDir().mkpath(dir))
            throw EZipError(QString("Adresář %1 nelze vytvořit").arg(QDir::toNativeSeparators(dir)));
        if (!j.IsDir) {
            // QSaveFile writes beside the target and replaces it at commit, so an entry that fails
            // in ReadEntry leaves an existing target as it was. Files committed earlier in the
            // loop stay.
            QSaveFile out(j.Target);
            if (!out.open(QIODevice::WriteOnly))
                throw EZipError(QString("Soubor %1 nelze zapsat: %2")
                                    .arg(QDir::toNativeSeparators(j.Target), out.errorString()));
            ReadEntry(z.get(), j.Index, j.Name, zipPath, &out);
            if (!out.commit())
                throw EZipError(QString("Soubor %1 nelze zapsat: %2")
                                    .arg(QDir::toNativeSeparators(j.Target), out.errorString()));
            ++written;
        }
        // Directories count in the progress but not in the result: two files and one directory
        // report up to 3 and give back 2.
        Report(progress, 1, ++pos, text);
    }
    Report(progress, 2, jobs.size(), text);
    return written;
}
