#pragma once
// Unit KivMusicInfoBody: the widgets of the info panels' body.
//
// TKivMusicInfoBodyClass is a body: a caption label over a column of rows,
// each row (TKivMusicInfoItem) an icon, a caption and a value for one
// property of a media item; what a row shows is its Kind, a number the body's
// owner chooses and the body turns into a caption and an icon. Rows are 55
// high; the column is as high as its visible children.
//
// TKivMusicInfoBodyEditClass edits the values of its edit rows
// (TKivMusicInfoEditItem) one at a time, in place: a click on a row opens a
// one-line editor over its value, Enter or Tab stores an edit that differs
// other than in case (through ValueChanged, which may refuse or amend it),
// Escape drops it, and a click elsewhere or leaving the editor closes it.
// Closing is posted to the host window, so that it runs after the input
// event that asked for it (the editor must not go while it handles a key).
// Editing needs the PC presentation and font 16 in the font set.
//
// TKivMusicInfoTrackBar is the position bar of positions 0 to 999 with a
// draggable square head (TKivMusicInfoTrackBarHead). The video position bar
// of the full-screen view derives from it and replaces the head and the mouse
// handlers.
//
// Continued in KivMusicInfoBody_Items.cpp (the rows) and
// KivMusicInfoBody_TrackBar.cpp (the position bar).
//
// Bar layout: a left strip as wide as the left inset, a right strip as wide
// (3 wide under the program file "KivNetMusic.exe", which leaves room for its
// own frame), and the bar filling the rest; the head moves inside the bar.
// The bar's free travel is R = bar width - head width - 2 x end margin; the
// head of position p sits at end margin + p x R / 999.
//
// Presentation: television draws a 2-pixel line, a 12-pixel head and a
// 3-pixel end margin; the PC 1, 10 and 2. Rows drop their captions on
// television.
//
// Ownership: a body owns the rows given to AddItem, its column, caption label
// and filler; a row owns its parts, an edit row its editor and mouse hook;
// the track bar owns its strips, the bar and the head.
// Thread: main thread, like every node.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/MusicDisplay.h"

class TKivLabel;
class TKivMouseHook;
class TKivTextEdit;
class TKivMusicInfoBodyClass;
class TKivMusicInfoBodyEditClass;

// Which way a Tab leaves an edit row: Shift+Tab goes backwards.
enum class TKivTabDirection { Forwards, Backwards };
using TKivInfoTabEvent = TMethod<void(TObject* sender, TKivTabDirection direction)>;
// (Sender, Kind of the row).
using TKivInfoKindEvent = TMethod<void(TObject* sender, uint8_t kind)>;

// One read-only row: spacer, icon, caption label, edit marker and value
// label, left to right; none of them takes the mouse.
class TKivMusicInfoItem : public TPresentKivBitmap {
public:
    static constexpr int32_t RowHeight = 55;

    TKivMusicInfoItem(TKivObjects* objects, TKivMusicInfoBodyClass* body);
    ~TKivMusicInfoItem() override;
    void BeforeDestruction() override;

    virtual std::string GetValue() const;
    // ApplyKind when the kind changes.
    virtual void SetKind(uint8_t value);
    virtual void SetValue(const std::string& value);
    // Stores the kind and takes the body's icon and (upper-cased) caption for it.
    virtual void ApplyKind(uint8_t value);
    virtual int32_t GetCaptionWidth() const;
    virtual void SetCaptionWidth(int32_t value);

    // Value text in font 16, caption in font 18.
    void ApplyFonts(TKivFonts* value) override;
    void ApplyBitmaps(TKivBitmaps* value) override;
    // Television: the value moves in to 10 and the caption, spacer (and edit
    // marker) hide.
    void ChangePresent(bool value) override;

    TKivMusicInfoBodyClass* Body() const { return m_Body; }
    uint8_t Kind() const { return m_Kind; }
    TKivBitmap* Spacer() const { return m_Spacer; }
    TKivBitmap* Icon() const { return m_Icon; }
    TKivLabel* CaptionLabel() const { return m_CaptionLabel; }
    TKivBitmap* EditMarkerNode() const { return m_EditMarkerNode; }
    TKivLabel* ValueLabel() const { return m_ValueLabel; }

private:
    void ValueResized(TObject* sender);
    void FreeParts();

    TKivMusicInfoBodyClass* m_Body;  // not owned: the row lives in it
    uint8_t m_Kind = 0;
    TKivBitmap* m_Spacer = nullptr;  // owned, as the parts below
    TKivBitmap* m_Icon = nullptr;
    TKivLabel* m_CaptionLabel = nullptr;
    TKivBitmap* m_EditMarkerNode = nullptr;
    TKivLabel* m_ValueLabel = nullptr;
};

// A row whose value can be edited in place.
class TKivMusicInfoEditItem : public TKivMusicInfoItem {
public:
    TKivMusicInfoEditItem(TKivObjects* objects, TKivMusicInfoBodyEditClass* body);
    ~TKivMusicInfoEditItem() override;
    void BeforeDestruction() override;

    // The editor's key-down handler: Escape, Enter and Tab close (posted);
    // Enter and Tab store a changed text; Tab then fires OnTab (posted).
    virtual void EditKeyDown(TObject* sender, uint16_t& key, TShiftState shift);
    virtual void DoTab();
    // Opens nothing without font 16 in the font set.
    virtual void CreateEditor();
    virtual void FreeEditor();
    virtual void CloseEdit();
    // Only when the body can edit and no row of it is being edited.
    virtual void OpenEdit();

    // Shows "EditTriangle" of the bitmap collection, or clears the marker.
    void SetEditMarker(bool value);
    bool EditMarker() const { return m_EditMarker; }
    TKivTextEdit* Editor() const { return m_Editor; }
    TKivMouseHook* MouseHook() const { return m_MouseHook; }
    TKivTabDirection TabDirection() const { return m_TabDirection; }
    TKivMusicInfoBodyEditClass* EditBody() const;

    void ChangePresent(bool value) override;
    void ApplyBitmaps(TKivBitmaps* value) override;
    void DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoBoundsChanged(bool moved, bool resized) override;
    void ParentBoundsChanged(TKivBitmap* sender, bool moved, bool resized) override;

    TKivInfoTabEvent OnTab;
    TKivInfoKindEvent OnRightClick;

private:
    void EditExit(TObject* sender, TKivBitmap* node);
    void HookMouseDown(TObject* sender, TKivBitmap* node, TMouseButton button, TShiftState shift, int32_t x,
                       int32_t y, bool& handled);
    void PostCloseEdit();
    void PostTab();
    void PlaceEditor();
    void DrawEditMarker();
    void FreeRetiredEditor();

    TKivTextEdit* m_Editor = nullptr;         // owned; a child of the host's root while open
    TKivTextEdit* m_RetiredEditor = nullptr;  // owned; closed and hidden, freed after the event
    TKivMouseHook* m_MouseHook = nullptr;     // owned
    TKivTabDirection m_TabDirection = TKivTabDirection::Forwards;
    bool m_EditMarker = false;
};

// The body: caption label and rows in a column.
class TKivMusicInfoBodyClass : public TPresentKivDarkenBitmap {
public:
    static constexpr int32_t CaptionHeight = 67;

    explicit TKivMusicInfoBodyClass(TKivObjects* objects = nullptr);
    ~TKivMusicInfoBodyClass() override;
    void BeforeDestruction() override;

    virtual std::string GetKindCaption(uint8_t kind) = 0;
    // An image of the bitmap collection, or nullptr.
    virtual TKivBitmap* GetKindIcon(uint8_t kind) = 0;
    // The column becomes as high as its visible children.
    virtual void AutoSize();
    // An edit of item's value: result starts as the text to store; the base
    // refuses every edit (result := the current value).
    virtual void ValueChanged(TKivMusicInfoItem* item, const std::string& newText, std::string& result);
    virtual void DoItemTab(TObject* sender);

    // Appends a row (55 high) to the column; the body owns it from now on.
    void AddItem(TKivMusicInfoItem* item);
    int32_t ItemCount() const { return static_cast<int32_t>(m_Items.size()); }
    TKivMusicInfoItem* Items(int32_t index) const { return m_Items.at(size_t(index)); }
    TKivBitmap* RowColumn() const { return m_RowColumn; }
    TKivLabel* CaptionLabel() const { return m_CaptionLabel; }
    // Made on first use, at the end of the column.
    TKivBitmap* Filler();

    void ApplyFonts(TKivFonts* value) override;
    void DoBoundsChanged(bool moved, bool resized) override;
    void ChangePresent(bool value) override;

protected:
    void FreeParts();

private:
    TKivBitmap* m_RowColumn = nullptr;  // owned, as everything below
    TKivLabel* m_CaptionLabel = nullptr;
    TKivBitmap* m_Filler = nullptr;
    std::vector<TKivMusicInfoItem*> m_Items;
};

class TKivMusicInfoBodyEditClass : public TKivMusicInfoBodyClass {
public:
    explicit TKivMusicInfoBodyEditClass(TKivObjects* objects = nullptr);
    // Closes every edit first.
    void BeforeDestruction() override;

    // EditMode and the PC presentation.
    virtual bool CanEdit() const;
    // Stored (and the edit rows' markers set) only when value differs from CanEdit.
    virtual void SetEditMode(bool value);
    virtual void DoEditOpened();
    virtual void DoEditClosed();
    virtual void CloseAllEdits();
    // The caption label's mouse-down: closes every edit (posted).
    virtual void ItemMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    // Asks the host window to run CloseAllEdits after the current event
    // (at once when the body is not hosted).
    virtual void PostCloseAllEdits();

    bool EditMode() const { return m_EditMode; }
    bool IsEditing() const { return m_CurrentEditItem != nullptr; }
    TKivMusicInfoEditItem* CurrentEditItem() const { return m_CurrentEditItem; }
    void SetCurrentEditItem(TKivMusicInfoEditItem* value) { m_CurrentEditItem = value; }

    TKivNotifyEvent OnEditOpened;
    TKivNotifyEvent OnEditClosed;

private:
    bool m_EditMode = false;
    TKivMusicInfoEditItem* m_CurrentEditItem = nullptr;  // one of the rows
};

// A position event: (Sender, Position 0 to 999).
using TKivTrackEvent = TMethod<void(TObject* sender, int32_t position)>;

class TKivMusicInfoTrackBarHead : public TPresentKivBitmap {
public:
    explicit TKivMusicInfoTrackBarHead(TKivObjects* objects = nullptr);

    bool Highlighted() const { return m_Highlighted; }
    void SetHighlighted(bool value);
    // 0 draws plainly; otherwise black of alpha 255 - Darkness covers the head.
    uint8_t Darkness() const { return m_Darkness; }
    void SetDarkness(uint8_t value);

    // Draws the head into its image: a 1-pixel grey frame around an inner
    // square, inset by 3, white while highlighted and grey otherwise.
    virtual void PaintHead();

    void DoBoundsChanged(bool moved, bool resized) override;

private:
    bool m_Highlighted = false;
    uint8_t m_Darkness = 0;
};

class TKivMusicInfoTrackBar : public TPresentKivBitmap {
public:
    static constexpr int32_t MaxPosition = 999;
    static constexpr uint32_t Grey = 0x969696;

    explicit TKivMusicInfoTrackBar(TKivObjects* objects = nullptr);
    ~TKivMusicInfoTrackBar() override;
    void BeforeDestruction() override;

    // Ignored while locked; the head moves to p x R / 999, rounded half to even.
    void SetPosition(int32_t value);
    int32_t Position() const { return m_Position; }
    // A locked bar takes no mouse input and no position updates.
    void SetLocked(bool value) { m_Locked = value; }
    bool Locked() const { return m_Locked; }
    void SetLeftInset(int32_t value);
    int32_t LeftInset() const { return m_LeftInset; }
    void SetDarkness(uint8_t value);
    uint8_t Darkness() const { return m_Darkness; }

    int32_t LineThickness() const { return m_LineThickness; }
    int32_t HeadSize() const { return m_HeadSize; }
    int32_t EndMargin() const { return m_EndMargin; }
    bool Dragging() const { return m_Dragging; }
    // The head's offset within the free travel (0 to R).
    int32_t HeadLeft() const { return m_HeadLeft; }
    // The free travel R (may be negative for a bar narrower than its head).
    int32_t FreeTravel() const;

    TKivBitmap* Bar() const { return m_Bar; }
    TKivMusicInfoTrackBarHead* Head() const { return m_Head; }
    TKivBitmap* LeftStrip() const { return m_LeftStrip; }
    TKivBitmap* RightStrip() const { return m_RightStrip; }

    // Replaces the head by CreateHeadObject's, aligned and wired like the bar.
    virtual void SetupHead();
    virtual TKivMusicInfoTrackBarHead* CreateHeadObject();
    virtual void BarMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void BarMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual void BarMouseInside(TObject* sender, TKivBitmap* node);
    virtual void BarMouseOutside(TObject* sender, TKivBitmap* node);
    void BarMouseMove(TObject* sender, TShiftState shift, int32_t x, int32_t y);

    // Draws the bar: grey up to the head and at the end cap, the line from
    // the head to the end cap, then the darkness cover.
    virtual void PaintBar();

    void ChangePresent(bool value) override;
    // The bar's area shifted by the left inset.
    bool ContainsPoint(int32_t x, int32_t y) const override;

    TKivTrackEvent OnTrackStart;
    TKivTrackEvent OnTrack;
    TKivTrackEvent OnTrackEnd;

private:
    void FreeParts();
    void MoveHead(int32_t x);
    // The head offset for a mouse x of sender, and the position it stands
    // for (0 when the travel is 0); the position is limited to 0 to 999.
    int32_t MouseToHead(TObject* sender, int32_t x) const;
    int32_t HeadToPosition(int32_t x) const;
    void BarResized(TObject* sender);
    void Relayout();
    void WireEvents(TKivBitmap* node);

    TKivBitmap* m_LeftStrip = nullptr;            // owned
    TKivBitmap* m_RightStrip = nullptr;           // owned
    TKivBitmap* m_Bar = nullptr;                  // owned
    TKivMusicInfoTrackBarHead* m_Head = nullptr;  // owned, a child of the bar
    int32_t m_LeftInset = 20;
    int32_t m_LineThickness = 1;
    int32_t m_HeadSize = 10;
    int32_t m_EndMargin = 2;
    int32_t m_Position = 0;
    int32_t m_HeadLeft = 0;
    uint8_t m_Darkness = 0;
    bool m_Dragging = false;
    bool m_Locked = false;
};
