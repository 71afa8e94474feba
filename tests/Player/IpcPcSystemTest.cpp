// KivPlayer's own "System" node on a scripted master volume (the null
// backend), in this process: its loop carries the bus's messages and the
// mixer's change events alike, so one round of the loop settles everything.

#include <gtest/gtest.h>

#include <cstring>

#include "BusTestSupport.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Audio/NullMasterVolume.h"
#include "Player/Nodes/IpcPcSystem.h"

using Platform::TMasterState;
using Platform::TNullMasterVolume;

namespace {

// A stereo element at a bus volume (0..255) with a playback switch.
TMasterState Device(int volume, bool muted) {
    TMasterState state;
    state.HasLeft = state.HasRight = true;
    state.Left = state.Right = static_cast<uint32_t>(volume) * 257;
    state.MuteValue = muted ? 0 : 1;
    state.MuteInverted = true;
    return state;
}

TSystemSound SoundRequest(int32_t volume, int32_t speaker) {
    TSystemSound sound;
    std::memset(&sound, 0xFF, sizeof sound);  // every field -1: leave it
    sound.Volume = volume;
    sound.Speaker = speaker;
    return sound;
}

}  // namespace

class IpcPcSystemTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Pc.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_Ipc->Open());
        m_Recorder = std::make_unique<TBusRecorder>(*m_Ipc);
        m_Tester = std::make_unique<TKivIpcClient>(nullptr);
        m_Tester->SetClientName("Tester");
        m_Tester->OnDispatch = TKivIpcDispatchEvent::Bind(m_Recorder.get(), &TBusRecorder::Dispatch);
        m_Tester->SetIpc(m_Ipc.get());
    }
    void TearDown() override {
        if (m_Node)
            TObject::Free(m_Node);
        m_Tester.reset();
        m_Ipc.reset();
        KivTest::TearDown();
    }
    // The node on a device; nullptr: a null mixer without an element.
    void MakeNode(std::unique_ptr<TNullMasterVolume> device) {
        if (!device)
            device = std::make_unique<TNullMasterVolume>();
        m_Device = device.get();
        m_Node = new TIpcPcSystem(nullptr, std::move(device));
        m_Node->SetIpc(m_Ipc.get());
        Settle();
    }
    void MakeNode(const TMasterState& state) { MakeNode(std::make_unique<TNullMasterVolume>(state)); }
    static void Settle() { Platform::ProcessMessages(); }
    uint32_t Id(const std::string& name) { return m_Ipc->NameToId(name); }
    int Count(const std::string& command) const {
        int n = 0;
        for (auto& e : m_Recorder->Entries) n += e.Command == command && e.Sender == "System";
        return n;
    }
    void Key(const std::string& key, uint32_t size = 8) {
        TSystemSoundKey record{1, 2};
        std::string payload(size, '\0');
        std::memcpy(payload.data(), &record, std::min<size_t>(size, sizeof record));
        m_Tester->Notify(Id("System"), Id(key), payload.data(), size);
        Settle();
    }
    // A call; the reply's bytes ("" when not answered).
    std::string Call(const std::string& command, const void* data, uint32_t size) {
        void* reply = nullptr;
        uint32_t replySize = 0;
        EXPECT_TRUE(m_Tester->Call(Id("System"), Id(command), data, size, reply, replySize));
        std::string bytes = reply ? std::string(static_cast<const char*>(reply), replySize) : std::string();
        TKivIpcClient::FreeData(reply);
        Settle();
        return bytes;
    }
    TSystemSound Published() {
        TSystemSound sound{};
        EXPECT_TRUE(m_Node->GetProperty(Id("System"), Id("Sound"), &sound, sizeof sound));
        return sound;
    }

    std::unique_ptr<TKivIpc> m_Ipc;
    std::unique_ptr<TBusRecorder> m_Recorder;
    std::unique_ptr<TKivIpcClient> m_Tester;
    TIpcPcSystem* m_Node = nullptr;
    TNullMasterVolume* m_Device = nullptr;  // owned by the node
};

TEST_F(IpcPcSystemTest, OpensWithTheDeviceStateAndEveryOtherFieldUnsupported) {
    ASSERT_TRUE(IsOSVista());
    MakeNode(Device(200, true));
    ASSERT_NE(m_Node->GetController(), nullptr);
    EXPECT_EQ(m_Node->GetMixer(), nullptr);
    EXPECT_TRUE(m_Node->GetOpened());
    TSystemSound sound = Published();
    EXPECT_EQ(sound.Volume, 200);
    EXPECT_EQ(sound.Speaker, 1);
    for (int32_t field : {sound.Bass, sound.Treble, sound.Balance, sound.Loudness, sound.Headphone})
        EXPECT_EQ(field, -1);
    EXPECT_EQ(m_Node->GetTimer().Enable, -1);
    EXPECT_EQ(m_Node->GetEnableCount(), -1);
}

// Volume keys step by 7 within 0..255 and unmute; while muted they only
// unmute. "MuteSpeaker" toggles; the other keys do nothing here.
TEST_F(IpcPcSystemTest, SoundKeysDriveTheMasterVolume) {
    struct TCase {
        int Volume;
        bool Muted;
        const char* Key;
        int ExpectedVolume;
        int ExpectedSpeaker;
    };
    const TCase cases[] = {
        {250, false, "VolumeUp", 255, 0},   {100, false, "VolumeUp", 107, 0},
        {3, false, "VolumeDown", 0, 0},     {100, true, "VolumeUp", 100, 0},
        {100, true, "VolumeDown", 100, 0},  {100, false, "MuteSpeaker", 100, 1},
        {100, true, "MuteSpeaker", 100, 0}, {100, false, "BassUp", 100, 0},
        {100, true, "TrebelDown", 100, 1},
    };
    MakeNode(Device(0, false));
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Key) + " from " + std::to_string(c.Volume) + (c.Muted ? " muted" : ""));
        m_Device->ChangeOutside(Device(c.Volume, c.Muted));
        Settle();
        int published = Count("OnSound");
        Key(c.Key);
        TSystemSound sound = Published();
        EXPECT_EQ(sound.Volume, c.ExpectedVolume);
        EXPECT_EQ(sound.Speaker, c.ExpectedSpeaker);
        bool changed = c.ExpectedVolume != c.Volume || (c.ExpectedSpeaker == 1) != c.Muted;
        EXPECT_EQ(Count("OnSound") - published, changed ? 1 : 0);
    }
    // A key record shorter than 8 bytes is ignored.
    m_Device->ChangeOutside(Device(100, false));
    Settle();
    Key("VolumeUp", 7);
    EXPECT_EQ(Published().Volume, 100);
}

// "Sound" takes a Volume in 0..255 that differs from the stored one and a
// Speaker that differs; it answers the stored record, which the device's
// change event brings up to date afterwards.
TEST_F(IpcPcSystemTest, TheSoundCommandWritesOnlyWhatChanges) {
    struct TCase {
        int32_t Volume;
        int32_t Speaker;
        int ExpectedVolume;
        int ExpectedSpeaker;
        bool Writes;
    };
    const TCase cases[] = {
        {-1, -1, 100, 0, false}, {300, 1, 100, 1, true},  {300, -1, 100, 0, false},
        {120, -1, 120, 0, true}, {100, 0, 100, 0, false}, {-7, 5, 100, 0, true},
    };
    MakeNode(Device(0, false));
    for (const TCase& c : cases) {
        SCOPED_TRACE("Volume " + std::to_string(c.Volume) + ", Speaker " + std::to_string(c.Speaker));
        m_Device->ChangeOutside(Device(100, false));
        Settle();
        m_Device->ClearWrites();
        TSystemSound before = Published();
        TSystemSound request = SoundRequest(c.Volume, c.Speaker);
        std::string reply = Call("Sound", &request, sizeof request);
        ASSERT_EQ(reply.size(), sizeof(TSystemSound));
        EXPECT_EQ(reply, std::string(reinterpret_cast<const char*>(&before), sizeof before));
        EXPECT_EQ(!m_Device->Writes().empty(), c.Writes);
        TSystemSound after = Published();
        EXPECT_EQ(after.Volume, c.ExpectedVolume);
        EXPECT_EQ(after.Speaker, c.ExpectedSpeaker);
    }
    // 35 bytes are no Sound record: not answered, nothing written.
    m_Device->ClearWrites();
    TSystemSound request = SoundRequest(10, 1);
    EXPECT_EQ(Call("Sound", &request, sizeof request - 1), "");
    EXPECT_TRUE(m_Device->Writes().empty());
}

// Another program turning the volume: one "OnSound" per real change, none for
// an event that changes nothing the node shows.
TEST_F(IpcPcSystemTest, OutsideChangesPublishOncePerRealChange) {
    MakeNode(Device(50, false));
    int base = Count("OnSound");
    const std::pair<TMasterState, int> steps[] = {
        {Device(60, false), 1},
        {Device(60, false), 0},
        {Device(60, true), 1},
        {Device(61, false), 1},
    };
    for (auto& [state, expected] : steps) {
        m_Device->ChangeOutside(state);
        Settle();
        EXPECT_EQ(Count("OnSound") - base, expected);
        base = Count("OnSound");
    }
    EXPECT_EQ(Published().Volume, 61);
    EXPECT_EQ(Published().Speaker, 0);
}

// The controller scales every channel by one factor: the balance survives.
TEST_F(IpcPcSystemTest, VolumeChangesKeepTheBalance) {
    TMasterState panned = Device(0, false);
    panned.Left = 65535;
    panned.Right = 32768;
    MakeNode(panned);
    EXPECT_EQ(Published().Volume, 255);
    TSystemSound request = SoundRequest(51, -1);
    Call("Sound", &request, sizeof request);
    EXPECT_EQ(m_Device->State().Left, 51u * 257);
    EXPECT_EQ(m_Device->State().Right, 6554u);  // 32768 * 13107 / 65535, rounded
    EXPECT_EQ(Published().Volume, 51);
}

// No mixer, or one that cannot be read: the node runs on its stored record.
TEST_F(IpcPcSystemTest, WithoutAWorkingDeviceTheStoredRecordStands) {
    MakeNode(nullptr);
    EXPECT_EQ(m_Node->GetController(), nullptr);
    EXPECT_EQ(m_Node->GetMixer(), nullptr);
    TSystemSound sound = Published();
    EXPECT_EQ(sound.Volume, 0);
    EXPECT_EQ(sound.Speaker, 1);
    Key("VolumeUp");
    Key("MuteSpeaker");
    TSystemSound request = SoundRequest(80, 0);
    EXPECT_EQ(Call("Sound", &request, sizeof request),
              std::string(reinterpret_cast<char*>(&sound), sizeof sound));
    EXPECT_EQ(Published().Volume, 0);
    EXPECT_EQ(Published().Speaker, 1);
    TObject::Free(m_Node);
    m_Node = nullptr;

    MakeNode(Device(90, false));
    m_Device->SetReads(Platform::TNullReads::Fail);
    m_Device->ClearWrites();
    EXPECT_EQ(Call("Sound", &request, sizeof request), "") << "a device that cannot be read: no answer";
    Key("VolumeUp");
    EXPECT_TRUE(m_Device->Writes().empty());
}

// The commands of the link hardware are accepted and dropped; calls of them
// stay unanswered.
TEST_F(IpcPcSystemTest, HardwareCommandsAreIgnored) {
    MakeNode(Device(10, false));
    std::string payload(40, '\x01');
    for (const char* command : {"Timer", "Option", "DebugRavelbusReceive", "DebugRavelbusTransmit"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(Call(command, payload.data(), 40), "");
    }
    EXPECT_EQ(m_Node->GetEnableCount(), -1);
}

// Where ALSA finds no card the node reports no mixer and runs on its stored
// record; where a card exists this test does not run (it would drive it).
TEST_F(IpcPcSystemTest, TheAlsaBackendWithoutACardLeavesTheStoredRecord) {
    std::unique_ptr<Platform::TMasterVolume> alsa = Platform::OpenAlsaMasterVolume();
    if (alsa->Found())
        GTEST_SKIP() << "this machine has a mixer; tests never change a real card's volume";
    m_Node = new TIpcPcSystem(nullptr, std::move(alsa));
    m_Node->SetIpc(m_Ipc.get());
    Settle();
    EXPECT_EQ(m_Node->GetController(), nullptr);
    EXPECT_EQ(Published().Volume, 0);
    EXPECT_EQ(Published().Speaker, 1);
}
