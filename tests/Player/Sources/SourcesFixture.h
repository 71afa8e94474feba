#pragma once
// The source model's tests: a panel that records what the model asks of it,
// hand-made panel containers, a bus of the test's own with an in-process
// "System" whose options the test sets, and the desktop's tables inside the
// test's root.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../Panel/PanelAssetsFixture.h"
#include "KivTest.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Player/App/PlayerRegistry.h"
#include "Player/Nodes/IpcSystem.h"
#include "Player/Sources/Sources.h"
#include "SharedIpc/KivIPC.h"

class TFakeSourcesPanel : public ISourcesPanel {
public:
    void Repaint() override { ++Repaints; }
    int GetPage() const override { return Page; }
    void SelectPage(int page) override {
        Page = page;
        Calls.push_back("Page " + std::to_string(page));
    }
    void RebuildPalette() override { Calls.push_back("RebuildPalette"); }
    void ShowDisplayText(const std::string& text) override { Display = text; }
    void ClearDisplay() override { Display.clear(); }
    void PostStartMessage() override { Calls.push_back("Start"); }
    void PublishGUI() override { Calls.push_back("PublishGUI"); }
    void ShowVolume() override { Calls.push_back("ShowVolume"); }
    bool GetKeyActive(TSourcesKey key) override { return Keys[key]; }
    void SetKeyActive(TSourcesKey key, bool value) override { Keys[key] = value; }
    void HideMuteArrows() override { Calls.push_back("HideMuteArrows"); }
    void ReplaceWithRotation(TKivDib*, TKivDib*, int direction) override {
        Calls.push_back("Turn " + std::to_string(direction));
    }
    void BeginDrag(TPaletteAsset* item) override { DragArrows.push_back(item->GetArrows()); }
    TPaletteGeometry PaletteGeometry() override { return Geometry; }
    Platform::Gdi::RECT DragClip() override { return Clip; }

    int Page = 0;
    int Repaints = 0;
    std::string Display;
    std::vector<std::string> Calls;
    std::map<TSourcesKey, bool> Keys;
    std::vector<bool> DragArrows;
    TPaletteGeometry Geometry;
    Platform::Gdi::RECT Clip{100, 200, 300, 400};
};

class SourcesTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        setenv("XDG_CONFIG_HOME", (Root() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (Root() + "/data").c_str(), 1);
        setenv("XDG_DATA_DIRS", (Root() + "/system").c_str(), 1);
        setenv("KIV_AUDIO", "null", 1);
        m_Assets = PanelTest::MakeAssets();
        m_Ipc = std::make_unique<TKivIpc>(nullptr);
        m_Ipc->SetGroupName(std::string("Sources.") +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        ASSERT_TRUE(m_Ipc->Open());
    }
    void TearDown() override {
        m_Sources.reset();
        if (m_System) {
            m_System->SetIpc(nullptr);
            TObject::Free(m_System);
        }
        m_Ipc.reset();
        KivTest::TearDown();
    }
    // An in-process "System" with the options ProxyActive 1, LinkAudio,
    // LinkVideo, Video, Dvd (ints 0 to 4).
    void StartSystem(int32_t linkAudio, int32_t linkVideo = 0, int32_t video = 0, int32_t dvd = 0) {
        m_System = new TIpcSystem(nullptr);
        m_System->SetIpc(m_Ipc.get());
        SetOptions(linkAudio, linkVideo, video, dvd, false);
    }
    // Publishes the options; with notify the model hears them (pumped).
    void SetOptions(int32_t linkAudio, int32_t linkVideo, int32_t video, int32_t dvd, bool notify = true) {
        TSystemOption option{};
        option.Option = 1;
        option.Option2 = linkAudio;
        option.Distribution = linkVideo;
        option.Further[0] = video;
        option.Further[1] = dvd;
        m_System->SetOption(option);
        m_System->UpdateOption();
        if (notify) {
            // The model takes the record from the property at once; the
            // notification, when it comes, changes nothing further.
            m_Sources->OptionsChanged(nullptr, nullptr);
        }
    }
    void MakeSources() { m_Sources = std::make_unique<TSources>(m_Ipc.get(), m_Panel, *m_Assets); }
    bool Pump(const std::function<bool()>& done) {
        uint64_t deadline = Platform::MonotonicTicks() + 20000;
        while (Platform::MonotonicTicks() < deadline) {
            Platform::ProcessMessages();
            if (done())
                return true;
            Platform::WaitMessage(10);
        }
        return done();
    }
    // Slots then alternates as codes (0 empty).
    std::vector<int> Arrangement() const {
        std::vector<int> codes;
        for (TSource* s : m_Sources->GetSlots()) codes.push_back(s ? s->Code : -1);
        for (TSource* s : m_Sources->GetAlternates()) codes.push_back(s ? s->Code : -1);
        return codes;
    }
    static void Store(const std::string& name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(WritePlayerBinary(name, bytes.data(), static_cast<int>(bytes.size())));
    }
    static std::vector<int> Stored(const std::string& name) {
        std::vector<uint8_t> bytes(16);
        if (!ReadPlayerBinary(name, bytes.data(), 16))
            return {};
        return std::vector<int>(bytes.begin(), bytes.end());
    }

    std::unique_ptr<TPanelAssets> m_Assets;
    std::unique_ptr<TKivIpc> m_Ipc;
    TIpcSystem* m_System = nullptr;
    TFakeSourcesPanel m_Panel;
    std::unique_ptr<TSources> m_Sources;
};
