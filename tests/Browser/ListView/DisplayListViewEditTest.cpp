// The rename editor on its own, hosted on the headless window system: the
// 250-character cap, word wrapping, and input posted to it.

#include <string>

#include "Browser/ListView/DisplayListViewEdit.h"
#include "Graphics/KivImage.h"
#include "KivTest.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;

namespace {

class DisplayListViewEditTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, 300, 80);
        m_Root = new TKivBitmap();
        m_Root->SetBounds(0, 0, 300, 80);
        m_Edit = new TDisplayListViewEdit();
        m_Edit->SetBounds(10, 10, 120, 60);
        m_Edit->EditFont().SetName("Verdana");
        m_Edit->EditFont().SetHeight(-13);
        m_Edit->SetParent(m_Root);
        m_Image->SetBitmap(m_Root);
        m_Image->SetVisible(true);
        m_Image->SetFocus();
        m_Edit->SetFocus();
        PumpMessages();
    }
    void TearDown() override {
        m_Image->SetBitmap(nullptr);
        TObject::Free(m_Edit);
        TObject::Free(m_Root);
        TObject::Free(m_Image);
        SetBackend(nullptr);
        KivTest::TearDown();
    }

    THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    TKivBitmap* m_Root = nullptr;
    TDisplayListViewEdit* m_Edit = nullptr;
};

TEST_F(DisplayListViewEditTest, HoldsAtMost250Characters) {
    EXPECT_EQ(m_Edit->AcceptedText, "");
    // 249 two-byte characters, then three typed at once: one fits.
    std::string text;
    for (int i = 0; i < 249; ++i) text += "\xC3\xA9";
    m_Edit->SetText(text);
    m_Backend.Type(*m_Image->Window(), "abc");
    PumpMessages();
    EXPECT_EQ(m_Edit->Length(), 250);
    EXPECT_EQ(m_Edit->Text(), text + "a");
    // The 251st character is refused; replacing a selection makes room.
    m_Backend.Type(*m_Image->Window(), "z");
    PumpMessages();
    EXPECT_EQ(m_Edit->Text(), text + "a");
    m_Backend.KeyDown(*m_Image->Window(), VK_LEFT);
    m_Backend.SetModifiers(ShiftShift);
    m_Backend.KeyDown(*m_Image->Window(), VK_RIGHT);
    m_Backend.SetModifiers(0);
    m_Backend.Type(*m_Image->Window(), "\xE2\x82\xAC\xE2\x82\xAC");
    PumpMessages();
    EXPECT_EQ(m_Edit->Text(), text + "\xE2\x82\xAC");
}

TEST_F(DisplayListViewEditTest, WrapsAtSpacesAndBreaksLongWords) {
    m_Edit->SetText("one two three four five six seven");
    const int32_t lines = m_Edit->LineCount();
    EXPECT_GT(lines, 1);
    for (int32_t i = 0; i + 1 < lines; ++i) {
        // Every line but the last ends just after a space.
        int32_t end = 0;
        while (end < m_Edit->Length() && m_Edit->LineOf(end) <= i) ++end;
        EXPECT_EQ(m_Edit->Text()[size_t(end - 1)], ' ') << "line " << i;
    }
    EXPECT_GT(m_Edit->CharacterY(m_Edit->Length()), m_Edit->CharacterY(0));
    // A word wider than the box is broken, not lost.
    m_Edit->SetText(std::string(60, 'W'));
    EXPECT_GT(m_Edit->LineCount(), 1);
    EXPECT_EQ(m_Edit->Text(), std::string(60, 'W'));
    for (int32_t i = 0; i <= m_Edit->Length(); ++i) EXPECT_LE(m_Edit->CharacterX(i), m_Edit->Width()) << i;
}

TEST_F(DisplayListViewEditTest, PostedInputArrivesInOrderAndGoesWithTheEditor) {
    m_Edit->SetText("ab");
    m_Edit->PostChar(U'\x65E5');
    m_Edit->PostKey(VK_LEFT);
    m_Edit->PostChar(U'x');
    m_Edit->PostKey(VK_BACK);
    EXPECT_EQ(m_Edit->Text(), "ab");
    EXPECT_EQ(m_Edit->PendingInput(), 4);
    PumpMessages();
    EXPECT_EQ(m_Edit->Text(), "ab\xE6\x97\xA5");
    EXPECT_EQ(m_Edit->CaretPos(), 2);
    // Posted input of an editor that goes is dropped with it.
    m_Edit->PostChar(U'q');
    TObject::Free(m_Edit);
    m_Edit = nullptr;
    PumpMessages();
    EXPECT_EQ(m_Image->PostedCount(), 0);
}

}  // namespace
