#pragma once
// Photo and video helpers that the media library calls.

#include <cstdint>
#include <string>

#include "Platform/Text/DateTime.h"

// True when Path's extension, in lower case, is one of the video extensions
// (.mpeg .mpg .avi .asf .wmv .mpe .mov .qt .m1v, and the video masks of the
// photo search .mkv .rmvb .mp4 .flv).
bool IsVideoFile(const std::string& path);

// A 64-bit file time (100 ns units since 1601-01-01 UTC) as a date-time,
// without time-zone conversion and to the millisecond. Values that no
// date-time can hold (negative, or beyond the year 9999) give 0.
TDateTime FileTimeToDateTime(uint64_t fileTime);
