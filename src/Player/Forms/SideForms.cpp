#include "Player/Forms/SideForms.h"

#include "Platform/Windowing/Windowing.h"

void MakeSideDialog(TModalForm& form, int32_t clientWidth, int32_t clientHeight) {
    form.SetBorderStyle(TFormBorderStyle::Dialog);
    form.SetToolWindow(true);
    form.SetPosition(TFormPosition::Designed);
    form.SetCaption("KivPlayer");
    form.SetClientSize(clientWidth, clientHeight);
}

void CentreOnScreen(TForm& form) {
    const Platform::Gdi::RECT screen = Platform::Windowing::Backend().GetScreenRect();
    form.SetBounds((screen.right - screen.left - form.Width()) / 2,
                   (screen.bottom - screen.top - form.Height()) / 2, form.Width(), form.Height());
}
