#pragma once
// The test program's form for the menu, colour and digit keys: the key test
// form with root kinds for the colour keys' jumps, a colour action that
// starts the colour-number entry as a browser program's does, and the
// operations of other concerns these keys end in recorded in Keys.

#include <array>
#include <string>

#include "Graphics/MenuOverlay.h"
#include "KeysTestForm.h"

class TMenuKeysTestForm : public TKeysTestForm {
public:
    using TKeysTestForm::TKeysTestForm;

    // The view each root-jump code (0 blue .. 3 yellow) goes to; -1 as the base.
    std::array<int32_t, 4> RootKinds{-1, -1, -1, -1};
    int32_t GetJumpRootKind(uint8_t code) override { return code < 4 ? RootKinds[code] : -1; }

    // While set, Red (1) and Blue (4) start the colour-number entry.
    bool ColourActionStartsNumber = false;
    static constexpr int32_t NumberEntryStartMs = 1500;
    void DoRedAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                     uint32_t command) override {
        if (ColourActionStartsNumber)
            ScheduleNumberEntry(NumberEntryStartMs, 1);
        else
            TKeysTestForm::DoRedAction(sender, origin, extra, phase, command);
    }
    void DoBlueAction(TObject* sender, int32_t origin, int32_t extra, int32_t phase,
                      uint32_t command) override {
        if (ColourActionStartsNumber)
            ScheduleNumberEntry(NumberEntryStartMs, 4);
        else
            TKeysTestForm::DoBlueAction(sender, origin, extra, phase, command);
    }

    // Recorded: "ColourLongPress <colour>", "RemoveSelection", "ConfirmDelete",
    // "ListOptions <pane> <x>", "ColourJump <colour> <number>",
    // "JumpKey <char> <LongTimeout Activate Animate KeepOpen> <mode> <force>",
    // "SettingsClosed", "ResetPlayingView".
    void ColourLongPressAction(int32_t colour) override {
        Keys.push_back("ColourLongPress " + std::to_string(colour));
    }
    void RemoveSelection(TObject*, int32_t, int32_t) override { Keys.push_back("RemoveSelection"); }
    void ConfirmDeleteItems() override { Keys.push_back("ConfirmDelete"); }
    void OpenListOptions(TMusicListViewEx* pane, int32_t x, int32_t) override {
        Keys.push_back(std::string("ListOptions ") + (pane == ListViewA() ? "A " : "B ") + std::to_string(x));
    }
    void ColourListEntryJump(int32_t colour, int32_t number) override {
        Keys.push_back("ColourJump " + std::to_string(colour) + " " + std::to_string(number));
    }
    void EnterJumpKey(char32_t& key, const TJumpKeyOptions& options) override {
        Keys.push_back("JumpKey " + std::string(1, static_cast<char>(key)) + " " +
                       Flags({options.LongTimeout, options.Activate, options.Animate, options.KeepOpen}) +
                       " " + std::to_string(options.Mode) + " " + Flags({options.Force}));
        key = 0;
    }
    void AfterSettingsClosed() override { Keys.push_back("SettingsClosed"); }
    void ResetPlayingView() override { Keys.push_back("ResetPlayingView"); }

    void SetCurrentPosition(const TDbId& entry) { m_CurrentPosition = entry; }
    void SetPendingFavouriteField(const TDbId& entry) { m_PendingFavourite = entry; }
    void SetLastJumpTickField(uint32_t tick) { m_LastJumpTick = tick; }
    void SetJumpTextField(const std::string& text) { m_JumpText = text; }
    void SetViewModeField(uint8_t mode) { m_ViewMode = mode; }
};
