// TKivBitmap: life cycle, tree and inherited look.

#include "Graphics/KivBitmap.h"

#include <algorithm>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"

TKivBitmap::TKivBitmap(TKivObjects* objects) : TKivPersistent(objects) {
    AdoptStockStorage();
}

TKivBitmap::~TKivBitmap() {
    // A node freed without BeforeDestruction (a plain delete) still leaves the
    // tree, so no parent, child or host keeps a dangling pointer.
    if (!m_DestroyChecked) {
        try {
            ++m_AlignLock;
            DetachAll();
        } catch (...) {
            // Nothing can be reported from a destructor; the detach of the
            // pointers below still happens.
        }
        for (int32_t i = m_ChildCount - 1; i >= 0; --i)
            if (m_Children[size_t(i)])
                m_Children[size_t(i)]->m_Parent = nullptr;
        if (m_Parent) {
            auto& siblings = m_Parent->m_Children;
            for (int32_t i = 0; i < m_Parent->m_ChildCount; ++i)
                if (siblings[size_t(i)] == this) {
                    siblings.erase(siblings.begin() + i);
                    siblings.push_back(nullptr);
                    --m_Parent->m_ChildCount;
                    break;
                }
        }
        if (m_Control) {
            m_Control->RemoveCallbacks(this);
            if (m_Control->GetBitmap() == this)
                m_Control->ClearBitmap();
        }
        StopObserving();
    }
    ReleaseStorage();
}

void TKivBitmap::Fatal(const std::string& text) const {
    throw EKivFatal(ClassName() + "." + text);
}

void TKivBitmap::BeforeDestruction() {
    if (!m_DestroyChecked) {
        if (!IsDestroying()) {
            ++m_AlignLock;
            m_SizeMode = smIndependent;
            // The wheel and drag events stay: a drag may end while the node goes.
            OnMove.Clear();
            OnResize.Clear();
            OnImageChange.Clear();
            OnNotify.Clear();
            OnClick.Clear();
            OnDblClick.Clear();
            OnMouseDown.Clear();
            OnMouseUp.Clear();
            OnMouseMove.Clear();
            OnCapture.Clear();
            OnCaptureRelease.Clear();
            OnMouseInside.Clear();
            OnMouseOutside.Clear();
            OnKeyDown.Clear();
            OnKeyUp.Clear();
            OnKeyPress.Clear();
            OnEnter.Clear();
            OnExit.Clear();
            TKivPersistent::BeforeDestruction();
            if (m_Control && m_Control->GetDragSource() == this)
                m_Control->SetDragSource(nullptr, 0, 0);
        }
        DetachAll();
        RunDestroyChecks();
        m_DestroyChecked = true;
    }
}

void TKivBitmap::DetachAll() {
    while (m_ChildCount > 0) {
        const int32_t before = m_ChildCount;
        m_Children[size_t(m_ChildCount - 1)]->SetParent(nullptr);
        // A child that refuses to leave is reported by the checks below.
        if (m_ChildCount >= before)
            break;
    }
    SetColors(nullptr);
    SetFonts(nullptr);
    SetBitmaps(nullptr);
    SetFont(nullptr);
    SetParent(nullptr);
    if (m_Control && m_Control->GetBitmap() == this)
        m_Control->ClearBitmap();
    // A root leaves its window here; its posted repaint dies with it.
    SetControl(nullptr);
}

void TKivBitmap::RunDestroyChecks() {
    // The class name is looked up only for a failure: demangling it for every
    // node made freeing a long list mostly name lookups.
    auto fail = [this](const char* what, bool named) {
        const std::string name = ClassName();
        throw EKivFatal(named ? Format(what, {name, name}) : Format(what, {name}));
    };
    if (m_ChildCount > 0)
        throw EKivFatal(Format("%s.Destroy: Failed to detach %d children", {ClassName(), m_ChildCount}));
    if (m_ChildrenLock > 0)
        fail("%s.Destroy: Children locked", false);
    if (m_Font || m_ObservedFont)
        fail("%s.Destroy: Failed to detach %s.Font", true);
    if (m_Fonts || m_ObservedFonts)
        fail("%s.Destroy: Failed to detach %s.Fonts", true);
    if (m_Bitmaps || m_ObservedBitmaps)
        fail("%s.Destroy: Failed to detach %s.Bitmaps", true);
    if (m_Colors || m_ObservedColors)
        fail("%s.Destroy: Failed to detach %s.Colors", true);
    if (m_Control)
        fail("%s.Destroy: Failed to detach Control", false);
    if (m_Parent)
        fail("%s.Destroy: Failed to detach Parent", false);
}

// ---- tree ----

TKivBitmap* TKivBitmap::Children(int32_t index) const {
    if (index < 0 || index >= m_ChildCount)
        throw EKivFatal(Format("%s.Children[%d]: Index of out bounds", {ClassName(), index}));
    return m_Children[size_t(index)];
}

int32_t TKivBitmap::IndexOfChild(const TKivBitmap* child) const {
    if (!child || m_ChildCount == 0)
        return -1;
    // The last child is the most likely one (just added, on top).
    if (m_Children[size_t(m_ChildCount - 1)] == child)
        return m_ChildCount - 1;
    for (int32_t i = 0; i < m_ChildCount; ++i)
        if (m_Children[size_t(i)] == child)
            return i;
    return -1;
}

TKivBitmap* TKivBitmap::GetRoot() {
    TKivBitmap* node = this;
    while (node->m_Parent) node = node->m_Parent;
    return node;
}

void TKivBitmap::SetParent(TKivBitmap* value) {
    if (value == m_Parent)
        return;
    for (TKivBitmap* p = value; p; p = p->m_Parent)
        if (p == this)
            Fatal("SetParent: Parent can not be a child or self");
    if (m_Parent && m_Parent->m_ChildrenLock > 0)
        throw EKivFatal(m_Parent->ClassName() + ".RemoveChild: Children locked");
    if (value && value->m_ChildrenLock > 0)
        throw EKivFatal(value->ClassName() + ".AddChild: Children locked");

    const bool parentPixelFormat = m_ParentPixelFormat, parentColor = m_ParentColor,
               parentCursor = m_ParentCursor, parentFont = m_ParentFont, parentColors = m_ParentColors,
               parentFonts = m_ParentFonts, parentBitmaps = m_ParentBitmaps,
               trackParentBounds = m_TrackParentBounds;
    SetParentPixelFormat(false);
    SetParentColor(false);
    SetParentCursor(false);
    SetParentFont(false);
    SetParentColors(false);
    SetParentFonts(false);
    SetParentBitmaps(false);
    // Switching tracking off here and on again below moves this node's own
    // tracking count and the counts of its subtree: the old ancestors lose
    // them, the new ones gain them.
    SetTrackParentBounds(false);
    const int32_t carried = m_TrackingCount;
    if (carried > 0)
        AddTrackingToAncestors(-carried);

    if (m_Parent) {
        m_Parent->RemoveChild(this);
    } else if (m_Control && m_Control->GetBitmap() == this) {
        m_Control->ClearBitmap();
    }
    m_Parent = value;
    if (value) {
        value->AddChild(this);
        if (value->m_Control != m_Control)
            SetControl(value->m_Control);
    } else {
        SetControl(nullptr);
    }

    if (carried > 0)
        AddTrackingToAncestors(carried);
    SetParentPixelFormat(parentPixelFormat);
    SetTrackParentBounds(trackParentBounds);
    SetParentCursor(parentCursor);
    SetParentColor(parentColor);
    SetParentFont(parentFont);
    SetParentColors(parentColors);
    SetParentFonts(parentFonts);
    SetParentBitmaps(parentBitmaps);
    ObserveLook();
}

void TKivBitmap::AddChild(TKivBitmap* child) {
    if (m_ChildrenLock > 0)
        Fatal("AddChild: Children locked");
    if (m_ChildCount == static_cast<int32_t>(m_Children.size())) {
        size_t capacity = m_Children.size();
        size_t grown = capacity == 0 ? 1 : capacity < 8192 ? capacity * 2 : capacity + 8192;
        m_Children.resize(grown, nullptr);
    }
    m_Children[size_t(m_ChildCount++)] = child;
    {
        TAreaHold hold(this);
        ChildChanged(child);
    }
    if (child->m_Visible)
        ReportChildArea(child->GetBoundsRect(), m_Buffered ? TAreaMark::FromThisNode : TAreaMark::FromParent);
    if (m_Buffered)
        Invalidate();
    else
        MarkParent();
}

void TKivBitmap::RemoveChild(TKivBitmap* child) {
    if (m_ChildrenLock > 0)
        Fatal("RemoveChild: Children locked");
    int32_t index = IndexOfChild(child);
    if (index < 0)
        return;
    // Only the used part moves: the spare slots past it are all nil already,
    // and shifting them too made removing the last child cost the whole array.
    std::move(m_Children.begin() + index + 1, m_Children.begin() + m_ChildCount, m_Children.begin() + index);
    m_Children[size_t(--m_ChildCount)] = nullptr;
    if (!IsDestroying() && m_Children.size() >= size_t(m_ChildCount) * 2) {
        m_Children.resize(size_t(m_ChildCount));
        m_Children.shrink_to_fit();
    }
    if (child->m_Visible) {
        auto takesSpace = [](uint8_t code) { return code == 1 || code == 3 || code == 8 || code == 10; };
        if (takesSpace(child->m_HorzAlign) || takesSpace(child->m_VertAlign))
            AlignChildren();
        ReportChildArea(child->GetBoundsRect(), m_Buffered ? TAreaMark::FromThisNode : TAreaMark::FromParent);
        if (m_Buffered)
            Invalidate();
        else
            MarkParent();
    }
}

void TKivBitmap::MoveInParent(int32_t newIndex) {
    TKivBitmap* parent = m_Parent;
    if (!parent)
        return;
    if (parent->m_ChildrenLock > 0)
        throw EKivFatal(parent->ClassName() + ".Children: Children locked");
    const int32_t index = parent->IndexOfChild(this);
    // Only the entries between the old and the new place move; the spare
    // slots past the used part stay untouched.
    newIndex = std::clamp(newIndex > index ? newIndex - 1 : newIndex, 0, parent->m_ChildCount - 1);
    auto first = parent->m_Children.begin();
    if (newIndex < index)
        std::rotate(first + newIndex, first + index, first + index + 1);
    else if (newIndex > index)
        std::rotate(first + index, first + index + 1, first + newIndex + 1);
    if (m_Visible)
        ReportOwnArea();
    parent->InvalidateChildren();
    parent->AlignChildren();
}

void TKivBitmap::BringToFront() {
    if (m_Parent)
        MoveInParent(m_Parent->m_ChildCount);
}

void TKivBitmap::SendToBack() {
    if (m_Parent)
        MoveInParent(0);
}

void TKivBitmap::PlaceAbove(TKivBitmap* sibling) {
    if (!m_Parent || !sibling || !sibling->m_Parent || sibling == this)
        return;
    if (sibling->m_Parent != m_Parent)
        SetParent(sibling->m_Parent);
    int32_t at = m_Parent->IndexOfChild(sibling);
    if (m_Parent->IndexOfChild(this) == at + 1)
        return;
    MoveInParent(at + 1);
}

void TKivBitmap::PlaceBelow(TKivBitmap* sibling) {
    if (!m_Parent || !sibling || !sibling->m_Parent || sibling == this)
        return;
    if (sibling->m_Parent != m_Parent)
        SetParent(sibling->m_Parent);
    int32_t at = m_Parent->IndexOfChild(sibling);
    if (m_Parent->IndexOfChild(this) == at - 1)
        return;
    MoveInParent(at);
}

void TKivBitmap::SetControl(TKivBitmapHost* value) {
    if (value == m_Control)
        return;
    if (TKivBitmapHost* old = m_Control) {
        if (old->GetCaptured() == this)
            old->SetCaptured(nullptr);
        if (old->GetMouseInside() == this)
            old->SetMouseInside(nullptr);
        if (old->GetFocused() == this)
            old->SetFocusedNode(nullptr);
        if (old->GetDragSource() == this)
            old->SetDragSource(nullptr, 0, 0);
        if (old->GetBitmap() == this)
            old->ClearBitmap();
        // A repaint posted to the old window would run on a node it no longer
        // hosts (or one already gone).
        old->RemoveCallbacks(this);
        m_PaintPending = false;
    }
    m_Control = value;
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_Control != value)
            child->SetControl(value);
    }
}

// ---- inherited look ----

void TKivBitmap::SetFont(TKivFont* value) {
    m_ParentFont = false;
    if (value != m_Font)
        ApplyFont(value);
    ObserveLook();
}

void TKivBitmap::SetFonts(TKivFonts* value) {
    m_ParentFonts = false;
    if (value != m_Fonts)
        ApplyFonts(value);
    ObserveLook();
}

void TKivBitmap::SetColors(TKivColors* value) {
    m_ParentColors = false;
    if (value != m_Colors)
        ApplyColors(value);
    ObserveLook();
}

void TKivBitmap::SetBitmaps(TKivBitmaps* value) {
    m_ParentBitmaps = false;
    if (value != m_Bitmaps)
        ApplyBitmaps(value);
    ObserveLook();
}

namespace {

// Moves one observer pair from the list of what was followed to the list of value.
template <class T>
void Follow(T*& followed, T* value, const TNotifyEvent& onChange, const TNotifyEvent& onDestroy) {
    if (value == followed)
        return;
    if (followed)
        followed->GetObservers().Remove(onChange, onDestroy);
    followed = value;
    if (value)
        value->GetObservers().Add(onChange, onDestroy);
}

}  // namespace

// A node follows what it holds, except what it holds because its parent holds
// the same and it inherits it: the topmost node of each such chain (one that
// chose the object itself, or a root that keeps what it last inherited) hears
// the change or the end and hands it down through the Apply operations. So
// every holder is reached, and a chain of inheriting nodes costs one entry in
// the object's list. Called after every change of a value, a Parent* flag or
// the parent.
void TKivBitmap::ObserveLook() {
    const TNotifyEvent onChange = TNotifyEvent::Bind(this, &TKivBitmap::ChangeObject);
    const TNotifyEvent onDestroy = TNotifyEvent::Bind(this, &TKivBitmap::DestroyObject);
    const TKivBitmap* parent = m_Parent;
    Follow(m_ObservedFont, m_ParentFont && parent && parent->m_Font == m_Font ? nullptr : m_Font, onChange,
           onDestroy);
    Follow(m_ObservedFonts, m_ParentFonts && parent && parent->m_Fonts == m_Fonts ? nullptr : m_Fonts,
           onChange, onDestroy);
    Follow(m_ObservedColors, m_ParentColors && parent && parent->m_Colors == m_Colors ? nullptr : m_Colors,
           onChange, onDestroy);
    Follow(m_ObservedBitmaps,
           m_ParentBitmaps && parent && parent->m_Bitmaps == m_Bitmaps ? nullptr : m_Bitmaps, onChange,
           onDestroy);
}

void TKivBitmap::StopObserving() {
    const TNotifyEvent onChange = TNotifyEvent::Bind(this, &TKivBitmap::ChangeObject);
    const TNotifyEvent onDestroy = TNotifyEvent::Bind(this, &TKivBitmap::DestroyObject);
    Follow<TKivFont>(m_ObservedFont, nullptr, onChange, onDestroy);
    Follow<TKivFonts>(m_ObservedFonts, nullptr, onChange, onDestroy);
    Follow<TKivColors>(m_ObservedColors, nullptr, onChange, onDestroy);
    Follow<TKivBitmaps>(m_ObservedBitmaps, nullptr, onChange, onDestroy);
}

void TKivBitmap::SetColor(uint32_t value) {
    m_ParentColor = false;
    if (value != m_Color)
        ApplyColor(value);
}

void TKivBitmap::SetCursor(int16_t value) {
    m_ParentCursor = false;
    if (value != m_Cursor)
        ApplyCursor(value);
}

void TKivBitmap::SetBitmapName(const std::string& value) {
    if (value != m_BitmapName)
        ApplyBitmapName(value);
}

void TKivBitmap::SetParentFont(bool value) {
    if (value == m_ParentFont)
        return;
    m_ParentFont = value;
    if (value && m_Parent && m_Parent->m_Font != m_Font)
        ApplyFont(m_Parent->m_Font);
    ObserveLook();
}

void TKivBitmap::SetParentFonts(bool value) {
    if (value == m_ParentFonts)
        return;
    m_ParentFonts = value;
    if (value && m_Parent && m_Parent->m_Fonts != m_Fonts)
        ApplyFonts(m_Parent->m_Fonts);
    ObserveLook();
}

void TKivBitmap::SetParentColors(bool value) {
    if (value == m_ParentColors)
        return;
    m_ParentColors = value;
    if (value && m_Parent && m_Parent->m_Colors != m_Colors)
        ApplyColors(m_Parent->m_Colors);
    ObserveLook();
}

void TKivBitmap::SetParentBitmaps(bool value) {
    if (value == m_ParentBitmaps)
        return;
    m_ParentBitmaps = value;
    if (value && m_Parent && m_Parent->m_Bitmaps != m_Bitmaps)
        ApplyBitmaps(m_Parent->m_Bitmaps);
    ObserveLook();
}

void TKivBitmap::SetParentColor(bool value) {
    if (value == m_ParentColor)
        return;
    m_ParentColor = value;
    if (value && m_Parent && m_Parent->m_Color != m_Color)
        ApplyColor(m_Parent->m_Color);
}

void TKivBitmap::SetParentCursor(bool value) {
    if (value == m_ParentCursor)
        return;
    m_ParentCursor = value;
    if (value && m_Parent && m_Parent->m_Cursor != m_Cursor)
        ApplyCursor(m_Parent->m_Cursor);
}

void TKivBitmap::SetParentPixelFormat(bool value) {
    if (value == m_ParentPixelFormat)
        return;
    m_ParentPixelFormat = value;
    if (value && m_Parent && m_Parent->PixelFormat() != PixelFormat())
        ChangeImageSize(ImageWidth(), ImageHeight(), m_Parent->PixelFormat());
}

void TKivBitmap::ApplyBitmapName(const std::string& value) {
    m_BitmapName = value;
    Change();
}

void TKivBitmap::ApplyFont(TKivFont* value) {
    m_Font = value;
    ObserveLook();
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_ParentFont && child->m_Font != value)
            child->ApplyFont(value);
    }
}

void TKivBitmap::ApplyColor(uint32_t value) {
    m_Color = value;
    {
        TChildrenLock lock(this);
        for (int32_t i = 0; i < m_ChildCount; ++i) {
            TKivBitmap* child = m_Children[size_t(i)];
            if (child->m_ParentColor && child->m_Color != value)
                child->ApplyColor(value);
        }
    }
    if (!m_Transparent)
        Invalidate();
}

void TKivBitmap::ApplyCursor(int16_t value) {
    m_Cursor = value;
    {
        TChildrenLock lock(this);
        for (int32_t i = 0; i < m_ChildCount; ++i) {
            TKivBitmap* child = m_Children[size_t(i)];
            if (child->m_ParentCursor && child->m_Cursor != value)
                child->ApplyCursor(value);
        }
    }
    if (m_Control && m_Control->GetMouseInside() == this)
        m_Control->SetWindowCursor(value);
}

void TKivBitmap::ApplyFonts(TKivFonts* value) {
    m_Fonts = value;
    ObserveLook();
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_ParentFonts)
            child->ApplyFonts(value);
    }
}

void TKivBitmap::ApplyColors(TKivColors* value) {
    m_Colors = value;
    ObserveLook();
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_ParentColors)
            child->ApplyColors(value);
    }
}

void TKivBitmap::ApplyBitmaps(TKivBitmaps* value) {
    m_Bitmaps = value;
    ObserveLook();
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_ParentBitmaps)
            child->ApplyBitmaps(value);
    }
}

TKivBitmap* TKivBitmap::FindBitmap() const {
    return m_Bitmaps && !m_BitmapName.empty() ? m_Bitmaps->Find(m_BitmapName) : nullptr;
}

void TKivBitmap::DestroyObject(TObject* object) {
    // The Apply operations stop following the object and hand nil down to
    // the nodes that inherit it.
    auto is = [object](const void* followed) {
        return object && static_cast<const void*>(object) == followed;
    };
    if (is(static_cast<TObject*>(m_ObservedColors)))
        ApplyColors(nullptr);
    else if (is(static_cast<TObject*>(m_ObservedFonts)))
        ApplyFonts(nullptr);
    else if (is(static_cast<TObject*>(m_ObservedBitmaps)))
        ApplyBitmaps(nullptr);
    else if (is(static_cast<TObject*>(m_ObservedFont)))
        ApplyFont(nullptr);
    else
        Fatal(
            Format("DestroyObject: Unknown object %s", {object ? object->ClassName() : std::string("nil")}));
}

// The font itself changed (glyphs, text background): ApplyFont with the same
// font reaches only this node, so the nodes inheriting it are walked here.
void TKivBitmap::FontChanged(TKivFont* font) {
    ApplyFont(font);
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_ParentFont && child->m_Font == font)
            child->FontChanged(font);
    }
}

void TKivBitmap::ChangeObject(TObject* object) {
    auto is = [object](const void* followed) {
        return object && static_cast<const void*>(object) == followed;
    };
    if (is(static_cast<TObject*>(m_ObservedColors)))
        ApplyColors(m_Colors);
    else if (is(static_cast<TObject*>(m_ObservedFonts)))
        ApplyFonts(m_Fonts);
    else if (is(static_cast<TObject*>(m_ObservedBitmaps)))
        ApplyBitmaps(m_Bitmaps);
    else if (is(static_cast<TObject*>(m_ObservedFont)))
        FontChanged(m_Font);
    else
        Fatal(Format("ChangeObject: Unknown object %s", {object ? object->ClassName() : std::string("nil")}));
}
