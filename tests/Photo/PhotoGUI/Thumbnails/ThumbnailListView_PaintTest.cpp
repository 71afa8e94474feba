// The thumbnail cell's pixels in PC and TV presentation: the frame 1 or 2
// pixels wide in the state's colour, the placeholder (black, or the state's
// colour when marked), an unscaled copy of a thumbnail whose edge equals the
// box against the toolkit's smooth scaling of any other box, and the marked
// cover at alpha 0x7F. Nothing is drawn outside the cell.

#include <array>

#include "ThumbnailListFixture.h"

using namespace ThumbnailListTest;
using TGate = TThumbnailerSeam::TGate;

namespace {

// A grey no state colour and no thumbnail here uses.
constexpr uint32_t Sentinel = 0x5A5A5A;
constexpr int32_t BufferWidth = 200;

using TPixel = std::array<uint8_t, 3>;

TPixel At(const TKivBitmapData& data, int32_t x, int32_t y) {
    const uint8_t* p = data.Row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

TPixel Grey(uint32_t colour) {
    const auto v = uint8_t(colour);
    return {v, v, v};
}

// The record's pixel (x, y), y counted from the top.
TPixel RecordAt(PKivThumbnail record, int32_t x, int32_t y) {
    const int32_t stride = (Side * 3 + 3) & ~3;
    const uint8_t* p = record->Image() + (Side - 1 - y) * stride + x * 3;
    return {p[0], p[1], p[2]};
}

// The record's image as a pixel block.
TKivBitmapData RecordBlock(PKivThumbnail record) {
    TKivBitmapData source;
    source.Width = source.Height = Side;
    source.BytesPerPixel = 3;
    source.Stride = (Side * 3 + 3) & ~3;
    source.Size = source.Stride * Side;
    source.PixelFormat = pf24bit;
    source.Bits = record->Image();
    source.ScanLine0 = source.Bits + source.Size - source.Stride;
    return source;
}

// A pattern no scaling keeps pixel for pixel; seed tells records apart.
void Pattern(PKivThumbnail record, uint8_t seed = 0) {
    const int32_t stride = (Side * 3 + 3) & ~3;
    for (int32_t y = 0; y < Side; ++y)
        for (int32_t x = 0; x < Side; ++x) {
            uint8_t* p = record->Image() + (Side - 1 - y) * stride + x * 3;
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t(((x * y) & 0xFF) ^ seed);
        }
}

TOwned<TKivBitmap> Buffer(int32_t height) {
    TOwned<TKivBitmap> buffer(new TKivBitmap());
    buffer->ChangeImageSize(BufferWidth, height, pf24bit);
    buffer->FillRect(buffer->GetImageRect(), Sentinel);
    return buffer;
}

}  // namespace

class ThumbnailListViewPaintTest : public ThumbnailListFixture {
protected:
    // Every pixel of buffer outside the cell still holds the sentinel; the
    // frame ring of inset pixels holds frame.
    void ExpectCellOnly(const TKivBitmapData& data, int32_t cellWidth, int32_t cellHeight, int32_t inset,
                        uint32_t frame) {
        for (int32_t y = 0; y < data.Height; ++y)
            for (int32_t x = 0; x < data.Width; ++x) {
                const bool inCell = x >= FlapWidth && x < FlapWidth + cellWidth && y < cellHeight;
                const bool inBox = x >= FlapWidth + inset && x < FlapWidth + cellWidth - inset &&
                                   y >= inset && y < cellHeight - inset;
                if (!inCell) {
                    ASSERT_EQ(At(data, x, y), Grey(Sentinel)) << x << "," << y;
                } else if (!inBox) {
                    ASSERT_EQ(At(data, x, y), Grey(frame)) << x << "," << y;
                }
            }
    }
    void ExpectBox(const TKivBitmapData& data, int32_t cellWidth, int32_t cellHeight, int32_t inset,
                   uint32_t colour) {
        for (int32_t y = inset; y < cellHeight - inset; ++y)
            for (int32_t x = FlapWidth + inset; x < FlapWidth + cellWidth - inset; ++x)
                ASSERT_EQ(At(data, x, y), Grey(colour)) << x << "," << y;
    }
};

// A row without a ready record: the frame in the colour of the painted state
// and a black box, 1 pixel inside the cell in PC presentation and 2 in TV;
// marked, the box takes the colour of the row's own state instead.
TEST_F(ThumbnailListViewPaintTest, PlaceholderBoxLiesOneOrTwoPixelsInsideItsCell) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    const struct {
        bool Tv;
        int32_t Inset;
        uint8_t State;
        uint32_t Frame;
    } cases[] = {
        {false, 1, 0x00, 0x969696},
        {false, 1, lfActive, 0xF0F0F0},
        {true, 2, 0x00, 0x969696},
        {true, 2, lfActive | lfListActive, 0xF0F0F0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Tv ? "TV " : "PC ") + std::to_string(c.State));
        MakeList(store.get(), 60, 60, 1, c.Tv);
        auto* row = Row(0);
        row->SetThumbnail(store->GetThumbnail(Put("p.jpg", "1")));
        EXPECT_EQ(TMusicListViewItem::StateColour(TMusicListViewItem::EStateTable::Plain, c.State, 2),
                  c.Frame);
        auto buffer = Buffer(65);
        row->PaintThumbnail(buffer.get(), c.State);
        const TKivBitmapData& data = buffer->GetImageData();
        ExpectCellOnly(data, 60, 60, c.Inset, c.Frame);
        ExpectBox(data, 60, 60, c.Inset, 0x000000);

        // Marked and active: the box in that state's colour, not black.
        row->SetMarked(true);
        row->SetActive(true);
        const uint32_t own =
            TMusicListViewItem::StateColour(TMusicListViewItem::EStateTable::Plain, row->EffectiveState(), 2);
        ASSERT_NE(own, 0u);
        row->PaintThumbnail(buffer.get(), c.State);
        ExpectBox(buffer->GetImageData(), 60, 60, c.Inset, own);
        m_List.reset();
    }
}

// A box whose width and height equal the thumbnail's edge gets the record's
// pixels unchanged; any other box the toolkit's smooth scaling of them.
TEST_F(ThumbnailListViewPaintTest, UnscaledCopyAgainstScaledThumbnail) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    const struct {
        bool Tv;
        int32_t Cell;
        bool Unscaled;
    } cases[] = {
        {false, 60, true},   // PC: 60 - 2 = 58
        {true, 62, true},    // TV: 62 - 4 = 58
        {true, 60, false},   // TV: 56
        {false, 47, false},  // PC at the shipped row size: 45
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Tv ? "TV " : "PC ") + std::to_string(c.Cell));
        MakeList(store.get(), c.Cell, c.Cell, 1, c.Tv);
        auto* row = Row(0);
        row->SetThumbnail(store->GetThumbnail(Put("u.jpg", "1")));
        ASSERT_TRUE(PumpUntil([&] { return row->IsThumbnailReady(); }));
        Pattern(row->Thumbnail());
        const int32_t inset = c.Tv ? 2 : 1, box = c.Cell - 2 * inset;
        auto buffer = Buffer(c.Cell + 5);
        row->PaintThumbnail(buffer.get(), 0);
        const TKivBitmapData& data = buffer->GetImageData();
        ExpectCellOnly(data, c.Cell, c.Cell, inset, 0x969696);

        // The expected box: the record itself, or the toolkit's scaling of it.
        const TKivBitmapData source = RecordBlock(row->Thumbnail());
        auto expected = Buffer(box);
        const TKivBitmapData& e = expected->GetWritableImageData();
        GetBlitRoutines(e)->StretchBilinear(&e, &source, 0, 0, box, box, 0, 0, Side, Side, 0);
        int32_t differing = 0;
        for (int32_t y = 0; y < box; ++y)
            for (int32_t x = 0; x < box; ++x) {
                const TPixel got = At(data, FlapWidth + inset + x, inset + y);
                if (c.Unscaled) {
                    ASSERT_EQ(got, RecordAt(row->Thumbnail(), x, y)) << x << "," << y;
                } else {
                    ASSERT_EQ(got, At(e, x, y)) << x << "," << y;
                }
                differing += got != RecordAt(row->Thumbnail(), x, y);
            }
        if (!c.Unscaled) {
            EXPECT_GT(differing, box * box / 2);
        }
        m_List.reset();
    }
}

// A scaled box is painted from the row's kept copy, which follows the row's
// record and the box's size; the list keeps no more copies than its budget,
// dropping those of the rows painted longest ago.
TEST_F(ThumbnailListViewPaintTest, KeptScaledPictureFollowsTheRecordAndTheBox) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    const int32_t count =
        int32_t(TThumbnailListView::ScaledCopyBudget / (size_t((45 * 3 + 3) & ~3) * 45)) + 50;
    MakeList(store.get(), 47, 47, count);
    auto* row = Row(0);
    PKivThumbnail first = store->GetThumbnail(Put("a.jpg", "1"));
    PKivThumbnail second = store->GetThumbnail(Put("b.jpg", "2"));
    // The test's own locks keep both records while lists come and go.
    store->Lock(first);
    store->Lock(second);
    row->SetThumbnail(first);
    Row(1)->SetThumbnail(second);
    ASSERT_TRUE(PumpUntil([&] { return row->IsThumbnailReady() && Row(1)->IsThumbnailReady(); }));
    Pattern(first);
    Pattern(second, 0x55);
    // The row's box against the toolkit's scaling of record to it.
    auto expectScaled = [&](PKivThumbnail record, int32_t cell) {
        const int32_t box = cell - 2;
        auto buffer = Buffer(cell + 5);
        row->PaintThumbnail(buffer.get(), 0);
        const TKivBitmapData source = RecordBlock(record);
        auto expected = Buffer(box);
        const TKivBitmapData& e = expected->GetWritableImageData();
        GetBlitRoutines(e)->StretchBilinear(&e, &source, 0, 0, box, box, 0, 0, Side, Side, 0);
        for (int32_t y = 0; y < box; ++y)
            for (int32_t x = 0; x < box; ++x)
                ASSERT_EQ(At(buffer->GetImageData(), FlapWidth + 1 + x, 1 + y), At(e, x, y)) << x << "," << y;
    };
    {
        SCOPED_TRACE("first, twice");
        expectScaled(first, 47);
        EXPECT_TRUE(row->HasScaledCopy());
        expectScaled(first, 47);
    }
    {
        SCOPED_TRACE("another record");
        row->SetThumbnail(second);
        EXPECT_FALSE(row->HasScaledCopy());
        expectScaled(second, 47);
    }
    {
        SCOPED_TRACE("a larger box");
        auto old = std::move(m_Skin);
        m_Skin = MakeSkin(53, 53);
        m_List->SetBitmaps(m_Skin.get());
        old.reset();
        expectScaled(second, 53);
        MakeList(store.get(), 47, 47, count);
        row = Row(0);
    }
    {
        SCOPED_TRACE("the budget");
        auto buffer = Buffer(52);
        for (int32_t i = 0; i < count; ++i) {
            Row(i)->SetThumbnail(second);
            Row(i)->PaintThumbnail(buffer.get(), 0);
            ASSERT_LE(m_List->ScaledCopyBytes(), TThumbnailListView::ScaledCopyBudget);
        }
        EXPECT_FALSE(Row(0)->HasScaledCopy());
        EXPECT_TRUE(Row(count - 1)->HasScaledCopy());
        // A row painted again is the newest: the next row over the budget
        // takes the copy of the oldest one instead.
        Row(60)->PaintThumbnail(buffer.get(), 0);
        Row(0)->PaintThumbnail(buffer.get(), 0);
        EXPECT_TRUE(Row(60)->HasScaledCopy());
        EXPECT_TRUE(Row(0)->HasScaledCopy());
        Row(0)->SetThumbnail(nullptr);
        EXPECT_FALSE(Row(0)->HasScaledCopy());
        m_List->Clear();
        EXPECT_EQ(m_List->ScaledCopyBytes(), 0u);
    }
    store->UnLock(first);
    store->UnLock(second);
}

// Marked, the thumbnail is covered at alpha 0x7F with the colour of the row's
// flags plus the active bit; the frame keeps the painted state's colour.
TEST_F(ThumbnailListViewPaintTest, MarkedThumbnailIsCoveredAtHalfOpacity) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    for (bool tv : {false, true}) {
        SCOPED_TRACE(tv ? "TV" : "PC");
        MakeList(store.get(), 62, 62, 1, tv);
        auto* row = Row(0);
        row->SetThumbnail(store->GetThumbnail(Put("m.jpg", "1")));
        ASSERT_TRUE(PumpUntil([&] { return row->IsThumbnailReady(); }));
        Pattern(row->Thumbnail());
        row->SetMarked(true);
        const int32_t inset = tv ? 2 : 1, box = 62 - 2 * inset;
        const uint32_t cover = TMusicListViewItem::StateColour(TMusicListViewItem::EStateTable::Plain,
                                                               row->GetFlags() | lfActive, 2);
        EXPECT_EQ(cover, 0xF0F0F0u);
        auto buffer = Buffer(67);
        row->PaintThumbnail(buffer.get(), row->EffectiveState());
        const TKivBitmapData& data = buffer->GetImageData();
        ExpectCellOnly(data, 62, 62, inset, 0x969696);
        if (!tv) {
            // The PC box is 60 wide: scaled, so compare against the uncovered paint.
            row->SetMarked(false);
            auto plain = Buffer(67);
            row->PaintThumbnail(plain.get(), 0);
            for (int32_t y = inset; y < inset + box; ++y)
                for (int32_t x = FlapWidth + inset; x < FlapWidth + inset + box; ++x) {
                    const TPixel p = At(plain->GetImageData(), x, y), got = At(data, x, y);
                    for (int i = 0; i < 3; ++i)
                        ASSERT_EQ(got[size_t(i)],
                                  uint8_t(((p[size_t(i)] * 0x7F + 0xF0 * 0x80 + 128) * 257) >> 16))
                            << x << "," << y;
                }
        } else {
            for (int32_t y = 0; y < box; ++y)
                for (int32_t x = 0; x < box; ++x) {
                    const TPixel p = RecordAt(row->Thumbnail(), x, y),
                                 got = At(data, FlapWidth + inset + x, inset + y);
                    for (int i = 0; i < 3; ++i)
                        ASSERT_EQ(got[size_t(i)],
                                  uint8_t(((p[size_t(i)] * 0x7F + 0xF0 * 0x80 + 128) * 257) >> 16))
                            << x << "," << y;
                }
        }
        m_List.reset();
    }
}

// Without a container nothing is drawn in the box; a box reaching outside
// the target is clipped for the placeholder and skipped for the picture.
TEST_F(ThumbnailListViewPaintTest, DrawThumbnailStaysInsideItsTarget) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    MakeList(store.get(), 60, 60, 2);
    auto *waiting = Row(0), *ready = Row(1);
    ready->SetThumbnail(store->GetThumbnail(Put("t.jpg", "1")));
    ASSERT_TRUE(PumpUntil([&] { return ready->IsThumbnailReady(); }));
    // A target shorter than the box.
    auto small = Buffer(20);
    const TKivBitmapData& data = small->GetWritableImageData();
    waiting->DrawThumbnail(data, FlapWidth + 1, EThumbnailMark::Plain, 1);
    for (int32_t y = 0; y < 20; ++y) {
        EXPECT_EQ(At(data, FlapWidth, y), Grey(Sentinel));
        EXPECT_EQ(At(data, FlapWidth + 1, y), y >= 1 ? Grey(0) : Grey(Sentinel));
        EXPECT_EQ(At(data, FlapWidth + 59, y), Grey(Sentinel));
    }
    small->FillRect(small->GetImageRect(), Sentinel);
    ready->DrawThumbnail(data, FlapWidth + 1, EThumbnailMark::Plain, 1);
    EXPECT_EQ(At(data, FlapWidth + 1, 1), Grey(Sentinel));
    m_List->SetContainer(nullptr);
    waiting->DrawThumbnail(data, FlapWidth + 1, EThumbnailMark::Plain, 1);
    EXPECT_EQ(At(data, FlapWidth + 1, 1), Grey(Sentinel));
}
