#include "Browser/Pages/ConfigView.h"

#include <algorithm>
#include <exception>

#include "Browser/Pages/ConfigRegistryEditor.h"
#include "Browser/Pages/ConfigViewAssets.h"
#include "Graphics/KivFonts.h"
#include "KivMediaCommunication/KivUtils.h"

namespace {

constexpr uint8_t AlignStart = 1, AlignCentre = 2, AlignFill = 4;

int32_t SumOfVisibleChildHeights(const TKivBitmap& panel) {
    int32_t height = 0;
    for (int32_t i = 0; i < panel.ChildCount(); ++i)
        if (panel.Children(i)->Visible())
            height += panel.Children(i)->Height();
    return height;
}

// The panel's height, with its alignment held so that the change does not
// lay the panel out again halfway.
void SetHeightHeld(TKivBitmap& panel, int32_t height) {
    panel.DisableAlign();
    panel.SetHeight(height);
    panel.EnableAlign();
}

}  // namespace

// ------------------------------------------------------------ TConfigViewPanel

TConfigViewPanel::TConfigViewPanel(TKivObjects* objects) : TKivBitmap(objects) {
    SetTransparent(true);
}

TConfigViewPanel::~TConfigViewPanel() {
    FreeItems();
}

void TConfigViewPanel::BeforeDestruction() {
    // Detaching the children empties the row list, so the rows are taken first.
    std::vector<TConfigViewItem*> rows = m_Items;
    TKivBitmap::BeforeDestruction();
    for (TConfigViewItem* row : rows) TObject::Free(row);
}

void TConfigViewPanel::FreeItems() {
    while (!m_Items.empty()) {
        TConfigViewItem* row = m_Items.back();
        TObject::Free(row);  // leaving the panel takes it out of the list
        if (!m_Items.empty() && m_Items.back() == row)
            m_Items.pop_back();
    }
}

TConfigViewItem* TConfigViewPanel::Items(int32_t index) const {
    return index >= 0 && index < ItemCount() ? m_Items[size_t(index)] : nullptr;
}

int32_t TConfigViewPanel::IndexOfItem(const TConfigViewItem* item) const {
    auto it = std::find(m_Items.begin(), m_Items.end(), item);
    return it == m_Items.end() ? -1 : static_cast<int32_t>(it - m_Items.begin());
}

void TConfigViewPanel::SetFocusedItem(TConfigViewItem* item) {
    if (m_FocusedItem)
        m_FocusedItem->SetItemFocused(false);
    m_FocusedItem = item;
    if (m_FocusedItem)
        m_FocusedItem->SetItemFocused(true);
}

void TConfigViewPanel::AddChild(TKivBitmap* child) {
    TKivBitmap::AddChild(child);
    if (auto* row = dynamic_cast<TConfigViewItem*>(child)) {
        m_Items.push_back(row);
        row->OnChange = TKivNotifyEvent::Bind(this, &TConfigViewPanel::ItemChanged);
        SetHeight(Height() + row->Height());
    }
}

void TConfigViewPanel::RemoveChild(TKivBitmap* child) {
    if (auto* row = dynamic_cast<TConfigViewItem*>(child)) {
        auto it = std::find(m_Items.begin(), m_Items.end(), row);
        if (it != m_Items.end()) {
            if (row == m_FocusedItem)
                SetFocusedItem(nullptr);
            m_Items.erase(it);
            row->OnChange = TKivNotifyEvent();
            if (!IsDestroying())
                SetHeight(Height() - row->Height());
        }
    }
    TKivBitmap::RemoveChild(child);
}

void TConfigViewPanel::ItemChanged(TObject* sender) {
    if (OnItemChange)
        OnItemChange(sender);
}

// ------------------------------------------------------ TConfigViewCenterPanel

TConfigViewCenterPanel::TConfigViewCenterPanel(TKivObjects* objects) : TKivBitmap(objects) {
    SetTransparent(true);
}

// ----------------------------------------------------------------- TConfigView

void TConfigView::TAssetsDeleter::operator()(TConfigViewAssets* assets) const {
    TObject::Free(assets);
}

TConfigView::TConfigView(TKivObjects* objects) : TPresentKivDarkenBitmap(objects) {
    m_Assets.reset(new TConfigViewAssets(nullptr));
    SetColor(0);
    SetBuffered(true);
    SetBitmaps(m_Assets->Bitmaps());
    SetFonts(m_Assets->Fonts());

    m_CenterPanel = new TConfigViewCenterPanel();
    m_CenterPanel->SetAlign(AlignFill, AlignCentre);
    m_CenterPanel->SetParent(this);

    m_CaptionLabel = new TKivLabel();
    m_CaptionLabel->SetAlign(AlignFill, AlignStart);
    m_CaptionLabel->SetImageAlign(AlignCentre, AlignCentre);
    m_CaptionLabel->SetAlignment(2);
    m_CaptionLabel->SetFont(m_Assets->Fonts()->Font(1));
    m_CaptionLabel->SetParent(m_CenterPanel);

    // The rows come in the derived constructor; the panel joins the centre
    // panel once they are all there (AfterConstruction).
    m_ItemPanel = new TConfigViewPanel();
    m_ItemPanel->SetAlign(AlignFill, AlignStart);
    m_ItemPanel->OnItemChange = TKivNotifyEvent::Bind(this, &TConfigView::ItemPanelChanged);
}

TConfigView::~TConfigView() {
    FreeParts();
}

void TConfigView::AfterConstruction() {
    m_ItemPanel->SetParent(m_CenterPanel);
    UpdatePanelHeight();
    UpdateCenterHeight();
    for (int32_t i = 0; i < m_ItemPanel->ItemCount(); ++i)
        if (m_ItemPanel->Items(i)->CanFocus()) {
            m_ItemPanel->SetFocusedItem(m_ItemPanel->Items(i));
            break;
        }
    LoadSettings();
    m_Loaded = true;
}

void TConfigView::BeforeDestruction() {
    if (m_Loaded && !m_Saved) {
        m_Saved = true;
        try {
            SaveSettings();
        } catch (const std::exception& e) {
            DWriteLn(this, std::string("SaveSettings: ") + e.what());
        } catch (...) {
            DWriteLn(this, "SaveSettings: unknown error");
        }
    }
    TPresentKivDarkenBitmap::BeforeDestruction();
    FreeParts();
}

void TConfigView::FreeParts() {
    FreeAndNil(m_ItemPanel);
    FreeAndNil(m_CaptionLabel);
    FreeAndNil(m_CenterPanel);
    // The nodes that used the assets are gone.
    m_Assets.reset();
}

TConfigViewItem* TConfigView::GetFocusedItem() const {
    return m_ItemPanel ? m_ItemPanel->FocusedItem() : nullptr;
}

void TConfigView::ItemPanelChanged(TObject* /*sender*/) {
    PanelChanged();
}

void TConfigView::SaveSettings() {
    std::unique_ptr<TConfigRegistryEditor> editor = CreateRegistryEditor();
    SaveItems(*editor);
}

bool TConfigView::CanSave(TConfigViewItem* /*item*/) {
    return true;
}

void TConfigView::SaveItems(TConfigRegistryEditor& editor) {
    for (int32_t i = 0; i < m_ItemPanel->ItemCount(); ++i) {
        auto* row = dynamic_cast<TConfigViewItemEx*>(m_ItemPanel->Items(i));
        if (!row || !CanSave(row))
            continue;
        try {
            row->SaveTo(editor);
        } catch (const std::exception& e) {
            DWriteLn(this, "SaveItems: value %d: %s", {row->ValueIndex, std::string(e.what())});
        }
    }
}

void TConfigView::LoadSettings() {
    std::unique_ptr<TConfigRegistryEditor> editor = CreateRegistryEditor();
    LoadItems(*editor);
}

void TConfigView::LoadItems(TConfigRegistryEditor& editor) {
    for (int32_t i = 0; i < m_ItemPanel->ChildCount(); ++i)
        if (auto* row = dynamic_cast<TConfigViewItemEx*>(m_ItemPanel->Children(i)))
            row->LoadFrom(editor);
}

void TConfigView::UpdateCenterHeight() {
    SetHeightHeld(*m_CenterPanel, SumOfVisibleChildHeights(*m_CenterPanel));
}

void TConfigView::UpdatePanelHeight() {
    SetHeightHeld(*m_ItemPanel, SumOfVisibleChildHeights(*m_ItemPanel));
}

void TConfigView::FocusNext() {
    FocusStep(1);
}

void TConfigView::FocusPrevious() {
    FocusStep(-1);
}

void TConfigView::FocusStep(int32_t direction) {
    TConfigViewItem* focused = GetFocusedItem();
    const int32_t count = m_ItemPanel->ItemCount();
    const int32_t start = m_ItemPanel->IndexOfItem(focused);
    if (!focused || start < 0)
        return;
    for (int32_t index = (start + direction + count) % count; index != start;
         index = (index + direction + count) % count) {
        TConfigViewItem* row = m_ItemPanel->Items(index);
        if (row->CanFocus()) {
            m_ItemPanel->SetFocusedItem(row);
            return;
        }
    }
}

void TConfigView::IncreaseValue() {
    StepValue(1);
}

void TConfigView::DecreaseValue() {
    StepValue(-1);
}

void TConfigView::StepValue(int32_t direction) {
    TConfigViewItem* focused = GetFocusedItem();
    if (auto* valueRow = dynamic_cast<TConfigViewValueItem*>(focused)) {
        // In 64 bits: a value set beyond the limits plus a step stays exact.
        int64_t value = int64_t(valueRow->Value()) + int64_t(direction) * valueRow->Step;
        if (value > valueRow->Max)
            value = valueRow->Max;
        if (value < valueRow->Min)
            value = valueRow->Min;
        valueRow->SetValue(static_cast<int32_t>(value));
    } else if (auto* okRow = dynamic_cast<TConfigViewOkCancelItem*>(focused)) {
        okRow->SetOk(!okRow->Ok());
    }
}
