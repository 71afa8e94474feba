// The source list with its sources in processes of their own: PHOTO
// activated beside the music program, the Info key following PHOTO's view,
// and PHOTO's process killed.

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "Player/Nodes/IpcSourceControl.h"
#include "SourcesFixture.h"

class SourcesPeersTest : public SourcesTest {
protected:
    std::unique_ptr<KivTestSupport::TChildProcess> StartSource(const std::string& name) {
        auto peer = std::make_unique<KivTestSupport::TChildProcess>(
            std::vector<std::string>{KIV_PANEL_SOURCE_PEER, m_Ipc->GetGroupName(), name});
        EXPECT_EQ(peer->ReadLine(), "ready");
        EXPECT_TRUE(Pump([&] { return m_Ipc->IsClientAttached(m_Ipc->NameToId(name)); }));
        return peer;
    }
    void Click(uint8_t code) {
        TSourceAsset* key = m_Sources->FindByCode(code)->GetKey();
        key->OnClick(key);
    }
};

TEST_F(SourcesPeersTest, PhotoBesideTheMusicProgram) {
    StartSystem(0);
    MakeSources();
    auto music = StartSource("DoDivEzivu");
    auto photo = StartSource("VaZozur");
    TSource* musicSource = m_Sources->FindByCode(17);
    TSource* photoSource = m_Sources->FindByCode(20);

    Click(17);
    ASSERT_TRUE(Pump([&] { return m_Sources->GetActiveSource() == musicSource; }));
    Click(20);
    ASSERT_TRUE(Pump([&] { return m_Sources->GetActiveSource() == photoSource; }));
    EXPECT_EQ(m_Sources->GetPreviousSource(), musicSource);
    EXPECT_TRUE(photoSource->GetFocused());
    EXPECT_EQ(m_Panel.Display, "Photo");
    // The refresh, about a second after the focus change.
    ASSERT_TRUE(Pump([&] { return musicSource->GetKey()->GetDim() == TSources::DimPrevious; }));
    EXPECT_TRUE(photoSource->GetKey()->GetActive());
    EXPECT_EQ(photoSource->GetKey()->GetDim(), 0);
    EXPECT_TRUE(musicSource->GetKey()->GetActive());

    // PHOTO shows its info view: the Info key lights.
    int32_t view = 1;
    TKivIpcClient tester(nullptr);
    tester.SetClientName("Tester");
    tester.SetIpc(m_Ipc.get());
    tester.Notify(m_Ipc->NameToId("VaZozur"), m_Ipc->NameToId("Gui"), &view, sizeof view);
    ASSERT_TRUE(Pump([&] { return m_Panel.Keys[TSourcesKey::Info]; }));

    // PHOTO's process dies: the music program, which kept running beside it,
    // is the active source again; when it dies too, nothing is active and
    // the display is empty.
    photo->Kill();
    // The next broadcast purges the dead process.
    tester.Notify(0, m_Ipc->NameToId("Marker"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return m_Sources->GetActiveSource() == musicSource; }));
    EXPECT_EQ(m_Panel.Display, "Q.Tunes");
    music->Kill();
    tester.Notify(0, m_Ipc->NameToId("Marker"), nullptr, 0);
    ASSERT_TRUE(Pump([&] { return m_Sources->GetActiveSource() == nullptr; }));
    EXPECT_EQ(m_Panel.Display, "");
    EXPECT_EQ(m_Sources->GetPreviousSource(), musicSource);
    tester.SetIpc(nullptr);
}
