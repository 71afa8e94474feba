// The source list's model: the stored arrangement, the options that add and
// remove sources, the keys' looks, the arrows and activation on the bus.

#include <algorithm>

#include "SourcesFixture.h"

#include "KivMediaCommunication/KivException.h"
#include "Platform/System/DesktopHandlers.h"
#include "Player/Nodes/IpcSourceControl.h"

namespace {

using TBytes = std::vector<uint8_t>;
const char* const LinkName = "SourceConfigKivLinkPC";

}  // namespace

// What LoadConfig makes of a stored arrangement (with LinkAudio on: the
// sources 2, 3, 5, 8, 16, 17, 19 and 20 exist, 6 does not without a "VoRu"
// program), and what it writes back from a ".old" one.
TEST_F(SourcesTest, LoadConfigPlacesEachSourceOnce) {
    StartSystem(1);
    MakeSources();
    EXPECT_EQ(m_Sources->FindByCode(6), nullptr);
    ASSERT_NE(m_Sources->FindByCode(16), nullptr);
    struct TCase {
        const char* Name;
        TBytes Old;    // empty: no ".old" value
        TBytes Value;  // empty: none
        std::vector<int> Arrangement;
        std::vector<int> Written;  // the value afterwards (empty: none)
    };
    const TCase cases[] = {
        {"a code twice shows once",
         {},
         {2, 2, 3, 0, 0, 0, 0, 0, 0, 17, 3, 0, 0, 0, 0, 0},
         {2, 17, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {2, 2, 3, 0, 0, 0, 0, 0, 0, 17, 3, 0, 0, 0, 0, 0}},
        {"alternates of empty slots move up",
         {},
         {0, 17, 0, 0, 0, 0, 0, 0, 20, 3, 0, 0, 0, 0, 0, 19},
         {20, 17, 0, 0, 0, 0, 0, 19, 0, 3, 0, 0, 0, 0, 0, 0},
         {0, 17, 0, 0, 0, 0, 0, 0, 20, 3, 0, 0, 0, 0, 0, 19}},
        {"codes without a source become 0",
         {},
         {6, 7, 99, 21, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {6, 7, 99, 21, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"no value: the defaults of the kind",
         {},
         {},
         {17, 0, 20, 19, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0},
         {}},
        {".old gains 20 and 19 at its first empty places",
         {17, 2, 3, 5, 16, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {},
         {17, 2, 3, 5, 16, 8, 20, 19, 0, 0, 0, 0, 0, 0, 0, 0},
         {17, 2, 3, 5, 16, 8, 20, 19, 0, 0, 0, 0, 0, 0, 0, 0}},
        {".old with only bytes 14 and 15 left",
         {2, 3, 5, 16, 17, 8, 2, 3, 5, 16, 17, 8, 2, 3, 0, 0},
         {},
         {2, 3, 5, 16, 17, 8, 20, 19, 0, 0, 0, 0, 0, 0, 0, 0},
         {2, 3, 5, 16, 17, 8, 2, 3, 5, 16, 17, 8, 2, 3, 20, 19}},
        {".old without an empty place",
         {2, 3, 5, 16, 17, 8, 2, 3, 5, 16, 17, 8, 2, 3, 5, 16},
         {},
         {2, 3, 5, 16, 17, 8, 20, 19, 0, 0, 0, 0, 0, 0, 0, 0},
         {2, 3, 5, 16, 17, 8, 2, 3, 5, 16, 17, 8, 2, 3, 20, 19}},
        {".old with places 3 and 14 empty",
         {2, 3, 5, 0, 17, 8, 2, 3, 5, 16, 17, 8, 2, 3, 0, 16},
         {},
         {2, 3, 5, 20, 17, 8, 19, 0, 0, 16, 0, 0, 0, 0, 0, 0},
         {2, 3, 5, 20, 17, 8, 2, 3, 5, 16, 17, 8, 2, 3, 19, 16}},
        {".old missing only 20, full up to 14",
         {2, 3, 5, 16, 17, 8, 19, 3, 5, 16, 17, 8, 2, 3, 5, 0},
         {},
         {2, 3, 5, 16, 17, 8, 19, 20, 0, 0, 0, 0, 0, 0, 0, 0},
         {2, 3, 5, 16, 17, 8, 19, 3, 5, 16, 17, 8, 2, 3, 5, 20}},
        {".old holding both stays as it is",
         {20, 19, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
         {17, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {20, 19, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0},
         {20, 19, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        DeletePlayerValue(LinkName);
        if (!c.Value.empty())
            Store(LinkName, c.Value);
        if (!c.Old.empty())
            Store(std::string(LinkName) + ".old", c.Old);
        m_Sources->LoadConfig();
        EXPECT_EQ(Arrangement(), c.Arrangement);
        EXPECT_EQ(Stored(LinkName), c.Written);
        EXPECT_TRUE(Stored(std::string(LinkName) + ".old").empty());
    }
    // SaveConfig writes what LoadConfig placed.
    m_Sources->SaveConfig(0);
    EXPECT_EQ(Stored("SourceConfig"), Arrangement());
}

// The options add and remove sources: link audio off takes 2, 3, 5 and 16
// out (their alternates move up); a kind change between 0 and not 0 saves
// under the old kind and loads the new; within the same class a change
// reloads only within 5000 ms of the previous options; the first options
// post the start message once.
TEST_F(SourcesTest, OptionsAddAndRemoveSources) {
    Platform::TScopedFakeClock clock;
    StartSystem(1);
    Store(LinkName, {2, 17, 3, 0, 0, 8, 0, 0, 20, 0, 19, 0, 0, 0, 0, 0});
    MakeSources();
    EXPECT_EQ(m_Panel.Calls, (std::vector<std::string>{"Start"}));
    EXPECT_EQ(Arrangement(), (std::vector<int>{2, 17, 3, 0, 0, 8, 0, 0, 20, 0, 19, 0, 0, 0, 0, 0}));

    // Kind 1 -> 3 within 5000 ms: the new sources come and the stored value
    // is loaded again.
    Store(LinkName, {1, 17, 4, 0, 0, 8, 0, 0, 20, 0, 19, 0, 0, 0, 0, 0});
    clock->Advance(4999);
    m_Panel.Calls.clear();
    SetOptions(1, 1, 0, 0);
    ASSERT_NE(m_Sources->FindByCode(12), nullptr);
    EXPECT_EQ(Arrangement(), (std::vector<int>{1, 17, 4, 0, 0, 8, 0, 0, 20, 0, 19, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_Panel.Calls, (std::vector<std::string>{"Page 0", "Page 2"}));

    // Kind 3 -> 1 later: the link video sources go, nothing is reloaded.
    Store(LinkName, {2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    clock->Advance(5000);
    SetOptions(1, 0, 0, 0);
    EXPECT_EQ(m_Sources->FindByCode(1), nullptr);
    EXPECT_EQ(Arrangement(), (std::vector<int>{20, 17, 19, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    // Options that change nothing change nothing.
    m_Panel.Calls.clear();
    clock->Advance(10);
    SetOptions(1, 0, 0, 0);
    EXPECT_TRUE(m_Panel.Calls.empty());

    // Link audio off (kind 1 -> 0): 2, 3, 5, 16 go, their alternates move up;
    // the arrangement is saved under kind 1 and kind 0's is loaded.
    m_Sources->LoadConfig();
    Store(LinkName, {2, 17, 3, 0, 0, 8, 0, 0, 20, 0, 19, 0, 0, 0, 0, 0});
    m_Sources->LoadConfig();
    Store("SourceConfig", {19, 20, 17, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0});
    clock->Advance(60000);
    m_Panel.Calls.clear();
    SetOptions(0, 0, 0, 0);
    for (int code : {2, 3, 5, 16})
        EXPECT_EQ(m_Sources->FindByCode(static_cast<uint8_t>(code)), nullptr) << code;
    EXPECT_EQ(Stored(LinkName), (std::vector<int>{20, 17, 19, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Arrangement(), (std::vector<int>{19, 20, 17, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(m_Panel.Calls, (std::vector<std::string>{"Page 0", "Page 2"}));
}

// The refresh's looks: PHOTO beside a music source keeps the other one lit
// and dimmed, unless the user closed it; a node that is not attached is
// unlit.
TEST(SourcesLookTest, PreviousSourcesBesidePhotoAreDimmed) {
    struct TCase {
        const char* Name;
        TSourceLookState State;
        TSourceLook Look;
    };
    // Code, Attached, Active, Previous, LastClosed, ActiveCode, PreviousCode.
    const TCase cases[] = {
        {"music previous, PHOTO active", {17, true, false, true, false, 20, 17}, {true, 35}},
        {"music previous, closed by the user", {17, true, false, true, true, 20, 17}, {false, 0}},
        {"music previous, another active", {17, true, false, true, false, 19, 17}, {false, 0}},
        {"music not attached", {17, false, false, true, false, 20, 17}, {false, 0}},
        {"music active", {17, true, true, false, false, 17, 20}, {true, 0}},
        {"PHOTO previous", {20, true, false, true, false, 17, 20}, {true, 35}},
        {"PHOTO previous, closed by the user", {20, true, false, true, true, 17, 20}, {false, 0}},
        {"PHOTO between two music sources", {20, true, false, false, false, 17, 19}, {true, 35}},
        {"PHOTO after music and video", {20, true, false, false, false, 17, 21}, {false, 0}},
        {"PHOTO active", {20, true, true, false, false, 20, 17}, {true, 0}},
        {"PHOTO not attached", {20, false, false, true, false, 17, 20}, {false, 0}},
        {"link CD previous, PHOTO active", {2, false, false, true, false, 20, 2}, {true, 35}},
        {"link CD previous, closed by the user", {2, false, false, true, true, 20, 2}, {false, 0}},
        {"link CD previous, radio active", {2, false, false, true, false, 3, 2}, {false, 0}},
        {"link CD active", {2, false, true, false, false, 2, 0}, {true, 0}},
        {"video previous, PHOTO active", {21, true, false, true, false, 20, 21}, {false, 0}},
        {"TV active", {7, false, true, false, false, 7, 0}, {true, 0}},
    };
    EXPECT_THROW(SourceRow(22), EKivException);
    EXPECT_THROW(SourceRow(0), EKivException);
    for (const TCase& c : cases) {
        TSourceLook look = TSources::LookOf(c.State);
        EXPECT_EQ(look.Lit, c.Look.Lit) << c.Name;
        EXPECT_EQ(look.Dim, c.Look.Dim) << c.Name;
    }
}

// A focus change to a source makes it active and shows its name; a focus
// event for the source that is already active deactivates it.
TEST_F(SourcesTest, AFocusEventForTheActiveSourceDeactivatesIt) {
    StartSystem(0);
    MakeSources();
    TIpcSystem photo(nullptr);  // any node will do as the photo program's
    photo.GetClient()->SetClientName("VaZozur");
    photo.GetClient()->SetClientTypes("Source;PcSource");
    photo.SetIpc(m_Ipc.get());
    ASSERT_TRUE(Pump([&] { return m_Sources->GetActiveSource() != nullptr; }));
    TSource* source = m_Sources->GetActiveSource();
    EXPECT_EQ(source->Code, 20);
    EXPECT_EQ(m_Panel.Display, "Photo");
    EXPECT_TRUE(source->GetActive());
    EXPECT_TRUE(source->GetFocused());

    m_Sources->FocusChanged(nullptr);
    EXPECT_EQ(m_Sources->GetActiveSource(), nullptr);
    EXPECT_EQ(m_Sources->GetPreviousSource(), source);
    EXPECT_FALSE(source->GetActive());
    EXPECT_EQ(m_Panel.Display, "");
    photo.SetIpc(nullptr);
}

// The arrows swap a slot's source with its partner and turn the item; a
// source without a partner shows no arrows.
TEST_F(SourcesTest, ArrowsSwapPartners) {
    StartSystem(1);
    Store(LinkName, {2, 17, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0});
    MakeSources();
    TSource* cd = m_Sources->FindByCode(2);
    TSource* radio = m_Sources->FindByCode(3);
    TSource* music = m_Sources->FindByCode(17);
    EXPECT_TRUE(cd->GetKey()->GetArrows());
    EXPECT_TRUE(radio->GetKey()->GetArrows());
    EXPECT_FALSE(music->GetKey()->GetArrows());
    EXPECT_TRUE(m_Sources->IsFree(m_Sources->FindByCode(20)));
    cd->GetKey()->OnRightClick(cd->GetKey());
    EXPECT_EQ(m_Sources->GetSlots()[0], radio);
    EXPECT_EQ(m_Sources->GetAlternates()[0], cd);
    EXPECT_EQ(m_Panel.Calls.back(), "Turn 1");
    radio->GetPaletteItem()->OnLeftClick(radio->GetPaletteItem());
    EXPECT_EQ(m_Sources->GetSlots()[0], cd);
    EXPECT_EQ(m_Panel.Calls.back(), "Turn -1");
    music->GetKey()->OnRightClick(music->GetKey());
    EXPECT_EQ(m_Panel.Calls.back(), "Turn -1");
    EXPECT_EQ(m_Sources->GetSlots()[1], music);
}

// Without a "System" to start, KivPlayer runs its own: the mute keys lose
// their arrows, its options bring the PC sources (not the PC key 8), and the
// stored hidden source name is emptied.
TEST_F(SourcesTest, WithoutSystemTheLocalOneAnswers) {
    ASSERT_TRUE(WritePlayerString("HiddenSourceName", "Photo"));
    MakeSources();
    ASSERT_NE(m_Sources->GetLocalSystem(), nullptr);
    EXPECT_EQ(ReadPlayerString("HiddenSourceName"), "");
    EXPECT_EQ(m_Panel.Calls.front(), "HideMuteArrows");
    ASSERT_TRUE(Pump([&] { return m_Sources->FindByCode(17) != nullptr; }));
    EXPECT_NE(m_Sources->FindByCode(20), nullptr);
    EXPECT_EQ(m_Sources->FindByCode(8), nullptr);
    EXPECT_EQ(m_Sources->FindByCode(2), nullptr);
    EXPECT_EQ(std::count(m_Panel.Calls.begin(), m_Panel.Calls.end(), "Start"), 1);
}

// The volume keys go to "System" and show the volume; the headphone key is
// dropped while a configuration program runs.
TEST_F(SourcesTest, VolumeKeysGoToSystem) {
    StartSystem(0);
    MakeSources();
    struct TCounts : TObject {
        void Up(TObject*, int32_t, int32_t) { ++VolumeUp; }
        void Headphone(TObject*, int32_t, int32_t) { ++MuteHeadphone; }
        int VolumeUp = 0;
        int MuteHeadphone = 0;
    } counts;
    m_System->OnVolumeUp = TSystemSoundKeyEvent::Bind(&counts, &TCounts::Up);
    m_System->OnMuteHeadphone = TSystemSoundKeyEvent::Bind(&counts, &TCounts::Headphone);
    m_Sources->VolumeUp();
    m_Sources->ConfigOpened(nullptr);
    EXPECT_TRUE(m_Panel.Keys[TSourcesKey::Config]);
    m_Sources->MuteHeadphone();
    m_Sources->ConfigClosed(nullptr);
    m_Sources->MuteHeadphone();
    ASSERT_TRUE(Pump([&] { return counts.VolumeUp == 1 && counts.MuteHeadphone == 1; }));
    EXPECT_EQ(m_Panel.Calls.back(), "ShowVolume");
    EXPECT_FALSE(m_Panel.Keys[TSourcesKey::Config]);
    m_System->OnVolumeUp = nullptr;
    m_System->OnMuteHeadphone = nullptr;
}

// With a "VoRu" program the PC CD source exists and its program is the
// desktop's CD handler until the source list goes.
TEST_F(SourcesTest, ThePcCdSourceRegistersTheAutoplayHandler) {
    KivTestSupport::WriteFile(Root() + "/config/mimeapps.list",
                              "[Default Applications]\nx-content/audio-cdda=old.desktop\n");
    ASSERT_TRUE(m_Ipc->RegisterClients("VoRu", KIV_AUTOPLAY_PEER));
    StartSystem(0);
    MakeSources();
    ASSERT_NE(m_Sources->FindByCode(6), nullptr);
    std::string exec;
    ASSERT_TRUE(Platform::ReadDesktopExec("kivplayer-audiocd.desktop", exec));
    EXPECT_EQ(Platform::CommandProgram(exec), KIV_AUTOPLAY_PEER);
    m_Sources.reset();
    EXPECT_EQ(KivTestSupport::ReadFile(Root() + "/config/mimeapps.list"),
              "[Default Applications]\nx-content/audio-cdda=old.desktop\n");
}
