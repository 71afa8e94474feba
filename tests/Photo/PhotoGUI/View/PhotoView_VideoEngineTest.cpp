// The photo view on the real engine, with generated MJPEG clips whose frames
// carry their numbers, the null sound and the fake clock: a clip played to
// its end, a trackbar seek that shows the stamped frame, and bad input (a
// corrupt and an empty clip) that gives its notice and leaves the next photo
// to show normally.

#include <string>

#include "ClipFixtures.h"
#include "KivMediaCommunication/StringConstants.h"
#include "KivMediaCommunication/TextIds.h"
#include "Photo/PhotoGUI/Video/VideoFooter.h"
#include "Photo/PhotoGUI/Video/VideoNode.h"
#include "PhotoViewVideoFixture.h"

using namespace Platform::Video;
using namespace KivClipFixtures;

namespace {

int Stamp(const TKivBitmap& picture) {
    const TKivBitmapData& image = picture.Image();
    if (!image.Bits || image.Width <= 0)
        return -1;
    return ReadFrameStamp(image.Bits, image.Width, image.Height, image.Stride);
}

class TCounter : public TObject {
public:
    void Ended(TObject*) { ++Ended_; }
    int Ended_ = 0;
};

class PhotoViewVideoEngineTest : public PhotoViewVideoFixture {
protected:
    TPhotoView* MakeRealView() {
        TPhotoView* view = MakeView();
        view->VideoEngineFactory = [this] { return m_Engine = CreateVideoEngine(); };
        view->OnVideoEnded = TNotifyEvent::Bind(&m_Counter, &TCounter::Ended);
        return view;
    }
    void FreeNodes() override {
        m_View.reset();
        m_Engine.reset();
    }
    std::string MakeClip(const TClipShape& shape, const std::string& file) {
        std::string error;
        EXPECT_TRUE(WriteClip(DriveC() + "/" + file, shape, error)) << error;
        return "C:\\" + file;
    }
    TVideoNode* Node() const { return Player()->Panel()->Video(); }
    // Moves the clock in steps, letting the presenter show what each step
    // makes due before the next.
    void Advance(int64_t ms) {
        for (int64_t done = 0; done < ms; done += 10) {
            m_Clock->Advance(10);
            if (!Player())
                return;
            const int64_t now = Player()->GetPosition();
            TEngineStats stats;
            ASSERT_TRUE(PumpUntil([&] {
                GetEngineStats(*m_Engine, stats);
                return !Player()->IsPlaying() || stats.NextFrameUs > now * 1000;
            })) << "the presenter did not catch up with "
                << now << " ms";
        }
    }

    std::shared_ptr<IPlayer> m_Engine;
    TCounter m_Counter;
};

TEST_F(PhotoViewVideoEngineTest, AClipPlaysToItsEndOnceAndATrackbarSeekShowsTheStampedFrame) {
    TClipShape shape;
    shape.Frames = 25;  // one second at 25 frames a second
    const std::string clip = MakeClip(shape, "clip.avi");
    MakeRealView();
    m_View->ShowItem(clip);
    ASSERT_NE(Player(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return Player()->Started() && Stamp(*Node()->Picture()) == 0; }));
    EXPECT_FALSE(Footer()->Trackbar()->Locked());
    EXPECT_EQ(Footer()->DurationLabel()->Caption(), "0:01");
    Advance(1200);
    ASSERT_TRUE(PumpUntil([&] { return m_Counter.Ended_ > 0; }));
    Advance(200);
    Pump();
    EXPECT_EQ(m_Counter.Ended_, 1) << "OnVideoEnded once";
    EXPECT_EQ(Stamp(*Node()->Picture()), 24) << "the last frame stays";

    // Press and release at frame 13's place: 999 x (13 x 40 + 15) / 1000.
    const int32_t value = 999 * (13 * 40 + 15) / int32_t(Player()->GetDuration());
    const int64_t target = Player()->GetDuration() * value / 999;
    m_View->TrackbarPress(nullptr, value);
    m_View->TrackbarRelease(nullptr, value);
    ASSERT_TRUE(PumpUntil([&] { return Stamp(*Node()->Picture()) == int(target / 40); }))
        << "showing " << Stamp(*Node()->Picture()) << " for frame " << target / 40;
}

TEST_F(PhotoViewVideoEngineTest, ACorruptAndAnEmptyClipGiveTheirNoticeAndTheNextPhotoShows) {
    std::string garbage(64 * 1024, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919) >> 3);
    const std::string corrupt = PutBytes("corrupt.avi", garbage);
    const std::string empty = PutBytes("empty.avi", "");
    const std::string photo = PutJpeg("next.jpg", 64, 48, 3);
    MakeRealView();
    struct TLoaded : TObject {
        bool Done = false;
        void Loaded(TObject*) { Done = true; }
    } loaded;
    m_View->OnLoaded = TNotifyEvent::Bind(&loaded, &TLoaded::Loaded);
    for (const std::string& bad : {corrupt, empty}) {
        SCOPED_TRACE(bad);
        Footer()->SetStatusMode(2);
        m_View->ShowItem(bad);
        ASSERT_TRUE(PumpUntil([&] { return Footer()->StatusMode() == 1; }));
        // The source fails to open (0) or the engine gives up on it (2).
        EXPECT_TRUE(Footer()->StatusText() == GetString(TTextId::VideoNoticeCannotOpen) ||
                    Footer()->StatusText() == GetString(TTextId::VideoNoticeCannotPlay))
            << Footer()->StatusText();
        EXPECT_FALSE(Player()->Started());
        EXPECT_EQ(m_Counter.Ended_, 0);

        loaded.Done = false;
        m_View->ShowItem(photo);
        EXPECT_EQ(m_View->GetVideoPlayer(), nullptr);
        EXPECT_EQ(m_View->ViewMode(), uint8_t(TPhotoViewMode::Photo));
        EXPECT_EQ(m_View->ButtonPanel()->GetParent(), m_View->FooterBar());
        ASSERT_TRUE(PumpUntil([&] { return loaded.Done; }));
        EXPECT_EQ(m_View->GetCurrentFileName(), photo);
        EXPECT_TRUE(m_View->IsPhotoShown());
    }
}

}  // namespace
