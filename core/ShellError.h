#pragma once
#include <QByteArray>
#include <QString>
#include <exception>

// An error with a Czech message for the user.
class EShellError : public std::exception {
public:
    explicit EShellError(const QString& message) : Msg(message), Utf8(message.toUtf8()) {}
    const QString& Message() const { return Msg; }
    const char* what() const noexcept override { return Utf8.constData(); }
private:
    QString Msg;
    QByteArray Utf8;
};

// Ends an operation silently (the user has already been told why).
class EShellAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// The text shown to the user for an exception (what() is read as UTF-8).
QString ErrorText(const std::exception& e);
