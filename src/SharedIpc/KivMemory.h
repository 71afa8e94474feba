#pragma once
// TKivMemoryManager: a first-fit heap inside a memory block it is handed. Every
// link is an offset from the block start, so that processes that map the same
// block at different addresses can all follow them.
//
// Block format (32-bit little-endian words, offsets from the block start):
//   0  Size       total bytes of the block
//   4  FirstFree  offset of the first free node, 0 = none
//   8  Used       bytes outside free nodes (header, root, allocated blocks, tail)
//   12 RootSize   the root size the creator asked for; the size word of the root
//   16 Root       RootSize rounded up to 16 bytes, zero at creation
//   16 + R        first free node at creation
// The last bytes of the block (8 in every block the bus makes, whose size is
// 8 modulo 16) belong to no node and count as Used.
// Free node: word Size, word Next (ascending addresses; 0 ends the list); all its
// bytes after those two words are zero; no two free nodes touch.
// Allocated block: a word with the requested byte count N, then the N bytes the
// caller gets; it occupies BlockSize(N) = N + 4 rounded up to 16 bytes.
// Invariant: Used + the sizes of all free nodes = Size.
//
// The block may be shared with other processes and so may hold anything: every
// word read from it is checked before it is followed, and a bad one raises
// EKivDamaged, never reads or writes outside the block.
//
// Thread: none of its own; the caller serialises (TKivProcessMemory holds the
// group mutex around every operation).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivException.h"
#include "Platform/Classes/Object.h"
#include "Platform/System/NamedObject.h"

// Raised when a shared heap or a shared record turns out to be inconsistent.
// The bus treats it as damage of the group.
class EKivDamaged : public EKivFailed {
public:
    using EKivFailed::EKivFailed;
};

class TKivMemoryManager : public TObject {
public:
    TKivMemoryManager() = default;
    TKivMemoryManager(const TKivMemoryManager&) = delete;
    TKivMemoryManager& operator=(const TKivMemoryManager&) = delete;

    // 16 header bytes + the tail bytes of a block of the standard kind.
    static constexpr uint32_t HeaderSize() { return 24; }
    // Bytes an allocation of n bytes occupies: (n + 19) with the low four bits
    // cleared. Computed in 64 bits so that a huge request cannot wrap around to a
    // small block; Alloc refuses anything that does not fit the heap.
    static constexpr uint64_t BlockSize(uint64_t n) { return (n + 19) & ~uint64_t(15); }

    virtual uint32_t GetSize();
    virtual uint32_t GetUsed();
    virtual void* GetRoot();
    // Attaches to block, of which capacity bytes are addressable. With init the
    // block is formatted as a heap of capacity bytes first; raises
    // EKivOutOfMemory "Size is less than %d" when it is too small, and
    // EKivAlreadyOpen "Already open" when open.
    virtual void Open(void* block, uint32_t capacity, bool init, uint32_t rootSize);
    // Copies the heap into newBlock (newSize addressable bytes, at least Size)
    // and continues there; the extra space becomes free.
    virtual void Relocate(void* newBlock, uint32_t newSize);
    // Marks the manager closed; the block is untouched.
    virtual void Close();
    // Address of n new zero bytes, or nullptr when no free node is large enough.
    virtual void* Alloc(uint64_t n);
    // Returns a block that Alloc handed out; nullptr is ignored. Raises
    // EKivFailed for an address that cannot be a block of this heap and
    // EKivDamaged when the heap is inconsistent around it.
    virtual void Free(void* p);
    // Consistency report of the free list; empty when sound. Repairs nothing and
    // always ends, also on a cyclic list.
    virtual void Check(std::string& report);

    // An allocated block: its start (the size word; the caller's bytes begin 4
    // further) and the bytes it occupies.
    struct TExtent {
        uint32_t Start;
        uint32_t Length;
    };
    // The blocks a sound heap has handed out, in address order, found by walking
    // the free list and the blocks between its nodes. Raises EKivDamaged when
    // the two do not tile the heap.
    std::vector<TExtent> AllocatedBlocks();
    // The extent of the block whose caller's bytes begin at offset, from its
    // size word; raises EKivDamaged when it does not lie in the heap.
    TExtent BlockAt(uint32_t offset);
    // Makes the heap hold exactly the given blocks (any order; their size words
    // are kept): everything else becomes free, zeroed and linked afresh, and
    // Used is counted again. For a heap whose free list a writer that died may
    // have left half changed. Raises EKivDamaged when blocks overlap or leave
    // the heap.
    void Rebuild(std::vector<TExtent> blocks);

    void* OffsetToPointer(uint32_t offset) const { return m_Block + offset; }
    uint32_t PointerToOffset(const void* p) const {
        return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - m_Block);
    }
    // The size word in front of p (for the root: RootSize).
    uint32_t SizeOf(const void* p) const;

    bool GetOpen() const { return m_Open; }
    // Addressable bytes of the current block (the mapping's size).
    uint32_t GetCapacity() const { return m_Capacity; }
    // True when [offset, offset + size) lies inside an allocatable part of the
    // heap (after the root, before the tail) and offset is 4-aligned. Used by the
    // bus to check offsets read from shared memory before following them.
    bool IsInside(uint64_t offset, uint64_t size);

private:
    struct TLimits {
        uint32_t Size;   // the Size word, checked against the capacity
        uint32_t Start;  // first byte after the root
        uint32_t End;    // end of the allocatable area (start of the tail)
    };
    // The checked header; raises EKivDamaged when Size or RootSize are unsound.
    TLimits Limits();
    void RequireOpen(const char* text) const;
    uint32_t Word(uint32_t offset) const;
    void SetWord(uint32_t offset, uint32_t value);
    // Raises EKivDamaged unless the free node at offset is sound within limits.
    void CheckNode(const TLimits& limits, uint32_t offset);

    uint8_t* m_Block = nullptr;
    uint32_t m_Capacity = 0;
    bool m_Open = false;
};

namespace Platform {
class TNamedSection;
}
class TKivMutex;

// A named (or, with an empty name, anonymous) page-file section that holds a
// 4-byte size word followed by the data; the view handed out points after the
// size word. Not thread-safe.
class TKivMappedMemory : public TObject {
public:
    TKivMappedMemory();
    ~TKivMappedMemory() override;
    TKivMappedMemory(const TKivMappedMemory&) = delete;
    TKivMappedMemory& operator=(const TKivMappedMemory&) = delete;

    // Creates or opens the section name of size + 4 bytes and maps it writable.
    // existed: the section was there already; then it must carry size in its size
    // word. Raises EKivAlreadyOpen "Already open", EKivFailed "Failed to open
    // memory" (cannot be created) or "Failed to map memory" (cannot be mapped, or
    // another size); a failed Open leaves the object closed and reusable.
    // unheld: what to do with a section that its holders left behind by dying
    // (NamedObject.h); Keep joins it as it stands.
    void Open(const std::string& name, uint32_t size, bool& existed,
              Platform::TUnheldFile unheld = Platform::TUnheldFile::Renew);
    void Close();
    // The size word; raises EKivNotOpen "Not open" when closed.
    uint32_t GetSize() const;
    // The data after the size word; nullptr when closed.
    void* GetView() const { return m_View; }
    bool GetOpen() const { return m_Open; }

private:
    std::unique_ptr<Platform::TNamedSection> m_Section;
    void* m_View = nullptr;
    bool m_Open = false;
};

// A heap in a named section, shared by every process that opens the name, under
// a mutex that the caller owns and passes in (the bus passes its group mutex).
// Every operation but the two offset conversions takes that mutex (waiting
// without limit) for its duration and gives it back, also on exceptions. The
// mutex is recursive, so a caller that already holds it may call freely.
//
// Pointers into the heap stay valid only while the caller holds the mutex and
// the mapping stays the same; offsets stay valid across Relocate and processes.
class TKivProcessMemory : public TObject {
public:
    TKivProcessMemory();
    ~TKivProcessMemory() override;
    TKivProcessMemory(const TKivProcessMemory&) = delete;
    TKivProcessMemory& operator=(const TKivProcessMemory&) = delete;

    // The section size that holds a heap of heapSize bytes with a root of rootSize.
    static uint64_t SectionSize(uint64_t heapSize, uint64_t rootSize);

    // Joins the heap in section name, or makes it (formatted) when the section is
    // new. existed (optional) tells which. Failing to map is retried every
    // 1000 ms for at most RetryLimitMs, then the last error is raised. With
    // TUnheldFile::Keep a section whose holders all died is joined as it stands
    // rather than made afresh.
    void Open(const std::string& name, TKivMutex* mutex, uint32_t heapSize, uint32_t rootSize,
              bool* existed = nullptr, Platform::TUnheldFile unheld = Platform::TUnheldFile::Renew);
    void Close();
    // Moves the heap into section newName with room for newHeapSize: a new section
    // gets a copy of this heap, grown; an existing one (another process moved
    // first; with Keep also one whose holders died) is joined as it is. The old
    // section is let go.
    void Relocate(const std::string& newName, uint32_t newHeapSize,
                  Platform::TUnheldFile unheld = Platform::TUnheldFile::Renew);
    void* Alloc(uint64_t n);
    void Free(void* p);
    // The section's size word.
    uint32_t GetSize();
    void* GetRoot();
    uint32_t GetRootSize();
    uint32_t PointerToOffset(const void* p) const { return m_Manager->PointerToOffset(p); }
    void* OffsetToPointer(uint32_t offset) const { return m_Manager->OffsetToPointer(offset); }
    virtual void Check(std::string& report);

    bool GetOpen() const { return m_Open; }
    // The manager of the current mapping (for record checks; valid while open).
    TKivMemoryManager& GetManager() { return *m_Manager; }

    // How long Open and Relocate keep retrying a section that does not open.
    static constexpr uint64_t RetryLimitMs = 30000;
    static constexpr uint32_t RetryPauseMs = 1000;

private:
    class TLockGuard;
    void RequireOpen() const;
    // Opens mapping name of size bytes, retrying as described above.
    void OpenMapping(TKivMappedMemory& mapping, const std::string& name, uint32_t size, bool& existed,
                     Platform::TUnheldFile unheld);

    std::unique_ptr<TKivMemoryManager> m_Manager;
    std::unique_ptr<TKivMappedMemory> m_Mapping;
    TKivMutex* m_Mutex = nullptr;  // not owned; the caller's
    bool m_Open = false;
};
