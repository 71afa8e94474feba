#pragma once
// Unit MarkIconListView: the list and row classes the photo browser's lists
// derive from. A row of a TMarkIconListView shows, over its flap column, a
// small mark icon: the entry's location type (an outlined bar, a filled
// disc, or both) and one corner bracket per colour list the entry belongs to.
// A row in exactly one colour list swaps its flap (PC presentation) and, as a
// colour-list row (Kind 1), its state picture for the coloured variants.
//
// The icon is drawn by DrawMarkIcon, a small rasteriser of our own: filled
// and outlined rectangles without smoothing and a disc anti-aliased by its
// coverage of each pixel. It is rebuilt from the flap picture whenever the
// row is painted; nothing is cached.
//
// Ownership: as TMusicListView / TMusicListViewItem. Thread: main thread.

#include <cstdint>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"

// Its type tells its rows that mark icons are wanted.
class TMarkIconListView : public TMusicListView {
public:
    explicit TMarkIconListView(TKivObjects* objects = nullptr) : TMusicListView(objects) {}
};

// MarkIcon bits.
enum : uint8_t {
    miBar = 0x01,   // location type 1
    miDisc = 0x02,  // location type 2
};
// ColourMask bits.
enum : int32_t {
    cmkGreen = 1,
    cmkYellow = 2,
    cmkRed = 4,
    cmkBlue = 8,
};
// Geometry of the brackets: the PC or the TV artwork's flap.
enum class EMarkGeometry : uint8_t { PC = 0, TV = 1 };

// The icon into target: Mode bit 0 the bar outline, bit 1 the disc (both in
// colour, 0x00BBGGRR); then a bracket for each colour bit of code (green bit
// 2, yellow bit 3, red bit 4, blue bit 5) at the corners of geometry. The
// outline covers x .. x + width and y .. y + height (a one-pixel pen on the
// edges); a filled rectangle covers x .. x + width - 1; the disc's pixels
// take the colour in proportion to the area of the pixel it covers.
void DrawMarkIcon(TKivBitmap* target, uint32_t colour, int32_t code, EMarkGeometry geometry, int32_t mode);

class TMarkIconListViewItem : public TMusicListViewItem {
public:
    using TIsVariantEvent = TMethod<bool(const TDbId& dbId)>;

    TMarkIconListViewItem(TKivObjects* objects, TMusicListView* listView)
        : TMusicListViewItem(objects, listView) {}

    uint8_t MarkIcon() const { return m_MarkIcon; }
    // Stores the mark and repaints the row (the look is not rebuilt).
    void SetMarkIcon(uint8_t value);
    // The colour lists of the entry (cmk bits); written by the owner.
    int32_t ColourMask = 0;
    // True for the row's id: the dim colour-list picture.
    TIsVariantEvent OnIsVariant;
    // The colour index (1 red, 2 green, 3 yellow, 4 blue) of a mask of
    // exactly one colour, else 0.
    static int32_t SingleColourIndex(int32_t mask);

    // The mark icon is copied, the colour mask is not.
    void Assign(TPersistent* source) override;
    TKivBitmap* GetStateImage(uint8_t state) const override;
    TKivBitmap* GetGroupFlapImage(uint8_t state) const override;
    TKivBitmap* GetItemFlapImage(uint8_t state) const override;
    // A red frame round the number column (group rows: flap and number
    // columns) for open content instead of the bars, then the mark icon.
    void PaintProgress(TKivBitmap* target, uint8_t state) override;
    // Draws nothing without a flap picture.
    virtual void PaintMarkIcon(TKivBitmap* target, uint8_t state);

    static constexpr uint32_t OpenFrameColour = 0x0000FF;

private:
    uint8_t m_MarkIcon = 0;
};
