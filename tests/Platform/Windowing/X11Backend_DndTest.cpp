// Drops of another program (a bare-Xlib peer using XDND) on a window of the
// X11 backend, on a private Xvfb without a window manager: the shared drop
// table gives the same handler sequence as through the headless fake.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "DropScript.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Windowing/DragDropFiles.h"
#include "Platform/Windowing/UriList.h"
#include "Wait.h"
#include "X11Fixture.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

class TNoMessages : public TMessageHandler {
public:
    void HandleMessage(TMessage&) override {}
};

class X11DndTest : public X11BackendTest {
protected:
    void SetUp() override {
        X11BackendTest::SetUp();
        if (IsSkipped())
            return;
        Platform::ReloadDriveTable();
        SetBackend(m_Backend.get());
        m_Window = m_Backend->CreateWindow(m_NoMessages, TWindowParams{"drop", 0, 0, 200, 100});
        m_Window->Show(true);
        m_Files = std::make_unique<TDragDropFilesEx>();
        m_Files->SetDragDropControl(m_Window.get());
        m_Peer = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_X11_FILE_PEER, m_Server.Display(), DriveE()});
        ASSERT_EQ(m_Peer->ReadLine(), "ready");
    }
    void CloseWindows() override {
        m_Peer.reset();
        m_Files.reset();
        m_Window.reset();
        SetBackend(nullptr);
    }
    // Runs a peer command, serving our events, and answers its lines up to "done".
    std::vector<std::string> Drag(const std::string& command) {
        m_Peer->Send(command);
        std::vector<std::string> lines;
        KivTestSupport::WaitUntil([&] {
            PumpMessages();
            std::string line = m_Peer->ReadLine(20);
            if (line != "<no answer>")
                lines.push_back(line);
            return line == "done" || line == "<eof>";
        });
        return lines;
    }
    std::string Window() const { return std::to_string(m_Window->DesktopWindow()); }

    TNoMessages m_NoMessages;
    std::unique_ptr<TWindow> m_Window;
    std::unique_ptr<TDragDropFilesEx> m_Files;
    std::unique_ptr<KivTestSupport::TChildProcess> m_Peer;
};

TEST_F(X11DndTest, APeersDropGivesTheSharedHandlerSequence) {
    std::string names, steps = "enter";
    for (auto name : DropScript::DroppedNames()) {
        for (char& c : name)
            if (c == '\\')
                c = '/';
        names += (names.empty() ? "" : "|") + name;
    }
    for (const auto& row : DropScript::DropTable()) {
        if (row.Step == DropScript::TStep::Drop)
            steps += " drop";
        else if (row.Step == DropScript::TStep::Leave)
            steps += " leave";
        else
            steps += " pos:" + std::to_string(row.Point.x) + "," + std::to_string(row.Point.y) + "," +
                     std::to_string(row.Keys);
    }
    DropScript::TRecorder recorder(*m_Files);
    m_Peer->Send("names " + names);
    auto lines = Drag("drag " + Window() + " copy " + steps);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"status 1 XdndActionCopy", "status 1 XdndActionCopy",
                                        "status 1 XdndActionCopy", "finished 1 XdndActionCopy", "done"}));
    EXPECT_EQ(recorder.Joined(), DropScript::ExpectedHandlers());
    std::vector<std::string> want;
    for (const auto& name : DropScript::DroppedNames()) want.push_back("E:\\" + name);
    EXPECT_EQ(recorder.Dropped, want);
}

TEST_F(X11DndTest, LinkIsTakenWhenOfferedAndRefusalsAndLeavesDropNothing) {
    m_Peer->Send("names a.jpg");
    {
        DropScript::TRecorder recorder(*m_Files);
        EXPECT_EQ(Drag("drag " + Window() + " link enter pos:5,5,0 drop"),
                  (std::vector<std::string>{"status 1 XdndActionLink", "finished 1 XdndActionLink", "done"}));
        EXPECT_EQ(recorder.Dropped, std::vector<std::string>{"E:\\a.jpg"});
    }
    {
        DropScript::TRecorder recorder(*m_Files);
        EXPECT_EQ(Drag("drag " + Window() + " move enter pos:5,5,0 leave"),
                  (std::vector<std::string>{"status 1 XdndActionCopy", "done"}));
        EXPECT_EQ(recorder.Joined(), "enter 5,5 keys 1|leave");
    }
    {
        DropScript::TRecorder recorder(*m_Files);
        recorder.Accept = false;
        EXPECT_EQ(Drag("drag " + Window() + " copy enter pos:7,8,0 drop"),
                  (std::vector<std::string>{"status 0 none", "finished 0 none", "done"}));
        EXPECT_EQ(recorder.Joined(), "enter 7,8 keys 1|leave");
        EXPECT_TRUE(recorder.Dropped.empty());
    }
}

// Our drag of two files, steered by pointer warps onto the peer's window from
// the continue query; each case names what the query does and the answer.
TEST_F(X11DndTest, ExecuteDeliversTheListAndEndsOnEscapeCancelOrSilence) {
    KivTestSupport::WriteFile(DriveE() + "/a b.jpg", "a");
    m_Files->Files() = {"E:\\a b.jpg", "E:\\c.jpg"};
    const std::string list =
        "2 " + NativePathToFileUri(DriveE() + "/a b.jpg") + " " + NativePathToFileUri(DriveE() + "/c.jpg");
    enum class TEnd { DropWhenAccepted, Escape, QueryCancels };
    struct TCase {
        const char* Target;
        TEnd End;
        TDragResult Result;
        const char* PeerSays;  // first line of the peer after the drag
    };
    const TCase cases[] = {
        {"copy", TEnd::DropWhenAccepted, TDragResult::Copy, "dropped"},
        {"link", TEnd::DropWhenAccepted, TDragResult::Link, "dropped"},
        {"copy", TEnd::Escape, TDragResult::NotDropped, "left"},
        {"copy", TEnd::QueryCancels, TDragResult::NotDropped, "left"},
        {"nofinish", TEnd::DropWhenAccepted, TDragResult::NotDropped, "dropped"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(m_Peer->Ask(std::string("target ") + c.Target), "target");
        int steps = 0;
        bool escapeSent = false;
        TDropEffects feedback = DropEffectNone;
        m_Files->OnGiveFeedback = [&](TDropEffects effect) { feedback = effect; };
        m_Files->OnQueryContinueDrag = [&](bool escapePressed, TDragKeyState, TDragContinue& result) {
            ++steps;
            if (steps == 1)
                m_Backend->SetCursorPos(POINT{410, 310});
            // A bound so that a fault ends the drag instead of hanging the test.
            if (steps > 2000 || escapePressed) {
                result = TDragContinue::Cancel;
                return;
            }
            result = TDragContinue::Continue;
            if (feedback == DropEffectNone)
                return;
            if (c.End == TEnd::DropWhenAccepted)
                result = TDragContinue::Drop;
            else if (c.End == TEnd::QueryCancels)
                result = TDragContinue::Cancel;
            else if (!escapeSent)
                escapeSent = X11FakeKeyEvent(*m_Backend, "Escape", TKeyAction::Press) &&
                             X11FakeKeyEvent(*m_Backend, "Escape", TKeyAction::Release);
        };
        EXPECT_EQ(m_Files->Execute(), c.Result) << c.Target << " " << static_cast<int>(c.End);
        EXPECT_LE(steps, 2000);
        std::string said = m_Peer->ReadLine();
        EXPECT_EQ(said.substr(0, said.find(' ')), c.PeerSays) << c.Target;
        if (said.rfind("dropped", 0) == 0) {
            EXPECT_EQ(said, "dropped " + list);
        }
        m_Backend->SetCursorPos(POINT{600, 10});
    }
}

TEST_F(X11DndTest, OwnDragsDropOnOwnWindows) {
    m_Files->Files() = {"E:\\own.jpg"};
    DropScript::TRecorder recorder(*m_Files);
    int steps = 0;
    TDropEffects feedback = DropEffectNone;
    m_Files->OnGiveFeedback = [&](TDropEffects effect) { feedback = effect; };
    m_Files->OnQueryContinueDrag = [&](bool, TDragKeyState, TDragContinue& result) {
        if (++steps == 1)
            m_Backend->SetCursorPos(POINT{50, 40});
        result = steps > 2000                 ? TDragContinue::Cancel
                 : feedback != DropEffectNone ? TDragContinue::Drop
                                              : TDragContinue::Continue;
    };
    EXPECT_EQ(m_Files->Execute(), TDragResult::Link);
    EXPECT_EQ(recorder.Dropped, std::vector<std::string>{"E:\\own.jpg"});
    m_Files->SetOwnDrags(TOwnDrags::Refused);
    m_Files->Files() = {"E:\\own.jpg"};
    steps = 0;
    feedback = DropEffectNone;
    m_Backend->SetCursorPos(POINT{600, 10});
    m_Files->OnQueryContinueDrag = [&](bool, TDragKeyState, TDragContinue& result) {
        if (++steps == 1)
            m_Backend->SetCursorPos(POINT{50, 40});
        result = steps > 50 ? TDragContinue::Drop : TDragContinue::Continue;
    };
    EXPECT_EQ(m_Files->Execute(), TDragResult::NotDropped);
    EXPECT_EQ(feedback, DropEffectNone);
}

}  // namespace
