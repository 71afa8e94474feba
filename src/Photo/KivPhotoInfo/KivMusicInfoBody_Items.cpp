// The rows of the info panels' body: TKivMusicInfoItem and the in-place
// editing of TKivMusicInfoEditItem (the rest of the unit is in
// KivMusicInfoBody.cpp and KivMusicInfoBody_TrackBar.cpp).

#include <algorithm>
#include <climits>

#include "Graphics/KivBitmaps.h"
#include "Graphics/KivButton.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "Graphics/KivTextEdit.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Photo/KivPhotoInfo/KivInfoAlign.h"
#include "Photo/KivPhotoInfo/KivMusicInfoBody.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

using namespace KivInfoAlign;
namespace W = Platform::Windowing;

namespace {

constexpr int32_t ValueFont = 16;
constexpr int32_t CaptionFont = 18;
// The editor's look: the framework's grey behind black text.
constexpr uint32_t EditorBackground = 0x969696;
constexpr const char* EditorFace = "Verdana";
constexpr int32_t EditorFontHeight = -13;

TKivBitmap* MakePart(TKivBitmap* node, TKivBitmap* parent, uint8_t horz, uint8_t vert) {
    node->SetIgnoreMouse(true);
    node->SetAlign(horz, vert);
    node->SetParent(parent);
    return node;
}

}  // namespace

// -------------------------------------------------------------------- row

TKivMusicInfoItem::TKivMusicInfoItem(TKivObjects* objects, TKivMusicInfoBodyClass* body)
    : TPresentKivBitmap(objects), m_Body(body) {
    SetColor(0);
    m_Spacer = MakePart(new TKivBitmap(), this, AlignStart, AlignFill);
    m_Spacer->SetBounds(0, 0, 0, RowHeight);
    m_Spacer->SetImageAlign(AlignCentre, AlignCentre);
    m_Spacer->SetMargins(0, 2, 3, 0);
    m_Icon = MakePart(new TKivBitmap(), this, AlignStart, AlignCentre);
    m_Icon->SetBounds(0, 0, 25, RowHeight);
    m_Icon->SetImageAlign(AlignCentre, AlignCentre);
    m_CaptionLabel = new TKivLabel();
    MakePart(m_CaptionLabel, this, AlignStart, AlignFill);
    m_CaptionLabel->SetBounds(0, 0, 70, RowHeight);
    m_CaptionLabel->SetImageAlign(AlignStart, AlignCentre);
    m_CaptionLabel->SetMargins(3, 0, 0, 2);
    m_EditMarkerNode = MakePart(new TKivBitmap(), this, AlignStart, AlignFill);
    m_EditMarkerNode->SetColor(0);
    m_EditMarkerNode->SetBounds(0, 0, 5, RowHeight);
    m_EditMarkerNode->SetImageAlign(AlignCentre, AlignCentre);
    m_EditMarkerNode->SetMargins(0, 2, 5, 0);
    // Only edit rows show the marker.
    m_EditMarkerNode->SetVisible(false);
    m_ValueLabel = new TKivLabel();
    MakePart(m_ValueLabel, this, AlignFill, AlignFill);
    m_ValueLabel->SetImageAlign(AlignStart, AlignCentre);
    m_ValueLabel->SetMargins(3, 0, 0, 2);
    m_ValueLabel->SetTextWidth(-1);
    m_ValueLabel->SetTextHeight(-1);
    m_ValueLabel->OnResize = TKivNotifyEvent::Bind(this, &TKivMusicInfoItem::ValueResized);
    ChangePresent(false);
}

TKivMusicInfoItem::~TKivMusicInfoItem() {
    FreeParts();
}

void TKivMusicInfoItem::BeforeDestruction() {
    TPresentKivBitmap::BeforeDestruction();
    FreeParts();
}

void TKivMusicInfoItem::FreeParts() {
    if (m_ValueLabel)
        m_ValueLabel->OnResize = {};
    FreeAndNil(m_ValueLabel);
    FreeAndNil(m_EditMarkerNode);
    FreeAndNil(m_CaptionLabel);
    FreeAndNil(m_Icon);
    FreeAndNil(m_Spacer);
}

void TKivMusicInfoItem::ValueResized(TObject*) {
    // Room for the text, short of the label's right edge.
    m_ValueLabel->SetTextWidth(m_ValueLabel->Width() - 5);
}

std::string TKivMusicInfoItem::GetValue() const {
    return m_ValueLabel ? m_ValueLabel->Caption() : std::string();
}

void TKivMusicInfoItem::SetKind(uint8_t value) {
    if (value != m_Kind)
        ApplyKind(value);
}

void TKivMusicInfoItem::SetValue(const std::string& value) {
    if (m_ValueLabel)
        m_ValueLabel->SetCaption(value);
}

void TKivMusicInfoItem::ApplyKind(uint8_t value) {
    m_Kind = value;
    // A body that is going can no longer name its kinds.
    if (!m_Body || m_Body->IsDestroying() || IsDestroying() || !m_Icon)
        return;
    if (TKivBitmap* icon = m_Body->GetKindIcon(value))
        m_Icon->ShareImage(icon);
    else
        m_Icon->SetImageSize(0, 0);
    m_CaptionLabel->SetCaption(AnsiUpperCase(m_Body->GetKindCaption(value)));
}

int32_t TKivMusicInfoItem::GetCaptionWidth() const {
    return m_CaptionLabel ? m_CaptionLabel->Width() : 0;
}

void TKivMusicInfoItem::SetCaptionWidth(int32_t value) {
    if (m_CaptionLabel)
        m_CaptionLabel->SetWidth(value);
}

void TKivMusicInfoItem::ApplyFonts(TKivFonts* value) {
    TPresentKivBitmap::ApplyFonts(value);
    if (!m_ValueLabel)
        return;
    m_ValueLabel->SetFont(value ? value->Font(ValueFont) : nullptr);
    m_CaptionLabel->SetFont(value ? value->Font(CaptionFont) : nullptr);
}

void TKivMusicInfoItem::ApplyBitmaps(TKivBitmaps* value) {
    TPresentKivBitmap::ApplyBitmaps(value);
    ApplyKind(m_Kind);
}

void TKivMusicInfoItem::ChangePresent(bool value) {
    TPresentKivBitmap::ChangePresent(value);
    if (!m_ValueLabel)
        return;
    m_ValueLabel->SetMarginLeft(value ? 10 : 3);
    m_CaptionLabel->SetVisible(!value);
    m_Spacer->SetVisible(!value);
    // Laid out anew for the new margin.
    m_ValueLabel->TextChanged();
}

// --------------------------------------------------------------- edit row

TKivMusicInfoEditItem::TKivMusicInfoEditItem(TKivObjects* objects, TKivMusicInfoBodyEditClass* body)
    : TKivMusicInfoItem(objects, body) {
    ChangePresent(false);
}

TKivMusicInfoEditItem::~TKivMusicInfoEditItem() {
    FreeEditor();
    FreeRetiredEditor();
    FreeAndNil(m_MouseHook);
}

void TKivMusicInfoEditItem::BeforeDestruction() {
    FreeEditor();
    FreeRetiredEditor();
    FreeAndNil(m_MouseHook);
    if (TKivMusicInfoBodyEditClass* body = EditBody(); body && body->CurrentEditItem() == this)
        body->SetCurrentEditItem(nullptr);
    TKivMusicInfoItem::BeforeDestruction();
}

TKivMusicInfoBodyEditClass* TKivMusicInfoEditItem::EditBody() const {
    return dynamic_cast<TKivMusicInfoBodyEditClass*>(Body());
}

void TKivMusicInfoEditItem::SetEditMarker(bool value) {
    m_EditMarker = value;
    DrawEditMarker();
}

void TKivMusicInfoEditItem::DrawEditMarker() {
    TKivBitmap* marker = EditMarkerNode();
    if (!marker)
        return;
    TKivBitmap* triangle = m_EditMarker && Bitmaps() ? Bitmaps()->Find("EditTriangle") : nullptr;
    if (triangle) {
        marker->ShareImage(triangle);
    } else {
        // Never paint over the collection's image that may be shared.
        marker->MakeImageUnique(false);
        marker->FillRect(marker->GetImageRect(), 0);
    }
    marker->Invalidate();
}

void TKivMusicInfoEditItem::ApplyBitmaps(TKivBitmaps* value) {
    TKivMusicInfoItem::ApplyBitmaps(value);
    DrawEditMarker();
}

void TKivMusicInfoEditItem::ChangePresent(bool value) {
    TKivMusicInfoItem::ChangePresent(value);
    if (EditMarkerNode())
        EditMarkerNode()->SetVisible(!value);
}

void TKivMusicInfoEditItem::OpenEdit() {
    TKivMusicInfoBodyEditClass* body = EditBody();
    if (!body || !body->CanEdit() || body->IsEditing())
        return;
    SetTrackParentBounds(true);
    CreateEditor();
    if (!m_Editor) {
        SetTrackParentBounds(false);
        return;
    }
    body->SetCurrentEditItem(this);
    if (auto* image = dynamic_cast<TKivImage*>(GetControl())) {
        m_MouseHook = new TKivMouseHook(nullptr);
        m_MouseHook->OnMouseDown =
            TKivHookMouseButtonEvent::Bind(this, &TKivMusicInfoEditItem::HookMouseDown);
        m_MouseHook->SetImage(image);
    }
    DWriteLn(this, "OpenEdit: %d", {int(Kind())});
}

void TKivMusicInfoEditItem::CreateEditor() {
    TKivMusicInfoBodyEditClass* body = EditBody();
    TKivFont* font = Fonts() ? Fonts()->Font(ValueFont) : nullptr;
    // Without the value font there is no height to give the editor; no
    // "opened" is told either, so the body never waits for an editor that
    // is not there.
    if (!body || !font || m_Editor)
        return;
    body->DoEditOpened();
    m_Editor = new TKivTextEdit();
    PlaceEditor();
    m_Editor->SetText(GetValue());
    m_Editor->OnKeyDown = TKivKeyEvent::Bind(this, &TKivMusicInfoEditItem::EditKeyDown);
    m_Editor->OnExit = TKivNodeEvent::Bind(this, &TKivMusicInfoEditItem::EditExit);
    Platform::Gdi::TFont& editFont = m_Editor->EditFont();
    editFont.SetColor(0);
    editFont.SetName(EditorFace);
    editFont.SetHeight(EditorFontHeight);
    editFont.SetStyle(0);
    m_Editor->SetColor(EditorBackground);
    // The editor floats over the whole tree, above everything drawn so far.
    m_Editor->SetParent(GetRoot());
    m_Editor->SetVisible(true);
    m_Editor->SelectAll();
    m_Editor->SetFocus();
}

// At the value label, as high as the larger of an "M" of the value font and
// the value's text, across the rest of the row.
void TKivMusicInfoEditItem::PlaceEditor() {
    if (!m_Editor)
        return;
    TKivFont* font = Fonts() ? Fonts()->Font(ValueFont) : nullptr;
    int32_t textHeight = ValueLabel()->ImageHeight();
    if (font) {
        TKivTextRect measured;
        font->LayoutText("M", 0, 0, "", INT32_MAX, INT32_MAX, measured);
        textHeight = std::max(textHeight, measured.Height);
    }
    TKivBitmap* root = GetRoot();
    int32_t x = 0, y = 0;
    if (root != this)
        GetOffsetTo(x, y, root);
    x += ValueLabel()->Left();
    y += Height() / 2;
    m_Editor->SetBounds(x - 1, y - textHeight / 2 - ValueLabel()->MarginTop() + 1,
                        Width() - ValueLabel()->Left(), textHeight);
}

void TKivMusicInfoEditItem::FreeEditor() {
    if (!m_Editor)
        return;
    TKivTextEdit* editor = m_Editor;
    m_Editor = nullptr;
    editor->OnKeyDown = {};
    editor->OnExit = {};
    if (editor->IsFocused())
        editor->GetControl()->SetFocusedNode(nullptr);
    // A close from inside the tree's layout (a bounds change of an ancestor)
    // cannot take a child away while the layout walks the children: the
    // editor hides now and goes once the event is over.
    if (editor->GetParent() && editor->GetParent()->IsChildrenLocked()) {
        editor->SetVisible(false);
        FreeRetiredEditor();
        m_RetiredEditor = editor;
        if (TKivBitmapHost* host = GetControl())
            host->PostCallback(this,
                               TKivCallbackMethod::Bind(this, &TKivMusicInfoEditItem::FreeRetiredEditor));
        return;
    }
    editor->SetParent(nullptr);
    TObject::Free(editor);
}

void TKivMusicInfoEditItem::FreeRetiredEditor() {
    if (!m_RetiredEditor)
        return;
    m_RetiredEditor->SetParent(nullptr);
    FreeAndNil(m_RetiredEditor);
}

void TKivMusicInfoEditItem::CloseEdit() {
    DWriteLn(this, "CloseEdit: %d", {int(Kind())});
    FreeAndNil(m_MouseHook);
    FreeEditor();
    SetTrackParentBounds(false);
    TKivMusicInfoBodyEditClass* body = EditBody();
    if (body && body->CurrentEditItem() == this) {
        body->SetCurrentEditItem(nullptr);
        body->DoEditClosed();
    }
}

void TKivMusicInfoEditItem::PostCloseEdit() {
    if (TKivBitmapHost* host = GetControl())
        host->PostCallback(this, TKivCallbackMethod::Bind(this, &TKivMusicInfoEditItem::CloseEdit));
    else
        CloseEdit();
}

void TKivMusicInfoEditItem::PostTab() {
    if (TKivBitmapHost* host = GetControl())
        host->PostCallback(this, TKivCallbackMethod::Bind(this, &TKivMusicInfoEditItem::DoTab));
    else
        DoTab();
}

void TKivMusicInfoEditItem::DoTab() {
    if (OnTab)
        OnTab(this, m_TabDirection);
}

void TKivMusicInfoEditItem::EditKeyDown(TObject*, uint16_t& key, TShiftState shift) {
    TKivMusicInfoBodyEditClass* body = EditBody();
    if (!body || !body->IsEditing() || !m_Editor)
        return;
    switch (key) {
        case W::VK_ESCAPE:
            PostCloseEdit();
            key = 0;
            return;
        case W::VK_RETURN:
        case W::VK_TAB: {
            DWriteLn(this, "EditKeyDown: %d", {int(key)});
            PostCloseEdit();
            const std::string newText = m_Editor->Text();
            // A change of case alone is no change.
            if (AnsiUpperCase(newText) != AnsiUpperCase(GetValue())) {
                std::string result = newText;
                body->ValueChanged(this, newText, result);
                SetValue(result);
            }
            if (key == W::VK_TAB) {
                m_TabDirection = (shift & ssShift) ? TKivTabDirection::Backwards : TKivTabDirection::Forwards;
                PostTab();
            }
            key = 0;
            return;
        }
        default:
            return;
    }
}

void TKivMusicInfoEditItem::EditExit(TObject*, TKivBitmap*) {
    DWriteLn(this, "EditExit: %d", {int(Kind())});
    PostCloseEdit();
}

void TKivMusicInfoEditItem::HookMouseDown(TObject*, TKivBitmap*, TMouseButton, TShiftState, int32_t x,
                                          int32_t y, bool&) {
    // The editor is a node of this window: a press inside it places the
    // caret and closes nothing.
    if (m_Editor) {
        const TPoint origin = m_Editor->PointToControl(TPoint{0, 0});
        if (x >= origin.X && y >= origin.Y && x < origin.X + m_Editor->Width() &&
            y < origin.Y + m_Editor->Height())
            return;
    }
    DWriteLn(this, "HookMouseDown: %d", {int(Kind())});
    PostCloseEdit();
}

void TKivMusicInfoEditItem::DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
    TKivMusicInfoBodyEditClass* body = EditBody();
    if (button != mbRight) {
        if (body && !body->IsEditing())
            OpenEdit();
    } else if (OnRightClick) {
        OnRightClick(this, Kind());
    }
    TKivMusicInfoItem::DoMouseUp(button, shift, x, y);
}

void TKivMusicInfoEditItem::DoBoundsChanged(bool moved, bool resized) {
    TKivMusicInfoItem::DoBoundsChanged(moved, resized);
    PlaceEditor();
}

void TKivMusicInfoEditItem::ParentBoundsChanged(TKivBitmap* sender, bool moved, bool resized) {
    TKivMusicInfoItem::ParentBoundsChanged(sender, moved, resized);
    if (m_Editor)
        CloseEdit();
}
