// Thumbnail rows over real files and the real thumbnailer: a corrupt JPEG and
// a 0-byte video keep their framed placeholders and their rows while the
// pictures around them fill in.

#include <algorithm>

#include "ImageFixtures.h"
#include "ThumbnailListFixture.h"

using namespace ThumbnailListTest;

class ThumbnailListViewFilesTest : public ThumbnailListFixture {};

TEST_F(ThumbnailListViewFilesTest, BadFilesKeepTheirPlaceholdersAndTheRestFillIn) {
    using KivImageFixtures::MakeJpeg;
    auto store = MakeStore();
    const struct {
        std::string Key;
        bool Good;
    } files[] = {
        {Put("first.jpg", MakeJpeg(320, 240, 3, 1)), true},
        {Put("corrupt.jpg", std::string("\xFF\xD8\xFF\xDB", 4) + std::string(200, '\x01')), false},
        {Put("grey.jpg", MakeJpeg(100, 300, 1, 2)), true},
        {Put("empty.avi", ""), false},
        {Put("last.jpg", MakeJpeg(64, 64, 3, 3)), true},
    };
    const int32_t count = int32_t(std::size(files));
    MakeList(store.get(), 60, 60, count);
    for (int32_t i = 0; i < count; ++i) Row(i)->SetThumbnail(store->GetThumbnail(files[i].Key));
    // Every request is answered, made or not.
    ASSERT_TRUE(PumpUntil([&] {
        for (int32_t i = 0; i < count; ++i)
            if (Row(i)->Thumbnail()->LockCount != 1)
                return false;
        return store->GetQueuedRequestCount() == 0;
    }));
    EXPECT_EQ(m_List->GetCount(), count);
    EXPECT_EQ(m_List->WaitingItems().size(), size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(files[i].Key);
        auto* row = Row(i);
        EXPECT_EQ(row->IsThumbnailReady(), files[i].Good);
        TOwned<TKivBitmap> buffer(new TKivBitmap());
        buffer->ChangeImageSize(120, 65, pf24bit);
        buffer->FillRect(buffer->GetImageRect(), 0x5A5A5A);
        row->PaintThumbnail(buffer.get(), 0);
        // The frame either way; inside it black for a placeholder, a picture otherwise.
        EXPECT_EQ(buffer->GetPixel(FlapWidth, 30), 0x969696u);
        EXPECT_EQ(buffer->GetPixel(FlapWidth + 59, 30), 0x969696u);
        // The picture is the record's image unscaled (the box is 58 wide), not black throughout.
        const TKivBitmapData& data = buffer->GetImageData();
        const int32_t stride = (Side * 3 + 3) & ~3;
        int32_t black = 0, same = 0;
        for (int32_t y = 0; y < Side; ++y)
            for (int32_t x = 0; x < Side; ++x) {
                const uint8_t* got = data.Row(1 + y) + (FlapWidth + 1 + x) * 3;
                const uint8_t* made = row->Thumbnail()->Image() + (Side - 1 - y) * stride + x * 3;
                black += got[0] == 0 && got[1] == 0 && got[2] == 0;
                same += std::equal(got, got + 3, made);
            }
        if (files[i].Good) {
            EXPECT_EQ(same, Side * Side);
            EXPECT_LT(black, Side * Side * 3 / 4);
        } else {
            EXPECT_EQ(black, Side * Side);
        }
    }
}
