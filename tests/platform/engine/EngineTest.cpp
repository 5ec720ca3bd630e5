#include "tests/platform/engine/EngineFixture.h"
#include "tests/support/TestSupport.h"
#include "platform/engine/BDERun.h"
#include "platform/engine/Connection.h"
#include "platform/engine/CzechText.h"
#include "platform/engine/PageScan.h"
#include "platform/engine/PgConnect.h"
#include "platform/engine/SqlDialect.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <algorithm>
#include <random>
#include <QThread>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <QFileInfo>
#include <QProcess>
#include <QDir>
#include <QCoreApplication>

using namespace engine;

namespace {

// The first message of the engine error f raises; empty when it raises none.
QString MessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EEngineError& e) {
        return e.Errors().first().Message;
    }
    return {};
}

int CodeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EEngineError& e) {
        return e.ErrorCode();
    }
    return 0;
}

QString TranslatedText(const EEngineError& e)
{
    try {
        TBDERun::TranslateError(e);
    } catch (const ETranslatedError& t) {
        return t.Message();
    }
    return {};
}

} // namespace

TEST(SqlDialect, TranslatesTheProgramsForms)
{
    const auto schema = [](const QString& alias) {
        if (alias.compare("data", Qt::CaseInsensitive) == 0)
            return QString();
        return alias;
    };
    struct Case { const char* In; const char* Out; };
    const Case cases[] = {
        {"SELECT * FROM Lide.DB", "SELECT * FROM \"Lide\""},
        {"select * from \"Lide.db\" L where L.Indx = :Indx", "select * from \"Lide\" L where L.Indx = ?1"},
        {"SELECT * FROM :Temp:CEKontaVyb K, :OldYear:\"KontaOzn.DB\" O", "SELECT * FROM \"Temp\".\"CEKontaVyb\" K, \"OldYear\".\"KontaOzn\" O"},
        {"SELECT * FROM :data:Lide", "SELECT * FROM \"Lide\""},
        {"WHERE D >= :Od AND D <= :Do OR E = :od", "WHERE D >= ?1 AND D <= ?2 OR E = ?1"},
        {"WHERE T = ':Neni:Param' AND U = '10:20'", "WHERE T = ':Neni:Param' AND U = '10:20'"},
        {"INSERT INTO \":Temp:Transfer.DB\" SELECT 1.5", "INSERT INTO \"Temp\".\"Transfer\" SELECT 1.5"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TranslateSql(c.In, schema).Sql, QString::fromUtf8(c.Out)) << c.In;
    EXPECT_EQ(TranslateSql("WHERE a=:Od OR b=:OD OR c=:Do", schema).ParamNames, QStringList({"Od", "Do"}));
}

TEST(CzechText, OrdersAsCzech)
{
    // Sorted Czech order: accents second, case third, ch after h, č after c, ř after r.
    const QStringList sorted = {"cena", "Cena", "čaj", "dům", "hrad", "chata", "Chata", "ihned", "rak", "řeka",
                                "sud", "šel", "zub", "žena"};
    for (int i = 0; i + 1 < sorted.size(); ++i)
        EXPECT_LT(CzechCompare(sorted[i], sorted[i + 1]), 0) << qPrintable(sorted[i]) << " " << qPrintable(sorted[i + 1]);
    EXPECT_LT(CzechCompare("a", "á"), 0);
    EXPECT_LT(CzechCompare("á", "b"), 0);
    EXPECT_EQ(CzechCompare("Novák", "NOVÁK", true), 0);
    EXPECT_NE(CzechCompare("Novák", "Novak", true), 0);
}

namespace {
// The sample word list, in the order of ICU's Czech collation.
QStringList CzechWords()
{
    QFile f(vltest::SourcePath("tests/platform/engine/data/CzechWords.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList out;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n'))
        if (!line.isEmpty() && !line.startsWith('#'))
            out << line;
    return out;
}

QStringList Shuffled(QStringList list)
{
    std::mt19937 rnd(7);
    std::shuffle(list.begin(), list.end(), rnd);
    return list;
}

int Sign(int v) { return (v > 0) - (v < 0); }
} // namespace

TEST(CzechText, WordListSortsAsIcuCzechAlsoWhenDecomposed)
{
    const QStringList words = CzechWords();
    ASSERT_GT(words.size(), 500);
    const auto sorted = [](QStringList list) {
        std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) { return CzechCompare(a, b) < 0; });
        return list;
    };
    EXPECT_EQ(sorted(Shuffled(words)), words);
    QStringList decomposed;
    for (const QString& w : words)
        decomposed << w.normalized(QString::NormalizationForm_D);
    QStringList back;
    for (const QString& w : sorted(Shuffled(decomposed)))
        back << w.normalized(QString::NormalizationForm_C);
    EXPECT_EQ(back, words);
    // Letters beyond the Czech alphabet sort with their base letters, signs before digits.
    for (const auto& [before, after] : {std::pair{"Gałuszka", "Gamba"}, {"Straße", "Strom"}, {"Øresund", "Pavel"},
                                        {"Đorđević", "Emil"}, {"Æsop", "Bára"}, {"–", "0"}, {"€", "1"}, {"§", "a"},
                                        {"°", "a"}, {"100\u00A0Kč", "1000"}})
        EXPECT_LT(CzechCompare(QString::fromUtf8(before), QString::fromUtf8(after)), 0) << before << " " << after;
    EXPECT_EQ(CzechCompare(QString("čaj").normalized(QString::NormalizationForm_D), "ČAJ", true), 0);
}

TEST(CzechText, AsciiShortcutAgreesWithTheCollator)
{
    std::mt19937 rnd(11);
    const QByteArray common = "aAbcChHhiszZ -_.,09";
    const auto word = [&] {
        QString w;
        const int n = int(rnd() % 6);
        for (int i = 0; i < n; ++i)
            w += QChar(rnd() % 3 ? common[int(rnd() % common.size())] : char(0x20 + rnd() % 0x5F));
        return w;
    };
    for (int i = 0; i < 30000; ++i) {
        const QString a = word(), b = word();
        for (bool ci : {false, true}) {
            const int icu = Sign(CzechCompareIcu(a, b, ci));
            const int got = Sign(CzechCompare(a, b, ci));
            if (icu != 0)
                ASSERT_EQ(got, icu) << qPrintable(a) << " | " << qPrintable(b) << " ci " << ci;
            else
                ASSERT_TRUE(ci ? got == 0 : (got == 0) == (a == b)) << qPrintable(a) << " | " << qPrintable(b);
        }
    }
}

TEST_F(EngineTest, WordsOrderAndComposedTextThroughTheEngine)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    TableDef def;
    def.Name = "Slova";
    def.Fields = {{"Id", FieldType::Integer}, {"Slovo", FieldType::String, 40}};
    def.Indexes = {{"Slovo", {"Slovo"}, true, true}};
    db.CreateTable(def);
    const QStringList words = CzechWords();
    int id = 0;
    QStringList expected;
    for (const QString& w : Shuffled(words)) { // case-insensitive unique: one spelling of each word
        bool known = false;
        for (const QString& x : std::as_const(expected))
            known = known || CzechCompare(x, w, true) == 0;
        if (known)
            continue;
        expected << w;
        db.InsertRow("Slova", {"Id", "Slovo"}, {++id, w.normalized(QString::NormalizationForm_D)});
    }
    std::sort(expected.begin(), expected.end(), [](const QString& a, const QString& b) { return CzechCompare(a, b) < 0; });
    QStringList order;
    for (Cursor c = db.Query("SELECT Slovo FROM Slova ORDER BY Slovo"); c.Next();)
        order << c.Text(0);
    EXPECT_EQ(order, expected) << "stored composed, in the collation's order";
    // Decomposed "čaj" is the same word for the unique index and for a search.
    db.Exec("DELETE FROM Slova WHERE Slovo = :S", {{"S", QString("čaj")}});
    db.InsertRow("Slova", {"Id", "Slovo"}, {0, QString("čaj")});
    EXPECT_EQ(CodeOf([&] { db.InsertRow("Slova", {"Id", "Slovo"}, {-1, QString("čaj").normalized(QString::NormalizationForm_D)}); }),
              Code::KeyViolation);
    Cursor c = db.Query("SELECT count(*) FROM Slova WHERE Slovo = :S", {{"S", QString("čaj").normalized(QString::NormalizationForm_D)}});
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), 1);
}

TEST_F(EngineTest, IndexesOfAFileSortedUnderAnotherCollationAreRebuilt)
{
    const QString dir = Dir("ROK.001");
    {
        auto e = NewEngine();
        e->OpenDatabase("data", dir).Exec("CREATE TABLE W(Jmeno VARCHAR(20) COLLATE VL_CZ)");
    }
    // Another order (reversed bytes) fills the index, as an older collation would have.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/" + TablesFileName).toUtf8().constData(), &raw), SQLITE_OK);
    sqlite3_create_collation(raw, "VL_CZ", SQLITE_UTF8, nullptr, [](void*, int na, const void* a, int nb, const void* b) {
        const int r = memcmp(b, a, size_t(std::min(na, nb)));
        return r ? r : nb - na;
    });
    sqlite3_exec(raw, "CREATE INDEX W_J ON W(Jmeno); UPDATE _vl_meta SET value = 'older' WHERE name = 'collation'", nullptr,
                 nullptr, nullptr);
    for (const QString& w : CzechWords().mid(0, 200)) {
        const QByteArray sql = QString("INSERT INTO W VALUES('%1')").arg(QString(w).replace("'", "''")).toUtf8();
        sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(raw);
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    for (const QString& w : CzechWords().mid(0, 200)) {
        Cursor c = db.Query("SELECT count(*) FROM W WHERE Jmeno = :J", {{"J", w}});
        ASSERT_TRUE(c.Next());
        EXPECT_EQ(c.Int(0), 1) << qPrintable(w);
    }
    Cursor v = db.Query("SELECT value FROM _vl_meta WHERE name = 'collation'");
    ASSERT_TRUE(v.Next());
    EXPECT_EQ(v.Text(0), CzechCollationVersion());
}

TEST_P(StorageTest, CzechOrderUpperLikeAndCaseInsensitiveUniqueIndex)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    TableDef def = Persons();
    def.Indexes = {{"Jmeno", {"Jmeno"}, true, true}};
    db.CreateTable(def);
    const QStringList names = {"Chalupa", "Čech", "Horák", "Cibulka", "Řehoř", "Rys", "Ďáblová", "Dvořák"};
    for (int i = 0; i < names.size(); ++i)
        db.InsertRow("Lide", {"Indx", "Jmeno"}, {QString::number(i), names[i]});
    QStringList order;
    for (Cursor c = db.Query("SELECT Jmeno FROM Lide.DB ORDER BY Jmeno"); c.Next();)
        order << c.Text(0);
    EXPECT_EQ(order, QStringList({"Cibulka", "Čech", "Ďáblová", "Dvořák", "Horák", "Chalupa", "Rys", "Řehoř"}));
    EXPECT_EQ(CodeOf([&] { db.InsertRow("Lide", {"Indx", "Jmeno"}, {"X", "ČECH"}); }), Code::KeyViolation);
    Cursor u = db.Query("SELECT Upper(Jmeno) FROM Lide WHERE Upper(Jmeno) LIKE :P", {{"P", "ŘEH%"}});
    ASSERT_TRUE(u.Next());
    EXPECT_EQ(u.Text(0), "ŘEHOŘ");
    // "every row" patterns match every text and no NULL; an escaped percent sign is itself
    db.InsertRow("Lide", {"Indx", "Jmeno"}, {"N", QVariant()});
    db.InsertRow("Lide", {"Indx", "Jmeno"}, {"S", "5 % sleva"});
    const auto count = [&](const QString& where) {
        Cursor c = db.Query("SELECT count(*) FROM Lide WHERE " + where);
        return c.Next() ? c.Int(0) : -1;
    };
    EXPECT_EQ(count("Jmeno LIKE '%'"), 9);
    EXPECT_EQ(count("Jmeno LIKE '%%'"), 9);
    EXPECT_EQ(count("Jmeno LIKE '%!%%' ESCAPE '!'"), 1);
    EXPECT_EQ(count("Indx LIKE '%'"), 10);
}

// A work table's text keyed by its bytes: ordered by the bytes in a folder (by the Czech rules
// on the server, which ignores the flag), equal exactly where the Czech rules are equal, and
// its layout reads back with the flag, so that a renewal only empties it.
TEST_P(StorageTest, ByteKeyedTextOrdersByTheBytesAndMatchesWhatTheCzechRulesMatch)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    TableDef work;
    work.Name = "Prace";
    work.Fields = {{"Jmeno", FieldType::String, 30}, {"Poradi", FieldType::Integer}};
    work.Fields[0].ByBytes = true;
    work.Indexes = {{"Jmeno", {"Jmeno"}, false, false}};
    db.CreateTable(work);
    const QStringList names = {"Chalupa", "Čech", "ČECH", "Horák", "Cibulka", "cibulka", "Řehoř", "Rys"};
    for (int i = 0; i < names.size(); ++i) {
        db.InsertRow("Lide", {"Indx", "Jmeno"}, {QString::number(i), names[i]});
        db.InsertRow("Prace", {"Jmeno", "Poradi"}, {names[i], i});
    }
    const auto texts = [&](const QString& sql) {
        QStringList out;
        for (Cursor c = db.Query(sql); c.Next();)
            out << c.Text(0);
        return out;
    };
    EXPECT_EQ(texts("SELECT Jmeno FROM Prace ORDER BY Jmeno"),
              OnServer ? QStringList({"cibulka", "Cibulka", "Čech", "ČECH", "Horák", "Chalupa", "Rys", "Řehoř"})
                       : QStringList({"Chalupa", "Cibulka", "Horák", "Rys", "cibulka", "ČECH", "Čech", "Řehoř"}));
    // each work row meets exactly its own person, both ways round, and groups apart
    EXPECT_EQ(texts("SELECT count(*) FROM Prace p JOIN Lide l ON p.Jmeno = l.Jmeno AND p.Poradi = CAST(l.Indx AS INTEGER)"),
              QStringList{QString::number(names.size())});
    EXPECT_EQ(texts("SELECT count(*) FROM Lide l JOIN Prace p ON l.Jmeno = p.Jmeno"), QStringList{QString::number(names.size())});
    EXPECT_EQ(texts("SELECT count(*) FROM (SELECT Jmeno FROM Prace GROUP BY Jmeno) AS g"), QStringList{QString::number(names.size())});
    // the storage's hints for its planner (none on a server) leave the rows as they were
    const QString bytes = db.Hint(Database::SqlHint::ByBytes), notByIndex = db.Hint(Database::SqlHint::NotByIndex);
    EXPECT_EQ(bytes.isEmpty(), OnServer);
    EXPECT_EQ(notByIndex.isEmpty(), OnServer);
    EXPECT_EQ(texts(QString("SELECT count(*) FROM Lide l JOIN Prace p ON l.Jmeno = p.Jmeno%1 WHERE %2p.Poradi >= 0").arg(bytes, notByIndex)),
              QStringList{QString::number(names.size())});
    EXPECT_EQ(db.GetTableDef("Prace").Fields, work.Fields);
    EXPECT_FALSE(db.GetTableDef("Lide").Fields[1].ByBytes);
    db.RenewTable(work);
    EXPECT_EQ(texts("SELECT count(*) FROM Prace"), QStringList{"0"});
    EXPECT_EQ(db.GetTableDef("Prace").Fields, work.Fields);
}

// Text written into the statement is composed as bound text is: one key for Czech text in
// either form, and a search in either form finds it.
TEST_P(StorageTest, DecomposedTextInTheStatementIsStoredAndComparedComposed)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    const QString composed = "Čížková";
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    const QString key = "Žák";
    const QString decomposedKey = key.normalized(QString::NormalizationForm_D);
    ASSERT_NE(decomposed, composed);
    db.Exec("INSERT INTO Lide (Indx, Jmeno) VALUES ('" + decomposedKey + "', '" + decomposed + "')");
    EXPECT_EQ(CodeOf([&] { db.Exec("INSERT INTO Lide (Indx, Jmeno) VALUES ('" + key + "', 'jiná')"); }), Code::KeyViolation);
    EXPECT_EQ(CodeOf([&] { db.InsertRow("Lide", {"Indx"}, {key}); }), Code::KeyViolation);
    Cursor stored = db.Query("SELECT Indx, Jmeno FROM Lide");
    ASSERT_TRUE(stored.Next());
    EXPECT_EQ(stored.Text(0), key);
    EXPECT_EQ(stored.Text(1), composed);
    EXPECT_FALSE(stored.Next());
    for (const QString& where : {"Jmeno = '" + decomposed + "'", "Jmeno = '" + composed + "'",
                                 "Upper(Jmeno) = Upper('" + decomposed + "')", "Jmeno LIKE '" + decomposed.left(4) + "%'"}) {
        Cursor c = db.Query("SELECT count(*) FROM Lide WHERE " + where);
        ASSERT_TRUE(c.Next());
        EXPECT_EQ(c.Int(0), 1) << where.toStdString();
    }
}

// A network directory in a data folder that cannot be written to says that the folder is
// read-only: the directory itself when it is there, else the data folder where it would be made.
TEST_F(EngineTest, AReadOnlyDataFolderIsNamedAsReadOnly)
{
    for (const bool netExists : {true, false}) {
        SCOPED_TRACE(netExists ? "Net there" : "Net to be made");
        const QString data = Tmp.File(netExists ? "ro1" : "ro2"), net = data + "/Net";
        ASSERT_TRUE(QDir().mkpath(netExists ? net : data));
        const auto readOnly = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                              | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
        for (const QString& d : netExists ? QStringList{net, data} : QStringList{data})
            ASSERT_TRUE(QFile::setPermissions(d, readOnly));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VL_ENGINE_CHILD", "read-only-data");
        env.insert("VL_ENGINE_DIR", data);
        env.insert("VL_ENGINE_NET", net);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineChild.Run"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        for (const QString& d : {data, net})
            QFile::setPermissions(d, readOnly | QFileDevice::WriteOwner);
        if (out.contains("NOT READ-ONLY"))
            GTEST_SKIP() << "no read-only view of a folder for a child of root here";
        const QString expected = QStringLiteral("MESSAGE Síťový adresář %1 nelze použít: do složky %2 nelze zapisovat, je jen pro čtení.")
                                     .arg(QDir::toNativeSeparators(net), QDir::toNativeSeparators(netExists ? net : data));
        EXPECT_TRUE(out.contains(expected)) << out.toStdString();
    }
}

// A year file or folder that a user other than root may not write to is named as such when
// the data are opened, not by the engine's English at the first save (the child drops to the
// user "nobody" when it runs as root).
TEST_F(EngineTest, AFileOrFolderThatMayNotBeWrittenIsNamedAsSuch)
{
    QTemporaryDir shared(vltest::SharedTempPath() + "/vlnezapis-XXXXXX");
    ASSERT_TRUE(shared.isValid());
    const QString net = shared.filePath("Net"), data = shared.filePath("ROK.001"), file = data + "/" + TablesFileName;
    ASSERT_TRUE(QDir().mkpath(net) && QDir().mkpath(data));
    {
        Engine e;
        e.GetSession().SetNetDir(net);
        e.GetSession().Open();
        Database& db = e.OpenDatabase("data", data);
        db.CreateTable(Persons());
        db.InsertRow("Lide", {"Indx", "Jmeno"}, {"001", "Novák"});
    }
    const auto mode = [](const QString& path, mode_t m) { return ::chmod(QFile::encodeName(path).constData(), m) == 0; };
    ASSERT_TRUE(mode(shared.path(), 0755) && mode(net, 0777));
    const auto bytes = [&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    struct TCase { const char* Name; mode_t Folder, File; QString Says; };
    const TCase cases[] = {{"file 444", 0777, 0444, FileNotWritableText(file)},
                           {"folder 555", 0555, 0666, FolderNotWritableText(data)},
                           {"both", 0555, 0444, FolderNotWritableText(data)}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString& f : QDir(data).entryList(QDir::Files))
            ASSERT_TRUE(mode(QDir(data).filePath(f), 0666));
        ASSERT_TRUE(mode(file, c.File) && mode(data, c.Folder));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VL_ENGINE_CHILD", "unwritable");
        env.insert("VL_ENGINE_DIR", data);
        env.insert("VL_ENGINE_NET", net);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineChild.Run"});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        ASSERT_TRUE(mode(data, 0777) && mode(file, 0666));
        if (out.contains("NO USER"))
            GTEST_SKIP() << "the child cannot become another user here";
        EXPECT_TRUE(out.contains("MESSAGE " + c.Says)) << out.toStdString();
        EXPECT_EQ(bytes(), before);
    }
}

// A write that finds the disk full says so in Czech, naming the folder.
TEST_F(EngineTest, AFullDiskIsReportedInCzech)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    Cursor pages = db.Query("PRAGMA page_count");
    ASSERT_TRUE(pages.Next());
    db.Exec("PRAGMA max_page_count = " + QString::number(pages.Int(0) + 2));
    pages.Close();
    QString message;
    try {
        for (int i = 0; i < 1000; ++i)
            db.InsertRow("Lide", {"Indx", "Foto"}, {QString::number(i), QByteArray(4000, 'x')});
    } catch (const EEngineError& error) {
        message = error.Message();
    }
    EXPECT_TRUE(message.startsWith("Data nelze zapsat: na disku se složkou " + QDir::toNativeSeparators(Dir("ROK.001"))))
        << message.toStdString();
    EXPECT_FALSE(message.contains("disk is full")) << message.toStdString();
}

// A lone session's row write is held for its transaction's commit. When committing it finds
// the disk full later, at the transaction's next write, at a read after another alias of the
// directory committed it, or at the commit, the user is told in Czech, the transaction is
// given up with everything it wrote, and the next one works.
TEST_F(EngineTest, AHeldWriteThatFindsTheDiskFullLaterGivesItsTransactionUpInCzech)
{
    struct TCase {
        const char* Name;
        std::function<void(Database& db, Database& other)> Next;
    };
    const TCase cases[] = {
        {"the next write", [](Database& db, Database&) { db.InsertRow("Lide", {"Indx"}, {"003"}); }},
        {"a read after another alias's write",
         [](Database& db, Database& other) {
             other.InsertRow("Lide", {"Indx"}, {"009"}); // commits the held write first
             db.Query("SELECT COUNT(*) FROM Lide").Next();
         }},
        {"the commit", [](Database& db, Database&) { db.Commit(); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto e = NewEngine();
        const QString dir = Dir(QStringLiteral("ROK.%1").arg(&c - cases));
        Database& db = e->OpenDatabase("data", dir);
        Database& other = e->OpenDatabase("other", dir);
        db.CreateTable(Persons());
        db.InsertRow("Lide", {"Indx"}, {"001"});
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"002"}); // held until the next write or the commit
        SimulateFullDiskAtNextCommit();
        const QString message = MessageOf([&] { c.Next(db, other); });
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(dir) + " není dost volného místa")) << message.toStdString();
        EXPECT_FALSE(message.contains("disk is full")) << message.toStdString();
        EXPECT_FALSE(db.InTransaction());
        EXPECT_TRUE(db.TransactionGivenUp());
        db.Rollback(); // the caller's rollback after it is answered as done
        EXPECT_FALSE(db.TransactionGivenUp());
        QStringList keys;
        for (Cursor k = db.Query("SELECT Indx FROM Lide WHERE Indx < '009' ORDER BY Indx"); k.Next();)
            keys << k.Text(0);
        EXPECT_EQ(keys, QStringList{"001"});
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {"002"});
        db.Commit();
        EXPECT_EQ(MessageOf([&] { db.Query("SELECT Indx FROM Lide WHERE Indx = '002'").Next(); }), QString());
    }
}

// A repair, and the opening before it, on a disk with little room left name the full disk
// whichever step runs out of room (with the room the repair needs), never another cause, and
// leave the file as it was; with room enough the repair is made. The disk is a small one of
// a child's own (skipped where the child cannot make it).
TEST_F(EngineTest, ARepairOnAFullDiskNamesTheFullDiskAtEveryStep)
{
    const QString source = Dir("zdroj");
    {
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", source);
        db.CreateTable(Persons());
        db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 400)"
                " INSERT INTO Lide(Indx, Jmeno, Foto) SELECT printf('%05d', i), 'Jméno ' || i, zeroblob(900) FROM n");
    }
    {
        // one page amid the rows overwritten: the file needs its repair
        QFile f(QDir(source).filePath(TablesFileName));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 40 * 4096);
        f.seek(f.size() / 2 / 4096 * 4096);
        f.write(QByteArray(4096, char(0x5A)));
    }
    const QString mnt = Tmp.File("disk");
    ASSERT_TRUE(QDir().mkpath(mnt));
    const auto run = [&](const char* step, qint64 leave) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VL_ENGINE_CHILD", "full-disk");
        env.insert("VL_ENGINE_DIR", source);
        env.insert("VL_ENGINE_NET", NetDir());
        env.insert("VL_ENGINE_MNT", mnt);
        env.insert("VL_ENGINE_STEP", step);
        env.insert("VL_ENGINE_EXTRA", QString::number(leave));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineChild.Run"});
        return child.waitForFinished(120000) ? QString::fromUtf8(child.readAllStandardOutput()) : QStringLiteral("HUNG");
    };
    const QString file = QDir::toNativeSeparators(mnt + "/ROK.001/" + TablesFileName);
    const QString full = QDir::toNativeSeparators(mnt + "/ROK.001") + " není dost volného místa";
    bool repaired = false;
    for (const qint64 leave : {qint64(0), qint64(16) << 10, qint64(64) << 10, qint64(200) << 10, qint64(400) << 10,
                               qint64(700) << 10, qint64(1000) << 10, qint64(1500) << 10, qint64(2500) << 10,
                               qint64(8) << 20}) {
        for (const char* step : {"repair", "open"}) {
            SCOPED_TRACE(std::string(step) + " with " + std::to_string(leave / 1024) + " kB free");
            const QString out = run(step, leave);
            if (out.contains("NO TMPFS"))
                GTEST_SKIP() << "no disk of its own for a child here";
            if (out.contains("DONE")) {
                repaired = repaired || std::string(step) == "repair";
                continue;
            }
            EXPECT_TRUE(out.contains("SAME")) << out.toStdString();
            if (std::string(step) == "repair") {
                EXPECT_TRUE(out.contains("MESSAGE Soubor " + file + " nelze opravit. Data nelze zapsat: na disku se složkou " + full
                                         + " (potřeba je asi "))
                    << out.toStdString();
            } else {
                EXPECT_TRUE(out.contains("MESSAGE ") && out.contains(full)) << out.toStdString();
            }
            for (const char* wrong : {"WAL", "odmítl", "uzavřít", "disk is full", "database"})
                EXPECT_FALSE(out.contains(wrong)) << out.toStdString();
        }
    }
    EXPECT_TRUE(repaired) << "with room enough the repair is made";
}

TEST_P(StorageTest, TypedValuesRoundTripAndOneNameGetsOneValue)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    const QByteArray blob("\x00\x01\xff", 3);
    db.InsertRow("Lide", {"Indx", "Jmeno", "Castka", "Datum", "Clen", "Foto"},
                 {"001", "Novák", qlonglong(123450), QDate(2024, 2, 29), true, blob});
    db.InsertRow("Lide", {"Indx", "Jmeno"}, {"002", ""});
    db.InsertRow("Lide", {"Indx", "Jmeno"}, {"003", QString(40, 'x')});
    Cursor c = db.Query("SELECT Jmeno, Castka, Datum, Clen, Foto FROM Lide WHERE Indx = :I OR Jmeno = :I", {{"i", "001"}});
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Value(0), QVariant("Novák"));
    EXPECT_EQ(c.ColumnType(1), FieldType::Currency);
    EXPECT_EQ(c.Value(1).toLongLong(), 123450);
    EXPECT_EQ(c.Value(2), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(c.Value(3), QVariant(true));
    EXPECT_EQ(c.Value(4).toByteArray(), blob);
    EXPECT_FALSE(c.Next());
    Cursor blank = db.Query("SELECT Jmeno IS NULL FROM Lide WHERE Indx='002'");
    ASSERT_TRUE(blank.Next());
    EXPECT_EQ(blank.Int(0), 1) << "blank strings are stored as null";
    Cursor cut = db.Query("SELECT length(Jmeno) FROM Lide WHERE Indx='003'");
    ASSERT_TRUE(cut.Next());
    EXPECT_EQ(cut.Int(0), 30) << "strings are cut to the field size";
    EXPECT_EQ(CodeOf([&] { db.Exec("UPDATE Lide SET Jmeno = :J", {{"J", QString(31, 'y')}}); }), Code::CheckViolation);
    Cursor range = db.Query("SELECT count(*) FROM Lide WHERE Datum BETWEEN :Od AND :Do",
                            {{"Od", QDate(2024, 1, 1)}, {"Do", QDate(2024, 12, 31)}});
    ASSERT_TRUE(range.Next());
    EXPECT_EQ(range.Int(0), 1);
}

// An undo that a table refuses for a row (its key taken by another session meanwhile) is done
// for the rest; the refused row's former state is kept in the rejected rows and the error
// names the table: at a rollback, and for a dead session's work at the next statement.
TEST_P(StorageTest, AnUndoATableRefusesKeepsTheRowAsideAndNamesTheTable)
{
    const QString dir = Dir("ROK.001");
    const QString rejected = "_vl_rejected";
    const auto keptAside = [&](Database& db) {
        QStringList out;
        Cursor c = db.Query("SELECT tbl, reason, data FROM " + rejected + " ORDER BY seq");
        while (c.Next())
            out << c.Text(0) + "|" + (c.Text(1).startsWith("změnu nelze vrátit zpět: ") ? "důvod" : c.Text(1)) + "|"
                       + (c.Text(2).contains("původní") ? "původní" : c.Text(2));
        return out;
    };
    const QString says = "Změny tabulky Lide nebylo možné vrátit zpět (záznamů: 1); původní stav těchto záznamů je"
                         " uschován v tabulce _vl_rejected (";
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    for (const char* k : {"001", "002", "003"})
        db.InsertRow("Lide", {"Indx", "Jmeno", "Foto"}, {k, "původní", QByteArray("blob")});
    {
        SCOPED_TRACE("rollback");
        auto other = NewEngine();
        Database& odb = other->OpenDatabase("data", dir);
        db.StartTransaction();
        db.Exec("DELETE FROM Lide WHERE Indx = '001'");
        db.Exec("UPDATE Lide SET Jmeno = 'změněno' WHERE Indx = '002'");
        odb.InsertRow("Lide", {"Indx", "Jmeno"}, {"001", "nový"});
        const QString message = MessageOf([&] { db.Rollback(); });
        EXPECT_TRUE(message.startsWith(says)) << message.toStdString();
        EXPECT_FALSE(db.InTransaction());
        Cursor c = db.Query("SELECT Indx, Jmeno FROM Lide ORDER BY Indx");
        QStringList rows;
        while (c.Next())
            rows << c.Text(0) + " " + c.Text(1);
        EXPECT_EQ(rows, QStringList({"001 nový", "002 původní", "003 původní"}));
        EXPECT_EQ(keptAside(db), QStringList({"Lide|důvod|původní"}));
        EXPECT_EQ(EngineRows(db, "undo"), 0);
    }
    {
        SCOPED_TRACE("a dead session's work");
        db.Exec("DELETE FROM Lide WHERE Indx = '001'");
        db.InsertRow("Lide", {"Indx", "Jmeno", "Foto"}, {"001", "původní", QByteArray("blob")});
        auto child = StartChild("txn-kill", dir); // deletes 002 among its changes
        db.InsertRow("Lide", {"Indx", "Jmeno"}, {"002", "nový"});
        KillChild(*child);
        // the next statement (on a server the one after the watch has seen the session gone)
        QString message;
        RunLoopUntil([&] {
            if (message.isEmpty())
                message = MessageOf([&] { db.Query("SELECT count(*) FROM Lide").Next(); });
            return !message.isEmpty();
        }, 30000);
        EXPECT_TRUE(message.startsWith(says)) << message.toStdString();
        EXPECT_EQ(MessageOf([&] { db.Query("SELECT count(*) FROM Lide").Next(); }), QString()) << "told once";
        Cursor c = db.Query("SELECT Indx, Jmeno FROM Lide ORDER BY Indx");
        QStringList rows;
        while (c.Next())
            rows << c.Text(0) + " " + c.Text(1);
        EXPECT_EQ(rows, QStringList({"001 původní", "002 nový", "003 původní"}));
        EXPECT_EQ(keptAside(db), QStringList({"Lide|důvod|původní", "Lide|důvod|původní"}));
        EXPECT_EQ(EngineRows(db, "undo"), 0);
    }
}

// A date's parts as text, as the year carry-overs read a closing date's year.
TEST_P(StorageTest, PartsOfADateReadAsItsDigits)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    db.InsertRow("Lide", {"Indx", "Jmeno", "Datum"}, {"001", "Novák", QDate(2004, 6, 30)});
    db.InsertRow("Lide", {"Indx", "Jmeno"}, {"002", "Bez data"});
    const struct { const char* Expr; const char* Value; } cases[] = {
        {"substr(Datum, 1, 4)", "2004"},
        {"CAST(substr(Datum, 1, 4) AS INTEGER) + 1", "2005"},
        {"substr(Datum, 6, 2)", "06"},
        {"substr(Datum, 9)", "30"},
    };
    for (const auto& c : cases) {
        Cursor q = db.Query(QStringLiteral("SELECT %1 FROM Lide ORDER BY Indx").arg(c.Expr));
        ASSERT_TRUE(q.Next()) << c.Expr;
        EXPECT_EQ(q.Value(0).toString(), QString(c.Value)) << c.Expr;
        ASSERT_TRUE(q.Next()) << c.Expr;
        EXPECT_TRUE(q.IsNull(0)) << c.Expr;
    }
    Cursor q = db.Query("SELECT count(*) FROM Lide WHERE CAST(substr(Datum, 1, 4) AS INTEGER) >= :Year", {{"Year", 2004}});
    ASSERT_TRUE(q.Next());
    EXPECT_EQ(q.Int(0), 1);
}

// A carry of rows from a table of the same layout in another directory, as the year's
// transfers write it: the rows come whole and are numbered anew beside the ones there.
TEST_P(StorageTest, RowsInsertedFromATableOfTheSameLayoutAreNumberedAnew)
{
    auto e = NewEngine();
    Database& now = e->OpenDatabase("data", Dir("ROK.002"));
    Database& old = e->OpenDatabase("OldYear", Dir("ROK.001"));
    for (Database* db : {&now, &old}) db->CreateTable(Persons());
    for (const char* indx : {"001", "002", "003"})
        old.InsertRow("Lide", {"Indx", "Jmeno", "Datum"}, {indx, QString("Starý ") + indx, QDate(2004, 6, 30)});
    now.InsertRow("Lide", {"Indx", "Jmeno"}, {"009", "Nový"});
    for (const char* sql : {"INSERT INTO Lide SELECT * FROM :OldYear:Lide WHERE Indx = '002'",
                            "INSERT INTO \"Lide.DB\" SELECT * FROM :OldYear:Lide O WHERE O.Indx NOT IN (SELECT Indx FROM Lide)"})
        EXPECT_EQ(CodeOf([&] { now.Exec(sql); }), 0) << sql;
    now.InsertRow("Lide", {"Indx", "Jmeno"}, {"010", "Další"});
    QStringList rows;
    for (Cursor c = now.Query("SELECT Indx, Jmeno, Datum FROM Lide ORDER BY Indx"); c.Next();)
        rows << c.Text(0) + "|" + c.Text(1) + "|" + c.Value(2).toDate().toString(Qt::ISODate);
    EXPECT_EQ(rows, QStringList({"001|Starý 001|2004-06-30", "002|Starý 002|2004-06-30", "003|Starý 003|2004-06-30",
                                 "009|Nový|", "010|Další|"}));
}

TEST_P(StorageTest, RollbackRestoresInsertedChangedAndDeletedRowsExactly)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    for (int i = 0; i < 5; ++i)
        db.InsertRow("Lide", {"Indx", "Jmeno", "Foto", "Castka"},
                     {QString::number(i), QString("Jméno %1").arg(i), QByteArray(100 + i, char(i)), qlonglong(i * 10000)});
    const QStringList before = Dump(db, "Lide");
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"9"});
    db.UpdateRow("Lide", db.FindRow("Lide", {"1"}), {"Jmeno", "Foto"}, {"jiné", QByteArray("x")});
    db.Exec("UPDATE Lide SET Indx = '7' WHERE Indx = '2'");
    db.DeleteRow("Lide", db.FindRow("Lide", {"3"}));
    db.Exec("DELETE FROM Lide WHERE Indx = '4'");
    Cursor seen = db.Query("SELECT count(*) FROM Lide");
    ASSERT_TRUE(seen.Next());
    EXPECT_EQ(seen.Int(0), 4) << "the transaction sees its own rows";
    seen.Close();
    db.Rollback();
    EXPECT_EQ(Dump(db, "Lide"), before);
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"8"});
    db.Commit();
    EXPECT_EQ(Dump(db, "Lide").size(), before.size() + 1);
    EXPECT_EQ(EngineRows(db, "undo"), 0);
}

// Statements of many rows in a transaction (on the server each statement's undo is written
// at once) roll back exactly, each alone and all in one transaction: rows moved to other
// rowids, also into rowids the transaction freed, and a master's key change carried over to
// its details among them. Committed, they stay.
TEST_P(StorageTest, SetStatementsInATransactionRollBackExactly)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    TableDef pay = Payments({"Doklad"});
    pay.Links = {{"Indx", {"Indx"}, "Lide", true}};
    db.CreateTable(pay);
    for (int i = 0; i < 40; ++i) {
        const QString key = QString("%1").arg(i, 3, 10, QChar('0'));
        db.InsertRow("Lide", {"Indx", "Jmeno", "Castka", "Datum", "Clen", "Foto"},
                     {key, QString("Jméno %1").arg(i), qlonglong(i * 10000), QDate(2004, 1, 1).addDays(i), i % 2 ? "T" : "F",
                      i % 3 ? QVariant(QByteArray(i, char(i))) : QVariant()});
        db.InsertRow("Mouhr", {"Doklad", "Indx", "Cena"}, {QString("D%1").arg(i), key, qlonglong(i)});
    }
    const auto dump = [&] { return Dump(db, "Lide") + QStringList{"--"} + Dump(db, "Mouhr"); };
    const QStringList before = dump();
    const struct {
        const char* Name;
        QStringList Sql;
    } cases[] = {
        {"update", {"UPDATE Lide SET Jmeno = Jmeno || ' změněno', Castka = Castka * 2, Foto = NULL WHERE Indx < '030'"}},
        {"delete", {"DELETE FROM Mouhr WHERE Cena >= 10"}},
        {"insert from a select", {"INSERT INTO Lide (Indx, Jmeno, Castka, Foto) SELECT 'N' || Indx, Jmeno, Castka, Foto"
                                  " FROM Lide WHERE Indx < '020'"}},
        {"rows moved away, then into the rowids freed",
         {"UPDATE Mouhr SET rowid = rowid + 1000, Cena = Cena + 1 WHERE Cena < 5", "UPDATE Mouhr SET rowid = rowid - 1001 WHERE rowid > 1000"}},
        {"rowid named, none moved", {"UPDATE Mouhr SET rowid = rowid, Cena = -Cena WHERE Cena >= 30"}},
        {"key change carried to details", {"UPDATE Lide SET Indx = 'X' || Indx WHERE Indx >= '035'"}},
        {"nothing changed", {"UPDATE Lide SET Jmeno = 'nikdo' WHERE Indx = 'není'"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        db.StartTransaction();
        for (const QString& sql : c.Sql)
            db.Exec(sql);
        if (std::string(c.Name) != "nothing changed") {
            EXPECT_NE(dump(), before);
        }
        db.Rollback();
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(EngineRows(db, "undo"), 0);
    }
    const auto all = [&] {
        for (const auto& c : cases)
            for (const QString& sql : c.Sql)
                db.Exec(sql);
    };
    // the rows without their rowids: a server numbers the inserted rows anew after a rollback
    const auto values = [&] {
        QStringList rows = dump();
        for (QString& r : rows)
            r = r.section('|', 1);
        rows.sort();
        return rows;
    };
    db.StartTransaction();
    all();
    const QStringList changed = values();
    EXPECT_NE(dump(), before);
    db.Rollback();
    EXPECT_EQ(dump(), before) << "all in one transaction";
    db.StartTransaction();
    all();
    db.Commit();
    EXPECT_EQ(values(), changed);
}

// Values that a former row's text could get wrong come back exactly from a rollback: empty
// fields, quotes, commas, parentheses, backslashes and line ends in text, letters beyond
// ASCII, the ends of the number ranges, doubles that need every digit, the first day and a
// time with milliseconds, every byte in a blob; written back from statements of many rows,
// a post, a row moved to another rowid and deletes, also of rows the transaction inserted
// or changed before. On the server half the records are
// rewritten in an earlier build's form (the row as a JSON object), which replays alike.
TEST_P(StorageTest, RollbackGivesBackEveryValueExactly)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    TableDef t;
    t.Name = "Hodnoty";
    t.Fields = {{"Id", FieldType::String, 5, true}, {"Text", FieldType::String, 60}, {"Memo", FieldType::Memo},
                {"Mala", FieldType::SmallInt}, {"Cislo", FieldType::Integer}, {"Castka", FieldType::Currency},
                {"Realne", FieldType::Float}, {"Datum", FieldType::Date}, {"Cas", FieldType::Time},
                {"Kdy", FieldType::DateTime}, {"Ano", FieldType::Boolean}, {"Data", FieldType::Blob},
                {"Poradi", FieldType::AutoInc}};
    t.PrimaryKey = {"Id"};
    db.CreateTable(t);
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes += char(i);
    const QStringList fields{"Id", "Text", "Memo", "Mala", "Cislo", "Castka", "Realne", "Datum", "Cas", "Kdy", "Ano", "Data"};
    const QList<QVariantList> rows = {
        {"1"},
        {"2", "\"uvozovky\", 'apostrof', (závorky), zpětné\\lomítko", "řádek 1\nřádek 2\t\"x\"\r\n\\N", -32768,
         std::numeric_limits<qlonglong>::max(), qlonglong(-1234567890123456), 0.1 + 0.2, QDate(1, 1, 1), QTime(23, 59, 59, 999),
         QDateTime(QDate(2026, 12, 17), QTime(8, 30, 0, 123)), "T", bytes},
        {"3", " mezery na krajích ", "😀 Žluťoučký kůň úpěl ďábelské ódy", 32767, std::numeric_limits<qlonglong>::min() + 1,
         qlonglong(0), 1e-300, QDate(9999, 12, 31), QTime(0, 0), QDateTime(QDate(2000, 2, 29), QTime(0, 0)), "F",
         QByteArray("\\x00'\"(),")},
        {"4", "NULL", "{\"a\": [1, 2]}", 0, qlonglong(0), qlonglong(1), -1.7976931348623157e308, QDate(2024, 2, 29),
         QTime(12, 0, 0, 1), QDateTime(QDate(1970, 1, 1), QTime(0, 0)), QVariant(), QByteArray(1, '\0')},
        {"5", "a\",\"b", "()", 1, qlonglong(-1), qlonglong(-1), 123456789.125, QDate(1900, 1, 1), QTime(1, 2, 3), QVariant(),
         "T", QByteArray("\\")},
    };
    for (const QVariantList& r : rows)
        db.InsertRow("Hodnoty", fields.mid(0, r.size()), r);
    const QStringList before = Dump(db, "Hodnoty");
    db.StartTransaction();
    db.Exec("INSERT INTO Hodnoty (Id, Text) VALUES ('6', 'nový')");
    db.Exec("UPDATE Hodnoty SET Text = 'x', Memo = NULL, Realne = 1, Data = NULL, Datum = NULL");
    db.UpdateRow("Hodnoty", db.FindRow("Hodnoty", {"2"}), {"Text", "Cislo"}, {"jiný", 7});
    db.Exec("UPDATE Hodnoty SET rowid = rowid + 100, Cas = NULL WHERE Id = '3'");
    db.Exec("DELETE FROM Hodnoty WHERE Id = '4'");
    db.DeleteRow("Hodnoty", db.FindRow("Hodnoty", {"5"}));
    EXPECT_NE(Dump(db, "Hodnoty"), before);
    if (db.IsOnServer()) {
        // the insert's rows, the first change of each row (a row the transaction inserted or
        // changed before needs no further record) and the move, which goes row by row
        EXPECT_EQ(EngineRows(db, "undo"), 1 + 1 + 1);
        // an earlier build's records: a record per row, in their order, every other one with
        // the row as an object by the columns' names
        PGconn* c = ConnectServer("test");
        for (const char* sql :
             {"WITH e AS (SELECT u.seq, x.k, u.session, u.txn, u.sch, u.tbl, u.op, x.r AS rid,"
              " CASE WHEN u.op = 2 THEN x.r END AS rid2, u.data -> (x.k::int - 1) AS data FROM _vl.undo u,"
              " unnest(u.rids) WITH ORDINALITY x(r, k) WHERE u.rids IS NOT NULL UNION ALL SELECT seq, 0, session, txn,"
              " sch, tbl, op, rid, rid2, data FROM _vl.undo WHERE rids IS NULL), gone AS (DELETE FROM _vl.undo)"
              " INSERT INTO _vl.undo(seq, session, txn, sch, tbl, op, rid, rid2, data) SELECT 1000000 + row_number()"
              " OVER (ORDER BY seq, k), session, txn, sch, tbl, op, rid, rid2, data FROM e",
              "UPDATE _vl.undo u SET data = to_jsonb((u.data #>> '{}')::\"rok.001\".hodnoty)"
              " WHERE jsonb_typeof(u.data) = 'string' AND u.seq % 2 = 0"}) {
            PGresult* r = PQexec(c, sql);
            EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQresultErrorMessage(r);
            EXPECT_GT(QByteArray(PQcmdTuples(r)).toInt(), 0);
            PQclear(r);
        }
        PQfinish(c);
        EXPECT_EQ(EngineRows(db, "undo"), 1 + 5 + 1);
    }
    db.Rollback();
    EXPECT_EQ(Dump(db, "Hodnoty"), before);
    EXPECT_EQ(EngineRows(db, "undo"), 0);
}

// Links checked once per statement (on the server from the statement's rows) refuse and carry
// over as the folder's do, for statements of a few rows and of many (the server plans those
// as they run): a statement with one wrong row is refused with the link's error and leaves
// nothing; a master's key change goes over to every detail; a row
// moved to another rowid is checked as any other; a link with an empty field names nothing.
TEST_P(StorageTest, LinksHoldForStatementsOfManyRows)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    TableDef kinds;
    kinds.Name = "Druhy";
    kinds.Fields = {{"Kod", FieldType::String, 3, true}, {"Verze", FieldType::Integer, 0, true}, {"Nazev", FieldType::String, 20}};
    kinds.PrimaryKey = {"Kod", "Verze"};
    db.CreateTable(kinds);
    TableDef pay = Payments({"Doklad"});
    pay.Links = {{"Plátce 100% 'A'", {"Indx"}, "Lide", false}};
    db.CreateTable(pay);
    TableDef qual;
    qual.Name = "Kvalif";
    qual.Fields = {{"Indx", FieldType::String, 5, true}, {"Kod", FieldType::String, 3}, {"Verze", FieldType::Integer}};
    qual.PrimaryKey = {"Indx", "Kod"};
    qual.Links = {{"Kvalifikace", {"Indx"}, "Lide", true}, {"Druh", {"Kod", "Verze"}, "Druhy", false}};
    db.CreateTable(qual);
    for (const auto& [kod, verze] : {std::pair{"A", 1}, {"B", 1}, {"B", 2}})
        db.InsertRow("Druhy", {"Kod", "Verze"}, {kod, verze});
    // payments of the persons 010-049, qualifications of 000-009 (A 1) and 050-054 (B 2)
    for (int i = 0; i < 80; ++i) {
        const QString key = QString("%1").arg(i, 3, 10, QChar('0'));
        db.InsertRow("Lide", {"Indx", "Jmeno", "Foto"}, {key, QString("Jméno %1").arg(i), QByteArray(i, char(i))});
        if (i >= 10 && i < 50)
            db.InsertRow("Mouhr", {"Doklad", "Indx", "Cena"}, {QString("D%1").arg(i), key, qlonglong(i)});
        if (i < 10 || (i >= 50 && i < 55))
            db.InsertRow("Kvalif", {"Indx", "Kod", "Verze"}, {key, i < 10 ? "A" : "B", i < 10 ? 1 : 2});
    }
    const auto dump = [&] {
        QStringList all;
        for (const char* t : {"Lide", "Druhy", "Mouhr", "Kvalif"})
            all << Dump(db, t) << "--";
        return all;
    };
    const auto count = [&](const QString& sql) {
        Cursor c = db.Query(sql);
        return c.Next() ? c.Int(0) : -1;
    };
    const QString orphans = "SELECT count(*) FROM Kvalif k WHERE NOT EXISTS(SELECT 1 FROM Lide l WHERE l.Indx = k.Indx)";
    const QStringList before = dump();
    const QString missing = "Záznam, na který odkazuje vazba %1, neexistuje.", details = "Záznam má podřízené záznamy (vazba %1).";
    const QString payer = "Plátce 100% 'A'";
    const struct {
        const char* Name;
        std::function<void()> Write;
        int Code;          // refused with it, nothing left; 0: done
        QString Message;
        std::function<void()> Check; // what a write done left
    } cases[] = {
        {"an insert of many rows, one without its master",
         [&] { db.Exec("INSERT INTO Mouhr (Doklad, Indx, Cena) SELECT 'N' || Doklad, CASE WHEN Doklad = 'D17' THEN 'XXX'"
                       " ELSE Indx END, Cena FROM Mouhr"); },
         Code::MasterMissing, missing.arg(payer), {}},
        {"rows appended at once, one without its master",
         [&] {
             QList<QVariantList> rows;
             for (int i = 0; i < 20; ++i)
                 rows << QVariantList{QString("R%1").arg(i), i == 13 ? "XXX" : "015", qlonglong(i)};
             db.InsertRows("Mouhr", {"Doklad", "Indx", "Cena"}, rows);
         },
         Code::MasterMissing, missing.arg(payer), {}},
        {"a posted row naming a missing master",
         [&] { db.UpdateRow("Mouhr", db.FindRow("Mouhr", {"D12"}), {"Doklad", "Indx", "Cena"}, {"D12", "QQQ", 5}); },
         Code::MasterMissing, missing.arg(payer), {}},
        {"details of many rows moved to masters, one missing",
         [&] { db.Exec("UPDATE Mouhr SET Indx = CASE WHEN Doklad = 'D15' THEN 'YYY' ELSE '051' END"); },
         Code::MasterMissing, missing.arg(payer), {}},
        {"a two-field link changed to a missing master",
         [&] { db.Exec("UPDATE Kvalif SET Verze = 9 WHERE Indx >= '050'"); }, Code::MasterMissing, missing.arg("Druh"), {}},
        {"many rows naming masters of two fields, one missing",
         [&] { db.Exec("INSERT INTO Kvalif (Indx, Kod, Verze) SELECT Indx, 'B', CASE WHEN Indx = '033' THEN 3 ELSE 2 END"
                       " FROM Lide WHERE Indx >= '010' AND Indx < '050'"); },
         Code::MasterMissing, missing.arg("Druh"), {}},
        {"many rows naming masters of two fields",
         [&] { db.Exec("INSERT INTO Kvalif (Indx, Kod, Verze) SELECT Indx, CASE WHEN Indx < '030' THEN 'A' ELSE 'B' END, 1"
                       " FROM Lide WHERE Indx >= '010' AND Indx < '050'"); },
         0, {}, [&] { EXPECT_EQ(count("SELECT count(*) FROM Kvalif WHERE Verze = 1"), 50); }},
        {"a row moved to another rowid naming a missing master",
         [&] { db.Exec("UPDATE Mouhr SET rowid = rowid + 1000, Indx = 'ZZZ' WHERE Doklad = 'D12'"); },
         Code::MasterMissing, missing.arg(payer), {}},
        {"masters of many rows deleted, some with details",
         [&] { db.Exec("DELETE FROM Lide WHERE Indx >= '040' AND Indx < '050' OR Indx >= '055'"); }, Code::MasterHasDetails,
         details.arg(payer), {}},
        {"a master with details deleted",
         [&] { db.Exec("DELETE FROM Lide WHERE Indx = '012'"); }, Code::MasterHasDetails, details.arg(payer), {}},
        {"a master's key changed under restricting details",
         [&] { db.Exec("UPDATE Lide SET Indx = 'X' || substr(Indx, 2) WHERE Indx >= '045'"); }, Code::MasterHasDetails,
         details.arg(payer), {}},
        {"a master of two fields changed under details",
         [&] { db.Exec("UPDATE Druhy SET Verze = 3 WHERE Kod = 'B' AND Verze = 2"); }, Code::MasterHasDetails, details.arg("Druh"), {}},
        {"a master moved to another rowid with a changed key under details",
         [&] { db.Exec("UPDATE Lide SET rowid = rowid + 1000, Indx = 'R15' WHERE Indx = '015'"); }, Code::MasterHasDetails,
         details.arg(payer), {}},
        {"keys of many masters changed, carried over to their details",
         [&] { db.Exec("UPDATE Lide SET Indx = 'K' || substr(Indx, 2) WHERE Indx < '010' OR Indx >= '050'"); }, 0, {},
         [&] {
             EXPECT_EQ(count("SELECT count(*) FROM Kvalif WHERE Indx LIKE 'K%'"), 15);
             EXPECT_EQ(count(orphans), 0);
             EXPECT_EQ(count("SELECT count(*) FROM Kvalif WHERE Indx = 'K51' AND Kod = 'B'"), 1);
         }},
        {"keys of masters moved to other rowids, carried over",
         [&] { db.Exec("UPDATE Lide SET rowid = rowid + 1000, Indx = 'M' || substr(Indx, 2) WHERE Indx < '005'"); }, 0, {},
         [&] {
             EXPECT_EQ(count("SELECT count(*) FROM Kvalif WHERE Indx LIKE 'M%'"), 5);
             EXPECT_EQ(count(orphans), 0);
         }},
        {"a posted master whose key stays, and other fields of many",
         [&] {
             db.UpdateRow("Lide", db.FindRow("Lide", {"012"}), {"Indx", "Jmeno"}, {"012", "jiné"});
             db.Exec("UPDATE Lide SET Indx = Indx, Jmeno = 'x' || Jmeno");
             db.Exec("UPDATE Kvalif SET Verze = 1 WHERE Kod = 'B'");
         },
         0, {}, [&] { EXPECT_EQ(count("SELECT count(*) FROM Kvalif WHERE Verze = 1"), 15); }},
        {"details deleted, then their masters",
         [&] {
             db.Exec("DELETE FROM Mouhr WHERE Indx < '020'");
             db.Exec("DELETE FROM Lide WHERE Indx >= '010' AND Indx < '020'");
         },
         0, {}, [&] { EXPECT_EQ(count("SELECT count(*) FROM Lide"), 70); }},
        {"links with an empty field name no master",
         [&] {
             db.Exec("INSERT INTO Mouhr (Doklad, Indx) SELECT 'P' || Doklad, NULL FROM Mouhr");
             db.Exec("INSERT INTO Kvalif (Indx, Kod, Verze) SELECT Indx, NULL, 7 FROM Kvalif WHERE Kod = 'A'");
         },
         0, {}, [&] { EXPECT_EQ(count("SELECT count(*) FROM Mouhr WHERE Indx IS NULL"), 40); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        db.StartTransaction();
        if (c.Code) {
            try {
                c.Write();
                ADD_FAILURE() << "not refused";
            } catch (const EEngineError& err) {
                EXPECT_EQ(err.ErrorCode(), c.Code);
                EXPECT_EQ(err.Errors().first().Message, c.Message);
            }
            EXPECT_EQ(dump(), before) << "nothing of the statement is left";
        } else {
            EXPECT_NO_THROW(c.Write());
            c.Check();
        }
        db.Rollback();
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(EngineRows(db, "undo"), 0);
    }
    for (const TableCheck& c : db.Verify())
        EXPECT_EQ(c.Level, 0) << qPrintable(c.Table + ": " + c.Detail);
    // A detail table deleted takes its links with it: its masters are deleted freely.
    db.DeleteTable("Mouhr");
    EXPECT_EQ(db.Exec("DELETE FROM Lide WHERE Indx >= '010' AND Indx < '050'"), 40);
    EXPECT_EQ(CodeOf([&] { db.Exec("DELETE FROM Lide WHERE Indx = '051'"); }), Code::MasterHasDetails);
    for (const TableCheck& c : db.Verify())
        EXPECT_EQ(c.Level, 0) << qPrintable(c.Table + ": " + c.Detail);
}

// The first post of a transaction carries the server's dead-session check: a post refused
// there keeps the engine's code, writes nothing, and the transaction goes on to its end.
// Refused as the document's first post or after its first row (which the refusal must
// leave to the document's commit or rollback).
TEST_P(StorageTest, RefusedPostKeepsItsCodeAndTheTransactionGoesOn)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    TableDef pay;
    pay.Name = "Mouhr";
    pay.Fields = {{"Doklad", FieldType::String, 10, true}, {"Indx", FieldType::String, 5, true}};
    pay.PrimaryKey = {"Doklad"};
    pay.Links = {{"Indx", {"Indx"}, "Lide", false}};
    db.CreateTable(pay);
    db.InsertRow("Lide", {"Indx"}, {"001"});
    struct Case {
        const char* Name;
        std::function<void()> Post;
        int Code;
    };
    const std::vector<Case> cases = {
        {"key", [&] { db.InsertRow("Lide", {"Indx", "Jmeno"}, {"001", "jiný"}); }, Code::KeyViolation},
        {"link", [&] { db.InsertRow("Mouhr", {"Doklad", "Indx"}, {"D0", "999"}); }, Code::MasterMissing},
        {"required", [&] { db.InsertRow("Mouhr", {"Doklad"}, {"D0"}); }, Code::RequiredField},
    };
    int n = 0;
    for (bool commit : {true, false})
        for (bool afterFirstRow : {false, true})
            for (const Case& c : cases) {
                SCOPED_TRACE(QString("%1, %2, %3").arg(c.Name, commit ? "commit" : "rollback",
                                                       afterFirstRow ? "after a row" : "first").toStdString());
                const QString key = QString::number(++n);
                db.StartTransaction();
                if (afterFirstRow)
                    db.InsertRow("Lide", {"Indx"}, {key});
                EXPECT_EQ(CodeOf(c.Post), c.Code);
                ASSERT_TRUE(db.InTransaction());
                if (!afterFirstRow)
                    db.InsertRow("Lide", {"Indx"}, {key});
                db.InsertRow("Mouhr", {"Doklad", "Indx"}, {"D" + key, key});
                commit ? db.Commit() : db.Rollback();
            }
    EXPECT_EQ(Dump(db, "Lide").size(), 7) << "001 and the committed six";
    EXPECT_EQ(Dump(db, "Mouhr").size(), 6);
    EXPECT_EQ(EngineRows(db, "undo"), 0);
}

TEST_P(StorageTest, KilledChildLeavesNoTraceOfItsTransactionAndNoLock)
{
    const QString dir = Dir("ROK.001");
    QStringList before;
    {
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", dir);
        db.CreateTable(Persons());
        for (const char* k : {"001", "002", "003"})
            db.InsertRow("Lide", {"Indx", "Jmeno", "Foto"}, {k, "původní", QByteArray("blob")});
        before = Dump(db, "Lide");
    }
    auto child = StartChild("txn-kill", dir);
    KillChild(*child);

    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    EXPECT_EQ(Dump(db, "Lide"), before);
    EXPECT_NO_THROW(db.LockRecord("Lide", db.FindRow("Lide", {"003"})));
    EXPECT_EQ(EngineRows(db, "undo"), 0);
    EXPECT_EQ(EngineRows(db, "locks", e->GetSession().Id()), 0);
    EXPECT_EQ(EngineRows(db, "use"), 0);
}

TEST_F(EngineTest, UndoTableOfAnOlderFileIsConvertedAndADeadSessionsWorkStillUndone)
{
    const QString dir = Dir("ROK.001");
    QStringList before;
    {
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", dir);
        db.CreateTable(Persons());
        db.InsertRow("Lide", {"Indx", "Jmeno"}, {"001", "původní"});
        before = Dump(db, "Lide");
    }
    // The undo table of older builds, and a session that died inside a transaction after it
    // inserted 002 and then changed both rows (replayed in the wrong order, 002 would stay).
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/" + TablesFileName).toUtf8().constData(), &raw), SQLITE_OK);
    RegisterEngineFunctions(raw, nullptr);
    const auto fixed = [raw](const char* name, auto result) {
        sqlite3_create_function(raw, name, 0, SQLITE_UTF8, nullptr, result, nullptr, nullptr);
    };
    fixed("vl_txn", [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 7); });
    fixed("vl_session", [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_text(c, "gone-1", -1, SQLITE_STATIC); });
    fixed("vl_keeping", [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 0); });
    ASSERT_EQ(sqlite3_exec(raw,
                           "DROP TABLE _vl_undo;"
                           "CREATE TABLE _vl_undo(seq INTEGER PRIMARY KEY, session TEXT NOT NULL, txn INTEGER NOT NULL,"
                           " tbl TEXT NOT NULL, op INTEGER NOT NULL, rid INTEGER, rid2 INTEGER, data BLOB);"
                           "CREATE INDEX _vl_undo_session ON _vl_undo(session, txn);"
                           "INSERT INTO Lide(Indx, Jmeno) VALUES('002', 'nový');"
                           "UPDATE Lide SET Jmeno = 'změněno';",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    EXPECT_EQ(Dump(db, "Lide"), before);
    EXPECT_EQ(EngineRows(db, "undo"), 0);
    Cursor layout = db.Query("SELECT sql, (SELECT count(*) FROM sqlite_master WHERE tbl_name = '_vl_undo' AND type = 'index'"
                             " AND sql IS NOT NULL) FROM sqlite_master WHERE name = '_vl_undo'");
    ASSERT_TRUE(layout.Next());
    EXPECT_TRUE(layout.Text(0).contains("WITHOUT ROWID")) << qPrintable(layout.Text(0));
    EXPECT_EQ(layout.Int(1), 0) << "no separate index is left to write";
    layout.Close();
    // The file's own triggers write into the new table.
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"003"});
    db.Exec("UPDATE Lide SET Jmeno = 'jiné' WHERE Indx = '001'");
    EXPECT_EQ(EngineRows(db, "undo"), 2);
    db.Rollback();
    EXPECT_EQ(Dump(db, "Lide"), before);
}

TEST_F(EngineTest, SessionAlreadyOpenStopsSeeingADeadSessionsWorkAtOnce)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    for (const char* k : {"001", "002", "003"})
        db.InsertRow("Lide", {"Indx", "Jmeno", "Foto"}, {k, "původní", QByteArray("blob")});
    const QStringList before = Dump(db, "Lide");
    auto child = StartChild("txn-kill", dir);
    EXPECT_EQ(Dump(db, "Lide").size(), 52) << "the open transaction's rows are read";
    KillChild(*child);
    EXPECT_EQ(Dump(db, "Lide"), before);
    db.StartTransaction(); // and the dead session's lock is gone
    EXPECT_NO_THROW(db.LockRecord("Lide", db.FindRow("Lide", {"003"})));
    db.Rollback();
}

// Sums of money come back as exact integers of ten-thousandths on both storages, also past
// the 53 bits of a double; an average keeps its fraction.
TEST_P(StorageTest, MoneySumsAreExactIntegers)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    db.InsertRow("Lide", {"Indx", "Castka"}, {"001", qlonglong(22750000000)});
    db.InsertRow("Lide", {"Indx", "Castka"}, {"002", qlonglong(9007199254740993) - 22750000000});
    db.InsertRow("Lide", {"Indx", "Castka"}, {"003", qlonglong(-1)});
    struct Case { const char* Sql; QVariant Expected; };
    const Case cases[] = {
        {"SELECT sum(Castka) FROM Lide WHERE Indx = '001'", qlonglong(22750000000)},
        {"SELECT sum(Castka) FROM Lide WHERE Indx <> '003'", qlonglong(9007199254740993)},
        {"SELECT sum(Castka) FROM Lide WHERE Indx = '003'", qlonglong(-1)},
        {"SELECT sum(Castka) FROM Lide WHERE Indx = 'x'", QVariant()},
        {"SELECT avg(Castka) FROM Lide WHERE Indx IN ('001', '003')", 11374999999.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        Cursor q = db.Query(c.Sql);
        ASSERT_TRUE(q.Next());
        const QVariant v = q.Value(0);
        EXPECT_EQ(v.isNull(), c.Expected.isNull());
        if (c.Expected.isNull())
            continue;
        EXPECT_EQ(v.typeId(), c.Expected.typeId());
        EXPECT_EQ(v.toString(), c.Expected.toString());
        if (c.Expected.typeId() == QMetaType::LongLong) {
            EXPECT_EQ(q.Int(0), c.Expected.toLongLong());
            EXPECT_EQ(q.ColumnType(0), FieldType::Integer);
            EXPECT_EQ(q.CellAt(0).Kind, Cursor::CellInteger);
        }
    }
}

// Text with a NUL character is refused in Czech on every way a value reaches a table (row
// writes, bound parameters, the statement's own text, a key looked up), for every text
// field type, and nothing of it is stored; a sum or product beyond the storage's integers
// is told in Czech, the engine's own text kept as a detail.
TEST_P(StorageTest, TextWithANulAndOverflowingSumsAreRefusedInCzech)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    TableDef def = Persons();
    def.Fields << FieldDef{"Poznamka", FieldType::Memo};
    db.CreateTable(def);
    db.InsertRow("Lide", {"Indx", "Jmeno", "Poznamka"}, {"001", "Novák", "bez poznámky"});
    const QStringList before = Dump(db, "Lide");
    const QString nul = QString::fromUtf8("před") + QChar(0) + QString::fromUtf8("po");
    const RowId row = db.FindRow("Lide", {"001"});
    struct TCase { const char* Path; std::function<void()> Run; };
    const QList<TCase> cases = {
        {"insert String", [&] { db.InsertRow("Lide", {"Indx", "Jmeno"}, {"002", nul}); }},
        {"insert Memo", [&] { db.InsertRow("Lide", {"Indx", "Poznamka"}, {"002", nul}); }},
        {"insert key", [&] { db.InsertRow("Lide", {"Indx"}, {QString("0") + QChar(0) + "2"}); }},
        {"update String", [&] { db.UpdateRow("Lide", row, {"Jmeno"}, {nul}); }},
        {"update Memo", [&] { db.UpdateRow("Lide", row, {"Poznamka"}, {nul}); }},
        {"a lone NUL", [&] { db.UpdateRow("Lide", row, {"Jmeno"}, {QString(QChar(0))}); }},
        {"parameter of INSERT", [&] { db.Exec("INSERT INTO Lide (Indx, Jmeno) VALUES ('002', :J)", {{"J", nul}}); }},
        {"parameter of UPDATE", [&] { db.Exec("UPDATE Lide SET Poznamka = :P", {{"P", nul}}); }},
        {"parameter of a query", [&] { db.Query("SELECT count(*) FROM Lide WHERE Jmeno = :J", {{"J", nul}}); }},
        {"text of the statement", [&] { db.Exec("UPDATE Lide SET Jmeno = '" + nul + "'"); }},
        {"key looked up", [&] { db.FindRow("Lide", {QString("001") + QChar(0)}); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Path);
        try {
            c.Run();
            ADD_FAILURE() << "accepted";
        } catch (const EEngineError& err) {
            EXPECT_EQ(err.ErrorCode(), Code::CheckViolation);
            EXPECT_TRUE(err.Message().contains(QString::fromUtf8("obsahuje znak NUL (kód 0)"))) << qPrintable(err.Message());
        }
        EXPECT_EQ(Dump(db, "Lide"), before);
    }

    // A sum past 2^63: SQLite's own sum refuses it, the server sums exactly in numeric, so
    // there an integer product or the sum taken back to an integer overflows.
    db.InsertRow("Lide", {"Indx", "Castka"}, {"100", qlonglong(0x7000000000000000)});
    db.InsertRow("Lide", {"Indx", "Castka"}, {"101", qlonglong(0x7000000000000000)});
    const QStringList overflowing = OnServer ? QStringList{"SELECT CAST(sum(Castka) AS BIGINT) FROM Lide",
                                                           "SELECT Castka * 4 FROM Lide WHERE Indx = '100'",
                                                           "UPDATE Lide SET Castka = Castka * 4 WHERE Indx = '100'"}
                                             : QStringList{"SELECT sum(Castka) FROM Lide",
                                                           "SELECT total(Castka) + sum(Castka) FROM Lide",
                                                           "UPDATE Lide SET Castka = (SELECT sum(Castka) FROM Lide) WHERE Indx = '100'"};
    for (const QString& sql : overflowing) {
        SCOPED_TRACE(sql.toStdString());
        try {
            if (sql.startsWith("UPDATE")) {
                db.Exec(sql);
            } else {
                Cursor c = db.Query(sql);
                while (c.Next()) {}
            }
            ADD_FAILURE() << "no error";
        } catch (const EEngineError& err) {
            EXPECT_EQ(err.ErrorCode(), Code::MaxValue);
            EXPECT_EQ(err.Message(), QString::fromUtf8(OverflowText));
            ASSERT_EQ(err.ErrorCount(), 2);
            EXPECT_FALSE(err.Errors()[1].Message.isEmpty()) << "the engine's own text as a detail";
        }
    }
}

// A process that ends with an engine of static lifetime still connected and inside a
// transaction ends cleanly: the exit closes the session, undoing the open work, and the
// schema's copy then written holds the table the transaction made.
TEST_P(StorageTest, AProcessEndingWithAStaticEngineStillConnectedExitsCleanly)
{
    const QString dir = Dir("ROK.001");
    {
        auto e = NewEngine();
        e->OpenDatabase("data", dir).CreateTable(Persons());
    }
    auto child = StartChild("static-exit", dir);
    ASSERT_TRUE(child->waitForFinished(30000));
    EXPECT_EQ(child->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().constData();
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    EXPECT_EQ(Dump(db, "Lide"), QStringList());
    EXPECT_TRUE(db.TableExists("Exit"));
    EXPECT_EQ(EngineRows(db, "undo"), 0);
    if (!OnServer) {
        const engine::SchemaCopy copy = engine::ReadSchemaCopy(dir + "/" + engine::TablesFileName);
        EXPECT_TRUE(std::any_of(copy.Entries.begin(), copy.Entries.end(),
                                [](const engine::SchemaCopyEntry& x) { return x.Name == "Exit"; }));
    }
}

// A process that is already running never counts a dead session's half document: its next
// statement or its next transaction's first post undoes it (also when the dead document holds
// the key posted), and without any statement the watch does within a second.
TEST_P(StorageTest, RunningProcessStopsSeeingADeadSessionsDocumentWithoutActing)
{
    if (OnServer) { // the server's watch looks every few seconds unless told otherwise
        engine::ServerSettings s = engine::ServerSettingsOf("test");
        s.WatchMs = 200;
        engine::SetServer("test", s);
    }
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    db.InsertRow("Lide", {"Indx", "Castka"}, {"001", qlonglong(1000000)});
    const auto balance = [&db] {
        Cursor c = db.Query("SELECT count(*), sum(Castka) FROM Lide");
        return c.Next() ? QString("%1|%2").arg(c.Int(0)).arg(c.Value(1).toString()) : QString();
    };
    // Rows and undo read past the engine, whose own statements would undo the work first.
    const auto raw = [&]() -> QString {
        if (OnServer) {
            PGconn* c = engine::ConnectServer("test");
            PGresult* r = PQexec(c, "SELECT (SELECT count(*) FROM \"rok.001\".lide)::text || '|' ||"
                                    " (SELECT count(*) FROM _vl.undo)::text");
            const QString out = QString::fromUtf8(PQgetvalue(r, 0, 0));
            PQclear(r);
            PQfinish(c);
            return out;
        }
        sqlite3* h = nullptr;
        sqlite3_open_v2((dir + "/" + TablesFileName).toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr);
        RegisterEngineFunctions(h, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, "SELECT (SELECT count(*) FROM Lide) || '|' || (SELECT count(*) FROM _vl_undo)", -1, &st, nullptr);
        const QString out = sqlite3_step(st) == SQLITE_ROW ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) : QString();
        sqlite3_finalize(st);
        sqlite3_close(h);
        return out;
    };
    const QString alone = balance();
    ASSERT_EQ(alone, "1|1000000");

    // Undone by the next statement, by the next transaction's first post, or by the watch alone.
    for (const char* how : {"statement", "post", "post of its key", "watch"}) {
        SCOPED_TRACE(how);
        auto child = StartChild("payers-kill", dir);
        ASSERT_EQ(raw(), "3|2") << "the open document is on the storage";
        KillChild(*child);
        QThread::msleep(100); // the server lets a killed client's lock go once it sees the socket closed
        if (QByteArray(how) == "statement") {
            EXPECT_EQ(balance(), alone);
        } else if (QByteArray(how).startsWith("post")) {
            db.StartTransaction();
            db.InsertRow("Lide", {"Indx"}, {QByteArray(how) == "post" ? "002" : "P1"});
            // the dead document gone, the new row there (the file keeps it in its write until the commit)
            EXPECT_EQ(raw(), OnServer ? "2|1" : "1|0");
            db.Rollback();
        } else { // no statement of ours: only the watch can undo it (the minute is a cap, not the measure)
            EXPECT_TRUE(RunLoopUntil([&] { return raw() == "1|0"; }, 60000)) << qPrintable(raw());
        }
        EXPECT_EQ(raw(), "1|0");
        EXPECT_EQ(balance(), alone);
    }
}

// Why a server refuses a connection, in the user's words.
TEST_F(EngineTest, ServerConnectionRefusalSaysWhy)
{
    UseServer();
    const engine::ServerSettings good = engine::ServerSettingsOf("test");
    struct Case { const char* What; engine::ServerSettings S; QString Reason; };
    engine::ServerSettings noDb = good, noRole = good, noServer = good;
    noDb.DatabaseName = "neni_tu";
    noRole.User = "nikdo";
    noServer.Host = Tmp.File("zadny-server");
    const Case cases[] = {
        {"database", noDb, "databáze neni_tu na serveru neexistuje"},
        {"role", noRole, "uživatel nikdo na serveru neexistuje"},
        {"server", noServer, QString("serveru %1 se nelze připojit: server není dostupný").arg(noServer.Host)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            PQfinish(engine::ConnectServer(c.S));
            ADD_FAILURE() << "connected";
        } catch (const EEngineError& e) {
            EXPECT_EQ(e.ErrorCode(), Code::DatabaseMissing);
            EXPECT_TRUE(e.Errors().first().Message.contains(c.Reason)) << qPrintable(e.Errors().first().Message);
            EXPECT_GE(e.ErrorCount(), 2) << "the server's own text follows";
        }
    }
}

// A server of the test's own, to restart or stop under a running session.
class OwnServerTest : public EngineTest {
protected:
    vltest::PgOwnServer Server;
    void SetUp() override
    {
        ASSERT_FALSE(Server.Folder().isEmpty()) << qPrintable(Server.Error());
        engine::ServerSettings s;
        s.Host = Server.Folder();
        s.DatabaseName = Server.NewDatabase();
        s.User = vltest::PgTestUser();
        ASSERT_FALSE(s.DatabaseName.isEmpty());
        engine::SetServer("own", s);
    }
    void TearDown() override { engine::RemoveServer("own"); }
    static QStringList Keys(Database& db)
    {
        QStringList out;
        Cursor c = db.Query("SELECT Indx FROM Lide ORDER BY Indx");
        while (c.Next())
            out << c.Text(0);
        return out;
    }
};

TEST_F(OwnServerTest, RestartedServerIsReconnectedByTheNextActionAndTheOpenDocumentIsLost)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", engine::ServerPath("own", "ROK.001"));
    db.CreateTable(Persons());
    db.InsertRow("Lide", {"Indx"}, {"001"});
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"002"}); // the document a dialog holds open
    ASSERT_TRUE(Server.Run("restart")) << qPrintable(Server.Error());

    // The next action goes on over a new connection, without the open document's row.
    EXPECT_EQ(Keys(db), QStringList({"001"}));
    db.InsertRow("Lide", {"Indx"}, {"003"}); // posted after the restart in the lost transaction
    EXPECT_TRUE(MessageOf([&] { db.Commit(); }).contains("nebyl uložen a byl vrácen zpět"));
    EXPECT_FALSE(db.InTransaction()); // the next document starts afresh
    db.Rollback();                    // the caller's rollback after it is answered as done
    EXPECT_THROW(db.Rollback(), engine::EEngineError);
    EXPECT_EQ(Keys(db), QStringList({"001"}));
    db.StartTransaction();
    db.Rollback();

    // While the server is away every action says so; back, the work goes on.
    ASSERT_TRUE(Server.Run("halt"));
    const QString away = MessageOf([&] { Keys(db); });
    EXPECT_TRUE(away.contains("není dostupný")) << qPrintable(away);
    EXPECT_TRUE(MessageOf([&] { db.StartTransaction(); }).contains("není dostupný"));
    EXPECT_FALSE(db.InTransaction());
    ASSERT_TRUE(Server.Run("resume"));
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"004"});
    db.Commit();
    EXPECT_EQ(Keys(db), QStringList({"001", "004"}));
}

// A restart between two documents: the next one is posted over a new connection, its start
// seeing the old connection ended, and nothing of it is lost.
TEST_F(OwnServerTest, RestartBetweenDocumentsLosesNothingOfTheNextOne)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", engine::ServerPath("own", "ROK.001"));
    db.CreateTable(Persons());
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"001"});
    db.Commit();
    ASSERT_TRUE(Server.Run("restart")) << qPrintable(Server.Error());
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"002"});
    EXPECT_NO_THROW(db.Commit());
    EXPECT_EQ(Keys(db), QStringList({"001", "002"}));
}

TEST_F(OwnServerTest, ServerKilledAtCommitIsReportedAsUnknownOutcome)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", engine::ServerPath("own", "ROK.001"));
    db.CreateTable(Persons());
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"001"});
    ASSERT_TRUE(Server.Run("halt"));
    const QString msg = MessageOf([&] { db.Commit(); });
    EXPECT_TRUE(msg.contains("nelze ověřit, zda byl doklad uložen")) << qPrintable(msg);
    ASSERT_TRUE(Server.Run("resume"));
    EXPECT_NO_THROW(db.Rollback());
    // The commit never reached the server: the next connection undid the document.
    EXPECT_EQ(Keys(db), QStringList());
}

// The same statements give the same answers on a folder and on the server: empty values sort
// first going up and last going down, a sum of integers divides as whole numbers, text
// compares by the Czech rules.
TEST_F(EngineTest, StatementsAnswerAlikeOnBothStorages)
{
    UseServer();
    QDir().mkpath(Tmp.File("ROK.001"));
    auto e = NewEngine();
    Database& folder = e->OpenDatabase("folder", Tmp.File("ROK.001"));
    Database& server = e->OpenDatabase("server", engine::ServerPath("test", "ROK.001"));
    const QVariant none;
    const QList<QVariantList> rows = {
        {"001", "Čáp", qlonglong(-84023500000), QDate(2026, 3, 1), "T"},
        {"002", none, qlonglong(7), none, none},
        {"003", "chalupa", qlonglong(-13), QDate(2026, 1, 5), "F"},
        {"004", "hora", none, QDate(2026, 3, 1), "T"},
        {"005", "adam", qlonglong(1), none, "F"},
        {"006", "Adam", qlonglong(2), QDate(2025, 12, 31), none},
    };
    for (Database* db : {&folder, &server}) {
        db->CreateTable(Persons());
        for (const QVariantList& r : rows)
            db->InsertRow("Lide", {"Indx", "Jmeno", "Castka", "Datum", "Clen"}, r);
    }
    const auto answer = [](Database& db, const QString& sql) {
        QStringList out;
        Cursor c = db.Query(sql);
        while (c.Next()) {
            QStringList row;
            for (int i = 0; i < c.ColumnCount(); ++i)
                row << (c.IsNull(i) ? QString("<null>") : c.Value(i).toString());
            out << row.join('|');
        }
        return out.join(' ');
    };
    const struct {
        const char* Sql;
        const char* Folder; // what the folder answers, so that both are known right
    } cases[] = {
        {"SELECT Indx FROM Lide ORDER BY Jmeno, Indx", "002 005 006 001 004 003"},
        {"SELECT Indx FROM Lide ORDER BY Jmeno DESC, Indx", "003 004 001 006 005 002"},
        {"SELECT Indx FROM Lide ORDER BY Datum ASC, Castka DESC", "002 005 006 003 001 004"},
        {"SELECT Clen, count(*) FROM Lide GROUP BY Clen ORDER BY Clen LIMIT 2", "<null>|2 false|2"},
        {"SELECT Indx FROM (SELECT Indx, Castka FROM Lide ORDER BY Castka LIMIT 3) x ORDER BY Indx", "001 003 004"},
        {"SELECT SUM(Castka) / 3 FROM Lide", "-28007833334"},
        {"SELECT SUM(Castka) FROM Lide WHERE Indx = 'x'", "<null>"},
        {"SELECT Castka / 7, Castka % 7 FROM Lide WHERE Indx = '003'", "-1|-6"},
        {"SELECT SUM(Castka) / 2.0 FROM Lide WHERE Indx < '003'", "-42011749996.5"},
        {"SELECT Indx FROM Lide WHERE Jmeno > 'd' ORDER BY Indx", "003 004"},
        {"SELECT Indx FROM Lide WHERE Jmeno BETWEEN 'c' AND 'h' ORDER BY Indx", "001"},
        {"SELECT Indx FROM Lide WHERE Upper(Jmeno) = 'ČÁP'", "001"},
        {"SELECT Indx FROM Lide WHERE Jmeno LIKE 'ADA%' ORDER BY Indx", "005 006"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Sql);
        EXPECT_EQ(answer(folder, c.Sql), c.Folder);
        EXPECT_EQ(answer(server, c.Sql), c.Folder);
    }
}

// A server that stops answering holds no window up: while the backend of an idle session is
// stopped the event loop keeps turning (the watch sends its look and never waits for the
// answer) and the session keeps its connection; a statement then, or a start against a
// postmaster that does not answer, ends at its limit and says so.
TEST_F(OwnServerTest, AServerThatDoesNotAnswerHoldsNoWindowUp)
{
    engine::ServerSettings s = engine::ServerSettingsOf("own");
    s.WatchMs = 20;
    s.AnswerMs = 300;
    s.ConnectMs = 300;
    engine::SetServer("own", s);
    const QString dir = engine::ServerPath("own", "ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    db.InsertRow("Lide", {"Indx"}, {"001"});
    const auto backend = [&db] {
        Cursor c = db.Query("SELECT pg_backend_pid()");
        return c.Next() ? pid_t(c.Int(0)) : pid_t(0);
    };
    const pid_t pid = backend();
    ASSERT_GT(pid, 0);

    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    int ticks = 0; // 5 ms apiece: well past the answer limit, many looks of the watch due
    RunLoopUntil([&] { return ++ticks >= 200; }, 60000);
    EXPECT_GE(ticks, 200);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(backend(), pid) << "the connection was never given up";

    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const QString late = MessageOf([&] { Keys(db); });
    EXPECT_TRUE(late.contains("server neodpovídá")) << qPrintable(late);
    ::kill(pid, SIGCONT);
    EXPECT_EQ(Keys(db), QStringList({"001"})); // connected again
    EXPECT_NE(backend(), pid);

    ASSERT_TRUE(Server.Run("pause")) << qPrintable(Server.Error());
    auto next = NewEngine();
    const QString start = MessageOf([&] { next->OpenDatabase("data", dir); });
    ASSERT_TRUE(Server.Run("continue")) << qPrintable(Server.Error());
    EXPECT_TRUE(start.contains("server neodpovídá")) << qPrintable(start);
    EXPECT_EQ(Keys(next->OpenDatabase("data2", dir)), QStringList({"001"}));
}

// After the server ended their connections (a restart, a backend terminated) every computer
// with the program open is registered again within its watch's interval, whether it works
// or sits idle; until then a restore from a third computer and every use of a table that
// needs it alone is refused, and once all have ended they are free again.
TEST_F(OwnServerTest, EveryComputerIsCountedAgainAfterTheServerEndedItsConnection)
{
    engine::ServerSettings s = engine::ServerSettingsOf("own");
    s.WatchMs = 100;
    s.ConnectMs = 3000;
    engine::SetServer("own", s);
    enum Order { YWorksZIdle, BothIdle, ZBackendEnded };
    int n = 0;
    for (const Order order : {YWorksZIdle, BothIdle, ZBackendEnded}) {
        SCOPED_TRACE(order == YWorksZIdle ? "restart, Y works, Z idle" : order == BothIdle ? "restart, both idle"
                                                                                           : "Z's backend ended");
        const QString dir = engine::ServerPath("own", QString("ROK.00%1").arg(++n));
        auto y = NewEngine(), z = NewEngine();
        Database& dy = y->OpenDatabase("data", dir);
        dy.CreateTable(Persons());
        Database& dz = z->OpenDatabase("data", dir);
        dy.UseTable("Lide");
        dz.UseTable("Lide");
        if (order == ZBackendEnded) {
            Cursor pid = dz.Query("SELECT pg_backend_pid()");
            ASSERT_TRUE(pid.Next());
            const qlonglong backend = pid.Int(0);
            pid.Close();
            Cursor end = dy.Query("SELECT pg_terminate_backend(:P)", {{"P", backend}});
            ASSERT_TRUE(end.Next());
            end.Close();
            ASSERT_TRUE(RunLoopUntil([&] { // gone, and Z has not looked yet
                Cursor c = dy.Query("SELECT count(*) FROM pg_stat_activity WHERE pid = :P", {{"P", backend}});
                return c.Next() && c.Int(0) == 0;
            }, 5000));
        } else {
            ASSERT_TRUE(Server.Run("restart")) << qPrintable(Server.Error());
        }
        if (order == YWorksZIdle) {
            EXPECT_EQ(Keys(dy), QStringList()); // Y's next action takes idle Z for ended
        }

        auto x = NewEngine(); // the computer that would restore
        Database& dx = x->OpenDatabase("data", dir);
        const auto others = [&] { return EngineRows(dx, "use", x->GetSession().Id()); };
        const auto aloneRefused = [&] {
            try {
                dx.ReleaseTable(dx.UseTable("Lide", true));
            } catch (const EEngineError& e) {
                return e.ErrorCode() == Code::TableBusy;
            }
            return false;
        };
        EXPECT_TRUE(x->ServerInUse(dir)) << "refused until every computer is back";
        EXPECT_TRUE(aloneRefused());
        EXPECT_TRUE(RunLoopUntil([&] { return others() == 2; }, 10 * s.WatchMs + s.ConnectMs)) << "both registered again";
        EXPECT_TRUE(x->ServerInUse(dir));
        EXPECT_TRUE(aloneRefused());
        EXPECT_EQ(Keys(dz), QStringList()) << "Z goes on over its new connection";

        y.reset();
        z.reset();
        EXPECT_FALSE(x->ServerInUse(dir)) << "both ended";
        EXPECT_FALSE(aloneRefused());
    }
}

// A restore killed midway, or staging left by an older build, is never listed as a directory
// and is gone once the next session starts.
TEST_F(EngineTest, KilledRestoreLeavesNoDirectoryListed)
{
    UseServer();
    const QString dir = Dir("ROK.001");
    const QString folder = Tmp.File("archiv/ROK.001");
    QDir().mkpath(folder);
    {
        auto e = NewEngine();
        e->OpenDatabase("data", dir).CreateTable(Persons());
        Database& src = e->OpenDatabase("src", folder);
        src.CreateTable(Persons());
        src.InsertRow("Lide", {"Indx"}, {"001"});
    }
    const auto raw = [](const char* sql) {
        PGconn* c = engine::ConnectServer("test");
        PGresult* r = PQexec(c, sql);
        const QString out = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) ? QString::fromUtf8(PQgetvalue(r, 0, 0)) : QString();
        PQclear(r);
        PQfinish(c);
        return out;
    };
    const char* staging = "SELECT count(*) FROM pg_namespace WHERE nspname LIKE '\\_vl\\_obnova\\_%'";
    auto child = StartChild("restore-kill", dir, folder);
    EXPECT_EQ(raw(staging), "1");
    KillChild(*child);
    // The same as an older build left it: a staging schema registered as a directory.
    raw("CREATE SCHEMA \"_vl_obnova_rok.002\"; INSERT INTO _vl.dirs VALUES('_vl_obnova_rok.002', '_vl_obnova_ROK.002')");
    EXPECT_EQ(raw(staging), "2");
    EXPECT_EQ(engine::ServerDirectories("test"), QStringList({"ROK.001"}));

    QThread::msleep(100); // the server lets the killed client's lock go once it sees the socket closed
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    EXPECT_EQ(raw(staging), "0");
    EXPECT_EQ(raw("SELECT count(*) FROM _vl.tables WHERE sch LIKE '\\_vl\\_%'"), "0");
    EXPECT_EQ(engine::ServerDirectories("test"), QStringList({"ROK.001"}));
    EXPECT_EQ(Dump(db, "Lide"), QStringList()) << "the killed restore changed nothing";
}

// A row write looks for dead sessions only when the file changed since its last write:
// a session that wrote and died in between is undone by the next post, before any query.
TEST_F(EngineTest, PostAfterAnotherSessionWroteAndDiedUndoesItsWorkFirst)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    for (const char* k : {"001", "002", "003"})
        db.InsertRow("Lide", {"Indx", "Jmeno"}, {k, "původní"});
    auto child = StartChild("txn-kill", dir);
    KillChild(*child);
    db.InsertRow("Lide", {"Indx", "Jmeno"}, {"004", "nový"});
    sqlite3* raw = nullptr; // read past the engine, whose queries would undo it themselves
    ASSERT_EQ(sqlite3_open((dir + "/" + TablesFileName).toUtf8().constData(), &raw), SQLITE_OK);
    RegisterEngineFunctions(raw, nullptr);
    const auto count = [raw](const char* sql) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, sql, -1, &s, nullptr);
        const int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    };
    EXPECT_EQ(count("SELECT count(*) FROM Lide"), 4);
    EXPECT_EQ(count("SELECT count(*) FROM Lide WHERE Jmeno = 'původní'"), 3);
    EXPECT_EQ(count("SELECT count(*) FROM _vl_undo"), 0);
    sqlite3_close(raw);
}

TEST_F(EngineTest, PlainTableUseDoesNotWaitForAnotherProcesssOpenWrite)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"A1"}); // the handler goes on; its write stays open
    // The write stays open until the child has ended: a child that waited for it would run
    // into its busy wait and fail.
    auto child = StartChild("use", dir);
    EXPECT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().constData();
    EXPECT_TRUE(db.InTransaction());
    db.Commit();
    // Exclusive use still meets every other session's use, and ends with it.
    auto other = NewEngine();
    Database& od = other->OpenDatabase("data", dir);
    const int shared = od.UseTable("Lide");
    const int mine = db.UseTable("Lide");
    EXPECT_EQ(CodeOf([&] { db.UseTable("Lide", true); }), Code::TableBusy);
    EXPECT_EQ(CodeOf([&] { db.EmptyTable("Lide"); }), Code::TableBusy);
    other.reset();
    const int exclusive = db.UseTable("Lide", true);
    auto third = NewEngine();
    Database& td = third->OpenDatabase("data", dir);
    EXPECT_EQ(CodeOf([&] { td.UseTable("Lide"); }), Code::TableBusy);
    db.ReleaseTable(exclusive);
    EXPECT_NO_THROW(td.ReleaseTable(td.UseTable("Lide")));
    EXPECT_EQ(CodeOf([&] { td.UseTable("Lide", true); }), Code::TableBusy) << "the shared use is still held";
    db.ReleaseTable(mine);
    EXPECT_NO_THROW(db.EmptyTable("Lide"));
    (void)shared;
}

TEST_F(EngineTest, UncommittedMasterOfAnotherSessionIsNoMasterAndVerifyFindsOrphans)
{
    const QString dir = Dir("ROK.001");
    auto a = NewEngine();
    auto b = NewEngine();
    Database& da = a->OpenDatabase("data", dir);
    da.CreateTable(Persons());
    TableDef pay;
    pay.Name = "Mouhr";
    pay.Fields = {{"Doklad", FieldType::String, 10, true}, {"Indx", FieldType::String, 5, true}};
    pay.PrimaryKey = {"Doklad", "Indx"};
    pay.Links = {{"Indx", {"Indx"}, "Lide", false}};
    da.CreateTable(pay);
    Database& db = b->OpenDatabase("data", dir);
    // each session writes the master once: the other's id sorts below the reader's one time
    // and above it the other time
    const struct { Database& Writer; Database& Reader; QString Master; } cases[] = {{da, db, "P1"}, {db, da, "P2"}};
    for (const auto& k : cases)
        for (bool commit : {false, true}) {
            SCOPED_TRACE(k.Master.toStdString() + (commit ? " commit" : " rollback"));
            k.Writer.StartTransaction();
            k.Writer.InsertRow("Lide", {"Indx"}, {k.Master});
            QCoreApplication::processEvents();
            EXPECT_EQ(CodeOf([&] { k.Reader.InsertRow("Mouhr", {"Doklad", "Indx"}, {"D1", k.Master}); }), Code::MasterMissing);
            EXPECT_EQ(CodeOf([&] { k.Reader.Exec("INSERT INTO Mouhr(Doklad, Indx) VALUES('D2', '" + k.Master + "')"); }),
                      Code::MasterMissing);
            k.Writer.InsertRow("Mouhr", {"Doklad", "Indx"}, {"D0", k.Master}); // its own session may use it
            commit ? k.Writer.Commit() : k.Writer.Rollback();
        }
    EXPECT_NO_THROW(db.InsertRow("Mouhr", {"Doklad", "Indx"}, {"D1", "P1"}));
    for (const TableCheck& c : da.Verify())
        EXPECT_EQ(c.Level, 0) << qPrintable(c.Table);

    // A row that lost its master (written past the links) is found.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/" + TablesFileName).toUtf8().constData(), &raw), SQLITE_OK);
    RegisterEngineFunctions(raw, nullptr); // outside any transaction; the links are told a replay runs
    sqlite3_create_function(raw, "vl_replay", 0, SQLITE_UTF8, nullptr, [](sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 1); }, nullptr, nullptr);
    EXPECT_EQ(sqlite3_exec(raw, "DELETE FROM Lide WHERE Indx = 'P1'", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
    const TableCheck check = da.VerifyTable("Mouhr");
    EXPECT_EQ(check.Level, 4);
    EXPECT_TRUE(check.Detail.contains("2 záznamů tabulky Mouhr")) << qPrintable(check.Detail);
    EXPECT_EQ(da.VerifyTable("Lide").Level, 0);
}

TEST_P(StorageTest, ChildKilledAfterCommitKeepsTheDocumentKilledBeforeLeavesNothing)
{
    QStringList many{"001|původní"}; // more commits than the log's first page holds
    for (int i = 0; i < 600; ++i)
        many << QString("S%1|").arg(i, 3, 10, QChar('0'));
    const struct {
        const char* Action;
        QStringList Rows;
        bool WriteOpen = false; // the child is killed holding its SQLite write
        const char* SeenOnServer = nullptr; // "rows|undo records" another computer sees before the kill
    } cases[] = {
        {"commit-kill", {"001|původní", "C1|", "C2|"}},
        {"dialog-commit-kill", {"001|změněno", "D1|"}},
        {"open-write-kill", {"001|původní"}, true},
        {"loop-open-write-kill", {"001|původní"}, true},
        {"statements-commit-kill", many},
        {"first-write-kill", {"001|původní"}, true, "1|0"},
        {"dialog-first-write-kill", {"001|původní"}, true, "2|1"},
    };
    for (const auto& c : cases) {
        const QString dir = Dir(QString("ROK.") + c.Action);
        {
            auto e = NewEngine();
            Database& db = e->OpenDatabase("data", dir);
            db.CreateTable(Persons());
            db.InsertRow("Lide", {"Indx", "Jmeno"}, {"001", "původní"});
        }
        auto child = StartChild(c.Action, dir);
        if (c.WriteOpen && !OnServer) {
            sqlite3* raw = nullptr; // no session: the child stays alone
            ASSERT_EQ(sqlite3_open((dir + "/" + TablesFileName).toUtf8().constData(), &raw), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_BUSY) << c.Action;
            sqlite3_close(raw);
        }
        if (c.SeenOnServer && OnServer) {
            // The event loop's turn commits the document's row with its undo record; until
            // then the row waits in the child's own server transaction.
            PGconn* raw = engine::ConnectServer(engine::ServerSettingsOf("test"));
            const QByteArray sql = QString("SELECT (SELECT count(*) FROM \"rok.%1\".lide) || '|' || (SELECT count(*) FROM _vl.undo)")
                                       .arg(c.Action).toUtf8();
            PGresult* r = PQexec(raw, sql.constData());
            EXPECT_EQ(QString(PQntuples(r) == 1 ? PQgetvalue(r, 0, 0) : PQerrorMessage(raw)), QString(c.SeenOnServer)) << c.Action;
            PQclear(r);
            PQfinish(raw);
        }
        KillChild(*child);
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", dir);
        QStringList rows;
        for (Cursor r = db.Query("SELECT Indx, Jmeno FROM Lide ORDER BY Indx"); r.Next();)
            rows << r.Text(0) + '|' + r.Text(1);
        EXPECT_EQ(rows, c.Rows) << c.Action;
        EXPECT_EQ(EngineRows(db, "undo"), 0) << c.Action;
        if (!engine::IsServerPath(dir)) {
            EXPECT_EQ(QDir(dir).entryList({"*.vlc"}), QStringList()) << c.Action;
            // the WAL the child left, read back frame by frame with its checksums
            Cursor check = db.Query("PRAGMA integrity_check");
            ASSERT_TRUE(check.Next());
            EXPECT_EQ(check.Text(0), "ok") << c.Action;
        }
    }
}

// The engine's files go through a VFS that writes a commit's WAL frames in one call: a
// process killed after its commits leaves a WAL that reads back whole, also after a
// transaction that spilled pages into the WAL and wrote some of them again.
TEST_F(EngineTest, WalWrittenThroughTheEngineVfsRecoversEveryCommitAfterAKill)
{
    const QString file = Dir("wal") + "/wal.db";
    auto child = StartChild("wal-kill", Dir("ROK.001"), file);
    KillChild(*child);
    ASSERT_TRUE(QFile::exists(file + "-wal"));
    sqlite3* raw = nullptr; // the system's VFS, rebuilding the WAL index from the file
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(file).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT (SELECT count(*) || '|' || sum(k) || '|' || sum(length(b)) FROM t)"
                                      " || '|' || (SELECT group_concat(integrity_check) FROM pragma_integrity_check)",
                                 -1, &q, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 0)), "400|110200|900100|ok");
    sqlite3_finalize(q);
    sqlite3_close(raw);
}

// A commit whose WAL write fails (here at a file size limit, as on a full disk) is refused
// and leaves nothing: the other session reads the file as it was, and the next post commits.
TEST_F(EngineTest, PostWhoseWalWriteFailsLeavesTheFileAsItWas)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    auto other = NewEngine(); // live: each post commits its row with its undo at once
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    Database& od = other->OpenDatabase("data", dir);
    const auto post = [&db](const QString& key) {
        db.StartTransaction();
        try {
            db.InsertRow("Lide", {"Indx"}, {key});
        } catch (...) {
            db.Rollback();
            throw;
        }
        db.Commit();
    };
    post("001");
    const QStringList before = Dump(od, "Lide");
    const int64_t undoBefore = EngineRows(od, "undo"); // the committed document's, dropped by the next write
    const qint64 walSize = QFileInfo(dir + "/" + TablesFileName + "-wal").size();
    ASSERT_GT(walSize, 0);

    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = rlim_t(walSize + 4096 + 100); // one frame of the two fits
    setrlimit(RLIMIT_FSIZE, &small);
    const QString error = MessageOf([&] { post("002"); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(Dump(od, "Lide"), before);
    EXPECT_EQ(EngineRows(od, "undo"), undoBefore);
    post("003");
    EXPECT_EQ(Dump(od, "Lide").size(), 2);
    Cursor check = od.Query("PRAGMA integrity_check");
    ASSERT_TRUE(check.Next());
    EXPECT_EQ(check.Text(0), "ok");
}

// Checkpoints run on a thread of their own while posts go on: the WAL still starts again from
// its beginning instead of growing with every post, every row reaches the file, and closing
// the sessions in the middle of a checkpoint leaves the file whole with its WAL gone.
TEST_F(EngineTest, LongRunOfPostsKeepsTheWalShortWhileItsCheckpointsRunAside)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    auto other = NewEngine(); // live: each post commits two pages, the row's and its undo's
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    Database& od = other->OpenDatabase("data", dir);
    const QString wal = dir + "/" + TablesFileName + "-wal";
    const int posts = 6000;
    qint64 longest = 0;
    for (int i = 0; i < posts; ++i) {
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {QString::number(i)});
        db.Commit();
        if (i % 50 == 0)
            longest = std::max(longest, QFileInfo(wal).size());
    }
    // Three pages a post (row, key, undo): 18,000 frames in a WAL that never starts again.
    // However slow the disk, the commit at 12,000 waits for the checkpoint.
    const qint64 frame = 4096 + 24;
    EXPECT_GT(longest, 1000 * frame);
    EXPECT_LE(longest, 32 + 12003 * frame);
    {
        Cursor n = od.Query("SELECT count(*) FROM Lide");
        ASSERT_TRUE(n.Next());
        EXPECT_EQ(n.Int(0), posts);
    }
    e.reset();
    other.reset();
    EXPECT_FALSE(QFile::exists(wal)) << "the last connection to close removes it";
    sqlite3* raw = engine::OpenTablesFile(dir + "/" + TablesFileName, false); // no session, no recovery
    sqlite3_stmt* q = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT (SELECT count(*) FROM Lide) || '|' || (SELECT group_concat(integrity_check)"
                                      " FROM pragma_integrity_check)", -1, &q, nullptr),
              SQLITE_OK) << sqlite3_errmsg(raw);
    ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
    EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))), QString("%1|ok").arg(posts));
    sqlite3_finalize(q);
    sqlite3_close(raw);
}

// With another session live every post commits its undo at once; the records of committed
// documents are dropped in batches by later writes, never those of a transaction still open
// (here another alias's, numbered among the dropped ones), and they do not pile up.
TEST_F(EngineTest, CommittedDocumentsUndoGoesInBatchesButAnOpenTransactionsStays)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    auto other = NewEngine();
    Database& a = e->OpenDatabase("data", dir);
    a.CreateTable(Persons());
    Database& b = e->OpenDatabase("data1", dir);
    const auto post = [&b](const QString& key) {
        b.StartTransaction();
        b.InsertRow("Lide", {"Indx"}, {key});
        b.Commit();
    };
    post("B00");
    a.StartTransaction();
    a.InsertRow("Lide", {"Indx"}, {"A1"});
    QStringList keys{"B00"};
    for (int i = 1; i <= 40; ++i) {
        keys << QString("B%1").arg(i, 2, 10, QChar('0'));
        post(keys.last());
    }
    EXPECT_LT(EngineRows(a, "undo"), 20);
    a.Rollback();
    QStringList rows;
    for (Cursor c = b.Query("SELECT Indx FROM Lide ORDER BY Indx"); c.Next();)
        rows << c.Text(0);
    EXPECT_EQ(rows, keys);
}

TEST_P(StorageTest, LastWriteOfAnOpenTransactionKeepsNobodyWaiting)
{
    const QString dir = Dir("ROK.001");
    auto a = NewEngine();
    auto b = NewEngine();
    Database& da = a->OpenDatabase("data", dir);
    da.CreateTable(Persons());
    Database& other = b->OpenDatabase("data", dir);
    da.StartTransaction();
    da.InsertRow("Lide", {"Indx"}, {"A1"});
    // another session of this thread: had it to wait for the open write, nothing could end it
    EXPECT_NO_THROW(other.InsertRow("Lide", {"Indx"}, {"B1"}));
    Cursor seen = other.Query("SELECT count(*) FROM Lide");
    ASSERT_TRUE(seen.Next());
    EXPECT_EQ(seen.Int(0), 2) << "the other session reads the open transaction's row";
    seen.Close();
    da.InsertRow("Lide", {"Indx"}, {"A2"});
    // The dialog waits for the user until the child has ended: the child is through (READY)
    // while the write is still open.
    auto child = StartChild("write", dir, "P1", true);
    EXPECT_TRUE(FinishedInLoop(*child, 60000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().constData();
    EXPECT_TRUE(da.InTransaction());
    da.Rollback();
    QStringList keys;
    for (Cursor c = da.Query("SELECT Indx FROM Lide ORDER BY Indx"); c.Next();)
        keys << c.Text(0);
    EXPECT_EQ(keys, QStringList({"B1", "P1"}));
}

// A lone session idles in the dialog's loop with its write open; a process that starts and
// writes meanwhile is let through by the watch, and the rollback still undoes the row.
TEST_F(EngineTest, LoneSessionsOpenWriteGivesWayToAProcessThatStarts)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"A1"});
    // Not let through, the child would run into its busy wait and fail; the write is still
    // open when it has ended.
    auto child = StartChild("write", dir, "P1", true);
    EXPECT_TRUE(FinishedInLoop(*child, 60000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().constData();
    EXPECT_TRUE(db.InTransaction());
    db.Rollback();
    QStringList keys;
    for (Cursor c = db.Query("SELECT Indx FROM Lide ORDER BY Indx"); c.Next();)
        keys << c.Text(0);
    EXPECT_EQ(keys, QStringList({"P1"}));
    EXPECT_EQ(EngineRows(db, "undo"), 0);
}

// A session alone keeps its write open across any event loop (a handler's processEvents or
// the modal loop of a dialog) until its Commit, which then writes the row and no undo; while
// another session is live the write commits at once. A plain SQLite handle (no session)
// without a busy wait tells whether the write lock is still held.
TEST_F(EngineTest, OpenWriteIsKeptOnlyByALoneSessionAndGivesWayToANewcomer)
{
    const struct {
        const char* Loop;
        std::function<void()> Run;
    } cases[] = {
        {"processEvents", [] { QCoreApplication::processEvents(); }},
        {"modal loop", [] {
             QEventLoop loop;
             QTimer::singleShot(120, &loop, &QEventLoop::quit); // the watch timer fires meanwhile
             loop.exec();
         }},
    };
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/" + TablesFileName).toUtf8().constData(), &raw), SQLITE_OK);
    RegisterEngineFunctions(raw, nullptr);
    const auto writable = [raw] {
        const int rc = sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK)
            sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        return rc == SQLITE_OK;
    };
    const auto committed = [raw](const char* table) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(raw, QByteArray("SELECT count(*) FROM ").append(table).constData(), -1, &s, nullptr);
        const int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
        sqlite3_finalize(s);
        return n;
    };
    int n = 0;
    for (const auto& c : cases) {
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {QString("A%1").arg(++n)});
        c.Run();
        EXPECT_FALSE(writable()) << c.Loop << ": alone, the write stays open across the loop";
        const int64_t before = committed("Lide");
        db.Commit();
        EXPECT_TRUE(writable()) << c.Loop;
        EXPECT_EQ(committed("Lide"), before + 1) << c.Loop;
        EXPECT_EQ(committed("_vl_undo"), 0) << c.Loop;
    }
    auto other = NewEngine(); // another workstation starts
    QThread::msleep(60);      // the answer "alone" is read again after one watch interval
    for (const auto& c : cases) {
        db.StartTransaction();
        db.InsertRow("Lide", {"Indx"}, {QString("R%1").arg(++n)});
        EXPECT_TRUE(writable()) << c.Loop << ": the write commits at once";
        c.Run();
        db.InsertRow("Lide", {"Indx"}, {QString("S%1").arg(n)});
        c.Run();
        db.Commit();
        EXPECT_TRUE(writable()) << c.Loop;
    }
    // A lone session's open write is flushed by the watch when another session appears.
    other.reset();
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"W1"});
    cases[1].Run();
    EXPECT_FALSE(writable());
    other = NewEngine();
    cases[1].Run();
    EXPECT_TRUE(writable()) << "the watch saw the new session";
    db.Rollback();
    // ... and while a handler works on without the event loop or a statement.
    other.reset();
    QThread::msleep(60);
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"W2"});
    EXPECT_FALSE(writable());
    other = NewEngine();
    QElapsedTimer seen;
    seen.start();
    while (!writable() && seen.elapsed() < 60000) // a cap for a failing run, not the measure
        QThread::msleep(5);
    EXPECT_TRUE(writable()) << "the watch thread saw the new session";
    db.Rollback();
    sqlite3_close(raw);
    EXPECT_EQ(Dump(db, "Lide").size(), 6);
    QCoreApplication::processEvents();
}

TEST_P(StorageTest, RecordLockOfAnotherProcessIsRefusedAtOnceAndFreedWhenItDies)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    const RowId row = db.InsertRow("Lide", {"Indx"}, {"001"}).Row;
    auto child = StartChild("lock-hold", dir, QString::number(row));
    // The child holds the lock until it is killed (or a minute has gone): an answer that waited
    // for it would come after that, with the lock taken.
    EXPECT_EQ(CodeOf([&] { db.LockRecord("Lide", row); }), Code::RecordLocked);
    KillChild(*child);
    // The server lets a killed client's lock go when its backend notices the closed socket.
    EXPECT_TRUE(RunLoopUntil([&] { return !OnServer || CodeOf([&] { db.LockRecord("Lide", row); }) != Code::RecordLocked; }, 60000));
    EXPECT_NO_THROW(db.LockRecord("Lide", row));
}

namespace {

// The child ("post-compute") has changed the row and added K1 and computes until the go file
// is there: the row is refused and a row of db's own goes through before the go, so neither
// waited for the computation, and both documents are whole.
void ExpectNoWaitForTheComputation(QProcess& child, Database& db, RowId row, const QString& go)
{
    EXPECT_EQ(CodeOf([&] { db.LockRecord("Lide", row); }), Code::RecordLocked);
    db.StartTransaction();
    EXPECT_NO_THROW(db.InsertRow("Lide", {"Indx"}, {"B1"}));
    db.Commit();
    QFile(go).open(QIODevice::WriteOnly);
    EXPECT_TRUE(child.waitForFinished(120000));
    const QByteArray said = child.readAllStandardOutput();
    EXPECT_TRUE(said.contains("DONE")) << child.readAllStandardError().constData();
    EXPECT_FALSE(said.contains("no go")) << "the answers came only after the computation gave up waiting";
    QStringList rows;
    for (Cursor r = db.Query("SELECT Indx, Jmeno FROM Lide ORDER BY Indx"); r.Next();)
        rows << r.Text(0) + '|' + r.Text(1);
    EXPECT_EQ(rows, QStringList({"001|počítá", "B1|", "K1|"}));
}

} // namespace

// A process posts and then computes on without an event loop: its rows are locked, the rest
// of the file is free, and neither answer waits for its computation.
TEST_P(StorageTest, ProcessComputingAfterItsPostLetsOthersThroughAtOnce)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    const RowId row = db.InsertRow("Lide", {"Indx", "Jmeno"}, {"001", "původní"}).Row;
    const QString go = Tmp.File("go");
    auto child = StartChild("post-compute", dir, "|" + go);
    ExpectNoWaitForTheComputation(*child, db, row, go);
}

// The same when the process was alone at its post and the other one starts during its
// computation: the write it kept open is no longer its own to hold.
TEST_F(EngineTest, ProcessAloneAtItsPostLetsANewcomerThroughWhileItComputes)
{
    const QString dir = Dir("ROK.001");
    RowId row = 0;
    {
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", dir);
        db.CreateTable(Persons());
        row = db.InsertRow("Lide", {"Indx", "Jmeno"}, {"001", "původní"}).Row;
    }
    const QString go = Tmp.File("go");
    auto child = StartChild("post-compute", dir, "alone|" + go);
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    ExpectNoWaitForTheComputation(*child, db, row, go);
    EXPECT_EQ(EngineRows(db, "undo", e->GetSession().Id()), 0) << "the child's committed undo went with it";
}

TEST_P(StorageTest, TwoProcessesPostingAtOnceLoseNoRowAndSeeNoError)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    const QString go = Tmp.File("go");
    auto a = StartChild("post-1000", dir, "A|" + go);
    auto b = StartChild("post-1000", dir, "B|" + go);
    QFile(go).open(QIODevice::WriteOnly);
    for (auto* p : {a.get(), b.get()}) {
        EXPECT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0);
        const QByteArray out = p->readAllStandardOutput() + p->readAllStandardError();
        EXPECT_TRUE(out.contains("DONE")) << out.constData();
    }
    Cursor c = db.Query("SELECT count(*), count(DISTINCT Indx) FROM Lide WHERE Jmeno = :J", {{"J", "souběžně"}});
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), 2000);
    EXPECT_EQ(c.Int(1), 2000);
    c.Close();
    EXPECT_EQ(EngineRows(db, "undo"), 0);
}

TEST_P(StorageTest, RowsChangedInATransactionStayLockedUntilItEnds)
{
    const QString dir = Dir("ROK.001");
    auto a = NewEngine();
    auto b = NewEngine();
    Database& da = a->OpenDatabase("data", dir);
    da.CreateTable(Persons());
    const RowId row = da.InsertRow("Lide", {"Indx"}, {"001"}).Row;
    Database& db = b->OpenDatabase("data", dir);
    EXPECT_FALSE(db.RowHeldByOthers("Lide", row));
    da.StartTransaction();
    da.LockRecord("Lide", row);
    // held for the other session, not for the holder, and asking takes nothing
    EXPECT_TRUE(db.RowHeldByOthers("Lide", row));
    EXPECT_FALSE(da.RowHeldByOthers("Lide", row));
    EXPECT_TRUE(db.RowHeldByOthers("Lide", row));
    da.UpdateRow("Lide", row, {"Jmeno"}, {"A"});
    da.UnlockRecord("Lide", row); // posted, but the transaction is still open
    EXPECT_TRUE(db.RowHeldByOthers("Lide", row));
    EXPECT_EQ(CodeOf([&] { db.LockRecord("Lide", row); }), Code::RecordLocked);
    da.Commit();
    EXPECT_FALSE(db.RowHeldByOthers("Lide", row));
    EXPECT_NO_THROW(db.LockRecord("Lide", row));
    EXPECT_FALSE(db.RowHeldByOthers("Lide", row)) << "its own lock";
    EXPECT_TRUE(da.RowHeldByOthers("Lide", row));
}

// Rows that statements of a transaction inserted, changed or deleted are held for another
// session until it ends, whether a statement wrote them with others or alone.
TEST_P(StorageTest, RowsOfAStatementInATransactionAreHeldUntilItEnds)
{
    const QString dir = Dir("ROK.001");
    auto a = NewEngine();
    auto b = NewEngine();
    Database& da = a->OpenDatabase("data", dir);
    da.CreateTable(Persons());
    QList<RowId> rows;
    for (int i = 0; i < 6; ++i)
        rows << da.InsertRow("Lide", {"Indx", "Jmeno"}, {QString::number(i), "A"}).Row;
    Database& db = b->OpenDatabase("data", dir);
    const auto rowOf = [&](const char* indx) { return da.FindRow("Lide", {indx}); };
    const struct {
        const char* Name;
        const char* Sql;
        const char* Held; // the Indx of a row the statement wrote, or "" for a deleted rowid
        const char* Free; // a row it left alone
    } cases[] = {
        {"update of many rows", "UPDATE Lide SET Jmeno = 'B' WHERE Indx < '3'", "1", "4"},
        {"update of one row", "UPDATE Lide SET Jmeno = 'B' WHERE Indx = '4'", "4", "0"},
        {"insert from a select", "INSERT INTO Lide (Indx, Jmeno) SELECT 'N' || Indx, Jmeno FROM Lide WHERE Indx < '3'", "N2", "2"},
        {"delete of many rows", "DELETE FROM Lide WHERE Indx >= '3'", "", "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        da.StartTransaction();
        da.Exec(c.Sql);
        const RowId row = *c.Held ? rowOf(c.Held) : rows[5];
        EXPECT_TRUE(db.RowHeldByOthers("Lide", row));
        EXPECT_FALSE(da.RowHeldByOthers("Lide", row));
        EXPECT_EQ(CodeOf([&] { db.LockRecord("Lide", row); }), Code::RecordLocked);
        EXPECT_FALSE(db.RowHeldByOthers("Lide", rowOf(c.Free)));
        da.Rollback();
        EXPECT_FALSE(db.RowHeldByOthers("Lide", row));
    }
}

TEST_P(StorageTest, DialogLengthTransactionBlocksNoOtherAliasNorProcess)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& data = e->OpenDatabase("data", dir);
    data.CreateTable(Persons());
    data.StartTransaction();
    data.InsertRow("Lide", {"Indx", "Castka"}, {"D1", qlonglong(10000)});
    Database& data1 = e->OpenDatabase("data1", dir);
    data1.StartTransaction();
    data1.InsertRow("Lide", {"Indx", "Castka"}, {"L1", qlonglong(20000)});
    data1.Commit();
    // The dialog's transaction stays open until the child has ended: a child that waited for
    // it would fail in its busy wait (SQLite) or never end (the server, where StartChild gives
    // up on its READY).
    auto child = StartChild("write", dir, "P1");
    EXPECT_TRUE(child->waitForFinished(60000));
    EXPECT_EQ(child->exitCode(), 0) << child->readAllStandardError().constData();
    EXPECT_TRUE(data.InTransaction());
    Cursor sum = data.Query("SELECT sum(Castka) FROM Lide");
    ASSERT_TRUE(sum.Next());
    EXPECT_EQ(sum.Int(0), 30000) << "dirty read: the transaction sees its own and the others' rows";
    sum.Close();
    data.Rollback();
    QStringList keys;
    for (Cursor c = data.Query("SELECT Indx FROM Lide ORDER BY Indx"); c.Next();)
        keys << c.Text(0);
    EXPECT_EQ(keys, QStringList({"L1", "P1"}));
}

TEST_P(StorageTest, FiveErrorCodesAriseFromRealStatementsAndTranslate)
{
    const QString dir = Dir("ROK.001");
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    db.CreateTable(Persons());
    TableDef pay;
    pay.Name = "Mouhr";
    pay.Fields = {{"Doklad", FieldType::String, 10, true}, {"Indx", FieldType::String, 5, true},
                  {"Cena", FieldType::Currency}};
    pay.Fields[2].MinValue = 0;
    pay.PrimaryKey = {"Doklad", "Indx"};
    pay.Links = {{"Indx", {"Indx"}, "Lide", false}};
    db.CreateTable(pay);
    db.InsertRow("Lide", {"Indx"}, {"001"});
    db.InsertRow("Mouhr", {"Doklad", "Indx"}, {"MO-24-0001", "001"});

    std::vector<std::pair<int, QString>> seen;
    const auto expect = [&](int code, const char* text, const std::function<void()>& f) {
        try {
            f();
            ADD_FAILURE() << "no error for " << code;
        } catch (const EEngineError& err) {
            EXPECT_EQ(err.ErrorCode(), code);
            EXPECT_EQ(TranslatedText(err), QString::fromUtf8(text));
        }
    };
    expect(8454, "Databázový stroj programu Volarion je již spuštěn v rámci jiné aplikace. Pro spuštění je nutné "
                 "ukončit všechny ostatní aplikace, které databázový stroj programu Volarion využívají",
           [&] { e->Start("a.cfg"); e->Start("b.cfg"); });
    expect(9729, "Duplicitní index", [&] { db.Exec("INSERT INTO Lide(Indx) VALUES('001')"); });
    expect(9733, "Záznam, na který je odkazováno, neexistuje",
           [&] { db.Exec("INSERT INTO Mouhr(Doklad, Indx) VALUES('MO-24-0002', '999')"); });
    expect(9734, "Na záznam je odkaz. Nemohu smazat", [&] { db.Exec("DELETE FROM Lide WHERE Indx = '001'"); });
    auto other = NewEngine();
    Database& od = other->OpenDatabase("data", dir);
    const int use = od.UseTable("Lide");
    expect(10243, "Jedna z tabulek je obsazena jiným uživatelem. Pro provedení operace je nutné, aby ostatní "
                  "uživatelé ukončily práci s aplikací",
           [&] { db.EmptyTable("Lide"); });
    EXPECT_EQ(CodeOf([&] { db.UseTable("Lide", true); }), Code::TableBusy);
    od.LockRecord("Lide", od.FindRow("Lide", {"001"}));
    expect(10241, "Záznam je uzamčen jiným uživatelem", [&] { db.LockRecord("Lide", db.FindRow("Lide", {"001"})); });
    od.UnlockRecord("Lide", od.FindRow("Lide", {"001"}));
    od.ReleaseTable(use);
    EXPECT_NO_THROW(db.ReleaseTable(db.UseTable("Lide", true)));
    EXPECT_EQ(CodeOf([&] { db.Exec("UPDATE Mouhr SET Cena = -1"); }), Code::MinValue);
    // a required field is named as its table declares it, from SQL and from a row write
    for (const std::function<void()>& write : {std::function<void()>([&] { db.Exec("INSERT INTO Mouhr(Indx) VALUES('001')"); }),
                                               std::function<void()>([&] { db.InsertRow("Mouhr", {"Indx"}, {"001"}); })}) {
        try {
            write();
            ADD_FAILURE() << "not refused";
        } catch (const EEngineError& err) {
            EXPECT_EQ(err.ErrorCode(), Code::RequiredField);
            EXPECT_EQ(err.Errors().first().Message, "Pole Doklad musí mít hodnotu.");
        }
    }
    EXPECT_EQ(CodeOf([&] { db.Query("SELECT * FROM Neni"); }), Code::TableMissing);
    // Dates written by SQL or bound must be real days; the one shown as empty before is refused.
    for (const char* bad : {"2026-02-31", "2025-02-29", "2026-13-01", "31.1.2026", "x"}) {
        EXPECT_EQ(CodeOf([&] { db.Exec(QString("UPDATE Lide SET Datum = '%1'").arg(bad)); }), Code::CheckViolation) << bad;
        EXPECT_EQ(CodeOf([&] { db.Exec("UPDATE Lide SET Datum = :D", {{"D", QString(bad)}}); }), Code::CheckViolation) << bad;
    }
    // A day without its leading zeros: text that would sort wrongly in the file; the server
    // keeps it as the day it names.
    if (db.IsOnServer()) {
        EXPECT_EQ(db.Exec("UPDATE Lide SET Datum = '2026-1-5'"), 1);
        EXPECT_TRUE(Dump(db, "Lide").value(0).contains("2026-01-05")) << Dump(db, "Lide").join(';').toStdString();
    } else {
        EXPECT_EQ(CodeOf([&] { db.Exec("UPDATE Lide SET Datum = '2026-1-5'"); }), Code::CheckViolation);
    }
    EXPECT_EQ(db.Exec("UPDATE Lide SET Datum = '2024-02-29'"), 1);
    EXPECT_EQ(db.Exec("UPDATE Lide SET Datum = NULL"), 1);

    EEngineError stacked({{4242, "neznámá"}, {9729, "klíč"}});
    EXPECT_EQ(TranslatedText(stacked), "Duplicitní index");
    EXPECT_FALSE(TBDERun::TranslateError(EEngineError(4242, "neznámá")));
}

TEST_P(StorageTest, OtherAliasesInOneStatementAndSavedAnswers)
{
    auto e = NewEngine();
    Database& data = e->OpenDatabase("data", Dir("ROK.002"));
    Database& old = e->OpenDatabase("OldYear", Dir("ROK.001"));
    Database& temp = e->OpenDatabase("Temp", Dir("Temp"));
    data.CreateTable(Persons("KontaOzn"));
    old.CreateTable(Persons("KontaOzn"));
    old.InsertRow("KontaOzn", {"Indx", "Castka"}, {"001", qlonglong(50000)});
    old.InsertRow("KontaOzn", {"Indx", "Castka"}, {"002", qlonglong(70000)});
    TableDef sel;
    sel.Name = "CEKontaVyb";
    sel.Fields = {{"Indx", FieldType::String, 5}, {"Param1", FieldType::String, 25}};
    temp.CreateTable(sel);
    temp.InsertRow("CEKontaVyb", {"Indx"}, {"002"});
    Cursor c = data.Query("SELECT O.Indx, O.Castka FROM :Temp:CEKontaVyb V JOIN :OldYear:\"KontaOzn.DB\" O ON O.Indx = V.Indx");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "002");
    EXPECT_EQ(c.ColumnType(1), FieldType::Currency);
    c.Close();
    EXPECT_EQ(data.SaveQueryResult("SELECT Indx, Castka FROM :OldYear:KontaOzn WHERE Castka > :M", {{"M", 0}},
                                   ":Temp:Transfer"), 2);
    EXPECT_EQ(temp.GetTableDef("Transfer.DB").Fields.at(1).Type, FieldType::Currency);
    // saved again: the same layout holds only the new answer, another layout replaces it
    const QString transfer = "SELECT Indx, Castka FROM :OldYear:KontaOzn WHERE Castka > :M";
    EXPECT_EQ(data.SaveQueryResult(transfer, {{"M", 60000}}, ":Temp:Transfer"), 1);
    EXPECT_EQ(Dump(temp, "Transfer").size(), 1);
    EXPECT_EQ(data.SaveQueryResult("SELECT Indx FROM :OldYear:KontaOzn", {}, ":Temp:Transfer"), 2);
    EXPECT_EQ(temp.GetTableDef("Transfer").Fields.size(), 1);
    EXPECT_EQ(data.SaveQueryResult(transfer, {{"M", 0}}, ":Temp:Transfer"), 2);
    EXPECT_EQ(Dump(temp, "Transfer").size(), 2);
    BatchMoveSpec move;
    move.Source = &temp;
    move.SourceTable = "Transfer";
    move.Dest = &data;
    move.DestTable = "KontaOzn.DB";
    move.Mappings = {"Indx=Indx", "Castka=Castka"};
    EXPECT_EQ(e->BatchMove(move), 2);
    EXPECT_EQ(Dump(data, "KontaOzn").size(), 2);
    // an empty source moves nothing, with or without mappings; its columns are still known
    temp.Exec("DELETE FROM Transfer");
    EXPECT_EQ(e->BatchMove(move), 0);
    move.Mappings.clear();
    EXPECT_EQ(e->BatchMove(move), 0);
    Cursor empty = temp.Query("SELECT Indx, Castka FROM Transfer");
    EXPECT_FALSE(empty.Next());
    EXPECT_EQ(empty.ColumnIndex("Castka"), 1);
}

TEST_P(StorageTest, FailedRestructureLeavesTheTableAsItWas)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    db.CreateTable(Persons());
    TableDef pay = Payments({"Doklad", "Indx"});
    db.CreateTable(pay);
    db.InsertRow("Lide", {"Indx"}, {"001"});
    db.InsertRow("Mouhr", {"Doklad", "Indx", "Cena"}, {"A", "001", qlonglong(1000000)});
    db.InsertRow("Mouhr", {"Doklad", "Indx", "Cena"}, {"B", "999", qlonglong(5)});
    const QStringList rows = Dump(db, "Mouhr");

    TableDef withCheck = pay;
    withCheck.Fields[2].MaxValue = qlonglong(100);
    EXPECT_EQ(CodeOf([&] { db.Restructure(withCheck); }), Code::MaxValue);
    TableDef withLink = pay;
    withLink.Links = {{"Indx", {"Indx"}, "Lide", false}};
    EXPECT_EQ(CodeOf([&] { db.Restructure(withLink); }), Code::MasterMissing);
    EXPECT_EQ(CodeOf([&] { db.AddIndex("Mouhr", {"Cena", {"Cena"}, true, false}); }), 0);
    db.Exec("UPDATE Mouhr SET Doklad = 'A' WHERE Doklad = 'B'");
    EXPECT_EQ(CodeOf([&] { db.AddIndex("Mouhr", {"Doklad", {"Doklad"}, true, false}); }), Code::KeyViolation);
    db.Exec("UPDATE Mouhr SET Doklad = 'B' WHERE Indx = '999'");

    EXPECT_EQ(Dump(db, "Mouhr"), rows);
    TableDef now = db.GetTableDef("Mouhr");
    EXPECT_TRUE(now.Links.isEmpty());
    EXPECT_EQ(now.Indexes.size(), 1);
    db.StartTransaction(); // undo triggers survived the rebuilds
    db.Exec("DELETE FROM Mouhr");
    db.Rollback();
    EXPECT_EQ(Dump(db, "Mouhr"), rows);

    db.Exec("DELETE FROM Mouhr WHERE Indx = '999'");
    withLink.Links[0].CascadeModify = true;
    db.Restructure(withLink);
    db.Exec("UPDATE Lide SET Indx = '002' WHERE Indx = '001'");
    Cursor c = db.Query("SELECT Indx FROM Mouhr");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Text(0), "002") << "a cascading link carries the key change over";
}

// A restructure that changes only keys and indexes keeps every row at its number (on the server
// in place): a unique index the rows break refuses it with the table and its indexes as they
// were, an index left out goes, and the next row takes the number after the last row, as after
// a copy of the rows.
TEST_P(StorageTest, RestructureOfTheKeysAloneKeepsTheRowsAtTheirNumbers)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    TableDef pay = Payments({"Doklad"});
    pay.Indexes = {{"Cena", {"Cena"}, false, false}};
    db.CreateTable(pay);
    for (const char* d : {"A", "B", "C", "D"})
        db.InsertRow("Mouhr", {"Doklad", "Indx", "Cena"}, {d, "001", qlonglong(5)});
    db.Exec("DELETE FROM Mouhr WHERE Doklad IN ('B', 'D')");
    const QStringList rows = Dump(db, "Mouhr");
    ASSERT_EQ(rows.size(), 2);

    TableDef unique = pay;
    unique.Indexes << engine::IndexDef{"Indx", {"Indx"}, true, false};
    EXPECT_EQ(CodeOf([&] { db.Restructure(unique); }), Code::KeyViolation);
    EXPECT_EQ(Dump(db, "Mouhr"), rows);
    EXPECT_EQ(db.GetTableDef("Mouhr").Indexes.size(), 1);
    EXPECT_EQ(CodeOf([&] { db.InsertRow("Mouhr", {"Doklad"}, {"A"}); }), Code::KeyViolation) << "the key stays";

    TableDef rekeyed = pay;
    rekeyed.PrimaryKey = {"Doklad", "Indx"};
    rekeyed.Indexes.clear();
    db.Restructure(rekeyed);
    EXPECT_EQ(Dump(db, "Mouhr"), rows);
    const TableDef now = db.GetTableDef("Mouhr");
    EXPECT_TRUE(now.Indexes.isEmpty());
    EXPECT_EQ(now.PrimaryKey, QStringList({"Doklad", "Indx"}));
    db.InsertRow("Mouhr", {"Doklad", "Indx"}, {"A", "002"});
    EXPECT_EQ(CodeOf([&] { db.InsertRow("Mouhr", {"Doklad", "Indx"}, {"A", "002"}); }), Code::KeyViolation);
    Cursor added = db.Query("SELECT rowid FROM Mouhr WHERE Indx = '002'");
    ASSERT_TRUE(added.Next());
    EXPECT_EQ(added.Int(0), 4) << "the number after the last row kept";
    db.StartTransaction(); // the undo triggers were made anew
    db.Exec("DELETE FROM Mouhr");
    db.Rollback();
    EXPECT_EQ(Dump(db, "Mouhr").size(), 3);
}

// A table of every field type saved through a query: each column keeps the statement's type
// whether the answer has rows or not, so the statements over the saved table run alike.
TEST_P(StorageTest, SavedAnswersKeepTheStatementsTypesWithAndWithoutRows)
{
    auto e = NewEngine();
    Database& data = e->OpenDatabase("data", Dir("ROK.001"));
    Database& temp = e->OpenDatabase("Temp", Dir("Temp"));
    TableDef all;
    all.Name = "Typy";
    all.Fields = {{"S", FieldType::String, 12}, {"SI", FieldType::SmallInt}, {"I", FieldType::Integer},
                  {"F", FieldType::Float},      {"C", FieldType::Currency},  {"B", FieldType::Bcd},
                  {"D", FieldType::Date},       {"T", FieldType::Time},      {"DT", FieldType::DateTime},
                  {"L", FieldType::Boolean},    {"M", FieldType::Memo}};
    data.CreateTable(all);
    QStringList names;
    for (const FieldDef& f : all.Fields)
        names << f.Name;
    data.InsertRow("Typy", names,
                   {"Šroub M8", 7, qlonglong(9007199254740993), 2.675, qlonglong(123456789), 0.1, QDate(2026, 2, 28),
                    QTime(13, 45, 30), QDateTime(QDate(2026, 12, 17), QTime(8, 5)), true, "dlouhý text"});
    // the turnover's shape: signed lines of a union, literals among them
    const QString lines = "SELECT I AS Klic, COALESCE(SI, 0) AS ESI, COALESCE(C, 0) AS EC, -F AS EF, COALESCE(B, 0) AS EB, "
                          "0.0 AS Nula FROM Typy WHERE 1 = :Has "
                          "UNION ALL SELECT I, SI, C, F, B, 0.5 FROM Typy WHERE 1 = :Has";
    TableDef sums;
    sums.Name = "Souhrn";
    sums.Fields = {{"Klic", FieldType::Integer}, {"SI", FieldType::Integer}, {"C", FieldType::Currency},
                   {"F", FieldType::Float},      {"B", FieldType::Bcd},      {"Nula", FieldType::Float}};
    data.CreateTable(sums);
    for (const int has : {0, 1}) {
        SCOPED_TRACE(has ? "with a row" : "without rows");
        const ParamList p{{"Has", has}};
        EXPECT_EQ(data.SaveQueryResult("SELECT " + names.join(", ") + " FROM Typy WHERE 1 = :Has", p, ":Temp:Prima"), has);
        const TableDef saved = temp.GetTableDef("Prima");
        ASSERT_EQ(saved.Fields.size(), all.Fields.size());
        for (int i = 0; i < all.Fields.size(); ++i) {
            EXPECT_EQ(saved.Fields[i].Type, all.Fields[i].Type) << qPrintable(all.Fields[i].Name);
            EXPECT_EQ(saved.Fields[i].Size, all.Fields[i].Size) << qPrintable(all.Fields[i].Name);
        }
        EXPECT_EQ(Dump(temp, "Prima"), has ? Dump(data, "Typy") : QStringList());

        // a union of table columns takes its first part's declared types
        EXPECT_EQ(data.SaveQueryResult("SELECT S, SI, C, B, D FROM Typy WHERE 1 = :Has UNION ALL SELECT S, SI, C, B, D FROM Typy"
                                       " WHERE 1 = :Has", p, ":Temp:Spojeni"), 2 * has);
        const TableDef joined = temp.GetTableDef("Spojeni");
        ASSERT_EQ(joined.Fields.size(), 5);
        for (int i = 0; i < joined.Fields.size(); ++i)
            EXPECT_EQ(joined.Fields[i].Type, all.Field(joined.Fields[i].Name)->Type) << qPrintable(joined.Fields[i].Name);
        EXPECT_EQ(data.SaveQueryResult(lines, p, ":Temp:Obrat"), 2 * has);
        const TableDef turnover = temp.GetTableDef("Obrat");
        const FieldType numbers[] = {FieldType::Integer, FieldType::Integer, FieldType::Integer,
                                     FieldType::Float,   FieldType::Float,   FieldType::Float};
        if (has || data.IsOnServer()) { // a file's expression without a row tells no type
            for (int i = 0; i < turnover.Fields.size(); ++i)
                EXPECT_EQ(turnover.Fields[i].Type, numbers[i]) << qPrintable(turnover.Fields[i].Name);
        }
        // the sums over the saved lines, as the current supplies are written
        data.Exec("DELETE FROM Souhrn");
        EXPECT_EQ(data.Exec("INSERT INTO Souhrn (Klic, SI, C, F, B, Nula) SELECT Klic, SUM(COALESCE(ESI, 0)), "
                            "SUM(COALESCE(EC, 0)), ROUND(SUM(COALESCE(EF, 0)), 2), ROUND(SUM(COALESCE(EB, 0)), 2), "
                            "ROUND(SUM(COALESCE(Nula, 0)), 2) FROM :Temp:Obrat GROUP BY Klic"),
                  has);
        EXPECT_EQ(Dump(data, "Souhrn"),
                  has ? QStringList{"1|9007199254740993|14|246913578|0|0.2|0.5"} : QStringList());
    }
}

// A saved answer and a table appended whole hold what row writes would: the answer's order,
// texts with tabs, blobs with any byte, dates and booleans whole; a refused row moves nothing.
// On the server an answer also crosses from a folder database of the same engine.
TEST_P(StorageTest, SavedAnswersAndWholeAppendsHoldWhatRowWritesWould)
{
    auto e = NewEngine();
    Database& data = e->OpenDatabase("data", Dir("ROK.002"));
    Database& old = e->OpenDatabase("OldYear", Dir("ROK.001"));
    Database& temp = e->OpenDatabase("Temp", Dir("Temp"));
    for (Database* db : {&data, &old})
        db->CreateTable(Persons());
    const QByteArray photo("\x00\x01\\N\t", 5);
    old.InsertRow("Lide", {"Indx", "Jmeno", "Castka", "Datum", "Clen", "Foto"},
                  {"001", "Žluťoučký kůň", qlonglong(12345), QDate(2024, 2, 29), true, photo});
    old.InsertRow("Lide", {"Indx", "Jmeno", "Clen"}, {"002", "Tab\tzde", false});
    old.InsertRow("Lide", {"Indx"}, {"003"});
    const QString answer = "SELECT Indx, Jmeno, Castka, Castka * 2 AS Dvakrat, Datum, Clen, Foto FROM Lide "
                           "WHERE Indx <> :Bez ORDER BY Indx DESC";
    // the answer's rows as Dump shows a table's, numbered in the answer's order
    const auto rows = [&](Database& db, const QString& sql, const ParamList& p) {
        QStringList out;
        Cursor c = db.Query(sql, p);
        while (c.Next()) {
            QStringList row{QString::number(out.size() + 1)};
            for (int i = 0; i < c.ColumnCount(); ++i)
                row << (c.IsNull(i) ? QString("<null>") : c.Value(i).toString() + (c.ColumnType(i) == FieldType::Blob ? c.Blob(i).toHex() : QByteArray()));
            out << row.join('|');
        }
        return out;
    };
    EXPECT_EQ(old.SaveQueryResult(answer, {{"Bez", "x"}}, ":Temp:Kopie"), 3);
    const QStringList saved = Dump(temp, "Kopie");
    EXPECT_EQ(saved, rows(old, answer, {{"Bez", "x"}}));
    EXPECT_TRUE(saved.value(0).startsWith("1|003|<null>|")) << saved.join(';').toStdString();
    EXPECT_TRUE(saved.value(1).contains("Tab\tzde")) << saved.join(';').toStdString();
    // saved again into the emptied table (whose row ids go on, on the server)
    const auto values = [](QStringList dump) {
        for (QString& row : dump)
            row = row.section('|', 1);
        return dump;
    };
    EXPECT_EQ(old.SaveQueryResult(answer, {{"Bez", "002"}}, ":Temp:Kopie"), 2);
    EXPECT_EQ(values(Dump(temp, "Kopie")), values(rows(old, answer, {{"Bez", "002"}})));
    // numbers of no table typed by their rows, unions typed by their first parts (a number of
    // a declared field among them): saved as the answer reads them, in the answer's types
    const QString figures[] = {
        "SELECT Indx, ROUND(Castka * 0.5) AS Pul, Castka * 0.5 AS Presne, NULL * 1.5 AS Nic, "
        "99999999999999999999 - 99999999999999999990 AS Deset FROM Lide ORDER BY Indx",
        "SELECT Indx, Jmeno, Castka, 0.0 AS Nula, Datum FROM Lide UNION ALL SELECT 'x', 'Tab\tzde', 7, 2.5, Datum FROM Lide",
        "SELECT Indx, Castka FROM Lide WHERE Castka IS NOT NULL UNION ALL SELECT 'y', 2.5"};
    for (const QString& sql : figures) {
        SCOPED_TRACE(sql.toStdString());
        const QStringList expected = rows(old, sql, {});
        EXPECT_EQ(old.SaveQueryResult(sql, {}, ":Temp:Cisla"), expected.size());
        EXPECT_EQ(values(Dump(temp, "Cisla")), values(expected));
        if (!OnServer)
            continue;
        const Cursor read = old.Query(sql);
        const TableDef saved = temp.GetTableDef("Cisla");
        ASSERT_EQ(saved.Fields.size(), read.ColumnCount());
        for (int i = 0; i < read.ColumnCount(); ++i)
            EXPECT_EQ(saved.Fields[i].Type, read.ResultType(i)) << saved.Fields[i].Name.toStdString();
    }

    // a whole table appended keeps its rows' order and values; a refused row moves none
    BatchMoveSpec move;
    move.Source = &old;
    move.SourceTable = "Lide";
    move.Dest = &data;
    move.DestTable = "Lide";
    EXPECT_EQ(e->BatchMove(move), 3);
    QStringList oldRows = Dump(old, "Lide"), newRows = Dump(data, "Lide");
    EXPECT_EQ(newRows, oldRows);
    old.Exec("DELETE FROM Lide WHERE Indx = '001'");
    old.InsertRow("Lide", {"Indx"}, {"004"});
    EXPECT_EQ(CodeOf([&] { e->BatchMove(move); }), Code::KeyViolation);
    EXPECT_EQ(Dump(data, "Lide"), newRows);

    if (!OnServer)
        return;
    // from a folder database into the server's work tables
    QDir().mkpath(Tmp.File("Mistni"));
    Database& local = e->OpenDatabase("Mistni", Tmp.File("Mistni"));
    local.CreateTable(Persons());
    for (const QString& row : {QString("001"), QString("002")})
        local.InsertRow("Lide", {"Indx", "Jmeno", "Foto"}, {row, row == "001" ? QVariant("Já\nty") : QVariant(""), photo});
    const QString across = "SELECT Indx, Jmeno, Foto FROM Lide ORDER BY Indx DESC";
    EXPECT_EQ(local.SaveQueryResult(across, {}, ":Temp:Zvenku"), 2);
    EXPECT_EQ(Dump(temp, "Zvenku"), rows(local, across, {}));
}

// Rows appended in a batch are stored as row writes store them (text cut to its size, empty
// text and blobs null, the characters COPY escapes), in the fields' order given; inside a
// transaction they are undone with the rows written one by one, and a refused row fails the
// call with none of its batch written.
TEST_P(StorageTest, RowsAppendedInABatchHoldWhatRowWritesWould)
{
    auto e = NewEngine();
    Database& data = e->OpenDatabase("data", Dir("ROK.001"));
    Database& temp = e->OpenDatabase("Temp", Dir("Temp"));
    const QByteArray photo("\x00\x01\\N\t", 5);
    const QStringList fields{"Jmeno", "Indx", "Castka", "Datum", "Clen", "Foto"};
    const QList<QVariantList> rows{
        {"Příliš žluťoučký kůň úpěl ďábelské ódy", "001", qlonglong(12345), QDate(2024, 2, 29), true, photo},
        {"Tab\tzde \\N a\nřádek\r", "002", QVariant(), QVariant(), false, QByteArray()},
        {"", "003", qlonglong(-1), QDate(2000, 1, 1), QVariant(), QVariant()},
        {QVariant(), "004", 0, QVariant(), true, QVariant()},
    };
    for (Database* db : {&data, &temp}) {
        SCOPED_TRACE(db->Alias().toStdString());
        db->CreateTable(Persons("Radky"));
        db->CreateTable(Persons("Davka"));
        for (const QVariantList& r : rows)
            db->InsertRow("Radky", fields, r);
        EXPECT_EQ(db->InsertRows("Davka", fields, rows), rows.size());
        const QStringList one = Dump(*db, "Radky");
        EXPECT_EQ(Dump(*db, "Davka"), one);
        EXPECT_TRUE(one.value(0).contains("|Příliš žluťoučký kůň úpěl ďábe|")) << one.join(';').toStdString();
        EXPECT_TRUE(one.value(2).startsWith("3|003|<null>|")) << one.join(';').toStdString();
    }
    const QStringList before = Dump(data, "Davka");
    // undone with a row written before them in the same transaction
    data.StartTransaction();
    data.InsertRow("Davka", {"Indx"}, {"005"});
    EXPECT_EQ(data.InsertRows("Davka", {"Indx", "Jmeno"}, {{"006", "a"}, {"007", "b"}}), 2);
    EXPECT_EQ(Dump(data, "Davka").size(), 7);
    data.Rollback();
    EXPECT_EQ(Dump(data, "Davka"), before);
    // a key taken, a text with NUL: refused with their codes, the transaction's rows undone
    data.StartTransaction();
    EXPECT_EQ(CodeOf([&] { data.InsertRows("Davka", {"Indx"}, {{"008"}, {"001"}}); }), Code::KeyViolation);
    EXPECT_EQ(CodeOf([&] { data.InsertRows("Davka", {"Indx", "Jmeno"}, {{"009", "x"}, {"010", QString("a") + QChar(0)}}); }),
              Code::CheckViolation);
    data.Rollback();
    EXPECT_EQ(Dump(data, "Davka"), before);
    EXPECT_EQ(data.InsertRows("Davka", {"Indx"}, {}), 0);
    // outside a transaction a refused row leaves none of its batch either
    for (Database* db : {&data, &temp}) {
        SCOPED_TRACE(db->Alias().toStdString());
        const QStringList kept = Dump(*db, "Davka");
        EXPECT_EQ(CodeOf([&] { db->InsertRows("Davka", {"Indx"}, {{"011"}, {"002"}}); }), Code::KeyViolation);
        EXPECT_EQ(Dump(*db, "Davka"), kept);
    }
}

// ROUND, the casts and the text of a date give on the server what they give on a file: the
// decimal value rounded half away from zero, 64-bit integers cut toward zero, doubles where a
// file has doubles, a date's parts as of "yyyy-MM-dd".
TEST_P(StorageTest, FunctionsAndCastsGiveTheFilesResults)
{
    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", Dir("ROK.001"));
    TableDef t;
    t.Name = "Cisla";
    t.Fields = {{"F", FieldType::Float}, {"C", FieldType::Currency}, {"S", FieldType::String, 10}, {"D", FieldType::Date}};
    db.CreateTable(t);
    db.InsertRow("Cisla", {"F", "C", "S", "D"}, {1.25, qlonglong(26750), "42", QDate(2004, 12, 31)});
    db.InsertRow("Cisla", {"F", "C", "S"}, {1.3, qlonglong(-5), "7"});
    struct Case {
        const char* Sql;
        QVariant Expected;
    };
    const Case cases[] = {
        {"ROUND(2.5)", 3.0},
        {"ROUND(-2.5)", -3.0},
        {"ROUND(0.5)", 1.0},
        {"(SELECT ROUND(F * 2) FROM Cisla WHERE C > 0)", 3.0},
        {"(SELECT ROUND(F + 1.425, 2) FROM Cisla WHERE C > 0)", 2.68},
        {"ROUND(0.125, 2)", 0.13},
        {"ROUND(2.675, 2)", 2.68},
        {"ROUND(-2.675, 2)", -2.68},
        {"ROUND(1.005, 2)", 1.01},
        {"ROUND(123456.785, 2)", 123456.79},
        {"ROUND(1e15 + 0.5)", 1000000000000001.0},
        {"ROUND(7, 2)", 7.0},
        {"ROUND(NULL, 2)", QVariant()},
        {"ROUND(:X, :N)", 0.29},
        {"ROUND(ROUND(1.2345, 3) * 10, 1)", 12.4},
        {"ROUND((SELECT SUM(F) FROM Cisla), 1)", 2.6},
        {"(SELECT ROUND(SUM(C) / 10000.0, 2) FROM Cisla)", 2.67},
        {"(SELECT SUM(ROUND(F, 1)) FROM Cisla)", 2.6},
        {"CAST(12.7 AS INTEGER)", qlonglong(12)},
        {"CAST(-12.7 AS INTEGER)", qlonglong(-12)},
        {"CAST(3000000000 * 2 AS INTEGER)", qlonglong(6000000000)},
        {"(SELECT SUM(CAST(S AS INTEGER)) FROM Cisla)", qlonglong(49)},
        {"CAST(1 AS REAL) / 3", 1.0 / 3},
        {"CAST(5 AS FLOAT) / 2", 2.5},
        {"CAST(12 AS CHAR) || '#'", "12#"},
        {"CAST(12 AS VARCHAR(5)) || '#'", "12#"},
        {"'ROUND(1, 2)'", "ROUND(1, 2)"},
        {"(SELECT CAST(SUBSTR(D, 1, 4) AS INTEGER) FROM Cisla WHERE C > 0)", qlonglong(2004)},
        {"(SELECT SUBSTR(D, 6) FROM Cisla WHERE C > 0)", "12-31"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sql);
        Cursor q = db.Query(QString("SELECT %1 AS V").arg(QLatin1String(c.Sql)), {{"X", 0.285}, {"N", 2}});
        ASSERT_TRUE(q.Next());
        const QVariant v = q.Value(0);
        ASSERT_EQ(v.isNull(), c.Expected.isNull());
        if (c.Expected.isNull())
            continue;
        EXPECT_EQ(v.typeId(), c.Expected.typeId());
        if (c.Expected.typeId() == QMetaType::Double) {
            EXPECT_EQ(v.toDouble(), c.Expected.toDouble());
        } else {
            EXPECT_EQ(v.toString(), c.Expected.toString());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, StorageTest, ::testing::Bool(), StorageName);

TEST_F(EngineTest, DamagedFileIsReportedAndRebuiltWithTheReadableRows)
{
    const QString dir = Dir("ROK.001");
    const int rows = 3000;
    {
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", dir);
        db.CreateTable(Persons());
        db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 3000)"
                " INSERT INTO Lide(Indx, Jmeno, Castka) SELECT printf('%05d', i), 'Jméno ' || i, i FROM n");
        EXPECT_TRUE(db.Verify().at(0).Level == 0);
    }
    // A leaf page of the table's rows in the middle of the file is overwritten.
    QList<qint64> leaves;
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QDir(dir).filePath(TablesFileName).toUtf8().constData(), &raw), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(raw, "SELECT pageno FROM dbstat WHERE name = 'Lide' AND pagetype = 'leaf' ORDER BY pageno", -1, &q, nullptr);
        while (q && sqlite3_step(q) == SQLITE_ROW)
            leaves << sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        sqlite3_close(raw);
    }
    ASSERT_GT(leaves.size(), 3);
    QFile f(QDir(dir).filePath(TablesFileName));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    for (qint64 p : {leaves[leaves.size() / 2] - 1}) {
        f.seek(p * 4096);
        f.write(QByteArray(4096, char(0x5A)));
    }
    f.close();

    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    const QList<TableCheck> checks = db.Verify();
    ASSERT_EQ(checks.size(), 1);
    EXPECT_EQ(checks[0].Level, 3);
    const QList<RebuildResult> r = db.Rebuild();
    ASSERT_EQ(r.size(), 1);
    EXPECT_GT(r[0].RowsSalvaged, rows / 3);
    EXPECT_LT(r[0].RowsSalvaged, rows);
    const QList<TableCheck> after = db.Verify();
    ASSERT_EQ(after.size(), 1);
    EXPECT_EQ(after[0].Level, 0);
    Cursor c = db.Query("SELECT count(*) FROM Lide WHERE Jmeno = 'Jméno ' || CAST(Indx AS INTEGER)");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ(c.Int(0), r[0].RowsSalvaged) << "salvaged rows are intact";
    c.Close();
    EXPECT_EQ(CodeOf([&] { db.InsertRow("Lide", {"Indx"}, {"00001"}); }),
              r[0].RowsSalvaged && db.FindRow("Lide", {"00001"}) >= 0 ? Code::KeyViolation : 0);
    db.Snapshot(Tmp.File("copy.vldb"));
    EXPECT_TRUE(QFile::exists(Tmp.File("copy.vldb")));
}

// The backup's copy of a directory: without a connection of its own it copies the file's
// pages as they are; with one that keeps a row write open, that row comes with its undo
// record, so a restore of the copy undoes the unfinished document.
TEST_F(EngineTest, ASnapshotOfADirectoryHoldsNoRowWithoutItsUndo)
{
    const QString dir = Dir("ROK.001");
    const auto countIn = [](const QString& file, const char* sql) {
        sqlite3* raw = nullptr;
        int64_t n = -1;
        if (sqlite3_open_v2(file.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            RegisterEngineFunctions(raw, nullptr);
            sqlite3_stmt* s = nullptr;
            if (sqlite3_prepare_v2(raw, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
                n = sqlite3_column_int64(s, 0);
            sqlite3_finalize(s);
        }
        sqlite3_close_v2(raw);
        return n;
    };
    {
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", dir);
        db.CreateTable(Persons());
        db.InsertRow("Lide", {"Indx"}, {"K1"});
    }
    auto e = NewEngine();
    e->SnapshotDirectory(dir, Tmp.File("closed.vldb"));
    EXPECT_EQ(countIn(Tmp.File("closed.vldb"), "SELECT count(*) FROM Lide"), 1);
    EXPECT_EQ(countIn(Tmp.File("closed.vldb"), "SELECT count(*) FROM _vl_undo"), 0);

    Database& db = e->OpenDatabase("data", dir);
    db.StartTransaction();
    db.InsertRow("Lide", {"Indx"}, {"A1"}); // alone: the write is kept open, its undo in memory
    e->SnapshotDirectory(dir, Tmp.File("open.vldb"));
    EXPECT_EQ(countIn(Tmp.File("open.vldb"), "SELECT count(*) FROM Lide"), 2);
    EXPECT_EQ(countIn(Tmp.File("open.vldb"), "SELECT count(*) FROM _vl_undo"), 1);
    db.Rollback();
    EXPECT_FALSE(db.FindRow("Lide", {"A1"}) >= 0);
    EXPECT_EQ(CodeOf([&] { e->SnapshotDirectory(Dir("Nowhere"), Tmp.File("none.vldb")); }), Code::DatabaseMissing);
}

TEST_F(EngineTest, LockFilesAreHeldWhileInUseAndStaleOnesGo)
{
    const QString dir = Dir("ROK.001");
    const QString lck = QDir(dir).filePath(DirLockName);
    {
        auto e = NewEngine();
        e->OpenDatabase("data", dir);
        EXPECT_TRUE(LockFiles::IsHeld(lck));
        EXPECT_TRUE(LockFiles::IsHeld(QDir(dir).filePath(DirUsersLockName)));
        EXPECT_FALSE(LockFiles::RemoveIfStale(lck));
        EXPECT_TRUE(QFile::exists(lck));
    }
    QFile stale(lck);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_FALSE(LockFiles::IsHeld(lck));
    EXPECT_TRUE(LockFiles::RemoveIfStale(lck));
}

TEST_F(EngineTest, PrivateDirectoryChoice)
{
    const QString temp = Dir("tmp");
    const auto stale = [&](int i) {
        QDir().mkpath(temp + QString("/VL%1").arg(i));
        QFile f(temp + QString("/VL%1/").arg(i) + PrivateLockName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    stale(0);
    stale(1);
    EXPECT_TRUE(TBDERun::ChoosePrivateDir(temp).endsWith("VL2"));
    for (int i = 2; i < 5; ++i)
        stale(i);
    EXPECT_TRUE(TBDERun::ChoosePrivateDir(temp).endsWith("VL0")) << "stale locks of VL0 are removed";
    EXPECT_FALSE(QFile::exists(temp + "/VL0/" + PrivateLockName));
    std::vector<std::unique_ptr<Engine>> running;
    for (int i = 0; i < 5; ++i) {
        running.push_back(std::make_unique<Engine>());
        running.back()->GetSession().SetNetDir(NetDir());
        running.back()->GetSession().SetPrivateDir(temp + QString("/VL%1").arg(i));
        running.back()->GetSession().Open();
    }
    EXPECT_TRUE(TBDERun::ChoosePrivateDir(temp).endsWith("VL0"));
    EXPECT_TRUE(QFile::exists(temp + "/VL3/" + PrivateLockName)) << "held locks stay";
}

TEST_F(EngineTest, EngineStarterStartsWithTheConfiguredPassword)
{
    const QString prog = Dir("prog");
    {
        QFile cfg(prog + "/Volarion.cfg");
        ASSERT_TRUE(cfg.open(QIODevice::WriteOnly));
        cfg.write("[Session]\nTablePassword=heslo-z-konfigurace\n");
    }
    {
        auto e = NewEngine();
        Database& db = e->OpenDatabase("Support", Dir("Podpora"));
        db.CreateTable(Persons("Uzivatele"));
        db.ProtectTable("Uzivatele", "heslo-z-konfigurace");
        EXPECT_EQ(CodeOf([&] { db.UseTable("Uzivatele"); }), Code::AccessDenied);
    }
    TBDERun run(prog);
    run.SetPrivateDir(Dir("VL0"));
    run.SetNetDir(NetDir());
    run.Start();
    EXPECT_EQ(run.EngineVersion(), "1.00");
    EXPECT_TRUE(Engine::Default().DriverParams().contains("LEVEL=7"));
    Database& db = Engine::Default().OpenDatabase("Support", Tmp.File("Podpora"));
    EXPECT_NO_THROW(db.ReleaseTable(db.UseTable("Uzivatele")));
    run.Stop();
    EXPECT_FALSE(Engine::Default().GetSession().IsOpen());
    Engine::Default().RemoveDatabase("Support");
}

TEST_F(EngineTest, MigrationToTheServerAndBackKeepsTablesRowsKeysAndLinks)
{
    UseServer();
    auto e = NewEngine();
    OnServer = false;
    Database& folder = e->OpenDatabase("data", Dir("ROK.001"));
    TableDef persons = Persons();
    persons.Indexes = {{"Jmeno", {"Jmeno"}, false, true}};
    folder.CreateTable(persons);
    TableDef pay;
    pay.Name = "Mouhr";
    pay.Fields = {{"Cislo", FieldType::AutoInc}, {"Indx", FieldType::String, 5, true}, {"Cena", FieldType::Currency},
                  {"Cas", FieldType::DateTime}};
    pay.Fields[2].MinValue = qlonglong(0);
    pay.PrimaryKey = {"Cislo"};
    pay.Links = {{"Indx", {"Indx"}, "Lide", false}};
    folder.CreateTable(pay);
    folder.InsertRow("Lide", {"Indx", "Jmeno", "Castka", "Datum", "Clen", "Foto"},
                     {"001", "Řehoř Šťastný", qlonglong(-123456789012), QDate(2024, 2, 29), true, QByteArray("\x00\xff", 2)});
    folder.InsertRow("Lide", {"Indx", "Jmeno", "Clen"}, {"002", "chata", false});
    folder.InsertRow("Mouhr", {"Indx", "Cena", "Cas"}, {"001", qlonglong(15000), QDateTime(QDate(2024, 3, 1), QTime(8, 30))});
    folder.InsertRow("Mouhr", {"Indx", "Cena"}, {"002", qlonglong(1)});
    const auto rows = [](Database& db, const QString& table) {
        QStringList out;
        const TableDef def = db.GetTableDef(table);
        QStringList cols;
        for (const FieldDef& f : def.Fields)
            cols << f.Name;
        for (Cursor c = db.Query("SELECT " + cols.join(',') + " FROM " + table + " ORDER BY " + cols.first()); c.Next();) {
            QStringList row;
            for (int i = 0; i < c.ColumnCount(); ++i)
                row << (c.IsNull(i) ? QString("<null>")
                        : c.Value(i).typeId() == QMetaType::QByteArray ? QString(c.Blob(i).toHex()) : c.Value(i).toString());
            out << row.join('|');
        }
        return out;
    };
    const QStringList lide = rows(folder, "Lide"), mouhr = rows(folder, "Mouhr");

    OnServer = true;
    Database& server = e->OpenDatabase("server", Dir("ROK.001"));
    EXPECT_EQ(Engine::CopyDirectory(folder, server), 4);
    EXPECT_EQ(rows(server, "Lide"), lide);
    EXPECT_EQ(rows(server, "Mouhr"), mouhr);
    EXPECT_EQ(server.GetTableDef("Mouhr"), folder.GetTableDef("Mouhr"));
    EXPECT_EQ(server.InsertRow("Mouhr", {"Indx"}, {"002"}).AutoInc, 3) << "numbering goes on after the copied rows";
    server.Exec("DELETE FROM Mouhr WHERE Cislo = 3");
    EXPECT_EQ(CodeOf([&] { server.Exec("INSERT INTO Mouhr(Indx) VALUES('999')"); }), Code::MasterMissing);
    EXPECT_EQ(CodeOf([&] { server.Exec("INSERT INTO Lide(Indx, Jmeno) VALUES('003', 'CHATA')"); }), 0)
        << "the case-insensitive index is not unique";
    server.Exec("DELETE FROM Lide WHERE Indx = '003'");
    EXPECT_NE(CodeOf([&] { Engine::CopyDirectory(folder, server); }), 0) << "a directory with tables is never overwritten";
    EXPECT_EQ(rows(server, "Lide"), lide);

    OnServer = false;
    Database& back = e->OpenDatabase("back", Dir("ROK.back"));
    EXPECT_EQ(Engine::CopyDirectory(server, back), 4);
    EXPECT_EQ(rows(back, "Lide"), lide);
    EXPECT_EQ(rows(back, "Mouhr"), mouhr);
    EXPECT_EQ(back.GetTableDef("Lide"), folder.GetTableDef("Lide"));
}

// One alias moved from a folder to the server and back, and on to another folder whose file
// had the same schema changes: each directory's tables are used and written by their own
// layouts, not by those the alias knew from where it was before.
TEST_F(EngineTest, AnAliasMovedBetweenDirectoriesAndStoragesUsesEachOnesLayouts)
{
    UseServer();
    auto e = NewEngine();
    OnServer = false;
    const QString first = Dir("Prvni"), second = Dir("Druhy");
    const auto persons = [](int nameSize) {
        TableDef d;
        d.Name = "Lide";
        d.Fields = {{"Indx", FieldType::String, 5, true}, {"Jmeno", FieldType::String, nameSize}};
        d.PrimaryKey = {"Indx"};
        return d;
    };
    for (const auto& [dir, size] : {std::pair{first, 30}, {second, 4}})
        e->OpenDatabase("made", dir).CreateTable(persons(size));
    e->RemoveDatabase("made");
    OnServer = true;
    const QString server = Dir("ROK.001");
    e->OpenDatabase("made", server).CreateTable(persons(12));
    e->RemoveDatabase("made");

    const auto write = [&](const QString& dir, const QString& indx) {
        try {
            Database& db = e->OpenDatabase("data", dir);
            db.ReleaseTable(db.UseTable("Lide"));
            db.InsertRow("Lide", {"Indx", "Jmeno"}, {indx, QString("Novotná-Dlouhá")});
            Cursor c = db.Query("SELECT Jmeno FROM Lide WHERE Indx = :I", {{"I", indx}});
            return c.Next() ? c.Text(0) : QString("<none>");
        } catch (const Exception& x) {
            return x.Message();
        }
    };
    EXPECT_EQ(write(first, "001"), "Novotná-Dlouhá");
    EXPECT_EQ(write(server, "002"), "Novotná-Dlou") << "the server's table";
    EXPECT_EQ(write(first, "003"), "Novotná-Dlouhá") << "the folder after the server";
    EXPECT_EQ(write(second, "004"), "Novo") << "another folder of the same schema changes";
    EXPECT_EQ(write(first, "005"), "Novotná-Dlouhá");
}

// A folder whose file system gives no shared memory (a network mount) cannot run the file in
// WAL mode: it is refused by name, a new file is not left behind and an existing one is kept
// as it was; where it can be used again, it opens.
TEST_F(EngineTest, AFolderWhereWalCannotBeUsedIsRefusedByName)
{
    const QString made = Dir("ROK.001"), fresh = Dir("ROK.002");
    {
        auto e = NewEngine();
        e->OpenDatabase("data", made).CreateTable(Persons());
    }
    const auto bytes = [](const QString& f) {
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = bytes(made + "/" + TablesFileName);
    struct TShm {
        TShm() { SimulateNoSharedMemory(true); }
        ~TShm() { SimulateNoSharedMemory(false); }
    };
    {
        TShm none;
        for (const QString& dir : {fresh, made}) {
            auto e = NewEngine();
            const QString error = MessageOf([&] { e->OpenDatabase("data", dir).TableNames(); });
            EXPECT_TRUE(error.startsWith("Data ve složce " + QDir::toNativeSeparators(dir) + " nelze používat"))
                << error.toStdString();
        }
        EXPECT_FALSE(QFileInfo::exists(fresh + "/" + TablesFileName));
        EXPECT_EQ(bytes(made + "/" + TablesFileName), before);
    }
    auto e = NewEngine();
    EXPECT_TRUE(e->OpenDatabase("data", made).TableExists("Lide"));
    EXPECT_EQ(e->OpenDatabase("data2", fresh).TableNames(), QStringList());
}

// The engine's own tables that cannot be made (a name taken by another kind of object) make
// the opening fail with a Czech message, not a connection without them.
TEST_F(EngineTest, AFileWhoseEngineTablesCannotBeMadeIsRefused)
{
    const QString dir = Dir("ROK.001");
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/" + TablesFileName).toUtf8().constData(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA journal_mode=WAL; CREATE TABLE a(x); CREATE INDEX _vl_meta ON a(x);", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    auto e = NewEngine();
    const QString error = MessageOf([&] { e->OpenDatabase("data", dir).TableNames(); });
    EXPECT_EQ(error, "V souboru " + QDir::toNativeSeparators(dir + "/" + TablesFileName)
                         + " nelze založit tabulky programu, soubor proto nebyl otevřen.");
}

// A server's directory given as the network directory makes no folder "pg:..." in the working
// directory: the session lives in the engine's own network folder.
TEST_F(EngineTest, AServerPathIsNeverMadeIntoANetworkFolder)
{
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Tmp.Path()));
    {
        Engine e;
        e.GetSession().SetNetDir("pg:test/Net");
        e.GetSession().Open();
        EXPECT_TRUE(e.GetSession().IsOpen());
        EXPECT_FALSE(e.GetSession().NetDir().startsWith("pg:"));
        e.GetSession().Close();
    }
    QDir::setCurrent(saved);
    EXPECT_FALSE(QFileInfo::exists(Tmp.File("pg:test")));
}

// An alias moved to another directory, or to the server and back, writes by the layouts of
// the directory it is on now: two files with the same schema version share no cached layout
// (a row write cuts text to its field's size), and none that the server's connection dropped
// is used afterwards.
TEST_F(EngineTest, AnAliasMovedToAnotherDirectoryWritesByThatDirectorysLayout)
{
    auto e = NewEngine();
    const auto table = [](int size) {
        engine::TableDef d;
        d.Name = "Tab";
        d.Fields = {{"Id", engine::FieldType::Integer}, {"Text", engine::FieldType::String, size}};
        return d;
    };
    for (const auto& [dir, size] : {std::pair{QString("A"), 3}, std::pair{QString("B"), 10}}) {
        engine::Database& db = e->OpenDatabase("mk", Dir(dir));
        db.CreateTable(table(size)); // the same schema changes: the same schema version in both files
    }
    e->RemoveDatabase("mk");
    engine::Database& db = e->OpenDatabase("x", Dir("A"));
    const auto texts = [&db] {
        QStringList out;
        for (engine::Cursor c = db.Query("SELECT Text FROM Tab ORDER BY Id"); c.Next();)
            out << c.Value(0).toString();
        return out;
    };
    db.InsertRow("Tab", {"Id", "Text"}, {1, "abcdefgh"});
    EXPECT_EQ(texts(), QStringList{"abc"});
    e->SetDatabasePath("x", Dir("B"));
    db.InsertRow("Tab", {"Id", "Text"}, {2, "abcdefgh"});
    EXPECT_EQ(texts(), QStringList{"abcdefgh"});

    if (vltest::PgServerFolder().isEmpty())
        return;
    UseServer();
    e->OpenDatabase("srv", Dir("S")).CreateTable(table(5));
    e->SetDatabasePath("x", Dir("S"));
    db.InsertRow("Tab", {"Id", "Text"}, {3, "abcdefgh"});
    EXPECT_EQ(texts(), QStringList{"abcde"});
    OnServer = false;
    e->SetDatabasePath("x", Dir("A"));
    db.InsertRow("Tab", {"Id", "Text"}, {4, "abcdefgh"});
    EXPECT_EQ(texts(), (QStringList{"abc", "abc"}));
}
