#pragma once
// Unit KivButton: TKivLabel, the text widget (a node that lays out its
// caption with its font and sizes its own image to the text, optionally
// framed), and TKivButton, the six-state image button of every on-screen page.
//
// Button states: 0 N (normal), 1 NA (normal, active), 2 R (rollover: the mouse
// is over it), 3 RA (rollover, active or pressed), 4 RG (rollover group; only
// descendants choose it through ShowState), 5 D (disabled). The numbers are
// the keys of the state's colour and font in the node's colour and font sets.
//
// A button's look per state is the image named BitmapName + the state's
// suffix in the node's bitmap collection; missing images fall back NA, R and D
// to N, RA and RG to R (a fallback shows whatever its target shows). Images
// are shared with the collection, not copied.
//
// Ownership: a button owns its six state nodes (its first six children) and
// frees them with itself. A label observes its frame colour set (not owned)
// and drops it when the set goes.
//
// Thread: main thread, like every node.

#include <array>
#include <climits>
#include <cstdint>
#include <string>

#include "Graphics/KivBitmap.h"

class TKivLabel : public TKivBitmap {
public:
    explicit TKivLabel(TKivObjects* objects = nullptr);
    ~TKivLabel() override;
    // Drops the frame colour set first.
    void BeforeDestruction() override;

    // Copies FrameWidth, FrameHeight, TextMargin, FrameColors, Alignment and
    // Caption of a label source through the setters.
    void AssignFromKivBitmap(TKivBitmap* source) override;

    // Each does nothing when the value is unchanged, else stores it and lays
    // the text out again.
    void SetCaption(const std::string& value);
    void SetAlignment(uint8_t value);
    void SetFrameWidth(int32_t value);
    void SetFrameHeight(int32_t value);
    void SetTextMargin(int32_t value);
    void SetFrameColor(uint32_t value);
    void SetTextWidth(int32_t value);
    void SetTextHeight(int32_t value);
    // Leaves the old set's observers and joins the new one's: a change of the
    // set calls ChangeFrameColors again, its end drops it.
    void SetFrameColors(TKivColors* value);

    virtual void ChangeCaption(const std::string& value);
    virtual void ChangeFrameColors(TKivColors* value);
    // The text must be laid out and drawn again.
    virtual void TextChanged();

    const std::string& Caption() const { return m_Caption; }
    uint8_t Alignment() const { return m_Alignment; }  // 0 left, 1 right, 2 centre
    bool TextDirty() const { return m_TextDirty; }
    int32_t FrameWidth() const { return m_FrameWidth; }    // left and right lines; 0 = no frame
    int32_t FrameHeight() const { return m_FrameHeight; }  // top and bottom lines
    int32_t TextMargin() const { return m_TextMargin; }    // between frame and text, every side
    uint32_t FrameColor() const { return m_FrameColor; }
    TKivColors* FrameColors() const { return m_FrameColors; }
    // The room offered to the layout: TextUnbounded (the initial value) means
    // unbounded, -1 the node's current width (height).
    int32_t TextWidth() const { return m_TextWidth; }
    int32_t TextHeight() const { return m_TextHeight; }

    static constexpr int32_t TextUnbounded = INT32_MAX;

    void DoBoundsChanged(bool moved, bool resized) override;
    void ApplyFont(TKivFont* value) override;
    // Lays out and draws a dirty text when the node has a font: the image
    // becomes the text plus 2 x (frame + margin) in each direction, the text
    // sits inside the margin, the frame on the client rectangle.
    void UpdateBuffer() override;

private:
    void FrameColorsChanged(TObject* sender);
    void FrameColorsDestroyed(TObject* sender);
    void LeaveFrameColors();

    std::string m_Caption;
    uint8_t m_Alignment = 0;
    bool m_TextDirty = false;
    int32_t m_FrameWidth = 0;
    int32_t m_FrameHeight = 0;
    int32_t m_TextMargin = 0;
    uint32_t m_FrameColor = 0;
    TKivColors* m_FrameColors = nullptr;  // not owned; observed
    int32_t m_TextWidth = TextUnbounded;
    int32_t m_TextHeight = TextUnbounded;
};

using TKivButtonSuffixes = std::array<std::string, 6>;

class TKivButton : public TKivLabel {
public:
    static constexpr int32_t StateCount = 6;

    explicit TKivButton(TKivObjects* objects = nullptr);
    ~TKivButton() override;
    void BeforeDestruction() override;

    // The label's assignment, then a button source's BitmapName.
    void AssignFromKivBitmap(TKivBitmap* source) override;
    // Closing the outermost bracket with stale state images refreshes the state.
    void EndUpdate() override;

    void SetActive(bool value);
    void SetDisabled(bool value);
    bool Active() const { return m_Active; }
    bool Pressed() const { return m_Pressed; }
    bool Disabled() const { return m_Disabled; }
    bool StateBitmapsStale() const { return m_StateBitmapsStale; }

    // The state's entry; nullptr, "" or 0 outside 0 to 5.
    TKivBitmap* GetStateBitmap(int32_t state) const;
    std::string GetStateSuffix(int32_t state) const;
    int32_t GetStateColorKey(int32_t state) const;
    int32_t GetStateFontKey(int32_t state) const;
    // Ignored outside 0 to 5 or when unchanged; the state images are fetched
    // again (at once unless an update bracket is open).
    void SetStateSuffix(int32_t state, const std::string& suffix);
    void SetStateFontKey(int32_t state, int32_t key);

    // Fetches the state images, colours and fonts (needs a bitmap collection).
    virtual void LoadStateBitmaps();
    // Chooses the state from Disabled, the mouse, Active and Pressed and shows it.
    virtual void UpdateState();
    virtual void ApplyStateFont(int32_t state);
    virtual void ApplyStateColor(int32_t state);
    // Exactly the state's image is visible.
    virtual void ShowState(int32_t state);

    // The state now shown (-1 before the first UpdateState or ShowState).
    int32_t ShownState() const { return m_ShownState; }

    void ApplyBitmapName(const std::string& value) override;
    void ApplyFonts(TKivFonts* value) override;
    void ApplyColors(TKivColors* value) override;
    void ApplyBitmaps(TKivBitmaps* value) override;
    void ChangeFrameColors(TKivColors* value) override;

    void DoClick(TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void DoMouseInside(TKivBitmap* previous) override;
    void DoMouseOutside(TKivBitmap* next) override;
    void DoCaptureRelease(TKivBitmap* next) override;
    // The own image, else a visible child's image (the last child first): a
    // button without an own image is hit through its visible state image.
    bool PointInImage(int32_t x, int32_t y) const override;

protected:
    // Replaces the suffix table without fetching the images again: for a
    // descendant's constructor, whose images load with the first collection.
    void StoreStateSuffixes(const TKivButtonSuffixes& suffixes) { m_StateSuffixes = suffixes; }

private:
    static bool ValidState(int32_t state) { return state >= 0 && state < StateCount; }
    // Marks the state images stale and refreshes them unless a bracket is open.
    void StateSourcesChanged();
    void FreeStateBitmaps();

    std::array<TKivBitmap*, StateCount> m_StateBitmaps{};  // owned
    TKivButtonSuffixes m_StateSuffixes{"N", "NA", "R", "RA", "RG", "D"};
    std::array<int32_t, StateCount> m_StateFontKeys{0, 1, 2, 3, 4, 5};
    std::array<int32_t, StateCount> m_StateColorKeys{0, 1, 2, 3, 4, 5};
    bool m_StateBitmapsStale = false;
    bool m_Active = false;
    bool m_Pressed = false;
    bool m_Disabled = false;
    int32_t m_ShownState = -1;
};
