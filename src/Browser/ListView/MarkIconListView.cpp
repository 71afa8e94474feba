#include "Browser/ListView/MarkIconListView.h"

#include <algorithm>

namespace {

// A filled box, clipped to the image.
void FillBox(TKivBitmap* target, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
    const int32_t left = std::max(0, x), top = std::max(0, y);
    const int32_t right = std::min(target->ImageWidth(), x + width),
                  bottom = std::min(target->ImageHeight(), y + height);
    if (right > left && bottom > top)
        target->FillRect(TRect{left, top, right, bottom}, colour);
}

uint32_t Mix(uint32_t over, uint32_t under, int32_t coverage, int32_t full) {
    uint32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t a = int32_t((over >> shift) & 0xFF), b = int32_t((under >> shift) & 0xFF);
        result |= uint32_t((a * coverage + b * (full - coverage) + full / 2) / full) << shift;
    }
    return result;
}

// The disc inscribed in (x, y, width, height): each pixel blended by the
// share of its 8 x 8 sample points inside the ellipse.
void FillDisc(TKivBitmap* target, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour) {
    constexpr int32_t Samples = 8;
    const double cx = x + width / 2.0, cy = y + height / 2.0, rx = width / 2.0, ry = height / 2.0;
    for (int32_t py = std::max(0, y); py < std::min(target->ImageHeight(), y + height); ++py)
        for (int32_t px = std::max(0, x); px < std::min(target->ImageWidth(), x + width); ++px) {
            int32_t inside = 0;
            for (int32_t sy = 0; sy < Samples; ++sy)
                for (int32_t sx = 0; sx < Samples; ++sx) {
                    const double dx = (px + (sx + 0.5) / Samples - cx) / rx,
                                 dy = (py + (sy + 0.5) / Samples - cy) / ry;
                    if (dx * dx + dy * dy <= 1.0)
                        ++inside;
                }
            if (inside > 0)
                target->SetPixel(px, py,
                                 Mix(colour, target->GetPixel(px, py) & 0xFFFFFF, inside, Samples * Samples));
        }
}

struct TBox {
    int32_t X, Y, Width, Height;
};
struct TBracket {
    int32_t CodeBit;
    uint32_t Colour;
    TBox Geometry[2][2];  // [PC, TV][first, second rectangle]
};
constexpr TBracket Brackets[] = {
    {0x04, 0x00FF00, {{{8, 11, 8, 2}, {8, 11, 2, 8}}, {{1, 20, 6, 2}, {1, 20, 2, 6}}}},  // green, top left
    {0x08,
     0x00FFFF,
     {{{17, 11, 8, 2}, {23, 11, 2, 8}}, {{9, 20, 6, 2}, {13, 20, 2, 6}}}},               // yellow, top right
    {0x10, 0x0000FF, {{{8, 26, 2, 8}, {8, 32, 8, 2}}, {{1, 32, 2, 6}, {1, 36, 6, 2}}}},  // red, bottom left
    {0x20,
     0xFF0000,
     {{{17, 32, 8, 2}, {23, 26, 2, 8}}, {{9, 36, 6, 2}, {13, 32, 2, 6}}}},  // blue, bottom right
};

}  // namespace

void DrawMarkIcon(TKivBitmap* target, uint32_t colour, int32_t code, EMarkGeometry geometry, int32_t mode) {
    if (!target || target->ImageWidth() <= 0 || target->ImageHeight() <= 0)
        return;
    colour &= 0xFFFFFF;
    if (mode & 1) {
        // The bar: x 7, y 20, 18 x 4, outlined.
        FillBox(target, 7, 20, 19, 1, colour);
        FillBox(target, 7, 24, 19, 1, colour);
        FillBox(target, 7, 21, 1, 3, colour);
        FillBox(target, 25, 21, 1, 3, colour);
    }
    if (mode & 2)
        FillDisc(target, 11, 17, 10, 10, colour);
    const size_t g = geometry == EMarkGeometry::TV ? 1 : 0;
    for (const TBracket& bracket : Brackets)
        if (code & bracket.CodeBit)
            for (const TBox& box : bracket.Geometry[g])
                FillBox(target, box.X, box.Y, box.Width, box.Height, bracket.Colour);
}

// ---- TMarkIconListViewItem ----

int32_t TMarkIconListViewItem::SingleColourIndex(int32_t mask) {
    switch (mask) {
        case cmkGreen:
            return 2;
        case cmkYellow:
            return 3;
        case cmkRed:
            return 1;
        case cmkBlue:
            return 4;
        default:
            return 0;
    }
}

void TMarkIconListViewItem::SetMarkIcon(uint8_t value) {
    m_MarkIcon = value;
    Invalidate();
}

void TMarkIconListViewItem::Assign(TPersistent* source) {
    TMusicListViewItem::Assign(source);
    if (auto* other = dynamic_cast<TMarkIconListViewItem*>(source))
        m_MarkIcon = other->m_MarkIcon;
}

TKivBitmap* TMarkIconListViewItem::GetStateImage(uint8_t state) const {
    const int32_t c = SingleColourIndex(ColourMask);
    if (Kind() != 1 || c == 0 || !ListView())
        return TMusicListViewItem::GetStateImage(state);
    const TMusicListViewSkin& skin = ListView()->Skin();
    const bool variant = OnIsVariant && OnIsVariant(DbId());
    return (variant ? skin.ColourFavouriteDimImages
                    : skin.ColourFavouriteImages)[size_t(c - 1)][state & 0x1F];
}

TKivBitmap* TMarkIconListViewItem::GetGroupFlapImage(uint8_t state) const {
    const int32_t c = SingleColourIndex(ColourMask);
    if (c == 0 || !ListView() || ListView()->Present())
        return TMusicListViewItem::GetGroupFlapImage(state);
    return ListView()->Skin().ColourGroupFlapImages[size_t(c - 1)][state & 0x1F];
}

TKivBitmap* TMarkIconListViewItem::GetItemFlapImage(uint8_t state) const {
    const int32_t c = SingleColourIndex(ColourMask);
    if (c == 0 || !ListView() || ListView()->Present())
        return TMusicListViewItem::GetItemFlapImage(state);
    return ListView()->Skin().ColourItemFlapImages[size_t(c - 1)][state & 0x1F];
}

void TMarkIconListViewItem::PaintProgress(TKivBitmap* target, uint8_t state) {
    TMusicListView* list = ListView();
    if (!list || Empty()) {
        TMusicListViewItem::PaintProgress(target, state);
        return;
    }
    if (HasOpenContent()) {
        const int32_t left = Kind() == 0 ? list->FlapWidth() : 0;
        const int32_t right = list->FlapWidth() + list->NumberWidth(), bottom = list->RowHeight();
        FillBox(target, left, 0, right - left, 1, OpenFrameColour);
        FillBox(target, left, bottom - 1, right - left, 1, OpenFrameColour);
        FillBox(target, left, 0, 1, bottom, OpenFrameColour);
        FillBox(target, right - 1, 0, 1, bottom, OpenFrameColour);
    }
    PaintMarkIcon(target, state);
}

void TMarkIconListViewItem::PaintMarkIcon(TKivBitmap* target, uint8_t state) {
    TMusicListView* list = ListView();
    if (!dynamic_cast<TMarkIconListView*>(list) || Empty() || !target)
        return;
    if (ColourMask == 0 && (m_MarkIcon & (miBar | miDisc)) == 0)
        return;
    const int32_t code = ColourMask * 4;
    const int32_t mode = m_MarkIcon & (miBar | miDisc);
    const bool plain = Kind() == 0 || DbId().IsFileOfKind();
    TKivBitmap* flap = plain ? GetItemFlapImage(state) : GetGroupFlapImage(state);
    if (!flap || flap->ImageWidth() <= 2 || flap->ImageHeight() <= 2 || flap->PixelFormat() != pf24bit ||
        target->PixelFormat() != pf24bit)
        return;
    const uint32_t colour =
        plain ? StateColour(EStateTable::Plain, state, 5) : StateColour(EStateTable::Group, state, 6);
    // A private copy: the list's flap picture is shared by every row.
    TKivBitmap icon;
    icon.ChangeImageSize(flap->ImageWidth(), flap->ImageHeight(), pf24bit);
    icon.Routines()->Copy(&icon.GetWritableImageData(), &flap->GetImageData(), 0, 0, flap->ImageWidth(),
                          flap->ImageHeight(), 0, 0);
    DrawMarkIcon(&icon, colour, code, list->Present() ? EMarkGeometry::TV : EMarkGeometry::PC, mode);
    // Without the picture's outermost pixel ring.
    TRect dest = Bounds(1, 1, icon.ImageWidth() - 2, icon.ImageHeight() - 2);
    TRect src = Bounds(1, 1, icon.ImageWidth() - 2, icon.ImageHeight() - 2), clip = target->GetImageRect();
    if (ClipBlitRects(dest, src, clip, icon.ImageWidth(), icon.ImageHeight(), target->ImageWidth(),
                      target->ImageHeight()))
        target->Routines()->Copy(&target->GetWritableImageData(), &icon.GetImageData(), dest.Left, dest.Top,
                                 dest.Right - dest.Left, dest.Bottom - dest.Top, src.Left, src.Top);
}
