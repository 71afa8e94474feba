// Dimming of composed pixels and the presented flag.

#include <functional>
#include <string>
#include <vector>

#include "Graphics/KivImage.h"
#include "Graphics/MusicDisplay.h"
#include "KivBitmapTestHost.h"
#include "KivTest.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

namespace {

class MusicDisplayTest : public KivTest {};

// What the 24-bit fill keeps of a channel when black of weight a is blended over it.
uint32_t Kept(uint32_t channel, uint32_t a) {
    return ((channel * a + 128) * 257) >> 16;
}

TEST_F(MusicDisplayTest, DarkenDimsTheNodeAndItsChildrenOnly) {
    // The window is grey; a plain root holds the darkened view at (10, 0).
    TFakeHost host(40, 20, 0x00808080);
    TOwned<TKivBitmap> root(new TKivBitmap());
    root->SetBounds(0, 0, 40, 20);
    root->SetColor(0x00405060);
    TOwned<TKivDarkenBitmap> view(new TKivDarkenBitmap());
    view->SetParent(root.get());
    view->SetBounds(10, 0, 20, 20);
    view->SetColor(0x000000C8);  // red 200, the view's own background
    TOwned<TKivBitmap> child(new TKivBitmap());
    child->SetParent(view.get());
    child->SetBounds(10, 0, 10, 10);
    child->SetColor(0x0064C832);  // blue 100, green 200, red 50
    host.SetBitmap(root.get());

    for (uint8_t darken : {0, 1, 128, 200, 255}) {
        view->SetDarken(darken);
        host.PaintAll();
        const uint32_t a = 255u - darken;
        auto dim = [&](uint32_t c) {
            return Kept(c & 0xFF, a) | Kept((c >> 8) & 0xFF, a) << 8 | Kept((c >> 16) & 0xFF, a) << 16;
        };
        const uint32_t viewPixel = darken ? dim(0x0000C8) : 0x0000C8;
        const uint32_t childPixel = darken ? dim(0x64C832) : 0x64C832;
        EXPECT_EQ(host.Canvas().GetPixel(12, 15), viewPixel) << int(darken);
        EXPECT_EQ(host.Canvas().GetPixel(25, 5), childPixel) << int(darken);
        EXPECT_EQ(host.Canvas().GetPixel(5, 5), 0x405060u) << "outside the view " << int(darken);
        EXPECT_EQ(host.Canvas().GetPixel(35, 5), 0x405060u) << "outside the view " << int(darken);
    }
    // The documented corner values.
    EXPECT_EQ(host.Canvas().GetPixel(25, 5), 0u);
    view->SetDarken(128);
    host.PaintAll();
    EXPECT_EQ(host.Canvas().GetPixel(12, 15), 100u) << "128 halves 200";
    host.SetBitmap(nullptr);
}

// In a real window the repaint after a child's change covers only part of
// the tree; the dimming must be applied once there, never on top of itself.
TEST_F(MusicDisplayTest, RepaintsOfAChangedChildAreDimmedOnce) {
    Platform::TScopedFakeClock clock;
    Platform::Windowing::THeadlessBackend backend;
    Platform::Windowing::SetBackend(&backend);
    TKivImage* image = new TKivImage();
    image->SetBounds(0, 0, 40, 20);
    TOwned<TKivDarkenBitmap> root(new TKivDarkenBitmap());
    root->SetBounds(0, 0, 40, 20);
    root->SetColor(0x00C8C8C8);
    TOwned<TKivBitmap> child(new TKivBitmap());
    child->SetParent(root.get());
    child->SetBounds(20, 0, 10, 10);
    child->SetColor(0x000000C8);
    root->SetDarken(128);
    image->SetBitmap(root.get());
    image->SetVisible(true);
    Platform::Windowing::PumpMessages();
    auto& win = *image->Window();
    EXPECT_EQ(Platform::Windowing::THeadlessBackend::Pixel(win, 25, 5), 100u);
    EXPECT_EQ(Platform::Windowing::THeadlessBackend::Pixel(win, 5, 5), 0x646464u);
    for (int round = 0; round < 3; ++round) {
        child->SetColor(round % 2 ? 0x000000C8 : 0x00000064);
        Platform::Windowing::PumpMessages();
        EXPECT_EQ(Platform::Windowing::THeadlessBackend::Pixel(win, 25, 5), round % 2 ? 100u : 50u) << round;
        EXPECT_EQ(Platform::Windowing::THeadlessBackend::Pixel(win, 5, 5), 0x646464u) << round;
    }
    image->SetBitmap(nullptr);
    child.reset();
    root.reset();
    TObject::Free(image);
    Platform::Windowing::SetBackend(nullptr);
}

// A buffered view that dims only while its buffer is copied out shows, in a
// real window, the pixels of one that dims its buffer: at every level, after
// a repaint of a changed child, and inside a buffered parent (the copy into
// a node) as well as straight in the window (the copy into the surface).
class TDimScene {
public:
    TDimScene(bool onCopy, bool bufferedHolder) : m_Image(new TKivImage()) {
        m_Image->SetBounds(0, 0, 40, 20);
        Root->SetBounds(0, 0, 40, 20);
        Root->SetColor(0x00405060);
        Holder->SetParent(Root.get());
        Holder->SetBounds(2, 0, 36, 20);
        Holder->SetColor(0x00102030);
        if (bufferedHolder)
            Holder->SetBuffered(true);
        View->SetParent(Holder.get());
        View->SetBounds(8, 0, 20, 20);
        View->SetColor(0x000000C8);
        View->SetBuffered(true);
        View->AsyncPaint = true;  // repaints of its own go the list's way
        View->SetDarkenOnCopy(onCopy);
        Child->SetParent(View.get());
        Child->SetBounds(10, 0, 10, 10);
        Child->SetColor(0x0064C832);
        m_Image->SetBitmap(Root.get());
        m_Image->SetVisible(true);
        Platform::Windowing::PumpMessages();
    }
    ~TDimScene() {
        m_Image->SetBitmap(nullptr);
        Child.reset();
        View.reset();
        Holder.reset();
        Root.reset();
        TObject::Free(m_Image);
    }
    std::vector<uint32_t> Shown() {
        Platform::Windowing::PumpMessages();
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 40; ++x)
                pixels.push_back(Platform::Windowing::THeadlessBackend::Pixel(*m_Image->Window(), x, y));
        return pixels;
    }

    TOwned<TKivBitmap> Root{new TKivBitmap()}, Holder{new TKivBitmap()};
    TOwned<TKivDarkenBitmap> View{new TKivDarkenBitmap()};
    TOwned<TKivBitmap> Child{new TKivBitmap()};

private:
    TKivImage* m_Image;
};

TEST_F(MusicDisplayTest, DimmingOnCopyShowsWhatDimmingTheBufferShows) {
    Platform::TScopedFakeClock clock;
    Platform::Windowing::THeadlessBackend backend;
    Platform::Windowing::SetBackend(&backend);
    for (bool bufferedHolder : {false, true}) {
        TDimScene buffer(false, bufferedHolder), copy(true, bufferedHolder);
        auto step = [&](const std::string& what, const std::function<void(TDimScene&)>& change) {
            change(buffer);
            change(copy);
            const std::vector<uint32_t> want = buffer.Shown(), got = copy.Shown();
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(got[i], want[i]) << what << " at (" << i % 40 << ", " << i / 40 << ")"
                                           << (bufferedHolder ? " in a buffered parent" : "");
        };
        step("undimmed", [](TDimScene&) {});
        for (uint8_t darken : {1, 128, 200, 255, 90})
            step("level " + std::to_string(darken), [&](TDimScene& s) { s.View->SetDarken(darken); });
        ASSERT_EQ(copy.Shown()[5 * 40 + 22], (Kept(0x32, 165) | Kept(0xC8, 165) << 8 | Kept(0x64, 165) << 16))
            << "the child at 90";
        step("a child changed", [](TDimScene& s) { s.Child->SetColor(0x00000064); });
        step("the view's own colour", [](TDimScene& s) { s.View->SetColor(0x00C80000); });
        step("undimmed again", [](TDimScene& s) { s.View->SetDarken(0); });
        step("dimmed after", [](TDimScene& s) { s.View->SetDarken(40); });
        // The buffer itself keeps the composed pixels; CopyShown gives what is shown.
        EXPECT_EQ(copy.View->GetPixel(12, 5), 0x000064u);
        TOwned<TKivBitmap> shown(new TKivBitmap());
        shown->SetImageSize(20, 20);
        copy.View->CopyShown(shown->GetWritableImageData(), 0, 0, 20, 20, 0, 0);
        EXPECT_EQ(shown->GetPixel(12, 5), Kept(0x64, 215)) << "red 100 at 40";
        EXPECT_EQ(shown->GetPixel(2, 15), Kept(0xC8, 215) << 16) << "the view's blue 200 at 40";
    }
    Platform::Windowing::SetBackend(nullptr);
}

TEST_F(MusicDisplayTest, SetDarkenRepaintsOnlyOnAChange) {
    TFakeHost host(10, 10);
    TOwned<TKivDarkenBitmap> root(new TKivDarkenBitmap());
    root->SetBounds(0, 0, 10, 10);
    host.SetBitmap(root.get());
    host.ProcessMessages();
    EXPECT_FALSE(host.IsInvalid());
    root->SetDarken(0);
    EXPECT_FALSE(host.IsInvalid());
    EXPECT_FALSE(root->Dirty());
    root->SetDarken(40);
    EXPECT_EQ(root->Darken(), 40);
    EXPECT_TRUE(root->FullRepaint());
    EXPECT_TRUE(host.IsInvalid());
    // Dimming on copy, the buffer is kept: only the places it is shown repaint.
    host.ProcessMessages();
    TOwned<TKivDarkenBitmap> view(new TKivDarkenBitmap());
    view->SetParent(root.get());
    view->SetBounds(0, 0, 5, 5);
    view->SetBuffered(true);
    view->SetDarkenOnCopy(true);
    host.ProcessMessages();
    ASSERT_FALSE(view->Dirty());
    view->SetDarken(40);
    EXPECT_FALSE(view->Dirty()) << "not composed again";
    EXPECT_TRUE(root->ChildrenChanged());
    EXPECT_TRUE(host.IsInvalid());
    host.ProcessMessages();
    view->SetDarkenOnCopy(false);
    EXPECT_TRUE(view->FullRepaint()) << "the buffer is dimmed from now on";
    host.SetBitmap(nullptr);
}

template <class TBase>
class TPresentProbe : public TBase {
public:
    void ChangePresent(bool value) override {
        Calls.push_back(value);
        TBase::ChangePresent(value);
    }
    std::vector<bool> Calls;
};

template <class T>
void CheckPresent() {
    TOwned<TPresentProbe<T>> node(new TPresentProbe<T>());
    EXPECT_FALSE(node->Present());
    node->SetPresent(false);
    node->SetPresent(true);
    node->SetPresent(true);
    EXPECT_TRUE(node->Present());
    EXPECT_FALSE(node->Dirty()) << "nothing is repainted";
    node->SetPresent(false);
    EXPECT_EQ(node->Calls, (std::vector<bool>{true, false}));
}

TEST_F(MusicDisplayTest, SetPresentCallsChangePresentOnlyOnAChange) {
    CheckPresent<TPresentKivBitmap>();
    CheckPresent<TPresentKivDarkenBitmap>();
}

}  // namespace
