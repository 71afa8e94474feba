#pragma once
// The class library's bitmap, canvas and brush, as far as the suite uses them:
// a TBitmap is a DIB section of a pixel format with scan-line access, a canvas
// (a memory DC with the bitmap selected) and BMP file and stream I/O. Changing
// the size or the format keeps the pixels that still fit, converted by BitBlt.
//
// Formats of up to 8 bits get the system palette's first 2, 16 or 256 colours
// (1 bit: black and white); pf15bit and pf16bit are both 5-5-5 pixels; pfDevice
// and pfCustom are the screen's depth.
//
// Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Object.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Gdi/Gdi.h"

namespace Platform::Gdi {

enum TPixelFormat : uint8_t {
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

// Bits per pixel of a format (0 for pfDevice and pfCustom).
int BitsOfPixelFormat(TPixelFormat format);
// 1/4/8/16/24/32 to their pixel formats; anything else is pfDevice.
TPixelFormat PixelFormatOfBits(int bits);

// Raised for a file or stream that is no valid bitmap, and for scan-line
// access outside the image.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A solid brush of a colour (0x00BBGGRR); the handle follows the colour.
class TBrush : public TObject {
public:
    TBrush() = default;
    ~TBrush() override;
    TBrush(const TBrush&) = delete;
    TBrush& operator=(const TBrush&) = delete;

    COLORREF GetColor() const { return m_Color; }
    void SetColor(COLORREF color);
    // Created on first use; owned by the brush.
    HBRUSH GetHandle();

private:
    COLORREF m_Color = RGB(255, 255, 255);
    HBRUSH m_Handle = nullptr;
};

class TCanvas {
public:
    explicit TCanvas(HDC dc) : m_Handle(dc) {}
    HDC GetHandle() const { return m_Handle; }
    TBrush& GetBrush() { return m_Brush; }
    void FillRect(const RECT& rect) { Platform::Gdi::FillRect(m_Handle, &rect, m_Brush.GetHandle()); }

private:
    HDC m_Handle;
    TBrush m_Brush;
};

class TBitmap : public TPersistent {
public:
    TBitmap();
    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    void SetWidth(int32_t width) { SetSize(width, m_Height); }
    void SetHeight(int32_t height) { SetSize(m_Width, height); }
    void SetSize(int32_t width, int32_t height);
    TPixelFormat GetPixelFormat() const { return m_PixelFormat; }
    void SetPixelFormat(TPixelFormat format);
    bool GetEmpty() const { return m_Handle == nullptr; }

    // Address of row (0 = top); raises EInvalidGraphic outside the image.
    uint8_t* ScanLine(int32_t row);
    // The bitmap handle (owned by this object); nullptr while empty.
    HBITMAP GetHandle() const { return m_Handle; }
    // The canvas of the current image; raises EInvalidGraphic while empty.
    TCanvas& GetCanvas();

    // Copies size, format and pixels (colour table included) of another
    // TBitmap; nil empties this one; anything else goes to the inherited
    // Assign (which asks the source to AssignTo this bitmap).
    void Assign(TPersistent* source) override;

    // Raise EFOpenError when the file cannot be opened or written and
    // EInvalidGraphic ("Bitmap image is not valid: <reason>") for bad contents.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);
    // Reads the rest of the stream as one BMP file image.
    void LoadFromStream(TStream& stream);
    void SaveToStream(TStream& stream);

private:
    void Rebuild(int32_t width, int32_t height, TPixelFormat format);
    void TakeHandle(HBITMAP handle, TPixelFormat format);
    void FreeCanvas();

    HBITMAP m_Handle = nullptr;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    TPixelFormat m_PixelFormat = pfDevice;
    std::unique_ptr<TCanvas> m_Canvas;
    HGDIOBJ m_CanvasOldBitmap = nullptr;
};

}  // namespace Platform::Gdi
