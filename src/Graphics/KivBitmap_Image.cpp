// TKivBitmap: image storage (memory or GDI, shared copy-on-write), pixel
// access, fills and frames, and copies from and to other images.

#include <cstring>
#include <mutex>
#include <vector>

#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmapGlobals.h"
#include "Graphics/KivGraphics.h"

using Platform::Gdi::HDC;
using Platform::Gdi::RECT;

// ---- storage helpers: the node holds exactly one reference to one storage ----
//
// A replacement storage is made and filled in a local reference before it takes
// the old one's place, so a step that throws frees it and the node keeps the
// storage it had.

void TKivBitmap::AdoptStockStorage() {
    m_MemoryStorage = StockMemoryBitmap();
    m_Image = TKivBitmapData{};
    m_Image.BytesPerPixel = 3;
    m_Image.PixelFormat = pf24bit;
    m_Routines = GetBlitRoutines(m_Image);
}

void TKivBitmap::ReleaseStorage() {
    m_MemoryStorage.reset();
    m_GdiStorage.reset();
}

void TKivBitmap::PointDescriptorAt(uint8_t* bits) {
    m_Image.Bits = bits;
    m_Image.ScanLine0 = bits ? bits + m_Image.Size - m_Image.Stride : nullptr;
}

bool TKivBitmap::IsEmpty() const {
    return m_Image.Width == 0 || m_Image.Height == 0;
}

void TKivBitmap::ChangeImageSize(int32_t width, int32_t height, TPixelFormat pixelFormat) {
    if (m_SizeMode == smImageFollowsBounds) {
        width = m_Width - m_PaddingLeft - m_PaddingRight;
        height = m_Height - m_PaddingTop - m_PaddingBottom;
    }
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    const bool sizeChanged = width != m_Image.Width || height != m_Image.Height;
    const bool formatChanged = pixelFormat != PixelFormat();
    if (!sizeChanged && !formatChanged)
        return;

    if (formatChanged) {
        int bpp = BytesPerPixelOfFormat(pixelFormat);
        if (bpp < 0)
            Fatal("ChangeImageSize: Unknown PixelFormat");
        m_Image.BytesPerPixel = bpp;
        if (pixelFormat == pfDevice && m_MemoryStorage) {
            TKivGdiBitmapRef gdi = TKivGdiBitmapRef::Make();
            gdi->SetKeepPixelFormat(m_KeepPixelFormat);
            m_MemoryStorage.reset();
            m_GdiStorage = std::move(gdi);
        }
        m_Image.PixelFormat = pixelFormat;
        m_Routines = GetBlitRoutines(m_Image);
    }
    // Sizes whose byte count does not fit the descriptor are refused before
    // anything is allocated.
    const int64_t stride = (int64_t(width) * m_Image.BytesPerPixel + 3) & ~int64_t(3);
    const int64_t size = stride * height;
    if (size > INT32_MAX)
        throw EKivOutOfMemory(ClassName() + ".ChangeImageSize: Image too large");
    m_Image.Width = width;
    m_Image.Height = height;
    m_Image.Stride = static_cast<int32_t>(stride);
    m_Image.Size = static_cast<int32_t>(size);

    if (m_GdiStorage) {
        if (m_GdiStorage->GetRefCount() > 1) {
            TKivGdiBitmapRef gdi = TKivGdiBitmapRef::Make();
            gdi->SetKeepPixelFormat(m_KeepPixelFormat);
            m_GdiStorage = std::move(gdi);
        }
        m_GdiStorage->SetSize(width, height, false, m_Image.PixelFormat);
        PointDescriptorAt((m_GdiStorage->GetBits()));
    } else {
        // A shared storage (the stock one always is) is never written; an
        // empty image always lives in the stock storage.
        const TKivMemoryBitmapRef& stock = StockMemoryBitmap();
        if (m_MemoryStorage->GetRefCount() > 1 || m_Image.Size == 0)
            m_MemoryStorage = m_Image.Size == 0 ? stock : TKivMemoryBitmapRef::Make();
        if (m_MemoryStorage != stock)
            m_MemoryStorage->SetSize(m_Image.Size);
        PointDescriptorAt((m_MemoryStorage->GetData()));
    }
    Invalidate();
    if (formatChanged)
        FollowParentFormat(m_Image.PixelFormat);
    if (sizeChanged)
        AlignImage();
    DoImageChange();
    if (sizeChanged && m_SizeMode == smBoundsFollowImage)
        SetBounds(m_Left, m_Top, m_Width, m_Height);
}

void TKivBitmap::FollowParentFormat(TPixelFormat format) {
    TChildrenLock lock(this);
    for (int32_t i = 0; i < m_ChildCount; ++i) {
        TKivBitmap* child = m_Children[size_t(i)];
        if (child->m_ParentPixelFormat && child->m_Image.PixelFormat != format)
            child->ChangeImageSize(child->m_Image.Width, child->m_Image.Height, format);
    }
}

void TKivBitmap::SetImageSize(int32_t width, int32_t height) {
    ChangeImageSize(width, height, m_Image.PixelFormat);
}

void TKivBitmap::SetPixelFormat(TPixelFormat value) {
    m_ParentPixelFormat = false;
    ChangeImageSize(m_Image.Width, m_Image.Height, value);
}

void TKivBitmap::SetKeepPixelFormat(bool value) {
    m_KeepPixelFormat = value;
    if (m_GdiStorage)
        m_GdiStorage->SetKeepPixelFormat(value);
}

void TKivBitmap::SetStorage(int mode) {
    if (mode == 0) {
        if (m_GdiStorage)
            return;
        TKivGdiBitmapRef gdi = TKivGdiBitmapRef::Make();
        gdi->SetKeepPixelFormat(m_KeepPixelFormat);
        gdi->SetSize(m_Image.Width, m_Image.Height, false, m_Image.PixelFormat);
        uint8_t* bits = (gdi->GetBits());
        if (bits && m_Image.Bits)
            std::memcpy(bits, m_Image.Bits, size_t(m_Image.Size));
        m_MemoryStorage.reset();
        m_GdiStorage = std::move(gdi);
        PointDescriptorAt(bits);
    } else if (mode == 1) {
        if (!m_GdiStorage)
            return;
        if (m_Image.PixelFormat == pfDevice)
            SetPixelFormat(ScreenPixelFormat());
        TKivMemoryBitmapRef memory;
        if (m_Image.Size == 0) {
            memory = StockMemoryBitmap();
        } else {
            memory = TKivMemoryBitmapRef::Make();
            memory->SetSize(m_Image.Size);
            const void* bits = m_GdiStorage->GetBits();
            if (bits)
                std::memcpy(memory->GetData(), bits, size_t(m_Image.Size));
        }
        m_GdiStorage.reset();
        m_MemoryStorage = std::move(memory);
        PointDescriptorAt((m_MemoryStorage->GetData()));
    }
}

void TKivBitmap::MakeImageUnique(bool copy) {
    if (m_GdiStorage) {
        if (m_GdiStorage->GetRefCount() <= 1)
            return;
        TKivGdiBitmapRef gdi = TKivGdiBitmapRef::Make();
        gdi->SetKeepPixelFormat(m_KeepPixelFormat);
        if (copy)
            gdi->Assign(m_GdiStorage.get());
        else
            gdi->SetSize(m_Image.Width, m_Image.Height, false, m_Image.PixelFormat);
        m_GdiStorage = std::move(gdi);
        PointDescriptorAt((m_GdiStorage->GetBits()));
        return;
    }
    if (m_MemoryStorage->GetRefCount() <= 1 || m_Image.Size == 0)
        return;
    TKivMemoryBitmapRef memory = TKivMemoryBitmapRef::Make();
    memory->SetSize(m_Image.Size);
    if (copy && m_Image.Bits)
        std::memcpy(memory->GetData(), m_Image.Bits, size_t(m_Image.Size));
    m_MemoryStorage = std::move(memory);
    PointDescriptorAt((m_MemoryStorage->GetData()));
}

void TKivBitmap::ShareImage(TKivBitmap* source) {
    if (!source || source == this)
        return;
    source->UpdateBuffer();
    if (m_SizeMode == smImageFollowsBounds)
        m_SizeMode = smIndependent;
    if (m_KeepPixelFormat && source->m_Image.PixelFormat != m_Image.PixelFormat) {
        SetStorage(0);
        source->SetStorage(0);
        ChangeImageSize(source->m_Image.Width, source->m_Image.Height, m_Image.PixelFormat);
        m_GdiStorage->Assign(source->m_GdiStorage.get());
        PointDescriptorAt((m_GdiStorage->GetBits()));
        return;
    }
    const TPixelFormat oldFormat = m_Image.PixelFormat;
    m_MemoryStorage = source->m_MemoryStorage;
    m_GdiStorage = source->m_GdiStorage;
    m_Image = source->m_Image;
    m_Routines = source->m_Routines;
    m_ParentPixelFormat = false;
    if (oldFormat != m_Image.PixelFormat)
        FollowParentFormat(m_Image.PixelFormat);
    Invalidate();
    AlignImage();
    DoImageChange();
    if (m_SizeMode == smBoundsFollowImage)
        SetBounds(m_Left, m_Top, m_Width, m_Height);
}

HDC TKivBitmap::GetDC() {
    SetStorage(0);
    return m_GdiStorage->GetDC();
}

const TKivBitmapData& TKivBitmap::GetImageData() {
    if (m_Image.PixelFormat == pfDevice)
        SetPixelFormat(ScreenPixelFormat());
    if (m_GdiStorage) {
        Platform::Gdi::GdiFlush();
        PointDescriptorAt((m_GdiStorage->GetBits()));
    }
    return m_Image;
}

const TKivBitmapData& TKivBitmap::GetWritableImageData() {
    GetImageData();
    MakeImageUnique(true);
    return m_Image;
}

uint32_t TKivBitmap::GetPixel(int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= m_Image.Width || y >= m_Image.Height)
        return m_Color;
    if (m_Routines)
        return m_Routines->GetPixel(&GetImageData(), x, y);
    return Platform::Gdi::GetPixel(GetDC(), x, y);
}

void TKivBitmap::SetPixel(int32_t x, int32_t y, uint32_t color) {
    if (x < 0 || y < 0 || x >= m_Image.Width || y >= m_Image.Height)
        return;
    if (m_Routines) {
        m_Routines->SetPixel(&GetWritableImageData(), x, y, color);
        return;
    }
    MakeImageUnique(true);
    Platform::Gdi::SetPixel(GetDC(), x, y, color & 0xFFFFFF);
}

void TKivBitmap::FillRect(const TRect& rect, uint32_t color) {
    if (FillImageRect(rect, color))
        Invalidate();
}

bool TKivBitmap::FillImageRect(const TRect& rect, uint32_t color) {
    TRect r = rect;
    if (r.Left < 0)
        r.Left = 0;
    if (r.Top < 0)
        r.Top = 0;
    if (r.Right > m_Image.Width)
        r.Right = m_Image.Width;
    if (r.Bottom > m_Image.Height)
        r.Bottom = m_Image.Height;
    if (r.IsEmpty())
        return false;
    if (m_Routines) {
        m_Routines->FillRect(&GetWritableImageData(), r.Left, r.Top, r.Width(), r.Height(), color);
    } else {
        MakeImageUnique(true);
        SetStorage(0);
        m_GdiStorage->FillRect(r, color);
    }
    return true;
}

void TKivBitmap::FrameRect(const TRect& rect, int32_t sideWidth, int32_t bandHeight, uint32_t color) {
    TRect r = rect;
    if (r.Left < 0)
        r.Left = 0;
    if (r.Top < 0)
        r.Top = 0;
    if (r.Right > m_Image.Width)
        r.Right = m_Image.Width;
    if (r.Bottom > m_Image.Height)
        r.Bottom = m_Image.Height;
    if (!(r.Left + sideWidth < r.Right - sideWidth && r.Top + bandHeight < r.Bottom - bandHeight))
        return;
    if (m_Routines) {
        m_Routines->FrameRect(&GetWritableImageData(), r.Left, r.Top, r.Width(), r.Height(), sideWidth,
                              bandHeight, color);
    } else {
        MakeImageUnique(true);
        SetStorage(0);
        m_GdiStorage->FrameRect(r, sideWidth, bandHeight, color);
    }
    Invalidate();
}

// ---- Assign family ----

void TKivBitmap::Assign(TPersistent* source) {
    if (!source || source == this)
        return;
    if (auto* kiv = dynamic_cast<TKivBitmap*>(source)) {
        AssignFromKivBitmap(kiv);
    } else if (auto* gdi = dynamic_cast<TKivGdiBitmap*>(source)) {
        AssignFromGdiBitmap(gdi);
    } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
        AssignFromBitmap(bitmap);
    } else {
        TKivPersistent::Assign(source);
    }
}

void TKivBitmap::AssignFromKivBitmap(TKivBitmap* source) {
    if (!source || source == this)
        return;
    TKivBitmap* parent = m_Parent;
    if (parent)
        parent->DisableAlign();
    try {
        m_SizeMode = smIndependent;
        ShareImage(source);
        SetTransparent(source->m_Transparent);
        m_IgnoreMouse = source->m_IgnoreMouse;
        SetKeepPixelFormat(source->m_KeepPixelFormat);
        SetParentPixelFormat(source->m_ParentPixelFormat);
        SetParentColor(source->m_ParentColor);
        if (!source->m_ParentColor)
            SetColor(source->m_Color);
        SetParentCursor(source->m_ParentCursor);
        if (!source->m_ParentCursor)
            SetCursor(source->m_Cursor);
        SetParentFont(source->m_ParentFont);
        if (!source->m_ParentFont)
            SetFont(source->m_Font);
        SetParentColors(source->m_ParentColors);
        if (!source->m_ParentColors)
            SetColors(source->m_Colors);
        SetParentFonts(source->m_ParentFonts);
        if (!source->m_ParentFonts)
            SetFonts(source->m_Fonts);
        SetParentBitmaps(source->m_ParentBitmaps);
        if (!source->m_ParentBitmaps)
            SetBitmaps(source->m_Bitmaps);
        SetPadding(source->m_PaddingLeft, source->m_PaddingTop, source->m_PaddingRight,
                   source->m_PaddingBottom);
        SetImageAlign(source->m_ImageAlignHorz, source->m_ImageAlignVert);
        SetImageLeft(source->m_ImageLeft);
        SetImageTop(source->m_ImageTop);
        SetAlign(source->m_HorzAlign, source->m_VertAlign);
        SetBounds(source->m_Left, source->m_Top, source->m_Width, source->m_Height);
        SetSizeMode(source->m_SizeMode);
    } catch (...) {
        if (parent)
            parent->EnableAlign();
        throw;
    }
    if (parent)
        parent->EnableAlign();
}

void TKivBitmap::AssignFromGdiBitmap(TKivGdiBitmap* source) {
    if (!source)
        return;
    if (m_SizeMode == smImageFollowsBounds)
        m_SizeMode = smIndependent;
    const TPixelFormat sourceFormat = source->GetPixelFormat();
    if (m_KeepPixelFormat) {
        ChangeImageSize(source->GetWidth(), source->GetHeight(), m_Image.PixelFormat);
        if (sourceFormat != m_Image.PixelFormat)
            SetStorage(0);
    } else {
        m_ParentPixelFormat = false;
        ChangeImageSize(source->GetWidth(), source->GetHeight(), sourceFormat);
    }
    MakeImageUnique(false);
    if (m_GdiStorage) {
        m_GdiStorage->Assign(source);
        PointDescriptorAt((m_GdiStorage->GetBits()));
    } else if (m_Image.Bits) {
        const void* bits = source->GetBits();
        if (bits)
            std::memcpy(m_Image.Bits, bits, size_t(m_Image.Size));
    }
    Invalidate();
}

void TKivBitmap::AssignFromBitmap(TBitmap* source) {
    if (!source)
        return;
    if (m_SizeMode == smImageFollowsBounds)
        m_SizeMode = smIndependent;
    const TPixelFormat sourceFormat = source->GetPixelFormat();
    if (m_KeepPixelFormat) {
        ChangeImageSize(source->GetWidth(), source->GetHeight(), PixelFormat());
        if (sourceFormat != PixelFormat())
            SetStorage(0);
    } else {
        m_ParentPixelFormat = false;
        ChangeImageSize(source->GetWidth(), source->GetHeight(), sourceFormat);
    }
    MakeImageUnique(false);
    if (m_GdiStorage) {
        m_GdiStorage->AssignFromBitmap(source);
        PointDescriptorAt(m_GdiStorage->GetBits());
    } else if (m_Image.Bits) {
        const uint8_t* bits = TBitmapEx::ImageBits(*source);
        if (bits && TBitmapEx::ImageSize(*source) == m_Image.Size)
            std::memcpy(m_Image.Bits, bits, size_t(m_Image.Size));
    }
    Invalidate();
}

void TKivBitmap::AssignTo(TPersistent* dest) {
    auto* bitmap = dynamic_cast<TBitmap*>(dest);
    if (!bitmap) {
        TKivPersistent::AssignTo(dest);
        return;
    }
    if (!m_GdiStorage) {
        TBitmapEx::SetFormat(*bitmap, m_Image.Width, m_Image.Height, PixelFormat());
        uint8_t* bits = TBitmapEx::ImageBits(*bitmap);
        const TKivBitmapData& data = GetImageData();
        if (bits && data.Bits && TBitmapEx::ImageSize(*bitmap) == data.Size)
            std::memcpy(bits, data.Bits, size_t(data.Size));
        return;
    }
    bitmap->SetPixelFormat(PixelFormat());
    bitmap->SetSize(m_Image.Width, m_Image.Height);
    if (!IsEmpty())
        Platform::Gdi::BitBlt(bitmap->GetCanvas().GetHandle(), 0, 0, m_Image.Width, m_Image.Height, GetDC(),
                              0, 0, Platform::Gdi::SRCCOPY);
}

void TKivBitmap::LoadFromFile(const std::string& fileName) {
    TKivGdiBitmapRef gdi = TKivGdiBitmapRef::Make();
    gdi->LoadFromFile(fileName);
    AssignFromGdiBitmap(gdi.get());
}

void TKivBitmap::SaveToFile(const std::string& fileName) {
    SetStorage(0);
    try {
        m_GdiStorage->SaveToFile(fileName);
    } catch (...) {
        SetStorage(1);
        throw;
    }
    SetStorage(1);
}

// ---- the in-process bitmap clipboard ----

namespace {

// The latest image saved to the clipboard, as a BMP file image, and the data
// handle it was given. Guarded: any thread may save or load.
struct TBitmapClipboard {
    std::mutex Lock;
    std::vector<uint8_t> Bytes;
    uintptr_t Handle = 0;
};

TBitmapClipboard& Clipboard() {
    static TBitmapClipboard clipboard;
    return clipboard;
}

}  // namespace

void TKivBitmap::SaveToClipboardFormat(uint16_t& format, uintptr_t& data, uintptr_t& palette) {
    TBitmapEx bitmap;
    bitmap.SetPixelFormat(PixelFormat() == pfDevice ? ScreenPixelFormat() : PixelFormat());
    bitmap.SetSize(m_Image.Width, m_Image.Height);
    if (!IsEmpty())
        Platform::Gdi::BitBlt(bitmap.GetCanvas().GetHandle(), 0, 0, m_Image.Width, m_Image.Height, GetDC(), 0,
                              0, Platform::Gdi::SRCCOPY);
    TMemoryStream stream;
    bitmap.SaveToStream(stream);
    TBitmapClipboard& clipboard = Clipboard();
    std::lock_guard<std::mutex> lock(clipboard.Lock);
    clipboard.Bytes.assign(stream.Memory(), stream.Memory() + stream.GetSize());
    format = CF_BITMAP;
    data = ++clipboard.Handle;
    palette = 0;
}

void TKivBitmap::LoadFromClipboardFormat(uint16_t format, uintptr_t data, uintptr_t) {
    std::vector<uint8_t> bytes;
    {
        TBitmapClipboard& clipboard = Clipboard();
        std::lock_guard<std::mutex> lock(clipboard.Lock);
        if (format != CF_BITMAP || data == 0 || data != clipboard.Handle)
            throw Platform::Gdi::EInvalidGraphic("Unsupported clipboard format");
        bytes = clipboard.Bytes;
    }
    TBitmapEx bitmap;
    TReadOnlyMemoryStream stream(bytes.data(), int64_t(bytes.size()));
    bitmap.LoadFromStream(stream);
    AssignFromBitmap(&bitmap);
}
