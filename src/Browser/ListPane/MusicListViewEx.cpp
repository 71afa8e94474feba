#include "Browser/ListPane/MusicListViewEx.h"

#include <algorithm>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFonts.h"
#include "Platform/Text/TextUtils.h"

namespace {

constexpr uint8_t AlignStart = 1, AlignEnd = 3, AlignFill = 4;

// The grey endings in the order they are tried; the "G" is dropped.
constexpr std::array<const char*, 5> GreyEndings{"GN", "GNA", "GR", "GRA", "GD"};

bool EndsWithText(const std::string& name, const std::string& ending) {
    return name.size() >= ending.size() && AnsiSameText(name.substr(name.size() - ending.size()), ending);
}

uint32_t Darkened(uint32_t color, uint8_t darken) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= (((color >> shift) & 0xFF) * (255u - darken) / 255u) << shift;
    return out;
}

TKivBitmap* MakeLine(uint8_t horz, uint8_t vert, int32_t width, int32_t height, uint32_t color) {
    auto* line = new TKivBitmap();
    line->SetAlign(horz, vert);
    line->SetBounds(0, 0, width, height);
    line->SetColor(color);
    return line;
}

}  // namespace

TMusicListViewEx::TMusicListViewEx(TKivObjects* objects) : TPresentKivBitmap(objects) {
    SetTransparent(true);
    m_OwnFonts = new TKivFonts();
    m_OwnBitmaps = new TKivBitmaps();
    m_Separator = new TKivDarkenBitmap();
    m_Separator->SetAlign(AlignEnd, AlignFill);
    m_Separator->SetWidth(1);
    m_Separator->SetColor(SeparatorStartColor);
    m_Separator->SetParent(this);
}

TMusicListViewEx::~TMusicListViewEx() {
    FreeParts();
}

void TMusicListViewEx::BeforeDestruction() {
    FreeParts();
    TPresentKivBitmap::BeforeDestruction();
}

void TMusicListViewEx::FreeParts() {
    auto free = [](auto*& object) {
        auto* doomed = object;
        object = nullptr;
        TObject::Free(doomed);
    };
    if (m_List) {
        m_List->OnEnter = TKivNodeEvent();
        m_List->OnExit = TKivNodeEvent();
    }
    free(m_List);
    free(m_Footer);
    free(m_Header);
    free(m_RightLine);
    for (TKivBitmap*& line : m_FrameLines) free(line);
    free(m_Separator);
    // The parts are gone: nothing observes the own collections any more.
    free(m_OwnBitmaps);
    free(m_OwnFonts);
}

void TMusicListViewEx::CreateParts() {
    if (m_Header || m_List || m_Footer)
        return;
    TMusicListHeaderClass headerClass = GetHeaderClass();
    TMusicListViewClass listClass = GetListClass();
    TMusicListFooterClass footerClass = GetFooterClass();
    DisableAlign();
    m_Header = headerClass ? headerClass(nullptr) : nullptr;
    if (m_Header) {
        m_Header->SetAlign(AlignFill, AlignStart);
        m_Header->SetBuffered(true);
        m_Header->SetDarkenOnCopy(true);
        m_Header->SetFonts(m_OwnFonts);
        m_Header->SetBitmaps(m_OwnBitmaps);
        m_Header->OnMouseDown = TKivMouseButtonEvent::Bind(this, &TMusicListViewEx::PartMouseDown);
        m_Header->SetParent(this);
    }
    m_List = listClass ? listClass(nullptr) : nullptr;
    m_Footer = footerClass ? footerClass(nullptr) : nullptr;
    if (m_Footer) {
        m_Footer->SetAlign(AlignFill, AlignEnd);
        m_Footer->SetBuffered(true);
        m_Footer->SetDarkenOnCopy(true);
        m_Footer->SetFonts(m_OwnFonts);
        m_Footer->SetBitmaps(m_OwnBitmaps);
        m_Footer->OnMouseDown = TKivMouseButtonEvent::Bind(this, &TMusicListViewEx::PartMouseDown);
        m_Footer->SetParent(this);
    }
    if (m_List) {
        m_List->SetAlign(AlignFill, AlignFill);
        // A darkness fade over the panes copies the parts' buffers out dimmed
        // instead of composing them again at every frame.
        m_List->SetDarkenOnCopy(true);
        m_List->OnEnter = TKivNodeEvent::Bind(this, &TMusicListViewEx::ListFocusChanged);
        m_List->OnExit = TKivNodeEvent::Bind(this, &TMusicListViewEx::ListFocusChanged);
        m_List->OnGetColourListName =
            TMusicListView::TColourListNameEvent::Bind(this, &TMusicListViewEx::RelayColourListName);
        m_List->OnSkipEntryUnder =
            TMusicListView::TSkipEntryUnderEvent::Bind(this, &TMusicListViewEx::RelaySkipEntryUnder);
        m_List->OnSkipEntry = TMusicListView::TSkipEntryEvent::Bind(this, &TMusicListViewEx::RelaySkipEntry);
        m_List->SetParent(this);
    }
    EnableAlign();
    UpdateLayout(ListActive());
}

bool TMusicListViewEx::ListActive() const {
    return m_List && m_List->HasFocusOrEditing();
}

void TMusicListViewEx::PartMouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
    if (m_List)
        m_List->SetFocus();
}

void TMusicListViewEx::ListFocusChanged(TObject*, TKivBitmap*) {
    UpdateLayout(ListActive());
}

void TMusicListViewEx::RelayColourListName(int32_t index, std::string& name) {
    name.clear();
    if (OnGetColourListName)
        OnGetColourListName(index, name);
}

bool TMusicListViewEx::RelaySkipEntryUnder(const TDbId& entry, const TDbId& parent) {
    return OnSkipEntryUnder ? OnSkipEntryUnder(entry, parent) : false;
}

bool TMusicListViewEx::RelaySkipEntry(const TDbId& entry) {
    return OnSkipEntry ? OnSkipEntry(entry) : false;
}

void TMusicListViewEx::UpdateLayout(bool active) {
    if (IsDestroying() || !m_OwnFonts || !m_OwnBitmaps)
        return;
    TKivFonts* fonts = Fonts();
    TKivBitmaps* bitmaps = Bitmaps();
    m_OwnFonts->BeginUpdate();
    m_OwnBitmaps->BeginUpdate();
    try {
        m_OwnFonts->SetParent(fonts);
        m_OwnBitmaps->SetParent(bitmaps);
        m_OwnBitmaps->Clear();
        if (fonts) {
            for (size_t i = 0; i < FontKeys.size(); ++i)
                m_OwnFonts->SetFont(FontKeys[i], fonts->Font(active ? FontKeys[i] : InactiveFontKeys[i]));
            for (int32_t key : BackgroundFontKeys)
                if (TKivFont* font = m_OwnFonts->Font(key))
                    font->SetGdiColor(active ? 0 : InactiveColor);
        }
        if (!active && bitmaps) {
            for (int i = 0; i < bitmaps->Count(); ++i) {
                const std::string name = bitmaps->Names(i);
                for (const char* ending : GreyEndings) {
                    if (!EndsWithText(name, ending))
                        continue;
                    const size_t g = name.size() - std::char_traits<char>::length(ending);
                    m_OwnBitmaps->Add(name.substr(0, g) + name.substr(g + 1), bitmaps->Bitmaps(i));
                    break;
                }
            }
        }
    } catch (...) {
        m_OwnBitmaps->EndUpdate();
        m_OwnFonts->EndUpdate();
        throw;
    }
    m_OwnBitmaps->EndUpdate();
    m_OwnFonts->EndUpdate();
    SetColor(active ? 0 : InactiveColor);
    // The bar is drawn on the pane's colour, which just changed.
    if (m_Footer)
        m_Footer->CapacityBar()->Draw();
}

void TMusicListViewEx::ChangePresent(bool value) {
    TPresentKivBitmap::ChangePresent(value);
    DisableAlign();
    while (ChildCount() > 0) Children(ChildCount() - 1)->SetParent(nullptr);
    if (m_Header)
        m_Header->SetPresent(value);
    if (m_Footer)
        m_Footer->SetPresent(value);
    if (m_List)
        m_List->SetPresent(value);
    auto attach = [this](TKivBitmap* node) {
        if (node)
            node->SetParent(this);
    };
    m_Separator->SetWidth(value ? 2 : 1);
    attach(m_Separator);
    attach(m_Header);
    attach(m_Footer);
    if (value) {
        // The lines are made once and kept: a second presented layout reuses
        // them, so the list keeps its width.
        if (!m_FrameLines[0]) {
            const uint32_t colour = Colors() ? Colors()->Color(FrameColorKey) : 0;
            m_FrameLines[0] = MakeLine(AlignFill, AlignStart, 0, 2, colour);
            m_FrameLines[1] = MakeLine(AlignFill, AlignStart, 0, 1, 0);
            m_FrameLines[2] = MakeLine(AlignFill, AlignEnd, 0, 2, colour);
            m_FrameLines[3] = MakeLine(AlignFill, AlignEnd, 0, 1, 0);
            m_RightLine = MakeLine(AlignEnd, AlignFill, 1, 0, 0);
        }
        for (TKivBitmap* line : m_FrameLines) attach(line);
        attach(m_RightLine);
    }
    attach(m_List);
    EnableAlign();
    UpdateLayout(ListActive());
}

void TMusicListViewEx::ColorLines(uint32_t color) {
    m_Separator->SetColor(color);
    if (m_FrameLines[0])
        m_FrameLines[0]->SetColor(color);
    if (m_FrameLines[2])
        m_FrameLines[2]->SetColor(color);
}

void TMusicListViewEx::SetDarken(uint8_t value) {
    m_Darken = value;
    if (m_Header)
        m_Header->SetDarken(value);
    if (m_Footer)
        m_Footer->SetDarken(value);
    if (m_List)
        m_List->SetDarken(value);
    if (Colors())
        ColorLines(Darkened(Colors()->Color(FrameColorKey), value));
}

void TMusicListViewEx::ApplyColors(TKivColors* value) {
    TPresentKivBitmap::ApplyColors(value);
    if (value && m_Separator && !IsDestroying())
        ColorLines(value->Color(FrameColorKey));
}

void TMusicListViewEx::ApplyFonts(TKivFonts* value) {
    TPresentKivBitmap::ApplyFonts(value);
    if (value && !IsDestroying())
        UpdateLayout(ListActive());
}

void TMusicListViewEx::ApplyBitmaps(TKivBitmaps* value) {
    TPresentKivBitmap::ApplyBitmaps(value);
    if (value && !IsDestroying())
        UpdateLayout(ListActive());
}

void TMusicListViewEx::SetShown(bool value) {
    if (m_List)
        m_List->SetVisible(value);
    SetVisible(value);
}

void TMusicListViewEx::SetDisplayMode(uint8_t mode) {
    if (m_Header)
        m_Header->SetDisplayMode(mode);
    if (m_Footer)
        m_Footer->SetDisplayMode(mode);
}

void TMusicListViewEx::SetFlagA(uint8_t value) {
    if (m_Header)
        m_Header->SetFlagA(value);
    if (m_Footer)
        m_Footer->SetFlagA(value);
}

void TMusicListViewEx::SetFlagB(uint8_t value) {
    if (m_Footer)
        m_Footer->SetFlagB(value);
    if (m_Header)
        m_Header->SetFlagB(value);
}

uint8_t TMusicListViewEx::GetHeaderFlag() const {
    return m_Header ? m_Header->FlagA() : 0;
}

bool TMusicListViewEx::HasView(uint8_t view) const {
    if (!m_Header)
        return false;
    const auto& views = m_Header->Views();
    return m_Header->View() == view || std::find(views.begin(), views.end(), view) != views.end();
}
