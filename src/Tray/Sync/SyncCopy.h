#pragma once
// The copy engine of synchronisation, the fingerprints that tell a changed
// file, and the unsynced list (UnSyncFiles.kiv).
//
// A copy never writes the target in place. The source is copied with the
// platform's chunked copy (time and permission bits kept, progress after every
// chunk) to a temporary name beside the target, the target's name plus the
// CRC-16 of the source path as ".%4X", and that file is then renamed over the
// target. rename(2) replaces the target atomically, so the target always holds
// the old or the new contents and never goes missing, not even for a moment; a
// missing target is simply created. A copy that fails (a full or failing disk)
// removes its temporary file and leaves source and target as they were; the
// pair is still out of step and the next pass copies it again. A target that
// exists but cannot be replaced enters the unsynced list, which the tray
// retries after every run that leaves entries.
//
// Paths are the suite's drive paths ("C:\Music\a.mp3"); only absolute drive
// paths without ".." parts are copied, anything else is logged and skipped.
//
// Thread: CopyFiles, its events and the unsynced list run on the sync thread;
// Percent and Finished may be read from any thread.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "KivMediaCommunication/KivSync.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"
#include "Platform/System/DriveReader.h"

struct TFileCopyRecord {
    std::string Source;
    std::string Target;
};

using TFileCopiedEvent =
    TMethod<void(TObject* Sender, const std::string& Source, bool Success, const std::string& Target)>;

// Small file helpers on the suite's paths.
class TUtil {
public:
    // Size from the directory entry; 0 when not found.
    static int64_t FileSize(const std::string& path);
    // Last-write time as a file time (100 ns since 1601, from st_mtim); 0 when
    // not found or a folder.
    static int64_t FileTime(const std::string& path);
    // 16 upper-case hexadecimal digits.
    static std::string HexOf(int64_t value);
    // An absolute drive path ("X:\...") without "." or ".." parts: the only
    // paths synchronisation reads or writes.
    static bool IsSyncPath(std::string_view path);
    // The native path of a sync path; "" for anything IsSyncPath refuses or
    // the drive table cannot map.
    static std::string NativeSyncPath(std::string_view path);
    // The same helpers on native paths, for loops that map a path once.
    static int64_t NativeFileSize(const std::string& nativePath);
    static int64_t NativeFileTime(const std::string& nativePath);
    // Size and time of a file in one look; false (both 0) when not found or a
    // folder.
    static bool NativeFileEntry(const std::string& nativePath, int64_t& size, int64_t& time);
};

class TSyncCopy : public TObject {
public:
    // The blocks of a file that its fingerprint covers: the first and the last.
    static constexpr int64_t CrcBlockSize = 10240;
    // State values.
    static constexpr int StateCopying = 0;
    static constexpr int StateDone = 2;

    // cancelEvent: the manager's CancelSyncEvent (not owned; may be null);
    // unsyncedFile: the suite path of UnSyncFiles.kiv.
    TSyncCopy(TKivEvent* cancelEvent, std::string unsyncedFile);

    // Copies each entry in order (see the header comment); probes the cancel
    // event after every entry and stops when it is set.
    void CopyFiles(const std::vector<TFileCopyRecord>& list);

    static int Percent();
    static void SetPercent(int value);
    bool Finished() const;

    int State() const { return m_State; }
    int Count() const { return m_Count; }
    bool AnyCopied() const { return m_AnyCopied; }
    int64_t TotalBytes() const { return m_TotalBytes; }
    int64_t DoneBytes() const { return m_DoneBytes; }
    const std::string& CurrentSource() const { return m_CurrentSource; }
    const std::string& UnsyncedFile() const { return m_UnsyncedFile; }

    // The unsynced list: Source = Target lines, names without case.
    void AddUnsynced(const TFileCopyRecord& entry);
    void RemoveUnsynced(const TFileCopyRecord& entry);
    std::vector<TFileCopyRecord> LoadUnsynced() const;

    // CRC-64/WE of the first CrcBlockSize bytes and, for a longer file, of the
    // last CrcBlockSize bytes (the blocks overlap below twice that size). False,
    // crc unchanged, when the file cannot be opened.
    static bool FileCrc64(const std::string& path, int64_t& crc);
    // knownSize: the size a caller has just read (-1: ask the file).
    static bool NativeFileCrc64(const std::string& nativePath, int64_t& crc, int64_t knownSize = -1);
    // The same of a file already open, size bytes long.
    static int64_t OpenFileCrc64(Platform::TReadOnlyFile& file, int64_t size);
    // CRC-64/WE (poly 0x42F0E1EBA9EA3693, MSB first, init and xor-out all ones)
    // continued over data: start from ~0, finish with ~crc.
    static uint64_t UpdateCrc64(uint64_t crc, const void* data, size_t size);
    // CRC-16/XMODEM of the text's bytes.
    static uint16_t Crc16(std::string_view text);
    // ".%4X": a point, then the value in upper-case hex right-aligned in four.
    static std::string TempSuffix(uint16_t crc);

    TNotifyEvent OnProgress;
    TFileCopiedEvent OnFileCopied;

private:
    bool CopyOne(const TFileCopyRecord& entry);
    void Progress(uint64_t transferred, uint64_t total);
    void SetFinished(bool value);

    TKivEvent* m_CancelEvent;
    std::string m_UnsyncedFile;
    std::atomic<bool> m_Finished{true};
    int m_State = StateDone;
    int64_t m_TotalBytes = 0;
    int64_t m_DoneBytes = 0;
    int64_t m_CompletedBytes = 0;
    int64_t m_CurrentFileBytes = 0;
    std::string m_CurrentSource;
    int m_Count = 0;
    bool m_AnyCopied = false;
};

// Parses the text of UnSyncFiles.kiv: one "source=target" per line, the name
// up to the first '='; lines without '=' or with an empty side are dropped.
// Later lines with a name already seen (without case) are dropped too.
std::vector<TFileCopyRecord> ParseUnsyncedList(std::string_view text);
