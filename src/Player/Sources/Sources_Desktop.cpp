// TSources continued: the palette's drag and drop (with the pointer kept
// inside the panel) and the windows of other programs it closes.

#include "Platform/Windowing/Windowing.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Sources/Sources.h"

namespace {

constexpr uint32_t WM_SYSCOMMAND = 0x0112;
constexpr Platform::WPARAM SC_CLOSE = 0xF060;

}  // namespace

// ---------------------------------------------------------------------------
// Drag and drop

void TSources::StartDrag(TSource* source) {
    if (!source || source == m_EmptySource)
        return;
    Platform::Windowing::TBackend& backend = Platform::Windowing::Backend();
    m_HasSavedClip = backend.GetClipCursor(m_SavedClip);
    Platform::Gdi::RECT clip = Panel.DragClip();
    backend.ClipCursor(&clip);
    TPaletteAsset* item = source->GetPaletteItem();
    item->SetLabelPressed(false);
    item->SetHot(true);
    item->SetActive(true);
    // The drag image shows the item without its arrows.
    bool arrows = item->GetArrows();
    item->SetArrows(false);
    Panel.BeginDrag(item);
    item->SetArrows(arrows);
    m_Dragged = source;
    for (TSource* slot : m_Slots)
        if (slot && slot != m_EmptySource && slot->PaletteItemIfMade() &&
            slot->PaletteItemIfMade()->GetArrows())
            slot->PaletteItemIfMade()->SetDim(0);
}

void TSources::TakeOutOfSlot(TSource* source) {
    int slot = SlotOf(source);
    if (slot < 0)
        return;
    if (m_Slots[slot] == source) {
        m_Slots[slot] = m_Alternates[slot];
        m_Alternates[slot] = m_EmptySource;
    } else {
        m_Alternates[slot] = m_EmptySource;
    }
}

void TSources::PutIntoSlot(TSource* source, int slot) {
    m_Alternates[slot] = m_Slots[slot];
    m_Slots[slot] = source;
}

void TSources::Drop(int32_t x, int32_t y) {
    Platform::Windowing::TBackend& backend = Platform::Windowing::Backend();
    backend.ClipCursor(m_HasSavedClip ? &m_SavedClip : nullptr);
    m_HasSavedClip = false;
    TSource* dragged = m_Dragged;
    m_Dragged = nullptr;
    if (!dragged)
        return;
    TPaletteAsset* item = dragged->GetPaletteItem();
    item->SetActive(false);
    item->SetLabelPressed(false);
    item->SetHot(false);
    for (TSource* slot : m_Slots)
        if (slot && slot->PaletteItemIfMade())
            slot->PaletteItemIfMade()->SetDim(0);

    TPaletteGeometry geometry = Panel.PaletteGeometry();
    int32_t itemX = x - geometry.ContentLeft;
    int32_t half = (geometry.Gap + 1) / 2;
    int index = 0;
    for (const TPaletteEntry& entry : geometry.Entries) {
        int32_t itemY = y - entry.Top;
        bool inside = itemX > 0 && itemX < entry.Width;
        if (!entry.Source) {
            if (inside && itemY > 0 && itemY < entry.Height && !IsFree(dragged))
                TakeOutOfSlot(dragged);
            continue;
        }
        int slot = index++;
        if (!inside || itemY <= -half || itemY >= half + entry.Height)
            continue;
        bool slotTarget = slot < SlotCount;
        TSource* target = entry.Source;
        if (!IsFree(dragged)) {
            if (!slotTarget) {
                TakeOutOfSlot(dragged);
            } else if (target != dragged && !PartnerOf(target)) {
                TakeOutOfSlot(dragged);
                PutIntoSlot(dragged, slot);
            }
        } else if (slotTarget && !PartnerOf(target)) {
            PutIntoSlot(dragged, slot);
        }
        break;
    }
    RefreshLooks();
    Panel.RebuildPalette();
    Panel.Repaint();
}

// ---------------------------------------------------------------------------
// Other programs' windows

std::string TSources::MainWindowClass(uint8_t code) {
    switch (code) {
        case 20:
            return "TPhotoForm";
        case 17:
            return "TMusicForm";
        case 6:
            return "TVoRuForm";
        case 19:
            return "TRadioForm";
        default:
            return "";
    }
}

void TSources::CloseProgramWindow(TSource* source) {
    std::string className = MainWindowClass(source->Code);
    if (className.empty())
        return;
    Platform::Windowing::TBackend& backend = Platform::Windowing::Backend();
    Platform::Windowing::TDesktopWindow window = backend.FindWindow(className, "");
    if (window)
        backend.PostWindowMessage(window, Platform::Windowing::WM_CLOSE, 0, 0);
}

void TSources::CloseForeignDialog() {
    // The dialog belongs to a program outside the suite: which one is a
    // setting (both values set), never built in.
    std::string className = ReadPlayerString("ForeignDialogClass");
    std::string title = ReadPlayerString("ForeignDialogTitle");
    if (className.empty() || title.empty())
        return;
    Platform::Windowing::TBackend& backend = Platform::Windowing::Backend();
    Platform::Windowing::TDesktopWindow window = backend.FindWindow(className, title);
    if (window)
        backend.PostWindowMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}
