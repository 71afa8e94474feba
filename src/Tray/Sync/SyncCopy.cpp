#include "Tray/Sync/SyncCopy.h"

#include <array>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <cmath>
#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/FileStream.h"
#include "Platform/Classes/Strings.h"
#include "Platform/System/FileCopy.h"
#include "Platform/System/FileEnum.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"

namespace {

// Percent and Finished of every engine, as the tray form polls them.
std::mutex g_ProgressLock;
int g_Percent = 0;

constexpr uint64_t Crc64Poly = 0x42F0E1EBA9EA3693ull;

// Slicing-by-8 tables of the MSB-first CRC-64: an unchanged pass fingerprints
// every file of every pair, and a byte-wise loop would cost more than reading.
struct TCrc64Tables {
    std::array<std::array<uint64_t, 256>, 8> T{};
    TCrc64Tables() {
        for (uint64_t b = 0; b < 256; ++b) {
            uint64_t c = b << 56;
            for (int i = 0; i < 8; ++i) c = (c & (1ull << 63)) ? (c << 1) ^ Crc64Poly : c << 1;
            T[0][b] = c;
        }
        for (size_t k = 1; k < 8; ++k)
            for (size_t b = 0; b < 256; ++b) T[k][b] = (T[k - 1][b] << 8) ^ T[0][T[k - 1][b] >> 56];
    }
};

const TCrc64Tables& Crc64Tables() {
    static const TCrc64Tables tables;
    return tables;
}

// Carry-less multiplication folds 16 bytes per step; an unchanged pass reads
// two blocks of every file of every pair, and even the sliced tables cost as
// much as the reads. The constants follow from the polynomial P = x^64 + Poly:
// x^192 and x^128 mod P fold a 128-bit remainder across 128 bits, and
// Mu = floor(x^128 / P) - x^64 reduces the last one (Barrett).
#if defined(__x86_64__)
struct TCrc64FoldConstants {
    uint64_t X192 = 0;
    uint64_t X128 = 0;
    // Four remainders folded side by side hide the multiplier's latency: each
    // moves 512 bits per step (x^576, x^512), and at the end they are brought
    // together across 384, 256 and 128 bits.
    uint64_t X576 = 0;
    uint64_t X512 = 0;
    uint64_t X448 = 0;
    uint64_t X384 = 0;
    uint64_t X320 = 0;
    uint64_t X256 = 0;
    uint64_t Mu = 0;
    static uint64_t PowerModP(int n) {
        uint64_t r = 1;
        for (int i = 1; i <= n; ++i) r = (r >> 63) != 0 ? (r << 1) ^ Crc64Poly : r << 1;
        return r;
    }
    TCrc64FoldConstants()
        : X192(PowerModP(192)),
          X128(PowerModP(128)),
          X576(PowerModP(576)),
          X512(PowerModP(512)),
          X448(PowerModP(448)),
          X384(PowerModP(384)),
          X320(PowerModP(320)),
          X256(PowerModP(256)) {
        unsigned __int128 rem = static_cast<unsigned __int128>(Crc64Poly) << 64;
        for (int i = 63; i >= 0; --i) {
            if (((rem >> (64 + i)) & 1) != 0) {
                Mu |= 1ull << i;
                rem ^= (static_cast<unsigned __int128>(1) << (64 + i)) ^
                       (static_cast<unsigned __int128>(Crc64Poly) << i);
            }
        }
    }
};

const TCrc64FoldConstants& FoldConstants() {
    static const TCrc64FoldConstants constants;
    return constants;
}

bool HasCarrylessMultiply() {
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i FoldAcross(__m128i v, __m128i constants) {
    // high * constants.high + low * constants.low, where the constants are
    // x^(n+64) and x^n mod P for a fold across n bits.
    return _mm_xor_si128(_mm_clmulepi64_si128(v, constants, 0x11), _mm_clmulepi64_si128(v, constants, 0x00));
}

__attribute__((target("pclmul,sse4.1"))) inline __m128i LoadBlock(const uint8_t* p, __m128i swap) {
    // The block as a polynomial: its first byte holds the highest coefficients.
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), swap);
}

__attribute__((target("pclmul,sse4.1"))) uint64_t FoldCrc64(uint64_t crc, const uint8_t* p, size_t blocks) {
    const TCrc64FoldConstants& k = FoldConstants();
    const __m128i swap = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i fold = _mm_set_epi64x(static_cast<long long>(k.X192), static_cast<long long>(k.X128));
    __m128i v = _mm_xor_si128(LoadBlock(p, swap), _mm_set_epi64x(static_cast<long long>(crc), 0));
    size_t i = 1;
    if (blocks >= 8) {
        const __m128i fold4 = _mm_set_epi64x(static_cast<long long>(k.X576), static_cast<long long>(k.X512));
        __m128i v1 = LoadBlock(p + 16, swap), v2 = LoadBlock(p + 32, swap), v3 = LoadBlock(p + 48, swap);
        for (i = 4; i + 4 <= blocks; i += 4) {
            v = _mm_xor_si128(FoldAcross(v, fold4), LoadBlock(p + 16 * i, swap));
            v1 = _mm_xor_si128(FoldAcross(v1, fold4), LoadBlock(p + 16 * (i + 1), swap));
            v2 = _mm_xor_si128(FoldAcross(v2, fold4), LoadBlock(p + 16 * (i + 2), swap));
            v3 = _mm_xor_si128(FoldAcross(v3, fold4), LoadBlock(p + 16 * (i + 3), swap));
        }
        const __m128i fold3 = _mm_set_epi64x(static_cast<long long>(k.X448), static_cast<long long>(k.X384));
        const __m128i fold2 = _mm_set_epi64x(static_cast<long long>(k.X320), static_cast<long long>(k.X256));
        v = _mm_xor_si128(_mm_xor_si128(FoldAcross(v, fold3), FoldAcross(v1, fold2)),
                          _mm_xor_si128(FoldAcross(v2, fold), v3));
    }
    for (; i < blocks; ++i) v = _mm_xor_si128(FoldAcross(v, fold), LoadBlock(p + 16 * i, swap));
    // v * x^64 mod P: high * x^128 + low * x^64, then Barrett.
    const __m128i consts = _mm_set_epi64x(static_cast<long long>(k.Mu), static_cast<long long>(Crc64Poly));
    const __m128i t =
        _mm_xor_si128(_mm_clmulepi64_si128(v, _mm_set_epi64x(0, static_cast<long long>(k.X128)), 0x01),
                      _mm_slli_si128(v, 8));
    const uint64_t tHigh = static_cast<uint64_t>(_mm_extract_epi64(t, 1));
    const uint64_t tLow = static_cast<uint64_t>(_mm_extract_epi64(t, 0));
    const __m128i q0 = _mm_clmulepi64_si128(t, consts, 0x11);  // tHigh * Mu
    const uint64_t q = static_cast<uint64_t>(_mm_extract_epi64(q0, 1)) ^ tHigh;
    const __m128i qp = _mm_clmulepi64_si128(_mm_set_epi64x(0, static_cast<long long>(q)), consts, 0x00);
    return tLow ^ static_cast<uint64_t>(_mm_extract_epi64(qp, 0));
}
#endif

// Folded key of a path for the name lookups of the unsynced list.
std::string FoldKey(std::string_view text) {
    return AnsiUpperCase(text);
}

std::string UnsyncedText(const std::vector<TFileCopyRecord>& list) {
    std::string text;
    for (const TFileCopyRecord& e : list) text += e.Source + "=" + e.Target + "\n";
    return text;
}

}  // namespace

// ---- TUtil ----------------------------------------------------------------

bool TUtil::NativeFileEntry(const std::string& nativePath, int64_t& size, int64_t& time) {
    TNativeFileInfo info;
    size = 0;
    time = 0;
    if (nativePath.empty() || !GetNativeFileInfo(nativePath, info) || info.Directory)
        return false;
    size = info.Size;
    time = Platform::UnixToFileTime(info.ModifySeconds, info.ModifyNanoseconds);
    return true;
}

int64_t TUtil::NativeFileSize(const std::string& nativePath) {
    int64_t size = 0, time = 0;
    NativeFileEntry(nativePath, size, time);
    return size;
}

int64_t TUtil::NativeFileTime(const std::string& nativePath) {
    int64_t size = 0, time = 0;
    NativeFileEntry(nativePath, size, time);
    return time;
}

int64_t TUtil::FileSize(const std::string& path) {
    return NativeFileSize(NativeSyncPath(path));
}

int64_t TUtil::FileTime(const std::string& path) {
    return NativeFileTime(NativeSyncPath(path));
}

std::string TUtil::HexOf(int64_t value) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%016llX", static_cast<unsigned long long>(value));
    return buffer;
}

bool TUtil::IsSyncPath(std::string_view path) {
    if (path.size() < 3 || path[1] != ':' || path[2] != '\\')
        return false;
    const char letter = path[0];
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z')))
        return false;
    size_t start = 3;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return path.find('\0') == std::string_view::npos;
}

std::string TUtil::NativeSyncPath(std::string_view path) {
    if (!IsSyncPath(path))
        return std::string();
    return KivNativePath(path);
}

// ---- fingerprints -----------------------------------------------------------

uint64_t TSyncCopy::UpdateCrc64(uint64_t crc, const void* data, size_t size) {
    const auto& t = Crc64Tables().T;
    const auto* p = static_cast<const uint8_t*>(data);
#if defined(__x86_64__)
    if (size >= 64 && HasCarrylessMultiply()) {
        const size_t blocks = size / 16;
        crc = FoldCrc64(crc, p, blocks);
        p += 16 * blocks;
        size -= 16 * blocks;
    }
#endif
    while (size >= 8) {
        uint64_t word = 0;
        for (int i = 0; i < 8; ++i) word = (word << 8) | p[i];
        crc ^= word;
        crc = t[7][crc >> 56] ^ t[6][(crc >> 48) & 0xFF] ^ t[5][(crc >> 40) & 0xFF] ^
              t[4][(crc >> 32) & 0xFF] ^ t[3][(crc >> 24) & 0xFF] ^ t[2][(crc >> 16) & 0xFF] ^
              t[1][(crc >> 8) & 0xFF] ^ t[0][crc & 0xFF];
        p += 8;
        size -= 8;
    }
    while (size-- > 0) crc = (crc << 8) ^ t[0][((crc >> 56) ^ *p++) & 0xFF];
    return crc;
}

uint16_t TSyncCopy::Crc16(std::string_view text) {
    uint16_t crc = 0;
    for (unsigned char c : text) {
        crc = static_cast<uint16_t>(crc ^ (c << 8));
        for (int i = 0; i < 8; ++i)
            crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    return crc;
}

std::string TSyncCopy::TempSuffix(uint16_t crc) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, ".%4X", static_cast<unsigned>(crc));
    return buffer;
}

bool TSyncCopy::NativeFileCrc64(const std::string& nativePath, int64_t& crc, int64_t knownSize) {
    if (nativePath.empty())
        return false;
    // One buffer per thread: the pass runs on the sync thread, and a device
    // notification on the main thread may fingerprint too.
    thread_local std::vector<uint8_t> buffer(static_cast<size_t>(CrcBlockSize));
    try {
        TFileStream stream(nativePath, fmOpenRead | fmShareDenyNone);
        uint64_t value = ~0ull;
        const int64_t head = stream.Read(buffer.data(), CrcBlockSize);
        value = UpdateCrc64(value, buffer.data(), static_cast<size_t>(head > 0 ? head : 0));
        const int64_t size = knownSize >= 0 ? knownSize : stream.GetSize();
        if (size > CrcBlockSize) {
            const int64_t tail = stream.ReadAt(size - CrcBlockSize, buffer.data(), CrcBlockSize);
            value = UpdateCrc64(value, buffer.data(), static_cast<size_t>(tail > 0 ? tail : 0));
        }
        crc = static_cast<int64_t>(~value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int64_t TSyncCopy::OpenFileCrc64(Platform::TReadOnlyFile& file, int64_t size) {
    thread_local std::vector<uint8_t> buffer(static_cast<size_t>(CrcBlockSize));
    // Reads no more than the file holds: a short read would cost a second
    // call to find the end.
    const int64_t headSize = size < CrcBlockSize ? (size > 0 ? size : 0) : CrcBlockSize;
    uint64_t value = ~0ull;
    const int64_t head = file.ReadAt(0, buffer.data(), headSize);
    value = UpdateCrc64(value, buffer.data(), static_cast<size_t>(head));
    if (size > CrcBlockSize) {
        const int64_t tail = file.ReadAt(size - CrcBlockSize, buffer.data(), CrcBlockSize);
        value = UpdateCrc64(value, buffer.data(), static_cast<size_t>(tail));
    }
    return static_cast<int64_t>(~value);
}

bool TSyncCopy::FileCrc64(const std::string& path, int64_t& crc) {
    return NativeFileCrc64(TUtil::NativeSyncPath(path), crc);
}

// ---- the unsynced list -------------------------------------------------------

std::vector<TFileCopyRecord> ParseUnsyncedList(std::string_view text) {
    std::vector<TFileCopyRecord> list;
    std::unordered_set<std::string> seen;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0 || eq + 1 == line.size())
            continue;
        TFileCopyRecord entry{std::string(line.substr(0, eq)), std::string(line.substr(eq + 1))};
        if (!seen.insert(FoldKey(entry.Source)).second)
            continue;
        list.push_back(std::move(entry));
    }
    return list;
}

TSyncCopy::TSyncCopy(TKivEvent* cancelEvent, std::string unsyncedFile)
    : m_CancelEvent(cancelEvent), m_UnsyncedFile(std::move(unsyncedFile)) {}

std::vector<TFileCopyRecord> TSyncCopy::LoadUnsynced() const {
    std::vector<uint8_t> data;
    // A list longer than this is no list the engine wrote.
    constexpr uint64_t MaxListBytes = 64ull << 20;
    if (!Platform::ReadNativeFile(KivNativePath(m_UnsyncedFile), data, MaxListBytes))
        return {};
    return ParseUnsyncedList(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

namespace {

int FindEntry(const std::vector<TFileCopyRecord>& list, const std::string& source) {
    for (size_t i = 0; i < list.size(); ++i)
        if (AnsiSameText(list[i].Source, source))
            return static_cast<int>(i);
    return -1;
}

bool SaveUnsynced(const std::string& file, const std::vector<TFileCopyRecord>& list) {
    const std::string native = KivNativePath(file);
    const size_t folderEnd = file.rfind('\\');
    if (native.empty() || folderEnd == std::string::npos || !KivForceDirectories(file.substr(0, folderEnd)))
        return false;
    const std::string text = UnsyncedText(list);
    if (!Platform::ReplaceNativeFile(native, text.data(), text.size())) {
        DWriteLn("Failed saving the unsynced list: " + file);
        return false;
    }
    return true;
}

}  // namespace

void TSyncCopy::AddUnsynced(const TFileCopyRecord& entry) {
    std::vector<TFileCopyRecord> list = LoadUnsynced();
    const int index = FindEntry(list, entry.Source);
    const bool targetExists = Platform::IsNativeFile(TUtil::NativeSyncPath(entry.Target));
    if (index < 0) {
        if (!targetExists)
            return;
        list.push_back(entry);
    } else {
        if (targetExists)
            return;
        list.erase(list.begin() + index);
    }
    SaveUnsynced(m_UnsyncedFile, list);
}

void TSyncCopy::RemoveUnsynced(const TFileCopyRecord& entry) {
    if (!Platform::IsNativeFile(KivNativePath(m_UnsyncedFile)))
        return;
    std::vector<TFileCopyRecord> list = LoadUnsynced();
    const int index = FindEntry(list, entry.Source);
    // Every successful copy asks; the file is written only when it changes.
    if (index < 0)
        return;
    list.erase(list.begin() + index);
    SaveUnsynced(m_UnsyncedFile, list);
}

// ---- copying -----------------------------------------------------------------

int TSyncCopy::Percent() {
    std::lock_guard<std::mutex> guard(g_ProgressLock);
    return g_Percent;
}

void TSyncCopy::SetPercent(int value) {
    std::lock_guard<std::mutex> guard(g_ProgressLock);
    g_Percent = value;
}

bool TSyncCopy::Finished() const {
    return m_Finished.load();
}

void TSyncCopy::SetFinished(bool value) {
    m_Finished.store(value);
}

void TSyncCopy::Progress(uint64_t transferred, uint64_t total) {
    m_CurrentFileBytes = static_cast<int64_t>(total);
    m_DoneBytes = m_CompletedBytes + static_cast<int64_t>(transferred);
    if (m_TotalBytes <= 0)
        return;
    const int percent = static_cast<int>(
        std::lround(static_cast<double>(m_DoneBytes) * 100.0 / static_cast<double>(m_TotalBytes)));
    if (percent == Percent())
        return;
    SetPercent(percent);
    if (OnProgress.IsAssigned())
        OnProgress(this);
}

bool TSyncCopy::CopyOne(const TFileCopyRecord& entry) {
    const std::string source = TUtil::NativeSyncPath(entry.Source);
    const std::string target = TUtil::NativeSyncPath(entry.Target);
    if (source.empty() || target.empty()) {
        DWriteLn("Skipped copying file: " + entry.Source + " to " + entry.Target +
                 " (not an absolute drive path)");
        return false;
    }
    const std::string temp = target + TempSuffix(Crc16(entry.Source));
    m_CurrentSource = entry.Source;
    // A pair may be the first file of a new folder on the other side.
    const size_t folderEnd = entry.Target.rfind('\\');
    if (folderEnd > 2 && folderEnd != std::string::npos)
        KivForceDirectories(entry.Target.substr(0, folderEnd));
    m_CurrentFileBytes = 0;
    const Platform::TCopyResult result =
        Platform::CopyNativeFile(source, temp, [this](uint64_t transferred, uint64_t total) {
            Progress(transferred, total);
            return true;
        });
    if (result != Platform::TCopyResult::Ok) {
        // The platform copy never leaves its own partial file; a complete
        // temporary file of an earlier, interrupted run goes now.
        Platform::DeleteNativeFile(temp);
        DWriteLn("Failed copying file: " + entry.Source +
                 " Error code: " + std::to_string(static_cast<int>(result)));
        return false;
    }
    m_CompletedBytes += m_CurrentFileBytes;
    if (Platform::MoveNativeFile(temp, target) != Platform::TCopyResult::Ok) {
        Platform::DeleteNativeFile(temp);
        DWriteLn("Failed replacing file: " + entry.Target);
        AddUnsynced(entry);
        return false;
    }
    RemoveUnsynced(entry);
    m_AnyCopied = true;
    ++m_Count;
    if (OnFileCopied.IsAssigned())
        OnFileCopied(this, entry.Source, true, entry.Target);
    return true;
}

void TSyncCopy::CopyFiles(const std::vector<TFileCopyRecord>& list) {
    DWriteLn("Testing");
    SetFinished(false);
    m_TotalBytes = 0;
    m_State = StateCopying;
    SetPercent(0);
    for (const TFileCopyRecord& entry : list) m_TotalBytes += TUtil::FileSize(entry.Source);
    m_CompletedBytes = 0;
    m_CurrentFileBytes = 0;
    m_DoneBytes = 0;
    m_Count = 0;
    m_AnyCopied = false;
    for (const TFileCopyRecord& entry : list) {
        if (entry.Source.empty())
            continue;
        CopyOne(entry);
        // Consumes the signal: the run ends here as finished.
        if (m_CancelEvent && m_CancelEvent->GetActive() && m_CancelEvent->Wait(0))
            break;
    }
    m_State = StateDone;
    SetFinished(true);
}
