// TMusicListViewItem: child rows, their container and the heights that make
// a row folded or expanded.

#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivException.h"
#include "Platform/Classes/Format.h"

namespace {

constexpr uint8_t AlignNone = 0, AlignStart = 1, AlignFill = 4;

// Holds back the container's resize event (which fits the row's height to
// its children) while the children change in bulk; restores what was there.
class TResizeDetached {
public:
    explicit TResizeDetached(TKivBitmap* container) : m_Container(container) {
        if (m_Container) {
            m_Saved = m_Container->OnResize;
            m_Container->OnResize = {};
        }
    }
    ~TResizeDetached() {
        if (m_Container)
            m_Container->OnResize = m_Saved;
    }
    TResizeDetached(const TResizeDetached&) = delete;
    TResizeDetached& operator=(const TResizeDetached&) = delete;
    // The container went while detached (its last child left).
    void Forget() { m_Container = nullptr; }

private:
    TKivBitmap* m_Container;
    TKivNotifyEvent m_Saved;
};

int32_t VisibleChildrenHeight(const TKivBitmap* container) {
    int32_t height = 0;
    for (int32_t i = 0; i < container->ChildCount(); ++i)
        if (container->Children(i)->Visible())
            height += container->Children(i)->Height();
    return height;
}

}  // namespace

void TMusicListViewItem::EnsureChildContainer() {
    if (m_ChildContainer)
        return;
    auto* container = new TDisplayListViewPanel();
    container->SetAlign(AlignFill, AlignNone);
    container->SetBounds(0, Height(), Width(), 0);
    container->OnResize = TKivNotifyEvent::Bind(this, &TMusicListViewItem::ChildResized);
    container->OnMouseDown = TKivMouseButtonEvent::Bind(this, &TMusicListViewItem::ContainerMouseDown);
    if (m_ListView)
        container->OnMouseWheel = TKivMouseWheelEvent::Bind(m_ListView, &TMusicListView::MouseWheel);
    container->SetParent(this);
    m_ChildContainer = container;
}

void TMusicListViewItem::ChildResized(TObject* /*sender*/) {
    FitHeightToChildren();
}

void TMusicListViewItem::ContainerMouseDown(TObject* /*sender*/, TMouseButton /*button*/,
                                            TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
    if (m_ListView)
        m_ListView->SetFocus();
}

TMusicListViewItem* TMusicListViewItem::AddChild() {
    EnsureChildContainer();
    TResizeDetached detached(m_ChildContainer);
    TMusicListViewItem* child = CreateChild();
    child->SetAlign(AlignFill, AlignStart);
    child->SetParent(m_ChildContainer);
    return child;
}

TMusicListViewItem* TMusicListViewItem::CreateChild() {
    auto* child = new TMusicListViewItem(nullptr, m_ListView);
    child->OnItemActivated = OnItemActivated;
    return child;
}

void TMusicListViewItem::RemoveChildItem(TMusicListViewItem* child) {
    if (!m_ChildContainer || !child || child->GetParent() != m_ChildContainer)
        return;
    TResizeDetached detached(m_ChildContainer);
    TObject::Free(child);
    if (m_ChildContainer->ChildCount() == 0) {
        detached.Forget();
        TDisplayListViewPanel* container = m_ChildContainer;
        m_ChildContainer = nullptr;
        TObject::Free(container);
    }
}

void TMusicListViewItem::Collapse() {
    if (m_ChildContainer) {
        BeginUpdate();
        while (m_ChildContainer && m_ChildContainer->ChildCount() > 0) RemoveChildItem(GetLastChild());
        EndUpdate();
    }
    if (m_Destroying)
        return;
    const int32_t h = m_ListView ? m_ListView->GetItemHeight() : Height();
    SetHeight(m_ListView && m_ListView->ParentRowItem == this ? 2 * h : h);
    Invalidate();
}

void TMusicListViewItem::BeginUpdate() {
    ++m_UpdateCount;
    EnsureChildContainer();
    m_ChildContainer->DisableAlign();
}

void TMusicListViewItem::EndUpdate() {
    if (m_UpdateCount == 0)
        return;
    --m_UpdateCount;
    if (m_ChildContainer) {
        TResizeDetached detached(m_ChildContainer);
        m_ChildContainer->EnableAlign();
    }
}

void TMusicListViewItem::RefitHeight() {
    if (m_ChildContainer)
        FitHeightToChildren();
}

void TMusicListViewItem::FitHeightToChildren() {
    if (m_ChildContainer && !m_Destroying)
        SetHeight(m_ChildContainer->Top() + m_ChildContainer->Height());
}

void TMusicListViewItem::SetItemHeight(int32_t value) {
    if (!m_ChildContainer) {
        SetHeight(value);
        return;
    }
    // Folded rows stay folded: a new row height must not open a group.
    const bool expanded = IsExpanded();
    {
        TResizeDetached detached(m_ChildContainer);
        m_ChildContainer->DisableAlign();
        m_ChildContainer->SetTop(value);
        for (int32_t i = 0; i < GetChildCount(); ++i) GetChild(i)->SetItemHeight(value);
        m_ChildContainer->EnableAlign();
        m_ChildContainer->SetHeight(VisibleChildrenHeight(m_ChildContainer));
    }
    if (expanded)
        FitHeightToChildren();
    else
        SetHeight(value);
}

void TMusicListViewItem::BeginResize() {
    if (m_ListView) {
        m_ListView->BeginItemUpdate();
        m_ListView->BeginLayout();
    }
}

void TMusicListViewItem::EndResize() {
    if (m_ListView) {
        m_ListView->EndItemUpdate(TMusicListView::NoAnchor);
        m_ListView->EndLayout();
    }
}

void TMusicListViewItem::BeginChildUpdate() {
    BeginResize();
}

void TMusicListViewItem::EndChildUpdate() {
    EndResize();
}

TMusicListViewItem* TMusicListViewItem::GetParentItem() const {
    const TKivBitmap* parent = GetParent();
    return parent ? dynamic_cast<TMusicListViewItem*>(parent->GetParent()) : nullptr;
}

int32_t TMusicListViewItem::GetChildCount() const {
    return m_ChildContainer ? m_ChildContainer->ChildCount() : 0;
}

TMusicListViewItem* TMusicListViewItem::GetChild(int32_t index) const {
    if (!m_ChildContainer)
        throw EKivFatal(Format("%s.Items[%d]: Index out of bounds", {ClassName(), index}));
    return static_cast<TMusicListViewItem*>(m_ChildContainer->Children(index));
}

TMusicListViewItem* TMusicListViewItem::GetLastChild() const {
    const int32_t count = GetChildCount();
    return count > 0 ? GetChild(count - 1) : nullptr;
}

bool TMusicListViewItem::IsChildListEmpty() const {
    return GetChildCount() == 0 || GetChild(0)->Empty();
}

int32_t TMusicListViewItem::IndexOfChild(const TMusicListViewItem* child) const {
    return m_ChildContainer ? m_ChildContainer->IndexOfChild(child) : -1;
}

int32_t TMusicListViewItem::IndexOfChildDbId(const TDbId& dbId) const {
    for (int32_t i = 0; i < GetChildCount(); ++i) {
        const TDbId& id = GetChild(i)->DbId();
        if (id.GroupId == dbId.GroupId && id.FileId == dbId.FileId)
            return i;
    }
    return -1;
}

int32_t TMusicListViewItem::RowTop() const {
    return m_ChildContainer ? m_ChildContainer->Top() : Height();
}

bool TMusicListViewItem::IsExpanded() const {
    return m_ChildContainer && Height() >= m_ChildContainer->Top() + m_ChildContainer->Height();
}
