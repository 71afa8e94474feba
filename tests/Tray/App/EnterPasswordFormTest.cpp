// The two connection dialogs on the headless backend: the password dialog
// (layout, the masked field, Enter and Escape, the animation on its timer) and
// the address dialog (the choice, the checks OK makes, the last address).

#include "Tray/App/EnterPasswordForm.h"

#include <string>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivLinkMediaSettings.h"
#include "KivMediaCommunication/StringConstants.h"
#include "KivTest.h"
#include "Platform/Classes/Format.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Tray/App/EnterIPForm.h"

using namespace Platform::Windowing;

namespace {

class EnterPasswordFormTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        Platform::Gdi::InstallTextEngine();
    }
    void TearDown() override {
        TObject::Free(m_Form);
        TObject::Free(m_IpForm);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    void ShowAndPump(TForm& form) {
        form.Show();
        PumpMessages();
    }

    THeadlessBackend m_Backend;
    TEnterPasswordForm* m_Form = nullptr;
    TEnterIPForm* m_IpForm = nullptr;
};

TEST_F(EnterPasswordFormTest, LayoutAndTheRequestWithTheProductName) {
    m_Form = new TEnterPasswordForm(nullptr);
    EXPECT_EQ(m_Form->Caption(), GetString(TTextId::PasswordCaption));
    EXPECT_EQ(m_Form->Width(), TEnterPasswordForm::ClientWidth);
    EXPECT_EQ(m_Form->Height(), TEnterPasswordForm::ClientHeight);
    EXPECT_EQ(m_Form->TextLabel()->Caption, Format(GetString(TTextId::PasswordRequest), {GetProductName()}));
    EXPECT_NE(m_Form->TextLabel()->Caption.find(GetProductName()), std::string::npos);
    const auto& a = m_Form->Animation()->Bounds;
    EXPECT_EQ(a.right - a.left, 16);
    EXPECT_EQ(a.bottom - a.top, 16);
    const auto& p = m_Form->Panel()->Bounds;
    EXPECT_TRUE(a.left >= p.left && a.right <= p.right && a.top >= p.top && a.bottom <= p.bottom);
    EXPECT_EQ(m_Form->PasswordEdit()->Mask, TEditMask::Password);
    EXPECT_EQ(m_Form->OkButton()->ModalResult, mrOk);
    EXPECT_EQ(m_Form->CancelButton()->ModalResult, mrCancel);
    for (const auto& control : m_Form->Controls()) {
        const auto& b = control->Bounds;
        EXPECT_TRUE(b.left >= 0 && b.top >= 0 && b.right <= TEnterPasswordForm::ClientWidth &&
                    b.bottom <= TEnterPasswordForm::ClientHeight);
    }
}

TEST_F(EnterPasswordFormTest, EnterInTheMaskedFieldAnswersOkAndEscapeCancels) {
    struct TCase {
        uint16_t Key;
        int32_t Result;
    };
    for (const TCase& c : {TCase{VK_RETURN, mrOk}, TCase{VK_ESCAPE, mrCancel}}) {
        TObject::Free(m_Form);
        m_Form = new TEnterPasswordForm(nullptr);
        ShowAndPump(*m_Form);
        EXPECT_EQ(m_Form->FocusedControl(), m_Form->PasswordEdit());
        // Keys wait in the queue until the modal loop runs.
        m_Backend.Type(*m_Form->Window(), "s3cr\xC3\xA9t");
        m_Backend.KeyDown(*m_Form->Window(), c.Key);
        EXPECT_EQ(m_Form->ShowModal(), c.Result);
        EXPECT_EQ(m_Form->Password(), "s3cr\xC3\xA9t");
        EXPECT_EQ(m_Form->PasswordEdit()->ShownText(), "******");
    }
}

TEST_F(EnterPasswordFormTest, TheAnimationGoesRoundItsEightFramesOnTheTimer) {
    Platform::TScopedFakeClock clock;
    m_Form = new TEnterPasswordForm(nullptr);
    ShowAndPump(*m_Form);
    const auto& a = m_Form->Animation()->Bounds;
    // The lens of frame 0 sits at the top, of frame 2 at the right.
    auto lensTop = [&] { return THeadlessBackend::Pixel(*m_Form->Window(), a.left + 7, a.top + 1); };
    auto lensRight = [&] { return THeadlessBackend::Pixel(*m_Form->Window(), a.left + 13, a.top + 7); };
    const uint32_t lensTopAtRest = lensTop();
    EXPECT_NE(lensTopAtRest, lensRight());
    EXPECT_FALSE(m_Form->Animation()->Active());

    m_Form->StartAnimation();
    std::vector<int32_t> frames;
    for (int i = 0; i < 10; ++i) {
        clock->Advance(TSearchAnimation::FrameIntervalMs);
        PumpMessages();
        frames.push_back(m_Form->Animation()->Frame());
        if (frames.back() == 2) {
            EXPECT_EQ(lensRight(), lensTopAtRest) << "frame 2 draws the lens at the right";
        }
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 0, 1, 2}));
    m_Form->StopAnimation();
    clock->Advance(10 * TSearchAnimation::FrameIntervalMs);
    PumpMessages();
    EXPECT_EQ(m_Form->Animation()->Frame(), 0);
}

TEST_F(EnterPasswordFormTest, TheAddressDialogChecksTheChosenWayBeforeOk) {
    m_IpForm = new TEnterIPForm(nullptr);
    EXPECT_EQ(m_IpForm->Caption(), Format(GetString(TTextId::EnterIPCaption), {GetProductName()}));
    EXPECT_EQ(m_IpForm->AddressChoice(), TAddressChoice::IpAddress);
    m_IpForm->ShareNameEdit()->Text = "zq-share";
    m_IpForm->UserNameEdit()->Text = "kiv";
    ShowAndPump(*m_IpForm);
    TWindow& window = *m_IpForm->Window();
    EXPECT_EQ(m_IpForm->FocusedControl(), m_IpForm->IpAddressEdit());

    // A malformed address keeps the dialog open.
    m_Backend.Type(window, "300.1.1.1");
    m_Backend.KeyDown(window, VK_RETURN);
    PumpMessages();
    EXPECT_TRUE(m_IpForm->Visible());
    EXPECT_EQ(m_IpForm->ModalResult(), mrNone);
    EXPECT_EQ(LastEnteredIP(), "");

    // The server-name way, chosen with the mouse, needs a name.
    const auto& byName = m_IpForm->ByNameButton()->Bounds;
    m_Backend.Click(window, byName.left + 3, (byName.top + byName.bottom) / 2);
    PumpMessages();
    EXPECT_EQ(m_IpForm->AddressChoice(), TAddressChoice::ServerName);
    EXPECT_FALSE(m_IpForm->ByAddressButton()->Checked);
    m_Backend.KeyDown(window, VK_RETURN);
    PumpMessages();
    EXPECT_EQ(m_IpForm->ModalResult(), mrNone);
    EXPECT_EQ(m_IpForm->FocusedControl(), m_IpForm->ServerNameEdit());
    m_Backend.Type(window, "centre.local");
    m_Backend.KeyDown(window, VK_RETURN);
    EXPECT_EQ(m_IpForm->ShowModal(), mrOk);
    EXPECT_EQ(m_IpForm->ChosenAddress(), "centre.local");
    EXPECT_EQ(m_IpForm->ShareNameEdit()->Text, "zq-share");
    EXPECT_EQ(LastEnteredIP(), "") << "a server name is not an entered address";

    // Back to the address way: a good address is accepted and remembered.
    m_IpForm->SetAddressChoice(TAddressChoice::IpAddress);
    m_IpForm->IpAddressEdit()->Text = "10.0.0.5";
    m_Backend.KeyDown(window, VK_RETURN);
    EXPECT_EQ(m_IpForm->ShowModal(), mrOk);
    EXPECT_EQ(m_IpForm->ChosenAddress(), "10.0.0.5");
    EXPECT_EQ(LastEnteredIP(), "10.0.0.5");

    m_Backend.KeyDown(window, VK_ESCAPE);
    EXPECT_EQ(m_IpForm->ShowModal(), mrCancel);
}

}  // namespace
