#pragma once
// Unit MenuOverlay: the full-screen menu shown over the current view while
// the user-interface state is stMenuOverlay: a darkened, semi-transparent
// layer with a centred column of thirteen rows, each a grey key box with the
// remote key's name and a text. The photo browser derives its own overlay,
// fills the row texts and reacts to the keys.
//
// Rows by kind (Items[kind]): 0 "MENU" (text 1162), 1 "EXIT" (1163), 2 "MENU"
// underlined, 3 to 12 the digits "0" to "9". From the top they read kinds 0,
// 1, 2, then "1" to "9", then "0".
//
// Fonts of the overlay's own set (GDI "Arial"; key: points, colour, style,
// background): 17: 14, $FFFFFF, -, $404040 (digit keys); 18: 14, $969696, -,
// $000000 (row text); 19: 14, $616161, -, $000000 (selected row text); 20:
// 12, $FFFFFF, bold underline, $404040 (kind 2's key); 21: 12, $FFFFFF, bold,
// $404040 (kinds 0 and 1).
//
// Ownership: every row owns its parts, the overlay owns its fillers, panel,
// rows and font set (freed after the rows that use it).
//
// Parenting: the overlay is blended over its parent's composed image, so
// SetParent makes the new parent buffered and its children paint
// synchronously. The old parent is made unbuffered for good (SizeMode 0, an
// empty image, every child painting asynchronously), whatever it was before
// the overlay came: a parent that must stay buffered sets that again itself.
//
// Thread: main thread, like every node. AnimateOpacity blocks that thread for
// the duration of the fade.

#include <array>
#include <cstdint>
#include <string>

#include "Graphics/KivButton.h"
#include "Graphics/KivFonts.h"
#include "Graphics/MusicDisplay.h"

// A row without a key: the fillers above and below the menu. Transparent,
// painting asynchronously; a key box of 68 pixels in $404040 at the left and a
// text label (black, 20 pixels of left padding) filling the rest.
class TMenuOverlayEmptyItem : public TKivBitmap {
public:
    explicit TMenuOverlayEmptyItem(TKivObjects* objects = nullptr);
    ~TMenuOverlayEmptyItem() override;
    void BeforeDestruction() override;

    TKivLabel* TextLabel() const { return m_TextLabel; }
    TKivBitmap* KeyBox() const { return m_KeyBox; }

private:
    void FreeParts();

    TKivLabel* m_TextLabel = nullptr;  // owned
    TKivBitmap* m_KeyBox = nullptr;    // owned
};

class TMenuOverlayItem : public TMenuOverlayEmptyItem {
public:
    // kind: 0 to 12 as in the unit's comment; other kinds have no key caption.
    TMenuOverlayItem(TKivObjects* objects, uint8_t kind);
    ~TMenuOverlayItem() override;
    void BeforeDestruction() override;

    TKivLabel* KeyLabel() const { return m_KeyLabel; }
    uint8_t Kind() const { return m_Kind; }
    bool Selected() const { return m_Selected; }
    // When changed, stores it and applies the row's fonts again.
    void SetSelected(bool value);
    // The row text; setting it also invalidates the row's parent.
    std::string GetCaption() const;
    void SetCaption(const std::string& value);

    // The node's handling, then the row's fonts from the set: the text takes
    // key 19 when selected, else 18; the key caption 21 (kinds 0, 1), 20
    // (kind 2), 17 (kinds 3-12), none otherwise.
    void ApplyFonts(TKivFonts* value) override;

private:
    void ApplyRowFonts();
    void FreeKeyLabel();

    TKivLabel* m_KeyLabel = nullptr;  // owned; a child of KeyBox
    uint8_t m_Kind = 0;
    bool m_Selected = false;
};

class TMenuOverlay : public TKivDarkenBitmap {
public:
    static constexpr int32_t ItemCount = 13;

    explicit TMenuOverlay(TKivObjects* objects = nullptr);
    ~TMenuOverlay() override;
    void BeforeDestruction() override;

    // 255 is opaque. When changed, stores it and invalidates the overlay.
    uint8_t Opacity() const { return m_Opacity; }
    virtual void SetOpacity(uint8_t value);
    // The caption table's entry of kind index (0-12), column 0 or 1; "" outside
    // the table. Descendants override it.
    virtual std::string GetItemCaption(int32_t index, int32_t column) const;

    // The row of that kind (0-12), else nullptr.
    TMenuOverlayItem* GetItem(int32_t index) const;
    TMenuOverlayEmptyItem* TopItem() const { return m_TopItem; }
    TMenuOverlayEmptyItem* BottomItem() const { return m_BottomItem; }
    TKivBitmap* Panel() const { return m_Panel; }
    // The overlay's own font set (the rows use it; the node's inherited set
    // is Fonts()).
    TKivFonts* OverlayFonts() const { return m_OverlayFonts; }
    // The form's display mode was 0 (lists hidden) when the menu opened:
    // closing it hides the lists again.
    bool OpenedWithListsHidden = false;

    // Fades from from to to over duration milliseconds on the suite's clock,
    // repainting every 10 ms, and returns when the fade is done: at once
    // (only SetOpacity(to)) for a duration of 0 or less or from = to. The fade
    // ends at to once the duration has passed, whatever the easing gave, and
    // a clock that jumps ends it too.
    void AnimateOpacity(uint8_t from, uint8_t to, int32_t duration);

    // Blends the composed overlay over target at Opacity; an opaque overlay,
    // a device format or one that differs from target's is copied as a node
    // copies.
    void DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                const TRect& clipRect) override;
    // After the node's handling, when resized: the visible rows share the
    // height equally (height div rows each), the fillers take the rest, the
    // top one the smaller half.
    void DoBoundsChanged(bool moved, bool resized) override;
    void SetParent(TKivBitmap* value) override;

protected:
    // The eased opacity offset after elapsed of duration milliseconds over
    // distance (KivAccelerate); a seam for tests of the fade's end.
    virtual int AccelerateOpacity(int64_t elapsed, int64_t duration, int distance) const;

private:
    void FreeParts();

    uint8_t m_Opacity = 255;
    TKivFonts* m_OverlayFonts = nullptr;                 // owned; freed after the rows
    TMenuOverlayEmptyItem* m_TopItem = nullptr;          // owned
    TMenuOverlayEmptyItem* m_BottomItem = nullptr;       // owned
    TKivBitmap* m_Panel = nullptr;                       // owned
    std::array<TMenuOverlayItem*, ItemCount> m_Items{};  // owned
    std::array<std::array<std::string, 2>, ItemCount> m_Captions;
};
