#include "Platform/Imaging/ImageTagger.h"

#include <sys/mman.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

// exiv2 0.27 hands its objects out in std::auto_ptr.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>

#include "Platform/Classes/Exception.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Text/DateTime.h"
#include "Platform/Text/TextUtils.h"

namespace Platform::Imaging {

namespace {

std::mutex g_FailureLock;
std::string g_Failure;

// exiv2's XMP toolkit must be set up once per process before threads parse,
// and its messages would otherwise go to stderr for every odd file.
void InitializeLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        Exiv2::XmpParser::initialize();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    });
}

std::string Latin1ToUtf8(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "YYYY:MM:DD HH:MM:SS" (the separators of the date may also be '-' or '/'),
// optionally followed by anything (sub-seconds live in other tags).
bool ParseExifDate(const std::string& text, TDateTime& value) {
    if (text.size() < 19)
        return false;
    auto digits = [&](size_t at, size_t count, int& out) {
        out = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9')
                return false;
            out = out * 10 + (text[i] - '0');
        }
        return true;
    };
    int year, month, day, hour, minute, second;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, hour) ||
        !digits(14, 2, minute) || !digits(17, 2, second))
        return false;
    if (text[13] != ':' || text[16] != ':')
        return false;
    TDateTime date, time;
    if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, minute, second, 0, time))
        return false;
    value = date + time;
    return true;
}

// A wall-clock file time as EXIF date text, in exact integer arithmetic;
// false outside the years EXIF's four digits hold.
bool FormatExifDate(int64_t fileTime, std::string& text) {
    using namespace std::chrono;
    constexpr int64_t TicksPerSecond = 10'000'000;
    constexpr int64_t UnixFrom1601 = 11'644'473'600;
    if (fileTime < 0)
        return false;
    const sys_seconds at{seconds(fileTime / TicksPerSecond - UnixFrom1601)};
    const sys_days day = floor<days>(at);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{at - day};
    const int year = int(date.year());
    if (year < 1 || year > 9999)
        return false;
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%04d:%02u:%02u %02d:%02d:%02d", year, unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()));
    text = buffer;
    return true;
}

// The key of a tag the suite writes as text: in the main image directory when
// the library types it EXIF ASCII there, else in the EXIF directory.
bool TextKeyOf(uint16_t tag, std::string& key) {
    for (const char* group : {"Image", "Photo"}) {
        Exiv2::ExifKey candidate(tag, group);
        if (candidate.defaultTypeId() == Exiv2::asciiString && candidate.tagName().rfind("0x", 0) != 0) {
            key = candidate.key();
            return true;
        }
    }
    return false;
}

const char* const OrientationKey = "Exif.Image.Orientation";

// exiv2 reading the file the caller opened, through that descriptor: a path
// would have the library open the file three times per read (type check,
// validity check, metadata) with a fresh stdio buffer each time, and a path
// names whatever file is there now, not the one opened. The parsers read a
// byte at a time while they hunt for markers, so reads go through one block
// kept from the last read; a format that maps the whole file (TIFF) gets a
// read-only mapping of the descriptor. Read-only: every write fails.
class TOpenFileIo final : public Exiv2::BasicIo {
public:
    explicit TOpenFileIo(TImageFile& file) : m_File(file), m_Size(file.GetSize()) {}
    ~TOpenFileIo() override { Unmap(); }

    int open() override {
        m_Position = 0;
        m_Eof = false;
        m_Open = true;
        return 0;
    }
    int close() override {
        m_Open = false;
        return munmap();
    }

    long write(const Exiv2::byte*, long) override { return 0; }
    long write(Exiv2::BasicIo&) override { return 0; }
    int putb(Exiv2::byte) override { return EOF; }
    void transfer(Exiv2::BasicIo&) override {
        throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "transfer");
    }

    Exiv2::DataBuf read(long count) override {
        // As the library's own file reader: no allocation larger than the file.
        if (count < 0 || static_cast<uint64_t>(count) > static_cast<uint64_t>(m_Size))
            throw Exiv2::Error(Exiv2::kerInvalidMalloc);
        Exiv2::DataBuf buffer(count);
        buffer.size_ = read(buffer.pData_, count);
        return buffer;
    }

    long read(Exiv2::byte* out, long count) override {
        if (count <= 0)
            return 0;
        long done = 0;
        while (done < count) {
            if (!InBlock(m_Position)) {
                // A read larger than the block goes straight to the caller.
                if (count - done >= long(BlockSize)) {
                    const int64_t n = ReadAt(m_Position, out + done, count - done);
                    done += long(n);
                    m_Position += n;
                    break;
                }
                if (!Fill(m_Position))
                    break;
            }
            const int64_t at = m_Position - m_BlockStart;
            const long n = long(std::min<int64_t>(count - done, int64_t(m_Block.size()) - at));
            std::memcpy(out + done, m_Block.data() + at, size_t(n));
            done += n;
            m_Position += n;
        }
        if (done < count)
            m_Eof = true;
        return done;
    }

    int getb() override {
        if (!InBlock(m_Position) && !Fill(m_Position)) {
            m_Eof = true;
            return EOF;
        }
        return m_Block[size_t(m_Position++ - m_BlockStart)];
    }

    // As a file: any position from the start on, past the end too (a read
    // there then finds nothing); before the start fails.
    int seek(long offset, Position from) override {
        const int64_t base = from == beg ? 0 : from == cur ? m_Position : m_Size;
        int64_t target = 0;
        if (__builtin_add_overflow(base, int64_t(offset), &target) || target < 0)
            return 1;
        m_Position = target;
        m_Eof = false;
        return 0;
    }

    Exiv2::byte* mmap(bool writeable) override {
        if (writeable)
            throw Exiv2::Error(Exiv2::kerFunctionNotSupported, "writeable mmap");
        if (m_Map)
            return m_Map;
        if (m_Size <= 0)
            throw Exiv2::Error(Exiv2::kerCallFailed, path(), "empty file", "mmap");
        void* map = ::mmap(nullptr, size_t(m_Size), PROT_READ, MAP_PRIVATE, m_File.Handle(), 0);
        if (map == MAP_FAILED)
            throw Exiv2::Error(Exiv2::kerCallFailed, path(), std::strerror(errno), "mmap");
        m_Map = static_cast<Exiv2::byte*>(map);
        return m_Map;
    }
    int munmap() override {
        Unmap();
        return 0;
    }

    long tell() const override { return long(m_Position); }
    size_t size() const override { return size_t(m_Size); }
    bool isopen() const override { return m_Open; }
    int error() const override { return 0; }
    bool eof() const override { return m_Eof; }
    std::string path() const override { return m_File.NativePath(); }

private:
    static constexpr size_t BlockSize = 64 * 1024;

    bool InBlock(int64_t at) const {
        return at >= m_BlockStart && at < m_BlockStart + int64_t(m_Block.size());
    }

    int64_t ReadAt(int64_t at, void* out, int64_t count) {
        if (at >= m_Size || m_File.Seek(at, TSeekOrigin::soBeginning) != at)
            return 0;
        return m_File.Read(out, count);
    }

    bool Fill(int64_t at) {
        m_Block.resize(BlockSize);
        const int64_t n = ReadAt(at, m_Block.data(), int64_t(BlockSize));
        m_Block.resize(size_t(n > 0 ? n : 0));
        m_BlockStart = at;
        return n > 0;
    }

    void Unmap() {
        if (m_Map)
            ::munmap(m_Map, size_t(m_Size));
        m_Map = nullptr;
    }

    TImageFile& m_File;
    const int64_t m_Size;
    int64_t m_Position = 0;
    bool m_Open = false;
    bool m_Eof = false;
    std::vector<Exiv2::byte> m_Block;
    int64_t m_BlockStart = 0;
    Exiv2::byte* m_Map = nullptr;
};

}  // namespace

struct TImageTagger::TImpl {
    Exiv2::ExifData Exif;
    bool Opened = false;
    int64_t LastWriteSeconds = 0;
    std::vector<TTagEdit> Edits;

    void Record(const TTagEdit& edit) {
        for (TTagEdit& held : Edits) {
            if (held.Tag == edit.Tag) {
                held = edit;
                return;
            }
        }
        Edits.push_back(edit);
    }

    const Exiv2::Exifdatum* Find(uint16_t tag) const {
        const Exiv2::Exifdatum* found = nullptr;
        for (const auto& datum : Exif) {
            if (datum.tag() != tag)
                continue;
            // The main image directory wins over the EXIF directory; thumbnails'
            // and makers' directories reuse the numbers and never count.
            // By directory name ("IFD0" holds group Image, "Exif" group
            // Photo): the group's name would be a new string per tag.
            const char* directory = datum.ifdName();
            if (std::strcmp(directory, "IFD0") == 0)
                return &datum;
            if (!found && std::strcmp(directory, "Exif") == 0)
                found = &datum;
        }
        return found;
    }
};

void SetTaggerFailure(const std::string& reason) {
    std::lock_guard<std::mutex> guard(g_FailureLock);
    g_Failure = reason;
}

TImageTagger::TImageTagger() {
    {
        std::lock_guard<std::mutex> guard(g_FailureLock);
        if (!g_Failure.empty())
            throw Exception(g_Failure);
    }
    InitializeLibrary();
    m_Impl = std::make_unique<TImpl>();
}

TImageTagger::~TImageTagger() = default;

bool TImageTagger::Open(TImageFile& file) {
    Close();
    if (!file.IsOpen()) {
        m_LastError = "no file open";
        return false;
    }
    try {
        Exiv2::Image::AutoPtr image =
            Exiv2::ImageFactory::open(Exiv2::BasicIo::AutoPtr(new TOpenFileIo(file)));
        if (!image.get()) {
            m_LastError = "unknown image type";
            return false;
        }
        image->readMetadata();
        // The image goes with this call: its tags are taken, not copied.
        std::swap(m_Impl->Exif, image->exifData());
    } catch (const std::exception& e) {
        m_LastError = e.what();
        m_Impl->Exif.clear();
        return false;
    }
    m_Impl->Opened = true;
    m_Impl->LastWriteSeconds = file.LastWriteSeconds();
    m_LastError.clear();
    return true;
}

void TImageTagger::Close() {
    m_Impl->Exif.clear();
    m_Impl->Edits.clear();
    m_Impl->Opened = false;
    m_Impl->LastWriteSeconds = 0;
}

bool TImageTagger::GetTextTag(uint16_t tag, std::string& value) {
    if (!m_Impl->Opened)
        return false;
    try {
        const Exiv2::Exifdatum* datum = m_Impl->Find(tag);
        if (!datum)
            return false;
        std::string text = datum->toString();
        // ASCII values carry their terminating NUL, and writers pad with more.
        size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        value = IsValidUtf8(text) ? text : Latin1ToUtf8(text);
        return true;
    } catch (const std::exception& e) {
        m_LastError = e.what();
        return false;
    }
}

bool TImageTagger::GetDateTag(uint16_t tag, int64_t& fileTime) {
    if (!m_Impl->Opened)
        return false;
    if (tag == TagFileDate) {
        fileTime = DateTimeToFileTimeValue(UnixToLocalDateTime(m_Impl->LastWriteSeconds));
        return true;
    }
    std::string text;
    if (!GetTextTag(tag, text))
        return false;
    TDateTime value;
    if (!ParseExifDate(text, value))
        return false;
    fileTime = DateTimeToFileTimeValue(value);
    return true;
}

bool TImageTagger::SetTextTag(uint16_t tag, const std::string& value) {
    if (!m_Impl->Opened)
        return false;
    if (value.find('\0') != std::string::npos) {
        m_LastError = "text with a NUL character";
        return false;
    }
    try {
        std::string key;
        if (!TextKeyOf(tag, key)) {
            m_LastError = "no text tag";
            return false;
        }
        std::string current;
        if (GetTextTag(tag, current) && current == value)
            return true;
        m_Impl->Exif[key] = value;
        m_Impl->Record({tag, TTagValueKind::Text, value, 0});
        return true;
    } catch (const std::exception& e) {
        m_LastError = e.what();
        return false;
    }
}

bool TImageTagger::SetDateTag(uint16_t tag, int64_t fileTime) {
    if (!m_Impl->Opened)
        return false;
    if (tag == TagFileDate)
        return true;
    if (tag != TagDateTime && tag != TagDateTimeOriginal && tag != TagDateTimeDigitized) {
        m_LastError = "no date tag";
        return false;
    }
    std::string text;
    if (!FormatExifDate(fileTime, text)) {
        m_LastError = "date out of range";
        return false;
    }
    return SetTextTag(tag, text);
}

bool TImageTagger::GetOrientationValue(uint16_t& value) {
    if (!m_Impl->Opened)
        return false;
    value = 1;
    try {
        auto it = m_Impl->Exif.findKey(Exiv2::ExifKey(OrientationKey));
        if (it != m_Impl->Exif.end() && it->count() > 0) {
            const long stored = it->toLong(0);
            if (stored >= 1 && stored <= 8)
                value = uint16_t(stored);
        }
        return true;
    } catch (const std::exception& e) {
        m_LastError = e.what();
        return false;
    }
}

bool TImageTagger::SetOrientationValue(uint16_t value) {
    if (!m_Impl->Opened || value < 1 || value > 8)
        return false;
    uint16_t current = 0;
    if (!GetOrientationValue(current))
        return false;
    if (current == value)
        return true;
    try {
        m_Impl->Exif[OrientationKey] = value;
    } catch (const std::exception& e) {
        m_LastError = e.what();
        return false;
    }
    m_Impl->Record({TagOrientation, TTagValueKind::Short, std::string(), value});
    return true;
}

const std::vector<TTagEdit>& TImageTagger::Edits() const {
    return m_Impl->Edits;
}

void TImageTagger::ClearEdits() {
    m_Impl->Edits.clear();
}

namespace {

// Where a JPEG's scan starts: the SOS marker after the header segments, or 0
// when the segments do not parse (the caller then hands the library the whole
// file).
size_t JpegScanStart(const std::string& image) {
    if (image.size() < 4 || uint8_t(image[0]) != 0xFF || uint8_t(image[1]) != 0xD8)
        return 0;
    size_t at = 2;
    while (at + 4 <= image.size()) {
        if (uint8_t(image[at]) != 0xFF)
            return 0;
        const uint8_t marker = uint8_t(image[at + 1]);
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA)
            return at;
        if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            return 0;
        at += 2 + (size_t(uint8_t(image[at + 2])) << 8 | uint8_t(image[at + 3]));
    }
    return 0;
}

bool WriteWithLibrary(const std::string& image, const std::vector<TTagEdit>& edits, std::string& out,
                      std::string& error);

}  // namespace

bool ApplyTagEdits(const std::string& image, const std::vector<TTagEdit>& edits, std::string& head,
                   size_t& keepFrom, std::string& error) {
    // A JPEG's tags all live before its scan, and the library copies the scan
    // through unchanged: it is given only the header segments (ended by an
    // EOI), and the scan stays where it is. A photo's megabytes are then not
    // copied through the library's buffers at all.
    const size_t scan = JpegScanStart(image);
    keepFrom = image.size();
    if (scan == 0)
        return WriteWithLibrary(image, edits, head, error);
    std::string headOnly = image.substr(0, scan);
    headOnly += "\xFF\xD9";
    if (!WriteWithLibrary(headOnly, edits, head, error))
        return false;
    if (head.size() < 2 || uint8_t(head[head.size() - 2]) != 0xFF || uint8_t(head.back()) != 0xD9)
        return WriteWithLibrary(image, edits, head, error);
    head.resize(head.size() - 2);
    keepFrom = scan;
    return true;
}

bool ApplyTagEdits(const std::string& image, const std::vector<TTagEdit>& edits, std::string& out,
                   std::string& error) {
    size_t keepFrom = 0;
    if (!ApplyTagEdits(image, edits, out, keepFrom, error))
        return false;
    out.append(image, keepFrom, std::string::npos);
    return true;
}

namespace {

bool WriteWithLibrary(const std::string& image, const std::vector<TTagEdit>& edits, std::string& out,
                      std::string& error) {
    InitializeLibrary();
    try {
        Exiv2::Image::AutoPtr photo =
            Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(image.data()), long(image.size()));
        if (!photo.get()) {
            error = "unknown image type";
            return false;
        }
        if (photo->checkMode(Exiv2::mdExif) != Exiv2::amReadWrite) {
            error = "tags of this format cannot be written";
            return false;
        }
        photo->readMetadata();
        Exiv2::ExifData exif = photo->exifData();
        for (const TTagEdit& edit : edits) {
            if (edit.Kind == TTagValueKind::Short) {
                exif[Exiv2::ExifKey(edit.Tag, "Image").key()] = edit.Number;
                continue;
            }
            std::string key;
            if (!TextKeyOf(edit.Tag, key)) {
                error = "no text tag";
                return false;
            }
            exif[key] = edit.Text;
        }
        photo->setExifData(exif);
        photo->writeMetadata();
        Exiv2::BasicIo& io = photo->io();
        if (io.open() != 0) {
            error = "cannot read the written image";
            return false;
        }
        const long size = io.size();
        Exiv2::DataBuf written = io.read(size);
        io.close();
        if (written.size_ != size) {
            error = "cannot read the written image";
            return false;
        }
        out.assign(reinterpret_cast<const char*>(written.pData_), size_t(written.size_));
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

}  // namespace

}  // namespace Platform::Imaging

#pragma GCC diagnostic pop
