#include "Photo/PhotoGUI/App/PhotoStateHandler.h"

#include "KivMediaCommunication/StringConstants.h"
#include "KivMediaCommunication/TextIds.h"

using namespace PhotoState;
using namespace PhotoCommand;

namespace {

constexpr uint32_t AllCommands = 0xFFFFFFFFu;
constexpr uint32_t Arrows = cmUp | cmDown | cmRight | cmLeft;

}  // namespace

// ---------------------------------------------------------------- TPhotoStateHandler

TPhotoStateHandler::TPhotoStateHandler() {
    CommandMasks.resize(TableSize);
    ClearCommandMasks();
    std::vector<uint32_t>& m = CommandMasks;
    m[stNone] = AllCommands;
    m[TrickPlay] = cmSelect | cmBack | Exit | Arrows | Blue | Red | Green | Yellow;
    m[stMenu] = Exit | cmDigit | cmSelect | Green | Yellow | Red | Blue | PlayTv | MenuTv;
    m[TrickPlay | stMenu] = 0;
    m[Slideshow] = Arrows | cmSelect | cmBack | Exit | Menu | MenuTv | StopTv;
    m[Slideshow | TrickPlay] = m[Slideshow] | m[TrickPlay];
    m[Slideshow | stMenu] = 0;
    m[Slideshow | stMenu | TrickPlay] = 0;
    m[Zoom] = Arrows | cmSelect | cmBack | Exit | cmDigit | Menu;
    m[Zoom | stMenu] = m[Zoom];
    m[stGuide] = Exit | cmBack | cmDigit | cmSelect | Arrows;
    m[stGuide | stMenu] = m[stGuide];
    m[stMenuOverlay] = Arrows | Exit | cmDigit;
    m[stMenuOverlay | stMenu] = m[stMenuOverlay];
    m[stMenuOverlay | stGuide] = m[stMenuOverlay] | m[stGuide];
    m[stMenuOverlay | stGuide | stMenu] = m[stMenuOverlay] | m[stGuide];
    m[PopupMenu] = cmSelect | Exit | Arrows;
    m[ContextMenu] = m[PopupMenu];
    m[stScreenKeyboard] = cmSelect | cmBack | Exit | Arrows | cmDigit;
    m[PopupMenu | Zoom] = m[PopupMenu];
    m[ContextMenu | Zoom] = m[ContextMenu];
    m[DeleteConfirmation] = cmSelect | cmRight | cmLeft;
    m[DeleteConfirmation | stMenu] = m[DeleteConfirmation];
    m[OutputSwitch] = 0;
}

bool TPhotoStateHandler::IsKeyAllowed(uint32_t command, int32_t phase, int32_t senderClass) const {
    if ((States() & OutputSwitch) != 0)
        return false;
    if (!TStateHandler::IsKeyAllowed(command, phase, senderClass))
        return false;
    if (command == cmDigit && (States() & Zoom) != 0 && (States() & stMenu) != 0)
        return senderClass == 1 || senderClass == 4 || senderClass == 6 || senderClass == 7;
    return true;
}

bool TPhotoStateHandler::CanEnterState(uint32_t flag) const {
    return (States() & Zoom) == 0 || (flag & (stGuide | stMenuOverlay)) == 0;
}

// ---------------------------------------------------------------- TPhotoMenuOverlay

TPhotoMenuOverlay::TPhotoMenuOverlay(TKivObjects* objects) : TMenuOverlay(objects) {
    m_PhotoCaptions = {{
        {GetString(TTextId::PhotoMenuSlideshow), GetString(TTextId::PhotoMenuSlideshow)},
        {GetString(TTextId::PhotoMenuInfoOn), GetString(TTextId::PhotoMenuInfoOff)},
        {GetString(TTextId::MenuAddToList), GetString(TTextId::MenuAddToList)},
        {GetString(TTextId::PhotoMenuRotate), GetString(TTextId::PhotoMenuRotate)},
        {GetString(TTextId::PhotoMenuZoom), GetString(TTextId::PhotoZoomed)},
    }};
}

std::string TPhotoMenuOverlay::GetItemCaption(int32_t index, int32_t column) const {
    if (index < FirstPhotoItem || index > LastPhotoItem || column < 0 || column > 1)
        return TMenuOverlay::GetItemCaption(index, column);
    return m_PhotoCaptions[size_t(index - FirstPhotoItem)][size_t(column)];
}
