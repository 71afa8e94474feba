// The delete confirmation on the headless backend: its width on different
// screens and layouts, the focus look of its two buttons, its wordings, the
// re-layout, its place on the screen and its tear-down.

#include "Browser/ListView/PopUpDeleteForm.h"

#include <string>

#include "KivMediaCommunication/StringConstants.h"
#include "KivTest.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

class PopUpDeleteFormTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
    }
    void TearDown() override {
        TObject::Free(m_Window);
        DeletePopupFixedLayout = false;
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    void Screen(int32_t width, int32_t height) {
        m_Backend.SetScreen(RECT{0, 0, width, height}, {RECT{0, 0, width, height}});
    }
    void Open(EDeleteLayout layout) {
        m_Window = TPopUpDeleteWindow::CreateForMode(nullptr, layout);
        PumpMessages();
    }
    TPopUpDeleteForm& Page() { return *m_Window->Page(); }
    // The focus look: active, opaque on white.
    static bool Focused(const TKivButton* button) {
        return button->Active() && !button->Transparent() && button->Color() == TPopUpDeleteForm::FocusColour;
    }
    static bool Plain(const TKivButton* button) { return !button->Active() && button->Transparent(); }

    THeadlessBackend m_Backend;
    TPopUpDeleteWindow* m_Window = nullptr;
};

TEST_F(PopUpDeleteFormTest, WidthFollowsTheFirstMonitorOrTheFixedLayout) {
    struct TCase {
        int32_t Width, Height;
        EDeleteLayout Layout;
        int32_t Expected;
    };
    const TCase cases[] = {{1920, 1080, EDeleteLayout::Flexible, 640},
                           {1024, 768, EDeleteLayout::Flexible, 409},
                           {1920, 1080, EDeleteLayout::Fixed, 575},
                           {1024, 768, EDeleteLayout::Fixed, 575}};
    for (const TCase& c : cases) {
        Screen(c.Width, c.Height);
        Open(c.Layout);
        EXPECT_EQ(GetDeletePopupWidth(), c.Expected) << c.Width;
        EXPECT_EQ(m_Window->Width(), c.Expected);
        EXPECT_EQ(m_Window->Height(), 190);
        EXPECT_EQ(Page().Width(), c.Expected);
        // Centred on the screen.
        EXPECT_EQ(m_Window->Left(), (c.Width - c.Expected) / 2);
        EXPECT_EQ(m_Window->Top(), (c.Height - 190) / 2);
        EXPECT_TRUE(m_Window->Visible());
        TObject::Free(m_Window);
        m_Window = nullptr;
    }
    // Only the first monitor's width counts, with the whole screen's height.
    DeletePopupFixedLayout = false;
    m_Backend.SetScreen(RECT{0, 0, 3200, 1200}, {RECT{0, 0, 1600, 1200}, RECT{1600, 0, 3200, 1200}});
    EXPECT_EQ(GetDeletePopupWidth(), 640);
}

TEST_F(PopUpDeleteFormTest, CancelHoldsTheFocusLookUntilMoved) {
    Screen(1920, 1080);
    Open(EDeleteLayout::Flexible);
    EXPECT_TRUE(Focused(Page().CancelButton)) << "confirming at once deletes nothing";
    EXPECT_TRUE(Plain(Page().ConfirmButton));
    for (int i = 0; i < 2; ++i) {
        Page().SelectFirstButton();
        EXPECT_TRUE(Focused(Page().ConfirmButton));
        EXPECT_TRUE(Plain(Page().CancelButton));
    }
    Page().SelectSecondButton();
    EXPECT_TRUE(Focused(Page().CancelButton));
    EXPECT_TRUE(Plain(Page().ConfirmButton));
    EXPECT_EQ(Page().ConfirmButton->Caption(), GetString(TTextId::DeletePopupConfirm));
    EXPECT_EQ(Page().CancelButton->Caption(), GetString(TTextId::DeletePopupCancel));
    // Focused: the black-on-white state fonts.
    EXPECT_EQ(Page().CancelButton->GetStateFontKey(0), 47);
    EXPECT_EQ(Page().CancelButton->GetStateFontKey(1), 46);
}

TEST_F(PopUpDeleteFormTest, TextsInBothWordings) {
    Screen(1920, 1080);
    Open(EDeleteLayout::Flexible);
    Page().SetTexts("Group", "Holiday 2026");
    EXPECT_EQ(Page().TitleLabel->Caption(),
              GetString(TTextId::DeletePopupTitle) + " Group " + GetString(TTextId::MenuDelete));
    EXPECT_EQ(Page().MessageLabel->Caption(), GetString(TTextId::DeletePopupQuestion) + " Group:");
    EXPECT_EQ(Page().NameLabel->Caption(), "Holiday 2026");
    Page().TwoLineMessage = false;
    Page().SetTexts("File", "secret name.jpg");
    EXPECT_EQ(Page().TitleLabel->Caption(),
              GetString(TTextId::DeletePopupTitle) + " File " + GetString(TTextId::ListMenuProperties));
    EXPECT_EQ(Page().MessageLabel->Caption(), GetString(TTextId::DeletePopupMarkedQuestion));
    EXPECT_EQ(Page().NameLabel->Caption(), "Holiday 2026") << "the caption is shown nowhere";
}

TEST_F(PopUpDeleteFormTest, UpdateLayoutNarrowsTheFixedMessageAndFollowsTheNewWidth) {
    Screen(1920, 1080);
    Open(EDeleteLayout::Fixed);
    EXPECT_EQ(Page().MessageLabel->Width(), 575 - 75);
    EXPECT_EQ(Page().MessageLabel->Height(), 120);
    EXPECT_EQ(Page().IconLabel->MarginTop(), 4);
    m_Window->UpdateLayout();
    EXPECT_EQ(Page().MessageLabel->Width(), 575 - 80);
    EXPECT_EQ(Page().NameLabel->Width(), 575 - 80);
    EXPECT_EQ(Page().TitleLabel->Width(), 575 - 10);
    // A later pop-up in the other layout: this one takes the newer width too.
    TPopUpDeleteWindow* second = TPopUpDeleteWindow::CreateForMode(nullptr, EDeleteLayout::Flexible);
    EXPECT_EQ(second->Page()->MessageLabel->Width(), 640 - 80);
    EXPECT_EQ(second->Page()->MessageLabel->Height(), 60);
    TObject::Free(second);
    m_Window->UpdateLayout();
    EXPECT_EQ(m_Window->Width(), 640);
    EXPECT_EQ(Page().MessageLabel->Width(), 640 - 80);
    EXPECT_EQ(m_Window->Left(), (1920 - 640) / 2);
}

TEST_F(PopUpDeleteFormTest, DestructionDetachesThePageFirst) {
    Screen(1024, 768);
    Open(EDeleteLayout::Flexible);
    TKivBitmap* root = m_Window->RootBitmap();
    ASSERT_EQ(Page().GetParent(), root);
    EXPECT_EQ(m_Window->Image()->GetBitmap(), root);
    // A page on its own goes too: children before the fonts they use.
    TPopUpDeleteForm* loose = new TPopUpDeleteForm();
    loose->SetTexts("File", "x");
    TObject::Free(loose);
    TObject::Free(m_Window);
    m_Window = nullptr;
    PumpMessages();
}

}  // namespace
