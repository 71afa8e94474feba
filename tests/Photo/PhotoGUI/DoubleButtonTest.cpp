// The two-half button: which half a point lies in, the half under the mouse
// showing the live state while the other rests, the first half's fallbacks,
// and the half a click records; hosted in a window on the headless backend.

#include <initializer_list>
#include <memory>
#include <string>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/DoubleButton.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;
using THalf = TDoubleButton::THalf;

namespace {

template <class T>
struct TFree {
    void operator()(T* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree<T>>;

// One colour per image; the first half's differ from the second half's.
constexpr uint32_t FirstD = 0x000000FF, FirstR = 0x0000FF00, FirstRA = 0x00FF0000, FirstRG = 0x0000FFFF;
constexpr uint32_t SecondD = 0x00FF00FF, SecondRA = 0x00FFFF00;
constexpr uint32_t Background = 0x00101010;

// The button lies at (20, 10), 55 x 20: the first half covers window
// columns 20-44, the second 45-74; the images are 10 x 10 at the edges.
constexpr int32_t Left = 20, Top = 10, Width = 55, Height = 20;
constexpr int32_t FirstX = Left + 3, SecondX = Left + Width - 3, ImageY = Top + 4;

class DoubleButtonTest : public KivTest {
public:
    void Clicked(TObject*, TShiftState, int32_t, int32_t) {
        m_ClickedHalves += char('0' + int(m_Button->ClickedHalf()));
    }

protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 100, 40);
        m_Root.reset(new TKivBitmap());
        m_Root->SetBounds(0, 0, 100, 40);
        m_Root->SetColor(Background);
        m_Bitmaps.reset(new TKivBitmaps());
        m_Root->SetBitmaps(m_Bitmaps.get());
        m_Button.reset(new TDoubleButton());
        m_Button->SetBounds(Left, Top, Width, Height);
        m_Button->SetParent(m_Root.get());
        m_Image->SetBitmap(m_Root.get());
        m_Image->SetVisible(true);
        Pump();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        m_Button.reset();
        m_Root.reset();
        m_Bitmaps.reset();
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    void Pump() { PumpMessages(); }
    TWindow& Win() { return *m_Image->Window(); }
    void Add(const std::string& name, uint32_t color) {
        TOwned<TKivBitmap> image(new TKivBitmap());
        image->SetImageSize(10, 10);
        image->FillRect(TRect{0, 0, 10, 10}, color);
        m_Bitmaps->Add(name, image.get());
    }
    // The first half's images named Up + suffix, the second's Down + suffix.
    void UseNames() {
        m_Button->SetFirstBitmapName("Up");
        m_Button->SetSecondBitmapName("Down");
        Pump();
    }
    void Move(int32_t x, int32_t y) {
        m_Backend.MouseMove(Win(), x, y);
        Pump();
    }
    uint32_t FirstShown() { return THeadlessBackend::Pixel(Win(), FirstX, ImageY); }
    uint32_t SecondShown() { return THeadlessBackend::Pixel(Win(), SecondX, ImageY); }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TOwned<TKivBitmap> m_Root;
    TOwned<TKivBitmaps> m_Bitmaps;
    TOwned<TDoubleButton> m_Button;
    std::string m_ClickedHalves;
};

TEST_F(DoubleButtonTest, FirstHalfIsFortyFivePercentRoundedHalfToEven) {
    struct TCase {
        int32_t Width;
        int32_t FirstWidth;
    };
    // 4.5 rounds down to 4 and 13.5 up to 14: halves go to the even side.
    const TCase cases[] = {{55, 25}, {73, 33}, {64, 29}, {10, 4}, {30, 14}, {1, 0}};
    for (const auto& c : cases) {
        m_Button->SetBounds(0, 0, c.Width, 8);
        if (c.FirstWidth > 0) {
            EXPECT_EQ(m_Button->HitHalf(c.FirstWidth - 1, 0), THalf::First) << c.Width;
        }
        EXPECT_EQ(m_Button->HitHalf(c.FirstWidth, 7), THalf::Second) << c.Width;
        EXPECT_EQ(m_Button->HitHalf(c.Width - 1, 4), THalf::Second) << c.Width;
        EXPECT_EQ(m_Button->HitHalf(c.Width, 4), THalf::None) << c.Width;
        EXPECT_EQ(m_Button->HitHalf(-1, 4), THalf::None) << c.Width;
        EXPECT_EQ(m_Button->HitHalf(0, 8), THalf::None) << c.Width;
        EXPECT_EQ(m_Button->HitHalf(0, -1), THalf::None) << c.Width;
    }
}

TEST_F(DoubleButtonTest, HalfUnderTheMouseIsLiveTheOtherRests) {
    for (auto [name, color] :
         {std::pair{"UpD", FirstD}, {"UpRA", FirstRA}, {"DownD", SecondD}, {"DownRA", SecondRA}})
        Add(name, color);
    UseNames();
    Move(95, 35);
    EXPECT_EQ(FirstShown(), FirstD);
    EXPECT_EQ(SecondShown(), SecondD);
    EXPECT_EQ(m_Button->HoverHalf(), THalf::None);

    Move(Left + 24, Top + 5);  // the last column of the first half
    EXPECT_EQ(m_Button->HoverHalf(), THalf::First);
    EXPECT_EQ(FirstShown(), FirstRA);
    EXPECT_EQ(SecondShown(), SecondD);

    Move(Left + 25, Top + 5);  // across the line without leaving the button
    EXPECT_EQ(m_Button->HoverHalf(), THalf::Second);
    EXPECT_EQ(FirstShown(), FirstD);
    EXPECT_EQ(SecondShown(), SecondRA);

    Move(95, 35);
    EXPECT_EQ(m_Button->HoverHalf(), THalf::None);
    EXPECT_EQ(FirstShown(), FirstD);
    EXPECT_EQ(SecondShown(), SecondD);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(m_Button->GetFirstStateBitmap(i)->Visible(), i == 0) << i;
}

TEST_F(DoubleButtonTest, EnteringReadsTheHalfFromThePointer) {
    Add("UpD", FirstD);
    Add("UpRA", FirstRA);
    Add("DownD", SecondD);
    UseNames();
    // The first move into the button is its entry: the half comes from the
    // pointer position, not from a later move.
    Move(Left + 2, Top + 2);
    EXPECT_EQ(m_Button->HoverHalf(), THalf::First);
    EXPECT_EQ(FirstShown(), FirstRA);
}

TEST_F(DoubleButtonTest, FirstHalfFallsBackLikeTheTable) {
    struct TCase {
        const char* Name;
        std::initializer_list<std::pair<const char*, uint32_t>> Present;
        uint32_t Shows[6];
    };
    const TCase cases[] = {
        // Without RG the rollover-group state shows RA.
        {"NoRG",
         {{"UpD", FirstD}, {"UpR", FirstR}, {"UpRA", FirstRA}},
         {FirstD, FirstR, FirstRA, FirstRA, FirstRA, FirstD}},
        // Without RA both rollover states show D (and RG follows RA to D).
        {"NoRA",
         {{"UpD", FirstD}, {"UpR", FirstR}, {"UpRG", FirstRG}},
         {FirstD, FirstR, FirstD, FirstD, FirstRG, FirstD}},
    };
    for (const auto& c : cases) {
        m_Bitmaps->Clear();
        for (auto [name, color] : c.Present) Add(name, color);
        m_Button->SetFirstBitmapName("Up");
        // A new second name reloads both halves.
        m_Button->SetSecondBitmapName(std::string("Down") + c.Name);
        Pump();
        for (int s = 0; s < 6; ++s) {
            m_Button->ShowState(s);
            Pump();
            EXPECT_EQ(FirstShown(), c.Shows[s]) << c.Name << " state " << s;
        }
    }
}

TEST_F(DoubleButtonTest, ClickRecordsTheHalfHitAndKeepsIt) {
    Add("UpD", FirstD);
    Add("DownD", SecondD);
    UseNames();
    m_Button->OnClick = TKivMouseEvent::Bind(this, &DoubleButtonTest::Clicked);
    EXPECT_EQ(m_Button->ClickedHalf(), THalf::None);
    m_Backend.Click(Win(), Left + Width - 1, Top + Height - 1);  // the rightmost column
    Pump();
    m_Backend.AdvanceTime(1000);
    m_Backend.Click(Win(), Left, Top);
    Pump();
    m_Backend.AdvanceTime(1000);
    m_Backend.Click(Win(), Left + 25, Top + 1);
    Pump();
    EXPECT_EQ(m_ClickedHalves, "212");
    Move(95, 35);
    EXPECT_EQ(m_Button->ClickedHalf(), THalf::Second);
    // The whole rectangle is hit, also where no image is drawn.
    EXPECT_TRUE(m_Button->PointInImage(Width / 2, Height - 1));
    EXPECT_FALSE(m_Button->PointInImage(Width, 0));
}

}  // namespace
