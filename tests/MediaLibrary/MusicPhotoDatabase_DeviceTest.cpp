#include "MediaLibrary/MusicPhotoDatabase.h"
#include "MediaLibrary/MusicStringList.h"
#include "PhotoFixture.h"

namespace {

class MusicPhotoDeviceTest : public PhotoDatabaseTest {
protected:
    void SetUp() override {
        PhotoDatabaseTest::SetUp();
        m_Db->MediaFolder = "Music";
    }
    // A file row through the kind's AddFile, with its checksum and location.
    int32_t File(const std::string& path, uint64_t size, char checksum = 'k') {
        TMusicFileItem item;
        item.Path = path;
        item.Size = size;
        m_Db->BeginFileChanges();
        const int32_t id = m_Db->AddFile(item);
        m_Db->EndFileChanges();
        const bool device = path.rfind("E:", 0) == 0;
        m_Db->EditRow(id, [&](TPhotoFilesTable* t) {
            t->FieldChecksum()->SetAsBytes(std::string(36, checksum));
            t->FieldLocation()->SetAsInteger(device ? DeviceLocation : LocalLocation);
        });
        return id;
    }
    int32_t Column(int32_t fileId, const char* name) {
        return m_Db->FileRow(fileId)->FieldByName(name)->AsInteger();
    }
    std::pair<int, int> Folder(int32_t fileId) {
        const int32_t folder = Column(fileId, "FolderId");
        auto* t = m_Db->FoldersTable();
        m_Db->Activate(t, "");
        if (!t->FindKey({folder}))
            return {-1, -1};
        return {t->FieldLocationType()->AsInteger(), t->FieldHiddenCount()->AsInteger()};
    }
};

TEST_F(MusicPhotoDeviceTest, ACopyQualifiesBySizeWithinTheTolerance) {
    struct TCase {
        const char* What;
        uint64_t CopySize;
        bool Linked;
    };
    const TCase cases[] = {{"same size", 1000, true}, {"3% smaller", 970, true}, {"6% smaller", 940, false}};
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const char sum = static_cast<char>('a' + n++);
        const int32_t pc = File("C:\\Users\\Me\\Music\\Rock\\song" + std::to_string(n) + ".jpg", 1000, sum);
        const int32_t copy =
            File("E:\\zq-share\\Music\\Rock\\song" + std::to_string(n) + ".jpg", c.CopySize, sum);
        EXPECT_EQ(m_Db->FindLinkCandidate(pc), c.Linked ? copy : -1);
    }
}

TEST_F(MusicPhotoDeviceTest, TheFullPathMatchWinsAndUnrelatedCandidatesAreAmbiguous) {
    const int32_t pc = File("C:\\Users\\Me\\Music\\Rock\\song.jpg", 1000);
    File("E:\\zq-share\\Music\\Other\\song.jpg", 1000);
    const int32_t same = File("E:\\zq-share\\Music\\Rock\\song.jpg", 1000);
    EXPECT_EQ(m_Db->FindLinkCandidate(pc), same);

    const int32_t lone = File("C:\\Music\\lone.jpg", 10, 'z');
    const int32_t far = File("E:\\zq-share\\x\\other.jpg", 10, 'z');
    EXPECT_EQ(m_Db->FindLinkCandidate(lone), far);
    File("E:\\zq-share\\y\\third.jpg", 10, 'z');
    EXPECT_EQ(m_Db->FindLinkCandidate(lone), -1);
    EXPECT_EQ(m_Db->FindLinkCandidate(999), -1);
}

TEST_F(MusicPhotoDeviceTest, LinkingJoinsThePairAndKeepsHiddenCountsExact) {
    SetProductType(2);
    const int32_t copy = File("E:\\zq-share\\Music\\a.jpg", 10, 'a');
    Hide(copy);
    const int32_t pc = File("C:\\Music\\a.jpg", 10, 'a');
    ASSERT_TRUE(m_Db->LinkFile(pc));
    EXPECT_EQ(Column(pc, "LGReferenceID"), copy);
    EXPECT_EQ(Column(copy, "LGReferenceID"), pc);
    EXPECT_EQ(Column(pc, "HiddenId"), Column(copy, "HiddenId"));
    EXPECT_EQ(Folder(pc), std::make_pair(1, 1));
    EXPECT_EQ(Groups().front().RefCount, 2);
    EXPECT_EQ(m_Db->GetSyncFilePairs(),
              (TSyncFilePairList{{"C:\\Music\\a.jpg", "E:\\zq-share\\Music\\a.jpg"}}));
    std::string linked;
    m_Db->GetLinkedFilePath("c:\\music\\A.jpg", linked);
    EXPECT_EQ(linked, "E:\\zq-share\\Music\\a.jpg");

    // A row hidden already that takes a hidden copy is not counted twice; a
    // hidden row that takes a visible copy is counted out.
    const int32_t hiddenCopy = File("E:\\zq-share\\Music\\b.jpg", 10, 'b');
    Hide(hiddenCopy);
    const int32_t hiddenPc = File("C:\\Music\\b.jpg", 10, 'b');
    Hide(hiddenPc);
    ASSERT_TRUE(m_Db->LinkFile(hiddenPc));
    EXPECT_EQ(Folder(hiddenPc), std::make_pair(1, 2));
    const int32_t visibleCopy = File("E:\\zq-share\\Music\\c.jpg", 10, 'c');
    const int32_t hiddenToo = File("C:\\Music\\c.jpg", 10, 'c');
    Hide(hiddenToo);
    EXPECT_EQ(Folder(hiddenToo), std::make_pair(1, 3));
    ASSERT_TRUE(m_Db->LinkFile(hiddenToo));
    EXPECT_EQ(Column(hiddenToo, "HiddenId"), -1);
    EXPECT_EQ(Column(visibleCopy, "LGReferenceID"), hiddenToo);
    EXPECT_EQ(Folder(hiddenToo), std::make_pair(1, 2));
    EXPECT_EQ(Letter("C"), std::make_pair(2, 0));  // the pair of c.jpg, neither hidden

    auto sums = m_Db->GetChecksumList();
    ASSERT_EQ(sums->Count(), 6);
    EXPECT_EQ(sums->Get(0), std::string(36, 'a'));
    EXPECT_EQ(dynamic_cast<TMusicStringItem*>(sums->Objects(5))->Value.substr(0, 2), "C:");
    // The published form, written straight from the rows, is that list's stream.
    std::vector<uint8_t> listed, direct = {7};
    sums->AppendTo(listed);
    listed.insert(listed.begin(), 7);
    m_Db->AppendChecksumListBytes(direct);
    EXPECT_EQ(direct, listed);
}

TEST_F(MusicPhotoDeviceTest, DeviceOnlyEntriesMoveToAListOfTheSameNameOnTheDrive) {
    const int32_t pc = File("C:\\Music\\p.jpg", 10, 'p');
    const int32_t d1 = File("E:\\zq-share\\d1.jpg", 10, '1');
    const int32_t d2 = File("E:\\zq-share\\d2.jpg", 10, '2');
    const int32_t first = MakeList(
        "mix", {{d1, "E:\\zq-share\\d1.jpg"}, {pc, "C:\\Music\\p.jpg"}, {d2, "E:\\zq-share\\d2.jpg"}});
    MakeList("after", {{pc, "C:\\Music\\p.jpg"}});
    m_Db->SplitDeviceEntries();

    const std::vector<std::string> expected = {
        "mix",   "  C:\\Music\\p.jpg", "mix", "  E:\\zq-share\\d1.jpg", "  E:\\zq-share\\d2.jpg",
        "after", "  C:\\Music\\p.jpg"};
    EXPECT_EQ(Snapshot(*m_Db), expected);
    auto* t = m_Db->Masters();
    m_Db->Activate(t, "");
    int32_t moved = -1;
    for (t->First(); !t->Eof(); t->Next())
        if (t->FieldName()->AsString() == "mix" && t->FieldId()->AsInteger() != first)
            moved = t->FieldId()->AsInteger();
    ASSERT_TRUE(t->FindKey({moved}));
    EXPECT_EQ(t->FieldLocation()->AsInteger(), DeviceLocation);
    EXPECT_EQ(t->FieldLocationType()->AsInteger(), LocationTypeDevice);
    EXPECT_EQ(t->FieldRefCount()->AsInteger(), 2);
    ASSERT_TRUE(t->FindKey({first}));
    EXPECT_EQ(t->FieldRefCount()->AsInteger(), 1);
    EXPECT_EQ(RestoredElsewhere("fresh"), expected);
}

}  // namespace
