// TKivLinkApplication: the local key map, the application-wide message
// handler, the media keys of the hook and the application commands.

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/MediaKeys.h"
#include "Player/App/KivLinkApplication.h"
#include "Player/Nodes/IpcSourceControl.h"

namespace W = Platform::Windowing;

namespace {
constexpr uint16_t VK_F4 = 0x73;
}

TLocalKeyAction TKivLinkApplication::LocalKeyAction(uint16_t key, TShiftState shift, int32_t& digit) {
    digit = -1;
    if ((key >= '0' && key <= '9') || (key >= W::VK_NUMPAD0 && key <= W::VK_NUMPAD9)) {
        digit = key >= W::VK_NUMPAD0 ? key - W::VK_NUMPAD0 : key - '0';
        return (shift & (ssShift | ssAlt | ssCtrl)) == ssShift ? TLocalKeyAction::ShiftDigit
                                                               : TLocalKeyAction::Digit;
    }
    switch (key) {
        case W::VK_RETURN:
            return TLocalKeyAction::Play;
        case W::VK_ESCAPE:
            return TLocalKeyAction::Exit;
        case W::VK_SPACE:
        case W::VK_DECIMAL:
            return TLocalKeyAction::Stop;
        case W::VK_LEFT:
            return TLocalKeyAction::Rewind;
        case W::VK_UP:
            return TLocalKeyAction::StepUp;
        case W::VK_RIGHT:
            return TLocalKeyAction::Wind;
        case W::VK_DOWN:
            return TLocalKeyAction::StepDown;
        case W::VK_ADD:
            return TLocalKeyAction::VolumeUp;
        case W::VK_SUBTRACT:
            return TLocalKeyAction::VolumeDown;
        default:
            return TLocalKeyAction::None;
    }
}

TMediaAction TKivLinkApplication::MediaActionOf(int32_t command) {
    switch (command) {
        case 8:
            return TMediaAction::Mute;
        case 9:
            return TMediaAction::VolumeDown;
        case 10:
            return TMediaAction::VolumeUp;
        case 11:
            return TMediaAction::StepUp;
        case 12:
            return TMediaAction::StepDown;
        case 13:
            return TMediaAction::Stop;
        case 14:
            return TMediaAction::Play;
        default:
            return TMediaAction::None;
    }
}

const char* TKivLinkApplication::AppCommandName(int32_t command) {
    static const char* const Names[] = {"Mute", "VolDown", "VolUp", "Next", "Previous", "Stop", "Play"};
    return command >= 8 && command <= 14 ? Names[command - 8] : "Unknown";
}

bool TKivLinkApplication::IsStaleMouse(uint32_t msg, uint64_t time, uint64_t now) {
    uint64_t limit;
    switch (msg) {
        case W::WM_MOUSEMOVE:
            limit = MouseMoveAgeMs;
            break;
        case W::WM_LBUTTONDOWN:
        case W::WM_RBUTTONDOWN:
        case W::WM_MBUTTONDOWN:
        case W::WM_MOUSEWHEEL:
            limit = MouseClickAgeMs;
            break;
        default:
            return false;
    }
    // A stamp "after" now (a difference past half the range) is a fresh
    // message across a wrap, not an old one.
    const uint32_t age = static_cast<uint32_t>(now) - static_cast<uint32_t>(time);
    return age < 0x80000000u && age > limit;
}

bool TKivLinkApplication::RunMediaAction(TMediaAction action) {
    TSources* sources = SourcesIfReady();
    if (!sources)
        return false;
    switch (action) {
        case TMediaAction::Mute:
            sources->MuteSpeaker();
            return true;
        case TMediaAction::VolumeDown:
            sources->VolumeDown();
            return true;
        case TMediaAction::VolumeUp:
            sources->VolumeUp();
            return true;
        case TMediaAction::StepUp:
            sources->StepUp();
            return true;
        case TMediaAction::StepDown:
            sources->StepDown();
            return true;
        case TMediaAction::Stop:
            sources->Stop();
            return true;
        case TMediaAction::Play:
            sources->Play();
            return true;
        case TMediaAction::None:
            return false;
    }
    return false;
}

void TKivLinkApplication::HandleLocalKey(uint16_t& key, TShiftState shift) {
    TSources* sources = SourcesIfReady();
    if (!sources)
        return;
    if (key == VK_F4 && (shift & ssAlt))
        sources->NoteUserClose();
    int32_t digit = -1;
    switch (LocalKeyAction(key, shift, digit)) {
        case TLocalKeyAction::None:
            return;
        case TLocalKeyAction::Play:
            sources->Play();
            break;
        case TLocalKeyAction::Exit:
            sources->Exit();
            break;
        case TLocalKeyAction::Stop:
            sources->Stop();
            break;
        case TLocalKeyAction::Rewind:
            sources->Rewind();
            break;
        case TLocalKeyAction::StepUp:
            sources->StepUp();
            break;
        case TLocalKeyAction::Wind:
            sources->Wind();
            break;
        case TLocalKeyAction::StepDown:
            sources->StepDown();
            break;
        case TLocalKeyAction::Digit:
            sources->Digit(digit);
            break;
        case TLocalKeyAction::ShiftDigit:
            sources->ShiftDigit(digit);
            break;
        case TLocalKeyAction::VolumeUp:
            sources->VolumeUp();
            break;
        case TLocalKeyAction::VolumeDown:
            sources->VolumeDown();
            break;
    }
    key = 0;
}

void TKivLinkApplication::HandleKeyDown(uint16_t& key, uint32_t keyData, int16_t shiftState,
                                        int16_t controlState, uint32_t) {
    HandleLocalKey(key, KeyStateToShiftState(keyData, shiftState, controlState));
}

void TKivLinkApplication::SourceKeyDown(TObject*, const TKivKeyRecord* record, bool& handled) {
    // The shift and control states travel as the sign-extended low bytes of
    // the sender's key states, so only their low 16 bits carry meaning.
    uint16_t key = static_cast<uint16_t>(record->Key);
    HandleKeyDown(key, static_cast<uint32_t>(record->V2), static_cast<int16_t>(record->V3),
                  static_cast<int16_t>(record->V4), static_cast<uint32_t>(record->V5));
    handled = false;
}

void TKivLinkApplication::MultimediaKey(TObject*, int32_t command) {
    if (!SourcesIfReady())
        return;
    const TMediaAction action = MediaActionOf(command);
    const bool volume = action == TMediaAction::Mute || action == TMediaAction::VolumeDown ||
                        action == TMediaAction::VolumeUp;
    if (volume && m_LinkHardware != TLinkHardware::Present)
        return;
    RunMediaAction(action);
}

void TKivLinkApplication::ApplicationMessage(Platform::TMessage& message, bool& handled) {
    TSources* sources = SourcesIfReady();
    if (!sources)
        return;
    TIpcVelmorSourceControl* control = sources->GetSourceControl();
    const auto keyRecord = [&](uint16_t key) {
        const int16_t shiftState = static_cast<int8_t>(W::GetKeyState(W::VK_SHIFT) & 0xFF);
        const int16_t controlState = static_cast<int8_t>(W::GetKeyState(W::VK_CONTROL) & 0xFF);
        const W::TWindow* window = W::TWindow::FromHandle(message.Wnd);
        const uint64_t time = window ? window->MessageTime() : Platform::Clock().Ticks();
        return TKivKeyRecord{key, static_cast<int32_t>(message.LParam), shiftState, controlState,
                             static_cast<int32_t>(static_cast<uint32_t>(time))};
    };
    switch (message.Msg) {
        case W::WM_KEYDOWN:
        case W::WM_SYSKEYDOWN: {
            TShiftState shift = 0;
            if (W::GetKeyState(W::VK_SHIFT) & 0x80)
                shift |= ssShift;
            if (message.LParam & (1 << 29))
                shift |= ssAlt;
            if (W::GetKeyState(W::VK_CONTROL) & 0x80)
                shift |= ssCtrl;
            uint16_t key = static_cast<uint16_t>(message.WParam);
            HandleLocalKey(key, shift);
            if (key == 0) {
                handled = true;
            } else if (control) {
                const TKivKeyRecord r = keyRecord(key);
                handled = control->SendKeyDown(0, r.Key, r.V2, r.V3, r.V4, r.V5);
            }
            return;
        }
        case W::WM_KEYUP:
        case W::WM_SYSKEYUP:
        case W::WM_CHAR:
        case 0x0103:  // WM_DEADCHAR
        {
            const uint16_t key = static_cast<uint16_t>(message.WParam);
            if (key == 0) {
                handled = true;
                return;
            }
            if (!control)
                return;
            const TKivKeyRecord r = keyRecord(key);
            if (message.Msg == W::WM_CHAR)
                handled = control->SendKeyPress(0, r.Key, r.V2, r.V3, r.V4, r.V5);
            else if (message.Msg == 0x0103)
                handled = control->SendKeyDeadPress(0, r.Key, r.V2, r.V3, r.V4, r.V5);
            else
                handled = control->SendKeyUp(0, r.Key, r.V2, r.V3, r.V4, r.V5);
            return;
        }
        default:
            break;
    }
    if (message.Msg == W::WM_MOUSEMOVE || message.Msg == W::WM_LBUTTONDOWN ||
        message.Msg == W::WM_RBUTTONDOWN || message.Msg == W::WM_MBUTTONDOWN ||
        message.Msg == W::WM_MOUSEWHEEL) {
        const W::TWindow* window = W::TWindow::FromHandle(message.Wnd);
        if (window && IsStaleMouse(message.Msg, window->MessageTime(), Platform::Clock().Ticks()))
            handled = true;
    }
}
