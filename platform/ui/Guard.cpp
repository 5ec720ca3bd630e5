#include "platform/ui/Guard.h"
#include "platform/data/DbExceptions.h"
#include "platform/engine/BDERun.h"
#include "platform/engine/EngineError.h"
#include "platform/ui/Prompter.h"
#include <QString>
#include <cstdio>
#include <cstdlib>

namespace {
TExceptionHandler& Handler()
{
    static TExceptionHandler h;
    return h;
}
} // namespace

void SetApplicationExceptionHandler(TExceptionHandler handler) { Handler() = std::move(handler); }

QString ExceptionMessage(const std::exception& e)
{
    if (auto* x = dynamic_cast<const engine::EEngineError*>(&e)) {
        try {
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
