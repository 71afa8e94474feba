#pragma once
// The photo browser's presentation layer: a window control's render target,
// textures cut into power-of-two tiles, quads blended with an alpha value and a
// frame put on the control's window. What a graphics card once did here is done
// in software: surfaces are 24-bit memory bitmaps, quads are drawn with the
// toolkit's blit routines, presenting copies the render target onto the
// window's surface, and the vertical blank is the next frame time on the
// suite's clock.
//
// Device detection runs once per process and answers the software device
// (class 0) with texture sizes from 1 to 4096, so IsAccelerated is false and a
// user that blends on its own when unaccelerated never enters this layer; the
// layer still works when entered.
//
// Main thread only.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Graphics/KivBitmapBlt.h"
#include "Graphics/KivGdiBitmap.h"
#include "Platform/Gdi/Gdi.h"

class TKivImage;

// The device classes of detection; accelerated are 2 and 3.
enum class TKivD3DDeviceClass : uint8_t { Software = 0, Mmx = 1, Hardware = 2, HardwareTnL = 3 };

struct TKivD3DTextureLimits {
    int32_t MinWidth = 0;
    int32_t MaxWidth = 0;
    int32_t MinHeight = 0;
    int32_t MaxHeight = 0;
};

// The detection's answers, made on first use and never changed.
TKivD3DDeviceClass KivD3DDeviceClass();
TKivD3DTextureLimits KivD3DTextureLimits();

// One vertex of a quad: position with reciprocal W, diffuse and specular
// colours, one texture coordinate pair.
struct TKivD3DVertex {
    float X, Y, Z, Rhw;
    uint32_t Diffuse;  // ARGB
    uint32_t Specular;
    float Tu, Tv;
};
static_assert(sizeof(TKivD3DVertex) == 32);
using TKivD3DQuad = std::array<TKivD3DVertex, 4>;  // a triangle strip

// The quad covering [left, right) x [top, bottom) with colour (a, r, g, b)
// and the texture from (0, 0) to (tu, tv) (1, 1 the whole texture).
TKivD3DQuad MakeKivD3DQuad(int32_t left, int32_t top, int32_t right, int32_t bottom, uint8_t a, uint8_t r,
                           uint8_t g, uint8_t b, float tu = 1.0f, float tv = 1.0f);

// A 24-bit memory surface with a device context.
class TKivD3DSurface {
public:
    TKivD3DSurface(int32_t width, int32_t height);
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    // The pixels for the blit routines.
    const TKivBitmapData& Data();
    Platform::Gdi::HDC GetDC();

private:
    int32_t m_Width, m_Height;
    TKivGdiBitmapRef m_Bitmap;
    TKivBitmapData m_Data;
};

// The window binding of the primary surface.
class TKivD3DClipper {
public:
    explicit TKivD3DClipper(TKivImage& control) : m_Control(control) {}
    TKivImage& Control() const { return m_Control; }

private:
    TKivImage& m_Control;
};

// The screen surface: the control's window, clipped to it.
class TKivD3DPrimary {
public:
    void SetClipper(TKivD3DClipper* clipper) { m_Clipper = clipper; }
    TKivD3DClipper* Clipper() const { return m_Clipper; }
    // Copies source onto the clipped window at its client origin and shows it.
    void Blt(TKivD3DSurface& source);

private:
    TKivD3DClipper* m_Clipper = nullptr;
};

class TKivD3DDirect3D {};

enum class TKivD3DBlend : uint8_t { One, Zero, SrcAlpha, InvSrcAlpha };
enum class TKivD3DAlphaArg : uint8_t { Texture, Diffuse };

// Draws axis-aligned textured quads into a render target.
class TKivD3DDevice {
public:
    explicit TKivD3DDevice(TKivD3DSurface& renderTarget);
    TKivD3DSurface& RenderTarget() const { return m_RenderTarget; }
    void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    void Clear(uint32_t rgb);
    void SetAlphaBlend(bool enabled) { m_AlphaBlend = enabled; }
    bool AlphaBlend() const { return m_AlphaBlend; }
    void SetBlend(TKivD3DBlend source, TKivD3DBlend destination);
    void SetAlphaArg1(TKivD3DAlphaArg arg) { m_AlphaArg1 = arg; }
    // False for nothing set (a nil texture unsets).
    bool SetTexture(TKivD3DSurface* texture);
    bool BeginScene();
    void EndScene();
    bool InScene() const { return m_InScene; }
    // One triangle strip of four vertices; false outside a scene or without a
    // texture. With blending on (source alpha over its inverse, the alpha the
    // diffuse one) the texture is blended by that alpha, otherwise copied; the
    // texture's part between the texture coordinates is stretched to the quad
    // when their sizes differ.
    bool DrawQuad(const TKivD3DQuad& quad);

private:
    TKivD3DSurface& m_RenderTarget;
    int32_t m_ViewX = 0, m_ViewY = 0, m_ViewWidth = 0, m_ViewHeight = 0;
    bool m_AlphaBlend = false;
    TKivD3DBlend m_SrcBlend = TKivD3DBlend::One, m_DestBlend = TKivD3DBlend::Zero;
    TKivD3DAlphaArg m_AlphaArg1 = TKivD3DAlphaArg::Texture;
    TKivD3DSurface* m_Texture = nullptr;
    bool m_InScene = false;
    std::vector<uint8_t> m_Stretched;  // a texture stretched to a quad's size
};

// The stand-in of the display driver's object: surfaces, the vertical blank.
class TKivD3DDirectDraw {
public:
    explicit TKivD3DDirectDraw(TKivImage& control) : m_Control(control) {}
    TKivImage& Control() const { return m_Control; }
    // Waits on the suite's clock for the next 60 Hz frame boundary.
    void WaitForVerticalBlank();

private:
    TKivImage& m_Control;
};

// A tile of a picture: its place, its texture's size and the part of the
// texture the picture fills.
struct TKivD3DRect {
    int32_t X, Y, TexW, TexH, UsedW, UsedH;
};
static_assert(sizeof(TKivD3DRect) == 24);
using TRects = std::vector<TKivD3DRect>;

// The tiling of a width x height picture under the limits; raises Exception
// for a minimum below 1 (the doubling would never reach the edge).
TRects TileKivD3DTexture(int32_t width, int32_t height, const TKivD3DTextureLimits& limits);

class IKivD3DConnector;

class IKivD3DTexture {
public:
    virtual ~IKivD3DTexture() = default;
    // Cuts the picture into tiles with a texture surface each; raises the
    // connector's error (no tiles are kept then).
    virtual void Initialize(int32_t width, int32_t height, IKivD3DConnector& connector) = 0;
    // Copies the picture from sourceDC at (x, y) into the tiles.
    virtual void Load(Platform::Gdi::HDC sourceDC, int32_t x, int32_t y) = 0;
    // Draws the tiles with their top-left at origin and the given alpha.
    virtual void Draw(TKivD3DDevice& device, int32_t originX, int32_t originY, uint8_t alpha) = 0;
};

class IKivD3DConnector {
public:
    virtual ~IKivD3DConnector() = default;
    virtual TKivD3DPrimary* GetPrimarySurface() = 0;
    virtual TKivD3DSurface* GetRenderTarget() = 0;
    virtual TKivD3DClipper* GetClipper() = 0;
    virtual TKivD3DDirect3D* GetDirect3D() = 0;
    virtual TKivD3DDirectDraw* GetDirectDraw() = 0;
    virtual TKivD3DDevice* GetDevice() = 0;
    virtual bool IsAccelerated() = 0;
    virtual TKivD3DDeviceClass GetDeviceClass() = 0;
    virtual TKivD3DTextureLimits GetTextureLimits() = 0;
    virtual TKivImage& GetControl() = 0;
    virtual void EnterD3D() = 0;
    virtual void LeaveD3D() = 0;
    virtual void Resize() = 0;
    // Raises Exception "Remeber to call EnterD3D!" before EnterD3D.
    virtual std::unique_ptr<TKivD3DSurface> CreateTextureSurface(int32_t width, int32_t height) = 0;
    // nullptr when the texture cannot be made.
    virtual std::shared_ptr<IKivD3DTexture> CreateTexture(int32_t width, int32_t height) = 0;
    virtual void DrawSurfaces(TKivD3DSurface* textureA, TKivD3DSurface* textureB, bool clear, uint8_t alpha,
                              const TRect& rect) = 0;
    virtual void DrawTextures(IKivD3DTexture* textureA, IKivD3DTexture* textureB, bool clear, uint8_t alpha,
                              const TRect& rect) = 0;
    virtual void WaitForVerticalBlank() = 0;
};

class TKivD3DConnector : public IKivD3DConnector {
public:
    // control: the window control drawn to; it outlives the connector.
    explicit TKivD3DConnector(TKivImage& control) : m_Control(control) {}
    ~TKivD3DConnector() override { LeaveD3D(); }
    TKivD3DConnector(const TKivD3DConnector&) = delete;
    TKivD3DConnector& operator=(const TKivD3DConnector&) = delete;

    TKivD3DPrimary* GetPrimarySurface() override { return m_Primary.get(); }
    TKivD3DSurface* GetRenderTarget() override { return m_RenderTarget.get(); }
    TKivD3DClipper* GetClipper() override { return m_Clipper.get(); }
    TKivD3DDirect3D* GetDirect3D() override { return m_Direct3D.get(); }
    TKivD3DDirectDraw* GetDirectDraw() override { return m_DirectDraw.get(); }
    TKivD3DDevice* GetDevice() override { return m_Device.get(); }
    bool IsAccelerated() override;
    TKivD3DDeviceClass GetDeviceClass() override { return KivD3DDeviceClass(); }
    TKivD3DTextureLimits GetTextureLimits() override { return KivD3DTextureLimits(); }
    TKivImage& GetControl() override { return m_Control; }
    void EnterD3D() override;
    void LeaveD3D() override;
    void Resize() override;
    std::unique_ptr<TKivD3DSurface> CreateTextureSurface(int32_t width, int32_t height) override;
    std::shared_ptr<IKivD3DTexture> CreateTexture(int32_t width, int32_t height) override;
    void DrawSurfaces(TKivD3DSurface* textureA, TKivD3DSurface* textureB, bool clear, uint8_t alpha,
                      const TRect& rect) override;
    void DrawTextures(IKivD3DTexture* textureA, IKivD3DTexture* textureB, bool clear, uint8_t alpha,
                      const TRect& rect) override;
    void WaitForVerticalBlank() override;

private:
    template <class F>
    void Frame(bool clear, F&& draw);

    TKivImage& m_Control;
    std::unique_ptr<TKivD3DDirectDraw> m_DirectDraw;
    std::unique_ptr<TKivD3DPrimary> m_Primary;
    std::unique_ptr<TKivD3DSurface> m_RenderTarget;
    std::unique_ptr<TKivD3DClipper> m_Clipper;
    std::unique_ptr<TKivD3DDirect3D> m_Direct3D;
    std::unique_ptr<TKivD3DDevice> m_Device;
};

// A picture held as texture tiles.
class TKivD3DTexture : public IKivD3DTexture {
public:
    void Initialize(int32_t width, int32_t height, IKivD3DConnector& connector) override;
    void Load(Platform::Gdi::HDC sourceDC, int32_t x, int32_t y) override;
    void Draw(TKivD3DDevice& device, int32_t originX, int32_t originY, uint8_t alpha) override;
    const TRects& Tiles() const { return m_Rects; }

private:
    TRects m_Rects;
    std::vector<std::unique_ptr<TKivD3DSurface>> m_Surfaces;
};
