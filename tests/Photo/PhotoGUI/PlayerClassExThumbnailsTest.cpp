// The collection model's thumbnails: a photo's record at once and its
// announcement once to every listener, nothing for an item without a path,
// nothing for a model that is gone, and the cache file in the folder of the
// presentation.

#include "Photo/PhotoGUI/PlayerClassExThumbnails.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"
#include "PhotoModelFixture.h"
#include "Thumbnails/ThumbnailsFixture.h"

using namespace KivPhotoModelFixture;
using TGate = TThumbnailerSeam::TGate;

namespace {

class PhotoModelThumbnailsTest : public PhotoModelTest {
protected:
    void SetUp() override {
        PhotoModelTest::SetUp();
        // The worker's lowest priority would starve it on a loaded machine.
        TGenerelThumbnailsThread::WorkerPriority() = Platform::TThreadPriority::Normal;
    }
    void TearDown() override {
        PhotoModelTest::TearDown();
        TGenerelThumbnailsThread::WorkerPriority() = Platform::TThreadPriority::Lowest;
    }
    // A picture in the user's pictures folder; answers its suite path.
    std::string Picture(const std::string& name) {
        KivTestSupport::WriteFile(DriveC() + "/home/ann/Pictures/" + name, "bytes of " + name);
        return "C:\\home\\ann\\Pictures\\" + name;
    }
    TKivThumbnails& Store() { return dynamic_cast<TKivThumbnails&>(*m_Model->ThumbnailContainer()); }
    // The state text of a cache file's header.
    static std::string CacheState(const std::string& suitePath) {
        std::string native;
        if (!Platform::ToNativePath(suitePath, native))
            return "<no native path>";
        std::ifstream file(native, std::ios::binary);
        char state[32] = {};
        if (!file.read(state, sizeof state))
            return "<unreadable>";
        return std::string(state, strnlen(state, sizeof state));
    }
};

TEST_F(PhotoModelThumbnailsTest, APhotosRecordComesAtOnceAndIsAnnouncedOnceToEveryListener) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    m_Model = MakeModel();
    ASSERT_NE(m_Model->ThumbnailContainer(), nullptr);
    const std::vector<TDbId> ids =
        AddPhotos({Photo(Picture("harbour.jpg"), 'h'), Photo(Picture("pier.jpg"), 'p')});

    TProgressRecorder modelHeard, containerHeard;
    m_Model->OnThumbnailProgress = modelHeard.Handler();
    // A second listener on the container, added twice: it hears each once.
    m_Model->ThumbnailContainer()->AddNotify(containerHeard.Handler());
    m_Model->ThumbnailContainer()->AddNotify(containerHeard.Handler());

    PKivThumbnail harbour = m_Model->GetThumbnail(ids[0]);
    ASSERT_NE(harbour, nullptr);
    EXPECT_FALSE(IsThumbnailReady(harbour)) << "answered before it is made";
    EXPECT_EQ(m_Model->GetThumbnail(ids[0]), harbour) << "asked again: the same record";
    EXPECT_EQ(Store().FindThumbnail("C:\\home\\ann\\Pictures\\harbour.jpg"), harbour);
    m_Model->ThumbnailContainer()->Lock(harbour);
    EXPECT_TRUE(modelHeard.Seen.empty());

    seam.Permit();
    ASSERT_TRUE(PumpUntil([&] { return modelHeard.Seen.size() == 1; }));
    // A later photo's announcement follows any repeat of the first one.
    PKivThumbnail pier = m_Model->GetThumbnail(ids[1]);
    ASSERT_NE(pier, nullptr);
    seam.Permit();
    ASSERT_TRUE(PumpUntil([&] { return modelHeard.CountOf(pier) == 1; }));

    EXPECT_EQ(seam.Starts(), 2) << "one rendering per photo";
    EXPECT_EQ(modelHeard.CountOf(harbour), 1u);
    EXPECT_EQ(containerHeard.CountOf(harbour), 1u);
    EXPECT_EQ(containerHeard.CountOf(pier), 1u);
    ASSERT_EQ(modelHeard.Seen.size(), 2u);
    EXPECT_EQ(modelHeard.Seen[0].Sender, m_Model.get()) << "the model announces itself";
    EXPECT_TRUE(modelHeard.Seen[0].Ready);
    EXPECT_EQ(containerHeard.Seen[0].Sender, dynamic_cast<TObject*>(m_Model->ThumbnailContainer()));
    EXPECT_TRUE(IsThumbnailReady(harbour));
    m_Model->ThumbnailContainer()->RemoveNotify(containerHeard.Handler());
    m_Model->ThumbnailContainer()->UnLock(harbour);
}

TEST_F(PhotoModelThumbnailsTest, AnItemWithoutAFilePathHasNoThumbnailAndQueuesNothing) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    m_Model = MakeModel();
    // Two photos in one folder: the database names a path for a group of one.
    const std::vector<TDbId> ids =
        AddPhotos({Photo(Picture("field.jpg"), 'f'), Photo(Picture("wood.jpg"), 'w')});
    ASSERT_EQ(ids[0].GroupId, ids[1].GroupId);
    const TDbId pathless[] = {
        TDbId(),                                       // nothing
        TDbId(1, -1, -1),                              // a view
        TDbId(1, ids[0].GroupId, -1),                  // a folder
        TDbId(1, ids[0].GroupId, ids[0].FileId + 50),  // a file that is not there
    };
    for (const TDbId& dbId : pathless) {
        EXPECT_EQ(m_Model->GetThumbnail(dbId), nullptr)
            << dbId.ViewId << "/" << dbId.GroupId << "/" << dbId.FileId;
    }
    EXPECT_EQ(Store().GetRecordCount(), 0u);
    EXPECT_EQ(Store().GetQueuedRequestCount(), 0u);
    EXPECT_EQ(seam.Starts(), 0);
    EXPECT_NE(m_Model->GetThumbnail(ids[0]), nullptr) << "the file itself has one";
    // That request is in flight: the model's end stops it before the seam
    // that renders it goes.
    m_Model.reset();
}

// The model goes while the worker renders one photo and holds two more; the
// browser still holds the container. Nothing reaches the model afterwards,
// and the container's own end leaves its cache file clean.
TEST_F(PhotoModelThumbnailsTest, AModelDestroyedWithThumbnailsInFlightHearsNothingAndLeavesTheCacheClean) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    m_Model = MakeModel();
    const std::vector<TDbId> ids = AddPhotos({Photo(Picture("a.jpg"), 'a'), Photo(Picture("b.jpg"), 'b'),
                                              Photo(Picture("c.jpg"), 'c'), Photo(Picture("d.jpg"), 'd')});
    TProgressRecorder modelHeard, formHeard;
    m_Model->OnThumbnailProgress = modelHeard.Handler();
    // One made and saved before the model goes, so the cache file has content.
    m_Model->GetThumbnail(ids[0]);
    seam.Permit();
    ASSERT_TRUE(PumpUntil([&] { return modelHeard.Seen.size() == 1; }));
    const std::string cacheFile = dynamic_cast<TThumbnailContainer&>(Store()).GetFileName();

    TThumbnailContainerRef form(m_Model->ThumbnailContainer());
    form->AddNotify(formHeard.Handler());
    for (size_t i = 1; i < ids.size(); ++i) ASSERT_NE(m_Model->GetThumbnail(ids[i]), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; })) << "one rendering in flight";
    m_Model.reset();

    seam.SetGate(TGate::Open);
    ASSERT_TRUE(PumpUntil([&] { return formHeard.Seen.size() == 3; })) << "the container goes on";
    EXPECT_EQ(modelHeard.Seen.size(), 1u) << "nothing reached the model after it went";
    form->RemoveNotify(formHeard.Handler());
    form.reset();
    EXPECT_EQ(CacheState(cacheFile), TKivFileCache::ClosedState);

    // The same with the model as the container's only holder: its end stops
    // the rendering in flight and still leaves the file clean.
    seam.SetGate(TGate::Closed);
    m_Model = MakeModel();
    TProgressRecorder secondHeard;
    m_Model->OnThumbnailProgress = secondHeard.Handler();
    const std::vector<TDbId> more =
        AddPhotos({Photo(Picture("e.jpg"), 'e'), Photo(Picture("f.jpg"), 'f'), Photo(Picture("g.jpg"), 'g')});
    for (const TDbId& dbId : more) ASSERT_NE(m_Model->GetThumbnail(dbId), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));
    const size_t heardBefore = secondHeard.Seen.size();
    m_Model.reset();
    seam.SetGate(TGate::Open);
    Platform::ProcessMessages();
    EXPECT_EQ(secondHeard.Seen.size(), heardBefore);
    EXPECT_EQ(CacheState(cacheFile), TKivFileCache::ClosedState);
}

// The cache file lies in the data folder at the PC and in the centre's
// thumbnail folder in the television presentation; a PC in the television
// presentation has no such folder and keeps the data folder.
struct TPresentationCase {
    const char* Name;
    uint8_t ProductType;
    bool TvMode;
    bool CentreFolder;
};

class PhotoModelCacheFolderTest : public PhotoModelThumbnailsTest,
                                  public ::testing::WithParamInterface<TPresentationCase> {
protected:
    void TearDown() override {
        SetTVMode(false);
        PhotoModelThumbnailsTest::TearDown();
    }
};

TEST_P(PhotoModelCacheFolderTest, TheCacheFileLiesInTheFolderOfThePresentation) {
    const TPresentationCase& c = GetParam();
    MakeShareRoot();
    SetProductType(c.ProductType);
    SetTVMode(c.TvMode);
    TThumbnailerSeam seam;
    m_Model = MakeModel();
    ASSERT_FALSE(PhotoDataFolder().empty());
    const std::string expectedFolder = c.CentreFolder ? PhotoThumbnailFolder() : PhotoDataFolder();
    ASSERT_FALSE(expectedFolder.empty());
    if (c.CentreFolder) {
        EXPECT_EQ(expectedFolder, "E:\\Cache\\PhotoThumbnailCache\\");
    }
    std::string folder;
    m_Model->GetThumbnailFolder(folder);
    EXPECT_EQ(folder, expectedFolder);
    const std::string cacheFile = dynamic_cast<TThumbnailContainer&>(Store()).GetFileName();
    EXPECT_EQ(cacheFile, expectedFolder + "ThumbnailCache.kiv");

    TProgressRecorder heard;
    m_Model->OnThumbnailProgress = heard.Handler();
    const std::vector<TDbId> ids = AddPhotos({Photo(Picture("g.jpg"), 'g')});
    ASSERT_NE(m_Model->GetThumbnail(ids[0]), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return heard.Seen.size() == 1; }));
    m_Model.reset();
    EXPECT_TRUE(KivFileExists(cacheFile));
    const std::string other =
        (c.CentreFolder ? PhotoDataFolder() : std::string("E:\\Cache\\PhotoThumbnailCache\\")) +
        "ThumbnailCache.kiv";
    EXPECT_FALSE(KivFileExists(other));
}

INSTANTIATE_TEST_SUITE_P(Presentations, PhotoModelCacheFolderTest,
                         ::testing::Values(TPresentationCase{"Pc", 0, false, false},
                                           TPresentationCase{"CentreTv", 1, true, true},
                                           TPresentationCase{"PcTv", 2, true, false}),
                         [](const ::testing::TestParamInfo<TPresentationCase>& info) {
                             return std::string(info.param.Name);
                         });

}  // namespace
