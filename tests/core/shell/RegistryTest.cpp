/*
 * Tests two registries that hand out one shared, counted instance per class: data modules and
 * forms. Acquire creates the instance or raises RefCount, release lowers it and frees the object
 * at zero. Forms may go through a task manager, here a fake that logs its calls so that their
 * order can be compared. The registries and the manager pointer are global, so the tests release
 * what they acquire.
 */
#include "platform/Exception.h"
#include "core/Singelton_DM.h"
#include "core/SingeltonForm_f.h"
#include <QPointer>
#include <gtest/gtest.h>

namespace {

// Q_OBJECT in a .cpp file makes moc write RegistryTest.moc, which is why that file is included at
// the end.
class TDM_First : public TDM_Singelton {
    Q_OBJECT
public:
    using TDM_Singelton::TDM_Singelton;
};
// Inherits from the other test class, so a lookup that accepted base classes would wrongly share
// one instance.
class TDM_Derived : public TDM_First {
    Q_OBJECT
public:
    using TDM_First::TDM_First;
};

class TFirstForm : public TSingeltonForm {
    Q_OBJECT
public:
    using TSingeltonForm::TSingeltonForm;
};

// Task manager that records what the form registry asks of it.
class TFakeTasks : public ISingeltonFormTasks {
public:
    QStringList Log;
    bool FailCreate = false;
    void SetTempAgenda(int agenda) override { Log << QStringLiteral("temp %1").arg(agenda); }
    TSingeltonForm* CreateTask(const TSingeltonFormFactory& create, int mode) override
    {
        // Logged before the throw, so a failed creation leaves "create 1" behind too.
        Log << QStringLiteral("create %1").arg(mode);
        if (FailCreate)
            throw Exception(QStringLiteral("create failed"));
        // The form gets no owner, so the delete in FinishTask is what frees it.
        return create(nullptr);
    }
    void FinishTask(TSingeltonForm* form) override
    {
        Log << QStringLiteral("finish");
        delete form;
    }
    void RestoreAgenda() override { Log << QStringLiteral("restore"); }
};

// Returns the error text, or an empty string if nothing was thrown, so comparing with QString()
// checks for success.
QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return ErrorText(e);
    }
    return QString();
}

} // namespace

TEST(SingeltonRegistry, SharedInstanceLivesUntilLastRelease)
{
    auto* a = AcquireSingelton<TDM_First>();
    auto* b = AcquireSingelton<TDM_First>();
    ASSERT_EQ(a, b);
    EXPECT_EQ(a->RefCount, 2);
    // QPointer turns null when the object is destroyed, so the tests can see the release without
    // touching freed memory.
    QPointer<TDM_Singelton> watch(a);
    ReleaseSingelton(a);
    // Stops the test if the object is gone, as the next line reads through it.
    ASSERT_FALSE(watch.isNull());
    EXPECT_EQ(a->RefCount, 1);
    ReleaseSingelton(b);
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(SingeltonCount(), 0);
    // A new acquire after the last release makes a fresh instance.
    auto* c = AcquireSingelton<TDM_First>();
    EXPECT_EQ(c->RefCount, 1);
    ReleaseSingelton(c);
}

TEST(SingeltonRegistry, DerivedClassIsCountedApart)
{
    auto* base = AcquireSingelton<TDM_First>();
    auto* derived = AcquireSingelton<TDM_Derived>();
    EXPECT_NE(static_cast<TDM_Singelton*>(base), static_cast<TDM_Singelton*>(derived));
    EXPECT_EQ(SingeltonCount(), 2);
    EXPECT_EQ(base->RefCount, 1);
    EXPECT_EQ(derived->RefCount, 1);
    ReleaseSingelton(derived);
    ReleaseSingelton(base);
    EXPECT_EQ(SingeltonCount(), 0);
}

TEST(SingeltonRegistry, ForcedFreeAndUnknownInstance)
{
    auto* a = AcquireSingelton<TDM_First>();
    // Raises the count to 2; the pointer is the same as a and is not needed.
    AcquireSingelton<TDM_First>();
    QPointer<TDM_Singelton> watch(a);
    a->ForcedFree = true;
    ReleaseSingelton(a);   // frees at once despite the count of 2
    EXPECT_TRUE(watch.isNull());

    // Lives on the stack and was never acquired, so the registry has no entry for it and release
    // must throw, not delete.
    TDM_First stray(nullptr);
    stray.RefCount = 1;
    EXPECT_EQ(ErrorOf([&] { ReleaseSingelton(&stray); }),
              QStringLiteral("Objekt nebyl nalezen v seznamu objektů"));
}

TEST(SingeltonRegistry, LeftoversAreFreedAndReported)
{
    QPointer<TDM_Singelton> watch(AcquireSingelton<TDM_First>());
    // The leftover is freed first and reported afterwards, so after the error the registry is
    // empty and a second call is quiet.
    EXPECT_EQ(ErrorOf([] { FreeSingeltons(); }), QStringLiteral("Některé objekty nebyly uvolněny"));
    EXPECT_TRUE(watch.isNull());
    EXPECT_EQ(SingeltonCount(), 0);
    EXPECT_EQ(ErrorOf([] { FreeSingeltons(); }), QString());
}

TEST(SingeltonFormRegistry, CreatedAndFinishedThroughTaskManager)
{
    TFakeTasks tasks;
    SetSingeltonFormTaskManager(&tasks);
    auto* f = AcquireSingeltonForm<TFirstForm>(nullptr, 13);
    // The second acquire finds the same form and adds nothing to the log.
    EXPECT_EQ(AcquireSingeltonForm<TFirstForm>(nullptr, 13), f);
    EXPECT_TRUE(f->CreatedByTaskManager);
    EXPECT_EQ(f->RefCount, 2);
    ReleaseSingeltonForm(f);
    EXPECT_EQ(tasks.Log, QStringList({"temp 13", "create 1"}));
    ReleaseSingeltonForm(f);
    // The last release finishes the form before the previous agenda is restored.
    EXPECT_EQ(tasks.Log, QStringList({"temp 13", "create 1", "finish", "restore"}));
    EXPECT_EQ(SingeltonFormCount(), 0);

    // A failed creation registers nothing and gives the previous agenda back.
    tasks.Log.clear();
    tasks.FailCreate = true;
    EXPECT_EQ(ErrorOf([] { AcquireSingeltonForm<TFirstForm>(nullptr, 13); }), QStringLiteral("create failed"));
    EXPECT_EQ(tasks.Log, QStringList({"temp 13", "create 1", "restore"}));
    EXPECT_EQ(SingeltonFormCount(), 0);
    // The manager is a local object, so the global pointer is cleared before it goes out of scope.
    SetSingeltonFormTaskManager(nullptr);
}

TEST(SingeltonFormRegistry, WithoutTaskManagerFormIsFreedDirectly)
{
    auto* f = AcquireSingeltonForm<TFirstForm>(nullptr, 13);
    QPointer<TSingeltonForm> watch(f);
    EXPECT_FALSE(f->CreatedByTaskManager);
    ReleaseSingeltonForm(f);
    EXPECT_TRUE(watch.isNull());
}

#include "RegistryTest.moc"
