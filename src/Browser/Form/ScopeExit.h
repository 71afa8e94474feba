#pragma once
// TScopeExit: runs a step when the scope ends, also when an exception leaves
// it (the finally blocks of the form's operations: a cursor put back, an
// update bracket closed). The step must not raise: it may run during the
// unwinding of another exception.

#include <utility>

template <class TStep>
class TScopeExit {
public:
    explicit TScopeExit(TStep step) : m_Step(std::move(step)) {}
    ~TScopeExit() { m_Step(); }
    TScopeExit(const TScopeExit&) = delete;
    TScopeExit& operator=(const TScopeExit&) = delete;

private:
    TStep m_Step;
};
