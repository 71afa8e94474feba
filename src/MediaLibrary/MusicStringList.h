#pragma once
// String-list files: a string list whose entries may carry a text value or a
// nested list, kept in a tagged byte stream; safe saving through a temporary
// file; a companion lock file shared by every process of the suite; and
// TMusicStringOptions, a file of named option lists updated key by key.
//
// Stream format (integers 32-bit little-endian unsigned, strings raw UTF-8
// bytes without terminator):
//   Count
//   per entry: Tag  'N' no object, 'S' text value, 'L' nested list
//              KeyLength, Key
//              'S': ValueLength, Value
//              'L': a complete stream of this format for the nested list
// A file written by SaveToFile is exactly one such stream.
//
// Compressed form (inside another stream): UncompressedSize, CompressedLength,
// then CompressedLength bytes of zlib output of the plain stream.
//
// Companion files of a file F: a temporary file beside it, written first and
// renamed over F (Platform/Classes/SafeFile.h), and F.lck (the lock, see
// Platform/System/FileLock.h). Lock protocol: after the n-th failed attempt a
// wait of n x 50 ms on the suite's clock, the waits together bounded to 30 s
// (the last one cut short), then one last attempt; failing that, LockFile
// answers false.
//
// File names are the suite's drive paths ("C:\...\SearchInfomation.kiv"); an
// absolute native path ("/...") is accepted as it stands.
//
// A list and its objects belong to one thread at a time.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Classes/Stream.h"
#include "Platform/Classes/Strings.h"
#include "Platform/System/FileLock.h"

// One text value of an entry.
class TMusicStringItem : public TObject {
public:
    TMusicStringItem() = default;
    explicit TMusicStringItem(std::string value) : Value(std::move(value)) {}

    std::string Value;

    // ValueLength and Value.
    void SaveToStream(TStream& stream) const;
    // Raises EReadError on a short stream or a length beyond the bytes left.
    void LoadFromStream(TStream& stream);
};

class TMusicStringList : public TStringList {
public:
    // Nesting deeper than this in a stream is refused: outside bytes must not
    // be able to run the reader out of stack.
    static constexpr int MaxNestingDepth = 64;

    TMusicStringList() = default;
    // Frees every object; a lock still held is released (its file deleted).
    ~TMusicStringList() override;

    // Frees every object, from the last entry to the first, then clears.
    void Clear() override;
    // Deletes the entry and frees its object (Delete keeps the object alive
    // for a caller that took it).
    void DeleteAndFree(int index);
    // From another string list: its entries in order with deep copies of their
    // objects (nested lists and items; any other object becomes none).
    void Assign(TPersistent* source) override;

    void SaveToStream(TStream& stream) override;
    // Clears, then reads one stream. Raises EReadError
    // "TMusicStringList.LoadFromStream: Invalid stream" for an unknown tag and
    // for counts, lengths or nesting that the bytes left cannot hold; the
    // entries read before the fault stay.
    void LoadFromStream(TStream& stream) override;
    // Writes the stream through the safe-write path (a temporary file renamed
    // over FileName), so the file always holds the old or the new list. Raises EFCreateError when the
    // file cannot be written; the old file is then untouched.
    void SaveToFile(const std::string& fileName) override;
    // Any failure (missing file, invalid stream) clears the list and passes on.
    void LoadFromFile(const std::string& fileName) override;

    // Takes the lock of fileName (fileName.lck), waiting as described above.
    // Raises EKivFatal "TMusicStringList.LockFile: A file is already locked"
    // when this list holds a lock.
    bool LockFile(const std::string& fileName);
    // Raises EKivFatal "TMusicStringList.UnLockFile: No file is locked".
    void UnLockFile();
    bool IsLocked() const { return m_Lock.Locked(); }
    const std::string& LockFileName() const { return m_LockFileName; }

    // The bytes SaveToStream writes, appended to out.
    void AppendTo(std::vector<uint8_t>& out);

private:
    void LoadLevel(TStream& stream, int depth);

    Platform::TFileLock m_Lock;
    std::string m_LockFileName;
};

// Writes the stream form of a list of text entries one entry at a time, for a
// list too large to be worth building first: the bytes are those of
// TMusicStringList::AppendTo for the same entries. The count is put in front
// by Finish; until then the bytes are not a stream.
class TMusicStringListWriter {
public:
    explicit TMusicStringListWriter(std::vector<uint8_t>& out);
    // An entry whose object is an item holding value.
    void AddItem(std::string_view key, std::string_view value);
    void Finish();

private:
    std::vector<uint8_t>& m_Out;
    size_t m_Start;
    uint32_t m_Count = 0;
};

// A file of named option lists: the own list's entries are keys, each with a
// nested TMusicStringList. Several processes update one file, each rewriting
// only the keys it names, under the file's lock.
class TMusicStringOptions : public TObject {
public:
    TMusicStringOptions();

    // Under the file's lock: loads the file (a failure leaves the list empty)
    // and drops entries that are not option lists. False when the lock was not
    // obtained; the list is then unchanged.
    bool LoadFromFile(const std::string& fileName);
    // Under the file's lock: rereads the file, replaces the named keys by the
    // own ones (a key the own list no longer holds is removed from the file),
    // keeps every other key as the file has it, and saves. The own list
    // becomes the merged one. False when the lock was not obtained (nothing
    // changes) or the file could not be written (the old file stays).
    bool SaveToFile(const std::string& fileName, const std::vector<std::string>& keys);
    // The option list of key, added empty at the end when missing.
    TMusicStringList& GetList(const std::string& key);
    TMusicStringList& List() { return *m_List; }

private:
    std::unique_ptr<TMusicStringList> m_List;
};

// Raises EWriteError when compression fails.
void SaveCompressedStringList(TMusicStringList& list, TStream& stream);
// The compressed form of a list's plain stream bytes, appended to out; raises
// EWriteError when compression fails.
void AppendCompressedStringList(const std::vector<uint8_t>& plain, std::vector<uint8_t>& out);
// An empty stream (nothing left) clears list. Raises EReadError
// "LoadCompressedStringList: Invalid stream" when the sizes do not fit the
// bytes left, or the data does not expand to exactly UncompressedSize bytes.
void LoadCompressedStringList(TStream& stream, TMusicStringList& list);
