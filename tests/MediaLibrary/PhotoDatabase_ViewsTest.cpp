#include "KivMediaCommunication/StringConstants.h"
#include "PhotoDatabaseFixture.h"

namespace {

class PhotoViewsTest : public PhotoDbTest {
protected:
    std::vector<std::string> Names(const TDbIdList& list) {
        std::vector<std::string> names;
        for (int i = 0; i < list.Count(); ++i) names.push_back(list[i].Name());
        return names;
    }
    std::vector<int32_t> FileIds(const TDbIdList& list) {
        std::vector<int32_t> ids;
        for (int i = 0; i < list.Count(); ++i) ids.push_back(list[i].FileId);
        return ids;
    }
    TDbIdList Groups(int32_t view) {
        TDbIdList list;
        EXPECT_TRUE(m_Db->GetGroupList(TDbId(view, -1, -1), list));
        return list;
    }
    TDbIdList FilesOf(int32_t view, int32_t group) {
        TDbIdList list;
        EXPECT_TRUE(m_Db->GetFileList(TDbId(view, group, -1), list));
        return list;
    }
    static std::string Label(int count) {
        std::string s;
        TPhotoDatabase::FormatCountText(count, s);
        return s;
    }
};

TEST_F(PhotoViewsTest, CountLabels) {
    const std::string files = GetString(TTextId::CountFiles);
    const std::string photo = GetString(TTextId::CountPhoto);
    const std::string photos = GetString(TTextId::CountPhotos);
    EXPECT_EQ(Label(0), "(000 " + files + ")");
    EXPECT_EQ(Label(-2), "(000 " + files + ")");
    EXPECT_EQ(Label(1), "(001 " + photo + ")");
    EXPECT_EQ(Label(7), "(007 " + photos + ")");
    EXPECT_EQ(Label(1234), "(1234 " + photos + ")");
}

TEST_F(PhotoViewsTest, TheRootListsTheEightViewsInOrder) {
    TDbIdList views;
    EXPECT_TRUE(m_Db->GetViewList(views));
    std::vector<int32_t> ids;
    for (int i = 0; i < views.Count(); ++i) ids.push_back(views[i].ViewId);
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 5, 14, 13, 15, 7, 8, 19}));
    EXPECT_EQ(views[0].Name(), GetString(TTextId::ViewFolders));
    EXPECT_EQ(views[3].Name(), GetString(TTextId::ViewMonths));
    EXPECT_EQ(views[7].Name(), "") << "the test program is none of the suite's";
    TDbIdList none;
    EXPECT_FALSE(m_Db->GetGroupList(TDbId(19, -1, -1), none));
    EXPECT_FALSE(m_Db->GetFileList(TDbId(19, 1, -1), none));
}

TEST_F(PhotoViewsTest, GroupsWhoseFilesAreAllHiddenAreCountedButNotListed) {
    const int32_t shown = Add(Item("C:\\Pics\\a.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 'a'));
    const int32_t hidden = Add(Item("C:\\Other\\b.jpg", "", Day(2008, 4, 3), "Nikon", "D1", 'b'));
    Hide(hidden);
    for (int32_t view : {1, 5, 13, 14, 15}) {
        SCOPED_TRACE(view);
        const TDbIdList groups = Groups(view);
        ASSERT_EQ(groups.Count(), 1);
        const char* column = view == 1    ? "FolderId"
                             : view == 5  ? "LetterId"
                             : view == 13 ? "TimeDateId"
                             : view == 14 ? "ManufacturerId"
                                          : "ModelId";
        EXPECT_EQ(groups[0].GroupId, Column(shown, column));
        EXPECT_EQ(m_Db->GetGroupCount(view), 2);
    }
    EXPECT_EQ(Names(Groups(14)), (std::vector<std::string>{"Canon " + Label(1)}));
    EXPECT_EQ(Names(Groups(1)), (std::vector<std::string>{"Pics " + Label(1)}));
    EXPECT_EQ(m_Db->GetGroupCount(19), -1);
    const TDbId nikon(14, static_cast<int32_t>(Column(hidden, "ManufacturerId")), -1);
    EXPECT_EQ(m_Db->GetGroupRefCount(nikon, TGroupCount::All), 1);
    EXPECT_EQ(m_Db->GetGroupRefCount(nikon, TGroupCount::Visible), 0);
    EXPECT_EQ(m_Db->GetGroupRefCount(TDbId(14, 999, -1), TGroupCount::All), -1);
}

TEST_F(PhotoViewsTest, MonthsSortByDateNotByName) {
    for (int month : {4, 1, 3})
        Add(Item("C:\\Pics\\" + std::to_string(month) + ".jpg", "", Day(2008, month, 9)));
    Add(Item("C:\\Pics\\old.jpg", "", Day(2007, 12, 31)));
    Add(Item("C:\\Pics\\3b.jpg", "", Day(2008, 3, 1)));
    EXPECT_EQ(Names(Groups(13)), (std::vector<std::string>{"2007 Dec " + Label(1), "2008 Jan " + Label(1),
                                                           "2008 Mar " + Label(2), "2008 Apr " + Label(1)}));
    // Within a month the files go by their time.
    const TDbIdList march = FilesOf(13, Groups(13)[2].GroupId);
    EXPECT_EQ(Names(march), (std::vector<std::string>{"3b", "3"}));
}

TEST_F(PhotoViewsTest, TheHiddenViewListsFilesOfAHiddenGroupOnly) {
    const int32_t a = Add("C:\\Pics\\a.jpg", 'a');
    const int32_t b = Add("C:\\Pics\\b.jpg", 'b');
    Add("C:\\Pics\\c.jpg", 'c');
    Hide(a);
    Hide(b, THiddenDate::Without);
    const TDbIdList groups = Groups(8);
    ASSERT_EQ(groups.Count(), 1);
    EXPECT_EQ(FileIds(FilesOf(8, groups[0].GroupId)), (std::vector<int32_t>{a}));
    const int32_t folder = static_cast<int32_t>(Column(a, "FolderId"));
    EXPECT_EQ(Names(FilesOf(1, folder)), (std::vector<std::string>{"c"}))
        << "hidden files are in no other list";
    TDbIdList none;
    EXPECT_TRUE(m_Db->GetFileList(TDbId(8, 0, -1), none));
    EXPECT_EQ(none.Count(), 0) << "the location filter's marker is no group";

    TStringList paths;
    for (const char* p : {"C:\\Pics\\a.jpg", "C:\\Pics\\b.jpg", "C:\\Pics\\c.jpg"}) paths.Add(p);
    TDbIdList found;
    m_Db->GetGroupsOfPaths(TDbId(8, -1, -1), paths, found);
    ASSERT_EQ(found.Count(), 1);
    EXPECT_EQ(found[0].GroupId, -1) << "only visible files are seen, whose HiddenId is -1";
}

TEST_F(PhotoViewsTest, GroupSizesCountHiddenFilesAndTheirFull64Bits) {
    TMusicFileItem big = Item("C:\\Pics\\big.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 'b', 5ull << 30);
    const int32_t id = Add(big);
    const int32_t small = Add(Item("C:\\Pics\\small.jpg", "", Day(2008, 3, 3), "Canon", "EOS", 's', 100));
    Hide(small);
    for (int32_t view : {1, 5, 13, 14, 15}) {
        SCOPED_TRACE(view);
        const int32_t group = static_cast<int32_t>(Column(id, view == 1    ? "FolderId"
                                                              : view == 13 ? "TimeDateId"
                                                              : view == 14 ? "ManufacturerId"
                                                                           : "ModelId"));
        if (view == 5)
            continue;  // the two letters differ
        EXPECT_EQ(m_Db->GetGroupSize(TDbId(view, group, -1)), static_cast<int64_t>((5ull << 30) + 100));
    }
    EXPECT_EQ(m_Db->GetGroupSize(TDbId(19, 1, -1)), 0);
}

class PhotoShareViewsTest : public PhotoViewsTest {
protected:
    void SetUp() override {
        PhotoViewsTest::SetUp();
        SetProductType(2);
        m_Pc = Add("C:\\Pics\\a.jpg", 'a');
        m_Copy = Add("E:\\Photo\\Pics\\a.jpg", 'a');
        m_ShareOnly = Add("E:\\Photo\\Pics\\s.jpg", 's');
        m_PcOnly = Add("C:\\Pics\\p.jpg", 'p');
        ASSERT_EQ(Column(m_Pc, "LGReferenceID"), m_Copy);
    }
    int32_t Folder(int32_t id) { return static_cast<int32_t>(Column(id, "FolderId")); }
    int32_t m_Pc = 0, m_Copy = 0, m_ShareOnly = 0, m_PcOnly = 0;
};

TEST_F(PhotoShareViewsTest, ALinkedCopyIsListedOnlyInItsShareFolderUnderItsPartnersId) {
    EXPECT_EQ(FileIds(FilesOf(1, Folder(m_Copy))), (std::vector<int32_t>{m_Pc, m_ShareOnly}));
    EXPECT_EQ(FileIds(FilesOf(1, Folder(m_Pc))), (std::vector<int32_t>{m_Pc, m_PcOnly}));
    const int32_t month = static_cast<int32_t>(Column(m_Pc, "TimeDateId"));
    EXPECT_EQ(FileIds(FilesOf(13, month)), (std::vector<int32_t>{m_Pc, m_PcOnly, m_ShareOnly}));
    const int32_t letter = static_cast<int32_t>(Column(m_Pc, "LetterId"));
    EXPECT_EQ(FileIds(FilesOf(5, letter)), (std::vector<int32_t>{m_Pc}));

    // PC folders first, then share folders, each by name.
    EXPECT_EQ(Names(Groups(1)).size(), 2u);
    TDbIdList folders;
    folders.AddItem(1, Folder(m_Copy), -1, "A", "", 0, 0);
    folders.AddItem(1, Folder(m_Pc), -1, "B", "", 0, 0);
    folders.AddItem(1, 999, -1, "C", "", 0, 0);
    m_Db->SortFoldersByLocation(folders);
    EXPECT_EQ(Names(folders), (std::vector<std::string>{"B", "A"}));

    TStringList paths;
    paths.Add("C:\\Pics\\a.jpg");
    TDbIdList found;
    m_Db->GetGroupsOfPaths(TDbId(1, -1, -1), paths, found);
    ASSERT_EQ(found.Count(), 2) << "the linked copy's folder too";
    EXPECT_EQ(found[0].GroupId, Folder(m_Pc));
    EXPECT_EQ(found[1].GroupId, Folder(m_Copy));
}

TEST_F(PhotoShareViewsTest, WhereTheFilesOfAGroupAndOfAFileLie) {
    const TDbId pcFolder(1, Folder(m_Pc), -1), shareFolder(1, Folder(m_Copy), -1);
    EXPECT_TRUE(m_Db->GroupHasLocalOnlyFiles(pcFolder));
    EXPECT_FALSE(m_Db->GroupHasDeviceOnlyFiles(pcFolder));
    EXPECT_TRUE(m_Db->GroupHasLinkedFiles(pcFolder));
    EXPECT_TRUE(m_Db->GroupHasDeviceOnlyFiles(shareFolder));
    EXPECT_FALSE(m_Db->GroupHasLocalOnlyFiles(shareFolder));
    // Without a group column the question is about the whole file table.
    EXPECT_TRUE(m_Db->GroupHasDeviceOnlyFiles(TDbId(8, 3, -1)));

    EXPECT_EQ(m_Db->GetGroupLocationType(shareFolder), 2);
    EXPECT_EQ(m_Db->GetGroupLocationType(pcFolder), 1);
    EXPECT_EQ(m_Db->GetGroupLocationType(TDbId(13, static_cast<int32_t>(Column(m_Pc, "TimeDateId")), -1)), 0);
    EXPECT_EQ(m_Db->GetGroupLocationType(TDbId(13, 999, -1)), 0);
    EXPECT_EQ(m_Db->GetGroupLocationType(TDbId(19, 1, -1)), 0);

    EXPECT_EQ(m_Db->GetFileLocationKind(TDbId(1, 1, m_Pc)), 3);
    EXPECT_EQ(m_Db->GetFileLocationKind(TDbId(1, 1, m_ShareOnly)), 2);
    EXPECT_EQ(m_Db->GetFileLocationKind(TDbId(1, 1, m_PcOnly)), 1);
    EXPECT_EQ(m_Db->GetFileLocationKind(TDbId(1, 1, 999)), 0);
    const int32_t list = MakeList("Mine", {m_ShareOnly});
    TDbIdList entries;
    m_Db->GetFileList(TDbId(7, list, -1), entries);
    ASSERT_EQ(entries.Count(), 1);
    EXPECT_EQ(m_Db->GetFileLocationKind(entries[0]), 2);

    TDbId linked;
    m_Db->GetLinkedFileDbId(TDbId(1, Folder(m_Pc), m_Pc), linked);
    EXPECT_EQ(linked.FileId, m_Copy);
    EXPECT_EQ(linked.GroupId, Folder(m_Pc));
    m_Db->GetLinkedFileDbId(TDbId(1, 1, m_PcOnly), linked);
    EXPECT_FALSE(linked.IsValid());
}

}  // namespace
