#pragma once
// The runtime package's exception family. Programming errors and exhausted
// resources raise these; runtime failures are reported by Boolean results.
// Messages name the class and the operation: "TKivIpc.Call: Locked".

#include <string>

#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Format.h"
#include "Platform/Classes/Object.h"

class EKivException : public Exception {
public:
    // Create(Fmt, Args): the formatted text.
    EKivException(std::string_view fmt, const TFormatArgs& args) : Exception(Format(fmt, args)) {}
    explicit EKivException(std::string text) : Exception(std::move(text)) {}
    // Create(Sender, Text, Operation): "<Sender's class>.<Operation>: <Text>".
    EKivException(const TObject* sender, std::string_view text, std::string_view operation)
        : Exception(Compose(sender ? sender->ClassName() : std::string("nil"), text, operation)) {}
    // The same with the class named directly (for callers without an object).
    EKivException(std::string_view senderClass, std::string_view text, std::string_view operation)
        : Exception(Compose(std::string(senderClass), text, operation)) {}

    static std::string Compose(const std::string& senderClass, std::string_view text,
                               std::string_view operation) {
        return senderClass + "." + std::string(operation) + ": " + std::string(text);
    }
};

// The kinds the runtime package raises.
class EKivFatal : public EKivException {
public:
    using EKivException::EKivException;
};
class EKivFailed : public EKivException {
public:
    using EKivException::EKivException;
};
class EKivNotOpen : public EKivException {
public:
    using EKivException::EKivException;
};
class EKivAlreadyOpen : public EKivException {
public:
    using EKivException::EKivException;
};
class EKivOutOfMemory : public EKivException {
public:
    using EKivException::EKivException;
};
