#pragma once
// The program's own error classes; each carries only a message.
#include "platform/Exception.h"

// An internal state that must not occur.
class ESystemError : public Exception {
public:
    using Exception::Exception;
};

// A stock price or price type that is not set up.
class EPriceNotFound : public Exception {
public:
    using Exception::Exception;
};

class EAccessDenied : public Exception {
public:
    using Exception::Exception;
};

// Counter readers catch this one and mark the counter as not valid.
class ECounterNotValid : public Exception {
public:
    using Exception::Exception;
};

class EDBUserNotFound : public Exception {
public:
    using Exception::Exception;
};

class EVariableStoreNotOpen : public Exception {
public:
    using Exception::Exception;
};
