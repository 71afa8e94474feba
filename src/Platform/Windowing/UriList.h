#pragma once
// File lists as other desktop programs exchange them: text/uri-list (drops and
// the clipboard) and x-special/gnome-copied-files (the clipboard, an operation
// line first). Whatever another program sends is untrusted bytes: the parser
// keeps only file URIs of this host whose path decodes to valid UTF-8 and lies
// on a drive of the drive table, and hands them on in the suite's path form.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Platform::Windowing {

// Lists longer than this are refused whole: the longest list a user drags or
// copies is far below it, and a peer must not make the suite hold gigabytes.
constexpr std::size_t MaxFileListBytes = 16u << 20;
// At most this many paths are kept from one list; the rest are dropped.
constexpr std::size_t MaxFileListPaths = 100000;

enum class TFileListFormat { UriList, CopiedFiles };

// The operation line of a copied-files list. The suite only ever refers to
// the files, so a "cut" is read as a copy by callers; it is kept for them to see.
enum class TFileListOperation { Copy, Cut };

struct TFileList {
    TFileListOperation Operation = TFileListOperation::Copy;
    std::vector<std::string> Paths;  // suite paths ("X:\a\b")
};

// The native path of one URI: "file:///p", "file://localhost/p" and
// "file://<hostName>/p" (host compared ignoring case) with percent escapes
// decoded; false for another scheme or host, a bad escape, a control
// character or backslash, a path without a leading slash, and bytes that are
// not UTF-8.
bool FileUriToNativePath(std::string_view uri, std::string_view hostName, std::string& native);
// "file://" and the native path with every byte outside the unreserved set and
// '/' percent-escaped.
std::string NativePathToFileUri(std::string_view native);

// Reads a list; lines end in CRLF or LF, '#' lines are comments, blank lines
// are skipped. An empty list for text over MaxFileListBytes; a copied-files
// list without a known operation line is empty too. Paths that no drive holds
// are dropped (FromNativePath).
TFileList ParseFileList(std::string_view text, TFileListFormat format, std::string_view hostName);
// The same with this machine's host name.
TFileList ParseFileList(std::string_view text, TFileListFormat format);

// Writes suite paths as a list: text/uri-list with CRLF after every URI,
// copied-files as "copy" and the URIs on lines of their own (LF, no final
// break). Paths that do not map to a native path (ToNativePath) are left out.
std::string FormatFileList(const std::vector<std::string>& paths, TFileListFormat format);

// This machine's host name ("" when it cannot be read).
std::string LocalHostName();

}  // namespace Platform::Windowing
