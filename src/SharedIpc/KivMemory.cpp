#include "SharedIpc/KivMemory.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "KivMediaCommunication/KivSync.h"
#include "Platform/System/Clock.h"
#include "Platform/System/NamedSection.h"

static_assert(std::endian::native == std::endian::little, "the shared heap format is little-endian");

namespace {

constexpr uint32_t OffSize = 0;
constexpr uint32_t OffFirstFree = 4;
constexpr uint32_t OffUsed = 8;
constexpr uint32_t OffRootSize = 12;
constexpr uint32_t OffRoot = 16;
constexpr uint32_t MinNode = 16;

constexpr uint64_t RoundUp16(uint64_t n) {
    return (n + 15) & ~uint64_t(15);
}
constexpr uint64_t RoundDown16(uint64_t n) {
    return n & ~uint64_t(15);
}

[[noreturn]] void Damaged() {
    throw EKivDamaged("Heap damaged");
}

}  // namespace

// ---------------------------------------------------------------------------
// TKivMemoryManager

uint32_t TKivMemoryManager::Word(uint32_t offset) const {
    uint32_t value;
    std::memcpy(&value, m_Block + offset, sizeof value);
    return value;
}

void TKivMemoryManager::SetWord(uint32_t offset, uint32_t value) {
    std::memcpy(m_Block + offset, &value, sizeof value);
}

void TKivMemoryManager::RequireOpen(const char* text) const {
    if (!m_Open)
        throw EKivNotOpen(std::string(text));
}

TKivMemoryManager::TLimits TKivMemoryManager::Limits() {
    if (m_Capacity < HeaderSize())
        Damaged();
    uint32_t size = Word(OffSize);
    uint64_t root = RoundUp16(Word(OffRootSize));
    if (size > m_Capacity || HeaderSize() + root > size)
        Damaged();
    TLimits limits;
    limits.Size = size;
    limits.Start = static_cast<uint32_t>(OffRoot + root);
    // Blocks of the standard kind (size 8 modulo 16) end in exactly 8 tail bytes;
    // others keep the odd bytes in the tail as well, so that every node stays a
    // multiple of 16 bytes and 16-aligned.
    limits.End = static_cast<uint32_t>(limits.Start + RoundDown16(size - HeaderSize() - root));
    return limits;
}

void TKivMemoryManager::CheckNode(const TLimits& limits, uint32_t offset) {
    if (offset % 16 != 0 || offset < limits.Start || uint64_t(offset) + MinNode > limits.End)
        Damaged();
    uint32_t size = Word(offset);
    if (size < MinNode || size % 16 != 0 || uint64_t(offset) + size > limits.End)
        Damaged();
    uint32_t next = Word(offset + 4);
    // Ascending and never touching; this also makes every walk end.
    if (next != 0 && next <= uint64_t(offset) + size)
        Damaged();
}

bool TKivMemoryManager::IsInside(uint64_t offset, uint64_t size) {
    if (!m_Open)
        return false;
    TLimits limits = Limits();
    return offset % 4 == 0 && offset >= limits.Start && offset + size <= limits.End;
}

uint32_t TKivMemoryManager::GetSize() {
    RequireOpen("Not open");
    if (m_Capacity < OffRoot)
        Damaged();
    return Word(OffSize);
}

uint32_t TKivMemoryManager::GetUsed() {
    RequireOpen("Not open");
    if (m_Capacity < OffRoot)
        Damaged();
    return Word(OffUsed);
}

void* TKivMemoryManager::GetRoot() {
    RequireOpen("Not open");
    return m_Block + OffRoot;
}

uint32_t TKivMemoryManager::SizeOf(const void* p) const {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(p) - 4, sizeof value);
    return value;
}

void TKivMemoryManager::Open(void* block, uint32_t capacity, bool init, uint32_t rootSize) {
    if (m_Open)
        throw EKivAlreadyOpen("Already open");
    uint8_t* bytes = static_cast<uint8_t*>(block);
    if (init) {
        uint64_t root = RoundUp16(rootSize);
        if (capacity < HeaderSize() + root)
            throw EKivOutOfMemory("Size is less than %d", {static_cast<long long>(HeaderSize() + root)});
        m_Block = bytes;
        m_Capacity = capacity;
        std::memset(bytes, 0, capacity);
        SetWord(OffSize, capacity);
        SetWord(OffRootSize, rootSize);
        TLimits limits = Limits();
        uint32_t freeBytes = limits.End - limits.Start;
        SetWord(OffUsed, capacity - freeBytes);
        if (freeBytes > 0) {
            SetWord(OffFirstFree, limits.Start);
            SetWord(limits.Start, freeBytes);
        }
    } else {
        m_Block = bytes;
        m_Capacity = capacity;
    }
    m_Open = true;
}

void TKivMemoryManager::Close() {
    m_Open = false;
    m_Block = nullptr;
    m_Capacity = 0;
}

void* TKivMemoryManager::Alloc(uint64_t n) {
    RequireOpen("Not Open");
    TLimits limits = Limits();
    uint64_t need64 = BlockSize(n);
    if (n > UINT32_MAX || need64 > limits.End - limits.Start)
        return nullptr;
    uint32_t need = static_cast<uint32_t>(need64);
    uint32_t link = OffFirstFree;  // the word that points at node
    for (uint32_t node = Word(OffFirstFree); node != 0;) {
        CheckNode(limits, node);
        uint32_t size = Word(node);
        uint32_t next = Word(node + 4);
        if (size >= need) {
            if (size == need) {
                SetWord(link, next);
            } else {
                uint32_t rest = node + need;
                SetWord(rest, size - need);
                SetWord(rest + 4, next);
                SetWord(link, rest);
            }
            SetWord(OffUsed, Word(OffUsed) + need);
            // Free nodes are kept zeroed; clearing again costs little and keeps the
            // promise of zero memory even on a heap that another process spoiled.
            std::memset(m_Block + node, 0, need);
            SetWord(node, static_cast<uint32_t>(n));
            return m_Block + node + 4;
        }
        link = node + 4;
        node = next;
    }
    return nullptr;
}

void TKivMemoryManager::Free(void* p) {
    RequireOpen("Not open");
    if (!p)
        return;
    TLimits limits = Limits();
    uintptr_t address = reinterpret_cast<uintptr_t>(p);
    uintptr_t base = reinterpret_cast<uintptr_t>(m_Block);
    if (address < base + limits.Start + 4 || address >= base + limits.End || (address - base - 4) % 16 != 0)
        throw EKivFailed("Free: pointer outside the heap");
    uint32_t block = static_cast<uint32_t>(address - base - 4);
    uint64_t blockSize = BlockSize(Word(block));
    if (block + blockSize > limits.End)
        Damaged();
    uint32_t size = static_cast<uint32_t>(blockSize);

    // prev: last free node before the block (0 = none); next: the first after it.
    uint32_t prev = 0;
    uint32_t next = Word(OffFirstFree);
    while (next != 0 && next < block) {
        CheckNode(limits, next);
        prev = next;
        next = Word(next + 4);
    }
    if (next != 0)
        CheckNode(limits, next);
    // A block that overlaps a free node was freed already, or the heap is spoiled.
    if (next != 0 && next < uint64_t(block) + size)
        Damaged();
    if (prev != 0 && uint64_t(prev) + Word(prev) > block)
        Damaged();

    std::memset(m_Block + block, 0, size);
    SetWord(OffUsed, Word(OffUsed) - size);

    uint32_t covering;
    if (prev == 0) {
        SetWord(block, size);
        SetWord(block + 4, next);
        SetWord(OffFirstFree, block);
        covering = block;
    } else if (prev + Word(prev) == block) {
        SetWord(prev, Word(prev) + size);
        covering = prev;
    } else {
        SetWord(block, size);
        SetWord(block + 4, next);
        SetWord(prev + 4, block);
        covering = block;
    }
    if (next != 0 && covering + Word(covering) == next) {
        SetWord(covering, Word(covering) + Word(next));
        SetWord(covering + 4, Word(next + 4));
        SetWord(next, 0);
        SetWord(next + 4, 0);
    }
}

void TKivMemoryManager::Relocate(void* newBlock, uint32_t newSize) {
    if (!m_Open)
        throw EKivNotOpen("MemoryManager is not open");
    TLimits old = Limits();
    if (newSize < old.Size)
        throw EKivOutOfMemory("Relocate can only grow the memory size");
    // The walk may find damage; it runs before anything changes.
    uint32_t last = 0;
    for (uint32_t node = Word(OffFirstFree); node != 0; node = Word(node + 4)) {
        CheckNode(old, node);
        last = node;
    }
    uint8_t* target = static_cast<uint8_t*>(newBlock);
    std::memmove(target, m_Block, old.Size);
    std::memset(target + old.Size, 0, newSize - old.Size);
    m_Block = target;
    m_Capacity = newSize;
    if (newSize == old.Size)
        return;

    SetWord(OffSize, newSize);
    TLimits grown = Limits();
    uint32_t extra = grown.End - old.End;
    SetWord(OffUsed, Word(OffUsed) + (newSize - old.Size) - extra);
    if (extra == 0)
        return;
    if (last != 0 && last + Word(last) == old.End) {
        SetWord(last, Word(last) + extra);
    } else {
        SetWord(old.End, extra);
        SetWord(old.End + 4, 0);
        SetWord(last != 0 ? last + 4 : OffFirstFree, old.End);
    }
}

void TKivMemoryManager::Check(std::string& report) {
    report.clear();
    RequireOpen("Not open");
    if (m_Capacity < OffRoot) {
        report += "Damage: Used > Size\n\r";
        return;
    }
    uint32_t size = Word(OffSize);
    if (size < Word(OffUsed))
        report += "Damage: Used > Size\n\r";
    uint64_t limit = std::min(size, m_Capacity);
    // A sound list visits each byte once and has at most limit/16 nodes; a walk
    // beyond either bound goes round in a circle.
    uint64_t steps = 0;
    uint64_t walked = 0;
    for (uint32_t node = Word(OffFirstFree); node != 0;) {
        if (++steps > limit / MinNode + 1 || walked > limit) {
            report += "Damage: free list does not end\r\n";
            break;
        }
        uint64_t nodeSize = uint64_t(node) + 8 <= limit ? Word(node) : 8;
        if (uint64_t(node) + nodeSize > limit) {
            report += Format("Damage at:%x node is $%x larger than memory!\r\n",
                             {static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_Block + node)),
                              static_cast<unsigned long long>(node + nodeSize - limit)});
            break;
        }
        for (uint64_t word = uint64_t(node) + 8; word + 4 <= node + nodeSize; word += 4) {
            uint32_t value = Word(static_cast<uint32_t>(word));
            if (value != 0)
                report +=
                    Format("Damage at:$%x value:$%x\r\n",
                           {static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(m_Block + word)),
                            static_cast<unsigned long long>(value)});
        }
        walked += nodeSize;
        uint32_t next = Word(node + 4);
        if (next != 0 && next < node)
            report += "Damage: Next < Node\r\n";
        node = next;
    }
}

TKivMemoryManager::TExtent TKivMemoryManager::BlockAt(uint32_t offset) {
    TLimits limits = Limits();
    if (offset < 4 || (offset - 4) % 16 != 0 || offset - 4 < limits.Start || uint64_t(offset) > limits.End)
        Damaged();
    uint64_t length = BlockSize(Word(offset - 4));
    if (offset - 4 + length > limits.End)
        Damaged();
    return {offset - 4, static_cast<uint32_t>(length)};
}

std::vector<TKivMemoryManager::TExtent> TKivMemoryManager::AllocatedBlocks() {
    RequireOpen("Not open");
    TLimits limits = Limits();
    std::vector<TExtent> blocks;
    uint32_t node = Word(OffFirstFree);
    uint32_t at = limits.Start;
    while (at < limits.End) {
        if (at == node) {
            CheckNode(limits, node);
            at += Word(node);
            node = Word(node + 4);
            continue;
        }
        // A block lies here; it must end at or before the next free node.
        uint64_t length = BlockSize(Word(at));
        uint64_t bound = node != 0 ? node : limits.End;
        if (node != 0 && node < at)
            Damaged();
        if (at + length > bound)
            Damaged();
        blocks.push_back({at, static_cast<uint32_t>(length)});
        at += static_cast<uint32_t>(length);
    }
    if (node != 0)
        Damaged();
    return blocks;
}

void TKivMemoryManager::Rebuild(std::vector<TExtent> blocks) {
    RequireOpen("Not open");
    TLimits limits = Limits();
    std::sort(blocks.begin(), blocks.end(),
              [](const TExtent& a, const TExtent& b) { return a.Start < b.Start; });
    uint32_t used = limits.Size - (limits.End - limits.Start);
    uint32_t at = limits.Start;
    uint32_t link = OffFirstFree;
    auto freeGap = [&](uint32_t end) {
        if (end == at)
            return;
        std::memset(m_Block + at, 0, end - at);
        SetWord(at, end - at);
        SetWord(link, at);
        link = at + 4;
    };
    for (const TExtent& block : blocks) {
        if (block.Start % 16 != 0 || block.Start < at || uint64_t(block.Start) + block.Length > limits.End ||
            block.Length == 0 || block.Length % 16 != 0)
            Damaged();
        freeGap(block.Start);
        used += block.Length;
        at = block.Start + block.Length;
    }
    freeGap(limits.End);
    SetWord(link, 0);
    SetWord(OffUsed, used);
}

// ---------------------------------------------------------------------------
// TKivMappedMemory

TKivMappedMemory::TKivMappedMemory() : m_Section(std::make_unique<Platform::TNamedSection>()) {}

TKivMappedMemory::~TKivMappedMemory() {
    Close();
}

void TKivMappedMemory::Open(const std::string& name, uint32_t size, bool& existed,
                            Platform::TUnheldFile unheld) {
    if (m_Open)
        throw EKivAlreadyOpen("Already open");
    existed = false;
    bool sectionExisted = false;
    Platform::TObjectStatus status = m_Section->Open(name, uint64_t(size) + 4, sectionExisted, unheld);
    if (status == Platform::TObjectStatus::WrongSize) {
        Close();
        throw EKivFailed("Failed to map memory");
    }
    if (status != Platform::TObjectStatus::Ok || !m_Section->Data()) {
        Close();
        throw EKivFailed("Failed to open memory");
    }
    uint8_t* data = static_cast<uint8_t*>(m_Section->Data());
    if (sectionExisted) {
        uint32_t stored;
        std::memcpy(&stored, data, 4);
        if (stored != size) {
            Close();
            throw EKivFailed("Failed to map memory");
        }
    } else {
        std::memcpy(data, &size, 4);
    }
    existed = sectionExisted;
    m_View = data + 4;
    m_Open = true;
}

void TKivMappedMemory::Close() {
    m_Section->Close();
    m_View = nullptr;
    m_Open = false;
}

uint32_t TKivMappedMemory::GetSize() const {
    if (!m_Open)
        throw EKivNotOpen("Not open");
    uint32_t size;
    std::memcpy(&size, static_cast<uint8_t*>(m_View) - 4, 4);
    return size;
}

// ---------------------------------------------------------------------------
// TKivProcessMemory

// Holds the caller's mutex for one operation.
class TKivProcessMemory::TLockGuard {
public:
    explicit TLockGuard(TKivMutex* mutex) : m_Mutex(mutex) {
        if (m_Mutex)
            m_Mutex->Lock(-1);
    }
    ~TLockGuard() {
        if (m_Mutex)
            m_Mutex->UnLock();
    }
    TLockGuard(const TLockGuard&) = delete;
    TLockGuard& operator=(const TLockGuard&) = delete;

private:
    TKivMutex* m_Mutex;
};

TKivProcessMemory::TKivProcessMemory()
    : m_Manager(std::make_unique<TKivMemoryManager>()), m_Mapping(std::make_unique<TKivMappedMemory>()) {}

TKivProcessMemory::~TKivProcessMemory() {
    m_Manager->Close();
    m_Mapping->Close();
}

uint64_t TKivProcessMemory::SectionSize(uint64_t heapSize, uint64_t rootSize) {
    return TKivMemoryManager::BlockSize(heapSize) + TKivMemoryManager::HeaderSize() +
           TKivMemoryManager::BlockSize(rootSize);
}

void TKivProcessMemory::RequireOpen() const {
    if (!m_Open)
        throw EKivNotOpen("Not open");
}

void TKivProcessMemory::OpenMapping(TKivMappedMemory& mapping, const std::string& name, uint32_t size,
                                    bool& existed, Platform::TUnheldFile unheld) {
    // Another process may be letting go of a section of another size under this
    // name, so a failure is worth a few more tries; a section that stays wrong
    // (a program of another version) must not stall the group for ever.
    uint64_t deadline = Platform::Clock().Ticks() + RetryLimitMs;
    for (;;) {
        try {
            mapping.Open(name, size, existed, unheld);
            return;
        } catch (const EKivFailed&) {
            if (Platform::Clock().Ticks() >= deadline)
                throw;
        }
        Platform::Clock().Sleep(RetryPauseMs);
    }
}

void TKivProcessMemory::Open(const std::string& name, TKivMutex* mutex, uint32_t heapSize, uint32_t rootSize,
                             bool* existed, Platform::TUnheldFile unheld) {
    if (m_Open)
        throw EKivAlreadyOpen("Already open");
    uint64_t size64 = SectionSize(heapSize, rootSize);
    if (size64 > UINT32_MAX - 4)
        throw EKivOutOfMemory("Size is too large");
    uint32_t size = static_cast<uint32_t>(size64);
    TLockGuard lock(mutex);
    bool sectionExisted = false;
    OpenMapping(*m_Mapping, name, size, sectionExisted, unheld);
    try {
        m_Manager->Open(m_Mapping->GetView(), size, !sectionExisted, rootSize);
    } catch (...) {
        m_Manager->Close();
        m_Mapping->Close();
        throw;
    }
    m_Mutex = mutex;
    m_Open = true;
    if (existed)
        *existed = sectionExisted;
}

void TKivProcessMemory::Close() {
    if (!m_Open)
        return;
    TLockGuard lock(m_Mutex);
    m_Manager->Close();
    m_Mapping->Close();
    m_Open = false;
}

void TKivProcessMemory::Relocate(const std::string& newName, uint32_t newHeapSize,
                                 Platform::TUnheldFile unheld) {
    RequireOpen();
    TLockGuard lock(m_Mutex);
    uint64_t size64 = SectionSize(newHeapSize, m_Manager->SizeOf(m_Manager->GetRoot()));
    if (size64 > UINT32_MAX - 4)
        throw EKivOutOfMemory("Size is too large");
    uint32_t size = static_cast<uint32_t>(size64);
    auto mapping = std::make_unique<TKivMappedMemory>();
    bool existed = false;
    OpenMapping(*mapping, newName, size, existed, unheld);
    if (!existed) {
        m_Manager->Relocate(mapping->GetView(), size);
    } else {
        m_Manager->Close();
        m_Manager->Open(mapping->GetView(), size, false, 0);
    }
    m_Mapping->Close();
    m_Mapping = std::move(mapping);
}

void* TKivProcessMemory::Alloc(uint64_t n) {
    RequireOpen();
    TLockGuard lock(m_Mutex);
    return m_Manager->Alloc(n);
}

void TKivProcessMemory::Free(void* p) {
    RequireOpen();
    TLockGuard lock(m_Mutex);
    m_Manager->Free(p);
}

uint32_t TKivProcessMemory::GetSize() {
    RequireOpen();
    TLockGuard lock(m_Mutex);
    return m_Mapping->GetSize();
}

void* TKivProcessMemory::GetRoot() {
    RequireOpen();
    TLockGuard lock(m_Mutex);
    return m_Manager->GetRoot();
}

uint32_t TKivProcessMemory::GetRootSize() {
    RequireOpen();
    TLockGuard lock(m_Mutex);
    return m_Manager->SizeOf(m_Manager->GetRoot());
}

void TKivProcessMemory::Check(std::string& report) {
    RequireOpen();
    TLockGuard lock(m_Mutex);
    m_Manager->Check(report);
}
