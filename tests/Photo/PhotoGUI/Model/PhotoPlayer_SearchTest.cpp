// The photo model's searches on a generated folder: a complete search and an
// update search fill the database and fire the model's events in order; a
// synchronous update is refused while a search runs; a dropped folder comes
// in through the drag-and-drop search; the centre hears of changed files.
// Also the details the information view saves (ApplyFileResults) and the
// channel's file-changed property.

#include <gtest/gtest.h>

#include <filesystem>

#include "../PhotoModelFixture.h"
#include "ImageFixtures.h"
#include "KivMediaCommunication/KivLinkMediaAccess.h"
#include "MediaLibrary/KivSearchSettings.h"

using namespace KivPhotoModelFixture;
using namespace KivImageFixtures;

namespace {

// What the model told, in order.
class TModelEvents : public TObject {
public:
    explicit TModelEvents(TPhotoVideoPlayer* model) : m_Model(model) {}
    void Bind() {
        m_Model->OnSearchProgress = TSearchProgressEvent::Bind(this, &TModelEvents::Progress);
        m_Model->OnDatabaseChanged = TNotifyEvent::Bind(this, &TModelEvents::Changed);
        m_Model->OnSearchFinished = TNotifyEvent::Bind(this, &TModelEvents::Finished);
        m_Model->OnDragDropSearchFinished = TDragDropSearchDoneEvent::Bind(this, &TModelEvents::Dropped);
        m_Model->OnFileChanged = TNotifyEvent::Bind(this, &TModelEvents::FileChanged);
        m_Model->OnDeviceCollectionChanged = TNotifyEvent::Bind(this, &TModelEvents::Collection);
        m_Model->OnMediaArrived = TNotifyEvent::Bind(this, &TModelEvents::Arrived);
    }
    void Progress(TObject*, const std::string&, int) {
        if (Seen.empty() || Seen.back() != "progress")
            Seen.push_back("progress");
    }
    void Changed(TObject*) {
        Seen.push_back(m_Model->IsUpdating() ? "changed while updating" : "changed");
        // As the form does: a change announced without a merge is merged.
        if (MergeOnChange)
            m_Model->ApplySearchResults();
    }
    void Finished(TObject*) { Seen.push_back("finished"); }
    void Dropped(TObject*, const TStringArray& files, const TStringArray& folders) {
        Seen.push_back("dropped " + std::to_string(files.size()) + " " + std::to_string(folders.size()));
    }
    void FileChanged(TObject*) { Seen.push_back("file changed"); }
    void Collection(TObject*) { Seen.push_back("collection"); }
    void Arrived(TObject*) { Seen.push_back("arrived"); }
    bool Has(const std::string& what) const {
        return std::find(Seen.begin(), Seen.end(), what) != Seen.end();
    }
    // Seen without the progress reports, which come as the search's pace allows.
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        for (const std::string& s : Seen)
            if (s != "progress")
                steps.push_back(s);
        return steps;
    }

    std::vector<std::string> Seen;
    bool MergeOnChange = false;

private:
    TPhotoVideoPlayer* m_Model;
};

class PhotoModelSearchTest : public PhotoModelTest {
protected:
    void SetUp() override {
        PhotoModelTest::SetUp();
        InitializeKivSearchUtils("PHOTO");
        SetStrings(skRoots, {});
        SetStrings(skCuts, {});
        SetStrings(skWhiteDrives, {"C:\\"});
        SetStrings(skGreyDrives, {});
        m_Pictures = DriveC() + "/home/ann/Pictures/";
    }
    void TearDown() override {
        m_Events.reset();
        PhotoModelTest::TearDown();
    }
    static void SetStrings(int key, const std::vector<std::string>& items) {
        TStringList list;
        for (const auto& s : items) list.Add(s);
        ASSERT_TRUE(SetList(key, list));
    }
    void Make() {
        m_Model = MakeModel();
        m_Events = std::make_unique<TModelEvents>(m_Model.get());
        m_Events->Bind();
    }
    void Picture(const std::string& rel, const std::string& bytes) {
        KivTestSupport::WriteFile(m_Pictures + rel, bytes);
    }
    static std::string Jpeg(const std::string& date, const std::string& make, uint32_t seed) {
        TExifTags tags;
        tags.DateTimeOriginal = date;
        tags.Make = make;
        tags.Model = "K-" + make;
        return AddExif(MakeJpeg(40, 30, 3, seed), tags);
    }
    // The generated folder: two JPEGs with EXIF, a PNG and a video.
    void GeneratedFolder() {
        Picture("2008/harbour.jpg", Jpeg("2008:05:17 09:30:15", "Arvelon", 1));
        Picture("2008/pier.jpg", Jpeg("2008:05:20 10:00:00", "Arvelon", 2));
        Picture("sea.png", MakePng(20, 10, 2, 8));
        Picture("clip.avi", std::string(4096, 'v') + "the clip's own bytes" + std::string(4096, 'w'));
    }
    bool WaitFinished(size_t count) {
        return PumpUntil([&] {
            size_t finished = 0;
            for (const std::string& s : m_Events->Seen) finished += s == "finished";
            return finished >= count;
        });
    }
    std::string Maker(const std::string& path) {
        TDbId dbId;
        m_Model->GetDbIdOfPath(path, PhotoFolderView, dbId);
        TMusicFileItem tag;
        m_Model->GetEntryTagInfo(dbId, tag);
        return tag.Texts[2];
    }

    std::string m_Pictures;
    std::unique_ptr<TModelEvents> m_Events;
};

TEST_F(PhotoModelSearchTest, CompleteAndUpdateSearchesFillTheDatabaseAndTellTheFormInOrder) {
    GeneratedFolder();
    Make();
    ASSERT_TRUE(m_Model->StartCompleteSearch());
    EXPECT_TRUE(m_Model->IsSearching());
    // A synchronous update waits for no running search: it is refused.
    EXPECT_FALSE(
        m_Model->UpdateDatabase({"C:\\home\\ann\\Pictures\\sea.png"}, {}, TPhotoVideoPlayer::TNotify::No));
    EXPECT_FALSE(m_Model->ApplySearchResults());
    ASSERT_TRUE(WaitFinished(1));
    EXPECT_EQ(m_Events->Steps(), (std::vector<std::string>{"changed while updating", "finished"}));
    EXPECT_EQ(m_Model->GetFileCount(), 4);
    EXPECT_EQ(Maker("C:\\home\\ann\\Pictures\\2008\\pier.jpg"), "Arvelon");
    TStringList grey;
    GetList(skGreyDrives, grey);
    EXPECT_EQ(grey.GetCommaText(), "C:\\") << "the searched drive is kept for the update search";

    // A new photo and one taken anew under the same name.
    Picture("2009/field.jpg", Jpeg("2009:06:01 18:00:00", "Kestrel", 3));
    Picture("2008/pier.jpg", Jpeg("2008:05:20 10:00:00", "Ostrava", 4) + std::string(100, '\0'));
    std::filesystem::last_write_time(m_Pictures + "2008/pier.jpg",
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(1));
    m_Events->Seen.clear();
    ASSERT_TRUE(m_Model->StartUpdateSearch());
    EXPECT_FALSE(m_Model->StartUpdateSearch()) << "one search at a time";
    ASSERT_TRUE(WaitFinished(1));
    EXPECT_EQ(m_Events->Steps(), (std::vector<std::string>{"changed while updating", "finished"}));
    EXPECT_EQ(m_Model->GetFileCount(), 5);
    EXPECT_EQ(Maker("C:\\home\\ann\\Pictures\\2008\\pier.jpg"), "Ostrava");

    // Nothing changed: the search finishes without a change.
    m_Events->Seen.clear();
    ASSERT_TRUE(m_Model->StartUpdateSearch());
    ASSERT_TRUE(WaitFinished(1));
    EXPECT_EQ(m_Events->Steps(), std::vector<std::string>{"finished"});
}

TEST_F(PhotoModelSearchTest, ADroppedFolderAndASinglePathComeInWithoutASearchOfTheRoots) {
    Picture("only.jpg", Jpeg("2008:05:17 09:30:15", "Arvelon", 1));
    KivTestSupport::WriteFile(DriveC() + "/drop/a.jpg", Jpeg("2010:01:02 03:04:05", "Kestrel", 5));
    KivTestSupport::WriteFile(DriveC() + "/drop/b.png", MakePng(20, 10, 2, 8));
    KivTestSupport::WriteFile(DriveC() + "/drop/notes.txt", "no photo");
    KivTestSupport::WriteFile(DriveC() + "/single/c.jpg", Jpeg("2011:01:02 03:04:05", "Ostrava", 6));
    Make();
    m_Events->MergeOnChange = true;

    ASSERT_TRUE(m_Model->DragDropSearch({}, {"C:\\drop"}, TPhotoVideoPlayer::TAddParents::No));
    EXPECT_FALSE(m_Model->DropHeldNoMedia());
    ASSERT_TRUE(PumpUntil([&] { return m_Events->Has("dropped 0 1"); }));
    EXPECT_EQ(m_Events->Steps(), (std::vector<std::string>{"changed", "dropped 0 1"}));
    EXPECT_EQ(m_Model->GetFileCount(), 2) << "a.jpg and b.png; the roots were not searched";
    EXPECT_EQ(Maker("C:\\drop\\a.jpg"), "Kestrel");

    // A drop without media is told.
    KivTestSupport::WriteFile(DriveC() + "/empty/readme.txt", "nothing");
    m_Events->Seen.clear();
    ASSERT_TRUE(m_Model->DragDropSearch({}, {"C:\\empty"}, TPhotoVideoPlayer::TAddParents::No));
    EXPECT_TRUE(m_Model->DropHeldNoMedia());
    ASSERT_TRUE(PumpUntil([&] { return m_Events->Has("dropped 0 1"); }));
    EXPECT_EQ(m_Model->GetFileCount(), 2);

    // A single path is looked up, searched for and added in one call.
    m_Events->Seen.clear();
    TDbId single;
    m_Model->GetOrAddDbIdOfPath("C:\\single\\c.jpg", TDbId(PhotoFolderView, -1, -1),
                                TPhotoVideoPlayer::TNotify::Yes, single);
    EXPECT_TRUE(single.IsFile());
    EXPECT_EQ(m_Model->GetFileCount(), 3);
    EXPECT_EQ(m_Events->Steps(), std::vector<std::string>{"changed"});
    TDbId again;
    m_Model->AddPathToFolders("C:\\single\\c.jpg", TPhotoVideoPlayer::TNotify::Yes, again);
    EXPECT_TRUE(TDbId::SameIds(single, again));
    EXPECT_EQ(m_Events->Steps(), std::vector<std::string>{"changed"}) << "a known path is not searched again";
    TDbId missing;
    m_Model->GetOrAddDbIdOfPath("C:\\single\\gone.jpg", TDbId(PhotoFolderView, -1, -1),
                                TPhotoVideoPlayer::TNotify::No, missing);
    EXPECT_FALSE(missing.IsFile());
    EXPECT_EQ(m_Model->GetFileCount(), 3);
}

TEST_F(PhotoModelSearchTest, OnTheCentreTheChangedFilesArePublished) {
    SetProductType(1);
    MakeShareRoot();
    GeneratedFolder();
    Make();
    ASSERT_NE(m_Model->Sac(), nullptr);
    ASSERT_TRUE(m_Model->StartCompleteSearch());
    ASSERT_TRUE(WaitFinished(1));
    TKivlinkMediaSacStream value;
    ASSERT_TRUE(m_Model->Sac()->GetProperty("PhotoFileChanged", value));
    TSacStringList lines;
    lines.LoadFromStream(value);
    EXPECT_EQ(lines.Count(), 4);
    EXPECT_GE(lines.IndexOf("C:\\home\\ann\\Pictures\\sea.png"), 0) << lines.GetText();
}

TEST_F(PhotoModelSearchTest, TheFileChangedPropertyTellsTheCentreOnlyOfTheChangeAndThePcOfTheCollection) {
    struct TCase {
        uint8_t ProductType;
        const char* Property;
        std::vector<std::string> Expected;
    };
    const std::vector<TCase> cases = {
        {1, "PhotoFileChanged", {"file changed"}},
        {2, "PhotoFileChanged", {"collection"}},
        {1, "PhotoFileCollection", {"collection"}},
        {2, "PhotoFileCollection", {"arrived"}},
        {1, "PhotoFavorites", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.ProductType) + " " + c.Property);
        SetProductType(c.ProductType);
        Make();
        TKivlinkMediaSacStream stream;
        m_Model->SacChanged(nullptr, c.Property, stream);
        EXPECT_EQ(m_Events->Seen, c.Expected);
        m_Events.reset();
        m_Model.reset();
    }
}

class PhotoModelFileResultsTest : public PhotoModelTest {
protected:
    void SetUp() override {
        PhotoModelTest::SetUp();
        m_Model = MakeModel();
        m_Ids = AddPhotos({Photo("C:\\p\\a.jpg", 'a'), Photo("C:\\p\\b.jpg", 'b')});
    }
    TMusicFileRecords Records(const std::string& path) {
        TMusicFileRecords records;
        m_Model->PhotoDatabase()->GetFileRecordsOf({}, {}, records, {path});
        return records;
    }
    // The saved details of a photo: a new maker, a new stamp.
    static std::vector<TMusicFileItem*> Saved(const std::string& path, char checksum,
                                              const std::string& maker) {
        TMusicFileItem item = Photo(path, checksum);
        item.Texts[2] = maker;
        item.LastWriteTime = 2000;
        return {new TMusicFileItem(item)};
    }

    std::vector<TDbId> m_Ids;
};

TEST_F(PhotoModelFileResultsTest, SavedDetailsChangeTheCurrentEntryOnlyWhenItIsTheSameFile) {
    m_Model->PlayEntry(m_Ids[0], TPhotoVideoPlayer::TReuse::Yes);

    // Another file: saved, the current entry and its tags stay.
    std::vector<TMusicFileItem*> items = Saved("C:\\p\\b.jpg", 'b', "Kestrel");
    TDbId other = m_Ids[1];
    EXPECT_TRUE(m_Model->ApplyFileResults(Records("C:\\p\\b.jpg"), items, other));
    EXPECT_TRUE(items.empty()) << "taken over";
    EXPECT_TRUE(TDbId::SameIds(m_Model->CurrentEntry, m_Ids[0]));
    EXPECT_EQ(m_Model->CurrentTag().Texts[2], "Arvelon");
    TMusicFileItem tag;
    m_Model->GetEntryTagInfo(m_Ids[1], tag);
    EXPECT_EQ(tag.Texts[2], "Kestrel");
    EXPECT_EQ(other.FileId, m_Ids[1].FileId);

    // The current file: its tags are the saved ones.
    items = Saved("C:\\p\\a.jpg", 'a', "Ostrava");
    TDbId current = m_Ids[0];
    EXPECT_TRUE(m_Model->ApplyFileResults(Records("C:\\p\\a.jpg"), items, current));
    EXPECT_EQ(m_Model->CurrentTag().Texts[2], "Ostrava");
    EXPECT_TRUE(TDbId::SameIds(m_Model->CurrentEntry, current));

    // A favourite entry is saved and left as it is.
    items = Saved("C:\\p\\a.jpg", 'a', "Velmor");
    TDbId favourite(7, 1, 3);
    EXPECT_TRUE(m_Model->ApplyFileResults(Records("C:\\p\\a.jpg"), items, favourite));
    EXPECT_TRUE(TDbId::SameIds(favourite, TDbId(7, 1, 3)));
    EXPECT_EQ(m_Model->CurrentTag().Texts[2], "Ostrava") << "the cached tags stay";
}

TEST_F(PhotoModelFileResultsTest, TheItemsAreFreedAlsoWhenTheDatabaseRefuses) {
    // The engine refuses a new row: the merge is rolled back and refuses.
    m_Model->PhotoDatabase()->Engine().Exec(
        "CREATE TRIGGER Boom BEFORE INSERT ON PhotoFiles BEGIN SELECT RAISE(ABORT, 'injected'); END");
    std::vector<TMusicFileItem*> items = Saved("C:\\p\\new.jpg", 'n', "Kestrel");
    items.push_back(new TMusicFileItem(Photo("C:\\p\\newer.jpg", 'm')));
    TDbId dbId = m_Ids[0];
    EXPECT_FALSE(m_Model->ApplyFileResults({}, items, dbId));
    EXPECT_TRUE(items.empty());
    EXPECT_EQ(m_Model->GetFileCount(), 2);
    EXPECT_TRUE(TDbId::SameIds(dbId, m_Ids[0]));
}

}  // namespace
