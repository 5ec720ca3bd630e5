/*
 * Deals with exceptions that would leave an event handler and with the ways the process can be
 * ended from outside the normal flow. Guarded slots and notify both end in HandleException, which
 * calls the installed handler or shows the message. GuardTerminate prints, cleans up and aborts,
 * while a termination signal is carried through a socket pair into the event loop, which then
 * exits normally.
 */
#include "platform/ui/Guard.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/BDERun.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/Prompter.h"
#include <QSocketNotifier>
#include <QString>
#include <atomic>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

namespace {
TExceptionHandler& Handler()
{
    // Built on first use, so a handler can be set even while other static objects are still being
    // initialised.
    static TExceptionHandler h;
    return h;
}
} // namespace

void SetApplicationExceptionHandler(TExceptionHandler handler) { Handler() = std::move(handler); }

QString ExceptionMessage(const std::exception& e)
{
    if (auto* x = dynamic_cast<const engine::EEngineError*>(&e)) {
        try {
            // The translation comes back as a thrown ETranslatedError; a plain return means there
            // is none, and the engine's own message is used.
            TBDERun::TranslateError(*x);
        } catch (const ETranslatedError& translated) {
            return translated.Message();
        }
        return x->Message();
    }
    return ErrorText(e);
}

QString ExceptionMessage(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return ExceptionMessage(x);
    } catch (...) {
        return QStringLiteral("Neznámá chyba");
    }
}

void HandleException(std::exception_ptr e)
{
    try {
        // Rethrown only to tell EAbort from the rest; any other exception is reported below.
        std::rethrow_exception(e);
    } catch (const EAbort&) {
        return;
    } catch (...) {
    }
    try {
        if (Handler()) Handler()(e);
        else ShowError(ExceptionMessage(e));
    } catch (...) {
        // the handler itself failed: nothing may leave an event handler
    }
}

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

namespace {
std::function<void()>& TerminateCleanup()
{
    static std::function<void()> f;
    return f;
}

[[noreturn]] void GuardTerminate()
{
    static bool entered = false;
    // Should the message or the cleanup end in terminate again, the second entry goes straight to
    // abort.
    if (!entered) {
        entered = true;
        QString text = QStringLiteral("Program byl ukončen neočekávanou chybou.");
        if (std::exception_ptr e = std::current_exception())
            text += QLatin1Char(' ') + ExceptionMessage(e);
        std::fputs(text.toLocal8Bit().constData(), stderr);
        std::fputc('\n', stderr);
        try {
            if (TerminateCleanup()) TerminateCleanup()();
        } catch (...) {
        }
    }
    std::abort();
}
} // namespace

void InstallTerminateGuard(std::function<void()> cleanup)
{
    TerminateCleanup() = std::move(cleanup);
    std::set_terminate(GuardTerminate);
}

namespace {
int TerminationPipe[2] = {-1, -1};
std::atomic<bool> Terminated{false};

void OnTerminationSignal(int)
{
    // Set before the write, so a signal that comes before the event loop runs is still seen by
    // TerminationRequested; exit() has no effect at that time.
    Terminated = true;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(TerminationPipe[1], &byte, 1); // all a handler may do
}
} // namespace

void InstallQuitOnTermination()
{
    // A second call changes nothing, and without a socket pair the signals keep their former
    // handling.
    if (TerminationPipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, TerminationPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(TerminationPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        [[maybe_unused]] const ssize_t n = ::read(TerminationPipe[0], &byte, 1);
        QCoreApplication::exit(0);
    });
    struct sigaction sa = {};
    sa.sa_handler = OnTerminationSignal;
    sigemptyset(&sa.sa_mask);
    // System calls interrupted by the signal are resumed instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    for (const int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

bool TerminationRequested() { return Terminated; }
