#pragma once
// A photo picture in TV presentation on a simulated music centre (E: through
// KIV_DRIVES): large JPEGs on the share with their transcoded images, the
// transcode index in the test's data folder, and a fake clock for the
// picture's timers.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "../Transcode/TranscodeFixture.h"
#include "Graphics/ApplicationGlobal.h"
#include "ImageFixtures.h"
#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/Table.h"
#include "Platform/Imaging/PhotoPlayerPool.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/Clock.h"
#include "Wait.h"

// Writes down the picture's notices in order.
class TPictureRecorder : public TObject {
public:
    void Loaded(TObject*) { Log.push_back("loaded"); }
    void Failed(TObject*) { Log.push_back("failed"); }
    void Step() { Log.push_back("step"); }
    void FileSaved(TObject*, const std::string& fileName) { Saved.push_back(fileName); }

    std::vector<std::string> Log;
    std::vector<std::string> Saved;
};

class PictureFixture : public TranscodeFixture {
protected:
    void SetUp() override {
        TranscodeFixture::SetUp();
        ::setenv("XDG_DATA_HOME", (DriveC() + "/data").c_str(), 1);
        SetTVMode(true);
        // Images of 320 x 240 keep the decodes small; the sources stay large.
        SetVideoModes({{320, 240}});
        ClearPendingSaves();
        m_Transcoder = std::make_unique<TKivTranscoder>();
        MakePicture();
    }
    void TearDown() override {
        m_Picture.reset();
        EXPECT_TRUE(KivTestSupport::WaitUntil([] {
            Platform::ProcessMessages();
            return PendingSaveCount() == 0 &&
                   Platform::Imaging::PhotoPlayerDetail::PhotoDecodesPending() == 0;
        }));
        ClearPendingSaves();
        ReleaseDisplayedFile();
        m_Transcoder.reset();
        SetTVMode(false);
        TranscodeFixture::TearDown();
    }

    void MakePicture() {
        m_Picture = std::make_unique<TKivPhotoBitmap>();
        m_Picture->SetBounds(0, 0, 64, 48);
        m_Picture->OnLoaded = TNotifyEvent::Bind(&m_Recorder, &TPictureRecorder::Loaded);
        m_Picture->OnLoadFailed = TNotifyEvent::Bind(&m_Recorder, &TPictureRecorder::Failed);
        m_Picture->OnReadAheadStep = TMethod<void()>::Bind(&m_Recorder, &TPictureRecorder::Step);
        m_Picture->OnFileSaved =
            TMethod<void(TObject*, const std::string&)>::Bind(&m_Recorder, &TPictureRecorder::FileSaved);
    }

    // A share photo large enough for an image, and its current image whose
    // description ends in digit ("" keeps the source's own turn).
    std::string PutTranscoded(const std::string& name, uint32_t seed, const std::string& digit = "") {
        const std::string source = PutSource(name, KivImageFixtures::MakeJpeg(1280, 960, 3, seed));
        std::string description = m_Transcoder->GetFileStamp(source) +
                                  m_Transcoder->GetFileFingerprint(source) +
                                  m_Transcoder->GetOrientationString(source);
        if (!digit.empty())
            description.back() = digit[0];
        KivImageFixtures::TExifTags tags;
        tags.Description = description;
        PutCache(name + ".PNG", KivImageFixtures::AddExif(KivImageFixtures::MakePng(320, 240, 2, 8), tags));
        return source;
    }
    // A small share photo that needs no image.
    std::string PutPlain(const std::string& name, uint32_t seed) {
        return PutSource(name, KivImageFixtures::MakeJpeg(64, 48, 3, seed));
    }

    bool Pump(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return condition();
        });
    }
    // Shows path and waits until the picture has it decoded (or failed).
    void Show(const std::string& path) {
        const size_t before = m_Recorder.Log.size();
        m_Picture->ShowPhoto(path);
        EXPECT_TRUE(Pump([&] { return !m_Picture->Loading() || m_Recorder.Log.size() > before; }));
    }
    void Tick(uint64_t ms) {
        m_Clock->Advance(ms);
        Platform::ProcessMessages();
    }
    // The paths on the centre's waiting list, as another connection reads them.
    std::vector<std::string> WaitingPaths() {
        std::vector<std::string> paths;
        if (!KivTestSupport::FileExists(DriveC() + "/data/KivMediaDatabase/Transcode"))
            return paths;
        Platform::TDatabase db;
        db.SetDirectory(DriveC() + "/data/KivMediaDatabase/Transcode");
        db.Open();
        Platform::TTable table(&db);
        table.SetTableName("WaitingList");
        table.SetIndexName("AccessTimeIndex");
        table.Open();
        for (table.First(); !table.Eof(); table.Next())
            paths.push_back(table.FieldByName("FilePath")->AsString());
        return paths;
    }
    int32_t EntryOf(const std::string& fileName) { return m_Picture->FindCacheEntryExact(fileName); }
    bool EntryDecoded(const std::string& fileName) {
        const int32_t index = EntryOf(fileName);
        return index >= 0 && m_Picture->CacheEntry(size_t(index)).Decoded;
    }

    Platform::TScopedFakeClock m_Clock;
    std::unique_ptr<TKivTranscoder> m_Transcoder;
    TPictureRecorder m_Recorder;
    std::unique_ptr<TKivPhotoBitmap> m_Picture;
};
