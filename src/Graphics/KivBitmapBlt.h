#pragma once
// Unit KivBitmapBlt: the descriptor of a pixel block, the table of software
// pixel routines of a pixel format, and the scratch buffers those routines use.
//
// Only pf24bit has routines (KivBitmapBlt24); a nil table means the format is
// drawn through GDI. The routines check nothing: callers clip first.
// Thread: the routines are reentrant; each works on the blocks it is handed.

#include <cstddef>
#include <cstdint>

#include "Graphics/KivGraphics.h"

// One pixel block. Rows are stored bottom-up and 4-byte aligned: row y (0 =
// top) starts at ScanLine0 - y * Stride, pixel (x, y) at that address plus
// x * BytesPerPixel. The field order is that of the suite's descriptor; the
// two address fields are pointer-sized (they held 32-bit addresses on the
// original platform), the others 32-bit.
struct TKivBitmapData {
    uint8_t* Bits = nullptr;       // lowest byte of the block
    uint8_t* ScanLine0 = nullptr;  // row 0, the top row: Bits + Size - Stride
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;                   // (Width * BytesPerPixel + 3) and not 3
    int32_t Size = 0;                     // Stride * Height
    int32_t BytesPerPixel = 0;            // 3 for pf24bit
    TPixelFormat PixelFormat = pfDevice;  // one byte

    uint8_t* Row(int32_t y) const { return ScanLine0 - static_cast<ptrdiff_t>(y) * Stride; }
};

// The 14 routines of a pixel format, in the suite's order. Coordinates and
// sizes are pixels; colours as in KivGraphics.h.
struct TKivBlitRoutines {
    uint32_t (*GetPixel)(const TKivBitmapData* data, int32_t x, int32_t y);
    void (*SetPixel)(const TKivBitmapData* data, int32_t x, int32_t y, uint32_t color);
    void (*FillRect)(const TKivBitmapData* data, int32_t x, int32_t y, int32_t width, int32_t height,
                     uint32_t color);
    void (*FrameRect)(const TKivBitmapData* data, int32_t x, int32_t y, int32_t width, int32_t height,
                      int32_t sideWidth, int32_t bandHeight, uint32_t color);
    void (*Copy)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                 int32_t width, int32_t height, int32_t srcX, int32_t srcY);
    void (*BlendCopy)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                      int32_t width, int32_t height, int32_t srcX, int32_t srcY, uint8_t alpha);
    void (*CopyLut)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                    int32_t width, int32_t height, int32_t srcX, int32_t srcY, int32_t offset0,
                    int32_t offset1, int32_t offset2);
    void (*CopyTint)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                     int32_t width, int32_t height, int32_t srcX, int32_t srcY, uint32_t color);
    void (*CopyKeyed)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                      int32_t width, int32_t height, int32_t srcX, int32_t srcY, uint32_t key);
    void (*BlendKeyed)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                       int32_t width, int32_t height, int32_t srcX, int32_t srcY, uint32_t key,
                       uint8_t alpha);
    void (*CopyGray)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                     int32_t width, int32_t height, int32_t srcX, int32_t srcY, int32_t offset);
    void (*StretchNearest)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                           int32_t dstWidth, int32_t dstHeight, int32_t srcX, int32_t srcY, int32_t srcWidth,
                           int32_t srcHeight, int32_t offset);
    void (*StretchNearestTint)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX,
                               int32_t dstY, int32_t dstWidth, int32_t dstHeight, int32_t srcX, int32_t srcY,
                               int32_t srcWidth, int32_t srcHeight, uint32_t color);
    void (*StretchBilinear)(const TKivBitmapData* dst, const TKivBitmapData* src, int32_t dstX, int32_t dstY,
                            int32_t dstWidth, int32_t dstHeight, int32_t srcX, int32_t srcY, int32_t srcWidth,
                            int32_t srcHeight, int32_t offset);
};

// The table for data's pixel format; nullptr unless pf24bit.
const TKivBlitRoutines* GetBlitRoutines(const TKivBitmapData& data);
// The same by format value (pfDevice .. pfCustom; others nullptr).
const TKivBlitRoutines* GetBlitRoutines(uint8_t pixelFormat);

// The caller's stack buffer for scratch rows.
inline constexpr size_t KivScratchStackSize = 4096;
// stackBuffer (KivScratchStackSize bytes in the caller's frame) when size fits
// in it, otherwise a new heap block of size bytes that FreeScratch frees.
void* AllocScratch(size_t size, void* stackBuffer);
void FreeScratch(void* buffer, void* stackBuffer);
// Heap blocks AllocScratch has handed out since the start (diagnostics).
uint64_t KivScratchHeapBlocks();

// The unit's start-up and shut-down: enter and remove the pf24bit table, each
// with its debug line ("KivBitmapBlt.Initialization", "KivBitmapBlt.Finalization").
// Start-up runs on first use of the tables; shut-down at process exit. Both
// are idempotent.
void KivBitmapBltInitialization();
void KivBitmapBltFinalization();
