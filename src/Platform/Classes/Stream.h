#pragma once
// Byte streams as the class library gave them: a position, a size, Read/Write
// that move as far as they can, and ReadBuffer/WriteBuffer that raise
// EReadError/EWriteError when they cannot move the whole count. Every parser of
// outside bytes reads through ReadBuffer, so a short stream is an exception,
// never a read past the end.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Classes/Exception.h"

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to count bytes; answers how many were read.
    virtual int64_t Read(void* buffer, int64_t count) = 0;
    // Writes up to count bytes; answers how many were written.
    virtual int64_t Write(const void* buffer, int64_t count) = 0;
    // Answers the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;

    virtual int64_t GetSize();
    virtual void SetSize(int64_t newSize);

    int64_t GetPosition() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    // Bytes between the position and the end.
    int64_t Remaining() { return GetSize() - GetPosition(); }

    void ReadBuffer(void* buffer, int64_t count);
    void WriteBuffer(const void* buffer, int64_t count);
    // Copies count bytes from source (all of it from its start when count is 0).
    int64_t CopyFrom(TStream& source, int64_t count);

    // Little-endian helpers for the suite's fixed record formats.
    uint8_t ReadByte();
    int32_t ReadInt32();
    uint32_t ReadUInt32();
    int64_t ReadInt64();
    void WriteByte(uint8_t v);
    void WriteInt32(int32_t v);
    void WriteUInt32(uint32_t v);
    void WriteInt64(int64_t v);
};

// A growable block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return static_cast<int64_t>(m_Data.size()); }
    void SetSize(int64_t newSize) override;

    void Clear();
    uint8_t* Memory() { return m_Data.data(); }
    const uint8_t* Memory() const { return m_Data.data(); }
    std::vector<uint8_t>& Bytes() { return m_Data; }

    void LoadFromStream(TStream& source);
    void SaveToStream(TStream& dest);

private:
    std::vector<uint8_t> m_Data;
    int64_t m_Position = 0;
};

// A read-only view of bytes owned by someone else (a blob, a mapped file).
class TReadOnlyMemoryStream : public TStream {
public:
    TReadOnlyMemoryStream(const void* data, int64_t size)
        : m_Data(static_cast<const uint8_t*>(data)), m_Size(size < 0 ? 0 : size) {}

    int64_t Read(void* buffer, int64_t count) override;
    int64_t Write(const void* buffer, int64_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t GetSize() override { return m_Size; }

private:
    const uint8_t* m_Data;
    int64_t m_Size;
    int64_t m_Position = 0;
};
