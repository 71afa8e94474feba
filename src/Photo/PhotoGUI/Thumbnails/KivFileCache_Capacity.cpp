// TKivFileCache: the capacity rules, Grow in place and Shrink through a
// temporary copy.

#include <algorithm>
#include <cstring>

#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Text/TextUtils.h"

uint32_t TKivFileCache::EffectiveCapacity() const {
    uint32_t count = m_Capacity != 0 ? m_Capacity : DefaultCapacity();
    // A slot's offset is stored in 32 bits: a larger cache would write
    // offsets that wrap and lose every item at the next Open.
    if (m_ItemSize > 0) {
        const uint64_t limit = (uint64_t(UINT32_MAX) - HeaderSize) / uint32_t(m_ItemSize) + 1;
        count = static_cast<uint32_t>(std::min<uint64_t>(count, limit));
    }
    return std::max<uint32_t>(count, 1);
}

void TKivFileCache::SetCapacity(uint32_t value) {
    m_Capacity = value;
}

void TKivFileCache::ChangeCapacity(uint32_t value) {
    m_Capacity = value;
    ApplyCapacity();
}

void TKivFileCache::ApplyCapacity() {
    if (!IsOpen() || m_FileName.empty())
        return;
    const uint32_t count = EffectiveCapacity();
    if (m_ItemCount < count)
        Grow(count);
    else if (m_ItemCount > count)
        Shrink(count);
}

uint64_t TKivFileCache::RequiredFileSize(uint32_t count) const {
    return uint64_t(count) * uint32_t(std::max(m_ItemSize, 0)) + HeaderSize +
           uint64_t(count) * IndexBytesPerSlot;
}

uint32_t TKivFileCache::CapacityForSpace(uint64_t bytes) const {
    const uint64_t perSlot = uint64_t(uint32_t(std::max(m_ItemSize, 0))) + IndexBytesPerSlot;
    const uint64_t n = bytes > HeaderSize ? (bytes - HeaderSize) / perSlot : 0;
    const uint64_t rest = n % 100;
    uint64_t r = rest == 0 ? n : (rest > 50 ? n - rest + 50 : n - rest);
    r = std::min<uint64_t>(r, 10000);
    return static_cast<uint32_t>(r < 50 ? n : r);
}

uint64_t TKivFileCache::FreeDiskSpace() const {
    uint64_t freeBytes = 0;
    return Platform::GetPathFreeSpace(m_FileName, freeBytes) ? freeBytes : 0;
}

void TKivFileCache::Grow(uint32_t count) {
    try {
        const uint32_t itemSize = static_cast<uint32_t>(m_ItemSize);
        // New slots go to the front of the recency list, so they are used
        // before any slot that holds an item.
        for (uint32_t k = m_ItemCount; k < count; ++k) {
            const uint32_t cell = static_cast<uint32_t>(m_Offsets.size());
            m_Offsets.push_back(static_cast<uint32_t>(HeaderSize + uint64_t(k) * itemSize));
            m_Keys.emplace_back();
            m_RecencyPos.push_back(m_Recency.insert(m_Recency.begin(), cell));
        }
        const uint64_t indexOffset = HeaderSize + uint64_t(count) * itemSize;
        const std::vector<uint8_t> index = BuildIndex();
        uint64_t size = 0;
        const bool ok = m_File.SetSize(indexOffset) &&
                        m_File.WriteAt(indexOffset, index.data(), index.size()) && m_File.DataSync() &&
                        WriteHeader(OpenState, count) && MarkClosed() && m_File.Size(size) && size != 0;
        if (!ok) {
            Recreate();
            return;
        }
        m_ItemCount = count;
    } catch (...) {
        // The tables may be half grown: start afresh rather than serve them.
        try {
            Recreate();
        } catch (...) {
        }
    }
}

void TKivFileCache::Shrink(uint32_t count) {
    try {
        if (FreeDiskSpace() < RequiredFileSize(count)) {
            m_ItemCount = count;
            Recreate();
            return;
        }
        std::string native;
        Platform::TSafeFile temp;
        // The copy goes through the safe-write path: an exclusive temporary
        // file beside the cache, renamed over it once complete. Not starting
        // over when it cannot be made: the free-space check would pass again.
        if (!Platform::ToNativePath(m_FileName, native) || !temp.Create(native)) {
            Recreate();
            return;
        }
        const uint32_t itemSize = static_cast<uint32_t>(m_ItemSize);
        const std::vector<uint8_t> header = BuildHeader(OpenState, count);
        bool ok = temp.Write(header.data(), header.size());
        // The least recently used ItemCount - count cells are dropped; the
        // rest are packed in recency order. A blank cell gets its own slot,
        // zero-filled, so every cell of the new table has an offset.
        std::vector<uint32_t> kept(std::prev(m_Recency.end(), count), m_Recency.end());
        std::vector<uint32_t> offsets;
        std::vector<std::string> keys;
        offsets.reserve(count);
        keys.reserve(count);
        std::vector<uint8_t> item(itemSize);
        uint64_t dest = HeaderSize;
        for (uint32_t cell : kept) {
            if (!ok)
                break;
            const bool blank = Trim(m_Keys[cell]).empty();
            if (blank)
                std::fill(item.begin(), item.end(), 0);
            else
                ok = m_File.ReadAt(m_Offsets[cell], item.data(), item.size());
            ok = ok && temp.Write(item.data(), item.size());
            offsets.push_back(static_cast<uint32_t>(dest));
            keys.push_back(blank ? std::string() : m_Keys[cell]);
            dest += itemSize;
        }
        if (!ok || !temp.Commit()) {
            Recreate();
            return;
        }
        m_File.Close();
        m_Offsets.clear();
        m_Keys.clear();
        m_Index.clear();
        m_Recency.clear();
        m_RecencyPos.clear();
        for (uint32_t i = 0; i < count; ++i) AddCell(offsets[i], keys[i]);
        m_ItemCount = count;
        uint64_t size = 0;
        if (m_File.OpenExclusive(native) != Platform::TSlotFileOpen::Opened || !m_File.Size(size) ||
            size == 0) {
            Recreate();
            return;
        }
        Flush();
    } catch (...) {
        try {
            Recreate();
        } catch (...) {
        }
    }
}
