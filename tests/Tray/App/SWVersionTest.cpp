// The software update offer: the version scanner, the offer's decision, the
// dialog in both modes on the headless backend, the mended "Now" that runs
// nothing, the postponed offer in the tray menu, and the release notes through
// a fake opener on PATH.

#include "Tray/App/SWVersion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/StringConstants.h"
#include "KivTest.h"
#include "Platform/Classes/Format.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Gdi/TextEngine.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Screenshot.h"
#include "Tray/App/SWVersionForm.h"
#include "Tray/App/TrayPopupMenu.h"

using namespace Platform::Windowing;
using KivTestSupport::WriteFile;
namespace fs = std::filesystem;

namespace {

std::string Versions(const std::string& latest0, const std::string& minimum0, const std::string& latest1,
                     const std::string& minimum1) {
    return latest0 + "\n" + minimum0 + "\nSetup\\KivPlayerSetup.exe\n/S\n" + latest1 + "\n" + minimum1 +
           "\nSetup\\KivPortSetup.exe\n/quiet\n";
}

TEST(ParseVersionTest, DigitRunsInOrderAtMostFourAndAnOverlongRunEnds) {
    struct TCase {
        const char* Text;
        TVersionNumbers Numbers;
    };
    const TCase cases[] = {
        {"2.1.0.0", {2, 1, 0, 0}},
        {"v2a1b3", {2, 1, 3, 0}},
        {"Version 10, build 7", {10, 7, 0, 0}},
        {"1.2.3.4.5.6", {1, 2, 3, 4}},
        {"1.999999999999999999999999999999.3", {1, 0, 0, 0}},  // a 30-digit run
        {"2147483647.1", {2147483647, 1, 0, 0}},
        {"2147483648.1", {0, 0, 0, 0}},
        {"007.08", {7, 8, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"no digits", {0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        TVersionNumbers numbers{9, 9, 9, 9};
        ParseVersion(c.Text, numbers);
        EXPECT_EQ(numbers, c.Numbers) << c.Text;
    }
}

class SWVersionTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        SetBackend(&m_Backend);
        Platform::Gdi::InstallTextEngine();
        Platform::ReloadDriveTable();
        TKivLinkMediaRegistry registry;
        ASSERT_TRUE(registry.WriteString(6, "E:\\zq-share\\"));
        m_Menu = new TTrayPopupMenu(nullptr);
        m_Menu->Add("E&xit");
        m_Update = new TSWUpdate(nullptr, m_Menu);
        m_Update->ReadInstalledVersion = [this](int kind, TVersionNumbers& version) {
            m_Asked.push_back(kind);
            const std::string& text = kind == 1 ? m_Installed1 : m_Installed0;
            if (text.empty())
                return false;
            ParseVersion(text, version);
            return true;
        };
        m_Update->StartProgram = [this](const std::vector<std::string>& argv) {
            m_Started.push_back(argv);
            return Platform::StartProcess(argv);
        };
        m_Update->MessageBox = [this](const std::string& text, TMessageBoxKind kind) {
            m_Boxes.push_back((kind == TMessageBoxKind::Information ? "info: " : "error: ") + text);
        };
        m_Update->Log = [this](const std::string& line) { m_Log.push_back(line); };
    }
    void TearDown() override {
        TObject::Free(m_Update);
        TObject::Free(m_Menu);
        SetBackend(nullptr);
        KivTest::TearDown();
    }
    int Check(const std::string& text) {
        TMemoryStream stream;
        stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        stream.SetPosition(0);
        return m_Update->CheckSoftwareVersions(stream);
    }
    // Answers every offer dialog with key after noting what it showed.
    void AnswerWith(uint16_t key) {
        m_Update->OnOfferShowing = [this, key](TSWVersionForm& form) {
            m_Shown.push_back(&form);
            m_Captions.push_back(form.Caption());
            m_Backend.KeyDown(*form.Window(), key);
        };
    }
    std::string ReadMeFolder() { return DriveE() + "/zq-share/Setup"; }
    // A fake xdg-open first on PATH: notes its argument and ends with code.
    void FakeOpener(int code) {
        const std::string bin = Root() + "/bin";
        fs::create_directories(bin);
        WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + Root() + "/opened'\nexit " +
                                         std::to_string(code) + "\n");
        ASSERT_EQ(chmod((bin + "/xdg-open").c_str(), 0755), 0);
        setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);
    }

    THeadlessBackend m_Backend;
    TTrayPopupMenu* m_Menu = nullptr;
    TSWUpdate* m_Update = nullptr;
    std::string m_Installed0;
    std::string m_Installed1;
    std::vector<int> m_Asked;
    std::vector<std::vector<std::string>> m_Started;
    std::vector<std::string> m_Boxes;
    std::vector<std::string> m_Log;
    std::vector<TSWVersionForm*> m_Shown;
    std::vector<std::string> m_Captions;
};

TEST_F(SWVersionTest, TheOfferFollowsTheMinimumFirstThenTheLatest) {
    struct TCase {
        const char* Installed0;
        const char* Installed1;
        std::string Text;
        int Result;
        std::vector<int> Asked;
    };
    const TCase cases[] = {
        // Below the minimum: mandatory, even when equal to the latest.
        {"3.0.0.0", "", Versions("3.0.0.0", "3.1.0.0", "1", "1"), 2, {1, 0}},
        {"2.1.0.0", "", Versions("2.2.0.0", "2.1.0.0", "1", "1"), 1, {1, 0}},
        {"2.2.0.0", "", Versions("2.2.0.0", "2.1.0.0", "1", "1"), 0, {1, 0}},
        {"2.3.0.0", "", Versions("2.2.0.0", "2.1.0.0", "1", "1"), 0, {1, 0}},
        {"2.1.9.9", "", Versions("2.2.a0", "v2x1", "1", "1"), 1, {1, 0}},
        // Product 1 is asked first, and its record counts.
        {"1.0.0.0", "1.4.2.6", Versions("9.0.0.0", "9.0.0.0", "1.4.2.7", "1.0.0.0"), 1, {1}},
        {"", "", Versions("9", "9", "9", "9"), 0, {1, 0}},
        // Not 8 lines, or oversized: no offer.
        {"1.0.0.0", "", "2.0\n2.0\nSetup\\a.exe\n\n2.0\n2.0\nSetup\\b.exe\n", 0, {1, 0}},
        {"1.0.0.0", "", Versions("2", "2", "2", "2") + "extra\n", 0, {1, 0}},
        {"1.0.0.0", "", Versions("2", "2", "2", "2" + std::string(5000, '0')), 0, {1, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text.substr(0, 60));
        m_Installed0 = c.Installed0;
        m_Installed1 = c.Installed1;
        m_Asked.clear();
        EXPECT_EQ(Check(c.Text), c.Result);
        EXPECT_EQ(m_Asked, c.Asked);
    }
    // The record kept is the product's own.
    m_Installed1 = "1.0.0.0";
    ASSERT_EQ(Check(Versions("5", "1", "1.4.2.7", "1.0.0.0")), 1);
    ASSERT_NE(m_Update->Stored(), nullptr);
    EXPECT_EQ(m_Update->Stored()->Product, 1);
    EXPECT_EQ(m_Update->Stored()->Latest, (TVersionNumbers{1, 4, 2, 7}));
    EXPECT_EQ(m_Update->Stored()->Setup, "Setup\\KivPortSetup.exe");
    EXPECT_EQ(m_Update->Stored()->Parameters, "/quiet");
}

TEST_F(SWVersionTest, TheDialogInBothModes) {
    m_Installed0 = "2.1.0.0";
    struct TLook {
        bool LaterVisible;
        int32_t ReadMeLeft;
        std::string Now;
        std::string Status;
    };
    std::vector<TLook> looks;
    m_Update->OnOfferShowing = [&](TSWVersionForm& form) {
        EXPECT_EQ(form.Caption(), "KivPlayer " + GetString(TTextId::SWUpdateCaption));
        EXPECT_EQ(form.Width(), TSWVersionForm::ClientWidth);
        EXPECT_EQ(form.Height(), TSWVersionForm::ClientHeight);
        EXPECT_TRUE(form.WindowStyles().TopMost);
        EXPECT_EQ(form.btnReadme()->Bounds.right - form.btnReadme()->Bounds.left, 75);
        EXPECT_EQ(form.StatusLabel1()->Caption,
                  Format(GetString(TTextId::SWUpdateDevice), {GetProductName(), GetProductName()}));
        looks.push_back(TLook{form.LaterButton()->Visible, form.btnReadme()->Bounds.left,
                              form.NowButton()->Caption, form.StatusLabel()->Caption});
        if (form.LaterButton()->Visible) {
            EXPECT_EQ(form.LaterButton()->Caption, GetString(TTextId::SWUpdateLater));
        }
        // Drawn headless and kept for a person to look at.
        form.Show();
        PumpMessages();
        const std::string name =
            looks.size() == 1 ? "SWVersionFormOptional.bmp" : "SWVersionFormMandatory.bmp";
        std::vector<uint32_t> pixels;
        for (int32_t y = 0; y < form.Height(); ++y)
            for (int32_t x = 0; x < form.Width(); ++x)
                pixels.push_back(THeadlessBackend::Pixel(*form.Window(), x, y));
        const std::string bmp = KivTestSupport::BmpOf(pixels, form.Width(), form.Height());
        int error = 0;
        EXPECT_TRUE(Platform::SafeWriteFile(Platform::ExecutableFolder() + "/" + name, bmp.data(), bmp.size(),
                                            &error));
        m_Backend.KeyDown(*form.Window(), VK_ESCAPE);
    };
    ASSERT_EQ(Check(Versions("2.2", "2.1", "1", "1")), 1);
    PumpMessages();
    ASSERT_EQ(Check(Versions("2.2", "2.2", "1", "1")), 2);
    PumpMessages();
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_TRUE(looks[0].LaterVisible);
    EXPECT_EQ(looks[0].ReadMeLeft, 214);
    EXPECT_EQ(looks[0].Now, GetString(TTextId::SWUpdateNow));
    EXPECT_EQ(looks[0].Status, Format(GetString(TTextId::SWUpdateOptional), {std::string("KivPlayer")}));
    EXPECT_FALSE(looks[1].LaterVisible);
    EXPECT_EQ(looks[1].ReadMeLeft, 119);
    EXPECT_EQ(looks[1].Now, GetString(TTextId::SWUpdateInstall));
    EXPECT_EQ(looks[1].Status, Format(GetString(TTextId::SWUpdateMandatory), {std::string("KivPlayer")}));

    // No offer, or a mode the dialog does not know: nothing is shown.
    ASSERT_EQ(Check(Versions("2.1", "2.1", "1", "1")), 0);
    m_Update->OfferUpdate(3);
    PumpMessages();
    EXPECT_EQ(looks.size(), 2u);
}

TEST_F(SWVersionTest, NowStartsNoProcessAndShowsWhereTheSetupLies) {
    m_Installed0 = "1.0.0.0";
    AnswerWith(VK_RETURN);  // the focus starts on Now
    ASSERT_EQ(Check(Versions("2.0", "1.5", "1", "1")), 2);
    PumpMessages();
    ASSERT_EQ(m_Shown.size(), 1u);
    EXPECT_TRUE(m_Started.empty());
    const std::string native = ReadMeFolder() + "/KivPlayerSetup.exe";
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_EQ(m_Boxes[0], "info: " + Format(GetString(TTextId::SWUpdateSetupAt), {native}));
    ASSERT_FALSE(m_Log.empty());
    EXPECT_EQ(m_Log[0],
              "Filename: E:\\zq-share\\Setup\\KivPlayerSetup.exe , commandline: /S , processedpath: " +
                  ReadMeFolder() + "/");
    EXPECT_FALSE(m_Menu->Items(0).Visible) << "a mandatory offer is not postponed";
}

TEST_F(SWVersionTest, APostponedOfferStaysInTheMenuUntilTheNextReplacesIt) {
    m_Installed0 = "1.0.0.0";
    ASSERT_EQ(m_Menu->Count(), 3);
    EXPECT_EQ(m_Menu->Items(0).Caption, GetString(TTextId::TrayMenuUpdateSoftware));
    EXPECT_TRUE(m_Menu->Items(1).IsSeparator());
    EXPECT_FALSE(m_Menu->Items(0).Visible);
    EXPECT_FALSE(m_Menu->Items(1).Visible);

    // Later (the Escape key answers the same: not now).
    m_Update->OnOfferShowing = [&](TSWVersionForm& form) {
        m_Backend.Click(*form.Window(), 119 + 30, 96 + 10);
    };
    ASSERT_EQ(Check(Versions("2.0", "1.0", "1", "1")), 1);
    PumpMessages();
    EXPECT_TRUE(m_Menu->Items(0).Visible);
    EXPECT_TRUE(m_Menu->Items(1).Visible);

    auto clickUpdateItem = [&] {
        m_Menu->Popup(500, 400);
        PumpMessages();
        const auto r = m_Menu->ItemRect(0);
        m_Backend.Click(*m_Menu->Window(), r.left + 5, r.top + 5);
        PumpMessages();
    };
    clickUpdateItem();
    ASSERT_EQ(m_Boxes.size(), 1u);
    EXPECT_NE(m_Boxes[0].find("KivPlayerSetup.exe"), std::string::npos);

    // A newer offer replaces the record the item starts.
    m_Update->OnOfferShowing = [&](TSWVersionForm& form) { m_Backend.KeyDown(*form.Window(), VK_ESCAPE); };
    ASSERT_EQ(Check("3.0\n1.0\nNew\\KivPlayerSetup3.exe\n\n1\n1\nx\n\n"), 1);
    PumpMessages();
    EXPECT_TRUE(m_Menu->Items(0).Visible);
    clickUpdateItem();
    ASSERT_EQ(m_Boxes.size(), 2u);
    EXPECT_NE(m_Boxes[1].find("New/KivPlayerSetup3.exe"), std::string::npos) << m_Boxes[1];
    EXPECT_TRUE(m_Started.empty());
}

TEST_F(SWVersionTest, AnOfferWhileTheDialogIsOpenIsIgnored) {
    m_Installed0 = "1.0.0.0";
    int dialogs = 0;
    m_Update->OnOfferShowing = [&](TSWVersionForm& form) {
        ++dialogs;
        // A second offer arrives while the first dialog's modal loop runs.
        TMemoryStream stream;
        const std::string text = Versions("2.0", "1.0", "1", "1");
        stream.WriteBuffer(text.data(), static_cast<int64_t>(text.size()));
        stream.SetPosition(0);
        m_Update->CheckSoftwareVersions(stream);
        // Its message is handled while this dialog is up.
        form.Show();
        PumpMessages();
        m_Backend.KeyDown(*form.Window(), VK_ESCAPE);
    };
    ASSERT_EQ(Check(Versions("2.0", "1.0", "1", "1")), 1);
    PumpMessages();
    PumpMessages();
    EXPECT_EQ(dialogs, 1);
}

TEST_F(SWVersionTest, ReadMeOpensOnlyARegularFileInsideTheSetupFolder) {
    const std::string pdf = ReadMeFolder() + "/KivPlayer_ReadMe.pdf";
    const std::string missing = "error: " + GetString(TTextId::SWReadMeMissing);
    m_Installed0 = "1.0.0.0";
    m_Update->OnOfferShowing = [&](TSWVersionForm& form) { m_Backend.KeyDown(*form.Window(), VK_ESCAPE); };
    ASSERT_EQ(Check(Versions("2.0", "1.0", "1", "1")), 1);
    PumpMessages();

    struct TCase {
        const char* What;
        int ExitCode;
        bool FilePresent;
        std::string Box;  // "" none
    };
    const TCase cases[] = {
        {"opened", 0, true, ""},
        {"no program for it", 3, true,
         "info: " + Format(GetString(TTextId::SWReadMeNoReader), {std::string(TSWUpdate::ReaderAddress)})},
        {"the opener failed", 4, true,
         "error: " + Format(GetString(TTextId::SWReadMeFailed), {std::string(TSWUpdate::ReaderAddress)})},
        {"no file", 0, false, missing},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        fs::remove(Root() + "/opened");
        fs::remove(pdf);
        if (c.FilePresent)
            WriteFile(pdf, "%PDF-1.4\n");
        FakeOpener(c.ExitCode);
        m_Boxes.clear();
        m_Started.clear();
        m_Update->ShowReadMe();
        EXPECT_EQ(m_Boxes, c.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Box});
        EXPECT_EQ(m_Started.size(), c.FilePresent ? 1u : 0u);
        if (c.FilePresent) {
            EXPECT_EQ(KivTestSupport::ReadFile(Root() + "/opened"), pdf);
        }
    }

    // A link in place of the file is not followed.
    fs::remove(pdf);
    WriteFile(Root() + "/elsewhere.pdf", "%PDF-1.4\n");
    fs::create_symlink(Root() + "/elsewhere.pdf", pdf);
    m_Boxes.clear();
    m_Started.clear();
    m_Update->ShowReadMe();
    EXPECT_TRUE(m_Started.empty());
    EXPECT_EQ(m_Boxes, std::vector<std::string>{missing});
}

TEST_F(SWVersionTest, ASetupPathThatClimbsOutIsRefused) {
    m_Installed0 = "1.0.0.0";
    m_Update->OnOfferShowing = [&](TSWVersionForm& form) { m_Backend.KeyDown(*form.Window(), VK_ESCAPE); };
    WriteFile(DriveE() + "/KivPlayer_ReadMe.pdf", "%PDF-1.4\n");
    WriteFile(ReadMeFolder() + "/KivPlayer_ReadMe.pdf", "%PDF-1.4\n");
    FakeOpener(0);
    for (const char* setup : {"..\\KivPlayerSetup.exe", "Setup\\..\\..\\KivPlayerSetup.exe",
                              "E:\\KivPlayerSetup.exe", "\\KivPlayerSetup.exe"}) {
        SCOPED_TRACE(setup);
        ASSERT_EQ(Check(std::string("2.0\n1.0\n") + setup + "\n\n1\n1\nx\n\n"), 1);
        PumpMessages();
        m_Boxes.clear();
        m_Update->ShowReadMe();
        EXPECT_EQ(m_Boxes, std::vector<std::string>{"error: " + GetString(TTextId::SWReadMeMissing)});
    }
    EXPECT_TRUE(m_Started.empty());
}

}  // namespace
