#pragma once
// TKivBitmaps: a named collection of images (the artwork of a screen), with a
// parent collection consulted for names not found here, and the "Data" blob
// in which the collection travels (plain or zlib-compressed).
//
// "Data" layout (all integers 32-bit little-endian, signed):
//   plain:      int32 length of Source, its bytes; int32 Count; Count times
//               int32 name length, the name's bytes, the image as a node
//               stream (see TKivBitmap::SaveToStream).
//   compressed: int32 -1, int32 U (plain size), int32 C, then C bytes of a
//               zlib stream that inflates to exactly the U bytes of the plain
//               form. A plain form never starts with -1.
//
// Ownership: the collection owns its images (OwnedBitmaps); nodes only share
// their pixels. An image freed from outside drops its entry. Nodes and child
// collections observe a collection (change and destroy handlers); the parent
// link is dropped when the parent goes.
//
// A second Add under a name already present replaces the entry: the name then
// refers to the new image and the earlier image, which no name reaches any
// more, is freed.
//
// Thread: main thread.

#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivObjects.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Classes/Strings.h"

class TKivBitmap;

class TKivBitmaps : public TKivComponent {
public:
    explicit TKivBitmaps(TComponent* owner = nullptr, TKivObjects* objects = nullptr);
    ~TKivBitmaps() override;

    // BeginUpdate, SetParent(nil), tell the observers, free the images.
    void BeforeDestruction() override;
    void Change() override;

    // The image stored under name (case ignored), else the parent's, else nil.
    TKivBitmap* Find(const std::string& name) const;
    // A new owned image sharing source's pixels (copy-on-write) in memory
    // storage, entered under name. Answers the new image.
    TKivBitmap* Add(const std::string& name, TKivBitmap* source);
    void Clear();
    // Frees bitmap when this collection owns it.
    void FreeOwnedBitmap(TKivBitmap* bitmap);

    int Count() const { return m_Names->Count(); }
    // Entries in sorted order; the string list rejects bad indices.
    TKivBitmap* Bitmaps(int index) const;
    std::string Names(int index) const { return m_Names->Strings(index); }

    void Assign(TPersistent* source) override;

    TKivBitmaps* GetParent() const { return m_Parent; }
    // Raises EKivFatal "%s.SetParent: Parent can not be a child or self".
    void SetParent(TKivBitmaps* value);

    const std::string& GetSource() const { return m_Source; }
    void SetSource(const std::string& value) { m_Source = value; }
    bool GetCompressed() const { return m_Compressed; }
    void SetCompressed(bool value) { m_Compressed = value; }

    // The "Data" property. ReadData replaces the contents; a damaged blob
    // raises Exception ("%s.ReadData: Error reading the file" or "...Error
    // expanding the file") or the stream's read error, never reads or
    // allocates past what the blob holds.
    void ReadData(TStream& stream);
    void WriteData(TStream& stream);

    // The collection's own observer list (nodes, fonts, child collections):
    // change handlers after every change, destroy handlers when it goes
    // (Sender = this collection).
    TKivObjects& GetObservers() { return m_Observers; }

    // Largest plain "Data" form a compressed blob may announce.
    static constexpr int64_t MaxPlainSize = int64_t(1) << 30;

private:
    void OwnedBitmapDestroyed(TObject* sender);
    void ParentChanged(TObject* sender);
    void ParentDestroyed(TObject* sender);
    void ReadPlain(TStream& stream, int32_t sourceLength);
    [[noreturn]] void ReadError(const char* operation, const char* text) const;

    TKivBitmaps* m_Parent = nullptr;  // non-owning; observed
    std::unique_ptr<TStringList> m_Names;
    std::unique_ptr<TKivObjects> m_OwnedBitmaps;
    std::string m_Source;
    bool m_Compressed = false;
    bool m_Destroyed = false;
    TKivObjects m_Observers{this};
};
