#include "Graphics/MusicHack.h"

namespace W = Platform::Windowing;

TMusicHackForm::TMusicHackForm(TComponent* owner) : TForm(owner) {
    SetBorderStyle(TFormBorderStyle::None);
    SetFormStyle(TFormStyle::StayOnTop);
    SetToolWindow(true);
    SetCaption("KivNetMusic");
    SetColor(0x008000);
    SetBounds(0, 0, 536, 64);
}

void TMusicHackForm::SetActivateTarget(TForm* target) {
    m_ActivateTarget = target ? target->Handle() : 0;
}

void TMusicHackForm::WndProc(Platform::TMessage& message, bool& handled) {
    TForm::WndProc(message, handled);
    if (message.Msg != W::WM_ACTIVATE || m_ActivateTarget == 0 || (message.WParam & 0xFFFF) == W::WA_INACTIVE)
        return;
    if (W::TWindow* target = W::TWindow::FromHandle(m_ActivateTarget))
        target->Activate();
}
