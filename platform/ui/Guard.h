#pragma once
// Exceptions never cross Qt's event loop: every handler runs inside Guarded, which hands
// what escapes to the application's exception handler. EAbort ends silently.
#include <QApplication>
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

using TExceptionHandler = std::function<void(std::exception_ptr)>;

// The application-wide handler (by default: the message through the prompter).
void SetApplicationExceptionHandler(TExceptionHandler handler);
void HandleException(std::exception_ptr e);
// The message of an exception as shown to the user: an engine refusal of a known code in
// its Czech text (TBDERun::TranslateError), any other error by its own message.
class QString;
QString ExceptionMessage(std::exception_ptr e);
QString ExceptionMessage(const std::exception& e);

template <class F> void Guarded(F&& f) noexcept
{
    try {
        std::forward<F>(f)();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

// A slot wrapper: connect(b, &QPushButton::clicked, Guard([&] { ... }));
template <class F> auto Guard(F f)
{
    return [f = std::move(f)](auto&&... args) {
        Guarded([&] {
            if constexpr (std::is_invocable_v<const F&, decltype(args)...>)
                f(std::forward<decltype(args)>(args)...);
            else
                f();
        });
    };
}

// The application object of the programs: an exception that escapes an event handler goes
// to the application's handler and the event loop goes on.
class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// What ends the process through std::terminate: the message on stderr, the cleanup (the
// engine's session with its lock files), then abort.
void InstallTerminateGuard(std::function<void()> cleanup);

// SIGTERM, SIGINT and SIGHUP (a logout, kill, Ctrl+C) end the program as its close does: every
// event loop is left, so the program's objects are freed and give their files back. Needs the
// application object.
void InstallQuitOnTermination();
// True once such a signal came: the main loop is not to start.
bool TerminationRequested();
