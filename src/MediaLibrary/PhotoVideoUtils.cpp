#include "MediaLibrary/PhotoVideoUtils.h"

bool IsVideoFile(const std::string& path) {
    size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string::npos || path[dot] != '.')
        return false;
    std::string ext = path.substr(dot);
    for (char& c : ext) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // The last four are photo search masks too: answered as videos here, they
    // never reach the photo decoder, which cannot open them.
    for (const char* video : {".mpeg", ".mpg", ".avi", ".asf", ".wmv", ".mpe", ".mov", ".qt", ".m1v", ".mkv",
                              ".rmvb", ".mp4", ".flv"}) {
        if (ext == video)
            return true;
    }
    return false;
}

TDateTime FileTimeToDateTime(uint64_t fileTime) {
    // The platform's system time holds milliseconds and years up to 9999;
    // anything it cannot hold is a failed conversion, which answers 0.
    if (fileTime > static_cast<uint64_t>(INT64_MAX))
        return 0;
    TDateTime value = FileTimeToDateTimeValue(static_cast<int64_t>(fileTime / 10000 * 10000));
    int year, month, day;
    DecodeDate(value, year, month, day);
    return year == 0 ? 0 : value;
}
