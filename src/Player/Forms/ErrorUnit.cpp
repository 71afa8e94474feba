#include "Player/Forms/ErrorUnit.h"

#include "Player/Forms/SideForms.h"

namespace G = Platform::Gdi;

TErrorForm::TErrorForm(TComponent* owner) : TModalForm(owner) {
    MakeSideDialog(*this, 297, 164);
    ErrorMemo = AddMemo(G::RECT{8, 8, 8 + 281, 8 + 113});
    ErrorMemo->Background = SideDialogFace;
    CloseButton = AddButton(G::RECT{104, 136, 104 + 76, 136 + 20}, "&Close", mrNone, TDefaultButton::Yes);
    CloseButton->OnClick = TNotifyEvent::Bind(this, &TErrorForm::CloseButtonClick);
    OnShow = TNotifyEvent::Bind(this, &TErrorForm::FormShow);
}

void TErrorForm::AddError(const std::string& text) {
    while (ErrorMemo->Lines().size() > MaxLines) ErrorMemo->DeleteLine(0);
    const std::string old = ErrorMemo->Text();
    ErrorMemo->SetText(old.empty() ? text : old + "\r\n\r\n" + text);
    Platform::PostMessage(Handle(), WM_SHOWERRORS, 0, 0);
}

void TErrorForm::WndProc(Platform::TMessage& message, bool& handled) {
    if (message.Msg == WM_SHOWERRORS) {
        handled = true;
        ErrorMemo->SelectEnd();
        Show();
        Refresh();
        return;
    }
    TModalForm::WndProc(message, handled);
}

void TErrorForm::FormShow(TObject*) {
    CentreOnScreen(*this);
}

void TErrorForm::CloseButtonClick(TObject*) {
    Hide();
    ErrorMemo->SetText("");
}
