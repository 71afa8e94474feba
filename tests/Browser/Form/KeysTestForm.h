#pragma once
// The test program's form for the key tests: the play test form with the
// operations the keys end in recorded (with the flags they were handed) and
// the key state opened up.

#include <initializer_list>
#include <string>
#include <vector>

#include "PlayTestForm.h"

class TKeysTestForm : public TPlayTestForm {
public:
    using TPlayTestForm::TPlayTestForm;

    // What the keys did, in order: "Next 110101010" (the flags as 0 and 1),
    // "Previous ...", "NextGroup ...", "PreviousGroup ...", "ShowView <id>",
    // "StopPlayback", "ForwardPlay", "SelectLong", "StopOverlay", "LongExit".
    std::vector<std::string> Keys;

    static std::string Flags(std::initializer_list<bool> flags) {
        std::string text;
        for (bool flag : flags) text += flag ? '1' : '0';
        return text;
    }

    void PlayNextEntry(bool a, bool b, bool c, bool d, bool e, bool f, bool g, bool h, bool i) override {
        Keys.push_back("Next " + Flags({a, b, c, d, e, f, g, h, i}));
    }
    void PlayPreviousEntry(bool a, bool b, bool c, bool d, bool e, bool f, bool g) override {
        Keys.push_back("Previous " + Flags({a, b, c, d, e, f, g}));
    }
    void PlayNextGroupDefault(bool a, bool b, bool c, bool d, bool e, bool f, int32_t level,
                              bool g) override {
        Keys.push_back("NextGroup " + Flags({a, b, c, d, e, f}) + " " + std::to_string(level) + Flags({g}));
    }
    void PlayPreviousGroupDefault(bool a, bool b, bool c, bool d, bool e, bool f, int32_t level,
                                  bool g) override {
        Keys.push_back("PreviousGroup " + Flags({a, b, c, d, e, f}) + " " + std::to_string(level) +
                       Flags({g}));
    }
    void ShowViewInPane(const TDbId& entry, TListMotion, TMusicListViewEx*) override {
        Keys.push_back("ShowView " + std::to_string(entry.ViewId));
    }
    void StopPlayback() override { Keys.push_back("StopPlayback"); }
    void ForwardPlay() override { Keys.push_back("ForwardPlay"); }
    void DoSelectLong(TObject*, int32_t, int32_t, int32_t, uint32_t) override {
        Keys.push_back("SelectLong");
    }
    void DoStopOverlay(TObject*, int32_t, int32_t, int32_t, uint32_t) override {
        Keys.push_back("StopOverlay");
    }
    void LongExitAction(TObject*, int32_t, int32_t, int32_t, uint32_t) override {
        Keys.push_back("LongExit");
    }

    // What GetRandomScope answers (the root id in the base).
    TDbId RandomScope;
    void GetRandomScope(TDbId& entry) override { entry = RandomScope; }

    void SetBusyField(bool value) { m_Busy = value; }
    void SetKeysEnabledField(bool value) { m_KeysEnabled = value; }
    void SetRandomHistory(bool value) { m_RandomHistory = value; }
};

class BrowserKeysTest : public BrowserPlayTest {
protected:
    TKeysTestForm* BuildKeys(int32_t groupCount = 3, int32_t filesPerGroup = 5) {
        m_Keys = MakePlayForm<TKeysTestForm>([groupCount, filesPerGroup](TFakePlayerModel& fake) {
            fake.AddCollection(2, groupCount, filesPerGroup);
        });
        m_Keys->Calls.clear();
        m_Keys->Keys.clear();
        m_Model->Calls.clear();
        return m_Keys;
    }

    TKeysTestForm* m_Keys = nullptr;
};
