#include "Platform/Gdi/GdiText.h"

#include <atomic>

namespace Platform::Gdi {

namespace {
std::atomic<TGdiTextEngine*> g_Engine{nullptr};

TGdiTextEngine* Engine() {
    TGdiTextEngine* engine = g_Engine.load();
    if (!engine)
        SetLastError(ERROR_NOT_SUPPORTED);
    return engine;
}
}  // namespace

void SetTextEngine(TGdiTextEngine* engine) {
    g_Engine.store(engine);
}
TGdiTextEngine* GetTextEngine() {
    return g_Engine.load();
}

int DrawTextEx(HDC dc, std::string& text, RECT& rect, uint32_t format) {
    TGdiTextEngine* engine = Engine();
    return engine ? engine->DrawTextEx(dc, text, rect, format) : 0;
}

bool TextOut(HDC dc, int32_t x, int32_t y, const std::string& text) {
    TGdiTextEngine* engine = Engine();
    return engine && engine->TextOut(dc, x, y, text);
}

bool GetTextExtentPoint32(HDC dc, const std::string& text, SIZE& size) {
    TGdiTextEngine* engine = Engine();
    return engine && engine->GetTextExtentPoint32(dc, text, size);
}

}  // namespace Platform::Gdi
