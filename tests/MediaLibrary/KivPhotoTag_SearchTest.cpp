// Complete and update searches over a generated photo tree with the photo tag
// reader as the search's tagger.
#include <cstdlib>
#include <filesystem>
#include <map>

#include "ImageFixtures.h"
#include "KivTest.h"
#include "MediaLibrary/KivPhotoTag.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/SearchEngineWrapper.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "SearchSettingsHome.h"
#include "Wait.h"

using namespace KivImageFixtures;

namespace {

class TSearchLog : public TObject {
public:
    void Stopped(TObject*) { Log.push_back("stopped"); }
    void Complete(TObject*) { Log.push_back("complete"); }
    void Update(TObject*) { Log.push_back("update"); }
    std::vector<std::string> Log;
};

class KivPhotoTagSearchTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        StartPhotoSettingsIn(DriveE() + "/home/ann");
        SetStrings(skMasks, {".jpg", ".png", ".gif", ".avi"});
        SetStrings(skWhiteDrives, {"C:\\"});
        SetStrings(skRoots, {});
        SetStrings(skCuts, {});
        SetStrings(skGreyDrives, {});
        m_Wrapper.TaggerClass = [] { return std::unique_ptr<TKivTagger>(new TKivPhotoTag); };
        m_Wrapper.OnSearchStopped = TSearchNotifyEvent::Bind(&m_Log, &TSearchLog::Stopped);
        m_Wrapper.OnCompleteSearchDone = TSearchNotifyEvent::Bind(&m_Log, &TSearchLog::Complete);
        m_Wrapper.OnUpdateSearchDone = TSearchNotifyEvent::Bind(&m_Log, &TSearchLog::Update);
    }
    static void SetStrings(int key, const std::vector<std::string>& items) {
        TStringList list;
        for (const auto& s : items) list.Add(s);
        ASSERT_TRUE(SetList(key, list));
    }
    void Write(const std::string& rel, const std::string& bytes) {
        KivTestSupport::WriteFile(DriveC() + "/Photos/" + rel, bytes);
    }
    // Waits for the search's end event, dispatching its messages meanwhile.
    std::string AwaitEnd() {
        m_Log.Log.clear();
        bool ended = KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return !m_Log.Log.empty();
        });
        return ended ? m_Log.Log[0] : std::string("no end");
    }
    std::map<std::string, const TMusicFileItem*> Results() const {
        std::map<std::string, const TMusicFileItem*> byName;
        for (const TMusicFileItem* item : *m_Wrapper.GetResultList())
            byName[item->Path.substr(item->Path.rfind('\\') + 1)] = item;
        return byName;
    }

    TSearchEngineWrapper m_Wrapper;
    TSearchLog m_Log;
};

TExifTags Camera(const std::string& date, const std::string& make) {
    TExifTags tags;
    tags.DateTimeOriginal = date;
    tags.Make = make;
    tags.Model = "K-" + make;
    return tags;
}

}  // namespace

TEST_F(KivPhotoTagSearchTest, CompleteAndUpdateSearchesReadEveryNewPhoto) {
    Write("2008/harbour.jpg", AddExif(MakeJpeg(40, 30, 3, 1), Camera("2008:05:17 09:30:15", "Arvelon")));
    Write("2008/field.jpg", AddExif(MakeJpeg(40, 30, 1, 2), Camera("2008:06:01 18:00:00", "Kestrel")));
    Write("shots/screen.png", MakePng(40, 30, 6, 8, false, 3));
    Write("shots/anim.gif", MakeGif(40, 30, 4, true, 4));
    Write("clip.avi", std::string(4096, 'v') + "some video bytes of the clip" + std::string(4096, 'w'));
    Write("broken.jpg", "\xFF\xD8\xFF\xE1 this is not a picture");

    ASSERT_TRUE(m_Wrapper.StartCompleteSearch());
    ASSERT_EQ(AwaitEnd(), "complete");
    auto found = Results();
    ASSERT_EQ(found.size(), 5u);  // the broken file is dropped
    EXPECT_EQ(found.count("broken.jpg"), 0u);
    EXPECT_EQ(found["harbour.jpg"]->Texts[1], DateTimeToKeyString(EncodeDateTime(2008, 5, 17, 9, 30, 15, 0)));
    EXPECT_EQ(found["harbour.jpg"]->Texts[2], "Arvelon");
    EXPECT_EQ(found["field.jpg"]->Texts[3], "K-Kestrel");
    EXPECT_EQ(found["field.jpg"]->Numbers[2], 8);
    EXPECT_EQ(found["screen.png"]->Numbers[2], 32);
    EXPECT_EQ(found["anim.gif"]->Numbers[0], 40);
    for (const auto& [name, item] : found) {
        EXPECT_EQ(item->Texts[1].size(), 8u) << name;
        EXPECT_FALSE(TKivMediaCheckSum::IsEmpty(item->Checksum)) << name;
    }
    EXPECT_NE(found["harbour.jpg"]->Checksum, found["field.jpg"]->Checksum);

    // The database now knows every file; one changes, one is new.
    TMusicFileRecords records;
    for (const TMusicFileItem* item : *m_Wrapper.GetResultList()) {
        TMusicFileRecord record;
        record.Path = item->Path;
        record.LastWriteTime = item->LastWriteTime;
        record.CreationTime = item->CreationTime;
        record.Size = item->Size;
        records.push_back(record);
    }
    m_Wrapper.SetFileRecords(records);
    Write("shots/screen.png", MakePng(48, 30, 2, 16, false, 5));
    Write("2008/pier.jpg", AddExif(MakeJpeg(40, 30, 3, 6), Camera("2008:07:04 12:00:00", "Arvelon")));

    ASSERT_TRUE(m_Wrapper.StartUpdateSearch());
    ASSERT_EQ(AwaitEnd(), "update");
    found = Results();
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found["screen.png"]->Numbers[0], 48);
    EXPECT_EQ(found["screen.png"]->Numbers[2], 48);
    EXPECT_FALSE(TKivMediaCheckSum::IsEmpty(found["screen.png"]->Checksum));
    EXPECT_EQ(found["pier.jpg"]->Texts[1], DateTimeToKeyString(EncodeDateTime(2008, 7, 4, 12, 0, 0, 0)));
    EXPECT_FALSE(TKivMediaCheckSum::IsEmpty(found["pier.jpg"]->Checksum));
    // Unchanged files are not read again.
    EXPECT_TRUE(TKivMediaCheckSum::IsEmpty(found["harbour.jpg"]->Checksum));
}
