// The report kit's printing and SVG pages through the module libvl_printkit.so beside the
// program, opened at the first use: the program's start loads neither Qt PrintSupport nor
// Qt Svg.
#include "platform/LazyLibrary.h"
#include "platform/report/PrintKit.h"
#include "platform/report/Sestava.h"
#include <QCoreApplication>
#include <QFile>

namespace {

[[noreturn]] void PrintKitFailed(const QString& message) { throw EReportError(message); }

} // namespace

const TPrintKit& PrintKit()
{
    // By the program's own folder, never by the library search path.
    static const QByteArray path =
        QFile::encodeName(QCoreApplication::applicationDirPath() + QStringLiteral("/libvl_printkit.so"));
    static TLazyLibrary module(path.constData(), "tisku a stránek SVG", PrintKitFailed);
    static const TPrintKit* kit = reinterpret_cast<const TPrintKit* (*)()>(module.Symbol("VlPrintKit"))();
    return *kit;
}
