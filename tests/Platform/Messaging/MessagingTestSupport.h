#pragma once
// Helpers shared by the messaging tests: a window whose handler is a lambda,
// and a thread that runs a message loop with windows of its own.

#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "Platform/Messaging/Messaging.h"

class TLambdaWindow : public Platform::TMessageHandler {
public:
    using THandler = std::function<void(Platform::TMessage&)>;
    explicit TLambdaWindow(THandler handler = nullptr) : m_Handler(std::move(handler)) {
        m_Window.Create(*this);
    }
    void HandleMessage(Platform::TMessage& m) override {
        if (m_Handler)
            m_Handler(m);
    }
    Platform::TWindowHandle Handle() const { return m_Window.Handle(); }
    void SetHandler(THandler handler) { m_Handler = std::move(handler); }

private:
    THandler m_Handler;
    Platform::TMessageWindow m_Window;
};

// Runs a message loop on its own thread with one window; ends on WM_QUIT.
class TLoopThread {
public:
    explicit TLoopThread(TLambdaWindow::THandler handler) {
        std::promise<Platform::TWindowHandle> ready;
        auto handle = ready.get_future();
        m_Thread = std::thread([this, handler, &ready]() mutable {
            TLambdaWindow window(std::move(handler));
            ready.set_value(window.Handle());
            m_ExitCode = Platform::RunMessageLoop();
        });
        m_Handle = handle.get();
    }
    ~TLoopThread() { Stop(); }
    void Stop() {
        if (!m_Thread.joinable())
            return;
        Platform::PostMessage(m_Handle, Platform::WM_QUIT, 0, 0);
        m_Thread.join();
    }
    Platform::TWindowHandle Handle() const { return m_Handle; }
    int ExitCode() const { return m_ExitCode; }

private:
    std::thread m_Thread;
    Platform::TWindowHandle m_Handle = 0;
    std::atomic<int> m_ExitCode{-1};
};
