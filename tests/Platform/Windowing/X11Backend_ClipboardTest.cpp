// The file-list clipboard between the X11 backend and another program (a
// bare-Xlib peer) on a private Xvfb: both directions, INCR for long lists,
// and an owner that is silent or dies mid-transfer.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Windowing/DragDropFiles.h"
#include "Platform/Windowing/UriList.h"
#include "Wait.h"
#include "X11Fixture.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

class X11ClipboardTest : public X11BackendTest {
protected:
    void SetUp() override {
        X11BackendTest::SetUp();
        if (IsSkipped())
            return;
        Platform::ReloadDriveTable();
        SetBackend(m_Backend.get());
        m_Peer = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_X11_FILE_PEER, m_Server.Display(), DriveE()});
        ASSERT_EQ(m_Peer->ReadLine(), "ready");
    }
    void TearDown() override {
        m_Peer.reset();
        SetBackend(nullptr);
        X11BackendTest::TearDown();
    }
    // Sends a command to the peer and answers its reply, serving the
    // backend's events meanwhile (the peer may be reading from us).
    std::string AskServing(const std::string& command) {
        m_Peer->Send(command);
        std::string line;
        KivTestSupport::WaitUntil([&] {
            PumpMessages();
            line = m_Peer->ReadLine(20);
            return line != "<no answer>";
        });
        return line;
    }
    static std::string Name(int i) { return "E:\\file " + std::to_string(i) + " \xC3\xA9.jpg"; }

    std::unique_ptr<KivTestSupport::TChildProcess> m_Peer;
};

TEST_F(X11ClipboardTest, ListsOfAnotherProgramArePastedAsSuitePaths) {
    for (int count : {2, 10000}) {
        ASSERT_EQ(m_Peer->Ask("own " + std::to_string(count)), "owned");
        TDragDropFilesEx files;
        ASSERT_TRUE(files.ReadFromClipboard()) << count;
        ASSERT_EQ(files.Files().size(), static_cast<std::size_t>(count));
        EXPECT_EQ(files.Files().front(), Name(0));
        EXPECT_EQ(files.Files().back(), Name(count - 1));
    }
}

TEST_F(X11ClipboardTest, CopiedListsReachAnotherProgram) {
    KivTestSupport::WriteFile(DriveE() + "/a b.jpg", "a");
    KivTestSupport::WriteFile(DriveE() + "/\xD0\xB6.jpg", "b");
    TDragDropFilesEx files;
    files.Files() = {"E:\\a b.jpg", "E:\\missing.jpg", "E:\\\xD0\xB6.jpg"};
    ASSERT_TRUE(files.CopyToClipboard());
    EXPECT_EQ(AskServing("read"), "read 2 " + NativePathToFileUri(DriveE() + "/a b.jpg") + " " +
                                      NativePathToFileUri(DriveE() + "/\xD0\xB6.jpg"));

    // A list longer than one request goes by INCR.
    std::vector<std::string> many;
    for (int i = 0; i < 10000; ++i) many.push_back(Name(i));
    ASSERT_TRUE(m_Backend->FileTransfer()->SetClipboardFiles(many));
    EXPECT_EQ(AskServing("read"), "read 10000 " + NativePathToFileUri(DriveE() + "/file 0 \xC3\xA9.jpg") +
                                      " " + NativePathToFileUri(DriveE() + "/file 9999 \xC3\xA9.jpg"));
    // Our own list reads back without a round trip through the server.
    TDragDropFilesEx again;
    ASSERT_TRUE(again.ReadFromClipboard());
    EXPECT_EQ(again.Files(), many);
}

TEST_F(X11ClipboardTest, ASilentOrDyingOwnerGivesAnEmptyList) {
    ASSERT_EQ(m_Peer->Ask("own-silent"), "owned");
    TDragDropFilesEx files;
    files.Files() = {"E:\\kept.jpg"};
    EXPECT_FALSE(files.ReadFromClipboard());
    EXPECT_EQ(files.Files(), std::vector<std::string>{"E:\\kept.jpg"});

    ASSERT_EQ(m_Peer->Ask("own-die"), "owned");
    EXPECT_FALSE(files.ReadFromClipboard());
    ASSERT_TRUE(m_Peer->Wait());
    EXPECT_TRUE(WIFSIGNALED(m_Peer->Status()) && WTERMSIG(m_Peer->Status()) == SIGKILL);
}

}  // namespace
