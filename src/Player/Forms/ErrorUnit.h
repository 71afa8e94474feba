#pragma once
// Unit ErrorUnit: TErrorForm, the dialog that collects the panel's messages
// about docking conflicts. Messages pile up in a read-only memo (at most about
// a hundred lines: the oldest go first), each separated from the one before by
// an empty line; adding one shows the form centred on the screen with the
// caret after the newest text. Close hides the form and forgets the messages.
//
// Ownership: a component (freed by its owner).
// Thread: main thread only.

#include <cstdint>
#include <string>

#include "Graphics/FormKit.h"

class TErrorForm : public TModalForm {
public:
    // The message AddError posts to the form (WM_USER + 1).
    static constexpr uint32_t WM_SHOWERRORS = 0x0400 + 1;
    static constexpr size_t MaxLines = 100;

    explicit TErrorForm(TComponent* owner);

    // Appends text (after "\r\n\r\n" when the memo holds text) and posts
    // WM_SHOWERRORS, whose handler moves the caret to the end and shows the form.
    void AddError(const std::string& text);

    TDialogMemo* ErrorMemo = nullptr;      // owned by the form
    TDialogButton* CloseButton = nullptr;  // owned by the form

protected:
    void WndProc(Platform::TMessage& message, bool& handled) override;

private:
    void FormShow(TObject* sender);
    void CloseButtonClick(TObject* sender);
};
