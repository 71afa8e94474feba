// The copy manager's progress dialog on the X11 backend under a private Xvfb:
// a real copy of twenty files to a share folder with the dialog fixed in size,
// above its owner and centred over it. Its picture is kept in the build tree
// (bin/FileCopyDialogX11.bmp) for a person to look at.

#include <string>
#include <vector>

#include "../Platform/Windowing/XvfbServer.h"
#include "Browser/Form/FileCopyDialog.h"
#include "Graphics/Forms.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"
#include "Wait.h"

using namespace Platform::Windowing;
using namespace KivTestSupport;

namespace {

// Takes the dialog's picture as the first file of the batch starts (the
// worker may finish the whole batch before the loop looks again).
class TSnapshot : public TObject {
public:
    TSnapshot(TBackend& backend, TFileCopyWindow& window) : m_Backend(backend), m_Window(window) {}
    void Started(TObject*) {
        if (Taken || !m_Window.Visible())
            return;
        m_Window.Window()->Update();
        Label = m_Window.ProgressLabel->Caption();
        Taken = X11CaptureWindow(m_Backend, *m_Window.Window(), Pixels) &&
                X11WindowFacts(m_Backend, *m_Window.Window(), Facts);
    }
    bool Taken = false;
    std::vector<uint32_t> Pixels;
    TX11WindowFacts Facts;
    std::string Label;

private:
    TBackend& m_Backend;
    TFileCopyWindow& m_Window;
};

class FileCopyDialogX11Test : public KivTest {};

TEST_F(FileCopyDialogX11Test, ACopyOfTwentyFilesShowsAFixedDialogAboveItsOwner) {
    TXvfbServer server;
    if (!server.Available())
        GTEST_SKIP() << server.Why();
    auto backend = CreateX11Backend(server.Display().c_str());
    ASSERT_TRUE(backend);
    SetBackend(backend.get());
    Platform::ReloadDriveTable();
    {
        TForm* owner = new TForm(nullptr);
        owner->SetBounds(0, 0, 800, 600);
        owner->SetColor(0x202020);
        owner->Show();
        ASSERT_TRUE(X11WaitMapped(*backend, *owner->Window(), OutcomeBoundMs));
        InstallFileCopyDialog(owner);
        TFileCopyManager* manager = new TFileCopyManager();
        manager->SetExtensions(".jpg");
        manager->SourceRoot = "C:\\Pictures\\";
        manager->DestinationRoot = "E:\\share\\";
        manager->BeginUpdate();
        for (int i = 0; i < 20; ++i) {
            std::string name = "holiday photo " + std::to_string(i + 1) + ".jpg";
            WriteFile(DriveC() + "/Pictures/Summer/" + name, std::string(200000 + i, 'p'));
            manager->Add("C:\\Pictures\\Summer\\" + name, fcoCopy);
        }
        manager->GetForm().Show();
        manager->EndUpdate();
        TFileCopyWindow* window = static_cast<TFileCopyDialog*>(manager->GetForm().View())->Window();
        ASSERT_TRUE(X11WaitMapped(*backend, *window->Window(), OutcomeBoundMs));

        TSnapshot snapshot(*backend, *window);
        manager->OnFileStarted = TNotifyEvent::Bind(&snapshot, &TSnapshot::Started);
        bool done = WaitUntil([&] {
            PumpMessages();
            manager->GetForm().ProcessMessages();
            return !manager->HasPending() && !window->Visible();
        });
        ASSERT_TRUE(done);
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(
                FileExists(DriveE() + "/share/Summer/holiday photo " + std::to_string(i + 1) + ".jpg"));

        ASSERT_TRUE(snapshot.Taken);
        EXPECT_EQ(snapshot.Facts.FixedSize, "350x54");
        EXPECT_TRUE(snapshot.Facts.Decorated);
        EXPECT_TRUE(snapshot.Facts.OwnerMatches);
        EXPECT_NE(
            std::find(snapshot.Facts.States.begin(), snapshot.Facts.States.end(), "_NET_WM_STATE_ABOVE"),
            snapshot.Facts.States.end());
        EXPECT_EQ(snapshot.Facts.Bounds.left, (800 - 350) / 2);
        EXPECT_EQ(snapshot.Facts.Bounds.top, (600 - 54) / 2);
        EXPECT_NE(snapshot.Label.find("/20"), std::string::npos) << snapshot.Label;
        ASSERT_EQ(snapshot.Pixels.size(), 350u * 54u);
        EXPECT_EQ(snapshot.Pixels[size_t(52) * 350 + 2], TFileCopyWindow::PanelColor);
        std::string bmp = BmpOf(snapshot.Pixels, 350, 54);
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/FileCopyDialogX11.bmp",
                                            bmp.data(), bmp.size(), &error))
            << error;
        delete manager;
        UninstallFileCopyDialog();
        TObject::Free(owner);
    }
    SetBackend(nullptr);
}

}  // namespace
