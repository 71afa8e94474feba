#include <atomic>
#include <string>
#include <vector>

#include "ImageFixtures.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Platform/Gdi/Gdi.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Wait.h"

using namespace Platform::Imaging;

namespace {

// Records every call with its arguments and answers a result of its own, so
// a test sees that the host passes both through unchanged.
class TFakePlayer : public IKivPhotoplayer {
public:
    explicit TFakePlayer(std::vector<std::string>& calls, int32_t sinkResult = PhotoOk)
        : m_Calls(calls), m_SinkResult(sinkResult) {}

    int32_t SetEventSink(IKivPhotoplayerEvents* sink) override {
        Sink = sink;
        return Call(sink ? "SetEventSink(host)" : "SetEventSink(null)", m_SinkResult);
    }
    int32_t Open(const std::string& path) override { return Call("Open(" + path + ")", 101); }
    int32_t GetFileName(std::string& path) override {
        path = "C:\\shown.jpg";
        return Call("GetFileName", 102);
    }
    int32_t SetPosition(float x, float y) override {
        return Call("SetPosition(" + std::to_string(x) + "," + std::to_string(y) + ")", 103);
    }
    int32_t GetPosition(TPhotoPosition& position) override {
        position = {0.25f, 0.75f};
        return Call("GetPosition", 104);
    }
    int32_t SetRotation(int32_t value) override {
        return Call("SetRotation(" + std::to_string(value) + ")", 105);
    }
    int32_t GetRotation(int32_t& value) override {
        value = 3;
        return Call("GetRotation", 106);
    }
    int32_t SetMode(int32_t value) override { return Call("SetMode(" + std::to_string(value) + ")", 107); }
    int32_t SetZoom(float scale) override { return Call("SetZoom(" + std::to_string(scale) + ")", 108); }
    int32_t GetZoom(float& scale) override {
        scale = 2.5f;
        return Call("GetZoom", 109);
    }
    int32_t GetFittedSize(const Platform::Gdi::RECT* rect, int32_t& width, int32_t& height,
                          int32_t reserved) override {
        width = 11;
        height = 22;
        return Call("GetFittedSize(" + std::to_string(rect->right) + "," + std::to_string(reserved) + ")",
                    110);
    }
    int32_t Render(Platform::Gdi::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t quality, int32_t reserved0, int16_t reserved1, int32_t flag) override {
        return Call("Render(" + std::string(dc ? "dc" : "null") + "," + std::to_string(left) + "," +
                        std::to_string(top) + "," + std::to_string(right) + "," + std::to_string(bottom) +
                        "," + std::to_string(quality) + "," + std::to_string(reserved0) + "," +
                        std::to_string(reserved1) + "," + std::to_string(flag) + ")",
                    111);
    }
    int32_t Close() override { return Call("Close", 112); }
    std::shared_ptr<IKivPhototagger2> GetTagger() override {
        Call("GetTagger", 0);
        return Tagger;
    }

    IKivPhotoplayerEvents* Sink = nullptr;
    std::shared_ptr<IKivPhototagger2> Tagger;

private:
    int32_t Call(const std::string& what, int32_t result) {
        m_Calls.push_back(what);
        return result;
    }

    std::vector<std::string>& m_Calls;
    int32_t m_SinkResult;
};

class KivPhotoBitmapHostTest : public KivTest {
protected:
    void TearDown() override {
        SetPhotoDecodeSeam({});
        EXPECT_TRUE(KivTestSupport::WaitUntil([] { return PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
        KivTest::TearDown();
    }

    // A host around a fake player; fake receives the player.
    std::unique_ptr<TPhotoPlayerHost> FakeHost(TFakePlayer*& fake, int32_t sinkResult = PhotoOk) {
        return std::make_unique<TPhotoPlayerHost>([&, sinkResult] {
            auto player = std::make_unique<TFakePlayer>(m_Calls, sinkResult);
            fake = player.get();
            return player;
        });
    }

    std::vector<std::string> m_Calls;
};

}  // namespace

// Creation registers the host as the sink; every operation reaches the
// player with its arguments and comes back with the player's own result.
TEST_F(KivPhotoBitmapHostTest, OperationsAreForwardedUnchanged) {
    TFakePlayer* fake = nullptr;
    auto host = FakeHost(fake);
    EXPECT_EQ(m_Calls, std::vector<std::string>{"SetEventSink(host)"});
    EXPECT_EQ(fake->Sink, host.get());
    m_Calls.clear();

    IKivPhotoplayer& player = host->GetPlayer();
    std::string path;
    TPhotoPosition position;
    int32_t rotation = 0, width = 0, height = 0;
    float zoom = 0;
    const Platform::Gdi::RECT rect{0, 0, 640, 480};
    Platform::Gdi::TUniqueDC memoryDC(Platform::Gdi::CreateCompatibleDC(nullptr));
    Platform::Gdi::HDC dc = memoryDC.get();
    fake->Tagger = std::shared_ptr<IKivPhototagger2>(CreateKivPhototagger());
    EXPECT_EQ(player.Open("C:\\a.jpg"), 101);
    EXPECT_EQ(player.GetFileName(path), 102);
    EXPECT_EQ(player.SetPosition(0.5f, 0.125f), 103);
    EXPECT_EQ(player.GetPosition(position), 104);
    EXPECT_EQ(player.SetRotation(2), 105);
    EXPECT_EQ(player.GetRotation(rotation), 106);
    EXPECT_EQ(player.SetMode(1), 107);
    EXPECT_EQ(player.SetZoom(1.5f), 108);
    EXPECT_EQ(player.GetZoom(zoom), 109);
    EXPECT_EQ(player.GetFittedSize(&rect, width, height, 0), 110);
    EXPECT_EQ(player.Render(dc, 1, 2, 3, 4, 2, 0, 0, 1), 111);
    EXPECT_EQ(player.Close(), 112);
    EXPECT_EQ(player.GetTagger(), fake->Tagger);
    EXPECT_EQ(m_Calls, (std::vector<std::string>{
                           "Open(C:\\a.jpg)", "GetFileName", "SetPosition(0.500000,0.125000)", "GetPosition",
                           "SetRotation(2)", "GetRotation", "SetMode(1)", "SetZoom(1.500000)", "GetZoom",
                           "GetFittedSize(640,0)", "Render(dc,1,2,3,4,2,0,0,1)", "Close", "GetTagger"}));
    EXPECT_EQ(path, "C:\\shown.jpg");
    EXPECT_FLOAT_EQ(position.X, 0.25f);
    EXPECT_FLOAT_EQ(position.Y, 0.75f);
    EXPECT_EQ(rotation, 3);
    EXPECT_FLOAT_EQ(zoom, 2.5f);
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 22);

    // The host's end unsubscribes before it closes the player.
    m_Calls.clear();
    host.reset();
    EXPECT_EQ(m_Calls, (std::vector<std::string>{"SetEventSink(null)", "Close"}));
}

// Notify hands every code, known or not, to OnEvent with the host as sender
// and always succeeds; without OnEvent the notice is swallowed.
TEST_F(KivPhotoBitmapHostTest, NotifyFiresOnEventWhenAssigned) {
    TFakePlayer* fake = nullptr;
    auto host = FakeHost(fake);
    std::vector<int32_t> seen;
    EXPECT_EQ(host->Notify(2), PhotoOk);
    host->OnEvent = [&](TPhotoPlayerHost& sender, int32_t code) {
        EXPECT_EQ(&sender, host.get());
        seen.push_back(code);
    };
    for (int32_t code : {1, 2, 8, 16, 32, 64, 4096, 2147483647, 12345})
        EXPECT_EQ(fake->Sink->Notify(code), PhotoOk);
    host->OnEvent = nullptr;
    EXPECT_EQ(host->Notify(16), PhotoOk);
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 8, 16, 32, 64, 4096, 2147483647, 12345}));
}

// A player that refuses the sink, or none at all, makes creation raise.
TEST_F(KivPhotoBitmapHostTest, CreationRaisesWhenTheSinkIsRefused) {
    TFakePlayer* fake = nullptr;
    EXPECT_THROW(FakeHost(fake, PhotoFailed), Exception);
    EXPECT_THROW(TPhotoPlayerHost([] { return std::unique_ptr<IKivPhotoplayer>(); }), Exception);
}

// With the library's player: a host hears the decode through its loop, and
// a host freed while its decode is held open hears nothing afterwards and
// leaves nothing behind.
TEST_F(KivPhotoBitmapHostTest, LibraryPlayerReportsAndAFreedHostHearsNothing) {
    KivTestSupport::WriteFile(DriveC() + "/a.jpg", KivImageFixtures::MakeJpeg(64, 48, 3));
    std::vector<int32_t> seen;
    auto listen = [&](TPhotoPlayerHost&, int32_t code) { seen.push_back(code); };

    auto host = std::make_unique<TPhotoPlayerHost>();
    host->OnEvent = listen;
    ASSERT_EQ(host->GetPlayer().SetMode(1), PhotoOk);
    ASSERT_EQ(host->GetPlayer().Open("C:\\a.jpg"), PhotoOk);
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return !seen.empty();
    }));
    EXPECT_EQ(seen, std::vector<int32_t>{PhotoNoticeDecoded});
    auto tagger = host->GetPlayer().GetTagger();
    ASSERT_NE(tagger, nullptr);
    int32_t width = 0, height = 0;
    EXPECT_EQ(tagger->GetImageSize(width, height), PhotoOk);
    EXPECT_EQ(width, 64);

    std::atomic<bool> entered{false}, sawAbort{false};
    SetPhotoDecodeSeam([&](const TDecodeOptions& options) {
        entered = true;
        sawAbort = KivTestSupport::WaitUntil([&] { return options.Abort->load(); });
    });
    ASSERT_EQ(host->GetPlayer().Open("C:\\a.jpg"), PhotoOk);
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return entered.load(); }));
    host.reset();
    ASSERT_TRUE(KivTestSupport::WaitUntil([] { return PhotoPlayerDetail::PhotoDecodesPending() == 0; }));
    EXPECT_TRUE(sawAbort.load());
    Platform::ProcessMessages();
    EXPECT_EQ(seen, std::vector<int32_t>{PhotoNoticeDecoded});
}
