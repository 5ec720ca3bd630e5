// Libraries opened on first use: a library or function that cannot be had is said in Czech
// by the layer's own error, every time it is asked for.
#include "platform/Exception.h"
#include "platform/LazyLibrary.h"
#include <gtest/gtest.h>

namespace {

[[noreturn]] void LazyTestFailed(const QString& message) { throw Exception(message); }

QString FailureOf(TLazyLibrary& lib, const char* function)
{
    try {
        lib.Symbol(function);
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

TEST(LazyLibrary, AMissingLibraryOrFunctionIsNamedAndAFoundOneCalled)
{
    TLazyLibrary missing("libvolarion-neni.so.7", "pro zkoušku", LazyTestFailed);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QString why = FailureOf(missing, "strlen");
        EXPECT_TRUE(why.startsWith("Knihovnu pro zkoušku (libvolarion-neni.so.7) se nepodařilo načíst: ")) << why.toStdString();
    }

    TLazyLibrary libc("libc.so.6", "jazyka C", LazyTestFailed);
    const QString why = FailureOf(libc, "vl_no_such_function");
    EXPECT_TRUE(why.contains("nemá funkci vl_no_such_function")) << why.toStdString();
    const auto length = reinterpret_cast<size_t (*)(const char*)>(libc.Symbol("strlen"));
    EXPECT_EQ(length("Volarion"), 8u);
}
