// The statement import of the bank and cash books: the three file kinds the tests write
// themselves (XML in windows-1250, dBASE in code page 852, Paradox), what is staged, the
// account from the description, the colours, booking with the overwrite question, and
// broken or hostile files that must change nothing.
#include "accounts/accounts/AccountTables.h"
#include "accounts/money/DataFinFlt_f.h"
#include "accounts/money/MoneyTables.h"
#include "accounts/statements/StatementFiles.h"
#include "accounts/statements/StatementTexts.h"
#include "core/Konstanty.h"
#include "accounts/statements/VnejPohImView_f.h"
#include "framework/DataDialog_f.h"
#include "accounts/money/VnejPoh_DM.h"
#include "accounts/statements/VnpohIm_DM.h"
#include "core/WorkingDate.h"
#include "framework/ModuleHooks.h"
#include "framework/QueryPanels.h"
#include "framework/search/SearchConditions.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TPayments.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "tests/support/RecordingPrompter.h"
#include "tests/support/TestStorage.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}
#include <shapefil.h>
#include <cstdio>
#include <unistd.h>


namespace {
// Answers the three-way question from a script (Yes when it runs out).
class TScriptedPrompter : public vltest::TRecordingPrompter {
public:
    QList<TAnswer> Script;
    TAnswer AskYesNoAbort(const QString& text) override
    {
        Messages << text;
        return Script.isEmpty() ? TAnswer::Yes : Script.takeFirst();
    }
};

struct TSourceDoc {
    const char* Number;
    const char* Date; // yyyy-MM-dd
    const char* Amount;
    bool Expense;
    const char* Description;
    const char* Counterparty;
    // VAT: the bases (tables) or sums (XML) of the reduced and the basic rate
    const char* Reduced = "0";
    const char* Basic = "0";
    bool Deleted = false;
};

// A "MoneyData" file in windows-1250, the bank or the cash list.
void WriteMoneyData(const QString& path, const QList<TSourceDoc>& docs, bool bank = true)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\n<MoneyData>\n<%1>\n")
                      .arg(bank ? "SeznamBankDokl" : "SeznamPokDokl");
    for (const TSourceDoc& d : docs) {
        xml += QStringLiteral("<%1><Doklad>%2</Doklad><Celkem>%3</Celkem><DatUcPr>%4</DatUcPr><Vydej>%5</Vydej>"
                              "<Popis>%6</Popis><Adresa><ObchNazev>%7</ObchNazev></Adresa>"
                              "<SSazba>5</SSazba><ZSazba>22</ZSazba>"
                              "<SouhrnDPH><DPH5>%8</DPH5><DPH22>%9</DPH22></SouhrnDPH></%1>\n")
                   .arg(bank ? "BankDokl" : "PokDokl", QString::fromUtf8(d.Number), QString::fromUtf8(d.Amount),
                        QString::fromUtf8(d.Date), d.Expense ? "1" : "0", QString::fromUtf8(d.Description),
                        QString::fromUtf8(d.Counterparty), QString::fromUtf8(d.Reduced), QString::fromUtf8(d.Basic));
    }
    xml += QStringLiteral("</%1>\n</MoneyData>\n").arg(bank ? "SeznamBankDokl" : "SeznamPokDokl");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(EncodeWindows1250(xml));
}

// A dBASE table with the texts in code page 852.
void WriteDbase(const QString& path, const QList<TSourceDoc>& docs)
{
    DBFHandle h = DBFCreate(QFile::encodeName(path).constData());
    ASSERT_TRUE(h);
    const int fDoklad = DBFAddField(h, "Doklad", FTString, 10, 0);
    const int fCelkem = DBFAddField(h, "Celkem", FTDouble, 14, 2);
    const int fDatum = DBFAddNativeFieldType(h, "DatUcPr", 'D', 8, 0);
    const int fVydej = DBFAddNativeFieldType(h, "Vydej", 'L', 1, 0);
    const int fPopis = DBFAddField(h, "Popis", FTString, 60, 0);
    const int fAdNazev = DBFAddField(h, "AdNazev", FTString, 50, 0);
    const int fZSazba = DBFAddField(h, "ZSazba", FTDouble, 5, 0);
    const int fZaklZS = DBFAddField(h, "ZaklZS", FTDouble, 14, 2);
    const int fSSazba = DBFAddField(h, "SSazba", FTDouble, 5, 0);
    const int fZaklSS = DBFAddField(h, "ZaklSS", FTDouble, 14, 2);
    const int fDel = DBFAddNativeFieldType(h, "Del", 'L', 1, 0);
    int r = 0;
    for (const TSourceDoc& d : docs) {
        DBFWriteStringAttribute(h, r, fDoklad, EncodeCp852(QString::fromUtf8(d.Number)).constData());
        { QByteArray b = QByteArray(d.Amount).rightJustified(14, ' '); DBFWriteAttributeDirectly(h, r, fCelkem, b.data()); }
        { QByteArray b = QByteArray(d.Date).replace("-", ""); DBFWriteAttributeDirectly(h, r, fDatum, b.data()); }
        DBFWriteLogicalAttribute(h, r, fVydej, d.Expense ? 'T' : 'F');
        DBFWriteStringAttribute(h, r, fPopis, EncodeCp852(QString::fromUtf8(d.Description)).constData());
        DBFWriteStringAttribute(h, r, fAdNazev, EncodeCp852(QString::fromUtf8(d.Counterparty)).constData());
        DBFWriteIntegerAttribute(h, r, fZSazba, 22);
        { QByteArray b = QByteArray(d.Basic).rightJustified(14, ' '); DBFWriteAttributeDirectly(h, r, fZaklZS, b.data()); }
        DBFWriteIntegerAttribute(h, r, fSSazba, 5);
        { QByteArray b = QByteArray(d.Reduced).rightJustified(14, ' '); DBFWriteAttributeDirectly(h, r, fZaklSS, b.data()); }
        DBFWriteLogicalAttribute(h, r, fDel, d.Deleted ? 'T' : 'F');
        ++r;
    }
    DBFClose(h);
}

// A Paradox table written with pxlib, texts in code page 852.
void WriteParadox(const QString& path, const QList<TSourceDoc>& docs)
{
    pxdoc_t* px = PX_new();
    ASSERT_TRUE(px);
    struct TSpec { const char* Name; char Type; int Length; };
    const TSpec specs[] = {{"Doklad", pxfAlpha, 10}, {"Celkem", pxfCurrency, 8}, {"DatUcPr", pxfDate, 4},
                           {"Vydej", pxfLogical, 1}, {"Popis", pxfAlpha, 60}, {"AdNazev", pxfAlpha, 50},
                           {"ZSazba", pxfShort, 2}, {"ZaklZS", pxfCurrency, 8}, {"SSazba", pxfShort, 2},
                           {"ZaklSS", pxfCurrency, 8}, {"Del", pxfLogical, 1}};
    const int n = int(std::size(specs));
    auto* fields = static_cast<pxfield_t*>(px->malloc(px, size_t(n) * sizeof(pxfield_t), "fields"));
    for (int i = 0; i < n; ++i) {
        fields[i].px_fname = PX_strdup(px, specs[i].Name);
        fields[i].px_ftype = specs[i].Type;
        fields[i].px_flen = specs[i].Length;
        fields[i].px_fdc = 0;
    }
    ASSERT_EQ(PX_create_file(px, fields, n, QFile::encodeName(path).constData(), pxfFileTypNonIndexDB), 0);
    const int size = PX_get_recordsize(px);
    for (const TSourceDoc& d : docs) {
        QByteArray rec(size, '\0');
        char* p = rec.data();
        auto alpha = [&](const QString& text, int len) {
            QByteArray b = EncodeCp852(text);
            PX_put_data_alpha(px, p, len, b.data());
            p += len;
        };
        auto money = [&](const char* text) {
            PX_put_data_double(px, p, 8, QByteArray(text).toDouble());
            p += 8;
        };
        alpha(QString::fromUtf8(d.Number), 10);
        money(d.Amount);
        const QDate date = QDate::fromString(QString::fromLatin1(d.Date), "yyyy-MM-dd");
        PX_put_data_long(px, p, 4, int(PX_GregorianToSdn(date.year(), date.month(), date.day()) - 1721425));
        p += 4;
        PX_put_data_byte(px, p, 1, d.Expense ? 1 : 0);
        p += 1;
        alpha(QString::fromUtf8(d.Description), 60);
        alpha(QString::fromUtf8(d.Counterparty), 50);
        PX_put_data_short(px, p, 2, 22);
        p += 2;
        money(d.Basic);
        PX_put_data_short(px, p, 2, 5);
        p += 2;
        money(d.Reduced);
        PX_put_data_byte(px, p, 1, d.Deleted ? 1 : 0);
        PX_put_record(px, rec.data());
    }
    PX_close(px);
    PX_delete(px);
}

// Five documents of a bank statement: an account in the description, Czech letters, VAT
// of both rates.
const QList<TSourceDoc> FiveDocs = {
    {"V-001", "2004-03-01", "1500.50", false, "042: příspěvek", "Čermák Ťapka", "0", "0"},
    {"V-002", "2004-03-02", "200", true, "Nákup paliva", "Benzina", "100", "0"},
    {"V-003", "2004-03-03", "300", true, "Údržba", "Žluťoučký kůň", "100", "200"},
    {"V-004", "2004-03-04", "99.99", false, "999: neznámé konto", "", "0", "0"},
    {"V-005", "2004-03-05", "10", false, "001:členský příspěvek", "Novák", "0", "0"},
};

// What a call writes to the process's standard error.
QByteArray StderrOf(const std::function<void()>& f)
{
    QTemporaryFile out;
    if (!out.open()) return "no file";
    std::fflush(stderr);
    const int saved = dup(2);
    dup2(out.handle(), 2);
    f();
    std::fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    out.seek(0);
    return out.readAll();
}

QString StatementMessageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return {};
}

// On a data directory in a folder (SQLite) and on the database server (PostgreSQL).
class StatementTest : public ::testing::TestWithParam<bool> {
protected:
    vltest::TempDir Tmp;
    vltest::TestStorage Storage{Tmp, GetParam()};
    engine::Engine Eng;
    TScriptedPrompter Prompts;
    TClosedPeriodRights Rights;
    TWorkingDate Working{QDate(2004, 3, 15)};

    void SetUp() override
    {
        for (const char* d : {"priv", "net", "registry", "in"}) QDir().mkpath(Tmp.File(d));
        registry::SetLocation(Tmp.File("registry"));
        Eng.GetSession().SetPrivateDir(Tmp.File("priv"));
        Eng.GetSession().SetNetDir(Tmp.File("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Storage.Dir("data"));
        SetPrompter(&Prompts);
        SetAccessRights(&Rights);
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
        SetCurrentPeriodNumberHook([] { return 1; });
        WorkingDate = &Working;
        CreateAccountsTables(Db());
        for (const char* indx : {"001", "002", "042"})
            Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Prevod", "LetyPlati", "Typ_Konta", "Vytvoreno"},
                           {indx, QStringLiteral("Konto ") + indx, qlonglong(0), indx, indx, "O", 1});
        CreateBookTables(Db());
        CreateImportTables(Db());
    }
    void TearDown() override
    {
        WorkingDate = nullptr;
        SetPrompter(nullptr);
        SetAccessRights(nullptr);
        SetCurrentPeriodHook({});
        SetCurrentPeriodNumberHook({});
        registry::SetLocation({});
    }
    engine::Database& Db() { return Eng.GetDatabase("data"); }
    template <class T> std::unique_ptr<T> Module(int agenda)
    {
        std::unique_ptr<T> m(new T);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        m->SetAgenda(agenda);
        m->OpenDatasets(true);
        m->Q_Read->ReopenWithSQL(true);
        return m;
    }
    // The import module of the window, owned by it, importing into book.
    TDM_VnpohIm* WindowModule(TVnejPohImView& view, int agenda, TDM_VnejPoh& book)
    {
        auto* m = new TDM_VnpohIm(&view);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        m->SetAgenda(agenda);
        m->SetBook(&book);
        m->OpenDatasets(true);
        view.SetDataModule(m);
        return m;
    }
    QString In(const char* name) { return Tmp.File(QStringLiteral("in/") + name); }
    QStringList Rows(const QString& sql)
    {
        QStringList out;
        engine::Cursor c = Db().Query(sql);
        while (c.Next()) {
            QStringList cols;
            for (int i = 0; i < c.ColumnCount(); ++i)
                cols << (c.IsNull(i) ? QStringLiteral("-")
                         : c.ColumnName(i) == u"Podil" ? QString::number(c.Double(i)) : c.Text(i));
            out << cols.join(' ');
        }
        return out;
    }
    QStringList Staged() { return Rows("SELECT CisDokl, Banka, Castka, Konto, SazbaDPH FROM IMPohyb ORDER BY Banka, CisDokl"); }
    QStringList StagedShares() { return Rows("SELECT Doklad, Banka, Indx, Podil, Cena FROM IMUhrada ORDER BY Banka, Doklad, Indx"); }
    void AddBookDocument(const QString& table, const QString& number, qlonglong raw)
    {
        Db().InsertRow(table, {"CisDokl", "Datum", "Popis", "Castka", "Vyber", "Evidencni", "SazbaDPH", "MimoFakt"},
                       {number, QDate(2004, 2, 1), "v knize", raw, false, "F", 21, "F"});
    }
};
} // namespace

// The three readers give the same documents: Czech texts from windows-1250 and code page
// 852 (Č is byte ACh there), the amount exact, and the VAT rate rules of each kind of file.
TEST_P(StatementTest, ReadersOfTheThreeFileKinds)
{
    QList<TSourceDoc> withDeleted = FiveDocs;
    withDeleted << TSourceDoc{"V-009", "2004-03-09", "5", false, "smazaný", "", "0", "0", true};
    WriteMoneyData(In("vypis.XML"), FiveDocs);
    WriteDbase(In("vypis.dbf"), withDeleted);
    WriteParadox(In("vypis.db"), withDeleted);
    EXPECT_EQ(EncodeCp852(QStringLiteral("Č")), QByteArray("\xAC"));
    EXPECT_EQ(DecodeCp852(QByteArray("\xAC\x9F\xA6\xD8\x8A\x88")), QStringLiteral("ČčŽěŐł")); // not only Czech letters

    struct TCase { const char* File; int Reduced, Mixed; };
    // XML: the basic rate wins when both sums are set; tables: the reduced base wins
    for (const TCase& t : {TCase{"vypis.XML", 5, 22}, TCase{"vypis.dbf", 5, 5}, TCase{"vypis.db", 5, 5}}) {
        SCOPED_TRACE(t.File);
        const QList<TStatementDocument> docs = ReadStatementFile(In(t.File), true);
        ASSERT_EQ(docs.size(), 5); // the deleted record is skipped
        EXPECT_EQ(docs[0].Number, "V-001");
        EXPECT_EQ(docs[0].Date, QDate(2004, 3, 1));
        EXPECT_EQ(docs[0].Amount.ToRaw(), 15005000);
        EXPECT_FALSE(docs[0].Expense);
        EXPECT_TRUE(docs[1].Expense);
        EXPECT_EQ(docs[0].Description, QStringLiteral("042: příspěvek"));
        EXPECT_EQ(docs[0].Counterparty, QStringLiteral("Čermák Ťapka"));
        EXPECT_EQ(docs[2].Counterparty, QStringLiteral("Žluťoučký kůň"));
        EXPECT_EQ(docs[0].VatRate, -1);
        EXPECT_EQ(docs[1].VatRate, t.Reduced);
        EXPECT_EQ(docs[2].VatRate, t.Mixed);
        EXPECT_EQ(docs[3].Amount.ToRaw(), 999900);
    }
}

// "Naplnit": only what the book lacks or holds with another amount is staged; the
// account from "042: ..." gives one share of 100 %; the colours of the number follow.
TEST_P(StatementTest, StagingByNumberAndAmountWithAccountsAndColours)
{
    AddBookDocument("VnejPohB", "V-002", 2000000); // same amount: not staged
    AddBookDocument("VnejPohB", "V-003", 1000000); // another amount: staged, red
    WriteMoneyData(In("vypis.xml"), FiveDocs);
    auto m = Module<TDM_VnpohIm>(0);
    ASSERT_TRUE(m->ImportFile(In("vypis.xml")));
    EXPECT_EQ(Staged(), QStringList({"V-001 T 15005000 042 0", "V-003 T 3000000 - 22", "V-004 T 999900 - 0",
                                     "V-005 T 100000 001 0"}));
    EXPECT_EQ(StagedShares(), QStringList({"V-001 T 042 100 15005000", "V-005 T 001 100 100000"}));

    QStringList colours;
    for (m->Q_Read->First(); !m->Q_Read->Eof(); m->Q_Read->Next()) {
        QFont font;
        QColor text, back;
        m->DrawFieldCell(&m->Q_Read->FieldByName("CisDokl"), font, text, back);
        colours << m->Q_Read->FieldByName("CisDokl").AsString() + " " + back.name() + " " +
                       m->Q_Read->FieldByName("Rozpocitano_na").AsString();
    }
    EXPECT_EQ(colours, QStringList({"V-001 #00ff00 1", "V-003 #ff0000 0", "V-004 #c0c0c0 0", "V-005 #00ff00 1"}));
    EXPECT_FALSE(StagedNumberColour("", QVariant(), 3).isValid());
    EXPECT_EQ(StagedNumberColour("X", QVariant::fromValue(Currency()), 1), QColor(Qt::green)); // a zero amount counts as none
    // the account only from the first three characters followed by a colon
    for (const char* d : {"42: x", "042 : x", "042", "0420: x"}) EXPECT_EQ(m->AccountFromDescription(d), "") << d;
}

// Bank and cash staging share the tables but never each other's rows, even with the same
// numbers; a new file replaces only the agenda's own rows, after the question.
TEST_P(StatementTest, BankAndCashStagingKeepApartAndReplaceAfterTheQuestion)
{
    WriteMoneyData(In("bank.xml"), FiveDocs.mid(0, 2), true);
    WriteMoneyData(In("cash.xml"), FiveDocs.mid(0, 1), false);
    auto bank = Module<TDM_VnpohIm>(0);
    auto cash = Module<TDM_VnpohIm>(1);
    ASSERT_TRUE(bank->ImportFile(In("bank.xml")));
    ASSERT_TRUE(cash->ImportFile(In("cash.xml")));
    EXPECT_TRUE(Prompts.Messages.isEmpty()); // nothing staged before: no question
    EXPECT_EQ(Staged(), QStringList({"V-001 F 15005000 042 0", "V-001 T 15005000 042 0", "V-002 T 2000000 - 5"}));
    EXPECT_EQ(cash->Q_Read->RecordCount(), 1);

    Prompts.Answer = false;
    EXPECT_FALSE(bank->ImportFile(In("cash.xml").replace("cash", "bank")));
    EXPECT_EQ(Prompts.Messages.value(0), "Stávající věty budou vymázány. Přejete si přesto pokračovat?");
    EXPECT_EQ(Staged().size(), 3);
    Prompts.Answer = true;
    WriteMoneyData(In("bank2.xml"), FiveDocs.mid(4, 1), true);
    ASSERT_TRUE(bank->ImportFile(In("bank2.xml")));
    EXPECT_EQ(Staged(), QStringList({"V-001 F 15005000 042 0", "V-005 T 100000 001 0"}));
    EXPECT_EQ(StagedShares(), QStringList({"V-001 F 042 100 15005000", "V-005 T 001 100 100000"}));
}

// A broken or hostile file is refused with the file's name and what is wrong, and the
// staging (a share completed by hand among it) stays as it was.
TEST_P(StatementTest, BrokenAndHostileFilesChangeNothing)
{
    WriteMoneyData(In("good.xml"), FiveDocs);
    auto m = Module<TDM_VnpohIm>(0);
    ASSERT_TRUE(m->ImportFile(In("good.xml")));
    Db().InsertRow("IMUhrada", {"Doklad", "Banka", "Indx", "Podil", "Cena"}, {"V-004", true, "002", 100.0, qlonglong(999900)});
    const QStringList before = Staged(), sharesBefore = StagedShares();

    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(In(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>";
    write("broken.xml", head + "<MoneyData><SeznamBankDokl><BankDokl><Doklad>X</Doklad></SeznamBankDokl></MoneyData>");
    write("utf8.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><MoneyData>\x8A\xE8</MoneyData>");
    write("koi.xml", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?><MoneyData/>");
    write("dtd.xml", "<?xml version=\"1.0\"?><!DOCTYPE MoneyData [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                     "<MoneyData><SeznamBankDokl><BankDokl><Doklad>&x;</Doklad></BankDokl></SeznamBankDokl></MoneyData>");
    write("other.xml", head + "<Jina/>");
    write("nolist.xml", head + "<MoneyData><SeznamPokDokl/></MoneyData>");
    write("long.xml", head + "<MoneyData><SeznamBankDokl><BankDokl><Doklad>V-0000000001</Doklad><Celkem>1</Celkem>"
                             "<DatUcPr>2004-01-01</DatUcPr></BankDokl></SeznamBankDokl></MoneyData>");
    write("twice.xml", head + "<MoneyData><SeznamBankDokl>"
                              "<BankDokl><Doklad>A</Doklad><Celkem>1</Celkem><DatUcPr>2004-01-01</DatUcPr></BankDokl>"
                              "<BankDokl><Doklad>A</Doklad><Celkem>2</Celkem><DatUcPr>2004-01-01</DatUcPr></BankDokl>"
                              "</SeznamBankDokl></MoneyData>");
    write("comma.xml", head + "<MoneyData><SeznamBankDokl><BankDokl><Doklad>A</Doklad><Celkem>1,5</Celkem>"
                              "<DatUcPr>2004-01-01</DatUcPr></BankDokl></SeznamBankDokl></MoneyData>");
    write("vypis.txt", "Doklad;Celkem\n");
    WriteDbase(In("cut.dbf"), FiveDocs);
    WriteParadox(In("cut.db"), FiveDocs);
    for (const char* name : {"cut.dbf", "cut.db"}) {
        QFile f(In(name));
        ASSERT_TRUE(f.resize(f.size() - 40));
    }
    // one flipped byte of a Paradox header: the password key, the record count
    for (const auto& [name, at] : {std::pair{"key.db", 0x5C}, std::pair{"key1.db", 0x26}, std::pair{"count.db", 0x08}}) {
        WriteParadox(In(name), FiveDocs);
        QFile f(In(name));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(at));
        char c = 0;
        ASSERT_TRUE(f.getChar(&c));
        ASSERT_TRUE(f.seek(at));
        ASSERT_TRUE(f.putChar(char(c ^ 0x41)));
    }
    write("end.xml", head + "<MoneyData><SeznamBankDokl>");
    write("name.xml", head + "<MoneyData>\n  <1Doklad/></MoneyData>");
    {
        QFile f(In("huge.xml"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(head);
        ASSERT_TRUE(f.resize(StatementFileLimit + 1)); // sparse
    }
    struct TCase { const char* File; const char* Says; };
    const QList<TCase> cases = {
        {"broken.xml", "chybný zápis XML na řádku 1"},
        {"utf8.xml", "obsah neodpovídá uvedenému kódování UTF-8"},
        {"koi.xml", "nepodporované kódování KOI8-R"},
        {"dtd.xml", "definici typu dokumentu (DTD)"},
        {"other.xml", "kořenový element není MoneyData"},
        {"nolist.xml", "chybí seznam dokladů SeznamBankDokl"},
        {"long.xml", "číslo dokladu je delší než 10 znaků"},
        {"twice.xml", "doklad A je v souboru vícekrát"},
        {"comma.xml", "doklad A má v Celkem neplatnou hodnotu „1,5“"},
        {"cut.dbf", "soubor je poškozený nebo neúplný"},
        {"cut.db", "soubor je poškozený nebo neúplný"},
        {"key.db", "soubor je zašifrovaný nebo má poškozenou hlavičku"},
        {"key1.db", "soubor je zašifrovaný nebo má poškozenou hlavičku"},
        {"count.db", "soubor je poškozený nebo neúplný"},
        {"end.xml", "soubor XML končí předčasně na řádku 1 ve sloupci "},
        {"name.xml", "chybný zápis XML na řádku 2 ve sloupci "},
        {"huge.xml", "soubor je příliš velký"},
        {"missing.dbf", "soubor nelze otevřít"},
    };
    for (const TCase& c : cases) {
        QString message;
        const QByteArray printed = StderrOf([&] { message = StatementMessageOf([&] { m->ImportFile(In(c.File)); }); });
        EXPECT_TRUE(message.startsWith(QStringLiteral("Soubor %1 nelze načíst: ").arg(c.File))) << c.File << ": " << message.toStdString();
        EXPECT_TRUE(message.contains(QString::fromUtf8(c.Says))) << c.File << ": " << message.toStdString();
        EXPECT_EQ(printed, QByteArray()) << c.File; // no reader's English lines on the terminal
    }
    // the XML reader's refusals in Czech alone, with the place
    for (const char* file : {"broken.xml", "end.xml", "name.xml"}) {
        const QString message = StatementMessageOf([&] { m->ImportFile(In(file)); });
        EXPECT_TRUE(message.contains(QRegularExpression(" na řádku \\d+ ve sloupci \\d+$"))) << file << ": " << message.toStdString();
    }
    EXPECT_EQ(StatementMessageOf([&] { m->ImportFile(In("vypis.txt")); }), "Neznámá přípona souboru .txt");
    EXPECT_EQ(Staged(), before);
    EXPECT_EQ(StagedShares(), sharesBefore);
    EXPECT_TRUE(Prompts.Messages.isEmpty()); // refused before the question
}

namespace {
// Paradox tables of the hostile kinds: record counts, sizes and block chains the file does
// not have, and every version byte with either key. Says: the refusal's reason; empty: staged;
// "?": refused for any Czech reason.
struct TParadoxCase {
    QString Name;
    QByteArray Bytes;
    bool Many = false; // of the table of 250 documents, else of five
    QString Says;
};

QList<TParadoxCase> HostileParadoxTables(const QString& folder)
{
    static const QList<QByteArray> numbers = [] {
        QList<QByteArray> out;
        for (int i = 1; i <= 250; ++i) out << QByteArray("M-") + QByteArray::number(i);
        return out;
    }();
    QList<TSourceDoc> manyDocs;
    for (const QByteArray& n : numbers) manyDocs << TSourceDoc{n.constData(), "2004-03-01", "1", false, "Platba", "Novák"};
    const auto written = [&](const QString& name, const QList<TSourceDoc>& docs) {
        const QString path = QDir(folder).filePath(name);
        WriteParadox(path, docs);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray five = written("five.db", FiveDocs), many = written("many.db", manyDocs);
    const auto le = [](const QByteArray& b, int at, int size) {
        qint64 v = 0;
        for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
        return v;
    };
    EXPECT_EQ(le(many, 0x0C, 2), 3) << "the writer's blocks";
    const int header = int(le(many, 2, 2)), block = int(many[5]) * 1024;
    const auto blockAt = [&](int n, int field) { return header + (n - 1) * block + field; }; // next 0, used 4

    struct TPatch { int At; int Size; qint64 Value; };
    struct TCase { QString Name; QByteArray Base; QList<TPatch> Patches; QString Says; };
    const QString truncated = QString::fromUtf8(SImportTruncated), encrypted = QString::fromUtf8(SImportEncrypted);
    QList<TCase> cases = {
        {"good", five, {}, {}},
        {"many", many, {}, {}},
        {"records4", five, {{0x06, 4, 4}}, truncated},
        {"records6", five, {{0x06, 4, 6}}, truncated},
        {"records0", five, {{0x06, 4, 0}}, truncated},
        {"recordsMax", five, {{0x06, 4, 0x7fffffff}}, truncated},
        {"recordsNegative", five, {{0x06, 4, 0xffffffff}}, truncated},
        {"headerBeyondFile", five, {{0x02, 2, 0xffff}}, truncated},
        {"headerTooSmall", five, {{0x02, 2, 0x20}}, truncated},
        {"blocksBeyondFile", many, {{0x0C, 2, 40}}, truncated},
        {"blocksNegative", many, {{0x0C, 2, 0xffff}}, truncated},
        {"noBlocks", many, {{0x0C, 2, 0}}, truncated},
        {"blockSize0", five, {{0x05, 1, 0}}, truncated},
        {"blockSize33", five, {{0x05, 1, 33}}, truncated},
        {"blockSize255", five, {{0x05, 1, 255}}, truncated},
        {"recordSize0", five, {{0x00, 2, 0}}, truncated},
        {"recordSizeLarger", five, {{0x00, 2, le(five, 0, 2) + 1}}, truncated},
        {"recordSizeSmaller", five, {{0x00, 2, le(five, 0, 2) - 1}}, truncated},
        {"recordSizeHuge", five, {{0x00, 2, 0xffff}}, truncated},
        {"fields0", five, {{0x21, 2, 0}}, truncated},
        {"fields12", five, {{0x21, 2, 12}}, truncated},
        {"fields300", five, {{0x21, 2, 300}}, truncated},
        {"primaryIndex", five, {{0x04, 1, 1}}, QString::fromUtf8(SImportNotParadoxTable)},
        {"type9", five, {{0x04, 1, 9}}, QString::fromUtf8(SImportNotParadoxTable)},
        {"chainToItself", many, {{blockAt(1, 0), 2, 1}}, truncated},
        {"chainBack", many, {{blockAt(2, 0), 2, 1}}, truncated},
        {"chainBeyondFile", many, {{blockAt(3, 0), 2, 4}}, truncated},
        {"chainNegative", many, {{blockAt(3, 0), 2, 0x8000}}, truncated},
        {"chainCut", many, {{blockAt(2, 0), 2, 0}}, truncated},
        {"firstBlockNone", many, {{0x0E, 2, 0}}, truncated},
        {"firstBlockBeyond", many, {{0x0E, 2, 4}}, truncated},
        {"blockEmpty", many, {{blockAt(2, 4), 2, 0x10000 - le(many, 0, 2)}}, truncated},
        {"blockPartRecord", many, {{blockAt(2, 4), 2, le(many, 0, 2) + 1}}, truncated},
        {"blockOverfull", many, {{blockAt(2, 4), 2, 0x7fff}}, truncated},
        {"cut", many.left(many.size() / 2), {}, truncated},
    };
    // every version byte with both key fields: none, "the second counts" with the second
    // empty or set, a first key of its own; the writer's table has the layout of version 12,
    // which the bytes 5 to 11 do not have
    for (int version = 0; version <= 15; ++version)
        for (const auto& [key1, key2] : {std::pair<qint64, qint64>{0, 0}, {0xff00ff00, 0}, {0xff00ff00, 0x5a5a5a5a}, {0x5a5a5a5a, 0}}) {
            TCase c{QStringLiteral("v%1-%2-%3").arg(version).arg(key1, 0, 16).arg(key2, 0, 16), five,
                    {{0x39, 1, version}, {0x25, 4, key1}, {0x5C, 4, key2}}, QStringLiteral("?")};
            const bool plain = key1 == 0 || (key1 == 0xff00ff00 && version >= 5 && key2 == 0);
            if (version < 3 || version > 12)
                c.Says = Format(QString::fromUtf8(SImportParadoxVersion), version);
            else if (!plain)
                c.Says = encrypted;
            else if (version == 12)
                c.Says.clear();
            else if (version >= 5)
                c.Says = Format(QString::fromUtf8(SImportParadoxLayout), version);
            cases << c;
        }
    QList<TParadoxCase> out;
    for (const TCase& c : cases) {
        QByteArray bytes = c.Base;
        for (const TPatch& p : c.Patches)
            for (int i = 0; i < p.Size; ++i) bytes[p.At + i] = char((p.Value >> (8 * i)) & 0xff);
        out << TParadoxCase{c.Name, bytes, c.Base == many, c.Says};
    }
    return out;
}
} // namespace

// A Paradox table's header is checked against the file before the library reads it. Each
// file is staged whole or refused in Czech, with nothing on the terminal and the staging as
// it was; a chain that loops ends at the check's bound, not in the library.
TEST_P(StatementTest, ParadoxHeadersAreCheckedAgainstTheFile)
{
    const vltest::TimeBound bound(120, "the Paradox tables' import");
    const QList<TParadoxCase> cases = HostileParadoxTables(Tmp.File("in"));
    // the reasons a refusal may give, each Czech
    const QStringList reasons = {QString::fromUtf8(SImportTruncated), QString::fromUtf8(SImportEncrypted),
                                 QStringLiteral("neznámá verze tabulky Paradox"), QString::fromUtf8(SImportNotParadoxTable),
                                 QStringLiteral("v tabulce chybí pole"), QStringLiteral("tabulku Paradox verze")};

    auto m = Module<TDM_VnpohIm>(0);
    ASSERT_TRUE(m->ImportFile(In("five.db")));
    const QStringList staged = Staged();
    ASSERT_EQ(staged.size(), 5);
    for (const TParadoxCase& c : cases) {
        const QString name = c.Name + QStringLiteral(".db");
        {
            QFile f(Tmp.File("in/" + name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Bytes);
        }
        bool imported = false;
        QString message;
        const QByteArray printed = StderrOf([&] {
            message = StatementMessageOf([&] { imported = m->ImportFile(Tmp.File("in/" + name)); });
        });
        const std::string what = name.toStdString() + ": " + message.toStdString();
        EXPECT_EQ(printed, QByteArray()) << what;
        if (message.isEmpty()) {
            EXPECT_TRUE(imported) << what;
            EXPECT_TRUE(c.Says.isEmpty() || c.Says == u"?") << what << " was staged";
            EXPECT_EQ(Staged().size(), c.Many ? 250 : 5) << what;
            if (!c.Many) {
                EXPECT_EQ(Staged(), staged) << what;
            }
            ASSERT_TRUE(m->ImportFile(In("five.db")));
            continue;
        }
        const QString prefix = QStringLiteral("Soubor %1 nelze načíst: ").arg(name);
        EXPECT_TRUE(message.startsWith(prefix)) << what;
        const QString reason = message.mid(prefix.size());
        EXPECT_TRUE(std::any_of(reasons.cbegin(), reasons.cend(), [&](const QString& r) { return reason.startsWith(r); })) << what;
        if (c.Says != u"?") {
            EXPECT_EQ(reason, c.Says) << what;
        }
        EXPECT_EQ(Staged(), staged) << what;
    }
}

// With the header check undone the library's own reading is bounded: every table whose
// chain loops or whose counts lie is refused, none reads on without end.
TEST(ParadoxReading, IsBoundedWithoutTheHeaderCheck)
{
    const vltest::TimeBound bound(120, "the Paradox tables' reading without the header check");
    vltest::TempDir tmp;
    struct TUnchecked {
        TUnchecked() { CheckParadoxHeaders = false; }
        ~TUnchecked() { CheckParadoxHeaders = true; }
    } unchecked;
    const QStringList looping = {"chainToItself", "chainBack", "recordsMax"};
    int refused = 0;
    for (const TParadoxCase& c : HostileParadoxTables(tmp.Path())) {
        const QString path = tmp.File(c.Name + QStringLiteral(".db"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Bytes);
        }
        QString message;
        StderrOf([&] { message = StatementMessageOf([&] { ReadParadoxStatement(path); }); });
        if (!message.isEmpty()) {
            ++refused;
            EXPECT_TRUE(message.startsWith(QStringLiteral("Soubor %1.db nelze načíst: ").arg(c.Name))) << message.toStdString();
        }
        if (looping.contains(c.Name)) {
            EXPECT_EQ(message, QStringLiteral("Soubor %1.db nelze načíst: %2").arg(c.Name, QString::fromUtf8(SImportTruncated)));
        }
        if (c.Name == u"good" || c.Name == u"many") {
            EXPECT_EQ(message, QString()) << c.Name.toStdString();
        }
    }
    EXPECT_GT(refused, 20);
}

// "Zaúčtovat": a new number is inserted, a booked one asks (Yes replaces, No keeps the
// staged document, Abort ends the run), an undistributed one asks to be skipped, a book
// row without an amount is replaced; each booking leaves the staging with it.
TEST_P(StatementTest, BookingWithTheOverwriteQuestion)
{
    AddBookDocument("VnejPohB", "V-002", 1);       // booked: the question
    AddBookDocument("VnejPohB", "V-003", 1);       // booked: the question
    AddBookDocument("VnejPohB", "V-004", 0);       // no amount: replaced without asking
    Db().InsertRow("PodB", {"Doklad", "Indx", "Podil", "Cena"}, {"V-003", "001", 100.0, qlonglong(1)});
    WriteMoneyData(In("vypis.xml"), FiveDocs);
    auto book = Module<TDM_VnejPoh>(0);
    auto m = Module<TDM_VnpohIm>(0);
    m->SetBook(book.get());
    ASSERT_TRUE(m->ImportFile(In("vypis.xml")));
    // complete the shares of V-002..V-004 by hand
    for (const char* number : {"V-002", "V-003", "V-004"}) {
        engine::Cursor c = Db().Query(QStringLiteral("SELECT Castka FROM IMPohyb WHERE CisDokl = '%1'").arg(number));
        ASSERT_TRUE(c.Next());
        const qlonglong amount = c.Int(0);
        Db().InsertRow("IMUhrada", {"Doklad", "Banka", "Indx", "Podil", "Cena"}, {number, true, "002", 100.0, amount});
    }
    Db().Exec("DELETE FROM IMUhrada WHERE Doklad = 'V-005'"); // undistributed: skipped
    m->RefreshRead();
    TBookmarkList selection(m->Q_Read);
    m->Selection = &selection;
    m->SelectAll();
    Prompts.Script = {TAnswer::No, TAnswer::Yes};
    Prompts.Answer = true; // skip V-005
    m->BookImported();
    EXPECT_EQ(Prompts.Messages, QStringList({"Doklad V-002 je již zaevidován. Přejete si ho přepsat?",
                                             "Doklad V-003 je již zaevidován. Přejete si ho přepsat?",
                                             "Doklad V-005 není rozpočítán na žádné konto. Přeskočit?"}));
    EXPECT_EQ(Rows("SELECT CisDokl, Castka FROM VnejPohB ORDER BY CisDokl"),
              QStringList({"V-001 15005000", "V-002 1", "V-003 3000000", "V-004 999900"}));
    EXPECT_EQ(Rows("SELECT Doklad, Indx, Cena FROM PodB ORDER BY Doklad"),
              QStringList({"V-001 042 15005000", "V-003 002 3000000", "V-004 002 999900"}));
    EXPECT_EQ(Rows("SELECT CisDokl FROM IMPohyb ORDER BY CisDokl"), QStringList({"V-002", "V-005"}));
    EXPECT_EQ(Rows("SELECT Doklad FROM IMUhrada"), QStringList({"V-002"}));

    // Abort ends the run at once; No on the skip question ends it too
    Prompts.Messages.clear();
    m->SelectAll();
    Prompts.Script = {TAnswer::Abort};
    m->BookImported();
    EXPECT_EQ(Prompts.Messages.size(), 1);
    EXPECT_EQ(Rows("SELECT CisDokl FROM IMPohyb ORDER BY CisDokl"), QStringList({"V-002", "V-005"}));

    // the book's own write right is needed as well as the import's
    Rights.Access = [](int object) { return object == 6 ? 1 : 0; };
    EXPECT_EQ(StatementMessageOf([&] { m->BookImported(); }), "Nemáte právo zápisu do knihy, doklady nelze zaúčtovat");
}

// "Zaúčtovat" in the import window says how many documents it booked and why it left
// the others: not distributed, not overwritten, not reached after the run was ended.
TEST_P(StatementTest, BookingFromTheWindowSaysWhatItBooked)
{
    AddBookDocument("VnejPohB", "V-002", 1);
    AddBookDocument("VnejPohB", "V-003", 1);
    WriteMoneyData(In("vypis.xml"), FiveDocs);
    auto book = Module<TDM_VnejPoh>(0);
    TVnejPohImView view;
    TDM_VnpohIm* m = WindowModule(view, 0, *book);
    ASSERT_TRUE(m->ImportFile(In("vypis.xml")));
    for (const char* number : {"V-002", "V-003", "V-004"}) {
        engine::Cursor c = Db().Query(QStringLiteral("SELECT Castka FROM IMPohyb WHERE CisDokl = '%1'").arg(number));
        ASSERT_TRUE(c.Next());
        Db().InsertRow("IMUhrada", {"Doklad", "Banka", "Indx", "Podil", "Cena"}, {number, true, "002", 100.0, qlonglong(c.Int(0))});
    }
    Db().Exec("DELETE FROM IMUhrada WHERE Doklad = 'V-005'");
    struct TCase { QList<TAnswer> Script; QString Said; QStringList Left; };
    const TCase cases[] = {
        // V-001 booked, V-002 not overwritten, Abort on V-003: V-004 and V-005 not reached
        {{TAnswer::No, TAnswer::Abort},
         "Zaúčtováno dokladů: 1.\n"
         "Ponecháno v importu, protože již jsou zaevidovány a nebyly přepsány: 2.\n"
         "Ponecháno v importu, protože zaúčtování bylo ukončeno: 2.",
         {"V-002", "V-003", "V-004", "V-005"}},
        // V-002 and V-003 overwritten, V-004 booked, V-005 skipped
        {{TAnswer::Yes, TAnswer::Yes},
         "Zaúčtováno dokladů: 3.\nPonecháno v importu, protože nejsou rozpočítány na konta: 1.",
         {"V-005"}},
    };
    for (const TCase& c : cases) {
        m->RefreshRead();
        m->SelectAll();
        Prompts.Messages.clear();
        Prompts.Script = c.Script;
        Prompts.Answer = true; // skip what is not distributed
        view.btnZauctovat->click();
        ASSERT_FALSE(Prompts.Messages.isEmpty());
        EXPECT_EQ(Prompts.Messages.last(), c.Said);
        EXPECT_EQ(Rows("SELECT CisDokl FROM IMPohyb ORDER BY CisDokl"), c.Left);
    }
}

// A share that another workstation gives a skipped document while the window stays open
// is booked by the next "Zaúčtovat" after a refresh.
TEST_P(StatementTest, BookingReadsTheSharesStagedMeanwhile)
{
    WriteMoneyData(In("vypis.xml"), FiveDocs);
    auto book = Module<TDM_VnejPoh>(0);
    auto m = Module<TDM_VnpohIm>(0);
    m->SetBook(book.get());
    ASSERT_TRUE(m->ImportFile(In("vypis.xml")));
    Db().Exec("DELETE FROM IMUhrada WHERE Doklad = 'V-005'");
    m->RefreshRead();
    TBookmarkList selection(m->Q_Read);
    m->Selection = &selection;
    m->SelectAll();
    Prompts.Answer = true; // skip what is not distributed
    m->BookImported();
    EXPECT_EQ(Rows("SELECT CisDokl FROM VnejPohB"), QStringList({"V-001"}));

    Db().InsertRow("IMUhrada", {"Doklad", "Banka", "Indx", "Podil", "Cena"}, {"V-005", true, "001", 100.0, qlonglong(100000)});
    m->RefreshRead();
    m->SelectAll();
    Prompts.Messages.clear();
    m->BookImported();
    EXPECT_EQ(Rows("SELECT CisDokl, Castka FROM VnejPohB ORDER BY CisDokl"), QStringList({"V-001 15005000", "V-005 100000"}));
    EXPECT_EQ(Rows("SELECT Doklad, Indx, Cena FROM PodB WHERE Doklad = 'V-005'"), QStringList({"V-005 001 100000"}));
    EXPECT_EQ(Rows("SELECT CisDokl FROM IMPohyb ORDER BY CisDokl"), QStringList({"V-002", "V-003", "V-004"}));
}

// "Filtr importu": conditions on the staged documents, on their account rows and on the
// account from the description; the list keeps to its own book and its share counts.
TEST_P(StatementTest, ImportFilterOnDocumentsSharesAndDescriptionAccount)
{
    WriteMoneyData(In("bank.xml"), FiveDocs, true);
    WriteMoneyData(In("cash.xml"), FiveDocs.mid(3, 2), false);
    auto m = Module<TDM_VnpohIm>(0);
    auto cash = Module<TDM_VnpohIm>(1);
    ASSERT_TRUE(m->ImportFile(In("bank.xml")));
    ASSERT_TRUE(cash->ImportFile(In("cash.xml")));
    // V-003 completed by hand over two accounts
    Db().InsertRow("IMUhrada", {"Doklad", "Banka", "Indx", "Podil", "Cena"}, {"V-003", true, "001", 50.0, qlonglong(1500000)});
    Db().InsertRow("IMUhrada", {"Doklad", "Banka", "Indx", "Podil", "Cena"}, {"V-003", true, "002", 50.0, qlonglong(1500000)});

    auto panel = [](TVnejPohImFlt& f, const char* name) { return f.findChild<TParentPanel*>(QString::fromLatin1(name)); };
    auto list = [&](TVnejPohImFlt& f, const char* name, const char* value) {
        auto* p = qobject_cast<TQueryPanel_listtable*>(panel(f, name));
        ASSERT_TRUE(p) << name;
        p->SetValueText(value);
        p->ActiveCondition->setChecked(true);
    };
    auto interval = [&](TVnejPohImFlt& f, const char* name, const char* from, const char* to) {
        auto* p = qobject_cast<TQueryPanel_interval*>(panel(f, name));
        ASSERT_TRUE(p) << name;
        p->SetFromText(from);
        p->SetToText(to);
    };
    struct TCase {
        const char* Name;
        std::function<void(TVnejPohImFlt&)> Set;
        QStringList Listed; // number and its share count
    };
    const QList<TCase> cases = {
        {"none", [](TVnejPohImFlt&) {}, {"V-001 1", "V-002 0", "V-003 2", "V-004 0", "V-005 1"}},
        {"share account 001", [&](TVnejPohImFlt& f) { list(f, "QueryPanel_Konta_Indx", "001"); }, {"V-003 2", "V-005 1"}},
        {"share up to 60 %", [&](TVnejPohImFlt& f) { interval(f, "QueryPanel_Konta_Podil", "", "60"); }, {"V-003 2"}},
        {"account from the description", [&](TVnejPohImFlt& f) { list(f, "QueryPanel_Konto", "042"); }, {"V-001 1"}},
        {"amount up to 300 and a share",
         [&](TVnejPohImFlt& f) {
             interval(f, "QueryPanel_Castka", "", "300");
             interval(f, "QueryPanel_Konta_Cena", "1", "");
         },
         {"V-003 2", "V-005 1"}},
        {"number and date",
         [&](TVnejPohImFlt& f) {
             interval(f, "QueryPanel_CisDokl", "V-002", "V-004");
             qobject_cast<TQueryPanel_date*>(panel(f, "QueryPanel_Datum"))->SetFromText("4.3.2004");
         },
         {"V-004 0"}},
    };
    for (const TCase& c : cases) {
        m->Sc_Read->Clear();
        std::unique_ptr<QDialog> own(m->GetFilterClass()(nullptr, m->Sc_Read));
        auto* f = qobject_cast<TVnejPohImFlt*>(own.get());
        ASSERT_TRUE(f);
        EXPECT_EQ(f->windowTitle(), "Filtr importu");
        f->show();
        c.Set(*f);
        f->Button1->click();
        EXPECT_FALSE(f->isVisible()) << c.Name << ": " << Prompts.Messages.join('|').toStdString();
        m->ScSQLA_Read->Execute();
        QStringList listed;
        for (m->Q_Read->First(); !m->Q_Read->Eof(); m->Q_Read->Next())
            listed << m->Q_Read->FieldByName("CisDokl").AsString() + " " + m->Q_Read->FieldByName("Rozpocitano_na").AsString();
        EXPECT_EQ(listed, c.Listed) << c.Name;
    }
    // the cash import filters its own rows only
    cash->Sc_Read->Clear();
    std::unique_ptr<QDialog> own(cash->GetFilterClass()(nullptr, cash->Sc_Read));
    auto* f = qobject_cast<TVnejPohImFlt*>(own.get());
    f->show();
    interval(*f, "QueryPanel_Castka", "50", "");
    f->Button1->click();
    cash->ScSQLA_Read->Execute();
    ASSERT_EQ(cash->Q_Read->RecordCount(), 1);
    EXPECT_EQ(cash->Q_Read->FieldByName("CisDokl").AsString(), "V-004");
}

// The window: "Naplnit" in place of the insert button, "Zaúčtovat" beside the edit buttons,
// disabled together with them.
TEST_P(StatementTest, ImportWindowButtons)
{
    auto book = Module<TDM_VnejPoh>(1);
    TVnejPohImView view;
    WindowModule(view, 1, *book);
    EXPECT_EQ(view.windowTitle(), "Import - Pokladna");
    EXPECT_EQ(view.btnInsert->text(), "Naplnit");
    EXPECT_FALSE(view.btnSelect->isHidden()); // "Filtr importu"
    EXPECT_TRUE(view.btnZauctovat->isEnabled());
    view.SetEditable(false);
    EXPECT_FALSE(view.btnZauctovat->isEnabled());
    EXPECT_FALSE(view.btnInsert->isEnabled());
    EXPECT_FALSE(view.btnCopy->isEnabled());
}

// "Kopírovat" copies a staged document with its account rows, as in any list.
TEST_P(StatementTest, AStagedDocumentIsCopiedInTheBooksDialog)
{
    WriteMoneyData(In("vypis.xml"), FiveDocs);
    auto book = Module<TDM_VnejPoh>(0);
    TVnejPohImView view;
    TDM_VnpohIm* m = WindowModule(view, 0, *book);
    ASSERT_TRUE(m->ImportFile(In("vypis.xml")));
    m->RefreshRead();
    view.show();
    EXPECT_TRUE(view.btnCopy->isVisible());
    EXPECT_TRUE(view.btnCopy->isEnabled());
    ASSERT_TRUE(m->Q_Read->Locate("CisDokl", "V-001"));
    const QStringList staged = Staged(), shares = StagedShares();
    QString title;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TDataDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        title = d->windowTitle();
        d->btnOK->click();
    });
    view.btnCopy->click();
    EXPECT_FALSE(title.isEmpty());
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    const QStringList after = Staged();
    ASSERT_EQ(after.size(), staged.size() + 1);
    QString added;
    for (const QString& row : after)
        if (!staged.contains(row)) added = row;
    // the copy has a number of its own and the amount of V-001, and its share rows
    EXPECT_EQ(added.section(' ', 1), staged.first().section(' ', 1)) << added.toStdString();
    EXPECT_GT(StagedShares().size(), shares.size());
}

INSTANTIATE_TEST_SUITE_P(Storages, StatementTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
