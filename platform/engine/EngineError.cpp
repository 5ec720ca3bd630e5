/*
 * Carries a stack of coded error entries as a C++ exception, with the first entry supplying the
 * main code and text.
 */
#include "platform/engine/EngineError.h"

namespace engine {

EEngineError::EEngineError(int code, const QString& message) : EEngineError(QList<ErrorEntry>{{code, message}}) {}

EEngineError::EEngineError(QList<ErrorEntry> entries) : Entries(std::move(entries))
{
    // what() returns a pointer into this buffer, so the encoded text must live in the object.
    Utf8 = Message().toUtf8();
}

bool EEngineError::HasCode(int code) const
{
    for (const ErrorEntry& e : Entries)
        if (e.ErrorCode == code)
            return true;
    return false;
}

QString EEngineError::Message() const
{
    return Entries.isEmpty() ? QString() : Entries.first().Message;
}

EEngineError& EEngineError::Add(int code, const QString& message)
{
    Entries.append({code, message});
    return *this;
}

} // namespace engine
