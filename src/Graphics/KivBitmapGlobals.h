#pragma once
// The process-wide objects of unit KivBitmap, created by its start-up in this
// order and freed by its shut-down: the TrackMouseEvent entry, GdiLock,
// StockMemoryBitmap, SharedBrush and MeasureBitmap.
//
// Start-up runs on the first use of any of them (or explicitly); shut-down at
// process exit (or explicitly). Both are idempotent, and use after an explicit
// shut-down starts the unit again.
//
// Thread: GdiLock may be taken from any thread; SharedBrush and MeasureBitmap
// are used only while it is held; StockMemoryBitmap counts references
// atomically.

#include <cstdint>

#include "Graphics/KivGdiBitmap.h"
#include "Platform/Classes/CriticalSection.h"
#include "Platform/Gdi/Bitmap.h"

// The platform's TRACKMOUSEEVENT record.
struct TTrackMouseEventRecord {
    uint32_t cbSize = sizeof(TTrackMouseEventRecord);
    uint32_t dwFlags = 0;
    uintptr_t hwndTrack = 0;
    uint32_t dwHoverTime = 0;
};
using TTrackMouseEventProc = bool (*)(TTrackMouseEventRecord* eventTrack);

// The TrackMouseEvent entry that the host window calls. Until the window
// backend installs the platform's (SetTrackMouseEventProc), a replacement sets
// the last error to -1 and answers failure.
TTrackMouseEventProc TrackMouseEventProc();
bool KivTrackMouseEvent(TTrackMouseEventRecord* eventTrack);
// nullptr restores the replacement.
void SetTrackMouseEventProc(TTrackMouseEventProc proc);

// Serialises every use of SharedBrush and MeasureBitmap.
TCriticalSection& GdiLock();
// The empty memory storage that every new node shares (one reference is the
// unit's own; a node copies the answer to take its own).
const TKivMemoryBitmapRef& StockMemoryBitmap();
// The one brush of all GDI fills (hold GdiLock).
Platform::Gdi::TBrush* SharedBrush();
// A 1 x 1 pf24bit storage whose DC measures GDI text (hold GdiLock).
TKivGdiBitmap* MeasureBitmap();

// Holds GdiLock for a scope.
class TKivGdiLockGuard {
public:
    TKivGdiLockGuard() : m_Lock(GdiLock()) { m_Lock.Enter(); }
    ~TKivGdiLockGuard() { m_Lock.Leave(); }
    TKivGdiLockGuard(const TKivGdiLockGuard&) = delete;
    TKivGdiLockGuard& operator=(const TKivGdiLockGuard&) = delete;

private:
    TCriticalSection& m_Lock;
};

// Start-up: "KivBitmap.Initialization", then the objects above.
void KivBitmapInitialization();
// Shut-down: "KivBitmap.Finalization"; under GdiLock, a debug line
// "KivBitmap.Finalization: StockMemoryBitmap.RefCount is %d it should be 1"
// when nodes still share the stock storage; releases the stock storage and
// frees the brush and the measuring bitmap; then leaves GdiLock and frees it.
void KivBitmapFinalization();
bool KivBitmapInitialized();
