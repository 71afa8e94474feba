// The two-channel mixer's mappings between level and balance on the bus and
// the channel levels of the master element.

#include <gtest/gtest.h>

#include "KivTest.h"
#include "Platform/Audio/NullMasterVolume.h"
#include "Player/Nodes/KivAudioMixer.h"

using Platform::TMasterState;
using Platform::TNullMasterVolume;

namespace {

TMasterState Channels(bool hasLeft, bool hasRight, uint32_t left, uint32_t right, int32_t mute = -1,
                      bool inverted = false) {
    TMasterState state;
    state.HasLeft = hasLeft;
    state.HasRight = hasRight;
    state.Left = left;
    state.Right = right;
    state.MuteValue = mute;
    state.MuteInverted = inverted;
    return state;
}

// A mixer over one scripted element; the element stays reachable.
struct TMixerRig {
    explicit TMixerRig(const TMasterState& state) {
        auto device = std::make_unique<TNullMasterVolume>(state);
        Device = device.get();
        std::vector<std::unique_ptr<Platform::TMasterVolume>> mixers;
        mixers.push_back(std::move(device));
        Mixer = std::make_unique<TKivAudioMixer>(std::move(mixers));
    }
    TNullMasterVolume* Device;
    std::unique_ptr<TKivAudioMixer> Mixer;
};

}  // namespace

class KivAudioMixerTest : public KivTest {};

TEST_F(KivAudioMixerTest, ReadingMapsChannelsToLevelAndBalance) {
    struct TCase {
        const char* Name;
        TMasterState State;
        int Level;
        int Balance;
        bool Muted;
    };
    const TCase cases[] = {
        {"centred", Channels(true, true, 65535, 65535), 255, 0, false},
        {"A < B", Channels(true, true, 32767, 65535), 255, -5001, false},
        {"A > B", Channels(true, true, 65535, 16383), 255, 7501, false},
        {"both 0: divisor 0", Channels(true, true, 0, 0), 0, 0, false},
        {"right missing", Channels(true, false, 30000, 0), 116, 0, false},
        {"left missing", Channels(false, true, 0, 30000), 116, 0, false},
        {"no channel", Channels(false, false, 0, 0, 1), 0, 0, true},
        {"mute control set", Channels(true, true, 100, 100, 1), 0, 0, true},
        {"switch on: inverted", Channels(true, true, 100, 100, 1, true), 0, 0, false},
        {"switch off: inverted", Channels(true, true, 100, 100, 0, true), 0, 0, true},
        {"no mute control", Channels(true, true, 100, 100, -1), 0, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMixerRig rig(c.State);
        ASSERT_TRUE(rig.Mixer->GetFound());
        int level = -1;
        int balance = -1;
        bool muted = !c.Muted;
        ASSERT_TRUE(rig.Mixer->GetVolume(level, balance, muted));
        EXPECT_EQ(level, c.Level);
        EXPECT_EQ(balance, c.Balance);
        EXPECT_EQ(muted, c.Muted);
    }
}

TEST_F(KivAudioMixerTest, WritingMapsLevelAndBalanceToChannels) {
    struct TCase {
        const char* Name;
        int Level;
        int Balance;
        uint32_t Left;
        uint32_t Right;
    };
    const TCase cases[] = {
        {"full, centred", 255, 0, 65535, 65535},
        {"silent, centred", 0, 0, 0, 0},
        {"level clamped", 300, 0, 65535, 65535},
        {"negative level clamped", -5, 0, 0, 0},
        {"left of centre", 128, -2500, 24672, 32896},
        {"right of centre", 128, 2500, 32896, 24672},
        // max(V, 255): a panned channel keeps 255 even at level 0, as written.
        {"silent, panned left", 0, -5000, 127, 255},
        {"silent, panned right", 0, 5000, 255, 127},
        {"beyond full left: clamped", 255, -20000, 0, 65535},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMixerRig rig(Channels(true, true, 1, 1));
        EXPECT_TRUE(rig.Mixer->SetVolume(c.Level, c.Balance, TMute::Off));
        EXPECT_EQ(rig.Device->State().Left, c.Left);
        EXPECT_EQ(rig.Device->State().Right, c.Right);
    }
}

TEST_F(KivAudioMixerTest, MissingChannelsLimitWhatIsWritten) {
    TMixerRig mono(Channels(true, false, 5, 0));
    EXPECT_TRUE(mono.Mixer->SetVolume(255, 0, TMute::Off));
    EXPECT_EQ(mono.Device->Writes(), std::vector<std::string>{"left 65535"});

    TMixerRig rightOnly(Channels(false, true, 0, 5));
    EXPECT_FALSE(rightOnly.Mixer->SetVolume(255, 0, TMute::Off));
    EXPECT_TRUE(rightOnly.Device->Writes().empty()) << "nothing without the first channel";
}

// Silence before the new levels, sound after them, for a plain mute control
// and for a playback switch alike; a mixer without one keeps its state.
TEST_F(KivAudioMixerTest, MuteComesBeforeAndUnmuteAfterTheLevels) {
    struct TCase {
        const char* Name;
        TMasterState State;
        TMute Mute;
        std::vector<std::string> Writes;
    };
    const TCase cases[] = {
        {"mute control: mute",
         Channels(true, true, 0, 0, 0),
         TMute::On,
         {"mute 1", "left 65535", "right 65535"}},
        {"mute control: unmute",
         Channels(true, true, 0, 0, 1),
         TMute::Off,
         {"left 65535", "right 65535", "mute 0"}},
        {"mute control: stays", Channels(true, true, 0, 0, 1), TMute::On, {"left 65535", "right 65535"}},
        {"switch: mute",
         Channels(true, true, 0, 0, 1, true),
         TMute::On,
         {"mute 0", "left 65535", "right 65535"}},
        {"switch: unmute",
         Channels(true, true, 0, 0, 0, true),
         TMute::Off,
         {"left 65535", "right 65535", "mute 1"}},
        {"no control", Channels(true, true, 0, 0, -1), TMute::On, {"left 65535", "right 65535"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TMixerRig rig(c.State);
        EXPECT_TRUE(rig.Mixer->SetVolume(255, 0, c.Mute));
        EXPECT_EQ(rig.Device->Writes(), c.Writes);
    }
}

// The first mixer that reads is kept; mixers that cannot be read are skipped.
TEST_F(KivAudioMixerTest, TheFirstReadableMixerIsTheDestination) {
    std::vector<std::unique_ptr<Platform::TMasterVolume>> mixers;
    mixers.push_back(std::make_unique<TNullMasterVolume>());
    auto unreadable = std::make_unique<TNullMasterVolume>(Channels(true, true, 1, 1));
    unreadable->SetReads(Platform::TNullReads::Fail);
    mixers.push_back(std::move(unreadable));
    mixers.push_back(std::make_unique<TNullMasterVolume>(Channels(true, true, 65535, 65535)));
    TKivAudioMixer mixer(std::move(mixers));
    EXPECT_TRUE(mixer.GetFound());
    EXPECT_EQ(mixer.GetDestination(), 2);

    std::vector<std::unique_ptr<Platform::TMasterVolume>> none;
    none.push_back(std::make_unique<TNullMasterVolume>());
    TKivAudioMixer empty(std::move(none));
    EXPECT_FALSE(empty.GetFound());
    EXPECT_EQ(empty.GetDestination(), -1);
    int level = 0;
    int balance = 0;
    bool muted = false;
    EXPECT_FALSE(empty.GetVolume(level, balance, muted));
    EXPECT_FALSE(empty.SetVolume(10, 0, TMute::Off));
}
