// The panel's keys against "System", a source and a watcher of the panel's
// node, each in a process of its own (Peer/SourcePeer.cpp): every outcome is
// read from the peer's own report. The panel times its holds and repeats on
// the fake clock of this process.

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "../Peer/SourcePeerSet.h"
#include "VelmorFixture.h"

namespace {

int Occurrences(const std::string& text, const std::string& piece) {
    int n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

class VelmorPeersTest : public VelmorTest {
protected:
    void TearDown() override {
        FreePanel();
        m_Peers.reset();
        VelmorTest::TearDown();
    }
    // A peer of SourcePeer's words ("mode=system", ...), waited for until it is
    // on the bus under name.
    size_t Peer(const std::vector<std::string>& words, const std::string& name) {
        if (!m_Peers)
            m_Peers = std::make_unique<TSourcePeerSet>(Root());
        const size_t index = m_Peers->Start(m_Ipc->GetGroupName(), words);
        WaitReport(index, "ready");
        EXPECT_TRUE(Pump([&] { return m_Ipc->IsClientAttached(m_Ipc->NameToId(name)); })) << name;
        return index;
    }
    std::string Report(size_t peer) const { return m_Peers->Report(peer); }
    // Pumps this process until the peer's report holds piece count times.
    std::string WaitReport(size_t peer, const std::string& piece, int count = 1) {
        std::string text;
        const bool found = Pump([&] {
            text = Report(peer);
            return Occurrences(text, piece) >= count;
        });
        EXPECT_TRUE(found) << "peer " << peer << " never showed \"" << piece << "\" " << count
                           << " times; it showed:\n"
                           << text;
        return text;
    }
    // Activates the music program's source and waits until the panel sees it active.
    TSource* ActivateMusic() {
        TSources& sources = *m_Panel->Sources();
        TSource* music = sources.FindByCode(17);
        EXPECT_NE(music, nullptr);
        if (!music)
            return nullptr;
        sources.Activate(music);
        EXPECT_TRUE(Pump([&] { return sources.GetActiveSource() == music; }));
        return music;
    }

    std::unique_ptr<TSourcePeerSet> m_Peers;
};

// A click on the standby key held for exactly 1500 ms closes the active
// source; held 1501 ms it sends "AllStandby" to "System" instead.
TEST_F(VelmorPeersTest, TheStandbyKeyClosesTheSourceOrSendsAllStandbyByItsHold) {
    const size_t system = Peer({"mode=system"}, "System");
    const size_t music = Peer({"mode=source", "name=DoDivEzivu", "types=Source;PcSource"}, "DoDivEzivu");
    TVelmor& panel = StartedBySources();
    ASSERT_EQ(panel.Sources()->GetLocalSystem(), nullptr);  // the peer is "System"
    TButtonAsset* standby = panel.Keys().Standby.get();

    ASSERT_NE(ActivateMusic(), nullptr);
    WaitReport(music, "Open ");
    Press(standby);
    m_Clock.Advance(TVelmor::StandbyHoldMs);
    Release(standby);
    // The source control closes it ("Close <Mode -1> <NextId 0>").
    WaitReport(music, "Close -1 0");
    EXPECT_TRUE(Pump([&] { return panel.Sources()->GetActiveSource() == nullptr; }));
    EXPECT_EQ(m_Host->Closes, 0);

    ASSERT_NE(ActivateMusic(), nullptr);
    WaitReport(music, "Open ", 2);
    Press(standby);
    m_Clock.Advance(TVelmor::StandbyHoldMs + 1);
    Release(standby);
    WaitReport(system, "AllStandby");
    // "System" closes every source itself (an empty "Close"). A close from
    // the source control would have been sent before "AllStandby" was, so it
    // would be in the report by now.
    const std::string music2 = WaitReport(music, "Close 0 0");
    EXPECT_EQ(Occurrences(music2, "Close -1 0"), 1) << music2;
    // Both presses spoke to "System" from the same node, in order: the short
    // one sent no "AllStandby".
    EXPECT_EQ(Occurrences(Report(system), "\nAllStandby\n"), 1) << Report(system);
    EXPECT_EQ(m_Host->Closes, 0);
}

// A held volume key sends a step every 125 ms while it is under the pointer,
// and its release none; a short press sends one step from the click.
TEST_F(VelmorPeersTest, AHeldVolumeKeyRepeatsItsStepAtSystem) {
    const size_t system = Peer({"mode=system"}, "System");
    TVelmor& panel = StartedBySources();
    ASSERT_EQ(panel.Sources()->GetLocalSystem(), nullptr);
    TButtonAsset* up = panel.Keys().VolUp.get();
    TButtonAsset* down = panel.Keys().VolDown.get();

    Press(up);
    for (int tick = 1; tick <= 3; ++tick) {
        m_Clock.Advance(TVelmor::VolumeRepeatMs);
        WaitReport(system, "Sound VolumeUp", tick);
    }
    // Dragged off the key, still held: the ticks send nothing; back on it,
    // they step again.
    const Platform::Windowing::POINT off = CentreOf(down);
    panel.MouseMove(ShiftLeftFlag, off.x, off.y);
    m_Clock.Advance(TVelmor::VolumeRepeatMs);
    Pump([] { return true; });
    const Platform::Windowing::POINT on = CentreOf(up);
    panel.MouseMove(ShiftLeftFlag, on.x, on.y);
    m_Clock.Advance(TVelmor::VolumeRepeatMs);
    WaitReport(system, "Sound VolumeUp", 4);
    Release(up);
    m_Clock.Advance(TVelmor::VolumeRepeatMs * 2);
    Pump([] { return true; });
    // A short press of the other key marks the end: the steps before it
    // arrived first.
    Press(down);
    Release(down);
    const std::string text = WaitReport(system, "Sound VolumeDown");
    EXPECT_EQ(Occurrences(text, "Sound VolumeUp"), 4) << text;
    EXPECT_EQ(Occurrences(text, "Sound VolumeDown"), 1) << text;
    EXPECT_LT(text.rfind("Sound VolumeUp"), text.find("Sound VolumeDown")) << text;
}

// Hold keeps the panel in; Hide slides it out at once, although the pointer
// is over it, and only that one slide is forced: the next poll brings it back.
// A watcher of the node "Velmor" sees each change of the published state.
TEST_F(VelmorPeersTest, HideForcesExactlyOneSlideOut) {
    const size_t watcher = Peer({"mode=watcher"}, "Watcher");
    TVelmor& panel = StartedBySources();
    WaitReport(watcher, "GUI 1");
    TButtonAsset* hold = panel.Keys().Hold.get();

    ClickAt(CentreOf(hold));
    ASSERT_EQ(hold->GetName(), "Hide");
    PointerAway();
    panel.MouseMove(0, 10, 10);  // the main form's poll
    EXPECT_TRUE(panel.GetShown());

    PointerOnPanel();
    ClickAt(CentreOf(hold));
    EXPECT_EQ(hold->GetName(), "Hold");
    WaitReport(watcher, "GUI 0");
    EXPECT_FALSE(panel.GetShown());
    // An unforced slide follows the pointer again.
    panel.SlideAuto(TVelmor::TForce::No, TVelmor::TShow::No);
    const std::string text = WaitReport(watcher, "GUI 1", 2);
    EXPECT_TRUE(panel.GetShown());
    const size_t ready = text.find('\n') + 1;
    EXPECT_EQ(text.substr(ready), "GUI 1\nGUI 0\nGUI 1\n");
}

}  // namespace
