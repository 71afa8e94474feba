#include "Graphics/MenuOverlay.h"

#include "Graphics/Assets/FontManager.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/System/Clock.h"

namespace {

// Alignment codes of the node layout.
constexpr uint8_t AlignStart = 1, AlignCentre = 2, AlignEnd = 3, AlignFill = 4;

std::string KeyCaption(uint8_t kind) {
    if (kind == 0 || kind == 2)
        return GetString(TTextId::KeyMenu);
    if (kind == 1)
        return GetString(TTextId::KeyExit);
    if (kind <= 12)
        return std::string(1, static_cast<char>('0' + (kind - 3)));
    return std::string();
}

// The caption table by kind: text ids, or the literal "." for 0.
constexpr int Dot = 0;
constexpr std::array<std::array<int, 2>, TMenuOverlay::ItemCount> CaptionIds{{
    {int(TTextId::MenuOpen), int(TTextId::MenuOpen)},
    {int(TTextId::MenuBack), int(TTextId::MenuBack)},
    {int(TTextId::MenuPlayAll), int(TTextId::MenuPlayAll)},
    {int(TTextId::MenuSearch), int(TTextId::MenuSearch)},
    {int(TTextId::MenuSort), int(TTextId::MenuSort)},
    {Dot, Dot},
    {int(TTextId::MenuHideInformation), int(TTextId::MenuShowInformation)},
    {Dot, Dot},
    {int(TTextId::MenuAddToList), int(TTextId::MenuAddToList)},
    {Dot, Dot},
    {Dot, Dot},
    {int(TTextId::MenuDelete), int(TTextId::MenuDelete)},
    {int(TTextId::MenuSettings), int(TTextId::MenuSettings)},
}};

struct TOverlayFontSpec {
    int32_t Key;
    int32_t Points;
    uint32_t Color;
    uint8_t Style;
    uint32_t GdiColor;
};
constexpr TOverlayFontSpec OverlayFontSpecs[] = {
    {17, 14, 0xFFFFFF, 0, 0x404040},
    {18, 14, 0x969696, 0, 0x000000},
    {19, 14, 0x616161, 0, 0x000000},
    {20, 12, 0xFFFFFF, Platform::Gdi::fsBold | Platform::Gdi::fsUnderline, 0x404040},
    {21, 12, 0xFFFFFF, Platform::Gdi::fsBold, 0x404040},
};

}  // namespace

// ------------------------------------------------------- TMenuOverlayEmptyItem

TMenuOverlayEmptyItem::TMenuOverlayEmptyItem(TKivObjects* objects) : TKivBitmap(objects) {
    SetTransparent(true);
    AsyncPaint = true;
    m_KeyBox = new TKivBitmap();
    m_KeyBox->SetAlign(AlignStart, AlignFill);
    m_KeyBox->SetWidth(68);
    m_KeyBox->SetColor(0x404040);
    m_KeyBox->SetParent(this);
    m_TextLabel = new TKivLabel();
    m_TextLabel->SetAlign(AlignFill, AlignFill);
    m_TextLabel->SetImageAlign(AlignStart, AlignCentre);
    m_TextLabel->SetColor(0);
    m_TextLabel->SetPaddingLeft(20);
    m_TextLabel->SetParent(this);
}

TMenuOverlayEmptyItem::~TMenuOverlayEmptyItem() {
    FreeParts();
}

void TMenuOverlayEmptyItem::BeforeDestruction() {
    TKivBitmap::BeforeDestruction();
    FreeParts();
}

void TMenuOverlayEmptyItem::FreeParts() {
    FreeAndNil(m_TextLabel);
    FreeAndNil(m_KeyBox);
}

// ------------------------------------------------------------ TMenuOverlayItem

TMenuOverlayItem::TMenuOverlayItem(TKivObjects* objects, uint8_t kind)
    : TMenuOverlayEmptyItem(objects), m_Kind(kind) {
    m_KeyLabel = new TKivLabel();
    m_KeyLabel->SetTransparent(true);
    m_KeyLabel->SetBounds(0, 0, 36, 18);
    m_KeyLabel->SetCaption(KeyCaption(kind));
    m_KeyLabel->SetAlign(AlignCentre, AlignFill);
    m_KeyLabel->SetImageAlign(AlignCentre, AlignCentre);
    m_KeyLabel->SetParent(KeyBox());
}

TMenuOverlayItem::~TMenuOverlayItem() {
    FreeKeyLabel();
}

void TMenuOverlayItem::BeforeDestruction() {
    // The key label goes first: it lives in the key box the base frees.
    FreeKeyLabel();
    TMenuOverlayEmptyItem::BeforeDestruction();
}

void TMenuOverlayItem::FreeKeyLabel() {
    FreeAndNil(m_KeyLabel);
}

void TMenuOverlayItem::SetSelected(bool value) {
    if (value == m_Selected)
        return;
    m_Selected = value;
    ApplyRowFonts();
}

std::string TMenuOverlayItem::GetCaption() const {
    return TextLabel() ? TextLabel()->Caption() : std::string();
}

void TMenuOverlayItem::SetCaption(const std::string& value) {
    if (!TextLabel())
        return;
    TextLabel()->SetCaption(value);
    InvalidateParent();
}

void TMenuOverlayItem::ApplyFonts(TKivFonts* value) {
    TMenuOverlayEmptyItem::ApplyFonts(value);
    ApplyRowFonts();
}

void TMenuOverlayItem::ApplyRowFonts() {
    TKivFonts* fonts = Fonts();
    if (!fonts || IsDestroying() || !TextLabel() || !m_KeyLabel)
        return;
    TextLabel()->SetFont(fonts->Font(m_Selected ? 19 : 18));
    int32_t keyFont = -1;
    if (m_Kind <= 1)
        keyFont = 21;
    else if (m_Kind == 2)
        keyFont = 20;
    else if (m_Kind <= 12)
        keyFont = 17;
    m_KeyLabel->SetFont(keyFont < 0 ? nullptr : fonts->Font(keyFont));
}

// ---------------------------------------------------------------- TMenuOverlay

TMenuOverlay::TMenuOverlay(TKivObjects* objects) : TKivDarkenBitmap(objects) {
    for (size_t kind = 0; kind < CaptionIds.size(); ++kind)
        for (size_t column = 0; column < 2; ++column) {
            const int id = CaptionIds[kind][column];
            m_Captions[kind][column] = id == Dot ? std::string(".") : GetString(id);
        }

    m_OverlayFonts = new TKivFonts();
    for (const TOverlayFontSpec& fontDef : OverlayFontSpecs) {
        // The set owns its fonts as their owner component.
        auto* font = new TKivFont(m_OverlayFonts);
        font->GdiFont().SetName("Arial");
        font->GdiFont().SetHeight(FontHeightOfPoints(fontDef.Points));
        font->GdiFont().SetColor(fontDef.Color);
        font->GdiFont().SetStyle(fontDef.Style);
        font->GdiColor = fontDef.GdiColor;
        m_OverlayFonts->SetFont(fontDef.Key, font);
    }

    SetTransparent(true);
    SetBuffered(true);

    m_TopItem = new TMenuOverlayEmptyItem();
    m_TopItem->SetAlign(AlignFill, AlignStart);
    m_TopItem->SetParent(this);
    m_BottomItem = new TMenuOverlayEmptyItem();
    m_BottomItem->SetAlign(AlignFill, AlignEnd);
    m_BottomItem->SetParent(this);
    m_Panel = new TKivBitmap();
    m_Panel->SetTransparent(true);
    m_Panel->SetAlign(AlignFill, AlignCentre);
    m_Panel->SetParent(this);

    for (size_t kind = 0; kind < m_Items.size(); ++kind) {
        auto* item = new TMenuOverlayItem(nullptr, static_cast<uint8_t>(kind));
        m_Items[kind] = item;
        item->SetAlign(AlignFill, AlignStart);
        item->SetFonts(m_OverlayFonts);
        item->SetCaption(".");
        item->SetSelected(kind == 4);
        item->SetParent(m_Panel);
    }
    // The remote's keys read 1 to 9, then 0.
    m_Items[3]->PlaceAbove(m_Items[12]);
}

TMenuOverlay::~TMenuOverlay() {
    FreeParts();
}

void TMenuOverlay::BeforeDestruction() {
    TKivDarkenBitmap::BeforeDestruction();
    FreeParts();
}

void TMenuOverlay::FreeParts() {
    for (TMenuOverlayItem*& item : m_Items) FreeAndNil(item);
    FreeAndNil(m_Panel);
    FreeAndNil(m_BottomItem);
    FreeAndNil(m_TopItem);
    FreeAndNil(m_OverlayFonts);
}

void TMenuOverlay::SetOpacity(uint8_t value) {
    if (value == m_Opacity)
        return;
    m_Opacity = value;
    Invalidate();
}

std::string TMenuOverlay::GetItemCaption(int32_t index, int32_t column) const {
    if (index < 0 || index >= ItemCount || column < 0 || column > 1)
        return std::string();
    return m_Captions[size_t(index)][size_t(column)];
}

TMenuOverlayItem* TMenuOverlay::GetItem(int32_t index) const {
    if (index < 0 || index >= ItemCount)
        return nullptr;
    return m_Items[size_t(index)];
}

int TMenuOverlay::AccelerateOpacity(int64_t elapsed, int64_t duration, int distance) const {
    return KivAccelerate(elapsed, duration, distance);
}

void TMenuOverlay::AnimateOpacity(uint8_t from, uint8_t to, int32_t duration) {
    if (duration <= 0 || from == to) {
        SetOpacity(to);
        return;
    }
    Platform::TClock& clock = Platform::Clock();
    const uint64_t start = clock.Ticks();
    uint64_t now = start;
    const int distance = int(to) - int(from);
    for (;;) {
        // A clock that went backwards counts as the end, never as a fresh start.
        const int64_t elapsed = now >= start ? int64_t(now - start) : int64_t(duration);
        SetOpacity(static_cast<uint8_t>(from + AccelerateOpacity(elapsed, duration, distance)));
        Repaint();
        if (m_Opacity == to || elapsed >= duration)
            break;
        clock.Sleep(10);
        now = clock.Ticks();
    }
    if (m_Opacity != to) {
        SetOpacity(to);
        Repaint();
    }
}

void TMenuOverlay::DrawTo(TKivBitmap* target, const TRect& destRect, const TRect& srcRect,
                          const TRect& clipRect) {
    if (m_Opacity == 255 || PixelFormat() == pfDevice || PixelFormat() != target->PixelFormat() ||
        !Routines()) {
        TKivDarkenBitmap::DrawTo(target, destRect, srcRect, clipRect);
        return;
    }
    const TKivBitmapData& src = GetImageData();
    const TKivBitmapData& dst = target->GetWritableImageData();
    Routines()->BlendCopy(&dst, &src, destRect.Left, destRect.Top, destRect.Width(), destRect.Height(),
                          srcRect.Left, srcRect.Top, m_Opacity);
}

void TMenuOverlay::DoBoundsChanged(bool moved, bool resized) {
    TKivDarkenBitmap::DoBoundsChanged(moved, resized);
    if (!m_Panel || !m_TopItem || !m_BottomItem)
        return;  // still being built
    int32_t visible = 0;
    for (TMenuOverlayItem* item : m_Items)
        if (item && item->Visible())
            ++visible;
    if (visible == 0)
        return;
    const int32_t rowHeight = Height() / visible;
    if (!resized || rowHeight <= 0)
        return;
    m_Panel->SetHeight(rowHeight * visible);
    for (TMenuOverlayItem* item : m_Items)
        if (item && item->Visible())
            item->SetHeight(rowHeight);
    const int32_t rest = Height() - m_Panel->Height();
    m_TopItem->SetHeight(rest / 2);
    m_BottomItem->SetHeight(rest - m_TopItem->Height());
}

void TMenuOverlay::SetParent(TKivBitmap* value) {
    TKivBitmap* old = GetParent();
    if (value == old) {
        TKivDarkenBitmap::SetParent(value);
        return;
    }
    if (old) {
        old->SetBuffered(false);
        old->SetSizeMode(smIndependent);
        old->SetImageSize(0, 0);
        for (int32_t i = 0; i < old->ChildCount(); ++i) old->Children(i)->AsyncPaint = true;
    }
    TKivDarkenBitmap::SetParent(value);
    if (value) {
        value->SetBuffered(true);
        for (int32_t i = 0; i < value->ChildCount(); ++i) value->Children(i)->AsyncPaint = false;
    }
}
