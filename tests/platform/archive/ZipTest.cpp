/*
 * Builds real archives in a temporary directory and checks what comes back when they are listed,
 * tested and extracted. The fixture writes three source files in two directories; its tests mostly
 * create an archive from them, then read it back as it is or after altering its bytes. Errors are
 * expected as EZipError, and a refused or failed operation must not leave files behind or spoil an
 * older archive. Libzip is called directly only to see names as stored and to build archives with
 * escaping names.
 */
#include "platform/archive/Zip.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>
#include <functional>

namespace {

// The parent directories are made first because QFile does not create them. WriteOnly truncates,
// so writing to an existing path replaces its content. The ASSERT returns from this helper only;
// the calling test goes on.
void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A file that cannot be opened reads as a marker text, so a missing file never compares equal to
// an empty one.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// One progress report as ZipCreate passes it. For three files the reports are kind 0 with the
// count 3, kind 1 with the values 1, 2 and 3, and kind 2 with the closing text.
struct Step { int Kind; qint64 Value; QString Text; };

// A data set of two directories, like a backup of a year and the central folder.
class ZipFixture : public ::testing::Test {
protected:
    vltest::TempDir Tmp;
    QString Zip;
    // The order matters: entries are stored in list order, and tests address them by position,
    // such as index 2 for the name with accents.
    QList<ZipSource> Files;
    QByteArray Big;

    void SetUp() override
    {
        Big.resize(300000);
        for (int i = 0; i < Big.size(); ++i)
            Big[i] = char((i * 7919) % 251);
        Write(Tmp.File("data/ROK.001/Konta.DB"), "konta");
        Write(Tmp.File("data/ROK.001/Konta.PX"), Big);
        Write(Tmp.File("data/Podpora/Předlohy.db"), "šablony ěščřžýáíé");
        Files = {{Tmp.File("data/ROK.001/Konta.DB"), "ROK.001/Konta.DB"},
                 {Tmp.File("data/ROK.001/Konta.PX"), "ROK.001/Konta.PX"},
                 {Tmp.File("data/Podpora/Předlohy.db"), "Podpora/Předlohy.db"}};
        // Only the path is set here; a test that needs the archive calls ZipCreate itself. The
        // accented file name also takes path encoding through the tests.
        Zip = Tmp.File("Záloha.zip");
    }
};

TEST_F(ZipFixture, RoundTripKeepsNamesContentAndReportsProgress)
{
    QList<Step> steps;
    ZipCreate(Zip, Files, [&](int k, qint64 v, const QString& t) { steps.append({k, v, t}); }, "Probíhá komprimace");

    // One report at the start, three for the files and one at the end make five. An ASSERT is used
    // because the lines below index into the list.
    ASSERT_EQ(steps.size(), 5);
    EXPECT_EQ(steps.first().Kind, 0);
    EXPECT_EQ(steps.first().Value, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(steps[i].Kind, 1);
        EXPECT_EQ(steps[i].Value, i);
    }
    EXPECT_EQ(steps.last().Kind, 2);
    EXPECT_EQ(steps.last().Text, "Probíhá komprimace");

    const QList<ZipEntry> entries = ZipList(Zip);
    QStringList names;
    for (const ZipEntry& e : entries)
        names << e.Name;
    EXPECT_EQ(names, QStringList({"ROK.001/Konta.DB", "ROK.001/Konta.PX", "Podpora/Předlohy.db"}));
    EXPECT_EQ(entries[1].Size, Big.size());

    EXPECT_NO_THROW(ZipTest(Zip));

    const QString out = Tmp.File("out");
    EXPECT_EQ(ZipExtract(Zip, out), 3);
    EXPECT_EQ(Read(out + "/ROK.001/Konta.PX"), Big);
    EXPECT_EQ(Read(out + "/Podpora/Předlohy.db"), QByteArray("šablony ěščřžýáíé"));
}

TEST_F(ZipFixture, NamesAreStoredAsUtf8ForOtherReaders)
{
    ZipCreate(Zip, Files);
    // Raw name bytes with the encoding flag honoured strictly, as another reader sees them.
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(Zip).constData(), ZIP_RDONLY, &err);
    ASSERT_NE(z, nullptr);
    // With the strict flag libzip converts a name that is not marked as UTF-8 from code page 437,
    // so a missing mark would garble the accents and fail the comparison.
    const char* name = zip_get_name(z, 2, ZIP_FL_ENC_STRICT);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(QString::fromUtf8(name), "Podpora/Předlohy.db");
    // The name belongs to the open archive, so the handle is released only after the comparison.
    // Discarding closes it without writing.
    zip_discard(z);
}

TEST_F(ZipFixture, SelectedEntriesWithoutDirectoryNamesOverwrite)
{
    ZipCreate(Zip, Files);
    const QString out = Tmp.File("year");
    // The old file is longer than the five bytes of the new one, so an overwrite that did not
    // truncate would leave a visible tail.
    Write(out + "/Konta.DB", "old contents, longer than the new");
    EXPECT_EQ(ZipExtract(Zip, out, {"ROK.001/Konta.DB", "ROK.001/Konta.PX"}, false), 2);
    EXPECT_EQ(Read(out + "/Konta.DB"), QByteArray("konta"));
    EXPECT_EQ(Read(out + "/Konta.PX"), Big);
    EXPECT_FALSE(QFileInfo::exists(out + "/ROK.001"));
    EXPECT_FALSE(QFileInfo::exists(out + "/Předlohy.db"));

    // Asking for an entry the archive does not hold is an error, not an extraction of zero files.
    EXPECT_THROW(ZipExtract(Zip, out, {"ROK.002/Konta.DB"}), EZipError);
}

TEST_F(ZipFixture, DamagedEntryFailsTheTestAndTheExtraction)
{
    ZipCreate(Zip, Files);
    // Corrupt stored bytes of the large entry without touching the directory.
    QByteArray raw = Read(Zip);
    // The first match is the name in the local header, which stands before the entry's data; the
    // directory's copy comes at the end of the file. An offset of 200 passes the eight name
    // characters and lands in the data.
    const int at = raw.indexOf("Konta.PX") + 200;
    for (int i = 0; i < 64; ++i)
        raw[at + i] = char(raw[at + i] ^ 0x5a);
    Write(Zip, raw);

    try {
        ZipTest(Zip);
        FAIL() << "damaged archive passed the test";
    } catch (const EZipError& e) {
        EXPECT_TRUE(e.Message().contains("ROK.001/Konta.PX")) << e.what();
    }
    EXPECT_THROW(ZipExtract(Zip, Tmp.File("out")), EZipError);
}

TEST_F(ZipFixture, MissingAndInvalidArchivesAreErrors)
{
    EXPECT_THROW(ZipList(Tmp.File("none.zip")), EZipError);
    Write(Tmp.File("bad.zip"), "this is not a zip");
    EXPECT_THROW(ZipTest(Tmp.File("bad.zip")), EZipError);
    // The source does not exist, so creation fails, and the next line makes sure no partial
    // archive remains.
    EXPECT_THROW(ZipCreate(Zip, {{Tmp.File("no such file"), "x"}}), EZipError);
    EXPECT_FALSE(QFileInfo::exists(Zip));
}

// The zip library's own errors reach the user in Czech.
TEST_F(ZipFixture, ErrorsOfTheZipLibraryAreCzech)
{
    // Runs an operation and returns its error text. Without an EZipError the result is empty,
    // which fails the comparisons below.
    const auto message = [](const std::function<void()>& run) {
        try {
            run();
        } catch (const EZipError& e) {
            return e.Message();
        }
        return QString();
    };
    QList<ZipSource> twice = Files;
    twice.append(Files.first());
    const QString exists = message([&] { ZipCreate(Zip, twice); });
    EXPECT_TRUE(exists.endsWith("soubor již existuje")) << exists.toStdString();
    Write(Tmp.File("bad.zip"), "this is not a zip");
    const QString notZip = message([&] { ZipList(Tmp.File("bad.zip")); });
    EXPECT_TRUE(notZip.endsWith("soubor není archivem zip")) << notZip.toStdString();
}

// An archive whose central directory lists one name twice (made by renaming the second
// entry in place) is refused by every reader as such, naming the archive.
TEST_F(ZipFixture, AnArchiveWithANameTwiceIsRefusedAsSuch)
{
    ZipCreate(Zip, {{Files[0].FilePath, "ROK.001/Tables.vldb"}, {Files[1].FilePath, "ROK.002/Tables.vldb"}});
    QByteArray bytes = Read(Zip);
    // The count guards the replacement: both copies of the name must be renamed, or the archive
    // would be inconsistent in another way than the one meant. The two names have equal length, so
    // no offset in the file moves.
    ASSERT_EQ(bytes.count("ROK.002/Tables.vldb"), 2) << "the local header and the central directory";
    bytes.replace("ROK.002/Tables.vldb", "ROK.001/Tables.vldb");
    Write(Zip, bytes);
    const QString expected = "Archiv " + QDir::toNativeSeparators(Zip)
                             + " nelze otevřít: obsahuje více souborů stejného jména, není to záloha programu";
    for (const auto& [what, run] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
             {"list", [&] { ZipList(Zip); }},
             {"test", [&] { ZipTest(Zip); }},
             {"extract", [&] { ZipExtract(Zip, Tmp.File("out")); }}}) {
        QString message;
        try {
            run();
        } catch (const EZipError& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, expected) << what;
    }
    // The refusal comes before extraction creates even its target directory.
    EXPECT_FALSE(QFileInfo::exists(Tmp.File("out")));
}

TEST_F(ZipFixture, FailedCreateLeavesTheOldArchive)
{
    ZipCreate(Zip, Files);
    const QByteArray before = Read(Zip);
    Write(Tmp.File("doomed"), "x");
    // A source that vanishes before the write makes the close fail.
    QList<ZipSource> more = Files;
    more.append({Tmp.File("doomed"), "doomed"});
    // The source still exists when ZipCreate is called and is deleted on the start report, kind 0,
    // so the failure comes late instead of at the first look at the list.
    EXPECT_THROW(ZipCreate(Zip, more, [&](int kind, qint64, const QString&) {
        if (kind == 0)
            QFile::remove(Tmp.File("doomed"));
    }), EZipError);
    EXPECT_EQ(Read(Zip), before);
}

// Builds an archive whose entry names are raw, as a hostile archive could carry them.
QString HostileZip(const QString& path, const char* entryName)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    // Libzip does not copy this buffer and reads it only in zip_close, so it must live until then.
    // The final 0 tells libzip not to free it.
    static const char data[] = "pwned";
    // The harmless entry comes first: an extractor that checked names one at a time while writing
    // would already have put it on disk.
    zip_file_add(z, "ok.txt", zip_source_buffer(z, data, 5, 0), 0);
    zip_file_add(z, entryName, zip_source_buffer(z, data, 5, 0), 0);
    zip_close(z);
    return path;
}

TEST(ZipSlip, EscapingNamesAreRefusedBeforeAnythingIsWritten)
{
    // The names cover parent steps, an absolute path, a backslash and a drive letter. The last
    // one, a/./../evil.txt, would resolve inside the target and is refused all the same.
    for (const char* name : {"../evil.txt", "a/../../evil.txt", "/tmp/evil.txt", "..\\evil.txt",
                             "C:/evil.txt", "a/./../evil.txt"}) {
        vltest::TempDir tmp;
        const QString zip = HostileZip(tmp.File("h.zip"), name);
        const QString target = tmp.File("in/deep");
        // Without directory names only the last part, evil.txt, would be used, yet the archive is
        // refused in that mode too.
        for (bool dirNames : {true, false}) {
            EXPECT_THROW(ZipExtract(zip, target, {}, dirNames), EZipError) << name;
            EXPECT_FALSE(QFileInfo::exists(target + "/ok.txt")) << name;
        }
        EXPECT_FALSE(QFileInfo::exists(tmp.File("in/evil.txt"))) << name;
        EXPECT_FALSE(QFileInfo::exists(tmp.File("evil.txt"))) << name;
    }
}

} // namespace
