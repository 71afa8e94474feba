#include "MediaLibrary/MusicPhotoDatabase.h"
#include "PhotoFixture.h"
#include "Platform/System/NativeFiles.h"

namespace {

class MusicPhotoHiddenTest : public PhotoDatabaseTest {
protected:
    int32_t File(const std::string& path, int32_t location = LocalLocation) {
        TMusicFileItem item;
        item.Path = path;
        m_Db->BeginFileChanges();
        const int32_t id = m_Db->AddFile(item);
        m_Db->EndFileChanges();
        m_Db->EditRow(id, [&](TPhotoFilesTable* t) { t->FieldLocation()->SetAsInteger(location); });
        return id;
    }
    std::string FilterFile() { return DriveC() + "/db/photo/" + LocationFilterFileName; }
    std::vector<uint8_t> FilterBytes() {
        std::vector<uint8_t> bytes;
        Platform::ReadNativeFile(FilterFile(), bytes);
        return bytes;
    }
};

TEST_F(MusicPhotoHiddenTest, TheLocationFilterHidesDeviceOnlyFilesAndRemembersItself) {
    const int32_t device = File("E:\\zq-share\\d.jpg", DeviceLocation);
    const int32_t pc = File("C:\\P\\p.jpg");
    m_Db->UpdatedGroups.clear();

    m_Db->LoadLocationFilter(false);
    EXPECT_EQ(FilterBytes(), std::vector<uint8_t>{0});
    EXPECT_EQ(HiddenIdOf(device), 0);
    EXPECT_EQ(HiddenIdOf(pc), -1);
    EXPECT_FALSE(m_Db->ShowDeviceFiles);
    EXPECT_EQ(m_Db->UpdatedGroups.size(), 0u);  // the kind adds no group on a hide

    // The same value again changes nothing, even after the row was shown.
    m_Db->SetFileHidden(m_Db->FileRow(device), THideChange::Unhide, THiddenDate::Without);
    m_Db->LoadLocationFilter(false);
    EXPECT_EQ(HiddenIdOf(device), -1);
    Hide(device, THiddenDate::Without);

    m_Db->LoadLocationFilter(true);
    EXPECT_EQ(FilterBytes(), std::vector<uint8_t>{1});
    EXPECT_EQ(HiddenIdOf(device), -1);

    // A filter file of any other size counts as missing.
    ASSERT_TRUE(Platform::ReplaceNativeFile(FilterFile(), "ab", 2));
    m_Db->LoadLocationFilter(true);
    EXPECT_EQ(FilterBytes(), std::vector<uint8_t>{1});
}

TEST_F(MusicPhotoHiddenTest, AFilterHiddenCopyStaysAsTheFilterLeftIt) {
    SetProductType(2);
    const int32_t copy = File("E:\\zq-share\\a.jpg", DeviceLocation);
    const int32_t pc = File("C:\\P\\a.jpg");
    m_Db->EditRow(pc, [&](TPhotoFilesTable* t) { t->FieldLGReferenceID()->SetAsInteger(copy); });
    m_Db->EditRow(copy, [&](TPhotoFilesTable* t) { t->FieldLGReferenceID()->SetAsInteger(pc); });
    m_Db->LoadLocationFilter(false);
    Hide(pc);
    EXPECT_EQ(HiddenIdOf(copy), 0);
    Unhide(pc);
    EXPECT_EQ(HiddenIdOf(copy), 0);

    m_Db->LoadLocationFilter(true);
    Hide(pc);
    EXPECT_EQ(HiddenIdOf(copy), HiddenIdOf(pc));
    Unhide(pc);
    EXPECT_EQ(HiddenIdOf(copy), -1);
}

TEST_F(MusicPhotoHiddenTest, HidingByPathAndUnhidingByFolderMatchWholeComponents) {
    const int32_t music = File("C:\\Music\\a.jpg");
    const int32_t rock = File("C:\\Music\\Rock\\b.jpg");
    const int32_t musical = File("C:\\Musical\\c.jpg");
    const int32_t other = File("D:\\d.jpg");
    const std::vector<int32_t> all = {music, rock, musical, other};
    const auto hideAll = [&] {
        m_Db->HidePaths(
            {"c:\\music\\A.jpg", "C:\\Music\\Rock\\b.jpg", "C:\\Musical\\c.jpg", "D:\\d.jpg", "X:\\no.jpg"});
    };
    const auto visible = [&] {
        std::vector<bool> v;
        for (int32_t id : all) v.push_back(HiddenIdOf(id) == -1);
        return v;
    };
    hideAll();
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, false, false}));
    const int32_t group = HiddenIdOf(music);
    hideAll();  // rows hidden already are left alone
    EXPECT_EQ(HiddenIdOf(music), group);
    EXPECT_EQ(Groups().front().RefCount, 4);

    m_Db->UnhideAllFilesExcept({"C:\\Music"});
    EXPECT_EQ(visible(), (std::vector<bool>{false, false, true, true}));
    m_Db->UnhideFilesUnderPaths({"C:\\Music\\Rock\\"});
    EXPECT_EQ(visible(), (std::vector<bool>{false, true, true, true}));
    m_Db->UnhideAllFiles();
    EXPECT_EQ(visible(), (std::vector<bool>{true, true, true, true}));
    EXPECT_TRUE(Groups().empty());
}

}  // namespace
