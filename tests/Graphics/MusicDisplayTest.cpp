// Dimming of composed pixels and the presented flag.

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
