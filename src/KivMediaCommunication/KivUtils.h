#pragma once
// The runtime package's utility routines (unit Kivutils).
//
// Continuation files: KivUtils_Platform.cpp (the platform profile).
//
// Paths given to the file helpers are the suite's paths; they pass through one
// mapping to native paths (KivNativePath) before the file system sees them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Classes/Format.h"
#include "Platform/Classes/List.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"
#include "Platform/Text/DateTime.h"
#include "Platform/Text/TextUtils.h"

// Milliseconds of the suite's clock (Platform::Clock(); monotonic, comparable
// across processes; fake in tests).
uint64_t GetTickCount64();

// The pieces of text between separators, in order. Empty text gives no pieces;
// otherwise n separators give n + 1 pieces, empty ones included unless
// skipEmpty. An empty separator gives the whole text as one piece.
std::vector<std::string> KivSplitStr(std::string_view separator, std::string_view text,
                                     bool skipEmpty = false);

// text with every character of chars, and the escape character '%' itself,
// written as '%' and two upper-case hex digits ("a=b;c" with "=;" gives
// "a%3Db%3Bc"). chars are single bytes (ASCII). KivStrDecode reverses it;
// a '%' not followed by two hex digits is kept as it stands.
std::string KivStrEncode(std::string_view text, std::string_view chars);
std::string KivStrDecode(std::string_view text);

// Removes blanks and control characters (up to ' ') at both ends.
std::string KivAnsiTrim(std::string_view text);
WideString UTF8StringToWideString(std::string_view text);

// Debug traces. A line is "<Sender's class>: <text>" (or the text alone); it
// goes to the installed sink, else to stderr when KIV_DEBUG is set, else
// nowhere. Formatted forms print "Illegal Format String: <fmt>" when the
// format does not fit its arguments. Thread-safe.
void DWriteLn(std::string_view text);
void DWriteLn(const TObject* sender, std::string_view text);
void DWriteLn(const TObject* sender, std::string_view fmt, const TFormatArgs& args);
void DLogMessage(const TObject* sender, std::string_view text);
void DLogMessage(const TObject* sender, std::string_view fmt, const TFormatArgs& args);
// Installs a sink for every debug line (tests); an empty function restores
// the default. Answers the previous sink.
using TDebugSink = std::function<void(const std::string& line)>;
TDebugSink SetDebugSink(TDebugSink sink);
// Whether a debug line goes anywhere (a sink, or KIV_DEBUG for stderr):
// callers that build many lines ask first.
bool DebugOutputEnabled();

// The eased offset after elapsed of duration milliseconds over distance
// (negative distances run downwards): 0 for elapsed <= 0, exactly distance
// once elapsed >= duration (or when duration <= 0), and monotonic in between.
// The curve is a smoothstep (slow start, slow end).
int KivAccelerate(int64_t elapsed, int64_t duration, int distance);

// Sorts pointers ascending by compare (< 0, 0, > 0). Stable, and it stays
// within the array whatever compare answers.
template <class T, class Compare>
void SortPointerArray(std::vector<T*>& pointers, Compare compare) {
    MergeSortPointers(pointers, [&](T* a, T* b) { return compare(a, b); });
}

// Same object and same member function.
template <class Signature>
bool CompareEvents(const TMethod<Signature>& event1, const TMethod<Signature>& event2) {
    return event1 == event2;
}

// The running program's name in the suite's form "Name.exe" (the executable
// KivPhoto reports "KivPhoto.exe"), or the name SetApplicationName gave.
std::string GetApplicationName();
// The program a process runs as, where the executable's file does not say
// it: a program started inside another process, and tests that run as one of
// the browser programs. An empty name goes back to the executable's.
void SetApplicationName(std::string_view name);
// The running program's folder, with a trailing separator.
std::string GetApplicationPath();
// The platform version test: the suite runs on one fixed platform profile,
// the newer one, whose per-user settings and master-volume interface every
// caller takes. Always true. (KivUtils_Platform.cpp)
bool IsOSVista();

// The native path of a suite path. Paths that are already native (starting
// with '/') pass unchanged; drive-letter paths are mapped by the drive table,
// which answers "" for a path that climbs out of its drive with ".." or, on
// every drive but C:, through a link (Platform::ToNativePath); anything else
// answers "".
std::string KivNativePath(std::string_view path);

bool KivFileExists(std::string_view path);
bool KivDirectoryExists(std::string_view path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool KivForceDirectories(std::string_view path);
// The size in bytes, -1 when the file cannot be read.
int64_t KivGetFileSize(std::string_view path);

struct TKivFileInformation {
    int64_t Size = 0;
    TDateTime CreationTime = 0;  // the status change time where no birth time exists
    TDateTime LastAccessTime = 0;
    TDateTime LastWriteTime = 0;  // local time
    bool Directory = false;
    bool ReadOnly = false;
};
// False (info untouched) when the path does not exist or cannot be read.
bool KivGetFileInformation(std::string_view path, TKivFileInformation& info);
