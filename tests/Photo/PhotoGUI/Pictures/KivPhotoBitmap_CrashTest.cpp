#include <set>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ImageFixtures.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Platform/Imaging/PhotoTagger.h"
#include "Platform/Messaging/Messaging.h"
#include "Wait.h"

using namespace Platform::Imaging;

namespace {

class KivPhotoBitmapCrashTest : public KivTest {};

// Every version of the photo that a completed write can leave: the quarter
// turns written one after the other, twice round, as the peer writes them.
std::set<std::string> WholeVersions(const std::string& original, const std::string& native,
                                    const std::string& path) {
    std::set<std::string> versions{original};
    KivTestSupport::WriteFile(native, original);
    auto callback = std::make_shared<TKivPhotoTagger2Callback>();
    int32_t reports = 0;
    callback->OnProgress = [&](TKivPhotoTagger2Callback&, int32_t code, const std::string&) {
        EXPECT_EQ(code, SaveProgressDone);
        ++reports;
    };
    for (int32_t turn = 1; turn <= 8; ++turn) {
        auto tagger = CreateKivPhototagger();
        tagger->SetCallback(callback);
        EXPECT_EQ(tagger->Open(path), PhotoOk);
        tagger->SetOrientation(turn % 4);
        EXPECT_EQ(tagger->Save(), PhotoOk);
        EXPECT_TRUE(KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return reports == turn;
        }));
        versions.insert(KivTestSupport::ReadFile(native));
    }
    return versions;
}

}  // namespace

// A process killed at any point of its rotation writes leaves the photo as it
// was before the write or as the write made it, never anything between.
TEST_F(KivPhotoBitmapCrashTest, AKilledWriterLeavesTheOldPhotoOrTheNewOneWhole) {
    const std::string original = KivImageFixtures::MakeJpeg(64, 48, 3, 7);
    const std::string native = DriveC() + "/photo.jpg";
    const std::set<std::string> versions = WholeVersions(original, native, "C:\\photo.jpg");
    ASSERT_GE(versions.size(), 5u) << "the original and four turns";
    KivTestSupport::WriteFile(native, original);
    KivTestSupport::WriteFile(DriveC() + "/other.jpg", KivImageFixtures::MakeJpeg(32, 32, 3, 8));

    constexpr int Runs = 100;
    int writesSeen = 0;
    for (int run = 0; run < Runs; ++run) {
        KivTestSupport::TChildProcess peer({KIV_PICTURE_PEER, "C:\\photo.jpg", "C:\\other.jpg"});
        // Killed right as the first or second write starts, or just after the first ended.
        const std::string until = run % 4 == 3 ? "saved 1" : run % 4 == 2 ? "saving 2" : "saving 1";
        ASSERT_NE(peer.WaitForLine(until), "") << until;
        peer.Kill();
        const std::string bytes = KivTestSupport::ReadFile(native);
        ASSERT_TRUE(versions.count(bytes) == 1)
            << "run " << run << ": a torn photo of " << bytes.size() << " bytes";
        writesSeen += bytes != original;
    }
    EXPECT_GT(writesSeen, 0);
}
