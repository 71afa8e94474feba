#pragma once
// The test program's form for the type-ahead and colour-list entry tests:
// the play test form with the jump state opened up, the play hooks recorded
// and a fixture that fills a view with named groups of plain files.

#include <string>
#include <vector>

#include "PlayTestForm.h"

class TJumpTestForm : public TPlayTestForm {
public:
    using TPlayTestForm::TPlayTestForm;

    // ---- what the jumps did ----
    // PlayFileEntry calls; PlayTimerTick flags.
    int FileEntries = 0;
    std::vector<bool> Ticks;
    int32_t PlayFileEntry() override {
        ++FileEntries;
        return 0;
    }
    void PlayTimerTick(bool flag) override { Ticks.push_back(flag); }
    // Loaded rows are the entries themselves (the play test form only counts
    // them), plain entry rows in every view (the test program's root
    // categories cover views 1 and 2 only).
    void AddListItem(TMusicListViewItem* child, const TDbIdList& entries, int32_t index,
                     uint8_t kind) override {
        TVirtualMusicForm::AddListItem(child, entries, index, kind);
        child->SetKind(0);
    }

    // ---- the form's jump state ----
    void SetJumpText(const std::string& text) { m_JumpText = text; }
    void ClearActiveList() { m_ActiveListView = nullptr; }
    bool JumpActivate() const { return m_JumpActivate; }
    bool JumpKeepOpen() const { return m_JumpKeepOpen; }
    bool OpenColourGroupOf(TMusicListViewItem* group) { return OpenColourGroup(group); }
};

class BrowserJumpTest : public BrowserPlayTest {
protected:
    // One group of one view per name, groupSize plain files each (kind 0,
    // file ids counted through the view from 1), and the favourites view 7
    // with the colour lists 1-4 of colourSizes entries each.
    TJumpTestForm* BuildJump(const std::vector<std::string>& names, int32_t groupSize,
                             const std::vector<int32_t>& colourSizes = {}) {
        m_Jump = MakePlayForm<TJumpTestForm>([names, groupSize, colourSizes](TFakePlayerModel& fake) {
            fake.AddView(1, "Albums");
            int32_t fileId = 1;
            for (size_t g = 0; g < names.size(); ++g) {
                const auto group = static_cast<int32_t>(g + 1);
                fake.AddGroup(1, group, names[g]);
                for (int32_t i = 0; i < groupSize; ++i, ++fileId)
                    fake.AddFile(1, group, fileId, names[g] + " " + std::to_string(i + 1), "", 0);
            }
            fake.AddView(FavouritesViewId, "Favourites");
            for (size_t c = 0; c < colourSizes.size(); ++c) {
                const auto colour = static_cast<int32_t>(c + 1);
                fake.AddGroup(FavouritesViewId, colour, "Colour " + std::to_string(colour));
                for (int32_t i = 0; i < colourSizes[c]; ++i)
                    fake.AddFile(FavouritesViewId, colour, colour * 100 + i + 1,
                                 "Entry " + std::to_string(colour * 100 + i + 1), "", 0);
            }
        });
        m_Jump->Calls.clear();
        m_Model->Calls.clear();
        return m_Jump;
    }
    // The FileIds the model was asked to play, in order.
    std::vector<int32_t> PlayedFiles() const {
        std::vector<int32_t> files;
        for (int32_t i = 0; i < m_Model->Played.Count(); ++i) files.push_back(m_Model->Played[i].FileId);
        return files;
    }
    // Runs the main image's timers that are due after ms more.
    void Elapse(uint64_t ms) {
        m_Clock->Advance(ms);
        Platform::Windowing::PumpMessages();
    }
    std::string HeaderA() { return m_Jump->ListViewA()->Header()->GetCaption(); }

    TJumpTestForm* m_Jump = nullptr;
};
