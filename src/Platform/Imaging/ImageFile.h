#pragma once
// One media file opened for reading by the imaging layer: the tagger, the
// header probe and the caller's fingerprint all read the same open file, so a
// file replaced between the steps cannot mix two files' data, and the file is
// opened once per reading.
//
// Only a regular file opens (Platform::OpenRegularFile): a FIFO, device or
// folder named by outside input is refused without blocking. Paths are the
// suite's drive paths ("C:\Pictures\a.jpg"); the drive table maps them.
//
// The stream is read-only: Write answers 0. Not thread-safe; one reader at a time.

#include <cstdint>
#include <string>

#include "Platform/Classes/Stream.h"

namespace Platform::Imaging {

class TImageFile : public TStream {
public:
    TImageFile() = default;
    ~TImageFile() override;
    TImageFile(const TImageFile&) = delete;
    TImageFile& operator=(const TImageFile&) = delete;

    // Opens path (closing what was open); false with error set when the path
    // names no drive, no regular file, or one that cannot be read.
    bool Open(const std::string& path, std::string& error);
    void Close();
    bool IsOpen() const { return m_Fd >= 0; }

    // The descriptor, for the format libraries (which dup it); -1 when closed.
    int Handle() const { return m_Fd; }
    const std::string& NativePath() const { return m_NativePath; }
    // A name under which a library that insists on a path reopens this very
    // file (the descriptor's entry in /proc, else the native path).
    std::string ReopenPath() const;
    // The last-write time when the file was opened, seconds since 1970 UTC.
    int64_t LastWriteSeconds() const { return m_LastWriteSeconds; }

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return m_Size; }

private:
    int m_Fd = -1;
    std::string m_NativePath;
    int64_t m_Size = 0;
    int64_t m_Position = 0;
    int64_t m_LastWriteSeconds = 0;
};

}  // namespace Platform::Imaging
