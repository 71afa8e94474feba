#include "Graphics/KivBitmapGlobals.h"

#include <atomic>
#include <mutex>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Gdi/GdiObjects.h"

namespace {

bool TrackMouseEventReplacement(TTrackMouseEventRecord* /*eventTrack*/) {
    Platform::Gdi::SetLastError(0xFFFFFFFFu);
    return false;
}

// Guards start-up and shut-down; the objects themselves are read without it.
std::recursive_mutex g_UnitLock;
std::atomic<bool> g_Initialized{false};
std::atomic<TTrackMouseEventProc> g_InstalledTrackMouseEvent{nullptr};
std::atomic<TTrackMouseEventProc> g_TrackMouseEvent{TrackMouseEventReplacement};
TCriticalSection* g_GdiLock = nullptr;
TKivMemoryBitmapRef g_StockMemoryBitmap;
Platform::Gdi::TBrush* g_SharedBrush = nullptr;
TKivGdiBitmapRef g_MeasureBitmap;

struct TUnitFinalizer {
    ~TUnitFinalizer() { KivBitmapFinalization(); }
};

void EnsureInitialized() {
    if (g_Initialized.load(std::memory_order_acquire))
        return;
    KivBitmapInitialization();
    // Made after the first start-up, so that it runs before the shut-down of
    // the units that start-up used (KivGdiBitmap).
    static TUnitFinalizer finalizer;
}

}  // namespace

TTrackMouseEventProc TrackMouseEventProc() {
    EnsureInitialized();
    return g_TrackMouseEvent.load();
}

bool KivTrackMouseEvent(TTrackMouseEventRecord* eventTrack) {
    return TrackMouseEventProc()(eventTrack);
}

void SetTrackMouseEventProc(TTrackMouseEventProc proc) {
    g_InstalledTrackMouseEvent.store(proc);
    if (g_Initialized.load())
        g_TrackMouseEvent.store(proc ? proc : TrackMouseEventReplacement);
}

TCriticalSection& GdiLock() {
    EnsureInitialized();
    return *g_GdiLock;
}

const TKivMemoryBitmapRef& StockMemoryBitmap() {
    EnsureInitialized();
    return g_StockMemoryBitmap;
}

Platform::Gdi::TBrush* SharedBrush() {
    EnsureInitialized();
    return g_SharedBrush;
}

TKivGdiBitmap* MeasureBitmap() {
    EnsureInitialized();
    return g_MeasureBitmap.get();
}

bool KivBitmapInitialized() {
    return g_Initialized.load();
}

void KivBitmapInitialization() {
    std::lock_guard<std::recursive_mutex> guard(g_UnitLock);
    if (g_Initialized.load())
        return;
    // The unit this one builds on starts first, as units start in use order.
    KivGdiBitmapInitialization();
    DWriteLn("KivBitmap.Initialization");
    TTrackMouseEventProc installed = g_InstalledTrackMouseEvent.load();
    g_TrackMouseEvent.store(installed ? installed : TrackMouseEventReplacement);
    g_GdiLock = new TCriticalSection;
    g_StockMemoryBitmap = TKivMemoryBitmapRef::Make();
    g_SharedBrush = new Platform::Gdi::TBrush;
    g_MeasureBitmap = TKivGdiBitmapRef::Make();
    g_MeasureBitmap->SetSize(1, 1, false, pf24bit);
    g_Initialized.store(true, std::memory_order_release);
}

void KivBitmapFinalization() {
    std::lock_guard<std::recursive_mutex> guard(g_UnitLock);
    if (!g_Initialized.load())
        return;
    DWriteLn("KivBitmap.Finalization");
    g_GdiLock->Enter();
    int32_t count = g_StockMemoryBitmap->GetRefCount();
    if (count != 1)
        DWriteLn(Format("KivBitmap.Finalization: StockMemoryBitmap.RefCount is %d it should be 1", {count}));
    g_StockMemoryBitmap.reset();
    delete g_SharedBrush;
    g_SharedBrush = nullptr;
    g_MeasureBitmap.reset();
    // Leave before freeing: a critical section is never destroyed while held.
    g_GdiLock->Leave();
    delete g_GdiLock;
    g_GdiLock = nullptr;
    g_TrackMouseEvent.store(TrackMouseEventReplacement);
    g_Initialized.store(false);
}
