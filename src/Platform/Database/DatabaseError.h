#pragma once
// The engine's error class. Every failure of the database layer (a refused
// statement, a constraint, a damaged file, an unknown table or field, a bad
// filter) raises EKivDatabaseError carrying the engine's own message, so that
// callers can tell engine errors from the suite's other exceptions and report
// the text unchanged.

#include <string>

#include "Platform/Classes/Exception.h"

namespace Platform {

class EKivDatabaseError : public Exception {
public:
    // code: the SQLite extended result code, or 0 for errors found by this layer.
    explicit EKivDatabaseError(std::string message, int code = 0)
        : Exception(std::move(message)), m_ErrorCode(code) {}
    int ErrorCode() const noexcept { return m_ErrorCode; }
    // True for a refused duplicate of a unique or primary index.
    bool IsKeyViolation() const noexcept;

private:
    int m_ErrorCode;
};

}  // namespace Platform
