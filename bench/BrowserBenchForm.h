#pragma once
// The test browser form laid out as a benchmark's window: both panes side by
// side in 800 x 600, so that a step repaints lists that are shown.

#include <cstdint>

#include "TestBrowserForm.h"

class TBenchBrowserForm : public TTestBrowserForm {
public:
    static constexpr int32_t FormWidth = 800, FormHeight = 600;

    using TTestBrowserForm::TTestBrowserForm;
    void ActivateForm() override {
        SetBounds(0, 0, FormWidth, FormHeight);
        MainImage()->SetBounds(0, 0, FormWidth, FormHeight);
        MainImage()->SetVisible(true);
        ImageDisplay()->SetBounds(0, 0, FormWidth, FormHeight);
        ListViewA()->SetBounds(0, 0, FormWidth / 2, FormHeight);
        ListViewB()->SetBounds(FormWidth / 2, 0, FormWidth / 2, FormHeight);
    }
};
