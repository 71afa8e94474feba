#include "KivMediaCommunication/KivLinkMedia.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "KivMediaCommunication/KivLinkMediaJobs.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Wait.h"

namespace {

class KivLinkMediaTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
    }
    static void Write(const std::string& name, const std::string& value) {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(KivLinkMediaKey, true));
        reg.WriteString(name, value);
    }
    static void WriteInt(const std::string& name, int32_t value) {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(KivLinkMediaKey, true));
        reg.WriteInteger(name, value);
    }
};

TEST_F(KivLinkMediaTest, DefaultsDescribeAPcWithANetworkedMusicCentre) {
    EXPECT_EQ(ProductType(), 2);
    EXPECT_EQ(ProductName(), "KivSound 5");
    EXPECT_EQ(GetProductName(), "KivSound 5");
    EXPECT_EQ(ProductFriendlyName(), "KivSound 5");
    EXPECT_EQ(GetKivLinkMediaDrive(), 'E');
    EXPECT_EQ(GetKivLinkMediaPath(), "E:\\zq-share\\");
    EXPECT_EQ(GetAbsoluteSharePath(), "E:\\zq-share");
    EXPECT_FALSE(IsKivLinkPcHardwarePresent());

    TKivLinkMediaRegistry settings;
    EXPECT_EQ(settings.ReadString(6), "E:\\zq-share\\");
    EXPECT_EQ(settings.ReadString(7), "Music");
    EXPECT_EQ(settings.ReadString(8), "Photo");
    EXPECT_EQ(settings.ReadString(9), "Video");
    EXPECT_EQ(settings.ReadString(18), "");
    EXPECT_FALSE(settings.ReadBool(22));
    int32_t value = 0;
    ASSERT_TRUE(settings.ReadValue(25, value));
    EXPECT_EQ(value, 250);
    std::string text = "x";
    EXPECT_FALSE(settings.ReadString(40, text));
    EXPECT_EQ(text, "");
    EXPECT_FALSE(settings.ReadValue(40, value));
    // Nothing was written by reading.
    Platform::TRegistry reg;
    EXPECT_FALSE(reg.KeyExists(KivLinkMediaKey));
}

TEST_F(KivLinkMediaTest, SettingsAreStoredUnderTheDeviceKey) {
    TKivLinkMediaRegistry settings;
    ASSERT_TRUE(settings.WriteString(18, "DK"));
    ASSERT_TRUE(settings.WriteString(8, "Pictures"));
    ASSERT_TRUE(settings.WriteString(22, "1"));
    ASSERT_TRUE(settings.WriteString(31, "free"));
    EXPECT_EQ(settings.ReadString(18), "DK");
    EXPECT_EQ(TKivLinkMediaRegistry().ReadString(8), "Pictures");
    EXPECT_TRUE(settings.ReadBool(22));
    EXPECT_EQ(settings.ReadString(31), "free");
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("\\software\\arvelon\\kivlinkmedia"));
    EXPECT_EQ(reg.ReadString("GuideLanguage"), "DK");
    EXPECT_EQ(reg.ReadString("PhotoFolder"), "Pictures");
    EXPECT_EQ(reg.ReadString("Setting31"), "free");

    WriteInt("KeyMessageMaxAge", 400);
    int32_t value = 0;
    ASSERT_TRUE(settings.ReadValue(25, value));
    EXPECT_EQ(value, 400);
    EXPECT_EQ(settings.ReadString(25), "400");

    // ValidateString records the default only when asked to.
    EXPECT_FALSE(settings.ValidateString(7, false));
    EXPECT_FALSE(reg.ValueExists("MusicFolder"));
    EXPECT_TRUE(settings.ValidateString(7, true));
    EXPECT_EQ(reg.ReadString("MusicFolder"), "Music");
    EXPECT_FALSE(settings.ValidateString(19, true));  // no default to record

    SetProductType(1);
    EXPECT_EQ(ProductType(), 1);
    UpdateProductNameString("KivMedia 1");
    EXPECT_EQ(GetProductName(), "KivMedia 1");
    Write("ProductFriendlyName", "Living room");
    EXPECT_EQ(ProductFriendlyName(), "Living room");
    EXPECT_EQ(ProductFriendlyName("kivmedia 1"), "Living room");
    EXPECT_EQ(ProductFriendlyName("KivMaster 5"), "KivMaster 5");
}

TEST_F(KivLinkMediaTest, TheShareIsReachableOnlyWhenItsRootFolderIsThere) {
    EXPECT_FALSE(IsKivLinkMediaDriveAvaliable());  // E: exists, E:\zq-share not yet
    std::filesystem::create_directories(DriveE() + "/zq-share");
    EXPECT_TRUE(IsKivLinkMediaDriveAvaliable());
    EXPECT_EQ(IdentifiyProductConnected(0), 1);  // the configured KivSound 5
    EXPECT_TRUE(KivSound5Connected());
    EXPECT_FALSE(UpgradedKivFilesFound('E'));
    WriteInt("UpgradedFiles", 1);
    WriteInt("ConnectedProduct", 3);
    EXPECT_TRUE(UpgradedKivFilesFound('E'));
    EXPECT_EQ(IdentifiyProductConnected('E'), 3);

    SetProductType(0);  // a plain PC does no device work
    EXPECT_FALSE(IsKivLinkMediaDriveAvaliable());
    EXPECT_EQ(IdentifiyProductConnected(0), 0);
    EXPECT_FALSE(KivSound5Connected());
    SetProductType(2);

    std::filesystem::remove_all(DriveE());
    EXPECT_FALSE(IsKivLinkMediaDriveAvaliable());
    // A share root on another drive names that drive.
    TKivLinkMediaRegistry().WriteString(6, "c:\\centre");
    EXPECT_EQ(GetKivLinkMediaDrive(), 'C');
    EXPECT_EQ(GetKivLinkMediaPath(), "c:\\centre\\");
    std::filesystem::create_directories(DriveC() + "/centre");
    EXPECT_TRUE(IsKivLinkMediaDriveAvaliable());
}

TEST_F(KivLinkMediaTest, DriveSettingsComeFromTheRegistryWithoutKivDrives) {
    unsetenv("KIV_DRIVES");
    std::string share = Root() + "/centre-share";
    Write("Drives", "E=" + share);
    LoadKivDriveSettings();
    Platform::TDriveEntry e;
    ASSERT_TRUE(Platform::FindDrive('E', e));
    EXPECT_EQ(e.Folder, share);
    EXPECT_EQ(e.Kind, Platform::dkMediaDrive);
    std::filesystem::create_directories(share + "/zq-share");
    EXPECT_TRUE(IsKivLinkMediaDriveAvaliable());

    // A malformed setting is refused whole and said so, naming the entry.
    std::vector<std::string> lines;
    TDebugSink previous = SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    Write("Drives", "Z=" + Root() + ";E:=" + share);
    LoadKivDriveSettings();
    SetDebugSink(previous);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("'E:=" + share + "'"), std::string::npos) << lines[0];
    EXPECT_FALSE(Platform::FindDrive('Z', e) && e.Folder == Root());
    ASSERT_TRUE(Platform::FindDrive('E', e));
    EXPECT_NE(e.Folder, share);
    Platform::SetDriveSettings("");
}

TEST_F(KivLinkMediaTest, SoftwareVersions) {
    Write("SoftwareVersion1", "5.2.10.3117");
    Write("SoftwareVersion0", "5.2");
    Write("SoftwareVersion3", "1.2.3.x");
    TKivLinkMediaRegistry settings;
    int32_t major = -1, minor = -1, release = -1, build = -1;
    ASSERT_TRUE(settings.ReadSoftwareVersion(1, major, minor, release, build));
    EXPECT_EQ(major, 5);
    EXPECT_EQ(minor, 2);
    EXPECT_EQ(release, 10);
    EXPECT_EQ(build, 3117);
    EXPECT_FALSE(settings.ReadSoftwareVersion(0, major, minor, release, build));
    EXPECT_FALSE(settings.ReadSoftwareVersion(2, major, minor, release, build));
    EXPECT_FALSE(settings.ReadSoftwareVersion(3, major, minor, release, build));
    EXPECT_EQ(major, 5);  // untouched by failures
}

TEST_F(KivLinkMediaTest, ConstantsAndTheSpecialFavouritesFile) {
    const TGUID guids[] = {CP_RED_GUID, CP_GREEN_GUID, CP_YELLOW_GUID, CP_BLUE_GUID};
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) EXPECT_FALSE(guids[i] == guids[j]);
    EXPECT_EQ(GUIDToString(CP_RED_GUID), "{56646DFC-F381-474C-ADA2-62AE7A730027}");
    EXPECT_EQ(StringToGUID(GUIDToString(CP_BLUE_GUID)), CP_BLUE_GUID);
    TGUID parsed;
    for (const char* bad :
         {"", "{56646DFC-F381-474C-ADA2-62AE7A73002}", "56646DFC-F381-474C-ADA2-62AE7A730027",
          "{56646DFC-F381-474C-ADA262AE7A730027}", "{56646DFC-F381-474C-ADA2-62AE7A73002G}"})
        EXPECT_FALSE(TryStringToGUID(bad, parsed)) << bad;
    EXPECT_THROW(StringToGUID("nonsense"), EConvertError);
    uint8_t bytes[16];
    GUIDToBytes(CP_RED_GUID, bytes);
    EXPECT_EQ(bytes[0], 0xFC);  // the first field is stored little-endian
    EXPECT_EQ(BytesToGUID(bytes), CP_RED_GUID);
    TGUID a = CreateGUID(), b = CreateGUID();
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.D3 >> 12, 4);  // a random GUID
    EXPECT_STREQ(ProductNameArray[0], "KivMaster 5");
    EXPECT_STREQ(ProductNameArray[1], "KivSound 5");
    EXPECT_STREQ(ProductNameArray[3], "KivMedia 1");

    auto empty = ReadKivSpecialFavFile();
    EXPECT_EQ(empty->Count(), 0);
    TStringList lines;
    lines.Add("Enabled=0");
    lines.Add("Limit=12");
    EXPECT_FALSE(WriteKivSpecialFavFile(lines));  // no share root folder yet
    std::filesystem::create_directories(DriveE() + "/zq-share");
    ASSERT_TRUE(WriteKivSpecialFavFile(lines));
    auto read = ReadKivSpecialFavFile();
    EXPECT_EQ(read->GetValue("Limit"), "12");
    EXPECT_EQ(read->GetValue("Enabled"), "0");
}

}  // namespace

// --- jobs ---------------------------------------------------------------------------------

namespace {

class TRecordingJob : public TKivJobDispatch {
public:
    void Run(TKivCustomJobControl& control, int64_t param, void* data) override {
        RunThread = std::this_thread::get_id();
        if (param == 1) {
            // Runs until cancelled (bounded so a fault cannot hang the test).
            Started = true;
            for (int i = 0; i < 2000 && !control.Canceled(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        *static_cast<int*>(data) += 1;
    }
    void Finished(TKivCustomJobControl&, int64_t param, void*, bool canceled) override {
        FinishedThread = std::this_thread::get_id();
        LastParam = param;
        LastCanceled = canceled;
        ++FinishedCount;
    }
    std::thread::id RunThread, FinishedThread;
    std::atomic<bool> Started{false};
    int64_t LastParam = -1;
    bool LastCanceled = false;
    int FinishedCount = 0;
};

TEST_F(KivLinkMediaTest, JobsRunOnTheWorkerAndFinishOnTheOwnersThread) {
    TRecordingJob job;
    TKivCustomJobControl control(nullptr, job);
    int counter = 0;
    ASSERT_TRUE(control.Execute(7, &counter));
    EXPECT_TRUE(control.Busy());
    ASSERT_TRUE(control.Wait(10000));
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(job.FinishedCount, 1);
    EXPECT_EQ(job.LastParam, 7);
    EXPECT_FALSE(job.LastCanceled);
    EXPECT_NE(job.RunThread, std::this_thread::get_id());
    EXPECT_EQ(job.FinishedThread, std::this_thread::get_id());

    // The result also arrives through the owner's message loop.
    ASSERT_TRUE(control.Execute(8, &counter));
    KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return job.FinishedCount >= 2;
    });
    EXPECT_EQ(job.FinishedCount, 2);
    EXPECT_EQ(job.LastParam, 8);
    EXPECT_FALSE(control.Busy());
    Platform::ProcessMessages();  // a late notice delivers nothing twice
    EXPECT_EQ(job.FinishedCount, 2);
}

TEST_F(KivLinkMediaTest, ACancelledJobStopsAndSaysSo) {
    TRecordingJob job;
    TKivCustomJobControl control(nullptr, job);
    int counter = 0;
    ASSERT_TRUE(control.Execute(1, &counter));
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return job.Started.load(); }));
    EXPECT_FALSE(control.Execute(2, &counter));  // one job at a time
    EXPECT_FALSE(control.Wait(20));
    control.Cancel();
    ASSERT_TRUE(control.Wait(10000));
    EXPECT_TRUE(job.LastCanceled);
    EXPECT_EQ(counter, 1);
    ASSERT_TRUE(control.Execute(3, &counter));
    ASSERT_TRUE(control.Wait(10000));
    EXPECT_FALSE(job.LastCanceled);
}

TEST_F(KivLinkMediaTest, FreeingTheControlEndsARunningJob) {
    TRecordingJob job;
    int counter = 0;
    {
        TKivCustomJobControl control(nullptr, job);
        ASSERT_TRUE(control.Execute(1, &counter));
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return job.Started.load(); }));
    }
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(job.FinishedCount, 0);  // nobody is left to hear it
}

}  // namespace
