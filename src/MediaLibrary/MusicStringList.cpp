#include "MediaLibrary/MusicStringList.h"

#include <algorithm>

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/KivZLibFileStream.h"
#include "Platform/System/Clock.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/System/RuntimeDir.h"

namespace {

constexpr uint32_t LockWaitStepMs = 50;
// All waits of one LockFile together: a holder that keeps the lock longer is
// reported as a failure rather than blocking the caller for minutes.
constexpr uint32_t LockWaitLimitMs = 30000;
// The smallest entry: a tag and a key length.
constexpr int64_t MinEntryBytes = 5;
// Lists are small data files; a compressed one claiming more is refused
// before anything is allocated.
constexpr uint32_t MaxUncompressedSize = 256u << 20;

[[noreturn]] void InvalidStream(const TObject* list) {
    throw EReadError(list->ClassName() + ".LoadFromStream: Invalid stream");
}

// A length read from the stream, checked against the bytes left.
uint32_t ReadLength(TStream& stream, const TObject* owner) {
    uint32_t length = stream.ReadUInt32();
    if (static_cast<int64_t>(length) > stream.Remaining())
        InvalidStream(owner);
    return length;
}

std::string ReadText(TStream& stream, uint32_t length) {
    std::string text(length, '\0');
    stream.ReadBuffer(text.data(), length);
    return text;
}

void PutUInt32(uint8_t* at, uint32_t v) {
    at[0] = uint8_t(v);
    at[1] = uint8_t(v >> 8);
    at[2] = uint8_t(v >> 16);
    at[3] = uint8_t(v >> 24);
}

void AppendUInt32(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t b[4];
    PutUInt32(b, v);
    out.insert(out.end(), b, b + 4);
}

void AppendText(std::vector<uint8_t>& out, std::string_view text) {
    AppendUInt32(out, static_cast<uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

void ForceFolderOf(const std::string& native) {
    size_t slash = native.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        Platform::MakeDirs(native.substr(0, slash), 0755);
}

TObject* CopyObject(TObject* object) {
    if (auto* list = dynamic_cast<TMusicStringList*>(object)) {
        auto copy = std::make_unique<TMusicStringList>();
        copy->Assign(list);
        return copy.release();
    }
    if (auto* item = dynamic_cast<TMusicStringItem*>(object))
        return new TMusicStringItem(item->Value);
    return nullptr;
}

}  // namespace

// --- TMusicStringItem -----------------------------------------------------------

void TMusicStringItem::SaveToStream(TStream& stream) const {
    std::vector<uint8_t> bytes;
    AppendText(bytes, Value);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TMusicStringItem::LoadFromStream(TStream& stream) {
    uint32_t length = stream.ReadUInt32();
    if (static_cast<int64_t>(length) > stream.Remaining())
        throw EReadError("TMusicStringItem.LoadFromStream: Invalid stream");
    Value = ReadText(stream, length);
}

// --- TMusicStringList -----------------------------------------------------------

TMusicStringList::~TMusicStringList() {
    Clear();
}

void TMusicStringList::Clear() {
    for (int i = Count() - 1; i >= 0; --i) {
        TObject* object = GetObject(i);
        PutObject(i, nullptr);
        delete object;
    }
    TStringList::Clear();
}

void TMusicStringList::DeleteAndFree(int index) {
    TObject* object = GetObject(index);
    Delete(index);
    delete object;
}

void TMusicStringList::Assign(TPersistent* source) {
    auto* strings = dynamic_cast<TStrings*>(source);
    if (!strings) {
        TStringList::Assign(source);
        return;
    }
    if (strings == this)
        return;
    BeginUpdate();
    try {
        Clear();
        for (int i = 0; i < strings->Count(); ++i) {
            std::unique_ptr<TObject> copy(CopyObject(strings->GetObject(i)));
            AddObject(strings->Get(i), copy.get());
            copy.release();
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TMusicStringList::SaveToStream(TStream& stream) {
    // One write of the whole list: a stream's writes are virtual calls, and
    // entry by entry they cost more than building the bytes.
    std::vector<uint8_t> bytes;
    AppendTo(bytes);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TMusicStringList::AppendTo(std::vector<uint8_t>& out) {
    AppendUInt32(out, static_cast<uint32_t>(Count()));
    for (int i = 0; i < Count(); ++i) {
        TObject* object = GetObject(i);
        if (auto* list = dynamic_cast<TMusicStringList*>(object)) {
            out.push_back('L');
            AppendText(out, Get(i));
            list->AppendTo(out);
        } else if (auto* item = dynamic_cast<TMusicStringItem*>(object)) {
            out.push_back('S');
            AppendText(out, Get(i));
            AppendText(out, item->Value);
        } else {
            // Objects of other classes are not stored; the entry still is, so
            // that Count matches the entries written.
            out.push_back('N');
            AppendText(out, Get(i));
        }
    }
}

// --- TMusicStringListWriter ------------------------------------------------------

TMusicStringListWriter::TMusicStringListWriter(std::vector<uint8_t>& out) : m_Out(out), m_Start(out.size()) {
    AppendUInt32(m_Out, 0);
}

void TMusicStringListWriter::AddItem(std::string_view key, std::string_view value) {
    m_Out.push_back('S');
    AppendText(m_Out, key);
    AppendText(m_Out, value);
    ++m_Count;
}

void TMusicStringListWriter::Finish() {
    PutUInt32(m_Out.data() + m_Start, m_Count);
}

void TMusicStringList::LoadFromStream(TStream& stream) {
    LoadLevel(stream, 0);
}

void TMusicStringList::LoadLevel(TStream& stream, int depth) {
    Clear();
    if (depth > MaxNestingDepth)
        InvalidStream(this);
    uint32_t count = stream.ReadUInt32();
    if (static_cast<int64_t>(count) > stream.Remaining() / MinEntryBytes)
        InvalidStream(this);
    BeginUpdate();
    try {
        for (uint32_t n = 0; n < count; ++n) {
            uint8_t tag = stream.ReadByte();
            std::string key = ReadText(stream, ReadLength(stream, this));
            std::unique_ptr<TObject> object;
            switch (tag) {
                case 'L': {
                    auto nested = std::make_unique<TMusicStringList>();
                    nested->LoadLevel(stream, depth + 1);
                    object = std::move(nested);
                    break;
                }
                case 'N':
                    break;
                case 'S': {
                    auto item = std::make_unique<TMusicStringItem>();
                    item->Value = ReadText(stream, ReadLength(stream, this));
                    object = std::move(item);
                    break;
                }
                default:
                    InvalidStream(this);
            }
            AddObject(key, object.get());
            object.release();
        }
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TMusicStringList::SaveToFile(const std::string& fileName) {
    std::string native = KivNativePath(fileName);
    if (native.empty())
        throw EFCreateError("Cannot create file \"" + fileName + "\". No drive holds this path");
    ForceFolderOf(native);
    TMemoryStream data;
    SaveToStream(data);
    if (!Platform::ReplaceNativeFile(native, data.Memory(), static_cast<size_t>(data.GetSize())))
        throw EFCreateError("Cannot create file \"" + fileName + "\". The file could not be written");
}

void TMusicStringList::LoadFromFile(const std::string& fileName) {
    try {
        std::string native = KivNativePath(fileName);
        std::vector<uint8_t> bytes;
        if (native.empty() || !Platform::ReadNativeFile(native, bytes))
            throw EFOpenError("Cannot open file \"" + fileName + "\". The file could not be read");
        TReadOnlyMemoryStream stream(bytes.data(), static_cast<int64_t>(bytes.size()));
        LoadFromStream(stream);
    } catch (...) {
        Clear();
        throw;
    }
}

bool TMusicStringList::LockFile(const std::string& fileName) {
    std::string native = KivNativePath(fileName);
    if (!native.empty())
        ForceFolderOf(native);
    if (IsLocked())
        throw EKivFatal(this, "A file is already locked", "LockFile");
    m_LockFileName = fileName + ".lck";
    if (!native.empty()) {
        std::string lockName = native + ".lck";
        uint32_t waited = 0;
        for (uint32_t attempt = 1;; ++attempt) {
            if (m_Lock.TryLock(lockName))
                return true;
            // No wait after the last attempt: nothing follows it.
            if (waited >= LockWaitLimitMs)
                break;
            uint32_t wait = std::min(attempt * LockWaitStepMs, LockWaitLimitMs - waited);
            Platform::Clock().Sleep(wait);
            waited += wait;
        }
    }
    m_LockFileName.clear();
    return false;
}

void TMusicStringList::UnLockFile() {
    if (!IsLocked())
        throw EKivFatal(this, "No file is locked", "UnLockFile");
    m_Lock.Unlock();
    m_LockFileName.clear();
}

// --- TMusicStringOptions --------------------------------------------------------

TMusicStringOptions::TMusicStringOptions() : m_List(std::make_unique<TMusicStringList>()) {}

bool TMusicStringOptions::LoadFromFile(const std::string& fileName) {
    if (!m_List->LockFile(fileName))
        return false;
    try {
        m_List->LoadFromFile(fileName);
    } catch (const Exception&) {
        // A missing or damaged file reads as no options.
    }
    m_List->UnLockFile();
    for (int i = m_List->Count() - 1; i >= 0; --i) {
        if (!dynamic_cast<TMusicStringList*>(m_List->GetObject(i)))
            m_List->DeleteAndFree(i);
    }
    return true;
}

bool TMusicStringOptions::SaveToFile(const std::string& fileName, const std::vector<std::string>& keys) {
    auto merged = std::make_unique<TMusicStringList>();
    if (!merged->LockFile(fileName))
        return false;
    try {
        merged->LoadFromFile(fileName);
    } catch (const Exception&) {
        // Nothing stored yet (or a damaged file): the named keys start it afresh.
    }
    for (const std::string& key : keys) {
        int index = merged->IndexOf(key);
        if (index >= 0)
            merged->DeleteAndFree(index);
        index = m_List->IndexOf(key);
        if (index >= 0) {
            std::string name = m_List->Get(index);
            TObject* object = m_List->GetObject(index);
            m_List->Delete(index);
            merged->AddObject(name, object);
        }
    }
    // Other processes' keys came from the file; they replace the own list.
    m_List = std::move(merged);
    bool saved = true;
    try {
        m_List->SaveToFile(fileName);
    } catch (const Exception&) {
        saved = false;
    }
    m_List->UnLockFile();
    return saved;
}

TMusicStringList& TMusicStringOptions::GetList(const std::string& key) {
    int index = m_List->IndexOf(key);
    if (index >= 0) {
        if (auto* list = dynamic_cast<TMusicStringList*>(m_List->GetObject(index)))
            return *list;
    }
    auto list = std::make_unique<TMusicStringList>();
    m_List->AddObject(key, list.get());
    return *list.release();
}

// --- compressed lists ---------------------------------------------------------------

void AppendCompressedStringList(const std::vector<uint8_t>& plain, std::vector<uint8_t>& out) {
    std::vector<uint8_t> packed;
    if (!Compress(plain.data(), plain.size(), packed))
        throw EWriteError("SaveCompressedStringList: Compression failed");
    out.reserve(out.size() + 8 + packed.size());
    AppendUInt32(out, static_cast<uint32_t>(plain.size()));
    AppendUInt32(out, static_cast<uint32_t>(packed.size()));
    out.insert(out.end(), packed.begin(), packed.end());
}

void SaveCompressedStringList(TMusicStringList& list, TStream& stream) {
    std::vector<uint8_t> plain;
    list.AppendTo(plain);
    std::vector<uint8_t> bytes;
    AppendCompressedStringList(plain, bytes);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void LoadCompressedStringList(TStream& stream, TMusicStringList& list) {
    if (stream.Remaining() <= 0) {
        list.Clear();
        return;
    }
    auto invalid = [] { throw EReadError("LoadCompressedStringList: Invalid stream"); };
    uint32_t size = stream.ReadUInt32();
    uint32_t packedLength = stream.ReadUInt32();
    if (static_cast<int64_t>(packedLength) > stream.Remaining() || size > MaxUncompressedSize)
        invalid();
    // deflate cannot expand better than about 1032:1; a larger claim is a lie
    // that would only make us allocate.
    if (static_cast<uint64_t>(size) > static_cast<uint64_t>(packedLength) * 1032 + 64)
        invalid();
    std::vector<uint8_t> packed(packedLength);
    stream.ReadBuffer(packed.data(), packedLength);
    std::vector<uint8_t> plain(size);
    int64_t produced =
        size == 0 && packedLength == 0 ? 0 : Expand(packed.data(), packed.size(), plain.data(), plain.size());
    if (produced != static_cast<int64_t>(size))
        invalid();
    TReadOnlyMemoryStream source(plain.data(), static_cast<int64_t>(plain.size()));
    list.LoadFromStream(source);
}
