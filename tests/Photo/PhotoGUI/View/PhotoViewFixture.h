#pragma once
// The photo view's tests: a headless window on the suite's fake clock,
// generated JPEGs on drive C: and a decoder seam that holds a decode until
// the test lets it go.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/KivImage.h"
#include "ImageFixtures.h"
#include "KivTest.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Photo/PhotoGUI/View/PhotoViewPicture.h"
#include "Platform/Imaging/PhotoPlayer.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Platform/Windowing/Headless.h"
#include "Wait.h"

template <class T>
struct TFreeNode {
    void operator()(T* node) const { TObject::Free(node); }
};
template <class T>
using TOwnedNode = std::unique_ptr<T, TFreeNode<T>>;

// Writes down the events a view or picture fires, in order.
class TViewRecorder : public TObject {
public:
    void Loaded(TObject* sender) {
        Log.push_back("loaded");
        Sender = sender;
    }
    void Failed(TObject* sender) {
        Log.push_back("failed");
        Sender = sender;
    }
    void AlreadyShown(TObject* sender) {
        Log.push_back("already");
        Sender = sender;
    }
    void ModeChanged(TObject*) { Log.push_back("mode"); }
    size_t Count(const std::string& what) const { return size_t(std::count(Log.begin(), Log.end(), what)); }

    std::vector<std::string> Log;
    TObject* Sender = nullptr;
};

class PhotoViewFixture : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        ClearPendingSaves();
        SetTVMode(false);
        LoadingNoticeArmed = false;
        Platform::Windowing::SetBackend(&m_Backend);
        m_Image = new TKivImage();
        m_Image->SetBounds(0, 0, ImageWidth, ImageHeight);
        m_Image->SetVisible(true);
    }
    void TearDown() override {
        Release();
        Platform::Imaging::SetPhotoDecodeSeam({});
        if (m_Image)
            m_Image->SetBitmap(nullptr);
        FreeNodes();
        EXPECT_TRUE(KivTestSupport::WaitUntil([] {
            Platform::ProcessMessages();
            return PendingSaveCount() == 0 &&
                   Platform::Imaging::PhotoPlayerDetail::PhotoDecodesPending() == 0;
        }));
        TObject::Free(m_Image);
        m_Image = nullptr;
        Platform::Windowing::SetBackend(nullptr);
        LoadingNoticeArmed = false;
        KivTest::TearDown();
    }
    // Nodes the test made, freed before the window.
    virtual void FreeNodes() {}

    // A JPEG on C: by name; answers its DOS path.
    std::string PutJpeg(const std::string& name, int32_t width = 64, int32_t height = 48, uint32_t seed = 1) {
        KivTestSupport::WriteFile(DriveC() + "/" + name, KivImageFixtures::MakeJpeg(width, height, 3, seed));
        return "C:\\" + name;
    }
    std::string PutBytes(const std::string& name, const std::string& bytes) {
        KivTestSupport::WriteFile(DriveC() + "/" + name, bytes);
        return "C:\\" + name;
    }

    // From now on every decode waits in the pool until Release.
    void HoldDecodes() {
        m_Held = true;
        Platform::Imaging::SetPhotoDecodeSeam([this](const Platform::Imaging::TDecodeOptions& options) {
            ++m_Entered;
            KivTestSupport::WaitUntil([&] { return !m_Held.load() || options.Abort->load(); }, 60000);
        });
    }
    void Release() { m_Held = false; }
    bool WaitEntered(int count) {
        return KivTestSupport::WaitUntil([&] { return m_Entered.load() >= count; });
    }

    void Pump() {
        Platform::Windowing::PumpMessages();
        Platform::ProcessMessages();
    }
    bool PumpUntil(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Pump();
            return condition();
        });
    }
    // The fake clock moves on; the timers due run.
    void Tick(uint64_t ms) {
        m_Clock->Advance(ms);
        Pump();
    }

    static constexpr int32_t ImageWidth = 320, ImageHeight = 240;

    Platform::TScopedFakeClock m_Clock;
    Platform::Windowing::THeadlessBackend m_Backend;
    TKivImage* m_Image = nullptr;
    std::atomic<bool> m_Held{false};
    std::atomic<int> m_Entered{0};
    TViewRecorder m_Recorder;
};
