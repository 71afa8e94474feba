#pragma once
// What the player's side dialogs (TErrorForm, TChangeDisplayForm) share: a
// fixed dialog frame captioned "KivPlayer" without a task-bar entry, at a
// given client size, centred on the screen when shown.

#include <cstdint>

#include "Graphics/FormKit.h"

// The button-face colour of the dialogs' read-only texts.
inline constexpr Platform::Gdi::COLORREF SideDialogFace = 0x00F0F0F0;

void MakeSideDialog(TModalForm& form, int32_t clientWidth, int32_t clientHeight);
// left = (screen width - form width) div 2, top likewise.
void CentreOnScreen(TForm& form);
