// The master volume area: the null backend that tests script and cardless
// machines get, its change events on the loop, and the ALSA backend where no
// card exists (never on a real card: tests do not touch a user's volume).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "KivTest.h"
#include "Platform/Audio/NullMasterVolume.h"

using namespace Platform;

namespace {

TMasterState Stereo(uint32_t left, uint32_t right, int32_t mute) {
    TMasterState state;
    state.HasLeft = state.HasRight = true;
    state.Left = left;
    state.Right = right;
    state.MuteValue = mute;
    state.MuteInverted = true;
    return state;
}

// Whether ALSA could find a card on this machine.
bool MachineHasSoundCard() {
    std::ifstream cards("/proc/asound/cards");
    std::stringstream text;
    text << cards.rdbuf();
    return cards && text.str().find("no soundcards") == std::string::npos && !text.str().empty();
}

}  // namespace

class MasterVolumeTest : public KivTest {};

TEST_F(MasterVolumeTest, AnEmptyNullMixerIsNoMixer) {
    TNullMasterVolume volume;
    TMasterState state;
    EXPECT_FALSE(volume.Found());
    EXPECT_FALSE(volume.Read(state));
    EXPECT_FALSE(volume.SetLevel(TMasterChannel::Left, 10));
    EXPECT_FALSE(volume.SetMuteValue(1));
    EXPECT_TRUE(volume.Writes().empty());
}

TEST_F(MasterVolumeTest, WritesReachTheElementAndMissingPartsRefuse) {
    TMasterState mono;
    mono.HasLeft = true;
    mono.Left = 100;
    TNullMasterVolume volume(mono);
    ASSERT_TRUE(volume.Found());
    EXPECT_TRUE(volume.SetLevel(TMasterChannel::Left, 70000));  // clamped
    EXPECT_FALSE(volume.SetLevel(TMasterChannel::Right, 5));    // no such channel
    EXPECT_FALSE(volume.SetMuteValue(1));                       // no mute control
    TMasterState read;
    ASSERT_TRUE(volume.Read(read));
    EXPECT_EQ(read.Left, MasterLevelMax);
    EXPECT_EQ(volume.Writes(), std::vector<std::string>{"left 65535"});
    volume.SetReads(TNullReads::Fail);
    EXPECT_FALSE(volume.Read(read));
}

// Changes reach OnChange only from the loop, once per round of the loop
// however many values changed, and not at all for writes of the same value.
TEST_F(MasterVolumeTest, ChangesArriveOnTheLoopOncePerRound) {
    TNullMasterVolume volume(Stereo(1000, 1000, 1));
    int changes = 0;
    volume.OnChange = [&] { ++changes; };

    volume.SetLevel(TMasterChannel::Left, 2000);
    volume.SetLevel(TMasterChannel::Right, 3000);
    volume.SetMuteValue(0);
    EXPECT_EQ(changes, 0) << "a change must wait for the loop";
    ProcessMessages();
    EXPECT_EQ(changes, 1);

    volume.SetLevel(TMasterChannel::Left, 2000);
    volume.SetMuteValue(0);
    ProcessMessages();
    EXPECT_EQ(changes, 1) << "writing the same values is no change";

    volume.ChangeOutside(Stereo(5, 5, 1));
    ProcessMessages();
    EXPECT_EQ(changes, 2);
    TMasterState read;
    ASSERT_TRUE(volume.Read(read));
    EXPECT_EQ(read.Left, 5u);
    EXPECT_EQ(read.MuteValue, 1);
}

TEST_F(MasterVolumeTest, KivAudioNullGivesTheNullBackend) {
    setenv("KIV_AUDIO", "null", 1);
    std::unique_ptr<TMasterVolume> volume = OpenMasterVolume();
    ASSERT_NE(dynamic_cast<TNullMasterVolume*>(volume.get()), nullptr);
    EXPECT_FALSE(volume->Found());
}

// A whole program run without a card still has a level to move.
TEST_F(MasterVolumeTest, KivAudioNullMixerGivesAnElementThatWritesMove) {
    setenv("KIV_AUDIO", "null-mixer", 1);
    std::unique_ptr<TMasterVolume> volume = OpenMasterVolume();
    ASSERT_TRUE(volume->Found());
    TMasterState state;
    ASSERT_TRUE(volume->Read(state));
    EXPECT_TRUE(state.HasLeft && state.HasRight);
    EXPECT_EQ(state.Left, MasterLevelMax / 2);
    EXPECT_EQ(state.MuteValue, 0);
    int changes = 0;
    volume->OnChange = [&] { ++changes; };
    ASSERT_TRUE(volume->SetLevel(TMasterChannel::Right, 1000));
    ASSERT_TRUE(volume->SetMuteValue(1));
    ProcessMessages();
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(volume->Read(state));
    EXPECT_EQ(state.Right, 1000u);
    EXPECT_EQ(state.MuteValue, 1);
}

TEST_F(MasterVolumeTest, AlsaWithoutACardFindsNoMixer) {
    if (MachineHasSoundCard())
        GTEST_SKIP() << "this machine has a sound card; its mixer is left alone";
    std::unique_ptr<TMasterVolume> volume = OpenAlsaMasterVolume();
    TMasterState state;
    EXPECT_FALSE(volume->Found());
    EXPECT_FALSE(volume->Read(state));
    EXPECT_FALSE(volume->SetLevel(TMasterChannel::Left, 0));
    EXPECT_FALSE(volume->SetMuteValue(0));
}

// Where a card exists, the backend is only read: it finds the element and
// reports levels on the common scale.
TEST_F(MasterVolumeTest, AlsaWithACardReadsTheMasterElement) {
    if (!MachineHasSoundCard())
        GTEST_SKIP() << "no sound card on this machine";
    std::unique_ptr<TMasterVolume> volume = OpenAlsaMasterVolume();
    if (!volume->Found())
        GTEST_SKIP() << "the default card has no \"Master\" element";
    TMasterState state;
    ASSERT_TRUE(volume->Read(state));
    EXPECT_TRUE(state.HasLeft || state.HasRight);
    EXPECT_LE(state.Left, MasterLevelMax);
    EXPECT_LE(state.Right, MasterLevelMax);
}
