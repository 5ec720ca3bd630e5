/*
 * Checks the export of a data set to a dBASE file, including column layout, cell texts, detail
 * rows, replacing an old file and the error for an absent folder. The fixture builds two linked
 * tables on disk, and its helpers fill them and drive the export in a fixed order: configure,
 * open, write row by row, close. The result is then read back by a separate reader process instead
 * of the library that wrote it. A last test checks column naming and code page conversion without
 * any table.
 */
#include "core/Exceptions.h"
#include "framework/export/Export_DM.h"
#include "platform/report/ReportFormat.h"
#include "tests/framework/print/PrintFixture.h"
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace printtest;

namespace {

// A document list with payer rows as its detail.
class ExportFixture : public ::testing::Test {
protected:
    vltest::TempDir Dir;
    TTable Docs{nullptr, "Q_Read", "Doklady.DB"};
    TTable Payers{nullptr, "T_Platci", "Platci.DB"};
    TDataSource DS_Read{nullptr, &Docs};

    void SetUp() override
    {
        // The engine outlives a single test, so the session folders are set just when no session
        // is open yet.
        engine::Engine& e = engine::Engine::Default();
        for (const char* d : {"priv", "net", "data"}) QDir().mkpath(Dir.File(d));
        if (!e.GetSession().IsOpen()) {
            e.GetSession().SetPrivateDir(Dir.File("priv"));
            e.GetSession().SetNetDir(Dir.File("net"));
        }
        e.OpenDatabase("data", Dir.File("data"));
        for (TTable* t : {&Docs, &Payers}) t->SetDatabaseName("data");
        Docs.AddFields({StringField("Doklad", 10, true), DateField("Datum"), StringField("Popis", 40),
                        CurrencyField("Cena"), IntegerField("Doba"), BooleanField("Zaplaceno"),
                        SmallIntField("Skryte"), MemoField("Poznamka"), FloatField("Koeficient_letu"),
                        IntegerField("Koeficient_motoru")});
        Docs.CreateTable({"Doklad"});
        Payers.AddFields({StringField("Doklad", 10, true), StringField("Indx", 5, true), CurrencyField("Cena")});
        Payers.CreateTable({"Doklad", "Indx"});
        Docs.FieldByName("Skryte").Visible = false;
        // The display text is what reaches the file: 95 minutes export as "1:35", so this integer
        // field becomes a character column.
        Docs.FieldByName("Doba").OnGetText = [](TField& f, QString& text, bool) { text = FormatMinutes(f.AsLargeInt()); };
        Docs.FieldByName("Zaplaceno").OnGetText = [](TField& f, QString& text, bool) { text = f.AsBoolean() ? "Ano" : "Ne"; };
        // Deliberately far shorter than the notes used below, so a column cut to the display width
        // would show up in the layout check.
        Docs.FieldByName("Poznamka").SetDisplayWidth(10);
        Docs.FieldByName("Datum").SetDisplayWidth(10);
        Docs.Open();
        // Payers follows the current record of Docs through DS_Read, so moving in Docs also
        // changes which payer rows are visible.
        Payers.SetMasterSource(&DS_Read);
        Payers.SetMasterFields("Doklad");
        Payers.Open();
    }
    // Frees the name "data", which the next test opens again on its own temporary folder.
    void TearDown() override { engine::Engine::Default().RemoveDatabase("data"); }

    // Posts the document before its payers, because Payers is linked to the current Docs record
    // and needs it to exist. Koeficient_motoru is never set, so its column exports as an empty
    // cell.
    void Doc(const QString& doklad, const QString& popis, Currency cena, int minutes, bool paid, const QString& note,
             const QList<std::pair<QString, Currency>>& payers)
    {
        Docs.Append();
        Docs.FieldByName("Doklad").SetAsString(doklad);
        // Qt turns an invalid time beside a valid date into midnight, so the value is a plain day.
        Docs.FieldByName("Datum").SetAsDateTime(QDateTime(QDate(2024, 5, 7), QTime()));
        Docs.FieldByName("Popis").SetAsString(popis);
        Docs.FieldByName("Cena").SetAsCurrency(cena);
        Docs.FieldByName("Doba").SetAsInteger(minutes);
        Docs.FieldByName("Zaplaceno").SetAsBoolean(paid);
        Docs.FieldByName("Skryte").SetAsInteger(7);
        if (!note.isEmpty()) Docs.FieldByName("Poznamka").SetAsString(note);
        Docs.FieldByName("Koeficient_letu").SetAsFloat(1.25);
        Docs.Post();
        for (const auto& [indx, c] : payers) {
            Payers.Append();
            Payers.FieldByName("Doklad").SetAsString(doklad);
            Payers.FieldByName("Indx").SetAsString(indx);
            Payers.FieldByName("Cena").SetAsCurrency(c);
            Payers.Post();
        }
    }
    // Export() must come before the first ExportRecord(), and Close() before the caller reads the
    // file. The loop moves the master here; ExportRecord() writes whatever Docs stands on, with
    // its detail rows if a detail is set.
    QString ExportAll(TDM_Export& x, const QString& name)
    {
        x.SetDatabaseName(Dir.Path());
        x.SetTableName(name);
        x.SetSource(&Docs);
        x.Export();
        for (Docs.First(); !Docs.Eof(); Docs.Next()) x.ExportRecord();
        x.Close();
        return x.FilePath();
    }
};

} // namespace

TEST_F(ExportFixture, ColumnsTypesAndCzechTextReadBackWithAnotherReader)
{
    const QString note = QString("Přelet na letiště Žďár nad Sázavou, ").repeated(4).trimmed();   // 143 characters
    // The raw currency value counts ten-thousandths: 12345000 is 1234.5000.
    Doc("MO-240001", "Vyhlídkový let – Šumava", Currency::FromRaw(12345000), 95, true, note, {});
    // 1441 minutes is one more than a day and must give "24:01", so hours do not wrap at 24. The
    // negative amount checks the sign in a numeric column.
    Doc("MO-240002", "Žluťoučký kůň úpěl ďábelské ódy", Currency::FromInt(-20), 1441, false, {}, {});
    TDM_Export x;
    // The name is given without an extension here; the next check shows that ".dbf" is added.
    const QJsonObject dbf = ReadDbf(ExportAll(x, "kniha"));
    EXPECT_EQ(QFileInfo(x.FilePath()).fileName(), "kniha.dbf");
    EXPECT_EQ(dbf["ldid"].toInt(), 0xC8);                    // code page 1250
    QStringList layout;
    for (const QJsonValue& f : dbf["fields"].toArray()) {
        const QJsonObject o = f.toObject();
        layout << QString("%1 %2 %3.%4").arg(o["name"].toString(), o["type"].toString()).arg(o["len"].toInt()).arg(o["dec"].toInt());
    }
    // Hidden Skryte left out; names cut to ten characters made unique; the memo is as wide
    // as its longest text, not its display width of 10.
    EXPECT_EQ(layout, QStringList({"Doklad C 10.0", "Datum C 10.0", "Popis C 40.0", "Cena N 20.4", "Doba C 10.0",
                                   "Zaplaceno C 5.0", QString("Poznamka C %1.0").arg(note.size()),
                                   "Koeficient N 20.6", "Koeficie_2 N 11.0"}));
    // Stops the test here if the count is off, since the row lookups below index without a check.
    ASSERT_EQ(dbf["rows"].toArray().size(), 2);
    EXPECT_EQ(DbfRow(dbf, 0), QStringList({"MO-240001", "07.05.2024", "Vyhlídkový let – Šumava", "1234.5000", "1:35",
                                        "Ano", note, "1.250000", ""}));
    EXPECT_EQ(DbfRow(dbf, 1), QStringList({"MO-240002", "07.05.2024", "Žluťoučký kůň úpěl ďábelské ódy", "-20.0000",
                                        "24:01", "Ne", "", "1.250000", ""}));
}

TEST_F(ExportFixture, DetailRowsRepeatTheDocumentColumns)
{
    // Three payers sharing 900, then a document without payers, cover both the repeated and the
    // empty detail case.
    Doc("MO-240001", "Let", Currency::FromInt(900), 60, true, {}, {{"001", Currency::FromInt(300)},
                                                                   {"002", Currency::FromInt(300)},
                                                                   {"003", Currency::FromInt(300)}});
    Doc("MO-240002", "Bez plátců", Currency::FromInt(100), 10, false, {}, {});
    // With Skryte already hidden in SetUp, three document fields stay visible. Together with the
    // three payer fields that makes six columns.
    for (const char* f : {"Datum", "Doba", "Zaplaceno", "Poznamka", "Koeficient_letu", "Koeficient_motoru"})
        Docs.FieldByName(f).Visible = false;
    TDM_Export x;
    x.SetDetail(&Payers);
    int hook = 0;
    // Changes the column type before the file is laid out. The value hook below must agree with it
    // and deliver text for the same field.
    x.OnCreateExportField = [&](TDM_Export&, TField& f, engine::FieldType& type) {
        if (f.DataSet() == &Payers && f.FieldName() == "Cena") type = engine::FieldType::String;
    };
    x.OnExportField = [&](TDM_Export& m, TField& f, bool& asText) {
        ++hook;
        EXPECT_EQ(m.CurrentSourceField(), &f);
        if (f.DataSet() == &Payers && f.FieldName() == "Cena") asText = true;
    };
    const QJsonObject dbf = ReadDbf(ExportAll(x, "platci.dbf"));
    QStringList names;
    for (const QJsonValue& f : dbf["fields"].toArray()) names << f.toObject()["name"].toString();
    // Names are made unique across master and detail together, so the payers' Doklad and Cena get
    // "_2".
    EXPECT_EQ(names, QStringList({"Doklad", "Popis", "Cena", "Doklad_2", "Indx", "Cena_2"}));
    ASSERT_EQ(dbf["rows"].toArray().size(), 4);
    // The two Cena columns show the difference: the numeric one holds "900.0000", the one switched
    // to text holds the display form "300,00".
    EXPECT_EQ(DbfRow(dbf, 0), QStringList({"MO-240001", "Let", "900.0000", "MO-240001", "001", "300,00"}));
    EXPECT_EQ(DbfRow(dbf, 2), QStringList({"MO-240001", "Let", "900.0000", "MO-240001", "003", "300,00"}));
    // A document without payers still gets one row, with its detail cells empty.
    EXPECT_EQ(DbfRow(dbf, 3), QStringList({"MO-240002", "Bez plátců", "100.0000", "", "", ""}));
    // Three full rows call the hook for six fields each, the row without a payer for its three
    // document fields: 18 + 3 = 21.
    EXPECT_EQ(hook, 3 * 6 + 3);
}

TEST_F(ExportFixture, AnExistingFileIsReplacedAndAMissingFolderIsAnExportError)
{
    Doc("MO-240001", "Let", Currency::FromInt(1), 1, true, {}, {});
    {
        // The inner scope closes the file, so its 5000 bytes are on disk before the export starts.
        QFile old(Dir.File("kniha.dbf"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'x'));
    }
    TDM_Export x;
    EXPECT_EQ(ReadDbf(ExportAll(x, "kniha.dbf"))["rows"].toArray().size(), 1);
    TDM_Export y;
    y.SetDatabaseName(Dir.File("neni/slozka"));
    y.SetTableName("kniha.dbf");
    y.SetSource(&Docs);
    // FAIL() returns from the test instead of throwing, so the catch cannot hide an Export() that
    // succeeds.
    try { y.Export(); FAIL(); }
    catch (const ESystemError& e) { EXPECT_EQ(e.Message(), "Chyba během exportu"); }
}

TEST(ExportNames, UniqueTenCharacterAsciiNames)
{
    // Comparison ignores case, yet each name keeps its own: "INDX" becomes "INDX_2" and the third
    // "Indx_3". Accents are dropped before names are compared and cut.
    EXPECT_EQ(UniqueColumnNames({"Indx", "INDX", "Indx", "Příjmení", "Koeficient_letu", "Koeficient_motoru", "ééé"}),
              QStringList({"Indx", "INDX_2", "Indx_3", "Prijmeni", "Koeficient", "Koeficie_2", "eee"}));
    EXPECT_EQ(ToCp1250("Žluťoučký kůň €"), QByteArray("\x8e\x6c\x75\x9d\x6f\x75\xe8\x6b\xfd\x20\x6b\xf9\xf2\x20\x80"));
    // A character that the code page lacks becomes a question mark instead of being dropped.
    EXPECT_EQ(ToCp1250("日"), "?");
}
