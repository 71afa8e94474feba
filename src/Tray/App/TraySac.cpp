#include "Tray/App/TraySac.h"

#include <cctype>

namespace {

// The first place of needle in text, ASCII letters without regard to case
// (the needle is ASCII, so no byte of a multi-byte character can match it).
size_t FindNoCase(const std::string& text, const std::string& needle) {
    if (needle.size() > text.size())
        return std::string::npos;
    for (size_t i = 0; i + needle.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < needle.size() && std::toupper(static_cast<unsigned char>(text[i + k])) ==
                                        std::toupper(static_cast<unsigned char>(needle[k])))
            ++k;
        if (k == needle.size())
            return i;
    }
    return std::string::npos;
}

}  // namespace

std::optional<TDeviceFileChange> ReadDeviceFileChange(const std::string& name, TStream& stream,
                                                      const std::string& mediaPath) {
    TDeviceFileChange change;
    if (name == "NetMusicFileChanged")
        change.Section = TSyncSection::Music;
    else if (name == "PhotoFileChanged")
        change.Section = TSyncSection::Photo;
    else
        return std::nullopt;
    TSacStringList lines;
    stream.SetPosition(0);
    lines.LoadFromStream(stream);
    if (lines.Count() != 1)
        return std::nullopt;
    std::string path = lines[0];
    const size_t at = FindNoCase(path, CentreShareRoot);
    if (at != std::string::npos) {
        std::string root = mediaPath;
        const size_t after = at + std::string(CentreShareRoot).size();
        if (!root.empty() && root.back() == '\\' && after < path.size() && path[after] == '\\')
            root.pop_back();
        path.replace(at, after - at, root);
    }
    change.DevicePath = path;
    return change;
}

void TKivTraySac::SubscribeAll() {
    for (const char* property : TraySacProperties) Add(property);
}
