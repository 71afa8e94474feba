#pragma once
// A list hosted for the mouse and drag tests on the headless window system:
// root (the drag layer) -> pane -> list, 400 x 600 in a window, groups with
// child rows expanded, and helpers that script the mouse at a row.

#include <string>
#include <vector>

#include "Browser/ListView/MusicImage.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/System/Clock.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Windowing/Headless.h"

namespace ListViewTest {

// The toolkit's blend of one 24-bit colour onto another at level (0-255),
// channel by channel: d + floor((s - d) * f / 256) with f = level * 256 div 255.
// Level 96 is thus 96/256 of the way, floored toward the target, not 96/255.
inline uint32_t ToolkitBlend(uint32_t target, uint32_t source, uint8_t level) {
    const int32_t f = int32_t(level) * 256 / 255;
    uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
        const int32_t d = int32_t(target >> shift) & 0xFF, s = int32_t(source >> shift) & 0xFF;
        out |= uint32_t(d + (((s - d) * f) >> 8)) << shift;
    }
    return out;
}

// Records what a hosted list reports.
struct TListRecorder {
    std::vector<std::string> Clicks;
    int MarkChanges = 0;
    int DragStarts = 0;
    int DragEnds = 0;
    struct TDrop {
        TMusicListViewItem* Target;
        bool Below;
        TMusicListView* Source;
    };
    std::vector<TDrop> Drops;
    bool AllowDrag = true;
    bool AllowDrop = true;
    bool AllowPopup = true;
    void Click(TObject* sender, TShiftState, int32_t, int32_t) {
        Clicks.push_back(static_cast<TMusicListViewItem*>(sender)->GetCaption());
    }
    void MarkChange(TObject*) { ++MarkChanges; }
    void DragStart(TObject*) { ++DragStarts; }
    void DragEnd(TObject*) { ++DragEnds; }
    void CanDrag(TObject*, TMusicListViewItem*, bool& allow) { allow = AllowDrag; }
    void CanDrop(TObject*, TMusicListViewItem*, TKivBitmap*, bool& accept) { accept = AllowDrop; }
    void CanPopup(TObject*, TMusicListViewItem*, bool& allow) { allow = AllowPopup; }
    void Drop(TObject*, TMusicListViewItem* item, bool below, TMusicListView* source) {
        Drops.push_back(TDrop{item, below, source});
    }
    void Bind(TMusicListView& list) {
        list.OnItemClick = TKivMouseEvent::Bind(this, &TListRecorder::Click);
        list.OnMarkChange = TKivNotifyEvent::Bind(this, &TListRecorder::MarkChange);
        list.OnDragStart = TKivNotifyEvent::Bind(this, &TListRecorder::DragStart);
        list.OnDragEnd = TKivNotifyEvent::Bind(this, &TListRecorder::DragEnd);
        list.OnCanDrag = TMusicListView::TItemAllowEvent::Bind(this, &TListRecorder::CanDrag);
        list.OnCanDrop = TMusicListView::TCanDropEvent::Bind(this, &TListRecorder::CanDrop);
        list.OnCanPopup = TMusicListView::TItemAllowEvent::Bind(this, &TListRecorder::CanPopup);
        list.OnDropOnItem = TMusicListView::TDropOnItemEvent::Bind(this, &TListRecorder::Drop);
    }
};

class HostedListTest : public KivTest {
protected:
    static constexpr int32_t PaneLeft = 20, PaneTop = 10, ListWidth = 300, ListHeight = 560;

    void SetUp() override {
        KivTest::SetUp();
        // The message sockets' folder is fixed on first use; when an earlier
        // test in this process made it under its own root, it is gone now.
        Platform::RuntimeSubDir("msg");
        SetTVMode(false);
        Platform::Windowing::SetBackend(&m_Backend);
        m_Root.reset(new TKivBitmap());
        m_Root->SetBounds(0, 0, 400, 600);
        m_Pane.reset(new TKivBitmap());
        m_Pane->SetBounds(PaneLeft, PaneTop, ListWidth, ListHeight);
        m_Pane->SetParent(m_Root.get());
        m_List.reset(new TMusicListView());
        m_List->SetBitmaps(m_Skin.Bitmaps());
        m_List->SetBounds(0, 0, ListWidth, ListHeight);
        m_List->SetParent(m_Pane.get());
        m_Image = new TMusicImage();
        m_Image->SetBounds(0, 0, 400, 600);
        m_Image->SetBitmap(m_Root.get());
        m_Image->SetVisible(true);
        m_Recorder.Bind(*m_List);
        Platform::Windowing::PumpMessages();
    }
    void TearDown() override {
        m_Image->SetDragSource(nullptr, 0, 0);
        Platform::Windowing::PumpMessages();
        m_Image->SetBitmap(nullptr);
        m_List.reset();
        m_Pane.reset();
        m_Root.reset();
        TObject::Free(m_Image);
        Platform::Windowing::SetProcessCursor(0);
        Platform::Windowing::SetBackend(nullptr);
        KivTest::TearDown();
    }
    // Groups "A" (a1-a4) and "B" (b1, b2) with their rows shown, then "c".
    void MakeGroups() {
        m_List->BeginUpdate();
        AddTree(*m_List, {{"A",
                           TDbId(1, 1, -1),
                           {{"a1", TDbId(1, 1, 1)},
                            {"a2", TDbId(1, 1, 2)},
                            {"a3", TDbId(1, 1, 3)},
                            {"a4", TDbId(1, 1, 4)}}},
                          {"B", TDbId(1, 2, -1), {{"b1", TDbId(1, 2, 1)}, {"b2", TDbId(1, 2, 2)}}},
                          {"c", TDbId(1, 3, 5)}});
        m_List->EndUpdate();
        for (const char* group : {"A", "B"}) FindRow(*m_List, group)->Expand(EScrollMotion::Jump);
        m_List->Panel()->SetTop(0);
        m_List->Panel()->SetTop(-m_List->Header()->Height());
    }
    Platform::Windowing::TWindow& Window() { return *m_Image->Window(); }
    // A point in the window dy pixels into the caption row of row.
    TPoint At(const TMusicListViewItem* row, int32_t dy = 10) {
        int32_t x = 0, y = 0;
        row->GetOffsetTo(x, y, nullptr);
        return TPoint{x + 30, y + row->GapAbove + dy};
    }
    void Move(TPoint p) {
        m_Backend.MouseMove(Window(), p.X, p.Y);
        Platform::Windowing::PumpMessages();
    }
    void Down(TPoint p, int button = 0) {
        m_Backend.MouseDown(Window(), button, p.X, p.Y);
        Platform::Windowing::PumpMessages();
    }
    void Up(TPoint p, int button = 0) {
        m_Backend.MouseUp(Window(), button, p.X, p.Y);
        Platform::Windowing::PumpMessages();
    }
    void ClickRow(const TMusicListViewItem* row, uint32_t modifiers, int button = 0) {
        m_Backend.SetModifiers(modifiers);
        const TPoint p = At(row);
        Move(p);
        Down(p, button);
        Up(p, button);
        m_Backend.SetModifiers(0);
    }
    std::string Marks() const {
        std::string text;
        for (const TMusicListViewItem* item : m_List->MarkedItems)
            text += (text.empty() ? "" : ",") + item->GetCaption();
        return text;
    }

    Platform::TScopedFakeClock m_Clock;
    Platform::Windowing::THeadlessBackend m_Backend;
    TSyntheticSkin m_Skin{47};
    TOwned<TKivBitmap> m_Root, m_Pane;
    TOwned<TMusicListView> m_List;
    TMusicImage* m_Image = nullptr;
    TListRecorder m_Recorder;
};

}  // namespace ListViewTest
