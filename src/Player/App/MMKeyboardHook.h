#pragma once
// TMMKeyboardHook: the media keys for the whole desktop. It grabs the media
// keys (a refused grab is a missing hook: the grab answers 0 and nothing is
// held) and fires OnKey with the application command (8 to 14) of each press,
// whichever program has the focus. The volume keys (8 to 10) are grabbed only
// with the link hardware: without it they reach the focused window as
// application commands, which the main form always handles.
//
// The 12-byte section "MMHook" tells other programs where the hook reports:
// three little-endian int32 fields, the message window's handle, the grab's
// answer (1 held, 0 refused) and the message number 5120.
//
// Thread: main thread; OnKey runs from its loop.

#include <cstdint>

#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/NamedSection.h"

namespace Platform::Windowing {
class TMediaKeyGrab;
}

using TMMKeyEvent = TMethod<void(TObject* Sender, int32_t Command)>;

// The section's record.
struct TMMHookSection {
    int32_t Window;
    int32_t HookOn;
    int32_t Message;
};
static_assert(sizeof(TMMHookSection) == 12);

enum class TVolumeKeys { Leave, Grab };

class TMMKeyboardHook : public TObject, private Platform::TMessageHandler {
public:
    static constexpr uint32_t HookMessage = 5120;
    static constexpr const char* SectionName = "MMHook";

    explicit TMMKeyboardHook(TVolumeKeys volumeKeys);
    ~TMMKeyboardHook() override;

    // The grab holds (the section's HookOn field).
    bool Hooked() const;
    Platform::TWindowHandle Handle() const { return m_Window.Handle(); }
    const TMMHookSection* Section() const;

    TMMKeyEvent OnKey;

private:
    void HandleMessage(Platform::TMessage& message) override;

    Platform::TMessageWindow m_Window;
    Platform::TNamedSection m_Section;
    std::unique_ptr<Platform::Windowing::TMediaKeyGrab> m_Grab;
};
