#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Platform/System/DriveTable.h"
#include "Platform/Text/TextUtils.h"

static_assert(std::endian::native == std::endian::little, "the cache file's integers are stored as they lie");

namespace {

void PutLe32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, 4);
}

uint32_t GetLe32(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

uint16_t GetLe16(const uint8_t* at) {
    uint16_t value;
    std::memcpy(&value, at, 2);
    return value;
}

// The text up to the first NUL of a fixed field; false when the field has none.
bool FieldText(const uint8_t* field, size_t size, std::string& text) {
    const void* nul = std::memchr(field, 0, size);
    if (!nul)
        return false;
    text.assign(reinterpret_cast<const char*>(field), static_cast<const uint8_t*>(nul) - field);
    return true;
}

uint32_t EntryLength(size_t keyLength) {
    return static_cast<uint32_t>((keyLength + 10) & ~size_t(1));
}

}  // namespace

TKivFileCache::TKivFileCache(TComponent* owner) : TComponent(owner) {}

TKivFileCache::~TKivFileCache() {
    try {
        Close();
    } catch (...) {
        // A destructor lets nothing out; Close raises nothing on its own.
    }
}

void TKivFileCache::SetItemCount(uint32_t value) {
    if (!IsOpen())
        m_ItemCount = value;
}

void TKivFileCache::SetItemSize(int32_t value) {
    if (value != m_ItemSize && IsOpen())
        throw EKivFileCache("TKivFileCache.SetItemSize: Cache is open");
    m_ItemSize = value;
}

void TKivFileCache::SetFileName(const std::string& value) {
    if (value != m_FileName && IsOpen())
        throw EKivFileCache("TKivFileCache.SetFileName: Cache is open");
    m_FileName = value;
}

void TKivFileCache::SetFileMagic(const std::string& value) {
    if (IsOpen())
        throw EKivFileCache("TKivFileCache.SetFileMagic: Cache is open");
    // Bytes, not characters: the header field holds 31 bytes and a NUL.
    if (value.size() > MaxMagicLength)
        throw EKivFileCache("TKivFileCache.SetFileMagic: Magic contains more than 31 charactres");
    m_FileMagic = value;
}

std::vector<std::string> TKivFileCache::SortedItemList() const {
    std::vector<std::string> keys = m_Keys;
    std::stable_sort(keys.begin(), keys.end(),
                     [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    return keys;
}

std::string TKivFileCache::FoldKey(const std::string& key) {
    // Keys are file names, nearly always ASCII: fold those without ICU, the
    // same answer at a fraction of the cost on every Read.
    std::string folded = key;
    for (char& c : folded) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return AnsiUpperCase(key);
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return folded;
}

uint64_t TKivFileCache::IndexOffset() const {
    return HeaderSize + uint64_t(m_ItemCount) * uint32_t(m_ItemSize);
}

void TKivFileCache::ResetTables() {
    m_File.Close();
    m_Offsets.clear();
    m_Keys.clear();
    m_Index.clear();
    m_Recency.clear();
    m_RecencyPos.clear();
    if (m_Capacity == 0)
        m_Capacity = DefaultCapacity();
    m_ItemCount = EffectiveCapacity();
}

void TKivFileCache::AddCell(uint32_t offset, const std::string& key) {
    const uint32_t cell = static_cast<uint32_t>(m_Offsets.size());
    m_Offsets.push_back(offset);
    m_Keys.push_back(key);
    if (!key.empty())
        m_Index[FoldKey(key)] = cell;
    m_RecencyPos.push_back(m_Recency.insert(m_Recency.end(), cell));
}

void TKivFileCache::FillFreshTables(uint32_t count) {
    m_Offsets.reserve(count);
    m_Keys.reserve(count);
    m_RecencyPos.reserve(count);
    for (uint32_t k = 0; k < count; ++k)
        AddCell(static_cast<uint32_t>(HeaderSize + uint64_t(k) * uint32_t(m_ItemSize)), std::string());
}

uint32_t TKivFileCache::FindCell(const std::string& key) const {
    auto found = m_Index.find(FoldKey(key));
    return found == m_Index.end() ? NoCell : found->second;
}

void TKivFileCache::Touch(uint32_t cell) {
    m_Recency.splice(m_Recency.end(), m_Recency, m_RecencyPos[cell]);
}

std::vector<uint8_t> TKivFileCache::BuildHeader(const char* state, uint32_t count) const {
    std::vector<uint8_t> header(HeaderSize, 0);
    std::memcpy(header.data(), state, std::strlen(state));
    std::memcpy(header.data() + 32, m_FileMagic.data(), std::min(m_FileMagic.size(), MaxMagicLength));
    PutLe32(header.data() + 64, count);
    PutLe32(header.data() + 68, static_cast<uint32_t>(m_ItemSize));
    return header;
}

bool TKivFileCache::WriteHeader(const char* state, uint32_t count) {
    const std::vector<uint8_t> header = BuildHeader(state, count);
    return m_File.WriteAt(0, header.data(), header.size());
}

bool TKivFileCache::MarkClosed() {
    // Only the state text and its NUL: the rest of the old state field stays.
    return m_File.WriteAt(0, ClosedState, std::strlen(ClosedState) + 1);
}

std::vector<uint8_t> TKivFileCache::BuildIndex() const {
    size_t total = 0;
    for (uint32_t cell : m_Recency) total += EntryLength(m_Keys[cell].size());
    std::vector<uint8_t> index(total, 0);
    size_t pos = 0;
    for (uint32_t cell : m_Recency) {
        const std::string& key = m_Keys[cell];
        const uint32_t length = EntryLength(key.size());
        PutLe32(&index[pos], m_Offsets[cell]);
        const uint16_t stored = static_cast<uint16_t>(length);
        std::memcpy(&index[pos + 4], &stored, 2);
        std::memcpy(&index[pos + 6], key.data(), key.size());
        pos += length;
    }
    return index;
}

bool TKivFileCache::DeleteFile() {
    std::string native;
    if (m_FileName.empty() || !Platform::ToNativePath(m_FileName, native))
        return true;
    return Platform::DeleteSlotFile(native) != Platform::TSlotFileDelete::Locked;
}

void TKivFileCache::Open() {
    if (IsOpen() || m_FileName.empty())
        return;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The second attempt starts from no file; a file another holder has
        // is never deleted, and this cache then stays closed.
        if (attempt == 1 && !DeleteFile()) {
            ResetTables();
            return;
        }
        switch (OpenAttempt()) {
            case TAttempt::Opened:
                return;
            case TAttempt::Locked:
                ResetTables();
                return;
            case TAttempt::Failed:
                break;
        }
    }
    ResetTables();
    DeleteFile();
}

TKivFileCache::TAttempt TKivFileCache::OpenAttempt() {
    ResetTables();
    std::string native;
    if (m_ItemSize <= 0 || m_ItemCount == 0 || !Platform::ToNativePath(m_FileName, native))
        return TAttempt::Failed;
    switch (m_File.OpenExclusive(native)) {
        case Platform::TSlotFileOpen::Opened:
            break;
        case Platform::TSlotFileOpen::Locked:
            return TAttempt::Locked;
        case Platform::TSlotFileOpen::Failed:
            return TAttempt::Failed;
    }
    uint64_t size = 0;
    const bool ok = m_File.Size(size) && (size == 0 ? CreateFresh() : LoadExisting(size));
    if (!ok) {
        ResetTables();
        return TAttempt::Failed;
    }
    if (size != 0)
        ApplyCapacity();
    return TAttempt::Opened;
}

bool TKivFileCache::CreateFresh() {
    // No index is written: a file reopened before its first Flush has none
    // and is discarded.
    if (!WriteHeader(OpenState, m_ItemCount) || !MarkClosed() || !m_File.SetSize(IndexOffset()))
        return false;
    FillFreshTables(m_ItemCount);
    return true;
}

bool TKivFileCache::LoadExisting(uint64_t fileSize) {
    uint8_t header[HeaderSize];
    if (fileSize < HeaderSize || !m_File.ReadAt(0, header, HeaderSize))
        return false;
    std::string state, magic;
    if (!FieldText(header, 32, state) || state != ClosedState)
        return false;
    if (!FieldText(header + 32, 32, magic) || magic != m_FileMagic)
        return false;
    const uint32_t count = GetLe32(header + 64);
    if (GetLe32(header + 68) != static_cast<uint32_t>(m_ItemSize) || count < 1)
        return false;
    m_ItemCount = count;
    const uint64_t indexOffset = IndexOffset();
    if (fileSize <= indexOffset)
        return false;
    // Every entry takes at least 10 bytes and at most 65535, which bounds
    // what a damaged count can make this read.
    const uint64_t indexSize = std::min<uint64_t>(fileSize - indexOffset, uint64_t(count) * 65535);
    if (indexSize < uint64_t(count) * 10)
        return false;
    std::vector<uint8_t> index(indexSize);
    if (!m_File.ReadAt(indexOffset, index.data(), index.size()))
        return false;
    return ParseIndex(index);
}

bool TKivFileCache::ParseIndex(const std::vector<uint8_t>& index) {
    const uint32_t itemSize = static_cast<uint32_t>(m_ItemSize);
    const uint64_t slotsEnd = IndexOffset();
    std::vector<bool> slotUsed(m_ItemCount, false);
    m_Offsets.reserve(m_ItemCount);
    m_Keys.reserve(m_ItemCount);
    m_RecencyPos.reserve(m_ItemCount);
    size_t pos = 0;
    for (uint32_t k = 0; k < m_ItemCount; ++k) {
        if (index.size() - pos < 7)
            return false;
        const uint32_t offset = GetLe32(&index[pos]);
        const uint16_t length = GetLe16(&index[pos + 4]);
        const uint8_t* keyStart = &index[pos + 6];
        const void* nul = std::memchr(keyStart, 0, index.size() - pos - 6);
        if (!nul)
            return false;
        const size_t keyLength = static_cast<const uint8_t*>(nul) - keyStart;
        if (length != EntryLength(keyLength) || length > index.size() - pos)
            return false;
        if (offset < HeaderSize || offset >= slotsEnd || (offset - HeaderSize) % itemSize != 0)
            return false;
        // The cache never writes two entries for one slot or one key; a file
        // that has them would serve one key's item for another.
        const uint32_t slot = (offset - HeaderSize) / itemSize;
        if (slotUsed[slot])
            return false;
        slotUsed[slot] = true;
        std::string key(reinterpret_cast<const char*>(keyStart), keyLength);
        if (!key.empty() && m_Index.count(FoldKey(key)))
            return false;
        AddCell(offset, key);
        pos += length;
    }
    return true;
}

void TKivFileCache::Close() {
    if (!IsOpen())
        return;
    const bool flushed = Flush();
    m_File.Close();
    if (!flushed)
        Clear();
    m_Offsets.clear();
    m_Keys.clear();
    m_Index.clear();
    m_Recency.clear();
    m_RecencyPos.clear();
}

void TKivFileCache::Clear() {
    if (IsOpen())
        throw EKivFileCache("TKivFileCache.Clear: Cache is open");
    DeleteFile();
}

void TKivFileCache::Discard() {
    Close();
    Clear();
}

void TKivFileCache::Recreate() {
    m_File.Close();
    DeleteFile();
    Open();
}

bool TKivFileCache::Read(const std::string& key, void* buffer) {
    if (!IsOpen() || key.empty())
        return false;
    const uint32_t cell = FindCell(key);
    if (cell == NoCell)
        return false;
    if (!m_File.ReadAt(m_Offsets[cell], buffer, static_cast<size_t>(m_ItemSize))) {
        Discard();
        return false;
    }
    Touch(cell);
    return true;
}

bool TKivFileCache::Write(const std::string& key, const void* buffer) {
    if (!IsOpen() || key.empty() || key.size() > MaxKeyLength || key.find('\0') != std::string::npos)
        return false;
    uint32_t cell = FindCell(key);
    if (cell == NoCell) {
        cell = m_Recency.front();
        if (!m_Keys[cell].empty())
            m_Index.erase(FoldKey(m_Keys[cell]));
        m_Keys[cell] = key;
        m_Index[FoldKey(key)] = cell;
    }
    if (!m_File.WriteAt(m_Offsets[cell], buffer, static_cast<size_t>(m_ItemSize))) {
        Discard();
        return false;
    }
    Touch(cell);
    return true;
}

bool TKivFileCache::Flush() {
    if (!IsOpen())
        return false;
    const std::vector<uint8_t> index = BuildIndex();
    // The index must be on the disk before the header says it matches.
    return m_File.WriteAt(IndexOffset(), index.data(), index.size()) && m_File.DataSync() && MarkClosed();
}

bool TKivFileCache::MarkOpen() {
    if (!IsOpen())
        return false;
    // The dirty mark must be on the disk before any slot of the batch is.
    if (WriteHeader(OpenState, m_ItemCount) && m_File.DataSync())
        return true;
    Discard();
    return false;
}
