#include "Platform/Windowing/DragDropFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DropScript.h"
#include "KivTest.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/HeadlessFileTransfer.h"
#include "Platform/Windowing/UriList.h"

using namespace Platform;
using namespace Platform::Windowing;

namespace {

class TNoMessages : public TMessageHandler {
public:
    void HandleMessage(TMessage&) override {}
};

class DragDropFilesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        SetBackend(&m_Backend);
        m_Window = m_Backend.CreateWindow(m_NoMessages, TWindowParams{"drop", 0, 0, 200, 100});
        m_Files = std::make_unique<TDragDropFilesEx>();
        m_Files->SetDragDropControl(m_Window.get());
    }
    void TearDown() override {
        m_Files.reset();
        m_Window.reset();
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    THeadlessFileTransfer& Transfer() {
        return static_cast<THeadlessFileTransfer&>(*m_Backend.FileTransfer());
    }
    // The uri-list a file manager sends for names below drive E.
    std::string UriListOf(const std::vector<std::string>& names) {
        std::string text;
        for (auto name : names) {
            for (char& c : name)
                if (c == '\\')
                    c = '/';
            text += NativePathToFileUri(DriveE() + "/" + name) + "\r\n";
        }
        return text;
    }
    std::vector<THeadlessFileTransfer::TForeignStep> Steps() {
        std::vector<THeadlessFileTransfer::TForeignStep> steps;
        for (const auto& row : DropScript::DropTable())
            steps.push_back({static_cast<THeadlessFileTransfer::TDragStep>(row.Step), row.Point, row.Keys});
        return steps;
    }

    THeadlessBackend m_Backend;
    TNoMessages m_NoMessages;
    std::unique_ptr<TWindow> m_Window;
    std::unique_ptr<TDragDropFilesEx> m_Files;
};

TEST(DropEffects, TargetsAnswerLinkWhenOfferedElseCopyNeverMove) {
    struct TCase {
        TDropEffects Offered, Wanted, Answer;
    };
    const TCase cases[] = {
        {DropEffectCopy | DropEffectMove | DropEffectLink, DropEffectLink, DropEffectLink},
        {DropEffectCopy | DropEffectMove, DropEffectLink, DropEffectCopy},
        {DropEffectMove, DropEffectLink, DropEffectCopy},
        {DropEffectMove, DropEffectMove, DropEffectCopy},
        {DropEffectLink, DropEffectCopy, DropEffectCopy},
        {DropEffectNone, DropEffectLink, DropEffectNone},
        {DropEffectCopy, DropEffectNone, DropEffectNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseTargetEffect(c.Offered, c.Wanted), c.Answer) << c.Offered << " " << c.Wanted;
}

TEST_F(DragDropFilesTest, AScriptedDropReachesTheHandlersAsTheSharedTableSays) {
    EXPECT_TRUE(Transfer().IsRegistered(*m_Window));
    DropScript::TRecorder recorder(*m_Files);
    auto answers = Transfer().ForeignDrag(*m_Window, UriListOf(DropScript::DroppedNames()),
                                          DropEffectCopy | DropEffectMove, Steps());
    EXPECT_EQ(recorder.Joined(), DropScript::ExpectedHandlers());
    EXPECT_EQ(answers,
              (std::vector<TDropEffects>{DropEffectCopy, DropEffectCopy, DropEffectCopy, DropEffectCopy}));
    std::vector<std::string> want;
    for (const auto& name : DropScript::DroppedNames()) want.push_back("E:\\" + name);
    EXPECT_EQ(recorder.Dropped, want);
}

TEST_F(DragDropFilesTest, RefusedDragsAndLeavesNeverDropFiles) {
    using TStep = THeadlessFileTransfer::TDragStep;
    std::string list = UriListOf({"a.jpg"});
    {
        DropScript::TRecorder recorder(*m_Files);
        recorder.Accept = false;
        auto answers =
            Transfer().ForeignDrag(*m_Window, list, DropEffectLink,
                                   {{TStep::Enter, {1, 1}}, {TStep::Over, {2, 2}}, {TStep::Drop, {2, 2}}});
        EXPECT_EQ(answers, (std::vector<TDropEffects>{DropEffectNone, DropEffectNone, DropEffectNone}));
        EXPECT_EQ(recorder.Joined(), "enter 1,1 keys 1|leave");
    }
    {
        DropScript::TRecorder recorder(*m_Files);
        auto answers =
            Transfer().ForeignDrag(*m_Window, list, DropEffectLink | DropEffectCopy,
                                   {{TStep::Enter, {1, 1}}, {TStep::Leave, {}}, {TStep::Drop, {3, 3}}});
        EXPECT_EQ(answers, (std::vector<TDropEffects>{DropEffectLink, DropEffectNone, DropEffectNone}));
        EXPECT_EQ(recorder.Joined(), "enter 1,1 keys 1|leave");
    }
    {
        // A list with nothing of this host's drives is no drop.
        DropScript::TRecorder recorder(*m_Files);
        Transfer().ForeignDrag(*m_Window, "file:///etc/passwd\r\nhttp://x/y\r\n", DropEffectCopy,
                               {{TStep::Enter, {1, 1}}, {TStep::Drop, {1, 1}}});
        EXPECT_EQ(recorder.Joined(), "enter 1,1 keys 1|leave");
    }
    m_Files->SetDragDropControl(nullptr);
    EXPECT_FALSE(Transfer().IsRegistered(*m_Window));
    EXPECT_EQ(Transfer().ForeignDrag(*m_Window, list, DropEffectCopy, {{TStep::Enter, {1, 1}}}),
              std::vector<TDropEffects>{DropEffectNone});
}

TEST_F(DragDropFilesTest, ExecuteAnswersByTheDropAndTheContinueQuery) {
    using TSourceStep = THeadlessFileTransfer::TSourceStep;
    const std::vector<TSourceStep> moves = {{false, DragKeyLeft}, {false, DragKeyLeft}};
    struct TCase {
        const char* Name;
        std::vector<TSourceStep> Steps;
        TDropEffects TargetTakes;
        bool QueryCancels;
        TDragResult Result;
    };
    const TCase cases[] = {
        {"copy", moves, DropEffectCopy, false, TDragResult::Copy},
        {"link", moves, DropEffectLink, false, TDragResult::Link},
        {"no target", moves, DropEffectNone, false, TDragResult::NotDropped},
        {"escape",
         {{false, DragKeyLeft}, {true, DragKeyLeft}},
         DropEffectCopy,
         false,
         TDragResult::NotDropped},
        {"query cancels", moves, DropEffectCopy, true, TDragResult::NotDropped},
    };
    m_Files->Files() = {"E:\\a b.jpg", "E:\\c.jpg"};
    for (const auto& c : cases) {
        int queries = 0;
        m_Files->OnQueryContinueDrag = [&](bool, TDragKeyState, TDragContinue& result) {
            ++queries;
            if (c.QueryCancels)
                result = TDragContinue::Cancel;
        };
        Transfer().SetOutgoingScript(c.Steps, c.TargetTakes);
        EXPECT_EQ(m_Files->Execute(), c.Result) << c.Name;
        EXPECT_GE(queries, 1) << c.Name;
        EXPECT_FALSE(m_Files->DragRunning());
    }
    ASSERT_EQ(Transfer().OutgoingDrags().size(), std::size(cases));
    EXPECT_EQ(Transfer().OutgoingDrags()[0].UriList, NativePathToFileUri(DriveE() + "/a b.jpg") + "\r\n" +
                                                         NativePathToFileUri(DriveE() + "/c.jpg") + "\r\n");
    m_Files->Files().clear();
    EXPECT_EQ(m_Files->Execute(), TDragResult::NoDrag);
}

TEST_F(DragDropFilesTest, TheClipboardCarriesExistingFilesBothWays) {
    KivTestSupport::WriteFile(DriveE() + "/x y.jpg", "x");
    KivTestSupport::WriteFile(DriveE() + "/z.jpg", "z");
    m_Files->Files() = {"E:\\x y.jpg", "E:\\gone.jpg", "E:\\z.jpg"};
    ASSERT_TRUE(m_Files->CopyToClipboard());
    EXPECT_EQ(Transfer().ClipboardText(TFileListFormat::CopiedFiles),
              "copy\n" + NativePathToFileUri(DriveE() + "/x y.jpg") + "\n" +
                  NativePathToFileUri(DriveE() + "/z.jpg"));
    m_Files->Files().clear();
    ASSERT_TRUE(m_Files->ReadFromClipboard());
    EXPECT_EQ(m_Files->Files(), (std::vector<std::string>{"E:\\x y.jpg", "E:\\z.jpg"}));

    // Another program's list: only what lies on a drive is taken.
    Transfer().ClearClipboard();
    Transfer().SetClipboardText(TFileListFormat::UriList, "file:///etc/passwd\r\n" + UriListOf({"p.png"}));
    ASSERT_TRUE(m_Files->ReadFromClipboard());
    EXPECT_EQ(m_Files->Files(), std::vector<std::string>{"E:\\p.png"});
    Transfer().SetClipboardText(TFileListFormat::CopiedFiles, "delete\n" + UriListOf({"p.png"}));
    EXPECT_FALSE(m_Files->ReadFromClipboard());
    EXPECT_EQ(m_Files->Files(), std::vector<std::string>{"E:\\p.png"});  // unchanged on failure

    m_Files->Files() = {"E:\\gone.jpg"};
    EXPECT_FALSE(m_Files->CopyToClipboard());
}

}  // namespace
