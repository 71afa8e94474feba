#pragma once
// Unit KivDib: the panel's own drawing family. The panel does not use the
// widget tree; it renders a list of these objects into one back buffer.
//
// A TKivDib is a plain 24-bit pixel buffer (bottom-up rows of blue, green, red
// bytes, each row padded to 4 bytes). Panel artwork is stored at twice the
// width at which it is shown, so every object has a view: a cached half-width
// copy made by averaging columns. The panel lays out, paints and hit-tests
// views; the full image is the source when a prism turn squeezes an object.
//
// Thread: main thread.
//
// Continued in KivDib_Draw.cpp (drawing, text), KivDib_Narrow.cpp and
// KivDib_NarrowSimd.cpp (narrowing columns, see KivDib_Narrow.h) and
// KivDib_Bitmap.cpp (the platform bitmap helpers and the placeholder).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Graphics/KivBitmapTypes.h"
#include "Platform/Classes/Object.h"
#include "Platform/Gdi/Bitmap.h"

class TKivDib : public TObject {
public:
    TKivDib() = default;
    ~TKivDib() override;
    TKivDib(const TKivDib&) = delete;
    TKivDib& operator=(const TKivDib&) = delete;

    static constexpr int32_t BitsPerPixel = 24;
    static constexpr int32_t BytesPerPixel = 3;
    // Bytes a row of a 24-bit image of this width.
    static int32_t StrideOf(int32_t width) { return ((width * BitsPerPixel + 31) / 8) & ~3; }

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetStride() const { return m_Stride; }
    int32_t GetBufferSize() const { return m_BufferSize; }
    // Row y counted from the top; nullptr for an image without pixels. The
    // writable form counts as a change of the contents (see GetChangeCount):
    // write through its pointer before the image is next narrowed or drawn.
    uint8_t* Row(int32_t y);
    const uint8_t* Row(int32_t y) const;
    // Counts every change of size or contents: every writable row handed
    // out, SetSize, Crop, Assign, AssignBitmap and FillRect. What is cached
    // from the pixels (the row map of a turn's faces) holds only while it
    // stays the same.
    uint64_t GetChangeCount() const { return m_Changes; }
    // The top row (the last one in memory).
    uint8_t* ScanLine0() { return Row(0); }

    // 0 copies pixels; 1..256 blends them over the target, which keeps
    // Transparency/256 of its own colour.
    int32_t GetTransparency() const { return m_Transparency; }
    void SetTransparency(int32_t value) { m_Transparency = value; }
    int16_t GetCursor() const { return m_Cursor; }
    void SetCursor(int16_t value) { m_Cursor = value; }
    bool GetDirty() const { return m_Dirty; }
    void SetDirty(bool value) { m_Dirty = value; }
    // 0x00BBGGRR; used by the placeholder only.
    uint32_t GetColor() const { return m_Color; }
    void SetColor(uint32_t value) { m_Color = value; }

    // The half-width view, cached until size or contents change.
    virtual TKivDib* GetView();
    // Keeps pixels and view when the size is unchanged; otherwise the
    // contents are undefined afterwards and the view is dropped.
    virtual void SetSize(int32_t width, int32_t height);
    // Replaces the image by its Width x Height sub-rectangle at (srcX, srcY);
    // what lies outside the old image becomes black.
    virtual void Crop(int32_t srcX, int32_t srcY, int32_t width, int32_t height);
    // Size, Transparency and pixels of another object (itself: no effect).
    virtual void Assign(const TKivDib* source);
    // Size and pixels of a platform bitmap (converted to 24 bits); Transparency 0.
    virtual void AssignBitmap(Platform::Gdi::TBitmap& bitmap);
    // Writes the whole image narrowed to Width columns into target columns
    // [x, x + width), rows 0 .. Height - 1, clipped to the target. Width 0
    // draws nothing.
    virtual void StretchColumnsTo(TKivDib& target, int32_t x, int32_t width) const;
    // The same into rows no object owns: rows rows of targetWidth 24-bit
    // pixels from topRow on, step bytes apart (negative where the next row
    // lies lower in memory); rows 0 .. min(Height, rows) - 1 are written.
    virtual void StretchColumnsToRows(uint8_t* topRow, ptrdiff_t step, int32_t targetWidth, int32_t rows,
                                      int32_t x, int32_t width) const;
    // Copies a rectangle to a TKivDib or TKivDibBitmap target, honouring
    // Transparency; clipped against both images. Other classes raise.
    virtual void Draw(TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height,
                      int32_t srcX, int32_t srcY);
    // The same onto a platform canvas (a GDI copy; Transparency is ignored).
    virtual void DrawOnCanvas(Platform::Gdi::TCanvas& canvas, int32_t destX, int32_t destY, int32_t width,
                              int32_t height, int32_t srcX, int32_t srcY);
    // Coordinates relative to the view; true when the object changed its look.
    virtual bool MouseMove(TShiftState shift, int32_t x, int32_t y);
    virtual bool MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
    virtual bool MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);

    // Clipped to the image; sets Dirty when anything is left to fill.
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t color);
    void DropView() { m_View.reset(); }

protected:
    std::unique_ptr<TKivDib> m_View;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Stride = 0;
    int32_t m_BufferSize = 0;
    int32_t m_Transparency = 0;
    int16_t m_Cursor = 1;
    bool m_Dirty = false;
    uint32_t m_Color = 0;

private:
    void Changed() { ++m_Changes; }
    // The row map for narrowing (KivMapSameRows), or nullptr. It is made when
    // the same contents are narrowed a second time (a prism turn narrows each
    // face once a frame; a view narrows once) and kept while GetChangeCount
    // stays the same.
    const int32_t* SameRows() const;

    void DrawOnDib(TKivDib& target, int32_t destX, int32_t destY, int32_t width, int32_t height, int32_t srcX,
                   int32_t srcY) const;
    void DrawOnBitmap(class TKivDibBitmap& target, int32_t destX, int32_t destY, int32_t width,
                      int32_t height, int32_t srcX, int32_t srcY);

    std::vector<uint8_t> m_Bits;
    uint64_t m_Changes = 0;
    mutable std::vector<int32_t> m_SameRows;
    mutable uint64_t m_SameRowsChanges = UINT64_MAX;  // the count the map was made at
    mutable uint64_t m_NarrowedChanges = UINT64_MAX;  // the count at the last narrowing
};

// A placeholder that owns no pixels and draws as a filled rectangle of Color.
class TKivDibEmpty : public TKivDib {
public:
    TKivDib* GetView() override;
    void SetSize(int32_t width, int32_t height) override;
    void Crop(int32_t srcX, int32_t srcY, int32_t width, int32_t height) override;
    // Only another placeholder (size, Transparency and Color); others raise.
    void Assign(const TKivDib* source) override;
    // Always raises: a placeholder holds no pixels.
    void AssignBitmap(Platform::Gdi::TBitmap& bitmap) override;
    // Fills target columns with Color.
    void StretchColumnsTo(TKivDib& target, int32_t x, int32_t width) const override;
    void StretchColumnsToRows(uint8_t* topRow, ptrdiff_t step, int32_t targetWidth, int32_t rows, int32_t x,
                              int32_t width) const override;
    void Draw(TObject* target, int32_t destX, int32_t destY, int32_t width, int32_t height, int32_t srcX,
              int32_t srcY) override;
    void DrawOnCanvas(Platform::Gdi::TCanvas& canvas, int32_t destX, int32_t destY, int32_t width,
                      int32_t height, int32_t srcX, int32_t srcY) override;
};

// The platform's device-independent bitmap, subclassed so that Draw can
// recognise it and write into its pixels directly.
class TKivDibBitmap : public Platform::Gdi::TBitmap {};

// Bytes a row for 8, 16 or 24 bits a pixel (0 for any other depth).
int32_t KivBitmapStride(int32_t width, int32_t bits);
// Height x stride of the bitmap's current format.
int32_t KivBitmapBufferSize(Platform::Gdi::TBitmap& bitmap);
// Bits 0 keeps the format, 8 and 24 select those, anything else 16 bits; the
// size is set only when it differs.
void SetFormatAndSize(Platform::Gdi::TBitmap& bitmap, int32_t width, int32_t height, int32_t bits);
// To a platform bitmap by a GDI copy, to a TKivDib by a memory copy; a
// placeholder target is ignored and other classes raise.
void BlitTo(Platform::Gdi::TBitmap& bitmap, TObject* target, int32_t destX, int32_t destY, int32_t width,
            int32_t height, int32_t srcX, int32_t srcY);
void FillBitmapRect(Platform::Gdi::TBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height,
                    uint32_t color);

// Named images that the container owns. Stored names are upper case.
class TDIBContainer : public TObject {
public:
    TDIBContainer() = default;
    TDIBContainer(const TDIBContainer&) = delete;
    TDIBContainer& operator=(const TDIBContainer&) = delete;

    // Appends without checks and takes ownership.
    void Add(const std::string& name, std::unique_ptr<TKivDib> dib);
    // The first entry stored under the upper-cased name, or nullptr.
    TKivDib* Find(const std::string& name) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
    const std::string& GetName(int32_t index) const { return m_Items.at(static_cast<size_t>(index)).first; }
    TKivDib* Get(int32_t index) const { return m_Items.at(static_cast<size_t>(index)).second.get(); }

private:
    std::vector<std::pair<std::string, std::unique_ptr<TKivDib>>> m_Items;
};

// References to objects owned elsewhere; Changed is set by every Add, Put and
// Clear.
class TKivDibList : public TObject {
public:
    int32_t Add(TKivDib* dib);
    TKivDib* Get(int32_t index) const { return m_Items.at(static_cast<size_t>(index)); }
    void Put(int32_t index, TKivDib* dib);
    void Clear();
    // Clears and adds the other list's items in order (itself: no effect).
    void Assign(const TKivDibList& other);
    int32_t GetCount() const { return static_cast<int32_t>(m_Items.size()); }
    bool GetChanged() const { return m_Changed; }
    void SetChanged(bool value) { m_Changed = value; }

private:
    std::vector<TKivDib*> m_Items;
    bool m_Changed = false;
};

// Text from a container of glyph images: a character is looked up under its
// upper-case form, a blank under "SPACE"; characters without a glyph are
// skipped and take no room.
void MeasureText(const TDIBContainer& container, const std::string& text, int32_t& width, int32_t& height);
// Draws the glyphs' full images one after another from x on, tops at y.
void DrawText(TKivDib& bitmap, const TDIBContainer& container, int32_t x, const std::string& text, int32_t y);
