#include "Platform/Imaging/ImageTagger.h"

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

}  // namespace

struct TImageTagger::TImpl {
    Exiv2::ExifData Exif;
    bool Opened = false;
    int64_t LastWriteSeconds = 0;

    const Exiv2::Exifdatum* Find(uint16_t tag) const {
        const Exiv2::Exifdatum* found = nullptr;
        for (const auto& datum : Exif) {
            if (datum.tag() != tag)
                continue;
            // The main image directory wins over the EXIF directory; thumbnails'
            // and makers' directories reuse the numbers and never count.
            const std::string group = datum.groupName();
            if (group == "Image")
                return &datum;
            if (group == "Photo" && !found)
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
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file.ReopenPath(), false);
        if (!image.get()) {
            m_LastError = "unknown image type";
            return false;
        }
        image->readMetadata();
        m_Impl->Exif = image->exifData();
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

}  // namespace Platform::Imaging

#pragma GCC diagnostic pop
