#pragma once
// Unit EnterPasswordForm: TEnterPasswordForm, the dialog that asks for the
// music centre's share password: a lowered panel with a 16 x 16 search
// animation, the request text (formatted with the product name), a password
// field that shows one "*" per character, and OK (mrOk) and Cancel
// (mrCancel). Enter in the field answers OK. Client 211 x 114.
//
// The typed password is the field's text; it is never drawn, traced or kept
// by the form beyond its own life.
//
// Ownership: the form owns its controls.
// Thread: main thread.

#include "Graphics/FormKit.h"
#include "Tray/App/SWVersionForm.h"

// The "looking for a computer" animation: a screen and a lens going round it.
// Frames 0 .. StopFrame-1 repeat while it runs; a stopped one shows frame 0.
class TSearchAnimation : public TDialogControl {
public:
    static constexpr int32_t Size = 16;
    static constexpr int32_t StopFrame = 8;
    static constexpr uint32_t FrameIntervalMs = 100;

    void Paint(Platform::Gdi::HDC dc, bool focused) override;

    int32_t Frame() const { return m_Frame; }
    bool Active() const { return m_Active; }
    // Form-driven: the owning form calls Step on its timer.
    void SetActive(bool active);
    void Step();

private:
    int32_t m_Frame = 0;
    bool m_Active = false;
};

class TEnterPasswordForm : public TModalForm {
public:
    static constexpr int32_t ClientWidth = 211;
    static constexpr int32_t ClientHeight = 114;

    explicit TEnterPasswordForm(TComponent* owner);
    ~TEnterPasswordForm() override;

    TDialogBevelPanel* Panel() const { return m_Panel; }
    TSearchAnimation* Animation() const { return m_Animation; }
    TDialogLabel* TextLabel() const { return m_TextLabel; }
    TDialogEdit* PasswordEdit() const { return m_PasswordEdit; }
    TDialogButton* OkButton() const { return m_OkButton; }
    TDialogButton* CancelButton() const { return m_CancelButton; }

    const std::string& Password() const { return m_PasswordEdit->Text; }
    // Runs the animation on the form's timer (after OK, while connecting).
    void StartAnimation();
    void StopAnimation();

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;
    void DoShow() override;

private:
    TDialogBevelPanel* m_Panel;
    TSearchAnimation* m_Animation;
    TDialogLabel* m_TextLabel;
    TDialogEdit* m_PasswordEdit;
    TDialogButton* m_OkButton;
    TDialogButton* m_CancelButton;
};
