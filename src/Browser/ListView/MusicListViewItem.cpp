#include "Browser/ListView/MusicListViewItem.h"

#include <algorithm>

#include "Browser/ListView/MusicListViewDrag.h"

namespace {
constexpr uint8_t AlignStart = 1, AlignFill = 4;
}

TMusicListViewItem::TMusicListViewItem(TKivObjects* objects, TMusicListView* listView)
    : TDisplayListViewItem(objects), m_ListView(listView) {
    SetParentColor(false);
    SetParentColors(false);
    SetParentFonts(false);
    SetParentFont(false);
    SetParentBitmaps(false);
    SetTransparent(true);
    SetImageAlign(0, 0);
    SetAlign(AlignFill, AlignStart);
    if (m_ListView) {
        OnMouseWheel = TKivMouseWheelEvent::Bind(m_ListView, &TMusicListView::MouseWheel);
        SetHeight(m_ListView->GetItemHeight());
        SetListActive(m_ListView->IsFocused());
    }
}

TMusicListViewItem::~TMusicListViewItem() {
    if (!m_Destroying)
        BeforeDestruction();
}

void TMusicListViewItem::BeforeDestruction() {
    if (m_Destroying)
        return;
    TObject::Free(m_GapSteps);
    m_GapSteps = nullptr;
    if (m_ListView) {
        if (m_ListView->RenameItem() == this)
            m_ListView->EndRename();
        m_ListView->UnmarkItem(this);
        m_ListView->ForgetItem(this);
    }
    SetOpen(false);
    m_Destroying = true;
    SetParent(nullptr);
    Collapse();
    TObject::Free(m_NumberBitmap);
    m_NumberBitmap = nullptr;
    if (m_ListView)
        m_ListView->ForgetItem(this);
    TDisplayListViewItem::BeforeDestruction();
}

uint8_t TMusicListViewItem::EffectiveState() const {
    uint8_t state = m_Flags;
    if (m_Pressed)
        state |= lfActive;
    if (InvertActive)
        state ^= lfActive;
    if (m_Dimmed)
        state &= static_cast<uint8_t>(~(lfHovered | lfActive));
    return state & 0x1F;
}

int32_t TMusicListViewItem::GetProgressThickness() const {
    return m_ListView && m_ListView->Present() ? 2 : 1;
}

bool TMusicListViewItem::HasOpenContent() const {
    return m_Open;
}

void TMusicListViewItem::InvalidateState() {
    if (m_Destroying)
        return;
    m_StateDirty = true;
    Invalidate();
}

void TMusicListViewItem::SetFlagBit(uint8_t bit, bool value) {
    const uint8_t flags = value ? uint8_t(m_Flags | bit) : uint8_t(m_Flags & ~bit);
    if (flags == m_Flags)
        return;
    m_Flags = flags;
    InvalidateState();
}

void TMusicListViewItem::SetCaption(const std::string& value) {
    if (value == m_Caption)
        return;
    m_Caption = value;
    InvalidateState();
}

void TMusicListViewItem::SetKind(uint8_t value) {
    if (value == m_Kind || value > 5)
        return;
    m_Kind = value;
    InvalidateState();
}

bool TMusicListViewItem::HasPicture() const {
    if (!m_HasPictureFlag)
        return false;
    if (m_ListView && m_ListView->InsertGapsEnabled) {
        // A row outside the tree still belongs to the list's window.
        const TKivBitmapHost* host = GetControl() ? GetControl() : m_ListView->GetControl();
        if (host && dynamic_cast<const TMusicListViewDrag*>(host->GetDragSource()) != nullptr)
            return false;
    }
    return true;
}

void TMusicListViewItem::SetListActive(bool value) {
    if (IsListActive() == value)
        return;
    SetFlagBit(lfListActive, value);
    for (int32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->SetListActive(value);
}
void TMusicListViewItem::SetAlternate(bool value) {
    SetFlagBit(lfAlternate, value);
}
void TMusicListViewItem::SetHovered(bool value) {
    SetFlagBit(lfHovered, value);
}

void TMusicListViewItem::SetMarked(bool value) {
    SetFlagBit(lfMarked, value);
    if (!m_ListView)
        return;
    auto& marked = m_ListView->MarkedItems;
    auto it = std::find(marked.begin(), marked.end(), this);
    if (value && it == marked.end())
        marked.push_back(this);
    else if (!value && it != marked.end())
        marked.erase(it);
}

template <class T>
static bool Store(T& field, T value) {
    if (field == value)
        return false;
    field = value;
    return true;
}

void TMusicListViewItem::SetEmpty(bool value) {
    if (Store(m_Empty, value))
        InvalidateState();
}
void TMusicListViewItem::SetNumber(int32_t value) {
    if (Store(m_Number, value))
        InvalidateState();
}
void TMusicListViewItem::SetDimmed(bool value) {
    if (!Store(m_Dimmed, value))
        return;
    InvalidateState();
    if (m_Kind != 0)
        for (int32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->SetDimmed(value);
}
void TMusicListViewItem::SetShaded(bool value) {
    if (Store(m_Shaded, value))
        InvalidateState();
}
void TMusicListViewItem::SetMarkerShown(bool value) {
    if (Store(m_MarkerShown, value))
        Invalidate();
}
void TMusicListViewItem::SetPressed(bool value) {
    if (Store(m_Pressed, value))
        InvalidateState();
}

void TMusicListViewItem::SetActive(bool value) {
    if (value) {
        if (m_ListView) {
            TMusicListViewItem*& slot =
                m_Kind != 0 ? m_ListView->ActiveGroupItem : m_ListView->ActiveFileItem;
            TMusicListViewItem* previous = slot;
            slot = this;
            if (previous && previous != this)
                previous->SetActive(false);
            if (OnItemActivated)
                OnItemActivated(m_ListView->ContentDbId.ViewId);
        }
        SetFlagBit(lfActive, true);
        return;
    }
    if (m_ListView) {
        TMusicListViewItem* file = m_ListView->ActiveFileItem;
        const bool fileEntry = file && file->DbId().IsFileOfKind();
        if (m_Kind != 0 && !fileEntry) {
            if (m_ListView->ActiveGroupItem == this) {
                m_ListView->ActiveGroupItem = nullptr;
                if (file && file != this)
                    file->SetActive(false);
            }
        } else if (m_ListView->ActiveFileItem == this) {
            m_ListView->ActiveFileItem = nullptr;
        }
    }
    SetFlagBit(lfActive, false);
}

void TMusicListViewItem::SetOpen(bool value) {
    if (!Store(m_Open, value))
        return;
    if (!value) {
        SetPlayProgress(0);
        if (m_Kind != 0 && m_ListView)
            std::erase(m_ListView->OpenItems, this);
    } else if (m_Kind != 0 && m_ListView) {
        auto& open = m_ListView->OpenItems;
        if (std::find(open.begin(), open.end(), this) == open.end())
            open.push_back(this);
    }
    Invalidate();
}

int32_t TMusicListViewItem::ProgressWidth() const {
    if (!m_ListView)
        return 0;
    const int32_t x0 = m_ListView->FlapWidth() + m_ListView->NumberWidth();
    return std::max(0, m_ListView->ScrollBar()->Left() - 2 - x0);
}

int32_t TMusicListViewItem::FilledWidth(int32_t value, int32_t width) {
    // Round half up: ties move the bar one pixel further.
    return static_cast<int32_t>((int64_t(value) * width * 2 + 1000) / 2000);
}

void TMusicListViewItem::SetProgress(uint16_t value) {
    value = std::min(value, MaxProgress);
    if (value == m_Progress)
        return;
    const int32_t w = ProgressWidth();
    const bool changed = FilledWidth(m_Progress, w) != FilledWidth(value, w);
    m_Progress = value;
    if (changed)
        Invalidate();
}

void TMusicListViewItem::SetPlayProgress(uint16_t value) {
    value = std::min(value, MaxProgress);
    if (value == m_PlayProgress)
        return;
    const int32_t w = ProgressWidth();
    const bool changed = FilledWidth(m_PlayProgress, w) != FilledWidth(value, w);
    m_PlayProgress = value;
    if (changed)
        Invalidate();
}

void TMusicListViewItem::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TMusicListViewItem*>(source);
    if (!other)
        return;
    SetKind(other->Kind());
    SetCaption(other->GetCaption());
    m_DbId = other->DbId();
    m_Flags = other->m_Flags;
    m_Open = other->m_Open;
    m_Dimmed = other->m_Dimmed;
    m_Shaded = other->m_Shaded;
    m_MarkerShown = other->m_MarkerShown;
    m_Empty = other->m_Empty;
    if (IsActive())
        m_Progress = other->m_Progress;
    if (m_Open)
        m_PlayProgress = other->m_PlayProgress;
    InvalidateState();
}

void TMusicListViewItem::DoBoundsChanged(bool moved, bool resized) {
    TDisplayListViewItem::DoBoundsChanged(moved, resized);
    if (resized)
        InvalidateState();
}
