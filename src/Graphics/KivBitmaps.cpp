#include "Graphics/KivBitmaps.h"

#include <algorithm>

#include "Graphics/KivBitmap.h"
#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivZLibFileStream.h"

namespace {

// deflate never packs more than 1032 bytes into one; a blob that claims more
// cannot be genuine and is refused before anything is allocated for it.
constexpr int64_t MaxDeflateRatio = 1032;
// A name and an empty image: the smallest entry of the plain form.
constexpr int64_t MinEntrySize = 4 + 29;

}  // namespace

TKivBitmaps::TKivBitmaps(TComponent* owner, TKivObjects* objects)
    : TKivComponent(owner, objects),
      m_Names(std::make_unique<TStringList>()),
      m_OwnedBitmaps(std::make_unique<TKivObjects>(this)) {
    m_Names->SetSorted(true);
    m_OwnedBitmaps->Add(TNotifyEvent(), TNotifyEvent::Bind(this, &TKivBitmaps::OwnedBitmapDestroyed));
}

TKivBitmaps::~TKivBitmaps() {
    if (!m_Destroyed) {
        try {
            BeforeDestruction();
        } catch (...) {
            // A destructor reports nothing; the images go below regardless.
        }
    }
    m_Destroyed = true;
    m_OwnedBitmaps.reset();
}

void TKivBitmaps::BeforeDestruction() {
    if (m_Destroyed)
        return;
    BeginUpdate();
    SetParent(nullptr);
    // Observers drop their links to this collection.
    m_Observers.OwnerDestroyed();
    TKivComponent::BeforeDestruction();
    m_Destroyed = true;
    if (m_OwnedBitmaps)
        m_OwnedBitmaps->Notify(true);
    m_Names->Clear();
}

void TKivBitmaps::Change() {
    TKivComponent::Change();
    if (GetUpdateCount() == 0 && !m_Destroyed)
        m_Observers.Notify(false);
}

TKivBitmap* TKivBitmaps::Find(const std::string& name) const {
    int index = -1;
    if (m_Names->Find(name, index))
        return static_cast<TKivBitmap*>(m_Names->Objects(index));
    return m_Parent ? m_Parent->Find(name) : nullptr;
}

TKivBitmap* TKivBitmaps::Bitmaps(int index) const {
    return static_cast<TKivBitmap*>(m_Names->Objects(index));
}

TKivBitmap* TKivBitmaps::Add(const std::string& name, TKivBitmap* source) {
    auto* image = new TKivBitmap(m_OwnedBitmaps.get());
    try {
        image->ShareImage(source);
        image->SetStorage(1);
    } catch (...) {
        TObject::Free(image);
        throw;
    }
    TKivBitmap* replaced = nullptr;
    int index = -1;
    if (m_Names->Find(name, index)) {
        replaced = static_cast<TKivBitmap*>(m_Names->Objects(index));
        m_Names->PutObject(index, image);
    } else {
        m_Names->AddObject(name, image);
    }
    // The earlier image is reached by no name any more.
    if (replaced && replaced != image)
        FreeOwnedBitmap(replaced);
    Change();
    return image;
}

void TKivBitmaps::Clear() {
    BeginUpdate();
    try {
        while (m_OwnedBitmaps->Count() > 0) TObject::Free(m_OwnedBitmaps->Get(m_OwnedBitmaps->Count() - 1));
        m_Names->Clear();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TKivBitmaps::FreeOwnedBitmap(TKivBitmap* bitmap) {
    if (bitmap && m_OwnedBitmaps->Contains(bitmap))
        TObject::Free(bitmap);
}

void TKivBitmaps::OwnedBitmapDestroyed(TObject* sender) {
    if (m_Destroyed || TKivObjectCore::IsDestroying())
        return;
    for (int i = m_Names->Count() - 1; i >= 0; --i)
        if (m_Names->Objects(i) == sender)
            m_Names->Delete(i);
    Change();
}

void TKivBitmaps::Assign(TPersistent* source) {
    auto* other = dynamic_cast<TKivBitmaps*>(source);
    if (!other) {
        TKivComponent::Assign(source);
        return;
    }
    if (other == this)
        return;
    BeginUpdate();
    try {
        SetParent(other->m_Parent);
        m_Compressed = other->m_Compressed;
        Clear();
        for (int i = 0; i < other->Count(); ++i) Add(other->Names(i), other->Bitmaps(i));
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
}

void TKivBitmaps::SetParent(TKivBitmaps* value) {
    if (value == m_Parent)
        return;
    for (TKivBitmaps* p = value; p; p = p->m_Parent)
        if (p == this)
            throw EKivFatal(ClassName() + ".SetParent: Parent can not be a child or self");
    const TNotifyEvent onChange = TNotifyEvent::Bind(this, &TKivBitmaps::ParentChanged);
    const TNotifyEvent onDestroy = TNotifyEvent::Bind(this, &TKivBitmaps::ParentDestroyed);
    if (m_Parent)
        m_Parent->GetObservers().Remove(onChange, onDestroy);
    m_Parent = value;
    if (value)
        value->GetObservers().Add(onChange, onDestroy);
    Change();
}

void TKivBitmaps::ParentChanged(TObject*) {
    Change();
}

void TKivBitmaps::ParentDestroyed(TObject*) {
    SetParent(nullptr);
}

// ---- "Data" ----

void TKivBitmaps::ReadError(const char* operation, const char* text) const {
    throw Exception(ClassName() + "." + operation + ": " + text);
}

void TKivBitmaps::ReadData(TStream& stream) {
    BeginUpdate();
    try {
        Clear();
        int32_t n = stream.ReadInt32();
        m_Compressed = n == -1;
        if (m_Compressed) {
            const int32_t plainSize = stream.ReadInt32();
            const int32_t packedSize = stream.ReadInt32();
            if (packedSize < 0 || packedSize > stream.Remaining())
                ReadError("ReadData", "Error reading the file");
            if (plainSize < 0 || plainSize > MaxPlainSize ||
                plainSize > int64_t(packedSize) * MaxDeflateRatio + 1024)
                ReadError("ReadData", "Error expanding the file");
            std::vector<uint8_t> packed(static_cast<size_t>(packedSize));
            if (stream.Read(packed.data(), packedSize) != packedSize)
                ReadError("ReadData", "Error reading the file");
            TMemoryStream plain;
            plain.SetSize(plainSize);
            if (Expand(packed.data(), packed.size(), plain.Memory(), size_t(plainSize)) != plainSize)
                ReadError("ReadData", "Error expanding the file");
            plain.SetPosition(0);
            ReadPlain(plain, plain.ReadInt32());
        } else {
            ReadPlain(stream, n);
        }
    } catch (...) {
        // A damaged blob leaves an empty collection, not half of one.
        try {
            Clear();
        } catch (...) {
        }
        EndUpdate();
        throw;
    }
    Change();
    EndUpdate();
}

void TKivBitmaps::ReadPlain(TStream& stream, int32_t sourceLength) {
    if (sourceLength < 0 || sourceLength > stream.Remaining())
        ReadError("ReadData", "Error reading the file");
    std::string source(static_cast<size_t>(sourceLength), '\0');
    stream.ReadBuffer(source.data(), sourceLength);
    m_Source = std::move(source);
    const int32_t count = stream.ReadInt32();
    if (count < 0 || count > stream.Remaining() / MinEntrySize)
        ReadError("ReadData", "Error reading the file");
    for (int32_t i = 0; i < count; ++i) {
        const int32_t nameLength = stream.ReadInt32();
        if (nameLength < 0 || nameLength > stream.Remaining())
            ReadError("ReadData", "Error reading the file");
        std::string name(static_cast<size_t>(nameLength), '\0');
        stream.ReadBuffer(name.data(), nameLength);
        auto* image = new TKivBitmap(m_OwnedBitmaps.get());
        image->LoadFromStream(stream);
        TKivBitmap* replaced = nullptr;
        int index = -1;
        if (m_Names->Find(name, index)) {
            replaced = static_cast<TKivBitmap*>(m_Names->Objects(index));
            m_Names->PutObject(index, image);
        } else {
            m_Names->AddObject(name, image);
        }
        if (replaced)
            FreeOwnedBitmap(replaced);
    }
}

void TKivBitmaps::WriteData(TStream& stream) {
    TMemoryStream plain;
    TStream& out = m_Compressed ? static_cast<TStream&>(plain) : stream;
    if (m_Compressed)
        stream.WriteInt32(-1);
    out.WriteInt32(static_cast<int32_t>(m_Source.size()));
    out.WriteBuffer(m_Source.data(), static_cast<int64_t>(m_Source.size()));
    out.WriteInt32(Count());
    for (int i = 0; i < Count(); ++i) {
        const std::string name = Names(i);
        out.WriteInt32(static_cast<int32_t>(name.size()));
        out.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
        Bitmaps(i)->SaveToStream(out);
    }
    if (!m_Compressed)
        return;
    std::vector<uint8_t> packed;
    if (!Compress(plain.Memory(), static_cast<size_t>(plain.GetSize()), packed))
        throw Exception(ClassName() + ".WriteData: Error compressing stream");
    const int64_t packedSize = static_cast<int64_t>(packed.size());
    stream.WriteInt32(static_cast<int32_t>(plain.GetSize()));
    stream.WriteInt32(static_cast<int32_t>(packedSize));
    if (stream.Write(packed.data(), packedSize) != packedSize)
        throw Exception(ClassName() + ".WriteData: Error writing stream");
}
