#include "Platform/Classes/Stream.h"

#include <algorithm>
#include <cstring>

int64_t TStream::GetSize() {
    int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::SetSize(int64_t) {
    throw EStreamError("Stream size cannot be changed");
}

void TStream::ReadBuffer(void* buffer, int64_t count) {
    if (count < 0 || (count != 0 && Read(buffer, count) != count))
        throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* buffer, int64_t count) {
    if (count < 0 || (count != 0 && Write(buffer, count) != count))
        throw EWriteError("Stream write error");
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    int64_t total = count;
    std::vector<uint8_t> buf(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)) + 1);
    while (count > 0) {
        int64_t n = std::min<int64_t>(count, static_cast<int64_t>(buf.size()));
        source.ReadBuffer(buf.data(), n);
        WriteBuffer(buf.data(), n);
        count -= n;
    }
    return total;
}

uint8_t TStream::ReadByte() {
    uint8_t v;
    ReadBuffer(&v, 1);
    return v;
}

uint32_t TStream::ReadUInt32() {
    uint8_t b[4];
    ReadBuffer(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

int32_t TStream::ReadInt32() {
    return static_cast<int32_t>(ReadUInt32());
}

int64_t TStream::ReadInt64() {
    uint64_t lo = ReadUInt32();
    uint64_t hi = ReadUInt32();
    return static_cast<int64_t>(lo | hi << 32);
}

void TStream::WriteByte(uint8_t v) {
    WriteBuffer(&v, 1);
}

void TStream::WriteUInt32(uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    WriteBuffer(b, 4);
}

void TStream::WriteInt32(int32_t v) {
    WriteUInt32(static_cast<uint32_t>(v));
}

void TStream::WriteInt64(int64_t v) {
    WriteUInt32(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    WriteUInt32(static_cast<uint32_t>(static_cast<uint64_t>(v) >> 32));
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || m_Position >= GetSize())
        return 0;
    int64_t n = std::min(count, GetSize() - m_Position);
    std::memcpy(buffer, m_Data.data() + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
    if (count <= 0)
        return 0;
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    const auto position = static_cast<size_t>(m_Position);
    const auto length = static_cast<size_t>(count);
    // A position past the end leaves a gap of zeros, as a seek-and-write does.
    if (position > m_Data.size())
        m_Data.resize(position);
    const size_t overwritten = std::min(length, m_Data.size() - position);
    if (overwritten > 0)
        std::memcpy(m_Data.data() + position, bytes, overwritten);
    // Appending is how a stream is built: insert copies the bytes once, where
    // growing with resize first zeroes them and then copies over the zeros.
    if (overwritten < length)
        m_Data.insert(m_Data.end(), bytes + overwritten, bytes + length);
    m_Position = static_cast<int64_t>(position + length);
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? m_Position
                                                      : GetSize();
    int64_t pos = base + offset;
    if (pos < 0)
        pos = 0;
    m_Position = pos;
    return m_Position;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0)
        newSize = 0;
    m_Data.resize(static_cast<size_t>(newSize));
    if (m_Position > newSize)
        m_Position = newSize;
}

void TMemoryStream::Clear() {
    m_Data.clear();
    m_Position = 0;
}

void TMemoryStream::LoadFromStream(TStream& source) {
    source.SetPosition(0);
    int64_t size = source.GetSize();
    SetSize(size);
    m_Position = 0;
    if (size > 0)
        source.ReadBuffer(m_Data.data(), size);
}

void TMemoryStream::SaveToStream(TStream& dest) {
    if (!m_Data.empty())
        dest.WriteBuffer(m_Data.data(), GetSize());
}

int64_t TReadOnlyMemoryStream::Read(void* buffer, int64_t count) {
    if (count <= 0 || m_Position >= m_Size)
        return 0;
    int64_t n = std::min(count, m_Size - m_Position);
    std::memcpy(buffer, m_Data + m_Position, static_cast<size_t>(n));
    m_Position += n;
    return n;
}

int64_t TReadOnlyMemoryStream::Write(const void*, int64_t) {
    return 0;
}

int64_t TReadOnlyMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    int64_t base = origin == TSeekOrigin::soBeginning ? 0
                   : origin == TSeekOrigin::soCurrent ? m_Position
                                                      : m_Size;
    int64_t pos = base + offset;
    if (pos < 0)
        pos = 0;
    m_Position = pos;
    return m_Position;
}
