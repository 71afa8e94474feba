#pragma once
// Unit KivFileCache: TKivFileCache, a fixed number of equally sized items (its
// slots) in one file, each found by a string key, the least recently used slot
// reused for a new key. The thumbnail store keeps rendered thumbnails in one
// between runs; an item is an opaque block of ItemSize bytes.
// Continued in KivFileCache_Capacity.cpp (Grow, Shrink, the capacity rules).
//
// File format, all integers little-endian:
//   0    32  state text, NUL-terminated: "KivFileCache 0.92" (clean: the index
//            matches the slots) or "KivFileCache 0.92 Open" (dirty: a write
//            batch started and its Flush did not complete)
//   32   32  FileMagic, NUL-terminated (bytes after the NUL undefined)
//   64   4   slot count N
//   68   4   item size S
//   72   N*S the slots; slot k at 72 + k*S
//   then     the index, to the end of the file: N entries in recency order
//            (least recently used first), each
//              0  4      the slot's file offset
//              4  2      entry length E = (L + 10) rounded down to even
//              6  L + 1  the key (L bytes) and a NUL
//              padding to E; bytes after the last entry belong to none.
// Marking the header clean overwrites only its first 18 bytes
// ("KivFileCache 0.92" and a NUL); a reader compares the text up to the NUL.
//
// Durability: slots are written in place. MarkOpen makes the file dirty and
// syncs before the first write of a batch; Flush writes the index and syncs
// before it marks the file clean, so after a crash or power loss a clean
// header always stands over an index that matches its slots, and a dirty one
// makes the next Open start afresh.
//
// Holding: the open cache holds the file's exclusive lock (TSlotFile), so a
// second cache on the same file, in this or another process, stays closed and
// never deletes the file the holder is using.
//
// Thread: one thread at a time; the cache has no lock of its own.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Classes/Component.h"
#include "Platform/Classes/Exception.h"
#include "Platform/System/SlotFile.h"

// The setters' and Clear's complaints, with their texts.
class EKivFileCache : public Exception {
public:
    using Exception::Exception;
};

// The fixed 72-byte header. Its fields are encoded explicitly; the struct
// pins the layout the code and the tests rely on.
struct TKivFileCacheHeader {
    char State[32];
    char Magic[32];
    uint32_t ItemCount;
    uint32_t ItemSize;
};
static_assert(sizeof(TKivFileCacheHeader) == 72);
static_assert(offsetof(TKivFileCacheHeader, Magic) == 32);
static_assert(offsetof(TKivFileCacheHeader, ItemCount) == 64);
static_assert(offsetof(TKivFileCacheHeader, ItemSize) == 68);

class TKivFileCache : public TComponent {
public:
    static constexpr uint32_t HeaderSize = 72;
    // Index bytes allowed per slot by RequiredFileSize.
    static constexpr uint32_t IndexBytesPerSlot = 900;
    static constexpr const char* ClosedState = "KivFileCache 0.92";
    static constexpr const char* OpenState = "KivFileCache 0.92 Open";
    static constexpr size_t MaxMagicLength = 31;
    // The longest key an index entry can hold (its length is 16 bits).
    static constexpr size_t MaxKeyLength = 65525;

    explicit TKivFileCache(TComponent* owner);
    // Close (which flushes).
    ~TKivFileCache() override;

    uint32_t ItemCount() const { return m_ItemCount; }
    // Stored while closed (Open replaces it); ignored while open, where the
    // slot table decides the count.
    void SetItemCount(uint32_t value);
    int32_t ItemSize() const { return m_ItemSize; }
    // Raise EKivFileCache "TKivFileCache.Set...: Cache is open" when the value
    // differs while open.
    void SetItemSize(int32_t value);
    const std::string& FileName() const { return m_FileName; }
    // A suite path ("E:\Cache\PhotoThumbnailCache\ThumbnailCache.kiv").
    void SetFileName(const std::string& value);
    const std::string& FileMagic() const { return m_FileMagic; }
    // Also raises "... Magic contains more than 31 charactres" for a longer value.
    void SetFileMagic(const std::string& value);
    // The keys, sorted without regard to case; a slot that holds nothing has
    // the key "".
    std::vector<std::string> SortedItemList() const;
    uint32_t Capacity() const { return m_Capacity; }

    bool IsOpen() const { return m_File.IsOpen(); }
    // Opens or creates the file in at most two attempts; a file that fails
    // validation or was left dirty is deleted and created anew. Does nothing
    // when open or FileName is empty. Stays closed (and deletes nothing) when
    // another holder has the file.
    void Open();
    // Flush, release the file, delete it when the flush failed; empties the
    // tables. Nothing when closed.
    void Close();
    // Deletes the cache file (not while another process holds it). Raises
    // "TKivFileCache.Clear: Cache is open" while open.
    void Clear();
    // Copies the slot of key (ItemSize bytes) into buffer and makes it the
    // most recently used. False for a key not held or a closed cache; a
    // failing read discards the cache (closed and deleted).
    bool Read(const std::string& key, void* buffer);
    // Stores ItemSize bytes under key, in its own slot or the least recently
    // used one. A failing write discards the cache. An empty key, or one that
    // no index entry can hold (a NUL, longer than MaxKeyLength), is refused.
    bool Write(const std::string& key, const void* buffer);
    // Writes the index and, after it is on the disk, marks the file clean.
    bool Flush();
    // Writes the whole header in the dirty state and syncs it, before a write
    // batch. A failure discards the cache, since writes after it could leave
    // a clean header over changed slots.
    bool MarkOpen();

    // Stores Capacity only (0: DefaultCapacity).
    void SetCapacity(uint32_t value);
    // Stores it and applies it.
    void ChangeCapacity(uint32_t value);
    // Grows or shrinks an open cache to the effective capacity.
    void ApplyCapacity();
    // N x ItemSize + 72 + N x 900.
    uint64_t RequiredFileSize(uint32_t count) const;
    // The slots n that fit into bytes, rounded down to a multiple of 50 (a
    // remainder of 51..99 keeps 50, one of 1..50 none; a result under 50 is n
    // itself), at most 10000.
    uint32_t CapacityForSpace(uint64_t bytes) const;
    // Free bytes of FileName's drive; 0 when the query fails.
    uint64_t FreeDiskSpace() const;
    virtual uint32_t DefaultCapacity() const { return 5000; }
    // The form under which keys are compared: upper case (ASCII without ICU).
    static std::string FoldKey(const std::string& key);

protected:
    // The count Open and ApplyCapacity aim at: Capacity, DefaultCapacity for
    // 0, limited so that every slot offset fits the index's 32 bits.
    uint32_t EffectiveCapacity() const;
    void Grow(uint32_t count);
    void Shrink(uint32_t count);

private:
    enum class TAttempt { Opened, Locked, Failed };
    static constexpr uint32_t NoCell = UINT32_MAX;

    TAttempt OpenAttempt();
    bool CreateFresh();
    bool LoadExisting(uint64_t fileSize);
    bool ParseIndex(const std::vector<uint8_t>& index);
    // Empties the tables, releases the file; ItemCount := effective capacity.
    void ResetTables();
    // The tables for count fresh slots in slot order.
    void FillFreshTables(uint32_t count);
    void AddCell(uint32_t offset, const std::string& key);
    uint32_t FindCell(const std::string& key) const;
    void Touch(uint32_t cell);
    std::vector<uint8_t> BuildIndex() const;
    std::vector<uint8_t> BuildHeader(const char* state, uint32_t count) const;
    bool WriteHeader(const char* state, uint32_t count);
    bool MarkClosed();
    // Deletes the file unless another holder has it; false when it remains.
    bool DeleteFile();
    // Close the handle without a flush, delete the file, Open afresh.
    void Recreate();
    // Read or write failed: the cache is closed and deleted.
    void Discard();
    uint64_t IndexOffset() const;

    uint32_t m_ItemCount = 0;
    int32_t m_ItemSize = 0;
    std::string m_FileName;
    std::string m_FileMagic;
    uint32_t m_Capacity = 0;
    Platform::TSlotFile m_File;
    // Per cell: the slot's file offset and its key.
    std::vector<uint32_t> m_Offsets;
    std::vector<std::string> m_Keys;
    // Folded key -> cell, for the keys that are not "".
    std::unordered_map<std::string, uint32_t> m_Index;
    // Cells, least recently used first, and each cell's place in it.
    std::list<uint32_t> m_Recency;
    std::vector<std::list<uint32_t>::iterator> m_RecencyPos;
};
