/*
 * Runs the settings classes and the variable store against a registry redirected to a temporary
 * directory, new for each fixture test. Values go in through TMainSettings, TUserSettings or
 * TVariableStoreReg and are partly read back raw with TRegistry, so that the stored form is
 * checked as well as the returned one. The main settings need Init before they can be read on an
 * empty hive. The last test works on byte arrays alone and needs no registry.
 */
#include "core/Exceptions.h"
#include "core/Settings.h"
#include "core/VariableStore.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"
#include <gtest/gtest.h>

namespace {

// Dir is a member, so it still exists while TearDown moves the registry location away from it.
class Settings : public ::testing::Test {
protected:
    void SetUp() override { registry::SetLocation(Dir.Path()); }
    void TearDown() override { registry::SetLocation(QString()); }
    // Reads past TUserSettings, so a test sees what is really stored. The marker text keeps a
    // missing key apart from an empty value.
    static QString StoredUser(const QString& name)
    {
        TRegistry reg(RegRootKey::CurrentUser);
        return reg.OpenKeyReadOnly(UserProductKey) ? reg.ReadString(name) : QString("<no key>");
    }
    vltest::TempDir Dir;
};

TEST_F(Settings, FirstStartWithEmptyHivesAndTheOptionsRoundTrip)
{
    TMainSettings main;
    // The empty hive of a first start: nothing fails, no first open date yet.
    EXPECT_THROW(main.GetRootDataDir(), ESystemError);
    // Init fills in defaults. The getter that threw just before now answers with an empty string,
    // and the version and TempDir values are there.
    main.Init();
    EXPECT_FALSE(main.GetFirstOpenDate().isValid());
    EXPECT_EQ(main.GetRootDataDir(), QString());
    EXPECT_EQ(main.GetBorderPath(), QString());
    EXPECT_EQ(main.GetVersion(), "1.0");
    EXPECT_EQ(main.ReadComponentValue("BackUp", "TempDir").toString(), "Temp") << "a backup needs it";
    main.WriteComponentValue("BackUp", "TempDir", "Zaloha");
    // A second Init may only add what is missing. If it wrote its defaults again, TempDir would go
    // back to "Temp".
    main.Init();
    EXPECT_EQ(main.ReadComponentValue("BackUp", "TempDir").toString(), "Zaloha") << "a set value stays";

    main.SetRootDataDir("D:\\Data\\");
    main.SetCity("Hradec");
    main.SetTaxRegisterID("CZ123");
    TRegistry raw(RegRootKey::LocalMachine);
    ASSERT_TRUE(raw.OpenKeyReadOnly("Software\\Velmora\\Volarion\\OPTIONS"));
    // The raw read shows that the trailing backslash is dropped on writing, not on reading.
    EXPECT_EQ(raw.ReadString("RootDataDir"), "D:\\Data");
    EXPECT_EQ(main.GetRootDataDir(), "D:\\Data");
    EXPECT_EQ(main.GetCity(), "Hradec");
    EXPECT_EQ(main.GetTaxRegisterID(), "CZ123");

    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
    main.SetFirstOpenDate(first);
    EXPECT_EQ(main.GetFirstOpenDate(), first);
    // A second object proves that the date comes from the registry and that Init does not clear
    // it.
    TMainSettings again;
    again.Init();
    EXPECT_EQ(again.GetFirstOpenDate(), first);
}

TEST_F(Settings, WorkingNumberRefusesNonNumbersAndKeepsTheStoredValue)
{
    TUserSettings user;
    try {
        user.ReadWorkingNumber();
        FAIL() << "missing value accepted";
    } catch (const ESystemError& e) {
        EXPECT_EQ(e.Message(), "Data v registrech jsou narušena");
    }
    // The text is stored as given and converted on reading: "005" stays in the registry and
    // GetWorkingNumber gives 5.
    user.SetWorkingNumber("005");
    EXPECT_EQ(user.GetWorkingNumber(), 5);
    // "1.5" is in the list because only whole numbers count. ADD_FAILURE lets the loop go on to
    // the next text, where FAIL would leave the test.
    for (const char* bad : {"12a", "", "1.5", "abc"}) {
        try {
            user.SetWorkingNumber(bad);
            ADD_FAILURE() << bad << " accepted";
        } catch (const ESystemError& e) {
            EXPECT_EQ(e.Message(), "Chyba při zápisu do registru");
        }
        // The check has to come before the write, or a refused text would already have replaced
        // "005".
        EXPECT_EQ(StoredUser("Workingnumb"), "005") << bad;
    }
    // Writes past the check in SetWorkingNumber, so the getter has to refuse bad stored text by
    // itself.
    TRegistry reg(RegRootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey(UserProductKey, false));
    reg.WriteString("Workingnumb", "x1");
    EXPECT_THROW(user.GetWorkingNumber(), ESystemError);
}

TEST_F(Settings, ComponentValuesKeepTheirTypes)
{
    TMainSettings main;
    main.Init();
    EXPECT_EQ(TMainSettings::GetComponentKey("DBFixer"), "Software\\Velmora\\Volarion\\Components data\\DBFixer");
    // A missing value gives an invalid QVariant and no exception.
    EXPECT_FALSE(main.ReadComponentValue("DBFixer", "Anything").isValid());
    main.WriteComponentValue("DBFixer", "Count", 42);
    main.WriteComponentValue("DBFixer", "Repair", true);
    main.WriteComponentValue("DBFixer", "Log", QString("C:\\log.txt"));
    main.WriteComponentValue("DBFixer", "Ratio", 0.5); // not an integer or a text: not written
    // The other letter case is deliberate: component and value names are found regardless of case.
    const QVariant count = main.ReadComponentValue("dbfixer", "count");
    EXPECT_EQ(count.typeId(), QMetaType::Int);
    EXPECT_EQ(count.toInt(), 42);
    // A bool is kept as a number, so true is read back as 1.
    EXPECT_EQ(main.ReadComponentValue("DBFixer", "Repair").toInt(), 1);
    EXPECT_EQ(main.ReadComponentValue("DBFixer", "Log").toString(), "C:\\log.txt");
    EXPECT_FALSE(main.ReadComponentValue("DBFixer", "Ratio").isValid());
    // "Components Data" and "Components data" are one key.
    TRegistry reg(RegRootKey::LocalMachine);
    EXPECT_TRUE(reg.OpenKeyReadOnly("Software\\Velmora\\Volarion\\Components Data\\DBFixer"));
}

// Has a property for each kind of value the component stream is tested with, and one without a
// setter that a load cannot assign. The defaults differ from the saved values, so a load that did
// nothing would be noticed.
class Sample : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(QString Text MEMBER Text)
    Q_PROPERTY(double Rate MEMBER Rate)
    Q_PROPERTY(QDate Day MEMBER Day)
    Q_PROPERTY(Kind Mode MEMBER Mode)
    Q_PROPERTY(int ReadOnly READ GetReadOnly)
public:
    enum Kind { First, Second };
    Q_ENUM(Kind)
    int GetReadOnly() const { return 7; }
    int Count = 0;
    QString Text;
    double Rate = 0;
    QDate Day;
    Kind Mode = First;
};

TEST_F(Settings, VariableStoreOpenChecksAndComponentStream)
{
    TVariableStoreReg store;
    // No key name is set yet either, but the open check answers first.
    EXPECT_THROW(store.WriteInteger("X", 1), EVariableStoreNotOpen);
    EXPECT_THROW(store.WriteComponent("X", &store), EVariableStoreNotOpen);
    try {
        store.Open(false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Value required for Key Name");
    }
    store.SetKeyName("Software\\Velmora\\Volarion\\Components Data\\SelfCare");
    store.SetRootKey(TVariableStoreReg::rkHKEY_CURRENT_USER);
    try {
        store.Open(false);
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot open key Software\\Velmora\\Volarion\\Components Data\\SelfCare");
    }
    // Open(false) asks for write access but does not create a missing key by itself. The same call
    // threw a moment ago and succeeds once creation is allowed.
    store.SetCanCreate(true);
    store.Open(false);
    EXPECT_EQ(store.ReadInteger("Missing", 9), 9);
    EXPECT_EQ(store.ReadString("Missing", "d"), "d");
    // Without a default to fall back on, a missing value is an error.
    EXPECT_THROW(store.ReadBool("Missing"), ERegistryException);

    Sample saved;
    saved.Count = 12;
    saved.Text = "Letiště";
    saved.Rate = 1.25;
    saved.Day = QDate(2026, 3, 5);
    saved.Mode = Sample::Second;
    store.WriteComponent("Properties", &saved);
    store.WriteDate("When", QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    store.Close();

    // Opened for reading only, so what is loaded below must come from the stored key.
    store.Open(true);
    Sample loaded;
    store.ReadComponent("Properties", &loaded);
    EXPECT_EQ(loaded.Count, 12);
    EXPECT_EQ(loaded.Text, "Letiště");
    EXPECT_EQ(loaded.Rate, 1.25);
    EXPECT_EQ(loaded.Day, QDate(2026, 3, 5));
    EXPECT_EQ(loaded.Mode, Sample::Second);
    EXPECT_EQ(store.ReadDate("When", QDateTime()), QDateTime(QDate(2026, 3, 5), QTime(12, 0)));
    // A missing stream leaves the object as it was and is no error.
    Sample untouched;
    store.ReadComponent("Absent", &untouched);
    EXPECT_EQ(untouched.Count, 0);
    // Read-only: the open check passes and the registry refuses.
    EXPECT_THROW(store.WriteInteger("X", 1), ERegistryException);
    store.Close();
    // The default of 0 does not help on a closed store: the open check comes before the lookup.
    EXPECT_THROW(store.ReadInteger("X", 0), EVariableStoreNotOpen);
}

TEST(ComponentStream, DamagedBytesChangeNothing)
{
    Sample a;
    a.Count = 5;
    a.Text = "abc";
    QByteArray bytes = WriteComponentStream(&a);
    Sample b;
    // Empty input counts as no data, so nothing is thrown and nothing changes.
    ReadComponentStream(QByteArray(), &b);
    EXPECT_EQ(b.Count, 0);
    // The stream is cut three bytes short. Assigning properties while still reading could leave b
    // with the 5 or "abc" of a, so all of it has to be read before the first assignment.
    EXPECT_THROW(ReadComponentStream(bytes.left(bytes.size() - 3), &b), Exception);
    EXPECT_THROW(ReadComponentStream("garbage", &b), Exception);
    EXPECT_EQ(b.Count, 0);
    EXPECT_EQ(b.Text, QString());
}

} // namespace

#include "SettingsTest.moc"
