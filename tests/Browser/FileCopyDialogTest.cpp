// The copy manager's progress dialog as a window on the headless backend:
// placed over its main form, kept in step with the worker, and the user's
// Cancel and close reaching the manager.

#include "Browser/Form/FileCopyDialog.h"

#include <string>
#include <vector>

#include "Graphics/Forms.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Windowing/Headless.h"
#include "Wait.h"

using namespace Platform::Windowing;
using namespace KivTestSupport;

namespace {

// What the window showed each time the manager reported a started file.
class TRecorder : public TObject {
public:
    explicit TRecorder(TFileCopyManager*& manager) : m_Manager(manager) {}
    void Started(TObject*) {
        TFileCopyWindow* window = static_cast<TFileCopyDialog*>(m_Manager->GetForm().View())->Window();
        Shown.push_back(window->ProgressLabel->Caption() + " " + window->PathStatusLabel->Caption());
    }
    void Finished(TObject*) { ++FinishedCount; }
    std::vector<std::string> Shown;
    int FinishedCount = 0;

private:
    TFileCopyManager*& m_Manager;
};

class FileCopyDialogTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        m_Backend.SetScreen(RECT{0, 0, 1280, 1024}, {RECT{0, 0, 1280, 1024}});
        SetBackend(&m_Backend);
        m_Main = new TForm(nullptr);
        m_Main->SetBounds(100, 50, 800, 600);
        m_Main->Show();
        InstallFileCopyDialog(m_Main);
        m_PreviousSink = SetDebugSink([this](const std::string& line) { m_Lines.push_back(line); });
        m_Manager = new TFileCopyManager();
        m_Manager->SetExtensions(".jpg");
        m_Manager->SourceRoot = "C:\\Photos\\";
        m_Manager->DestinationRoot = "E:\\share\\";
        m_Manager->OnFileStarted = TNotifyEvent::Bind(&m_Recorder, &TRecorder::Started);
        m_Manager->OnFinished = TNotifyEvent::Bind(&m_Recorder, &TRecorder::Finished);
    }
    void TearDown() override {
        delete m_Manager;
        UninstallFileCopyDialog();
        SetDebugSink(m_PreviousSink);
        TObject::Free(m_Main);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    TFileCopyWindow& Window() {
        return *static_cast<TFileCopyDialog*>(m_Manager->GetForm().View())->Window();
    }
    void Queue(int count) {
        for (int i = 0; i < count; ++i) {
            std::string name = std::string(1, static_cast<char>('a' + i)) + ".jpg";
            WriteFile(DriveC() + "/Photos/" + name, std::string(1000 + i, 'p'));
            m_Manager->Add("C:\\Photos\\" + name, fcoCopy);
        }
    }
    bool WaitDone() {
        return WaitUntil([&] {
            PumpMessages();
            m_Manager->GetForm().ProcessMessages();
            for (const auto& line : m_Lines)
                if (line.find("WmFileCopyDone") != std::string::npos)
                    return true;
            return false;
        });
    }
    uint32_t Pixel(int32_t x, int32_t y) { return THeadlessBackend::Pixel(*Window().Window(), x, y); }

    THeadlessBackend m_Backend;
    TForm* m_Main = nullptr;
    TFileCopyManager* m_Manager = nullptr;
    TRecorder m_Recorder{m_Manager};
    std::vector<std::string> m_Lines;
    TDebugSink m_PreviousSink;
};

TEST_F(FileCopyDialogTest, ShowsOverItsMainFormAndFollowsTheWorkerUntilTheBatchIsDone) {
    TFileCopyWindow& window = Window();
    EXPECT_FALSE(window.Visible());
    EXPECT_EQ(window.Caption(), "Connecting to " + GetProductName());

    m_Manager->BeginUpdate();
    Queue(10);
    m_Manager->GetForm().Show();
    m_Manager->EndUpdate();
    PumpMessages();
    ASSERT_TRUE(window.Visible());
    EXPECT_TRUE(window.WindowStyles().TopMost);
    EXPECT_TRUE(window.WindowStyles().FixedSize);
    EXPECT_EQ(window.Window()->Owner(), m_Main->Window());
    RECT bounds = window.Window()->GetBoundsRect();
    EXPECT_EQ(bounds.left, 100 + (800 - 350) / 2);
    EXPECT_EQ(bounds.top, 50 + (600 - 54) / 2);
    EXPECT_EQ(bounds.right - bounds.left, 350);
    EXPECT_EQ(bounds.bottom - bounds.top, 54);

    ASSERT_TRUE(WaitDone());
    // Each start shows its count; the name is the file the worker is on when
    // the message is read, which is that file or one after it.
    ASSERT_EQ(m_Recorder.Shown.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const std::string count = std::to_string(i + 1) + "/10 ";
        ASSERT_EQ(m_Recorder.Shown[i].substr(0, count.size()), count);
        const std::string name = m_Recorder.Shown[i].substr(count.size());
        ASSERT_EQ(name.size(), 5u) << name;
        EXPECT_GE(name[0], static_cast<char>('a' + i)) << name;
        EXPECT_EQ(name.substr(1), ".jpg");
    }
    EXPECT_EQ(m_Recorder.Shown[9], "10/10 j.jpg");
    EXPECT_EQ(ReadFile(DriveE() + "/share/c.jpg"), std::string(1002, 'p'));
    // The batch's end hides the window and says how many files went.
    EXPECT_FALSE(window.Visible());
    EXPECT_FALSE(m_Manager->GetForm().GetVisible());
    EXPECT_EQ(m_Lines.back(), "WmFileCopyDone: 10 files copied");
    EXPECT_EQ(m_Recorder.FinishedCount, 1);
}

TEST_F(FileCopyDialogTest, DrawsTheCountTheNameAndTheBarOnThePanel) {
    m_Manager->GetForm().Show();
    m_Manager->GetForm().ProgressLabel = "3/10";
    m_Manager->GetForm().PathStatusLabel = std::string(200, 'w') + ".jpg";
    Platform::PostMessage(m_Manager->GetForm().GetHandle(), WM_FILECOPY_PROGRESS, 30, 0);
    ASSERT_TRUE(WaitUntil([&] {
        PumpMessages();
        m_Manager->GetForm().ProcessMessages();
        return Window().ProgressBar->Position() == 30;
    }));
    TFileCopyWindow& window = Window();
    window.Window()->Update();
    // The bar: 30 % of its inner 244 pixels done, the rest track.
    const int32_t barLeft = 8, barTop = 30, inner = 244, done = inner * 30 / 100;
    EXPECT_EQ(Pixel(barLeft + 1 + done / 2, barTop + 8), TKivProgressBar::FillColor);
    EXPECT_EQ(Pixel(barLeft + 1 + done + 20, barTop + 8), TKivProgressBar::TrackColor);
    EXPECT_EQ(Pixel(barLeft + 1 + done - 1, barTop + 8), TKivProgressBar::FillColor);
    EXPECT_EQ(Pixel(barLeft + 1 + done, barTop + 8), TKivProgressBar::TrackColor);
    EXPECT_EQ(Pixel(2, 52), TFileCopyWindow::PanelColor);
    // Text was drawn in both labels, and the long name stays inside its fixed width.
    auto inked = [&](int32_t left, int32_t right, int32_t top = 4, int32_t bottom = 24) {
        int count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) count += Pixel(x, y) != TFileCopyWindow::PanelColor;
        return count;
    };
    EXPECT_GT(inked(8, 72), 0);
    EXPECT_GT(inked(76, 342), 0);
    EXPECT_LE(window.PathStatusLabel->Width(), 350 - 76 - 8);
    EXPECT_EQ(inked(343, 350), 0);
    EXPECT_GT(inked(264, 342, 27, 49), 0) << "the Cancel button";
}

TEST_F(FileCopyDialogTest, CancelAndCloseEmptyTheQueueAndHideTheWindow) {
    enum class TWay { CancelButton, CloseBox };
    for (TWay way : {TWay::CancelButton, TWay::CloseBox}) {
        m_Recorder.FinishedCount = 0;
        // Held in an update, so the worker starts none of the files before the user acts.
        m_Manager->BeginUpdate();
        Queue(10);
        m_Manager->GetForm().Show();
        PumpMessages();
        ASSERT_TRUE(Window().Visible());
        if (way == TWay::CancelButton) {
            TKivButton* button = Window().CancelButton;
            TPoint p = button->PointToControl(TPoint{button->Width() / 2, button->Height() / 2});
            m_Backend.Click(*Window().Window(), p.X, p.Y);
        } else {
            Platform::PostMessage(Window().Handle(), WM_CLOSE, 0, 0);
        }
        PumpMessages();
        EXPECT_FALSE(m_Manager->HasPending());
        m_Manager->EndUpdate();
        EXPECT_FALSE(Window().Visible());
        EXPECT_FALSE(m_Manager->GetForm().GetVisible());
        // The manager's cancel reports the end; the button reports it once more.
        EXPECT_EQ(m_Recorder.FinishedCount, way == TWay::CancelButton ? 2 : 1);
    }
    EXPECT_FALSE(FileExists(DriveE() + "/share/a.jpg"));
}

}  // namespace
