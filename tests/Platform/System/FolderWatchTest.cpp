#include "Platform/System/FolderWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"

namespace {

class FolderWatchTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Folder = Root() + "/watched";
        ASSERT_TRUE(Platform::MakeNativeFolder(m_Folder));
        m_Counter = m_Folder + "/changes";
    }

    // Waits (bounded) until a Wait answers something other than TimedOut.
    Platform::TFolderWatchResult WaitForChange(Platform::TFolderWatch& watch) {
        for (int i = 0; i < 40; ++i) {
            Platform::TFolderWatchResult result = watch.Wait(500);
            if (result != Platform::TFolderWatchResult::TimedOut)
                return result;
        }
        return Platform::TFolderWatchResult::TimedOut;
    }

    std::string m_Folder;
    std::string m_Counter;
};

TEST_F(FolderWatchTest, EventsNameTheFileRenamedIntoTheFolder) {
    Platform::TFolderWatch watch;
    ASSERT_TRUE(watch.Open(m_Folder, m_Counter, Platform::TFolderWatchMode::Auto));
    ASSERT_TRUE(watch.UsesEvents()) << "the test folder is local";
    ASSERT_TRUE(Platform::SafeWriteFile(m_Folder + "/a.prop", "x", 1));
    ASSERT_EQ(WaitForChange(watch), Platform::TFolderWatchResult::Changed);
    const auto& names = watch.Names();
    EXPECT_NE(std::find(names.begin(), names.end(), "a.prop"), names.end());
}

TEST_F(FolderWatchTest, PollingSeesEveryAppendToTheCounterAndNothingElse) {
    Platform::TFolderWatch watch;
    ASSERT_TRUE(watch.Open(m_Folder, m_Counter, Platform::TFolderWatchMode::Poll));
    EXPECT_FALSE(watch.UsesEvents());
    // A file written without touching the counter goes unseen by design.
    ASSERT_TRUE(Platform::SafeWriteFile(m_Folder + "/a.prop", "x", 1));
    EXPECT_EQ(watch.Wait(600), Platform::TFolderWatchResult::TimedOut);
    for (int round = 0; round < 3; ++round) {  // created, then grown twice
        ASSERT_TRUE(Platform::AppendChangeMark(m_Counter));
        EXPECT_EQ(WaitForChange(watch), Platform::TFolderWatchResult::Changed) << round;
        EXPECT_TRUE(watch.Names().empty());
    }
}

TEST_F(FolderWatchTest, ACounterPastItsCapIsReplacedAndStillSeen) {
    ASSERT_TRUE(Platform::AppendChangeMark(m_Counter, 4));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Platform::AppendChangeMark(m_Counter, 4));
    EXPECT_EQ(Platform::ReadFileSignature(m_Counter).Size, 4u);
    Platform::TFolderWatch watch;
    ASSERT_TRUE(watch.Open(m_Folder, m_Counter, Platform::TFolderWatchMode::Poll));
    ASSERT_TRUE(Platform::AppendChangeMark(m_Counter, 4));
    EXPECT_EQ(Platform::ReadFileSignature(m_Counter).Size, 0u);
    EXPECT_EQ(WaitForChange(watch), Platform::TFolderWatchResult::Changed);
}

TEST_F(FolderWatchTest, RemovingTheFolderIsReportedAsLostInBothModes) {
    for (auto mode : {Platform::TFolderWatchMode::Auto, Platform::TFolderWatchMode::Poll}) {
        ASSERT_TRUE(Platform::MakeNativeFolder(m_Folder));
        Platform::TFolderWatch watch;
        ASSERT_TRUE(watch.Open(m_Folder, m_Counter, mode));
        std::filesystem::remove_all(m_Folder);
        EXPECT_EQ(WaitForChange(watch), Platform::TFolderWatchResult::Lost);
    }
}

TEST_F(FolderWatchTest, InterruptWakesAWaitFromAnotherThread) {
    for (auto mode : {Platform::TFolderWatchMode::Auto, Platform::TFolderWatchMode::Poll}) {
        Platform::TFolderWatch watch;
        ASSERT_TRUE(watch.Open(m_Folder, m_Counter, mode));
        std::thread other([&] { watch.Interrupt(); });
        // The bound is far beyond the test's time-out: only the interrupt ends it.
        EXPECT_EQ(watch.Wait(600000), Platform::TFolderWatchResult::Interrupted);
        other.join();
    }
}

TEST_F(FolderWatchTest, OpenRefusesWhatIsNoFolder) {
    Platform::TFolderWatch watch;
    EXPECT_FALSE(watch.Open(m_Folder + "/missing", m_Counter, Platform::TFolderWatchMode::Auto));
    KivTestSupport::WriteFile(m_Folder + "/file", "x");
    EXPECT_FALSE(watch.Open(m_Folder + "/file", m_Counter, Platform::TFolderWatchMode::Poll));
    EXPECT_EQ(watch.Wait(0), Platform::TFolderWatchResult::Lost);
}

}  // namespace
