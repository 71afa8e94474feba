#pragma once
// The surroundings of a browser benchmark: the bus, the registry and the
// data of the form in a folder of the run, on the headless desktop with the
// application's globals set up; the folder goes when the run ends. Make one
// at the top of main, before any form.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Graphics/ApplicationGlobal.h"
#include "Platform/Windowing/Headless.h"

class TBrowserBenchRun {
public:
    // name: a word for the run folder ("browser-lists").
    explicit TBrowserBenchRun(const std::string& name)
        : m_Root(std::filesystem::temp_directory_path() /
                 ("kiv-bench-" + name + "." +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()))) {
        std::filesystem::create_directories(m_Root);
        setenv("KIV_ROOT", m_Root.c_str(), 1);
        Platform::Windowing::SetBackend(&m_Backend);
        InitializeApplicationGlobal({});
    }
    ~TBrowserBenchRun() {
        Platform::Windowing::PumpMessages();
        Platform::Windowing::SetBackend(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }
    TBrowserBenchRun(const TBrowserBenchRun&) = delete;
    TBrowserBenchRun& operator=(const TBrowserBenchRun&) = delete;

private:
    std::string m_Root;
    Platform::Windowing::THeadlessBackend m_Backend;
};
