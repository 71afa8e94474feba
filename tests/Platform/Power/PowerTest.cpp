// The power status record, the folder of power supplies, the service without
// any bus, the headless fake and the raised priority.

#include <sys/resource.h>

#include "Platform/Power/FakePowerService.h"
#include "Platform/System/Process.h"
#include "PowerTestSupport.h"

using namespace Platform;

namespace {

TSystemPowerStatus Status(uint8_t ac, uint8_t flag) {
    TSystemPowerStatus status;
    status.ACLineStatus = ac;
    status.BatteryFlag = flag;
    return status;
}

TEST(PowerClassTest, FollowsTheMainsAndBatteryTable) {
    struct TCase {
        uint8_t Ac;
        uint8_t Flag;
        int Class;
    } cases[] = {
        {0, 128, 0}, {0, 255, 0}, {0, 0, 2},     {0, 9, 2},   {1, 128, 1}, {1, 255, 1},
        {1, 1, 3},   {1, 8, 3},   {255, 128, 0}, {255, 1, 0}, {2, 4, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PowerClass(Status(c.Ac, c.Flag)), c.Class) << int(c.Ac) << " " << int(c.Flag);
}

class PowerSupplyFolderTest : public KivTest {
protected:
    std::string Folder() const { return Root() + "/power_supply"; }
    void Supply(const std::string& name, const std::vector<std::pair<std::string, std::string>>& attributes) {
        for (const auto& [attribute, value] : attributes)
            KivTestSupport::WriteFile(Folder() + "/" + name + "/" + attribute, value + "\n");
    }
};

TEST_F(PowerSupplyFolderTest, ReadsMainsAndBatteries) {
    struct TCase {
        const char* Name;
        std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> Supplies;
        bool Readable;
        uint8_t Ac;
        uint8_t Flag;
        uint8_t Percent;
    } cases[] = {
        {"mains online, no battery", {{"AC", {{"type", "Mains"}, {"online", "1"}}}}, true, 1, 128, 255},
        {"mains online, battery charging",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}},
          {"BAT0", {{"type", "Battery"}, {"present", "1"}, {"capacity", "70"}, {"status", "Charging"}}}},
         true,
         1,
         BATTERY_FLAG_HIGH | BATTERY_FLAG_CHARGING,
         70},
        {"mains offline, battery low",
         {{"AC", {{"type", "Mains"}, {"online", "0"}}},
          {"BAT0", {{"type", "Battery"}, {"capacity", "20"}, {"status", "Discharging"}}}},
         true,
         0,
         BATTERY_FLAG_LOW,
         20},
        {"battery slot empty",
         {{"AC", {{"type", "Mains"}, {"online", "1"}}}, {"BAT0", {{"type", "Battery"}, {"present", "0"}}}},
         true,
         1,
         128,
         255},
        {"only a mouse's battery",
         {{"hid-mouse", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "50"}}}},
         false,
         0,
         0,
         0},
        {"battery without mains entry",
         {{"BAT1", {{"type", "Battery"}, {"capacity", "4"}, {"status", "Discharging"}}}},
         true,
         0,
         BATTERY_FLAG_CRITICAL,
         4},
        {"nothing listed", {}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        KivTestSupport::RemoveTree(Folder());
        KivTestSupport::WriteFile(Folder() + "/.keep", "");
        for (const auto& [name, attributes] : c.Supplies) Supply(name, attributes);
        TSystemPowerStatus status = Status(7, 7);
        ASSERT_EQ(ReadPowerSupplyFolder(Folder(), status), c.Readable);
        if (!c.Readable) {
            EXPECT_EQ(status, Status(7, 7));  // untouched
            continue;
        }
        EXPECT_EQ(status.ACLineStatus, c.Ac);
        EXPECT_EQ(status.BatteryFlag, c.Flag);
        EXPECT_EQ(status.BatteryLifePercent, c.Percent);
    }
}

TEST_F(PowerSupplyFolderTest, WithoutAnyBusTheServiceAnswersFromTheFolderOrNotAtAll) {
    TPowerOptions options;
    options.SystemBusAddress = "unix:path=" + Root() + "/no-such-bus";
    options.SessionBusAddress = options.SystemBusAddress;
    options.PowerSupplyFolder = Folder();
    std::vector<std::string> log;
    options.Log = [&](const std::string& line) { log.push_back(line); };
    unsetenv("DISPLAY");
    auto service = CreatePowerService(options);

    TSystemPowerStatus status;
    EXPECT_FALSE(service->GetSystemPowerStatus(status));
    EXPECT_FALSE(service->SetSuspendBlock(TSuspendBlock::Block));
    EXPECT_TRUE(service->SetSuspendBlock(TSuspendBlock::Allow));
    EXPECT_FALSE(service->Hibernate());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Hibernate refused"), std::string::npos);
    EXPECT_FALSE(service->SetScreenSaverHold(TScreenSaverHold::HoldOff));

    // The kernel's folder, once it lists mains, is read instead.
    Supply("AC", {{"type", "Mains"}, {"online", "1"}});
    ASSERT_TRUE(service->GetSystemPowerStatus(status));
    EXPECT_EQ(PowerClass(status), 1);
}

TEST(FakePowerServiceTest, TestsSteerStatusAndNoticesAndReadTheRequests) {
    TFakePowerService fake;
    TRecordingWindow window;
    TSystemPowerStatus status;
    EXPECT_FALSE(fake.GetSystemPowerStatus(status));
    EXPECT_FALSE(fake.FireStatusChange());  // nobody to tell yet

    fake.SetNotifyWindow(window.Handle());
    fake.SetStatus(Status(1, 1));
    ASSERT_TRUE(fake.GetSystemPowerStatus(status));
    EXPECT_EQ(PowerClass(status), 3);
    EXPECT_TRUE(fake.FireStatusChange());
    EXPECT_TRUE(fake.FireSessionEnd());
    ProcessMessages();
    EXPECT_EQ(window.Count(WM_POWERBROADCAST, PBT_APMPOWERSTATUSCHANGE), 1);
    EXPECT_EQ(window.Count(WM_QUERYENDSESSION), 1);

    fake.SetSuspendBlock(TSuspendBlock::Block);
    fake.SetScreenSaverHold(TScreenSaverHold::HoldOff);
    EXPECT_TRUE(fake.SuspendBlocked());
    EXPECT_TRUE(fake.ScreenSaverHeld());
    EXPECT_TRUE(fake.Hibernate());
    fake.RefuseHibernate();
    EXPECT_FALSE(fake.Hibernate());
    EXPECT_EQ(fake.HibernateRequests(), 2);
}

TEST(PowerServiceTest, TheInstalledServiceIsTheOneAnswered) {
    auto fake = std::make_unique<TFakePowerService>();
    TFakePowerService* installed = fake.get();
    SetPowerService(std::move(fake));
    EXPECT_EQ(&PowerService(), installed);
    SetPowerService(nullptr);
}

TEST(RaisedPriorityTest, RestoresBothPrioritiesWhetherOrNotTheRaiseWasAllowed) {
    int thread = CurrentThreadId();
    int before = getpriority(PRIO_PROCESS, static_cast<id_t>(thread));
    {
        TRaisedPriority raised;
        // Raised where the rights allow it, unchanged where they do not.
        EXPECT_LE(getpriority(PRIO_PROCESS, static_cast<id_t>(thread)), before);
    }
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(thread)), before);
    EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentProcessId())), before);
}

}  // namespace
