#pragma once
// The fixture of the browser main form's tests: the headless window system,
// the fake clock, the PC presentation, product type 3, the debug lines
// collected, and the test program's form built and freed.

#include <algorithm>
#include <string>
#include <vector>

#include "FakePlayerModel.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Windowing/Headless.h"
#include "TestBrowserForm.h"

// The fake model, also telling a log that outlives it what it was asked to
// delete and to write to the change log.
class TRecordingModel : public TFakePlayerModel {
public:
    using TFakePlayerModel::TFakePlayerModel;
    std::vector<std::string>* Log = nullptr;
    bool RemoveFavoriteEntries(const TDbIdList& entries) override {
        for (int i = 0; i < entries.Count(); ++i)
            Log->push_back("Remove " + std::to_string(entries[i].ViewId) + "/" +
                           std::to_string(entries[i].GroupId));
        return TFakePlayerModel::RemoveFavoriteEntries(entries);
    }
    void UpdateChangeLog(int32_t code) override { Log->push_back("UpdateChangeLog " + std::to_string(code)); }
};

class BrowserFormTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        PrepareRoot();
        Platform::RuntimeSubDir("msg");
        Platform::Windowing::SetBackend(&m_Backend);
        InitializeApplicationGlobal({});
        SetTVMode(false);
        SetProductType(3);
        m_OldSink = SetDebugSink([this](const std::string& line) { m_Lines.push_back(line); });
    }
    // Runs in the fresh KIV_ROOT before anything opens a file there (the
    // registry store is opened once per process).
    virtual void PrepareRoot() {}
    void TearDown() override {
        FreeForm();
        Platform::Windowing::PumpMessages();
        SetDebugSink(m_OldSink);
        Application().SetParams({});
        Application().ResetTerminated();
        Application().ExitCode = 0;
        Platform::Windowing::SetBackend(nullptr);
        KivTest::TearDown();
    }

    TTestBrowserForm* Build(TTestBrowserOptions options, const std::vector<std::string>& params = {}) {
        Application().SetParams(params);
        m_Destroyed = false;
        m_Form = TForm::Create<TTestBrowserForm>(nullptr, std::move(options));
        m_Form->Destroyed = &m_Destroyed;
        return m_Form;
    }
    void FreeForm() {
        if (m_Form && !m_Destroyed)
            TObject::Free(m_Form);
        m_Form = nullptr;
    }
    bool Called(const std::string& call) const {
        return std::find(m_Form->Calls.begin(), m_Form->Calls.end(), call) != m_Form->Calls.end();
    }
    bool Logged(const std::string& line) const {
        return std::find(m_Lines.begin(), m_Lines.end(), line) != m_Lines.end();
    }

    Platform::Windowing::THeadlessBackend m_Backend;
    Platform::TScopedFakeClock m_Clock;
    TTestBrowserForm* m_Form = nullptr;
    bool m_Destroyed = false;
    std::vector<std::string> m_Lines;
    std::vector<std::string> m_ModelLog;
    TDebugSink m_OldSink;
};
