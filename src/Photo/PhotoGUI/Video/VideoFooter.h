#pragma once
// Unit VideoFooter: the footer the photo view shows while a video plays: a
// trackbar over the video's length whose head shows the play state, the
// position and duration times, a title and a status line for notices. It
// fits its content to its width and to the presentation (PC or TV).
//
// TTrackBarFooter is the footer logic, TPcVideoFooter the footer the view
// makes; TVideoTrackbar the bar (positions 0..999), TVideoTrackbarHead its
// head and TVideoTrackbarAssets the head's six images. FitLine and FitTitle
// shorten or split a text to a width, measured character by character.
//
// Status modes: 0 progress only (trackbar and the two time labels), 1 a
// notice (the status label: title, then the notice), 2 everything the width
// and the presentation allow.
//
// Ownership: the footer owns its children; the head owns its assets.
// Thread: main thread, like every node.

#include <cstdint>
#include <functional>
#include <string>

#include "Graphics/KivButton.h"
#include "Graphics/MusicDisplay.h"
#include "Photo/KivPhotoInfo/KivMusicInfoBody.h"
#include "Photo/PhotoGUI/DoubleButton.h"
#include "Platform/Classes/Component.h"

class TKivBitmaps;
class TKivFont;

// The width of one character in a font.
using TCharWidth = std::function<int32_t(char)>;

// One line: the longest prefix of text that fits in maxWidth; when that is
// not the whole text its last three characters become "..." (a prefix of
// fewer than three gives "..." alone, nothing fitting gives "").
std::string FitLine(const std::string& text, int32_t maxWidth, const TCharWidth& width);
// At most two lines joined by "\r\n", split at spaces with the first line at
// least as long (in characters) as the second; a first word wider than
// maxWidth is hyphenated after the characters that fit less two.
std::string FitTitle(const std::string& text, int32_t maxWidth, const TCharWidth& width);
// A font's width of each character (0 without a font).
TCharWidth FontCharWidth(TKivFont* font);

// The head's six images: "PLAYING", "PAUSED", "STOPPED", "CUE BACKWARD",
// "CUE FORWARD", "UNKNOWN", 20 x 14 each.
class TVideoTrackbarAssets : public TComponent {
public:
    static constexpr int32_t ImageWidth = 20;
    static constexpr int32_t ImageHeight = 14;
    // Raises EResNotFound when the collection cannot be had.
    explicit TVideoTrackbarAssets(TComponent* owner = nullptr);
    TKivBitmaps* Bitmaps() const { return m_Bitmaps; }

private:
    TKivBitmaps* m_Bitmaps = nullptr;  // a component of the module
};

// Head states, in the order of their images.
namespace VideoHeadState {
inline constexpr uint8_t Playing = 0;
inline constexpr uint8_t Paused = 1;
inline constexpr uint8_t Stopped = 2;
inline constexpr uint8_t CueBackward = 3;
inline constexpr uint8_t CueForward = 4;
inline constexpr uint8_t Unknown = 5;
}  // namespace VideoHeadState

class TVideoTrackbarHead : public TKivMusicInfoTrackBarHead {
public:
    explicit TVideoTrackbarHead(TKivObjects* objects = nullptr);
    ~TVideoTrackbarHead() override;
    void BeforeDestruction() override;

    // When changed: shows the state's image and repaints at once.
    void SetState(uint8_t value);
    uint8_t State() const { return m_State; }
    TVideoTrackbarAssets* Assets() const { return m_Assets; }
    // The image name of a state ("unknown" outside 0..5).
    static const char* StateImageName(uint8_t state);

    void ApplyBitmaps(TKivBitmaps* value) override;
    // The head is its state's image, not the drawn square.
    void PaintHead() override;

private:
    void ShowStateImage();

    TVideoTrackbarAssets* m_Assets = nullptr;  // owned
    uint8_t m_State = VideoHeadState::Playing;
};

class TVideoTrackbar : public TKivMusicInfoTrackBar {
public:
    // The toolkit's "no can do" cursor and the arrow.
    static constexpr int16_t CursorNoCanDo = 10;
    static constexpr int16_t CursorArrow = -2;

    explicit TVideoTrackbar(TKivObjects* objects = nullptr);

    TKivMusicInfoTrackBarHead* CreateHeadObject() override;
    // Passed on only while CanSeek.
    void BarMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    void BarMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
    // Without CanSeek the screen shows "no can do" while the mouse is over
    // the bar, and the cursor from before when it leaves.
    void BarMouseInside(TObject* sender, TKivBitmap* node) override;
    void BarMouseOutside(TObject* sender, TKivBitmap* node) override;

    void SetHeadState(uint8_t state);
    TVideoTrackbarHead* VideoHead() const;
    bool CanSeek() const { return m_CanSeek; }
    void SetCanSeek(bool value) { m_CanSeek = value; }

    // The screen cursor (the process's); a seam for tests.
    static int16_t ScreenCursor();
    static void SetScreenCursor(int16_t cursor);

private:
    void SelfMouseInside(TObject* sender, TKivBitmap* node);
    void SelfMouseOutside(TObject* sender, TKivBitmap* node);

    int16_t m_SavedCursor = 0;
    bool m_CanSeek = true;
};

class TTrackBarFooter : public TPresentKivBitmap {
public:
    explicit TTrackBarFooter(TKivObjects* objects = nullptr);
    ~TTrackBarFooter() override;
    void BeforeDestruction() override;

    // Sets the children's visibility for the mode, then UpdateLayout.
    void SetStatusMode(uint8_t mode);
    uint8_t StatusMode() const { return m_StatusMode; }
    void SetStatusText(const std::string& text) { m_StatusText = text; }
    const std::string& StatusText() const { return m_StatusText; }
    // The title label shows FitTitle of it in the label's width.
    void SetTitle(const std::string& text);
    const std::string& Title() const { return m_Title; }
    // The trackbar's OnTrackStart until the view binds its own.
    void SetTrackPosition(TObject* sender, int32_t value);
    // Fits the children to the width, the presentation and the screen.
    void UpdateLayout();
    // The trackbar head's state (VideoHeadState), through the trackbar.
    void SetHeadState(uint8_t state);

    void ApplyFonts(TKivFonts* value) override;
    void ChangePresent(bool value) override;
    void DoBoundsChanged(bool moved, bool resized) override;

    TVideoTrackbar* Trackbar() const { return m_Trackbar; }
    TKivLabel* DurationLabel() const { return m_DurationLabel; }
    TKivLabel* PositionLabel() const { return m_PositionLabel; }
    TKivLabel* TimesLabel() const { return m_TimesLabel; }
    TKivLabel* StatusLabel() const { return m_StatusLabel; }
    TKivLabel* TitleLabel() const { return m_TitleLabel; }
    TKivLabel* RightTitleLabel() const { return m_RightTitleLabel; }
    TDoubleButton* UpDownButton() const { return m_UpDownButton; }
    TKivButton* DotButton() const { return m_DotButton; }

    // The user drags the trackbar (the view sets and clears it).
    bool Dragging = false;

private:
    void FreeParts();
    // The status line's font: key 21 in PC, 20 in TV.
    TKivFont* MessageFont() const;

    TVideoTrackbar* m_Trackbar = nullptr;  // owned, as every child below
    TKivLabel* m_DurationLabel = nullptr;
    TKivLabel* m_PositionLabel = nullptr;
    TKivLabel* m_TimesLabel = nullptr;
    TKivLabel* m_StatusLabel = nullptr;
    TKivLabel* m_TitleLabel = nullptr;
    TKivLabel* m_RightTitleLabel = nullptr;
    TDoubleButton* m_UpDownButton = nullptr;
    TKivButton* m_DotButton = nullptr;
    uint8_t m_StatusMode = 0;
    std::string m_StatusText;
    std::string m_Title;
};

// The footer the photo view makes: the presentation reaches the trackbar
// (left inset 8 in TV, 5 in PC) and the time labels (100 wide in TV, 75 in PC).
class TPcVideoFooter : public TTrackBarFooter {
public:
    explicit TPcVideoFooter(TKivObjects* objects = nullptr);
    void ChangePresent(bool value) override;
};
