#pragma once
// File operations on native paths that the suite's file layers build on: whole
// files read and replaced safely, existence tests, deletion by mask. Callers
// hold Windows-style paths and convert them with ToNativePath (DriveTable.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace Platform {

bool IsNativeFile(const std::string& path);
bool IsNativeDirectory(const std::string& path);

// Reads the whole file; false when it cannot be opened or read, is no regular
// file (a FIFO or device is refused without waiting), or is larger than
// maxSize bytes (data is then empty).
bool ReadNativeFile(const std::string& path, std::vector<uint8_t>& data,
                    uint64_t maxSize = uint64_t(1) << 31);

// Writes data as path's new contents through the safe-write path
// (Platform/Classes/SafeFile.h: an exclusive temporary file beside it, flushed
// and renamed over it), so that path always holds either the old or the new
// contents. On failure the temporary file is removed, path is untouched and
// the answer is false.
bool ReplaceNativeFile(const std::string& path, const void* data, size_t size);

// Deletes a file; true when it is gone afterwards.
bool DeleteNativeFile(const std::string& path);

// What a native path names, links not followed (a link is Other).
enum class TNativeEntryKind { None, File, Folder, Other };
TNativeEntryKind NativeEntryKind(const std::string& path);
// The kinds of a folder's entries, by name, as NativeEntryKind would answer for
// each (links are Other, whatever they point at): one listing instead of a
// look per name. False when the folder cannot be listed.
bool ListNativeEntryKinds(const std::string& folder,
                          std::unordered_map<std::string, TNativeEntryKind>& kinds);

// Makes the folder and its missing parents; true when it is a folder afterwards.
bool MakeNativeFolders(const std::string& path);

// Renames a file or folder within its file system; never replaces an
// existing target (false then, nothing changed).
bool RenameNativeEntry(const std::string& from, const std::string& to);

// Deletes every file of folder whose name matches mask ('*' and '?', without
// regard to case; "*.*" matches every name, as the suite's masks expect).
// Folders are skipped. True when every matching file was deleted.
bool DeleteNativeFiles(const std::string& folder, const std::string& mask);

// Test seam: the next count calls of ReplaceNativeFile fail half-way through
// writing the temporary file, as a full disk would.
void InjectReplaceFailures(int count);

}  // namespace Platform
