#pragma once
// The test program's form for the bus tests: the form's state the bus changes
// opened up, and a view change that can be made to fail.

#include <stdexcept>

#include "Browser/Form/VirtualMusicForm.h"
#include "BrowserFormTestSupport.h"

class TBusTestForm : public TTestBrowserForm {
public:
    using TTestBrowserForm::TTestBrowserForm;

    // Showing the view raises.
    bool FailViewChange = false;

    void DoSetViewVisible(bool value) override {
        if (FailViewChange)
            throw std::runtime_error("no view");
        TTestBrowserForm::DoSetViewVisible(value);
    }

    const TRect& Margins() const { return m_Margins; }
    uint8_t AspectRatio() const { return m_AspectRatio; }
    bool AnimationsEnabled() const { return m_AnimationsEnabled; }
    int32_t TimeoutDarkness() const { return m_TimeoutDarkness; }
    void SetTimeoutDarkness(int32_t value) { m_TimeoutDarkness = value; }
};

class BrowserBusTest : public BrowserFormTest {
protected:
    TBusTestForm* BuildBus(TTestBrowserOptions options) {
        Application().SetParams({});
        m_Destroyed = false;
        m_Bus = TForm::Create<TBusTestForm>(nullptr, std::move(options));
        m_Bus->Destroyed = &m_Destroyed;
        m_Form = m_Bus;
        return m_Bus;
    }
    TBusTestForm* m_Bus = nullptr;
};
