#pragma once
// Base of the program's errors: a message only. EAbort ends an operation silently.
#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message) : Text(message), Utf8(message.toUtf8()) {}
    QString Message() const { return Text; }
    const char* what() const noexcept override { return Utf8.constData(); }

private:
    QString Text;
    QByteArray Utf8;
};

class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// The text shown to the user for any exception (what() is read as UTF-8).
inline QString ErrorText(const std::exception& e)
{
    if (auto* x = dynamic_cast<const Exception*>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}
