#pragma once
// Buffer compression over zlib for the bitmap collections' "Data" blobs and the
// media library's compressed string-list files. Both functions report failure
// by their result and a debug line, never by an exception. They live in the
// runtime package, below the toolkit and the media library, so that a program
// reading string-list files links neither the toolkit nor its windowing.

#include <cstddef>
#include <cstdint>
#include <vector>

// Deflates size bytes at buffer (default level) into output, which holds
// exactly the produced zlib stream afterwards. Size 0 gives an empty output and
// true. On failure output is emptied and the answer is false.
bool Compress(const void* buffer, size_t size, std::vector<uint8_t>& output);

// Inflates a whole zlib stream of sourceSize bytes into dest, which has room
// for destSize bytes and is never written past them. Answers the count of
// bytes produced, or -1 when the stream is damaged, truncated or does not fit
// in destSize. destSize 0 gives 0 without looking at the source.
int64_t Expand(const void* source, size_t sourceSize, void* dest, size_t destSize);
