#pragma once
// The photo browser's own rules in the framework's machinery: which remote
// commands act in which exact combination of user-interface states
// (TPhotoStateHandler), the captions of the photo menu's rows 6 to 10
// (TPhotoMenuOverlay) and the guide movie of the photo browser
// (TPhotoOnScreenGuide). The photo form hands the framework these classes.
//
// Thread: main thread, like the form.

#include <array>
#include <cstdint>
#include <string>

#include "Browser/Pages/FlashPlayer.h"
#include "Graphics/MenuOverlay.h"
#include "Graphics/StateHandler.h"

// The photo browser's state flags beside the framework's (stMenu, stGuide,
// stMenuOverlay, stScreenKeyboard).
namespace PhotoState {
constexpr uint32_t TrickPlay = 1;
constexpr uint32_t PopupMenu = 0x20;
constexpr uint32_t ContextMenu = 0x80;
constexpr uint32_t DeleteConfirmation = 0x100;
constexpr uint32_t Slideshow = 0x200;
constexpr uint32_t Zoom = 0x400;
constexpr uint32_t OutputSwitch = 0x800;
// The table covers every combination of the flags up to OutputSwitch.
constexpr uint32_t TableSize = 2 * OutputSwitch;
}  // namespace PhotoState

// The command codes the photo rules name beside the framework's (cmUp ...
// cmBack, cmDigit).
namespace PhotoCommand {
constexpr uint32_t Exit = 0x40;
constexpr uint32_t Green = 0x80;
constexpr uint32_t Yellow = 0x100;
constexpr uint32_t Blue = 0x200;
constexpr uint32_t Red = 0x400;
constexpr uint32_t PlayTv = 0x8000;
constexpr uint32_t Menu = 0x10000;
constexpr uint32_t MenuTv = 1u << 23;
constexpr uint32_t StopTv = 1u << 24;
}  // namespace PhotoCommand

class TPhotoStateHandler : public TStateHandler {
public:
    // The 4096-entry table, nothing allowed but the photo's combinations.
    TPhotoStateHandler();

    // Nothing during the output switch; otherwise the framework's answer,
    // and in zoom with the menu shown a digit passes only when senderClass
    // (the digit itself, as the photo form passes it) is 1, 4, 6 or 7.
    bool IsKeyAllowed(uint32_t command, int32_t phase, int32_t senderClass) const override;
    // While zoomed the guide and the menu overlay are not entered.
    bool CanEnterState(uint32_t flag) const override;
};

class TPhotoMenuOverlay : public TMenuOverlay {
public:
    static constexpr int32_t FirstPhotoItem = 6;
    static constexpr int32_t LastPhotoItem = 10;

    explicit TPhotoMenuOverlay(TKivObjects* objects = nullptr);

    // Rows 6 to 10 from the photo captions, every other from the framework's.
    std::string GetItemCaption(int32_t index, int32_t column) const override;

private:
    std::array<std::array<std::string, 2>, LastPhotoItem - FirstPhotoItem + 1> m_PhotoCaptions;
};

class TPhotoOnScreenGuide : public TOnScreenGuide {
public:
    // Build with TFlashPlayer::Create<TPhotoOnScreenGuide>().
    explicit TPhotoOnScreenGuide(TKivObjects* objects = nullptr) : TOnScreenGuide(objects) {}
    // "photo.swf", loaded from the language's guide folder.
    void GetGuideName(std::string& name) override { name = "photo.swf"; }
};
