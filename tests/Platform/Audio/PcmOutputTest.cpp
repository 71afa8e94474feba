// The sound output: the null backend's pace on the clock (the video engine's
// audio clock rests on it), pause, drop and interrupt, and which backend the
// platform hands out.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "KivTest.h"
#include "Platform/Audio/PcmOutput.h"
#include "Platform/System/Clock.h"
#include "Wait.h"

using namespace Platform;

class PcmOutputTest : public KivTest {};

TEST_F(PcmOutputTest, TheNullOutputPlaysAtTheClocksPaceAndHoldsWhilePaused) {
    TScopedFakeClock clock;
    std::unique_ptr<TPcmOutput> output = OpenNullPcmOutput();
    ASSERT_TRUE(output->Open(48000, 2));
    std::vector<int16_t> samples(2 * 4800);
    // A fifth of a second fits in the device at once.
    EXPECT_EQ(output->Write(samples.data(), 4800), 4800u);
    EXPECT_EQ(output->Write(samples.data(), 4800), 4800u);
    EXPECT_EQ(output->Delay(), 9600);
    clock->Advance(50);
    EXPECT_EQ(output->Delay(), 7200);
    output->SetPaused(true);
    clock->Advance(1000);
    EXPECT_EQ(output->Delay(), 7200) << "a held device plays nothing";
    output->SetPaused(false);
    clock->Advance(10);
    EXPECT_EQ(output->Delay(), 6720);
    output->Drop();
    EXPECT_EQ(output->Delay(), 0);
}

// A writer waiting for room is paced by the clock, and Interrupt ends its wait
// with what it wrote so far.
TEST_F(PcmOutputTest, AFullOutputPacesTheWriterUntilInterrupted) {
    TScopedFakeClock clock;
    std::unique_ptr<TPcmOutput> output = OpenNullPcmOutput();
    ASSERT_TRUE(output->Open(8000, 1));
    std::vector<int16_t> samples(8000);
    size_t written = 0;
    std::thread writer([&] { written = output->Write(samples.data(), samples.size()); });
    // The device holds 1600 frames; each 100 ms of clock makes room for 800.
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return output->Delay() == 1600; }, 10000));
    clock->Advance(100);
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return output->Delay() == 1600; }, 10000));
    output->Interrupt();
    writer.join();
    EXPECT_EQ(written, 2400u);
    EXPECT_EQ(output->Write(samples.data(), 10), 0u) << "interrupted until Resume";
    output->Resume();
    clock->Advance(1000);
    EXPECT_EQ(output->Write(samples.data(), 10), 10u);
}

TEST_F(PcmOutputTest, TestsAndCardlessMachinesGetTheNullBackend) {
    EXPECT_TRUE(OpenPcmOutput()->IsNull()) << "KIV_AUDIO=null in every test";
    unsetenv("KIV_AUDIO");
    std::ifstream cards("/proc/asound/cards");
    std::stringstream text;
    text << cards.rdbuf();
    if (cards && !text.str().empty() && text.str().find("no soundcards") == std::string::npos)
        GTEST_SKIP() << "this machine has a sound card; it is not played on";
    EXPECT_TRUE(OpenPcmOutput()->IsNull());
}
