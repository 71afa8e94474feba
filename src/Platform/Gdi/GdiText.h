#pragma once
// The seam of GDI text output. The text engine (FreeType + fontconfig) is a
// separate unit of this area: it derives its fonts from TGdiFont, installs
// itself with SetTextEngine at start-up and draws into the bitmap selected in
// the DC through the pixel helpers of GdiObjects.h, using the DC's text colour,
// background colour and mode. Until one is installed every call below fails
// (answers 0/false) with ERROR_NOT_SUPPORTED.

#include <cstdint>
#include <string>

#include "Platform/Gdi/GdiObjects.h"

namespace Platform::Gdi {

// DrawTextEx format flags the suite uses.
inline constexpr uint32_t DT_LEFT = 0x0000;
inline constexpr uint32_t DT_CENTER = 0x0001;
inline constexpr uint32_t DT_RIGHT = 0x0002;
inline constexpr uint32_t DT_WORDBREAK = 0x0010;
inline constexpr uint32_t DT_SINGLELINE = 0x0020;
inline constexpr uint32_t DT_CALCRECT = 0x0400;
inline constexpr uint32_t DT_NOPREFIX = 0x0800;
inline constexpr uint32_t DT_END_ELLIPSIS = 0x8000;
inline constexpr uint32_t DT_MODIFYSTRING = 0x10000;

class TGdiTextEngine {
public:
    virtual ~TGdiTextEngine() = default;
    // Text is UTF-8. Answers the height of the text drawn or measured, 0 on
    // failure. DT_CALCRECT measures into rect without drawing; DT_MODIFYSTRING
    // writes the shortened text back into text.
    virtual int DrawTextEx(HDC dc, std::string& text, RECT& rect, uint32_t format) = 0;
    virtual bool TextOut(HDC dc, int32_t x, int32_t y, const std::string& text) = 0;
    virtual bool GetTextExtentPoint32(HDC dc, const std::string& text, SIZE& size) = 0;
};

// Installs the engine (not owned; it must outlive its use); nullptr removes it.
void SetTextEngine(TGdiTextEngine* engine);
TGdiTextEngine* GetTextEngine();

int DrawTextEx(HDC dc, std::string& text, RECT& rect, uint32_t format);
bool TextOut(HDC dc, int32_t x, int32_t y, const std::string& text);
bool GetTextExtentPoint32(HDC dc, const std::string& text, SIZE& size);

}  // namespace Platform::Gdi
