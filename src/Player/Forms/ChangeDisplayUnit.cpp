#include "Player/Forms/ChangeDisplayUnit.h"

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Format.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Windowing.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Forms/SideForms.h"

namespace G = Platform::Gdi;

namespace {

constexpr const char* SwitchOffValue = "DontCallupDisplayChange";
constexpr const char* CommandValue = "DisplaySettingsCommand";

}  // namespace

TChangeDisplayForm::TChangeDisplayForm(TComponent* owner) : TModalForm(owner) {
    MakeSideDialog(*this, 306, 177);
    StaticText = AddLabel(G::RECT{24, 16, 24 + 257, 16 + 113}, "");
    YesButton = AddButton(G::RECT{16, 144, 16 + 75, 144 + 20}, "&Yes", mrNone, TDefaultButton::Yes);
    NoButton = AddButton(G::RECT{96, 144, 96 + 75, 144 + 20}, "&No", mrNone);
    DontShowAgainButton = AddButton(G::RECT{184, 144, 184 + 105, 144 + 20}, "&Don't show again", mrNone);
    YesButton->OnClick = TNotifyEvent::Bind(this, &TChangeDisplayForm::YesButtonClick);
    NoButton->OnClick = TNotifyEvent::Bind(this, &TChangeDisplayForm::NoButtonClick);
    NoButton->Cancel = true;
    DontShowAgainButton->OnClick = TNotifyEvent::Bind(this, &TChangeDisplayForm::DontShowAgainButtonClick);
    OnShow = TNotifyEvent::Bind(this, &TChangeDisplayForm::FormShow);
}

bool TChangeDisplayForm::IsCheckSwitchedOff() {
    bool value = false;
    return ReadPlayerBool(SwitchOffValue, value) && value;
}

void TChangeDisplayForm::SwitchCheckOff() {
    WritePlayerBool(SwitchOffValue, true);
}

bool TChangeDisplayForm::IsDisplayCheckNeeded(int32_t width, int32_t height, int32_t bits) {
    return (width < 800 || height < 600 || bits <= 8) && !IsCheckSwitchedOff();
}

std::string TChangeDisplayForm::CheckText(int32_t width, int32_t height, int32_t bits) {
    const std::string resolution = Format("%dx%d", {width, height});
    return Format(
        "KivPlayer requires a screen resolution of 800 by 600\n\rpixels and 16-bit colour.\n\r\n\rThe "
        "current "
        "screen resolution is %s and %d-bit colour and does not match these requirements.\n\r\n\rCall up "
        "display "
        "settings?",
        {resolution, bits});
}

std::vector<std::string> TChangeDisplayForm::DisplaySettingsCommand() {
    return KivSplitStr(" ", ReadPlayerString(CommandValue), true);
}

void TChangeDisplayForm::FormShow(TObject*) {
    const G::RECT screen = Platform::Windowing::Backend().GetScreenRect();
    StaticText->Caption =
        CheckText(screen.right - screen.left, screen.bottom - screen.top, G::GetScreenBitsPerPixel());
    CentreOnScreen(*this);
    Refresh();
}

void TChangeDisplayForm::YesButtonClick(TObject*) {
    const std::vector<std::string> command = DisplaySettingsCommand();
    if (!command.empty()) {
        std::string error;
        if (!Platform::StartProcess(command, {}, &error))
            DWriteLn("TChangeDisplayForm: the display settings did not start: " + error);
    }
    Hide();
}

void TChangeDisplayForm::NoButtonClick(TObject*) {
    Hide();
}

void TChangeDisplayForm::DontShowAgainButtonClick(TObject*) {
    SwitchCheckOff();
    Hide();
}
