// TMusicListView: renaming a row where it stands. The list lays its editor
// over the row's caption and, in TV presentation, an on-screen keyboard below
// it; the row reports the result to its owner. Every end asked for from
// inside the editor's or the keyboard's own events is posted, so the editor
// is never freed inside one of its handlers.

#include <cmath>

#include "Browser/ListView/DisplayListViewEdit.h"
#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivImage.h"
#include "Graphics/ScreenKeyboard.h"
#include "Graphics/StateHandler.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Platform/Text/TextUtils.h"
#include "Platform/Windowing/Windowing.h"

namespace W = Platform::Windowing;

namespace {

// The record of the extended state table that names the rename colours:
// column 6 the text, column 5 the background.
constexpr int RenameRecord = 20, RenameTextColumn = 6, RenameBackgroundColumn = 5;

uint32_t RenameColour(int column) {
    TListViewStateTable table{};
    GetListViewStatesEx(table);
    const uint8_t slot = ListViewSlot(table, RenameRecord, column);
    return slot < ListViewPalette.size() ? ListViewPalette[slot] : 0;
}

// The editor shows a colour list's stored name in the user's language.
std::string ShownEditText(const std::string& text) {
    struct TName {
        const char* Stored;
        TTextId Shown;
    };
    static constexpr TName Names[] = {{"green", TTextId::ColorListGreen},
                                      {"yellow", TTextId::ColorListYellow},
                                      {"blue", TTextId::ColorListBlue},
                                      {"red", TTextId::ColorListRed}};
    const std::string lower = AnsiLowerCase(text);
    for (const TName& name : Names)
        if (lower == name.Stored)
            return GetString(name.Shown);
    return text;
}

template <class T>
void FreeAndClear(T*& node) {
    T* going = node;
    node = nullptr;
    TObject::Free(going);
}

}  // namespace

uint32_t TMusicListView::RenameTextColour() {
    return RenameColour(RenameTextColumn);
}

uint32_t TMusicListView::RenameBackgroundColour() {
    return RenameColour(RenameBackgroundColumn);
}

TKivCallbackMethod TMusicListView::EndRenameMethod() {
    return TKivCallbackMethod::Bind(this, &TMusicListView::EndRenameCallback);
}

void TMusicListView::EndRename() {
    SetRenameItem(nullptr);
}

void TMusicListView::EndRenameCallback() {
    EndRename();
}

void TMusicListView::PostEndRename() {
    // Without a host window nothing can be posted: the owner's EndRename or
    // the list's destruction ends the rename then.
    if (auto* image = dynamic_cast<TKivImage*>(GetControl()))
        image->PostCallback(static_cast<const void*>(this), EndRenameMethod());
}

TScreenKeyboard* TMusicListView::CreateScreenKeyboard(int32_t width, int32_t height) {
    return new TScreenKeyboard(nullptr, width, height);
}

int32_t TMusicListView::GetKeyboardHeight() const {
    return m_RenameKeyboard ? m_RenameKeyboard->Height() : GetScreenKeyboardHeight();
}

bool TMusicListView::EditorHasFocus() const {
    return m_RenameEditor && (m_RenameEditor->IsFocused() || m_EditorTakingFocus);
}

void TMusicListView::SetDarken(uint8_t value) {
    TDisplayListView::SetDarken(value);
    if (!m_RenameEditor)
        return;
    // The editor lies outside the list, so the list's dimming does not reach it.
    const uint32_t colour = RenameBackgroundColour();
    const uint32_t keep = 255u - value;
    const uint32_t r = (colour & 0xFF) * keep / 255, g = ((colour >> 8) & 0xFF) * keep / 255,
                   b = ((colour >> 16) & 0xFF) * keep / 255;
    m_RenameEditor->SetColor(r | (g << 8) | (b << 16));
}

void TMusicListView::SetRenameItem(TMusicListViewItem* item) {
    if (item == m_RenameItem)
        return;
    TMusicListViewItem* old = m_RenameItem;
    m_RenameItem = item;
    auto* image = dynamic_cast<TKivImage*>(GetControl());
    if (image)
        image->RemoveCallbacks(static_cast<TKivObjects*>(nullptr), EndRenameMethod());
    if (old && m_RenameEditor)
        old->FinishRename(m_RenameEditor->AcceptedText);
    if (m_RenameEditor) {
        m_RenameEditor->OnExit = {};
        if (m_RenameEditor->IsFocused())
            SetFocus();
    }
    if (!item) {
        if (m_RenameEditor)
            SetScreenCursor(m_RenameEditor->Tag);
        FreeAndClear(m_RenameEditor);
        FreeAndClear(m_RenameKeyboard);
        if (image) {
            image->RequestMouseInsideCheck();
            image->SetMouseInside(nullptr);
        }
        return;
    }

    if (!IsFocused())
        SetFocus();
    std::string text;
    item->FetchEditText(text);
    item->Repaint();

    TKivTextRect laidOut;
    if (TKivFont* font = Font()) {
        const int32_t rowWidth = m_RowBuffer ? m_RowBuffer->ImageWidth() : 0;
        font->LayoutText(text, 0, 2, "...", rowWidth - m_NumberWidth - m_FlapWidth - m_TextMargin,
                         m_RowHeight, laidOut);
    }
    const int32_t textHeight = laidOut.Height;
    const int32_t x = m_FlapWidth + m_NumberWidth + m_TextMargin;
    const int32_t y = static_cast<int32_t>(std::floor((m_RowHeight - textHeight) / 2.0));
    // The editor lies over the whole tree, at the caption's place.
    TKivBitmap* host = GetRoot();
    const TPoint at = item->PointToAncestor(TPoint{x - 1, y}, host);
    const int32_t width = Width() - x - (m_ScrollBar ? m_ScrollBar->Width() : 0);

    if (!m_RenameEditor)
        m_RenameEditor = new TDisplayListViewEdit();
    TDisplayListViewEdit& editor = *m_RenameEditor;
    // A rename moved to another row starts without the old row's result.
    editor.AcceptedText.clear();
    editor.SetVisible(false);
    if (editor.GetParent() != host && host != &editor)
        editor.SetParent(host);
    if (TKivFont* font = Font())
        editor.EditFont().Assign(&font->GdiFont());
    editor.EditFont().SetColor(RenameTextColour());
    editor.SetColor(RenameBackgroundColour());
    editor.SetBounds(at.X, at.Y, width, textHeight + 1);
    editor.SetText(ShownEditText(text));
    editor.SetVisible(true);
    m_EditorTakingFocus = true;
    editor.SetFocus();
    m_EditorTakingFocus = false;
    editor.Tag = ScreenCursor();
    editor.SetCursor(CursorBeam);
    editor.OnKeyDown = TKivKeyEvent::Bind(this, &TMusicListView::EditorKeyDown);
    editor.OnKeyUp = TKivKeyEvent::Bind(this, &TMusicListView::EditorKeyUp);
    editor.OnExit = TKivNodeEvent::Bind(this, &TMusicListView::EditorExit);

    if (!Present())
        return;
    const TPoint inList = host->PointToDescendant(TPoint{editor.Left(), editor.Top()}, this);
    // A rename moved to another row gets a keyboard of its own.
    FreeAndClear(m_RenameKeyboard);
    m_RenameKeyboard = CreateScreenKeyboard(editor.Width(), m_RowHeight);
    m_RenameKeyboard->SetAlign(5, 6);
    m_RenameKeyboard->SetMargins(inList.X, 0, 0, Height() - inList.Y + 4);
    m_RenameKeyboard->OnKey = TKivInputKeyEvent::Bind(this, &TMusicListView::KeyboardKey);
    m_RenameKeyboard->OnSelect = TKivNotifyEvent::Bind(this, &TMusicListView::KeyboardAccept);
    m_RenameKeyboard->SetParent(this);
    m_RenameKeyboard->BringToFront();
}

void TMusicListView::EditorKeyDown(TObject* sender, uint16_t& key, TShiftState shift) {
    if (m_RenameKeyboard && (shift & ssAlt)) {
        // Alt turns the keyboard's keys into the remote's commands.
        struct TCommand {
            uint16_t Key;
            uint32_t Command;
        };
        static constexpr TCommand Commands[] = {
            {W::VK_UP, cmUp},         {W::VK_DOWN, cmDown},  {W::VK_RIGHT, cmRight}, {W::VK_LEFT, cmLeft},
            {W::VK_RETURN, cmSelect}, {W::VK_SPACE, cmBack}, {W::VK_ESCAPE, 64}};
        uint32_t command = 0;
        int32_t param = 0;
        for (const TCommand& c : Commands)
            if (c.Key == key)
                command = c.Command;
        if (key >= '0' && key <= '9') {
            command = cmDigit;
            param = key - '0';
        }
        if (command == 0)
            return;
        m_RenameKeyboard->HandleCommand(command, param);
        key = 0;
        Invalidate();
        return;
    }
    if (key == W::VK_RETURN) {
        if (auto* editor = dynamic_cast<TDisplayListViewEdit*>(sender))
            editor->AcceptedText = editor->Text();
        PostEndRename();
    } else if (key == W::VK_ESCAPE) {
        if (m_RenameEditor) {
            m_RenameEditor->SetText("");
            m_RenameEditor->AcceptedText.clear();
        }
        PostEndRename();
    }
    // Return, Escape and Tab never reach the editor; backspace does.
    if (key < 31 && key != W::VK_BACK)
        key = 0;
}

void TMusicListView::EditorKeyUp(TObject*, uint16_t& key, TShiftState) {
    if (key < 31 && key != W::VK_BACK)
        key = 0;
}

void TMusicListView::EditorExit(TObject*, TKivBitmap*) {
    // With the on-screen keyboard the remote drives the editor: the focus
    // may go elsewhere while the rename goes on.
    if (!m_RenameKeyboard)
        PostEndRename();
}

void TMusicListView::KeyboardKey(TObject*, uint16_t key, TInputKeyKind kind) {
    if (!m_RenameEditor)
        return;
    if (kind == TInputKeyKind::Character) {
        m_RenameEditor->PostChar(key);
        return;
    }
    // Backspace at the very start deletes forward, so the key is never dead.
    if (key == W::VK_BACK && m_RenameEditor->SelLength() == 0 && m_RenameEditor->CaretPos() == 0)
        key = W::VK_DELETE;
    if (key == W::VK_BACK || key == W::VK_LEFT || key == W::VK_RIGHT || key == W::VK_DELETE)
        m_RenameEditor->PostKey(key);
}

void TMusicListView::KeyboardAccept(TObject*) {
    if (!m_RenameEditor)
        return;
    m_RenameEditor->AcceptedText = m_RenameEditor->Text();
    PostEndRename();
}
