#pragma once
// A concrete list pane for the pane tests (a header naming four views, the
// plain footer, the plain list), a synthetic look (solid images of their own
// colour, one GDI font per key) and a fixture that hosts the pane in a window
// of the headless window system on the fake clock.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Browser/ListPane/MusicListViewEx.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/System/RuntimeDir.h"
#include "Platform/Windowing/Headless.h"

namespace ListPaneTest {

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

// Views 0-3 and their names.
inline std::string TestViewName(uint8_t view) {
    static const char* const Names[] = {"Favorite", "Folder", "Year", "Trash"};
    return view < 4 ? Names[view] : "View" + std::to_string(view);
}

class TTestHeader : public TMusicListHeader {
public:
    std::string GetViewName(uint8_t view) const override { return TestViewName(view); }
};

class TTestPane : public TMusicListViewEx {
public:
    TTestPane() { CreateParts(); }
    TMusicListHeaderClass GetHeaderClass() const override {
        return [](TKivObjects*) -> TMusicListHeader* { return new TTestHeader(); };
    }
    TMusicListViewClass GetListClass() const override {
        return [](TKivObjects*) -> TMusicListView* { return new TMusicListView(); };
    }
    TMusicListFooterClass GetFooterClass() const override {
        return [](TKivObjects*) -> TMusicListFooter* { return new TMusicListFooter(); };
    }
};

// A 24-bit image of one colour.
inline TOwned<TKivBitmap> SolidImage(int32_t width, int32_t height, uint32_t colour) {
    TOwned<TKivBitmap> image(new TKivBitmap());
    image->ChangeImageSize(width, height, pf24bit);
    image->FillRect(image->GetImageRect(), colour);
    return image;
}

// Fonts 0-63 (each its own GDI font), colour 22 and 23, and images of their
// own colour under the given names.
class TSyntheticLook {
public:
    explicit TSyntheticLook(const std::map<std::string, uint32_t>& images)
        : m_Fonts(new TKivFonts()), m_Colors(new TKivColors()), m_Bitmaps(new TKivBitmaps()) {
        for (int32_t key = 0; key < 64; ++key) {
            m_FontList.emplace_back(new TKivFont());
            m_Fonts->SetFont(key, m_FontList.back().get());
        }
        m_Colors->SetColor(22, 0x00C08040);
        m_Colors->SetColor(23, 0x00202020);
        m_Bitmaps->BeginUpdate();
        for (const auto& [name, colour] : images) m_Bitmaps->Add(name, SolidImage(8, 6, colour).get());
        m_Bitmaps->EndUpdate();
    }
    TKivFont* FontOf(int32_t key) const { return m_FontList[size_t(key)].get(); }
    TKivFonts* Fonts() const { return m_Fonts.get(); }
    TKivColors* Colors() const { return m_Colors.get(); }
    TKivBitmaps* Bitmaps() const { return m_Bitmaps.get(); }
    void ApplyTo(TKivBitmap* node) const {
        node->SetColors(Colors());
        node->SetFonts(Fonts());
        node->SetBitmaps(Bitmaps());
    }

private:
    std::vector<TOwned<TKivFont>> m_FontList;
    TOwned<TKivFonts> m_Fonts;
    TOwned<TKivColors> m_Colors;
    TOwned<TKivBitmaps> m_Bitmaps;
};

// root (400 x 600) -> pane (300 x 560 at 20, 10) in a window.
class HostedPaneTest : public KivTest {
protected:
    static constexpr int32_t PaneLeft = 20, PaneTop = 10, PaneWidth = 300, PaneHeight = 560;

    void SetUp() override {
        KivTest::SetUp();
        Platform::RuntimeSubDir("msg");
        SetTVMode(false);
        Platform::Windowing::SetBackend(&m_Backend);
        m_Root.reset(new TKivBitmap());
        m_Root->SetBounds(0, 0, 400, 600);
        m_Pane.reset(new TTestPane());
        m_Pane->SetBounds(PaneLeft, PaneTop, PaneWidth, PaneHeight);
        m_Pane->SetParent(m_Root.get());
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 400, 600);
        m_Image->SetBitmap(m_Root.get());
        m_Image->SetVisible(true);
        Platform::Windowing::PumpMessages();
    }
    void TearDown() override {
        Platform::Windowing::PumpMessages();
        m_Image->SetBitmap(nullptr);
        m_Pane.reset();
        m_Root.reset();
        TObject::Free(m_Image);
        Platform::Windowing::SetBackend(nullptr);
        KivTest::TearDown();
    }
    Platform::Windowing::TWindow& Window() { return *m_Image->Window(); }
    // The point (dx, dy) of node in window coordinates.
    TPoint At(const TKivBitmap* node, int32_t dx, int32_t dy) {
        int32_t x = 0, y = 0;
        node->GetOffsetTo(x, y, nullptr);
        return TPoint{x + dx, y + dy};
    }
    void Pump() { Platform::Windowing::PumpMessages(); }
    void Move(TPoint p) {
        m_Backend.MouseMove(Window(), p.X, p.Y);
        Pump();
    }
    void Down(TPoint p) {
        m_Backend.MouseDown(Window(), 0, p.X, p.Y);
        Pump();
    }
    void Up(TPoint p) {
        m_Backend.MouseUp(Window(), 0, p.X, p.Y);
        Pump();
    }
    // Moves the fake clock on by ms and lets the window run what fell due.
    void Advance(uint64_t ms) {
        m_Clock->Advance(ms);
        Pump();
    }

    Platform::TScopedFakeClock m_Clock;
    Platform::Windowing::THeadlessBackend m_Backend;
    TOwned<TKivBitmap> m_Root;
    TOwned<TTestPane> m_Pane;
    TKivImage* m_Image = nullptr;
};

}  // namespace ListPaneTest
