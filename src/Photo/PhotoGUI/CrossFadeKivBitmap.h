#pragma once
// The photo picture that fades from the photo shown before to the next one
// once the next one is decoded, as slideshows use it. LoadFile keeps a
// snapshot of the picture; when the new photo is ready it is rendered into a
// bitmap of its own and the two are blended frame by frame straight onto the
// host window's surface at the picture's place, outside the toolkit's
// composition. The final picture is then drawn by RenderImage and the loaded
// events fire.
//
// The fade never blocks: a timer on the suite's clock draws one frame per
// display refresh, so keys and bus calls are served meanwhile. A new LoadFile
// or UnloadFile, a move or resize or the picture's destruction first ends a running
// fade with the final picture (destruction without the loaded events).
//
// The blend works on 24-bit copies whatever the picture's own format: the
// window's surface is 24-bit. Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Graphics/KivBitmapTypes.h"
#include "Graphics/KivGdiBitmap.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"

// One refresh of a 60 Hz display, the fade's frame interval.
inline constexpr uint32_t CrossFadeFrameMs = 16;
inline constexpr int32_t DefaultFadeDuration = 750;

// The weight of the new picture after elapsed of duration milliseconds:
// KivAccelerate (elapsed, duration, 250) + 5, so 5 at the start and 255 once
// the time is up.
uint8_t CrossFadeAlpha(int64_t elapsed, int32_t duration);

// frame[i] := old[i] + floor((next[i] - old[i]) x (alpha + 1) / 256) for count
// bytes; alpha 255 gives next itself. The three buffers must not overlap.
void CrossFadeBlendRow(uint8_t* frame, const uint8_t* old, const uint8_t* next, size_t count, uint8_t alpha);

// The blend of two 24-bit bitmaps of frame's size into frame, row by row.
// False (frame untouched) when a bitmap is not 24-bit or differs in size.
bool CrossFadeBlend(TKivGdiBitmap& frame, TKivGdiBitmap& old, TKivGdiBitmap& next, uint8_t alpha);

namespace Platform::Windowing {
class TWindow;
}

// One frame: old blended towards next by alpha into frame (all three 24-bit of
// one size), then frame copied onto window's surface with its top-left at
// origin (client coordinates, clipped to the window) and that part shown.
// False, nothing drawn, when the blend refuses the bitmaps.
bool DrawCrossFadeFrame(Platform::Windowing::TWindow& window, const TPoint& origin, TKivGdiBitmap& frame,
                        TKivGdiBitmap& old, TKivGdiBitmap& next, uint8_t alpha);

class TCrossFadeKivBitmap : public TKivPhotoBitmap {
public:
    explicit TCrossFadeKivBitmap(TKivObjects* objects = nullptr, TPhotoPlayerFactory factory = {});
    // A running fade ends with the final picture; no loaded event fires.
    ~TCrossFadeKivBitmap() override;

    // Whether the next photo fades in. Read when LoadFile starts: switching it
    // on later does not fade the photo being loaded.
    bool CrossFade() const { return m_CrossFade; }
    void SetCrossFade(bool value) { m_CrossFade = value; }
    // Milliseconds from the first frame to the final picture; 0 or less: none.
    int32_t FadeDuration = DefaultFadeDuration;

    void LoadFile(const std::string& fileName) override;
    void UnloadFile() override;
    void PhotoReady() override;

    // Starts the timed blend from old to next (24-bit, the picture's size) on
    // the host window and answers true; the bitmaps are held until it ends,
    // when RenderImage draws the picture (PhotoReady's fade: the final photo).
    // False, and nothing drawn, without a host window, for a picture of no
    // size, bitmaps of another size, or no time to fade.
    bool CrossFade(const TKivGdiBitmapRef& old, const TKivGdiBitmapRef& next);
    bool Fading() const { return m_FadeTimer.Enabled(); }
    // Ends a running fade at once: the final picture, then the loaded events
    // of the photo faded in. Nothing when no fade runs.
    void EndFade();
    // Frames drawn since the picture was made.
    uint32_t FadeFrameCount() const { return m_FadeFrameCount; }

protected:
    void DoBoundsChanged(bool moved, bool resized) override;

private:
    enum class TFadeEnd : uint8_t { Notify, Silent };

    // Draws the frame for the time now; false when the time is up.
    bool DrawFadeFrame();
    void FadeTick();
    void FinishFade(TFadeEnd end);
    TKivGdiBitmapRef MakeFadeBitmap() const;

    bool m_CrossFade = false;
    bool m_FadePending = false;
    TKivGdiBitmapRef m_Snapshot;
    TKivGdiBitmapRef m_FadeOld;
    TKivGdiBitmapRef m_FadeNew;
    TKivGdiBitmapRef m_Frame;
    TPoint m_FadeOrigin;
    uint64_t m_FadeStart = 0;
    int32_t m_FadeDuration = 0;
    // The inherited PhotoReady (loaded events) waits for the fade's end.
    bool m_ReadyAfterFade = false;
    uint32_t m_FadeFrameCount = 0;
    TPictureTimer m_FadeTimer{CrossFadeFrameMs};
};
