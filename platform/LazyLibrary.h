#pragma once
// A shared library opened when one of its functions is first called, so that the program
// does not load at its start what only some windows need (the server client, mail, ...).
// A loader file per library defines the functions the code calls, under the names and
// signatures of the library's header, each forwarding through a pointer taken here.
#include <QString>
#include <dlfcn.h>
#include <mutex>

class TLazyLibrary {
public:
    // soname: the library's file name; what: its Czech description ("klient serveru ...");
    // fail throws the program's error of that layer with the message given.
    using Failure = void (*)(const QString& message);
    TLazyLibrary(const char* soname, const char* what, Failure fail) : SoName(soname), What(what), Fail(fail) {}

    // The function's address; opens the library first. A library or function that cannot
    // be had calls Fail (it does not return).
    void* Symbol(const char* name)
    {
        std::call_once(Opened, [this] {
            Handle = ::dlopen(SoName, RTLD_NOW | RTLD_LOCAL);
            if (!Handle)
                OpenError = QString::fromLocal8Bit(::dlerror());
        });
        if (!Handle)
            Fail(QStringLiteral("Knihovnu %1 (%2) se nepodařilo načíst: %3")
                     .arg(QString::fromUtf8(What), QString::fromLatin1(SoName), OpenError));
        void* f = ::dlsym(Handle, name);
        if (!f)
            Fail(QStringLiteral("Knihovna %1 (%2) nemá funkci %3; nainstalujte její novější verzi.")
                     .arg(QString::fromUtf8(What), QString::fromLatin1(SoName), QString::fromLatin1(name)));
        return f;
    }

private:
    const char* SoName;
    const char* What;
    Failure Fail;
    std::once_flag Opened;
    void* Handle = nullptr;
    QString OpenError;
};

// Defines LIB(), a file's one TLazyLibrary of the library SONAME, whose failures throw the
// layer's exception: THROW is a statement naming the message as `message`.
#define VL_LAZY_LIBRARY(LIB, SONAME, WHAT, THROW)                                              \
    namespace {                                                                               \
    [[noreturn]] void LIB##Failed(const QString& message) { THROW; }                          \
    TLazyLibrary& LIB()                                                                       \
    {                                                                                         \
        static TLazyLibrary lib(SONAME, WHAT, LIB##Failed);                                   \
        return lib;                                                                           \
    }                                                                                         \
    }

// Defines the library function NAME(PARAMS) that calls the library's own with ARGS; LIB is
// an expression giving the TLazyLibrary. The pointer is taken once.
#define VL_LAZY_FUNCTION(LIB, RET, NAME, PARAMS, ARGS)                                         \
    extern "C" RET NAME PARAMS                                                                \
    {                                                                                         \
        static const auto real = reinterpret_cast<decltype(&NAME)>((LIB).Symbol(#NAME));      \
        return real ARGS;                                                                     \
    }

// Defines the library's release function void NAME(TYPE), which does nothing for a null.
#define VL_LAZY_RELEASE(LIB, NAME, TYPE)                                                       \
    extern "C" void NAME(TYPE p)                                                              \
    {                                                                                         \
        if (!p)                                                                               \
            return;                                                                           \
        static const auto real = reinterpret_cast<decltype(&NAME)>((LIB).Symbol(#NAME));      \
        real(p);                                                                              \
    }
