#include "Photo/PhotoGUI/KivD3DConnector.h"

#include <algorithm>
#include <cmath>

#include "Graphics/KivImage.h"
#include "Platform/Classes/Exception.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Windowing.h"

namespace {

// The software device's texture sizes: any size a 24-bit bitmap of the
// toolkit takes, up to a side a picture tile never needs to pass.
constexpr int32_t SoftwareMaxTexture = 4096;
constexpr uint64_t FrameMicroseconds = 1000000 / 60;

}  // namespace

TKivD3DDeviceClass KivD3DDeviceClass() {
    return TKivD3DDeviceClass::Software;
}

TKivD3DTextureLimits KivD3DTextureLimits() {
    return TKivD3DTextureLimits{1, SoftwareMaxTexture, 1, SoftwareMaxTexture};
}

TKivD3DQuad MakeKivD3DQuad(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t a, uint8_t r,
                           uint8_t g, uint8_t b, float tu, float tv) {
    const uint32_t colour = uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b;
    auto vertex = [&](int32_t x, int32_t y, float tu, float tv) {
        return TKivD3DVertex{float(x), float(y), 0.0f, 1.0f, colour, 0, tu, tv};
    };
    // The corners of the rectangle itself: a strip whose second and third
    // corners stood one pixel in would shear the picture by a pixel.
    return TKivD3DQuad{vertex(left, top, 0, 0), vertex(right, top, tu, 0), vertex(left, bottom, 0, tv),
                       vertex(right, bottom, tu, tv)};
}

// ---------------------------------------------------------------- surfaces

TKivD3DSurface::TKivD3DSurface(int32_t width, int32_t height)
    : m_Width(width), m_Height(height), m_Bitmap(TKivGdiBitmapRef::Make()) {
    m_Bitmap->SetSize(width, height, false, pf24bit);
    m_Data.Width = width;
    m_Data.Height = height;
    m_Data.BytesPerPixel = 3;
    m_Data.Stride = m_Bitmap->GetStride();
    m_Data.Size = m_Data.Stride * height;
    m_Data.PixelFormat = pf24bit;
}

const TKivBitmapData& TKivD3DSurface::Data() {
    // Asked each time: the bits are valid only after pending GDI drawing.
    m_Data.Bits = m_Bitmap->GetBits();
    m_Data.ScanLine0 = m_Data.Bits ? m_Data.Bits + m_Data.Size - m_Data.Stride : nullptr;
    return m_Data;
}

Platform::Gdi::HDC TKivD3DSurface::GetDC() {
    return m_Bitmap->GetDC();
}

void TKivD3DPrimary::Blt(TKivD3DSurface& source) {
    if (!m_Clipper)
        return;
    Platform::Windowing::TWindow* window = m_Clipper->Control().Window();
    if (!window || !window->GetDC())
        return;
    const int32_t width = std::min(source.Width(), window->ClientWidth());
    const int32_t height = std::min(source.Height(), window->ClientHeight());
    if (width <= 0 || height <= 0)
        return;
    Platform::Gdi::BitBlt(window->GetDC(), 0, 0, width, height, source.GetDC(), 0, 0, Platform::Gdi::SRCCOPY);
    window->PresentNow(Platform::Gdi::RECT{0, 0, width, height});
}

// ---------------------------------------------------------------- device

TKivD3DDevice::TKivD3DDevice(TKivD3DSurface& renderTarget)
    : m_RenderTarget(renderTarget), m_ViewWidth(renderTarget.Width()), m_ViewHeight(renderTarget.Height()) {}

void TKivD3DDevice::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height) {
    m_ViewX = x;
    m_ViewY = y;
    m_ViewWidth = width;
    m_ViewHeight = height;
}

void TKivD3DDevice::Clear(uint32_t rgb) {
    const TKivBitmapData& target = m_RenderTarget.Data();
    const int32_t left = std::max(m_ViewX, 0), top = std::max(m_ViewY, 0);
    const int32_t right = std::min(m_ViewX + m_ViewWidth, target.Width);
    const int32_t bottom = std::min(m_ViewY + m_ViewHeight, target.Height);
    if (target.Bits && right > left && bottom > top)
        GetBlitRoutines(target)->FillRect(&target, left, top, right - left, bottom - top, rgb);
}

void TKivD3DDevice::SetBlend(TKivD3DBlend source, TKivD3DBlend destination) {
    m_SrcBlend = source;
    m_DestBlend = destination;
}

bool TKivD3DDevice::SetTexture(TKivD3DSurface* texture) {
    m_Texture = texture;
    return texture != nullptr;
}

bool TKivD3DDevice::BeginScene() {
    if (m_InScene)
        return false;
    m_InScene = true;
    return true;
}

void TKivD3DDevice::EndScene() {
    m_InScene = false;
}

bool TKivD3DDevice::DrawQuad(const TKivD3DQuad& quad) {
    if (!m_InScene || !m_Texture)
        return false;
    const TKivBitmapData& target = m_RenderTarget.Data();
    const TKivBitmapData& texture = m_Texture->Data();
    if (!target.Bits || !texture.Bits)
        return false;
    const int32_t left = int32_t(std::lround(quad[0].X)), top = int32_t(std::lround(quad[0].Y));
    const int32_t width = int32_t(std::lround(quad[3].X)) - left;
    const int32_t height = int32_t(std::lround(quad[3].Y)) - top;
    if (width <= 0 || height <= 0)
        return true;
    const bool blend = m_AlphaBlend && m_SrcBlend == TKivD3DBlend::SrcAlpha &&
                       m_DestBlend == TKivD3DBlend::InvSrcAlpha && m_AlphaArg1 == TKivD3DAlphaArg::Diffuse;
    const uint8_t alpha = blend ? uint8_t(quad[0].Diffuse >> 24) : 255;
    // The quad's part inside the viewport and the render target.
    const int32_t clipLeft = std::max({left, m_ViewX, 0}), clipTop = std::max({top, m_ViewY, 0});
    const int32_t clipRight = std::min({left + width, m_ViewX + m_ViewWidth, target.Width});
    const int32_t clipBottom = std::min({top + height, m_ViewY + m_ViewHeight, target.Height});
    if (clipRight <= clipLeft || clipBottom <= clipTop || alpha == 0)
        return true;
    // The texture's part between the first and last corners' coordinates.
    const int32_t sourceX = int32_t(std::lround(quad[0].Tu * float(texture.Width)));
    const int32_t sourceY = int32_t(std::lround(quad[0].Tv * float(texture.Height)));
    const int32_t sourceWidth = int32_t(std::lround(quad[3].Tu * float(texture.Width))) - sourceX;
    const int32_t sourceHeight = int32_t(std::lround(quad[3].Tv * float(texture.Height))) - sourceY;
    if (sourceX < 0 || sourceY < 0 || sourceWidth <= 0 || sourceHeight <= 0 ||
        sourceX + sourceWidth > texture.Width || sourceY + sourceHeight > texture.Height)
        return false;
    const TKivBlitRoutines* routines = GetBlitRoutines(target);
    TKivBitmapData source = texture;
    int32_t fromX = sourceX, fromY = sourceY;
    if (sourceWidth != width || sourceHeight != height) {
        source.Width = width;
        source.Height = height;
        source.Stride = (width * 3 + 3) & ~3;
        source.Size = source.Stride * height;
        m_Stretched.assign(size_t(source.Size), 0);
        source.Bits = m_Stretched.data();
        source.ScanLine0 = source.Bits + source.Size - source.Stride;
        // The stretch reads its whole source block: hand it the part alone.
        TKivBitmapData part = texture;
        part.ScanLine0 = texture.Row(sourceY) + ptrdiff_t(sourceX) * 3;
        part.Width = sourceWidth;
        part.Height = sourceHeight;
        routines->StretchBilinear(&source, &part, 0, 0, width, height, 0, 0, sourceWidth, sourceHeight, 0);
        fromX = fromY = 0;
    }
    routines->BlendCopy(&target, &source, clipLeft, clipTop, clipRight - clipLeft, clipBottom - clipTop,
                        fromX + clipLeft - left, fromY + clipTop - top, alpha);
    return true;
}

void TKivD3DDirectDraw::WaitForVerticalBlank() {
    // The next frame boundary of a 60 Hz display, on the suite's clock.
    Platform::TClock& clock = Platform::Clock();
    const uint64_t now = clock.Ticks() * 1000;
    const uint64_t next = (now / FrameMicroseconds + 1) * FrameMicroseconds;
    clock.Sleep(uint32_t((next - now + 999) / 1000));
}

// ---------------------------------------------------------------- tiling

TRects TileKivD3DTexture(int32_t width, int32_t height, const TKivD3DTextureLimits& limits) {
    if (limits.MinWidth < 1 || limits.MinHeight < 1 || limits.MaxWidth < limits.MinWidth ||
        limits.MaxHeight < limits.MinHeight)
        throw Exception("TKivD3DTexture.Initialize: texture limits out of range");
    struct TSpan {
        int32_t Start, Size, Used;
    };
    auto spans = [](int32_t length, int32_t minimum, int32_t maximum) {
        std::vector<TSpan> out;
        for (int32_t at = 0; at < length;) {
            int32_t size = minimum;
            while (at + size < length && size < maximum) size *= 2;
            out.push_back({at, size, at + size >= length ? length - at : size});
            at += size;
        }
        return out;
    };
    TRects rects;
    const std::vector<TSpan> columns = spans(width, limits.MinWidth, limits.MaxWidth);
    for (const TSpan& row : spans(height, limits.MinHeight, limits.MaxHeight))
        for (const TSpan& column : columns)
            rects.push_back({column.Start, row.Start, column.Size, row.Size, column.Used, row.Used});
    return rects;
}

void TKivD3DTexture::Initialize(int32_t width, int32_t height, IKivD3DConnector& connector) {
    m_Rects.clear();
    m_Surfaces.clear();
    TRects rects = TileKivD3DTexture(width, height, connector.GetTextureLimits());
    std::vector<std::unique_ptr<TKivD3DSurface>> surfaces;
    for (const TKivD3DRect& rect : rects)
        surfaces.push_back(connector.CreateTextureSurface(rect.TexW, rect.TexH));
    m_Rects = std::move(rects);
    m_Surfaces = std::move(surfaces);
}

void TKivD3DTexture::Load(Platform::Gdi::HDC sourceDC, int32_t x, int32_t y) {
    for (size_t i = 0; i < m_Rects.size(); ++i) {
        const TKivD3DRect& rect = m_Rects[i];
        Platform::Gdi::BitBlt(m_Surfaces[i]->GetDC(), 0, 0, rect.UsedW, rect.UsedH, sourceDC, x + rect.X,
                              y + rect.Y, Platform::Gdi::SRCCOPY);
    }
}

void TKivD3DTexture::Draw(TKivD3DDevice& device, int32_t originX, int32_t originY, uint8_t alpha) {
    for (size_t i = 0; i < m_Rects.size(); ++i) {
        const TKivD3DRect& rect = m_Rects[i];
        // Only the part of a tile that holds the picture: the rest of an edge
        // tile's texture was never loaded and would draw past the picture.
        const int32_t left = originX + rect.X, top = originY + rect.Y;
        if (!device.SetTexture(m_Surfaces[i].get()))
            continue;
        const TKivD3DQuad quad =
            MakeKivD3DQuad(left, top, left + rect.UsedW, top + rect.UsedH, alpha, 255, 255, 255,
                           float(rect.UsedW) / float(rect.TexW), float(rect.UsedH) / float(rect.TexH));
        if (!device.DrawQuad(quad))
            break;
    }
}

// ---------------------------------------------------------------- connector

bool TKivD3DConnector::IsAccelerated() {
    const TKivD3DDeviceClass deviceClass = GetDeviceClass();
    return deviceClass == TKivD3DDeviceClass::Hardware || deviceClass == TKivD3DDeviceClass::HardwareTnL;
}

void TKivD3DConnector::EnterD3D() {
    LeaveD3D();
    try {
        if (!m_Control.Window())
            throw Exception("TKivD3DConnector.EnterD3D: the control has no window");
        m_DirectDraw = std::make_unique<TKivD3DDirectDraw>(m_Control);
        m_Primary = std::make_unique<TKivD3DPrimary>();
        m_Clipper = std::make_unique<TKivD3DClipper>(m_Control);
        m_Primary->SetClipper(m_Clipper.get());
        Resize();
    } catch (...) {
        LeaveD3D();
        throw;
    }
}

void TKivD3DConnector::LeaveD3D() {
    // The release order of the display driver's objects; nothing draws in
    // between, so the device never uses the render target released before it.
    m_RenderTarget.reset();
    m_Primary.reset();
    m_Device.reset();
    m_Direct3D.reset();
    m_DirectDraw.reset();
    m_Clipper.reset();
}

void TKivD3DConnector::Resize() {
    if (!m_DirectDraw)
        return;
    m_Device.reset();
    m_RenderTarget.reset();
    try {
        const int32_t width = std::max(m_Control.Width(), 0), height = std::max(m_Control.Height(), 0);
        m_RenderTarget = std::make_unique<TKivD3DSurface>(width, height);
        if (!m_Direct3D)
            m_Direct3D = std::make_unique<TKivD3DDirect3D>();
        m_Device = std::make_unique<TKivD3DDevice>(*m_RenderTarget);
        m_Device->SetViewport(0, 0, width, height);
    } catch (...) {
        m_Device.reset();
        m_RenderTarget.reset();
        throw;
    }
}

std::unique_ptr<TKivD3DSurface> TKivD3DConnector::CreateTextureSurface(int32_t width, int32_t height) {
    if (!m_DirectDraw)
        throw Exception("Remeber to call EnterD3D!");
    const TKivD3DTextureLimits limits = GetTextureLimits();
    if (width < limits.MinWidth || width > limits.MaxWidth || height < limits.MinHeight ||
        height > limits.MaxHeight)
        throw Exception("TKivD3DConnector.CreateTextureSurface: " + std::to_string(width) + " x " +
                        std::to_string(height) + " is outside the texture limits");
    return std::make_unique<TKivD3DSurface>(width, height);
}

std::shared_ptr<IKivD3DTexture> TKivD3DConnector::CreateTexture(int32_t width, int32_t height) {
    try {
        auto texture = std::make_shared<TKivD3DTexture>();
        texture->Initialize(width, height, *this);
        return texture;
    } catch (const std::exception&) {
        return nullptr;
    }
}

template <class F>
void TKivD3DConnector::Frame(bool clear, F&& draw) {
    TKivD3DDevice& device = *m_Device;
    if (clear)
        device.Clear(0);
    device.SetAlphaBlend(true);
    device.SetBlend(TKivD3DBlend::SrcAlpha, TKivD3DBlend::InvSrcAlpha);
    device.SetAlphaArg1(TKivD3DAlphaArg::Diffuse);
    try {
        if (device.BeginScene()) {
            try {
                draw(device);
            } catch (...) {
                device.SetTexture(nullptr);
                device.EndScene();
                throw;
            }
            device.SetTexture(nullptr);
            device.EndScene();
        }
    } catch (...) {
        device.SetAlphaBlend(false);
        throw;
    }
    device.SetAlphaBlend(false);
}

void TKivD3DConnector::DrawSurfaces(TKivD3DSurface* textureA, TKivD3DSurface* textureB, bool clear,
                                    uint8_t alpha, const TRect& rect) {
    if (!m_DirectDraw || !m_Device || !textureA || !textureB)
        return;
    Frame(clear, [&](TKivD3DDevice& device) {
        device.SetTexture(textureA);
        device.DrawQuad(MakeKivD3DQuad(rect.Left, rect.Top, rect.Right, rect.Bottom, alpha, 255, 255, 255));
        device.SetTexture(textureB);
        device.DrawQuad(MakeKivD3DQuad(rect.Left, rect.Top, rect.Right, rect.Bottom, uint8_t(255 - alpha),
                                       255, 255, 255));
    });
}

void TKivD3DConnector::DrawTextures(IKivD3DTexture* textureA, IKivD3DTexture* textureB, bool clear,
                                    uint8_t alpha, const TRect& rect) {
    if (!m_DirectDraw || !m_Device || !textureA || !textureB)
        return;
    Frame(clear, [&](TKivD3DDevice& device) {
        textureA->Draw(device, rect.Left, rect.Top, alpha);
        textureB->Draw(device, rect.Left, rect.Top, uint8_t(255 - alpha));
    });
}

void TKivD3DConnector::WaitForVerticalBlank() {
    if (m_DirectDraw)
        m_DirectDraw->WaitForVerticalBlank();
}
