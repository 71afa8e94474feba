#pragma once
// The photo collection model's tests: a user's home on drive C: of the test's
// KIV_ROOT (so every folder the model names lies there), the share's root on
// E:, photo rows put straight into the model's database, and a recorder of
// thumbnail announcements.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/MusicFileItem.h"
#include "Photo/PhotoGUI/Model/PhotoPlayer.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "Platform/Text/DateTime.h"
#include "Wait.h"

namespace KivPhotoModelFixture {

struct TFreeModel {
    void operator()(TPhotoPlayer* model) const { TObject::Free(model); }
};
using TModelPtr = std::unique_ptr<TPhotoPlayer, TFreeModel>;

// Who announced which record, in order.
class TProgressRecorder : public TObject {
public:
    struct TSeen {
        TObject* Sender;
        PKivThumbnail Thumbnail;
        bool Ready;
    };
    void Progress(TObject* sender, PKivThumbnail thumbnail) {
        Seen.push_back({sender, thumbnail, IsThumbnailReady(thumbnail)});
    }
    TThumbnailProgress Handler() { return TThumbnailProgress::Bind(this, &TProgressRecorder::Progress); }
    size_t CountOf(PKivThumbnail thumbnail) const {
        size_t count = 0;
        for (const TSeen& seen : Seen) count += seen.Thumbnail == thumbnail;
        return count;
    }
    std::vector<TSeen> Seen;
};

class PhotoModelTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        SetProductType(0);
        const std::string home = DriveC() + "/home/ann";
        std::filesystem::create_directories(home + "/Pictures");
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    }
    void TearDown() override {
        m_Model.reset();
        KivTest::TearDown();
    }

    static TModelPtr MakeModel() { return TModelPtr(TPlayerClass::Create<TPhotoPlayer>(nullptr)); }
    void MakeShareRoot() { std::filesystem::create_directories(DriveE() + "/zq-share/Photo"); }

    // A photo as the tag reader gives it; photos with the same checksum on the
    // PC and on the share are one photo and its copy.
    static TMusicFileItem Photo(const std::string& path, char checksum) {
        TMusicFileItem item;
        item.Path = path;
        item.Texts[1] = DateTimeToKeyString(EncodeDateTime(2008, 5, 17, 9, 30, 15, 0));
        item.Texts[2] = "Arvelon";
        item.Texts[3] = "K-1";
        item.Numbers = {640, 480, 24, 0};
        item.Size = 1000;
        item.LastWriteTime = 1000;
        item.Checksum.fill(static_cast<uint8_t>(checksum));
        return item;
    }
    // Puts the photos into the model's database; answers their DbIds in the
    // folder view, in order.
    std::vector<TDbId> AddPhotos(const std::vector<TMusicFileItem>& items) {
        EXPECT_TRUE(m_Model->PhotoDatabase()->ApplySearchResult({}, items));
        std::vector<TDbId> ids;
        for (const TMusicFileItem& item : items) {
            TDbId dbId;
            m_Model->GetDbIdOfPath(item.Path, 1, dbId);
            EXPECT_GT(dbId.FileId, 0) << item.Path;
            ids.push_back(dbId);
        }
        return ids;
    }

    // Pumps this thread's messages until condition holds (bounded).
    static bool PumpUntil(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return condition();
        });
    }

    TModelPtr m_Model;
};

}  // namespace KivPhotoModelFixture
