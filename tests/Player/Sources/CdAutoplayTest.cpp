// The CD autoplay registration on a user's desktop table of its own
// (XDG_CONFIG_HOME and XDG_DATA_HOME inside the test's root): what it writes,
// what survives unregistering, the backup across two registrations and
// across a run that was killed, and mimeapps.list byte for byte afterwards.

#include "Player/Sources/CdAutoplay.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "ChildProcess.h"
#include "KivTest.h"
#include "Platform/System/DesktopHandlers.h"

namespace {

const char* const CdType = "x-content/audio-cdda";

}  // namespace

class CdAutoplayTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        setenv("XDG_CONFIG_HOME", (Root() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root() + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (Root() + "/system").c_str(), 1);
        m_Program = Root() + "/bin/KivCd";
    }
    void TearDown() override {
        UnregisterAudioCd();
        UnregisterDvd();
        KivTest::TearDown();
    }
    std::string MimeApps() const { return Root() + "/config/mimeapps.list"; }
    std::string Default(const std::string& className = AudioCdClass) {
        std::string command;
        ReadHandler(className, "", command);
        return command;
    }
    std::string Backup(const std::string& className = AudioCdClass) {
        std::string command;
        ReadHandler(className, AutoplayBackupValue, command);
        return command;
    }
    std::string Entry(const std::string& id) const { return Root() + "/data/applications/" + id; }

    std::string m_Program;
};

// The registration's entry starts the quoted program with the arguments;
// the previous handler is the backup; unregistering puts it back and removes
// the entry and the backup.
TEST_F(CdAutoplayTest, RegistersAndPutsThePreviousHandlerBack) {
    KivTestSupport::WriteFile(MimeApps(), "[Default Applications]\nx-content/audio-cdda=old.desktop\n");
    m_Program = Root() + "/my \"cd\" $dir/KivCd";
    ASSERT_TRUE(RegisterAudioCd(m_Program, "/play"));
    EXPECT_EQ(Default(), "kivplayer-audiocd.desktop");
    EXPECT_EQ(Backup(), "old.desktop");
    std::string exec;
    ASSERT_TRUE(Platform::ReadDesktopExec("kivplayer-audiocd.desktop", exec));
    EXPECT_EQ(exec, "\"" + Root() + "/my \\\"cd\\\" \\$dir/KivCd\" /play %U");
    EXPECT_EQ(Platform::CommandProgram(exec), m_Program);

    UnregisterAudioCd();
    EXPECT_EQ(Default(), "old.desktop");
    EXPECT_FALSE(ReadHandler(AudioCdClass, AutoplayBackupValue, exec));
    EXPECT_FALSE(KivTestSupport::FileExists(Entry("kivplayer-audiocd.desktop")));
}

// A handler the user picked while KivPlayer ran stays; only the backup goes.
TEST_F(CdAutoplayTest, AUsersChangeSurvivesUnregistering) {
    KivTestSupport::WriteFile(MimeApps(), "[Default Applications]\nx-content/audio-cdda=old.desktop\n");
    ASSERT_TRUE(RegisterAudioCd(m_Program, "/play"));
    ASSERT_TRUE(Platform::SetDefaultApplication(CdType, "user.desktop"));
    UnregisterAudioCd();
    EXPECT_EQ(Default(), "user.desktop");
    EXPECT_EQ(Backup(), "");
}

// A second registration undoes the first, so the backup is the handler from
// before the first one; the DVD class keeps a table of its own.
TEST_F(CdAutoplayTest, RegisteringTwiceKeepsTheFirstBackup) {
    KivTestSupport::WriteFile(MimeApps(),
                              "[Default Applications]\nx-content/audio-cdda=old.desktop\n"
                              "x-content/video-dvd=movie.desktop\n");
    ASSERT_TRUE(RegisterAudioCd(m_Program, "/play"));
    ASSERT_TRUE(RegisterAudioCd(m_Program, "/play"));
    ASSERT_TRUE(RegisterDvd(m_Program, "/playDVD"));
    EXPECT_EQ(Backup(), "old.desktop");
    EXPECT_EQ(Backup(DvdClass), "movie.desktop");
    EXPECT_EQ(Default(DvdClass), "kivplayer-dvd.desktop");
    UnregisterAudioCd();
    UnregisterDvd();
    EXPECT_EQ(Default(), "old.desktop");
    EXPECT_EQ(Default(DvdClass), "movie.desktop");
}

// A KivPlayer killed while registered leaves its entry as the default; the
// next run neither takes that as the backup nor loses the user's handler,
// also when the user had none.
TEST_F(CdAutoplayTest, ALeftoverOfAKilledRunNeverBecomesTheBackup) {
    for (const char* before : {"old.desktop", ""}) {
        SCOPED_TRACE(before);
        std::string original = std::string("[Default Applications]\n") +
                               (*before ? std::string(CdType) + "=" + before + "\n" : "");
        KivTestSupport::WriteFile(MimeApps(), original);
        {
            KivTestSupport::TChildProcess peer({KIV_AUTOPLAY_PEER, m_Program});
            ASSERT_EQ(peer.ReadLine(), "registered");
            peer.Kill();
        }
        EXPECT_EQ(Default(), "kivplayer-audiocd.desktop");
        ASSERT_TRUE(RegisterAudioCd(m_Program, "/play"));
        EXPECT_EQ(Backup(), before);
        UnregisterAudioCd();
        EXPECT_EQ(Default(), before);
        EXPECT_EQ(KivTestSupport::ReadFile(MimeApps()), original);
    }
}

// Registering and unregistering leaves mimeapps.list byte for byte as it
// was, whatever shape it had (and no file where there was none).
TEST_F(CdAutoplayTest, MimeAppsIsByteIdenticalAfterwards) {
    const char* const files[] = {
        "[Default Applications]\r\ntext/html=web.desktop\n\n[Added Associations]\nimage/png=view.desktop;\n",
        "# mine\n[Added Associations]\nx-content/audio-cdda=a.desktop;b.desktop;\n",
        "[Added Associations]\nimage/png=view.desktop;",
        "[Default Applications]\nx-content/audio-cdda=a.desktop;b.desktop;\n\n# end",
        "",
        nullptr,
    };
    for (const char* file : files) {
        SCOPED_TRACE(file ? file : "(no file)");
        KivTestSupport::RemoveTree(Root() + "/config");
        if (file)
            KivTestSupport::WriteFile(MimeApps(), file);
        ASSERT_TRUE(RegisterAudioCd(m_Program, "/play"));
        EXPECT_EQ(Default(), "kivplayer-audiocd.desktop");
        UnregisterAudioCd();
        if (file)
            EXPECT_EQ(KivTestSupport::ReadFile(MimeApps()), file);
        else
            EXPECT_FALSE(KivTestSupport::FileExists(MimeApps()));
    }
}

// A default whose entry starts the same program file (whatever its folder
// or letter case) counts as a leftover when a backup exists; a stranger's
// entry is the user's handler.
TEST_F(CdAutoplayTest, TheSameProgramFileIsRecognised) {
    KivTestSupport::WriteFile(Root() + "/system/applications/other.desktop",
                              "[Desktop Entry]\nExec=/usr/lib/kivcd /play %U\n");
    KivTestSupport::WriteFile(Root() + "/system/applications/stranger.desktop",
                              "[Desktop Entry]\nExec=/usr/bin/cdplay %U\n");
    ASSERT_TRUE(WriteHandler(AudioCdClass, AutoplayBackupValue, "old.desktop"));
    ASSERT_TRUE(WriteHandler(AudioCdClass, "", "other.desktop"));
    ASSERT_TRUE(RegisterAudioCd(m_Program, "/play"));
    EXPECT_EQ(Backup(), "old.desktop");
    UnregisterAudioCd();
    EXPECT_EQ(Default(), "old.desktop");

    ASSERT_TRUE(WriteHandler(AudioCdClass, AutoplayBackupValue, "old.desktop"));
    ASSERT_TRUE(WriteHandler(AudioCdClass, "", "stranger.desktop"));
    ASSERT_TRUE(RegisterAudioCd(m_Program, "/play"));
    EXPECT_EQ(Backup(), "stranger.desktop");
}
