#pragma once
// Base of every exception the suite raises: a message text, as the class
// library of the original platform gave it. The suite's own family
// (EKivException and its kinds) derives from this.

#include <stdexcept>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string message) : m_Message(std::move(message)) {}
    const char* what() const noexcept override { return m_Message.c_str(); }
    const std::string& Message() const noexcept { return m_Message; }

private:
    std::string m_Message;
};

// Raised by Format for a bad format string or a mismatched argument.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Raised by streams on a short read or write.
class EStreamError : public Exception {
public:
    using Exception::Exception;
};

class EReadError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EWriteError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

class EFOpenError : public EStreamError {
public:
    using EStreamError::EStreamError;
};

// Raised when fmCreate cannot create the file. Derives from EFOpenError so
// that callers that catch "could not open" see both.
class EFCreateError : public EFOpenError {
public:
    using EFOpenError::EFOpenError;
};

class EListError : public Exception {
public:
    using Exception::Exception;
};

// Raised by string lists: an index out of bounds, a duplicate refused.
class EStringListError : public EListError {
public:
    using EListError::EListError;
};

// Raised by the component model (a duplicate or invalid component name).
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// Raised by TThread when the operating system refuses a thread.
class EThread : public Exception {
public:
    using Exception::Exception;
};

// Raised by a virtual operation that a class declares for its descendants to
// fill, when the object's class did not fill it.
class EAbstractError : public Exception {
public:
    EAbstractError() : Exception("Abstract Error") {}
};

// The silent exception: ends an operation without a message to the user.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};
