// The panel's display line: the volume text, the roll of changed
// characters, and the glyphs it is drawn with.

#include <vector>

#include "Player/Nodes/IpcSystem.h"
#include "VelmorFixture.h"

namespace {

std::vector<uint8_t> Pixels(TKivDib& dib) {
    std::vector<uint8_t> bytes;
    for (int32_t y = 0; y < dib.GetHeight(); ++y)
        bytes.insert(bytes.end(), dib.Row(y), dib.Row(y) + dib.GetWidth() * 3);
    return bytes;
}

uint32_t Fnv(const std::vector<uint8_t>& bytes) {
    uint32_t hash = 2166136261u;
    for (uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

int32_t WidthOf(const TPanelAssets& assets, const std::string& text) {
    int32_t width = 0, height = 0;
    MeasureText(*assets.Font, text, width, height);
    return width;
}

TEST_F(VelmorTest, VolumeTextRunsFromVol00ToVol72InSteps) {
    const std::pair<int32_t, const char*> cases[] = {
        {255, "VOL 72"}, {7, "VOL 02"}, {0, "VOL 00"}, {-1, ""}, {128, "VOL 36"}, {100, "VOL 28"},
    };
    for (const auto& [volume, text] : cases) EXPECT_EQ(TVelmor::VolumeText(volume), text) << volume;
}

TEST_F(VelmorTest, ARollMovesOnlyTheChangedCharacters) {
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    struct TCase {
        const char* From;
        const char* To;
        const char* Rolled;
    } cases[] = {{"VOL 20", "VOL 22", "2"}, {"VOL 18", "VOL 20", "20"}, {"VOL 20", "VOL --", "--"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.From) + " -> " + c.To);
        panel.ChangeStatus(c.From, TVelmor::TScroll::No, TVelmor::TRoll::Up);
        const int before = panel.RollSteps();
        const uint64_t start = m_Clock.Ticks();
        panel.ChangeStatus(c.To, TVelmor::TScroll::Yes, TVelmor::TRoll::Down);
        EXPECT_EQ(panel.GetStatus(), c.To);
        EXPECT_EQ(panel.RollSteps() - before, panel.DisplayBitmap().GetHeight() / 2 + 1);
        EXPECT_GE(m_Clock.Ticks() - start, uint64_t{18 * TVelmor::RollStepMs});
        EXPECT_EQ(panel.LastRollWidth(), WidthOf(*m_Assets, c.Rolled));
        const int32_t newX = (panel.DisplayBitmap().GetWidth() - WidthOf(*m_Assets, c.To)) / 2;
        const std::string prefix =
            std::string(c.To).substr(0, std::string(c.To).size() - std::string(c.Rolled).size());
        EXPECT_EQ(panel.LastRollX(), panel.GetContentLeft() + newX + WidthOf(*m_Assets, prefix));
    }
}

TEST_F(VelmorTest, TheSameTextTwiceDrawsNothing) {
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    panel.ChangeStatus("CD 5", TVelmor::TScroll::Yes, TVelmor::TRoll::Up);
    const int steps = panel.RollSteps();
    const std::vector<uint8_t> before = Pixels(*panel.DisplayBox().GetView());
    panel.DisplayBitmap().FillRect(0, 0, 4, 4, 0xFFFFFF);  // a mark a redraw would wipe
    panel.ChangeStatus("  CD 5 ", TVelmor::TScroll::Yes, TVelmor::TRoll::Up);
    EXPECT_EQ(panel.RollSteps(), steps);
    EXPECT_EQ(Pixels(*panel.DisplayBox().GetView()), before);
    EXPECT_EQ(panel.DisplayBitmap().Row(0)[0], 0xFF);
}

TEST_F(VelmorTest, CharactersWithoutAGlyphTakeNoRoomAndTheTextIsCentred) {
    TVelmor& panel = MakePanel();
    StartedPanel();
    panel.ChangeStatus("CD 5", TVelmor::TScroll::No, TVelmor::TRoll::Up);
    const std::vector<uint8_t> plain = Pixels(*panel.DisplayBox().GetView());
    panel.ChangeStatus("c{d 5}", TVelmor::TScroll::No, TVelmor::TRoll::Up);
    EXPECT_EQ(Pixels(*panel.DisplayBox().GetView()), plain);
    EXPECT_EQ(WidthOf(*m_Assets, "c{d 5}"), WidthOf(*m_Assets, "CD 5"));
}

TEST_F(VelmorTest, TheDisplayShowsCd5AsDrawnBefore) {
    TVelmor& panel = MakePanel();
    StartedPanel();
    EXPECT_EQ(panel.DisplayBitmap().GetWidth(), 68);
    EXPECT_EQ(panel.DisplayBitmap().GetHeight(), 36);
    panel.ChangeStatus("CD 5", TVelmor::TScroll::No, TVelmor::TRoll::Up);
    TKivDib& view = *panel.DisplayBox().GetView();
    EXPECT_EQ(view.GetWidth(), 68);
    EXPECT_EQ(view.GetHeight(), 20);
    // The text's columns: centred, lit only where the glyphs are.
    const int32_t width = WidthOf(*m_Assets, "CD 5");
    const int32_t left = (68 - width) / 2;
    bool litOutside = false, litInside = false;
    for (int32_t y = 1; y < 19; ++y)
        for (int32_t x = 0; x < 68; ++x) {
            const uint8_t* p = view.Row(y) + x * 3;
            const bool lit = p[0] > 128 && p[1] > 128 && p[2] > 128;
            (x >= left && x < left + width ? litInside : litOutside) |= lit;
        }
    EXPECT_TRUE(litInside);
    EXPECT_FALSE(litOutside);
    EXPECT_EQ(Fnv(Pixels(view)), 2901483561u) << "the pixels drawn when the display was made";
}

}  // namespace

namespace {

// The sound record of "System" as the display shows it.
TEST_F(VelmorTest, TheDisplayShowsTheSoundRecordOfSystem) {
    // A "System" of the test's own, whose sound record changes only when told.
    auto* system = new TIpcSystem(nullptr);
    system->SetIpc(m_Ipc.get());
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    panel.ChangeStatus("CD 5", TVelmor::TScroll::No, TVelmor::TRoll::Up);
    struct TCase {
        int32_t Volume, Speaker;
        const char* Shown;
    } cases[] = {{-1, 0, "CD 5"},  {255, 0, "VOL 72"}, {7, 0, "VOL 02"},
                 {0, 0, "VOL 00"}, {-1, 0, "VOL 00"},  {100, 1, "VOL --"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Volume) + (c.Speaker ? " muted" : ""));
        TSystemSound sound{};
        sound.Volume = c.Volume;
        sound.Speaker = c.Speaker;
        system->SetSound(sound);
        system->UpdateSound();
        panel.ShowVolume();
        EXPECT_EQ(panel.GetStatus(), c.Shown);
    }
    FreePanel();
    system->SetIpc(nullptr);
    TObject::Free(system);
}

}  // namespace

namespace {

// The volume shows for 3000 ms after the last sound record, then the display
// returns to the active source's text (empty while nothing is active).
TEST_F(VelmorTest, TheVolumeGivesWayToTheSourceTextAfterThreeSeconds) {
    auto* system = new TIpcSystem(nullptr);
    system->SetIpc(m_Ipc.get());
    TSystemOption option{};
    option.Option = 1;
    system->SetOption(option);
    system->UpdateOption();
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    TIpcSystem photo(nullptr);  // the photo program's node: PHOTO becomes active
    photo.GetClient()->SetClientName("VaZozur");
    photo.GetClient()->SetClientTypes("Source;PcSource");
    photo.SetIpc(m_Ipc.get());
    ASSERT_TRUE(Pump([&] { return panel.Sources()->GetActiveSource() != nullptr; }));
    TSource* active = panel.Sources()->GetActiveSource();
    // The records come as "System" publishes them, through the source list:
    // each one starts the time afresh.
    auto publish = [&](int32_t volume, const char* shown) {
        TSystemSound sound{};
        sound.Volume = volume;
        system->SetSound(sound);
        system->UpdateSound();
        return Pump([&] { return panel.GetStatus() == shown; });
    };
    for (const char* sourceText : {"LOAD", ""}) {
        SCOPED_TRACE(sourceText);
        active->DisplayText = sourceText;
        ASSERT_TRUE(publish(255, "VOL 72"));
        m_Clock.Advance(2000);
        ASSERT_TRUE(publish(0, "VOL 00"));
        m_Clock.Advance(TVelmor::DisplayReturnMs - 1);
        Pump([] { return true; });
        EXPECT_EQ(panel.GetStatus(), "VOL 00");
        m_Clock.Advance(1);
        EXPECT_TRUE(Pump([&] { return panel.GetStatus() == sourceText; })) << panel.GetStatus();
        // The timer ran once: a later change of the source's text stays unseen.
        active->DisplayText = "OTHER";
        m_Clock.Advance(TVelmor::DisplayReturnMs * 2);
        Pump([] { return true; });
        EXPECT_EQ(panel.GetStatus(), sourceText);
    }
    photo.SetIpc(nullptr);
    FreePanel();
    system->SetIpc(nullptr);
    TObject::Free(system);
}

}  // namespace
