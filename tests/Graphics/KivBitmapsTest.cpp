// The node stream, bitmap collections and their "Data" blob.

#include "Graphics/KivBitmaps.h"

#include <cstring>
#include <memory>

#include "Graphics/KivBitmap.h"
#include "KivTest.h"

namespace {

class KivBitmapsTest : public KivTest {};

struct TFreeDeleter {
    void operator()(TObject* o) const { TObject::Free(o); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFreeDeleter>;

// A node of w x h pf24bit pixels in a pattern seeded by seed.
TOwned<TKivBitmap> MakeImage(int32_t w, int32_t h, uint32_t seed) {
    TOwned<TKivBitmap> b(new TKivBitmap());
    b->SetImageSize(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            b->SetPixel(x, y, (seed * 2654435761u + uint32_t(x * 31 + y * 977)) & 0xFFFFFF);
    return b;
}

void ExpectSamePixels(TKivBitmap& a, TKivBitmap& b) {
    ASSERT_EQ(a.ImageWidth(), b.ImageWidth());
    ASSERT_EQ(a.ImageHeight(), b.ImageHeight());
    for (int32_t y = 0; y < a.ImageHeight(); ++y)
        for (int32_t x = 0; x < a.ImageWidth(); ++x)
            ASSERT_EQ(a.GetPixel(x, y), b.GetPixel(x, y)) << x << "," << y;
}

std::string ExceptionText(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

TEST_F(KivBitmapsTest, EmptyImageStreamsToTheBareHeader) {
    TOwned<TKivBitmap> b(new TKivBitmap());
    b->SetBounds(1, -2, 3, 4);
    TMemoryStream s;
    b->SaveToStream(s);
    ASSERT_EQ(s.GetSize(), 29);
    const uint8_t expected[29] = {0xCF, 0x9E, 0x43, 0xFF, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0,
                                  0,    4,    0,    0,    0, 0, 0, 0, 0,    0,    0,    0,    0, 6};
    EXPECT_EQ(std::memcmp(s.Memory(), expected, 29), 0);
}

TEST_F(KivBitmapsTest, NodeStreamRoundTripsBoundsAndPixels) {
    for (int32_t w : {1, 2, 3, 5}) {
        TOwned<TKivBitmap> a = MakeImage(w, 3, uint32_t(w));
        a->SetBounds(7, 8, 20, 30);
        TMemoryStream s;
        a->SaveToStream(s);
        // Rows padded to 4 bytes, stored bottom row first, blue first.
        const int32_t stride = (w * 3 + 3) & ~3;
        ASSERT_EQ(s.GetSize(), 29 + stride * 3);
        const uint8_t* bottomLeft = s.Memory() + 29;
        const uint32_t c = a->GetPixel(0, 2);
        EXPECT_EQ(bottomLeft[0], uint8_t(c >> 16));
        EXPECT_EQ(bottomLeft[2], uint8_t(c));

        TOwned<TKivBitmap> b(new TKivBitmap());
        s.SetPosition(0);
        b->LoadFromStream(s);
        EXPECT_EQ(b->GetBoundsRect(), Rect(7, 8, 27, 38));
        ExpectSamePixels(*a, *b);
    }
}

TEST_F(KivBitmapsTest, BadNodeStreamsAreRefusedBeforeAllocating) {
    TOwned<TKivBitmap> a = MakeImage(4, 4, 1);
    TMemoryStream good;
    a->SaveToStream(good);

    TOwned<TKivBitmap> b(new TKivBitmap());
    {
        TMemoryStream s;
        s.WriteBuffer(good.Memory(), good.GetSize());
        s.Memory()[0] = 0xCE;
        s.SetPosition(0);
        EXPECT_EQ(ExceptionText([&] { b->LoadFromStream(s); }),
                  "TKivBitmap.LoadFromStream: Invalid graphic format");
    }
    // Cut anywhere: a read error, never a read past the end.
    for (int64_t cut : {int64_t(0), int64_t(10), int64_t(28), good.GetSize() - 1}) {
        TReadOnlyMemoryStream s(good.Memory(), cut);
        EXPECT_THROW(b->LoadFromStream(s), EReadError) << cut;
    }
    // Headers that would drive a huge or negative allocation.
    struct {
        int32_t w, h;
        uint8_t format;
    } cases[] = {
        {0x7FFFFFFF, 0x7FFFFFFF, 6}, {100000, 100000, 6}, {-1, 4, 6}, {4, -1, 6}, {4, 4, 2}, {4, 4, 99}};
    for (auto& c : cases) {
        TMemoryStream s;
        s.WriteBuffer(good.Memory(), good.GetSize());
        std::memcpy(s.Memory() + 20, &c.w, 4);
        std::memcpy(s.Memory() + 24, &c.h, 4);
        s.Memory()[28] = c.format;
        s.SetPosition(0);
        EXPECT_ANY_THROW(b->LoadFromStream(s)) << c.w << "x" << c.h << " format " << int(c.format);
    }
}

TEST_F(KivBitmapsTest, CompressedDataRoundTripKeepsEverything) {
    TOwned<TKivBitmaps> bitmaps(new TKivBitmaps());
    bitmaps->SetSource("path=C:\\art\\buttons\nplay=play.bmp\nstop=stop.bmp\nempty=empty.bmp");
    TOwned<TKivBitmap> play = MakeImage(16, 9, 1), stop = MakeImage(3, 17, 2), empty(new TKivBitmap());
    bitmaps->Add("Play", play.get());
    bitmaps->Add("stop", stop.get());
    bitmaps->Add("Empty", empty.get());
    bitmaps->SetCompressed(true);

    TMemoryStream data;
    bitmaps->WriteData(data);
    data.SetPosition(0);
    EXPECT_EQ(data.ReadInt32(), -1);
    const int32_t plainSize = data.ReadInt32();
    const int32_t packedSize = data.ReadInt32();
    EXPECT_EQ(packedSize, data.GetSize() - 12);
    EXPECT_GT(plainSize, packedSize);

    TOwned<TKivBitmaps> back(new TKivBitmaps());
    data.SetPosition(0);
    back->ReadData(data);
    EXPECT_TRUE(back->GetCompressed());
    EXPECT_EQ(back->GetSource(), bitmaps->GetSource());
    ASSERT_EQ(back->Count(), 3);
    EXPECT_EQ(back->Names(0), "Empty");
    EXPECT_EQ(back->Names(1), "Play");
    EXPECT_EQ(back->Names(2), "stop");
    ExpectSamePixels(*back->Find("play"), *play);
    ExpectSamePixels(*back->Find("STOP"), *stop);
    EXPECT_TRUE(back->Find("empty")->IsEmpty());
    // Stored images keep memory storage.
    EXPECT_TRUE(back->Find("play")->UsesMemoryStorage());

    // The same blob again, byte for byte.
    TMemoryStream again;
    back->WriteData(again);
    ASSERT_EQ(again.GetSize(), data.GetSize());
    EXPECT_EQ(std::memcmp(again.Memory(), data.Memory(), size_t(data.GetSize())), 0);
}

TEST_F(KivBitmapsTest, PlainDataIsReadAndWrittenBackPlain) {
    TOwned<TKivBitmaps> bitmaps(new TKivBitmaps());
    TOwned<TKivBitmap> a = MakeImage(2, 2, 3);
    bitmaps->Add("a", a.get());
    bitmaps->SetSource("path=C:\\x");
    TMemoryStream plain;
    bitmaps->WriteData(plain);
    plain.SetPosition(0);
    EXPECT_EQ(plain.ReadInt32(), 9);  // Source length first

    TOwned<TKivBitmaps> back(new TKivBitmaps());
    back->SetCompressed(true);
    plain.SetPosition(0);
    back->ReadData(plain);
    EXPECT_FALSE(back->GetCompressed());
    TMemoryStream again;
    back->WriteData(again);
    ASSERT_EQ(again.GetSize(), plain.GetSize());
    EXPECT_EQ(std::memcmp(again.Memory(), plain.Memory(), size_t(plain.GetSize())), 0);
}

TEST_F(KivBitmapsTest, DamagedBlobsRaiseTheirMessagesAndLeaveTheCollectionEmpty) {
    TOwned<TKivBitmaps> bitmaps(new TKivBitmaps());
    TOwned<TKivBitmap> a = MakeImage(40, 40, 4);
    bitmaps->Add("a", a.get());
    bitmaps->SetCompressed(true);
    TMemoryStream data;
    bitmaps->WriteData(data);

    TOwned<TKivBitmaps> back(new TKivBitmaps());
    TOwned<TKivBitmap> keep = MakeImage(1, 1, 5);
    auto read = [&](const std::vector<uint8_t>& bytes) {
        back->Add("old", keep.get());
        TReadOnlyMemoryStream s(bytes.data(), int64_t(bytes.size()));
        return ExceptionText([&] { back->ReadData(s); });
    };
    std::vector<uint8_t> bytes(data.Memory(), data.Memory() + data.GetSize());

    std::vector<uint8_t> truncated(bytes.begin(), bytes.end() - 5);
    EXPECT_EQ(read(truncated), "TKivBitmaps.ReadData: Error reading the file");
    EXPECT_EQ(back->Count(), 0);

    // U larger than the stream inflates to.
    std::vector<uint8_t> longer = bytes;
    int32_t u;
    std::memcpy(&u, longer.data() + 4, 4);
    u += 1;
    std::memcpy(longer.data() + 4, &u, 4);
    EXPECT_EQ(read(longer), "TKivBitmaps.ReadData: Error expanding the file");
    EXPECT_EQ(back->Count(), 0);

    // A U no deflate stream of that size can reach: refused before allocating.
    std::vector<uint8_t> huge = bytes;
    const int32_t hugeU = 0x7FFFFFF0;
    std::memcpy(huge.data() + 4, &hugeU, 4);
    EXPECT_EQ(read(huge), "TKivBitmaps.ReadData: Error expanding the file");

    // Damaged zlib bytes.
    std::vector<uint8_t> damaged = bytes;
    damaged[20] ^= 0x55;
    EXPECT_EQ(read(damaged), "TKivBitmaps.ReadData: Error expanding the file");

    // Plain form with counts larger than the blob.
    for (int32_t sourceLength : {-2, 1000}) {
        std::vector<uint8_t> plain(8, 0);
        std::memcpy(plain.data(), &sourceLength, 4);
        EXPECT_EQ(read(plain), "TKivBitmaps.ReadData: Error reading the file") << sourceLength;
    }
    std::vector<uint8_t> manyEntries = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(read(manyEntries), "TKivBitmaps.ReadData: Error reading the file");
    EXPECT_EQ(back->Count(), 0);
}

TEST_F(KivBitmapsTest, FindIgnoresCaseAndWalksTheParentChain) {
    TOwned<TKivBitmaps> grand(new TKivBitmaps()), parent(new TKivBitmaps()), child(new TKivBitmaps());
    TOwned<TKivBitmap> img = MakeImage(2, 1, 6), other = MakeImage(1, 2, 7);
    TKivBitmap* stored = grand->Add("ÄrgerIcon", img.get());
    TKivBitmap* near = child->Add("Icon", other.get());
    parent->SetParent(grand.get());
    child->SetParent(parent.get());

    EXPECT_EQ(child->Find("ärgericon"), stored);
    EXPECT_EQ(child->Find("ICON"), near);
    EXPECT_EQ(child->Find("missing"), nullptr);
    EXPECT_EQ(grand->Find("icon"), nullptr);

    // No cycles: a collection's parent chain may not contain it.
    EXPECT_EQ(ExceptionText([&] { grand->SetParent(child.get()); }),
              "TKivBitmaps.SetParent: Parent can not be a child or self");
    EXPECT_EQ(ExceptionText([&] { grand->SetParent(grand.get()); }),
              "TKivBitmaps.SetParent: Parent can not be a child or self");
    EXPECT_EQ(grand->GetParent(), nullptr);

    // The parent link goes with the parent.
    parent.reset();
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(child->Find("ärgericon"), nullptr);
}

TEST_F(KivBitmapsTest, OwnedImagesSharePixelsAndLeaveTheirEntry) {
    TOwned<TKivBitmaps> bitmaps(new TKivBitmaps());
    TOwned<TKivBitmap> src = MakeImage(3, 3, 8);
    TKivBitmap* stored = bitmaps->Add("x", src.get());
    // Shares the pixels until one side writes.
    EXPECT_EQ(stored->Image().Bits, src->Image().Bits);
    const uint32_t before = stored->GetPixel(1, 1);
    src->SetPixel(1, 1, 0x123456);
    EXPECT_EQ(stored->GetPixel(1, 1), before);
    EXPECT_NE(stored->Image().Bits, src->Image().Bits);

    // A second Add under the same name (any case) replaces the entry.
    TOwned<TKivBitmap> newer = MakeImage(5, 1, 9);
    TKivBitmap* replaced = bitmaps->Add("X", newer.get());
    EXPECT_EQ(bitmaps->Count(), 1);
    EXPECT_EQ(bitmaps->Find("x"), replaced);
    EXPECT_EQ(replaced->ImageWidth(), 5);

    // Freed from outside: the entry goes too.
    TObject::Free(replaced);
    EXPECT_EQ(bitmaps->Count(), 0);
    EXPECT_EQ(bitmaps->Find("x"), nullptr);
    EXPECT_THROW(bitmaps->Bitmaps(0), Exception);
}

TEST_F(KivBitmapsTest, AssignCopiesEntriesParentAndCompressionButNotSource) {
    TOwned<TKivBitmaps> parent(new TKivBitmaps()), a(new TKivBitmaps()), b(new TKivBitmaps());
    TOwned<TKivBitmap> img = MakeImage(2, 2, 10);
    a->Add("one", img.get());
    a->Add("two", img.get());
    a->SetParent(parent.get());
    a->SetCompressed(true);
    a->SetSource("path=C:\\");
    b->Assign(a.get());
    EXPECT_EQ(b->Count(), 2);
    EXPECT_EQ(b->GetParent(), parent.get());
    EXPECT_TRUE(b->GetCompressed());
    EXPECT_EQ(b->GetSource(), "");
    ExpectSamePixels(*b->Find("two"), *img);
}

TEST_F(KivBitmapsTest, NodesFollowTheirCollection) {
    TOwned<TKivBitmaps> bitmaps(new TKivBitmaps());
    TOwned<TKivBitmap> root(new TKivBitmap()), child(new TKivBitmap());
    child->SetParent(root.get());
    root->SetBitmaps(bitmaps.get());
    EXPECT_EQ(child->Bitmaps(), bitmaps.get());
    child->SetBitmapName("Logo");
    EXPECT_EQ(child->FindBitmap(), nullptr);
    TOwned<TKivBitmap> logo = MakeImage(4, 4, 11);
    TKivBitmap* stored = bitmaps->Add("logo", logo.get());
    EXPECT_EQ(child->FindBitmap(), stored);

    // The collection goes: every node that used it lets go, including one
    // detached after it inherited the collection.
    TOwned<TKivBitmap> leaf(new TKivBitmap());
    leaf->SetParent(child.get());
    EXPECT_EQ(leaf->Bitmaps(), bitmaps.get());
    leaf->SetParent(nullptr);
    EXPECT_EQ(leaf->Bitmaps(), bitmaps.get());
    bitmaps.reset();
    EXPECT_EQ(root->Bitmaps(), nullptr);
    EXPECT_EQ(child->Bitmaps(), nullptr);
    EXPECT_EQ(leaf->Bitmaps(), nullptr);
    EXPECT_EQ(leaf->FindBitmap(), nullptr);
    child->SetParent(nullptr);
}

}  // namespace
