// The photo info panel on generated JPEGs with EXIF, hosted headless under a
// fake clock: what the rows show (database title without a title tag, the
// size text, unreadable dates), the layout rule (margins, hidden rows), Tab
// order, television, and editing: the round trip into the photo read back by
// a fresh tagger with the scan untouched, an unconvertible time, a failed
// write that leaves the photo byte-identical, and the record handed on.

#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "../../Graphics/KivBitmapTestHost.h"
#include "FakePlayerModel.h"
#include "Graphics/KivImage.h"
#include "Graphics/KivTextEdit.h"
#include "ImageFixtures.h"
#include "KivTest.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Photo/KivPhotoInfo/PhotoInfoView.h"
#include "PhotoInfoFixture.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"

using namespace Platform::Windowing;
namespace Img = Platform::Imaging;
using namespace PhotoInfoFixture;

namespace {

constexpr int32_t PanelWidth = 300, PanelHeight = 900;

struct TSaved {
    TMusicFileRecords Records;
    std::vector<TMusicFileItem> Items;
    TDbId DbId;
};

// Bytes from the JPEG's start-of-scan marker on: the picture itself.
std::string ScanOf(const std::string& jpeg) {
    const size_t sos = jpeg.find("\xFF\xDA");
    return sos == std::string::npos ? std::string() : jpeg.substr(sos);
}

class PhotoInfoViewTest : public KivTest {
public:
    bool Saved(TObject*, const TMusicFileRecords& records, std::vector<TMusicFileItem*>& items,
               const TDbId& dbId) {
        TSaved saved{records, {}, dbId};
        for (TMusicFileItem* item : items) saved.Items.push_back(*item);
        for (TMusicFileItem* item : items) delete item;
        items.clear();
        m_Saves.push_back(saved);
        return m_SaveAnswer;
    }

protected:
    void SetUp() override {
        KivTest::SetUp();
        // A zone far from UTC, so a local time passed off as a file time shows.
        setenv("TZ", "XST-05:00", 1);
        tzset();
        SetBackend(&m_Backend);
        m_Model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, PanelWidth, PanelHeight);
        m_Root.reset(new TKivBitmap());
        m_Root->SetBounds(0, 0, PanelWidth, PanelHeight);
        m_View.reset(new TPhotoInfoView(nullptr, &m_PhotoView));
        m_View->SetAlign(4, 4);
        m_View->OnSave = TPhotoInfoSaveEvent::Bind(this, &PhotoInfoViewTest::Saved);
        m_View->SetParent(m_Root.get());
        m_Image->SetBitmap(m_Root.get());
        m_Image->SetVisible(true);
        m_Image->SetFocus();
        PumpMessages();
        m_DbId.Make(2, 10, 77, 2);
    }
    void TearDown() override {
        Img::SetSaveFailure(Img::TSaveStep::None);
        m_Image->SetBitmap(nullptr);
        m_View.reset();
        m_Root.reset();
        TObject::Free(m_Image);
        TObject::Free(m_Model);
        SetBackend(nullptr);
        KivTest::TearDown();
    }

    // A JPEG on drive C with the given EXIF; answers its drive path.
    std::string PutPhoto(const KivImageFixtures::TExifTags& tags, const std::string& name = "a.jpg") {
        m_Bytes = KivImageFixtures::AddExif(KivImageFixtures::MakeJpeg(64, 48, 3), tags);
        KivTestSupport::WriteFile(DriveC() + "/" + name, m_Bytes);
        return "C:\\" + name;
    }
    std::string PhotoBytes(const std::string& name = "a.jpg") const {
        return KivTestSupport::ReadFile(DriveC() + "/" + name);
    }
    TMusicFileItem Record(const std::string& path) const {
        TMusicFileItem record;
        record.Path = path;
        record.Texts[0] = "Database title";
        record.Texts[1] = DateTimeToKeyString(EncodeDateTime(2001, 2, 3, 4, 5, 6, 0));
        record.Numbers = {1600, 1200, 24, 0};
        record.LastWriteTime = 1234;
        record.Size = 999;
        return record;
    }
    void Show(const TMusicFileItem& record) {
        m_View->SetInfo(m_Model, record, m_DbId);
        PumpMessages();
    }
    TPhotoInfoBody* Body() const { return m_View->Template()->PhotoBody(); }
    TKivMusicInfoItem* Item(TPhotoInfoRow row) const { return Body()->Items(int32_t(row)); }
    std::string Value(TPhotoInfoRow row) const { return Item(row)->GetValue(); }
    TWindow& Win() { return *m_Image->Window(); }
    void Key(uint16_t key) {
        m_Backend.KeyDown(Win(), key);
        m_Backend.KeyUp(Win(), key);
        PumpMessages();
    }
    void Type(const std::string& text) {
        m_Backend.Type(Win(), text);
        PumpMessages();
    }
    // Opens row's editor, replaces its text and presses Enter.
    void EditRow(TPhotoInfoRow row, const std::string& text) {
        Body()->Row(row)->OpenEdit();
        PumpMessages();
        ASSERT_NE(Body()->Row(row)->Editor(), nullptr);
        Body()->Row(row)->Editor()->SetText(text);
        Key(VK_RETURN);
    }
    std::string ReadTitle(const std::string& path) {
        auto tagger = Img::CreateKivPhototagger();
        std::string title;
        EXPECT_EQ(tagger->Open(path), Img::PhotoOk);
        EXPECT_EQ(tagger->GetStringTag(270, title), Img::PhotoOk);
        return title;
    }
    std::string ReadDate(const std::string& path, int32_t tag) {
        auto tagger = Img::CreateKivPhototagger();
        int64_t fileTime = 0;
        EXPECT_EQ(tagger->Open(path), Img::PhotoOk);
        EXPECT_EQ(tagger->GetDateTag(tag, fileTime), Img::PhotoOk);
        return FormatDateTime("yyyy-mm-dd hh:nn:ss", FileTimeToDateTimeValue(fileTime));
    }

    Platform::TScopedFakeClock m_Clock;
    THeadlessBackend m_Backend;
    TFakePhotoView m_PhotoView;
    TPlayerClass* m_Model = nullptr;
    TKivImage* m_Image = nullptr;
    TOwned<TKivBitmap> m_Root;
    TOwned<TPhotoInfoView> m_View;
    TDbId m_DbId;
    std::string m_Bytes;
    std::vector<TSaved> m_Saves;
    bool m_SaveAnswer = true;
};

// The date the photos carry (2008:03:05 10:11:12).
TDateTime PhotoDate() {
    return EncodeDateTime(2008, 3, 5, 10, 11, 12, 0);
}

KivImageFixtures::TExifTags DatedTags(const std::string& description = "") {
    KivImageFixtures::TExifTags tags;
    tags.DateTimeOriginal = "2008:03:05 10:11:12";
    tags.Description = description;
    return tags;
}

TEST_F(PhotoInfoViewTest, RowsShowTagsOverTheRecord) {
    const std::string path = PutPhoto(DatedTags());
    Show(Record(path));
    // No title tag: the database's title, in the row and the caption.
    EXPECT_EQ(Value(TPhotoInfoRow::Title), "Database title");
    EXPECT_EQ(Body()->CaptionLabel()->Caption(), "Database title");
    // The photo's own date wins over the record's.
    EXPECT_EQ(Value(TPhotoInfoRow::Date), FormatDateTime("ddddd", PhotoDate()));
    EXPECT_EQ(Value(TPhotoInfoRow::Time), "10:11:12");
    EXPECT_EQ(Value(TPhotoInfoRow::Path), path);
    EXPECT_TRUE(Body()->EditMode());
    ASSERT_EQ(m_PhotoView.Shown.size(), 1u);
    EXPECT_EQ(m_PhotoView.Shown[0].second, TPhotoInfoShow::Always);
    // The view's node is in the picture frame.
    EXPECT_EQ(m_PhotoView.Node->GetParent(), Body()->PictureFrame());

    // The size text, and "-" when a number is missing.
    struct TCase {
        int32_t Width, Height, Depth;
        const char* Text;
    };
    for (const TCase& c : {TCase{1600, 1200, 24, "1600 x 1200 pixels (24 bit)"}, TCase{0, 1200, 24, "-"},
                           TCase{1600, 1200, 0, "-"}}) {
        TMusicFileItem record = Record(path);
        record.Numbers = {c.Width, c.Height, c.Depth, 0};
        Show(record);
        EXPECT_EQ(Value(TPhotoInfoRow::Size), c.Text) << c.Width << " " << c.Depth;
    }
    // A photo already shown is not loaded again.
    EXPECT_EQ(m_PhotoView.Shown.back().second, TPhotoInfoShow::IfChanged);

    // A title tag wins, trimmed.
    const std::string titled = PutPhoto(DatedTags("  Harbour  "), "b.jpg");
    Show(Record(titled));
    EXPECT_EQ(Value(TPhotoInfoRow::Title), "Harbour");

    // No file behind the id: an empty panel without editing.
    m_DbId.Make(2, 10, -1, 2);
    Show(Record(titled));
    EXPECT_EQ(Value(TPhotoInfoRow::Title), "");
    EXPECT_EQ(Value(TPhotoInfoRow::Path), "");
    EXPECT_FALSE(Body()->EditMode());
}

TEST_F(PhotoInfoViewTest, UnreadableDatesTurnEditingOff) {
    m_PhotoView.Dates = TFakePhotoView::TDates::Unreadable;
    Show(Record(PutPhoto(DatedTags())));
    EXPECT_FALSE(Body()->EditMode());
    // The rows keep the database's date.
    EXPECT_EQ(Value(TPhotoInfoRow::Date), FormatDateTime("ddddd", EncodeDate(2001, 2, 3)));
    EXPECT_EQ(Value(TPhotoInfoRow::Time), "04:05:06");
    Body()->Row(TPhotoInfoRow::Title)->OpenEdit();
    EXPECT_EQ(Body()->Row(TPhotoInfoRow::Title)->Editor(), nullptr);
}

TEST_F(PhotoInfoViewTest, EditsRoundTripIntoThePhoto) {
    const std::string path = PutPhoto(DatedTags());
    const std::string scan = ScanOf(m_Bytes);
    ASSERT_FALSE(scan.empty());
    Show(Record(path));

    EditRow(TPhotoInfoRow::Title, "Harbour at dusk");
    EXPECT_EQ(Value(TPhotoInfoRow::Title), "Harbour at dusk");
    EXPECT_EQ(Body()->CaptionLabel()->Caption(), "Harbour at dusk");
    EXPECT_EQ(ReadTitle(path), "Harbour at dusk");

    EditRow(TPhotoInfoRow::Time, "07:08:09");
    EXPECT_EQ(Value(TPhotoInfoRow::Time), "07:08:09");
    EXPECT_EQ(ReadDate(path, 36867), "2008-03-05 07:08:09");

    // The date comes from the calendar; Enter reaches the row through the hook.
    Body()->DateRow()->OpenEdit();
    PumpMessages();
    ASSERT_NE(Body()->DateRow()->Calendar(), nullptr);
    EXPECT_TRUE(Body()->DateRow()->Calendar()->IsFocused());
    Body()->DateRow()->Calendar()->SetDate(EncodeDate(2009, 7, 14));
    Key(VK_RETURN);
    EXPECT_EQ(Body()->DateRow()->Calendar(), nullptr);
    EXPECT_EQ(Value(TPhotoInfoRow::Date), FormatDateTime("ddddd", EncodeDate(2009, 7, 14)));
    EXPECT_EQ(ReadDate(path, 36867), "2009-07-14 07:08:09");

    // The picture itself is untouched.
    EXPECT_EQ(ScanOf(PhotoBytes()), scan);

    // One record per save, with the resolved file id and the time as UTC.
    ASSERT_EQ(m_Saves.size(), 3u);
    const int64_t utcNow = CurrentUtcFileTime();
    const int64_t localNow = DateTimeToFileTimeValue(Now());
    constexpr int64_t Minute = 60LL * 10000000;
    for (const TSaved& saved : m_Saves) {
        ASSERT_EQ(saved.Records.size(), 1u);
        EXPECT_EQ(saved.Records[0].FileId, 77);
        EXPECT_EQ(saved.Records[0].Path, path);
        EXPECT_EQ(saved.Records[0].LastWriteTime, 1234);
        EXPECT_EQ(saved.Records[0].Size, 999u);
        ASSERT_EQ(saved.Items.size(), 1u);
        EXPECT_LE(saved.Items[0].LastWriteTime, utcNow);
        EXPECT_GT(saved.Items[0].LastWriteTime, utcNow - Minute);
        EXPECT_GT(std::llabs(saved.Items[0].LastWriteTime - localNow), 4 * 60 * Minute);
        EXPECT_EQ(saved.DbId.FileId, 77);
    }
    EXPECT_EQ(m_Saves[0].Items[0].Texts[0], "Harbour at dusk");
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", KeyStringToDateTime(m_Saves[2].Items[0].Texts[1])),
              "2009-07-14 07:08:09");
}

TEST_F(PhotoInfoViewTest, UnconvertibleTimeSavesTheUnchangedDate) {
    const std::string path = PutPhoto(DatedTags());
    Show(Record(path));
    EditRow(TPhotoInfoRow::Time, "25:00");
    EXPECT_EQ(Value(TPhotoInfoRow::Time), "10:11:12");
    EXPECT_EQ(ReadDate(path, 36867), "2008-03-05 10:11:12");
    ASSERT_EQ(m_Saves.size(), 1u);
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", KeyStringToDateTime(m_Saves[0].Items[0].Texts[1])),
              "2008-03-05 10:11:12");
    // Nothing differed: the photo was not rewritten.
    EXPECT_EQ(PhotoBytes(), m_Bytes);
}

TEST_F(PhotoInfoViewTest, FailedWriteLeavesThePhotoAndTheRow) {
    const std::string path = PutPhoto(DatedTags());
    Show(Record(path));
    for (Img::TSaveStep step :
         {Img::TSaveStep::Copy, Img::TSaveStep::Flush, Img::TSaveStep::ReadBack, Img::TSaveStep::Rename}) {
        SCOPED_TRACE(int(step));
        Img::SetSaveFailure(step);
        EditRow(TPhotoInfoRow::Title, "Never written");
        EXPECT_EQ(Value(TPhotoInfoRow::Title), "Database title");
        EditRow(TPhotoInfoRow::Time, "01:02:03");
        EXPECT_EQ(Value(TPhotoInfoRow::Time), "10:11:12");
        EXPECT_EQ(PhotoBytes(), m_Bytes);
        EXPECT_TRUE(m_Saves.empty());
    }
    Img::SetSaveFailure(Img::TSaveStep::None);
    // A save handler answering false empties the row (the photo is written).
    m_SaveAnswer = false;
    EditRow(TPhotoInfoRow::Title, "Written");
    EXPECT_EQ(Value(TPhotoInfoRow::Title), "");
    EXPECT_EQ(ReadTitle(path), "Written");
}

TEST_F(PhotoInfoViewTest, TabGoesTitleTimeDateTitle) {
    Show(Record(PutPhoto(DatedTags())));
    Body()->Row(TPhotoInfoRow::Title)->OpenEdit();
    PumpMessages();
    std::vector<int32_t> order{int32_t(Body()->CurrentEditItem()->Kind())};
    for (int i = 0; i < 3; ++i) {
        Key(VK_TAB);
        ASSERT_NE(Body()->CurrentEditItem(), nullptr) << i;
        order.push_back(Body()->CurrentEditItem()->Kind());
    }
    EXPECT_EQ(order, (std::vector<int32_t>{0, 2, 1, 0}));
    Key(VK_ESCAPE);
    EXPECT_EQ(Body()->CurrentEditItem(), nullptr);
}

TEST_F(PhotoInfoViewTest, TelevisionOpensNoEditor) {
    Show(Record(PutPhoto(DatedTags())));
    m_View->SetPresent(true);
    for (TPhotoInfoRow row : {TPhotoInfoRow::Title, TPhotoInfoRow::Date, TPhotoInfoRow::Time}) {
        Body()->Row(row)->OpenEdit();
        PumpMessages();
        EXPECT_EQ(Body()->CurrentEditItem(), nullptr);
    }
    EXPECT_EQ(TKivCalendarEx::OpenCalendar(), nullptr);
}

TEST_F(PhotoInfoViewTest, MarginsAndRowsFollowTheSize) {
    struct TMargin {
        int32_t Width, Margin;
    };
    for (const TMargin& c :
         {TMargin{200, 10}, TMargin{239, 12}, TMargin{240, 5}, TMargin{300, 5}, TMargin{363, 10},
          TMargin{406, 32}, TMargin{481, 68}, TMargin{551, 28}, TMargin{1000, 50}}) {
        EXPECT_EQ(TPhotoInfo::MarginFor(c.Width), c.Margin) << c.Width;
    }
    // Sized here, not by the host.
    m_View->SetAlign(0, 0);
    TPhotoInfo* info = m_View->Template();
    TKivBitmap* frame = Body()->PictureFrame();
    TKivMusicInfoItem* pathRow = Item(TPhotoInfoRow::Path);
    struct TCase {
        int32_t Width, Height;
        bool PathShown, FrameShown;
    };
    // Width 300: margin 5, frame 290 square; rows need 290 + 67 + 5 x 55 = 632 plus the 40 footer.
    for (const TCase& c : {TCase{300, 900, true, true}, TCase{300, 660, false, true},
                           TCase{300, 600, false, false}, TCase{200, 900, true, true}}) {
        m_View->SetBounds(0, 0, c.Width, c.Height);
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        EXPECT_EQ(info->LeftMargin()->Width(), TPhotoInfo::MarginFor(c.Width));
        EXPECT_EQ(info->RightMargin()->Width(), TPhotoInfo::MarginFor(c.Width));
        EXPECT_EQ(frame->Width(), c.Width - 2 * TPhotoInfo::MarginFor(c.Width));
        EXPECT_EQ(frame->Height(), frame->Width());
        EXPECT_EQ(pathRow->Visible(), c.PathShown);
        EXPECT_EQ(frame->Visible(), c.FrameShown);
    }
}

}  // namespace
