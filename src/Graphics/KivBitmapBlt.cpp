#include "Graphics/KivBitmapBlt.h"

#include <atomic>
#include <cstdlib>
#include <mutex>

#include "Graphics/KivBitmapBlt24.h"
#include "KivMediaCommunication/KivUtils.h"

namespace {

constexpr int FormatCount = 9;  // pfDevice .. pfCustom

std::atomic<const TKivBlitRoutines*> g_Tables[FormatCount];
std::atomic<uint64_t> g_ScratchHeapBlocks{0};
std::mutex g_UnitLock;
bool g_Initialized = false;

// Runs the unit's shut-down when the process ends, once start-up has run.
struct TUnitFinalizer {
    ~TUnitFinalizer() { KivBitmapBltFinalization(); }
};

void EnsureInitialized() {
    static std::once_flag once;
    std::call_once(once, [] {
        KivBitmapBltInitialization();
        // Made after start-up (and the debug output it used), so it runs first
        // at exit.
        static TUnitFinalizer finalizer;
    });
}

}  // namespace

void KivBitmapBltInitialization() {
    std::lock_guard<std::mutex> guard(g_UnitLock);
    if (g_Initialized)
        return;
    DWriteLn("KivBitmapBlt.Initialization");
    g_Tables[pf24bit].store(GetBlitRoutines24());
    g_Initialized = true;
}

void KivBitmapBltFinalization() {
    std::lock_guard<std::mutex> guard(g_UnitLock);
    if (!g_Initialized)
        return;
    DWriteLn("KivBitmapBlt.Finalization");
    g_Tables[pf24bit].store(nullptr);
    g_Initialized = false;
}

const TKivBlitRoutines* GetBlitRoutines(uint8_t pixelFormat) {
    EnsureInitialized();
    if (pixelFormat >= FormatCount)
        return nullptr;
    return g_Tables[pixelFormat].load(std::memory_order_acquire);
}

const TKivBlitRoutines* GetBlitRoutines(const TKivBitmapData& data) {
    return GetBlitRoutines(data.PixelFormat);
}

void* AllocScratch(size_t size, void* stackBuffer) {
    if (size <= KivScratchStackSize)
        return stackBuffer;
    void* block = std::malloc(size);
    if (!block)
        throw std::bad_alloc();
    g_ScratchHeapBlocks.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void FreeScratch(void* buffer, void* stackBuffer) {
    if (buffer != stackBuffer)
        std::free(buffer);
}

uint64_t KivScratchHeapBlocks() {
    return g_ScratchHeapBlocks.load(std::memory_order_relaxed);
}
