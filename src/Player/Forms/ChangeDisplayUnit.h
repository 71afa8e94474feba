#pragma once
// Unit ChangeDisplayUnit: TChangeDisplayForm, the dialog that tells the user
// that the screen is smaller than 800 x 600 or has too few colours, and offers
// the display settings.
//
// "Yes" starts the program the player's string value "DisplaySettingsCommand"
// names (words separated by blanks: the program, then its arguments; started
// from that argument vector, never through a shell) and hides the form; with
// no such value it only hides the form. "Don't show again" stores the player's
// Boolean "DontCallupDisplayChange", which IsCheckSwitchedOff reads at the next
// start.
//
// Ownership: a component (freed by its owner).
// Thread: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/FormKit.h"

class TChangeDisplayForm : public TModalForm {
public:
    explicit TChangeDisplayForm(TComponent* owner);

    // The player's "DontCallupDisplayChange" is present and true.
    static bool IsCheckSwitchedOff();
    static void SwitchCheckOff();
    // Whether a screen of width x height at bits per pixel calls for the form:
    // narrower than 800, lower than 600 or 8 bits a pixel or fewer, unless the
    // check is switched off.
    static bool IsDisplayCheckNeeded(int32_t width, int32_t height, int32_t bits);
    // The text for a screen of width x height at bits per pixel.
    static std::string CheckText(int32_t width, int32_t height, int32_t bits);
    // The argument vector of the display settings program; empty when none is set.
    static std::vector<std::string> DisplaySettingsCommand();

    TDialogLabel* StaticText = nullptr;  // owned by the form, as the buttons
    TDialogButton* YesButton = nullptr;
    TDialogButton* NoButton = nullptr;
    TDialogButton* DontShowAgainButton = nullptr;

private:
    void FormShow(TObject* sender);
    void YesButtonClick(TObject* sender);
    void NoButtonClick(TObject* sender);
    void DontShowAgainButtonClick(TObject* sender);
};
