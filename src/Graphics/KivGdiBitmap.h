#pragma once
// Unit KivGdiBitmap: the two reference-counted pixel storages of a widget
// node. TKivMemoryBitmap is a plain block that the software routines draw on;
// TKivGdiBitmap is a device-independent bitmap with its own memory DC, used
// whenever GDI must draw on or read the pixels (text, GDI blits, files,
// palettes). Nodes share storages copy-on-write.
//
// Thread: memory storages count references with interlocked operations and
// may be released from any thread; GDI storages belong to the main thread.
//
// A storage is held only through TKivStorageRef (TKivMemoryBitmapRef,
// TKivGdiBitmapRef): a new one is made with Make, copies share it, and the last
// reference to go frees it, also when a step after the making throws.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "Graphics/KivBitmapTypes.h"
#include "Graphics/KivGraphics.h"
#include "Platform/Classes/Component.h"
#include "Platform/Gdi/Gdi.h"

// An owning, counted reference to a pixel storage. T counts its own references
// (a new storage starts at 1, which Make hands to the first TKivStorageRef);
// copying takes one more, destruction or reset drops one.
template <class T>
class TKivStorageRef {
public:
    constexpr TKivStorageRef() noexcept = default;
    constexpr TKivStorageRef(std::nullptr_t) noexcept {}
    TKivStorageRef(const TKivStorageRef& other) noexcept : m_Object(other.m_Object) {
        if (m_Object)
            m_Object->AddRef();
    }
    TKivStorageRef(TKivStorageRef&& other) noexcept : m_Object(std::exchange(other.m_Object, nullptr)) {}
    ~TKivStorageRef() { reset(); }
    // By value: assigning a reference to the same storage (or to itself) keeps it alive.
    TKivStorageRef& operator=(TKivStorageRef other) noexcept {
        std::swap(m_Object, other.m_Object);
        return *this;
    }

    // A new storage, held by the answer only.
    template <class... TArgs>
    static TKivStorageRef Make(TArgs&&... args) {
        return TKivStorageRef(new T(std::forward<TArgs>(args)...));
    }

    T* get() const noexcept { return m_Object; }
    T* operator->() const noexcept { return m_Object; }
    T& operator*() const noexcept { return *m_Object; }
    explicit operator bool() const noexcept { return m_Object != nullptr; }
    void reset() noexcept {
        if (T* object = std::exchange(m_Object, nullptr))
            object->Release();
    }

    friend bool operator==(const TKivStorageRef& a, const TKivStorageRef& b) noexcept {
        return a.m_Object == b.m_Object;
    }
    friend bool operator==(const TKivStorageRef& a, std::nullptr_t) noexcept { return a.m_Object == nullptr; }

private:
    // Takes over the reference that a new storage starts with.
    explicit TKivStorageRef(T* adopted) noexcept : m_Object(adopted) {}

    T* m_Object = nullptr;
};

// Plain memory of Size bytes; its contents are undefined after SetSize.
class TKivMemoryBitmap : public TObject {
public:
    // RefCount 1, no data.
    TKivMemoryBitmap() = default;
    // SetSize(0). Reached through the last reference's release only.
    ~TKivMemoryBitmap() override;
    TKivMemoryBitmap(const TKivMemoryBitmap&) = delete;
    TKivMemoryBitmap& operator=(const TKivMemoryBitmap&) = delete;

    // When newSize differs: frees the old block and allocates newSize zeroed
    // bytes (none for 0; a negative size counts as 0). The old contents are lost.
    void SetSize(int32_t newSize);

    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    uint8_t* GetData() const { return m_Data.get(); }
    int32_t GetSize() const { return m_Size; }

private:
    friend class TKivStorageRef<TKivMemoryBitmap>;
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the object frees itself when none is left.
    void Release();

    std::atomic<int32_t> m_RefCount{1};
    std::unique_ptr<uint8_t[]> m_Data;
    int32_t m_Size = 0;
};

// A DIB section (or a screen-compatible bitmap for pfDevice) with a lazily
// made memory DC, palette and colour table. Raises EGdiError (the platform's
// last error) when a DC or bitmap cannot be created.
class TKivGdiBitmap : public TPersistent {
public:
    // RefCount 1, Empty, pf24bit, no bitmap.
    TKivGdiBitmap();
    // SetSize(0, 0, False, PixelFormat) and FreeColorTable.
    ~TKivGdiBitmap() override;
    TKivGdiBitmap(const TKivGdiBitmap&) = delete;
    TKivGdiBitmap& operator=(const TKivGdiBitmap&) = delete;

    int32_t GetRefCount() const { return m_RefCount; }

    // Resizes (and reformats); with keepContents the old pixels stay at the
    // top-left corner. A width or height of 0 leaves an empty storage.
    void SetSize(int32_t width, int32_t height, bool keepContents, TPixelFormat pixelFormat);
    // Flushes pending GDI drawing and answers the pixels (nullptr when empty
    // or for pfDevice). Every software access to the pixels goes through here.
    uint8_t* GetBits();
    // The memory DC with the bitmap and the palette (if any) selected.
    Platform::Gdi::HDC GetDC();
    void FreeDC();
    // The 256-entry colour table (blue, green, red, 0), filled from the system
    // palette on first use.
    Platform::Gdi::RGBQUAD* GetColorTable();
    void FreeColorTable();
    // The logical palette of the colour table's biClrUsed entries.
    Platform::Gdi::HPALETTE GetPalette();
    void FreePalette();

    // Copies a GDI bitmap (not taken over; the caller still owns it).
    void AssignFromHandle(Platform::Gdi::HBITMAP bitmap);
    // Suite paths (drive letters) or native paths. A file that cannot be read
    // raises EFOpenError, contents that are no valid bitmap EInvalidGraphic
    // with the reason.
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName);

    // nil or Self: nothing; a TBitmap or a TKivGdiBitmap is copied; anything
    // else raises the class library's conversion error.
    void Assign(TPersistent* source) override;
    void AssignFromGdiBitmap(TKivGdiBitmap* source);
    void AssignFromBitmap(TBitmap* source);

    // GDI fills with the shared brush, inside GdiLock. Color's top byte is
    // ignored.
    void FillRect(const TRect& rect, uint32_t color);
    // Bands of sideWidth at the left and right and bandHeight at the top and
    // bottom (one GDI frame when both are 1).
    void FrameRect(const TRect& rect, int32_t sideWidth, int32_t bandHeight, uint32_t color);
    // 1 quarter turn clockwise, 2 half turn, 3 quarter turn anticlockwise;
    // anything else changes nothing. The image keeps its width and height, so
    // a quarter turn is complete only for a square image.
    void Rotate(int32_t mode);

    int32_t GetWidth() const { return m_Header.biWidth; }
    // Absolute height (the header's height is negative for top-down rows).
    int32_t GetHeight() const { return m_Header.biHeight < 0 ? -m_Header.biHeight : m_Header.biHeight; }
    TPixelFormat GetPixelFormat() const { return m_PixelFormat; }
    bool GetEmpty() const { return m_Empty; }
    int32_t GetStride() const { return m_Stride; }
    Platform::Gdi::HBITMAP GetHandle() const { return m_Handle; }
    const Platform::Gdi::BITMAPINFOHEADER& GetHeader() const { return m_Header; }
    bool GetKeepPixelFormat() const { return m_KeepPixelFormat; }
    void SetKeepPixelFormat(bool value) { m_KeepPixelFormat = value; }

private:
    friend class TKivStorageRef<TKivGdiBitmap>;
    void AddRef() { ++m_RefCount; }
    void Release();

    // Makes the own colour table that of source (both of up to 8 bits and the
    // same depth), so that a copy keeps every colour.
    void TakeColorTable(const Platform::Gdi::RGBQUAD* colors, uint32_t count);

    int32_t m_RefCount = 1;
    Platform::Gdi::HDC m_DC = nullptr;
    Platform::Gdi::HBITMAP m_Handle = nullptr;
    Platform::Gdi::HPALETTE m_Palette = nullptr;
    Platform::Gdi::HGDIOBJ m_OldBitmap = nullptr;
    Platform::Gdi::HPALETTE m_OldPalette = nullptr;
    bool m_Empty = true;
    bool m_KeepPixelFormat = false;
    Platform::Gdi::BITMAPINFOHEADER m_Header{};
    TPixelFormat m_PixelFormat = pf24bit;
    int32_t m_Stride = 0;
    uint8_t* m_Bits = nullptr;
    std::unique_ptr<Platform::Gdi::RGBQUAD[]> m_ColorTable;
};

using TKivMemoryBitmapRef = TKivStorageRef<TKivMemoryBitmap>;
using TKivGdiBitmapRef = TKivStorageRef<TKivGdiBitmap>;

// 1 pf1bit, 4 pf4bit, 8 pf8bit, 16 pf16bit, 24 pf24bit, 32 pf32bit, else pfDevice.
TPixelFormat BitsToPixelFormat(int32_t bits);
// pf1bit 1, pf4bit 4, pf8bit 8, pf15bit and pf16bit 16, pf24bit 24, pf32bit 32, else 0.
int32_t PixelFormatToBits(TPixelFormat format);
// The screen's depth as a pixel format (pf24bit headless).
TPixelFormat ScreenPixelFormat();

// The unit's start-up and shut-down debug lines ("KivGdiBitmap.Initialization",
// "KivGdiBitmap.Finalization"). Start-up runs when the first GDI storage is
// made, shut-down at process exit; both are idempotent.
void KivGdiBitmapInitialization();
void KivGdiBitmapFinalization();
