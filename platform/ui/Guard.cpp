#include "platform/ui/Guard.h"
#include "platform/data/DbExceptions.h"
#include "platform/ui/Prompter.h"
#include <QString>

namespace {
TExceptionHandler& Handler()
{
    static TExceptionHandler h;
    return h;
}
} // namespace

void SetApplicationExceptionHandler(TExceptionHandler handler) { Handler() = std::move(handler); }

QString ExceptionMessage(std::exception_ptr e)
{
    try {
        std::rethrow_exception(e);
    } catch (const Exception& x) {
        return x.Message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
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
