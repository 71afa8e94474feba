#include "MediaLibrary/MusicDatabaseDump.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivTest.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"

namespace fs = std::filesystem;

namespace {

// Builds string lists in the dump's shapes.
TMusicStringList* AddList(TMusicStringList& owner, const std::string& name) {
    auto* list = new TMusicStringList;
    owner.AddObject(name, list);
    return list;
}

// A first-version folder entry: (name, [(path, files)]), files (name, item).
void AddOldFolder(TMusicStringList& section, const std::string& name, const std::string& path,
                  const std::vector<std::pair<std::string, std::string>>& files) {
    TMusicStringList* fileList = AddList(*AddList(section, name), path);
    for (const auto& [fileName, filePath] : files)
        fileList->AddObject(fileName, new TMusicStringItem(filePath));
}

std::vector<std::string> Names(TStrings& list) {
    std::vector<std::string> names;
    for (int i = 0; i < list.Count(); ++i) names.push_back(list.Get(i));
    return names;
}

std::string Bytes(TMusicStringList& list) {
    TMemoryStream stream;
    list.SaveToStream(stream);
    return std::string(reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.GetSize()));
}

// The music database folder is "C:\Db\" of the test's drive table.
class MusicDatabaseDumpTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivPlayer", true));
        reg.WriteString("Database", "C:\\Db");
        fs::create_directories(DriveC() + "/Db");
    }

    std::string OldFile() const { return DriveC() + "/Db/FolderViewDump.plup"; }
    std::string NewFile() const { return DriveC() + "/Db/FolderViewDumpV2.plup"; }

    // A first-version dump: "AddFiles" with one entry, then "FolderView".
    static void WriteOldDump(const std::string& fileName) {
        TMusicStringList dump;
        AddList(dump, "AddFiles")->Add("C:\\Music\\new.mp3");
        TMusicStringList* view = AddList(dump, "FolderView");
        AddOldFolder(*view, "Rock", "E:\\Music\\Rock", {{"one", "E:\\Music\\Rock\\1.mp3"}});
        AddOldFolder(*view, "Jazz", "C:\\Music\\Jazz", {{"b", "C:\\Music\\Jazz\\b.mp3"}, {"a", "e:\\x.mp3"}});
        dump.SaveToFile(fileName);
    }
};

TEST_F(MusicDatabaseDumpTest, ConversionRunsOnlyWhenTheFirstVersionIsAlone) {
    struct TCase {
        bool Old, New;
    };
    for (TCase c : {TCase{false, false}, TCase{false, true}, TCase{true, true}}) {
        SCOPED_TRACE(std::to_string(c.Old) + std::to_string(c.New));
        fs::remove(OldFile());
        fs::remove(NewFile());
        if (c.Old)
            KivTestSupport::WriteFile(OldFile(), "old bytes");
        if (c.New)
            KivTestSupport::WriteFile(NewFile(), "new bytes");
        InitializeMusicDatabaseDump();
        EXPECT_EQ(fs::exists(OldFile()), c.Old);
        EXPECT_EQ(fs::exists(NewFile()), c.New);
        if (c.Old) {
            EXPECT_EQ(KivTestSupport::ReadFile(OldFile()), "old bytes");
        }
        if (c.New) {
            EXPECT_EQ(KivTestSupport::ReadFile(NewFile()), "new bytes");
        }
        EXPECT_EQ(DumpFileName(), "C:\\Db\\FolderViewDumpV2.plup");
    }

    // The first version alone: converted, other sections carried, old deleted.
    WriteOldDump(OldFile());
    fs::remove(NewFile());
    InitializeMusicDatabaseDump();
    EXPECT_FALSE(fs::exists(OldFile()));
    TMusicDatabaseDump dump;
    dump.Load();
    EXPECT_EQ(Names(dump.Sections()), (std::vector<std::string>{"AddFiles", "FolderView"}));
    EXPECT_EQ(Names(dump.GetSection(TDumpSection::AddFiles)),
              (std::vector<std::string>{"C:\\Music\\new.mp3"}));
    TMusicStringList& view = dump.GetSection(TDumpSection::FolderView);
    // Jazz is local and comes first; its files keep their order.
    ASSERT_EQ(Names(view), (std::vector<std::string>{"Jazz", "Rock"}));
    auto* jazz = dynamic_cast<TMusicStringList*>(view.GetObject(0));
    ASSERT_NE(jazz, nullptr);
    EXPECT_EQ(Names(*jazz), (std::vector<std::string>{"C:\\Music\\Jazz", "L"}));
    EXPECT_EQ(jazz->GetObject(1), nullptr);
    auto* files = dynamic_cast<TMusicStringList*>(jazz->GetObject(0));
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(Names(*files), (std::vector<std::string>{"b", "a"}));
    auto* fileA = dynamic_cast<TMusicStringList*>(files->GetObject(1));
    ASSERT_NE(fileA, nullptr);
    EXPECT_EQ(Names(*fileA), (std::vector<std::string>{"e:\\x.mp3", "G"}));
    EXPECT_EQ(fileA->GetObject(0), nullptr);
    auto* rock = dynamic_cast<TMusicStringList*>(view.GetObject(1));
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->Get(1), "G");
}

TEST_F(MusicDatabaseDumpTest, AFailedSaveKeepsTheFirstVersionForTheNextStart) {
    WriteOldDump(OldFile());
    const std::string before = KivTestSupport::ReadFile(OldFile());
    // A folder where the second version would go: the conversion runs, and
    // its file cannot be put in place.
    fs::create_directories(NewFile());
    InitializeMusicDatabaseDump();
    EXPECT_EQ(KivTestSupport::ReadFile(OldFile()), before);
    EXPECT_TRUE(fs::is_directory(NewFile()));

    fs::remove(NewFile());
    InitializeMusicDatabaseDump();
    EXPECT_FALSE(fs::exists(OldFile()));
    TMusicDatabaseDump dump;
    dump.Load();
    EXPECT_EQ(dump.GetSection(TDumpSection::FolderView).Count(), 2);
}

TEST_F(MusicDatabaseDumpTest, AnUnreadableFirstVersionGivesAnEmptyFolderViewAndIsKept) {
    const std::string damaged("\x07\0\0\0not a dump", 14);
    KivTestSupport::WriteFile(OldFile(), damaged);
    InitializeMusicDatabaseDump();
    EXPECT_EQ(KivTestSupport::ReadFile(OldFile()), damaged);
    TMusicDatabaseDump dump;
    dump.Load();
    EXPECT_EQ(Names(dump.Sections()), (std::vector<std::string>{"FolderView"}));
    EXPECT_EQ(dump.GetSection(TDumpSection::FolderView).Count(), 0);
}

TEST_F(MusicDatabaseDumpTest, AFirstVersionWithoutFolderViewGetsAnEmptyOneAtTheEnd) {
    TMusicStringList old;
    AddList(old, "HideFiles")->Add("x");
    AddList(old, "DeleteFiles");
    old.SaveToFile(OldFile());
    InitializeMusicDatabaseDump();
    TMusicDatabaseDump dump;
    dump.Load();
    EXPECT_EQ(Names(dump.Sections()), (std::vector<std::string>{"HideFiles", "DeleteFiles", "FolderView"}));
    EXPECT_EQ(dump.GetSection(TDumpSection::FolderView).Count(), 0);
    EXPECT_EQ(Names(dump.GetSection(TDumpSection::HideFiles)), (std::vector<std::string>{"x"}));
}

TEST_F(MusicDatabaseDumpTest, EntriesWithoutTheFirstVersionFormAreLeftOut) {
    TMusicStringList old;
    AddList(old, "no entry");
    TMusicStringList* two = AddList(old, "two entries");
    AddList(*two, "C:\\a");
    AddList(*two, "C:\\b");
    AddList(old, "no file list")->Add("C:\\c");
    old.AddObject("not a list", new TMusicStringItem("C:\\d"));
    old.Add("nothing");
    TMusicStringList* files = AddList(*AddList(old, "good"), "C:\\good");
    files->AddObject("kept", new TMusicStringItem("C:\\good\\k.mp3"));
    files->Add("no item");
    AddList(*files, "a list, not an item");

    TMusicStringList converted;
    ConvertFolderView(old, converted);
    ASSERT_EQ(Names(converted), (std::vector<std::string>{"good"}));
    auto* good = dynamic_cast<TMusicStringList*>(converted.GetObject(0));
    ASSERT_NE(good, nullptr);
    auto* fileList = dynamic_cast<TMusicStringList*>(good->GetObject(0));
    ASSERT_NE(fileList, nullptr);
    EXPECT_EQ(Names(*fileList), (std::vector<std::string>{"kept"}));
}

TEST_F(MusicDatabaseDumpTest, FolderOrderByTagThenNameClass) {
    TMusicStringList old;
    for (const char* name : {"~x", "", "Zed", "_x", "1abc", " x", "\xC5\x81odz", "abc"})
        AddOldFolder(old, name, std::string("C:\\") + name, {});
    AddOldFolder(old, "a", "E:\\a", {});
    AddOldFolder(old, "", "E:\\empty", {});
    TMusicStringList converted;
    ConvertFolderView(old, converted);
    // U+0141 has the low byte of 'A': it sorts with the letters.
    EXPECT_EQ(Names(converted),
              (std::vector<std::string>{"abc", "\xC5\x81odz", "Zed", "1abc", " x", "_x", "~x", "", "a", ""}));

    TMusicStringList tagged;
    for (const char* tag : {"G", "LG", "L", "X"}) AddList(tagged, tag)->Add(tag);
    for (TMusicStringList* entry : {dynamic_cast<TMusicStringList*>(tagged.GetObject(0)),
                                    dynamic_cast<TMusicStringList*>(tagged.GetObject(1)),
                                    dynamic_cast<TMusicStringList*>(tagged.GetObject(2)),
                                    dynamic_cast<TMusicStringList*>(tagged.GetObject(3))}) {
        std::string tag = entry->Get(0);
        entry->Clear();
        entry->Add("C:\\path");
        entry->Add(tag);
    }
    tagged.CustomSort(CompareFolderEntries);
    EXPECT_EQ(Names(tagged), (std::vector<std::string>{"L", "LG", "G", "X"}));

    EXPECT_EQ(CompareDumpNames("", ""), 0);
    EXPECT_GT(CompareDumpNames("", "a"), 0);
    EXPECT_LT(CompareDumpNames("a", ""), 0);
    EXPECT_EQ(CompareDumpNames("ABC", "abc"), 0);
    EXPECT_LT(CompareDumpNames("9", ":"), 0);  // digits before every other non-letter
    EXPECT_LT(CompareDumpNames("\xC3\xA9t\xC3\xA9", "1"), 0);
}

TEST_F(MusicDatabaseDumpTest, TagsFollowTheSharesDriveLetter) {
    struct TCase {
        const char* Path;
        const char* WithShare;
    };
    const TCase cases[] = {
        {"E:\\Music", "G"}, {"e:\\music\\a.mp3", "G"}, {"eagle", "G"}, {"C:\\Music", "L"},
        {"", "L"},          {"\xC3\x89:\\x", "L"},
    };
    // The default share root is on E:.
    for (const TCase& c : cases) EXPECT_EQ(LocationTag(c.Path), c.WithShare) << c.Path;
    ASSERT_TRUE(TKivLinkMediaRegistry().WriteString(6, ""));
    for (const TCase& c : cases) EXPECT_EQ(LocationTag(c.Path), "L") << c.Path;
}

TEST_F(MusicDatabaseDumpTest, LocksNestAndSectionsAreFoundOrAdded) {
    SetDumpFileName("C:\\Db\\FolderViewDumpV2.plup");
    TMusicDatabaseDump dump;
    dump.Lock();
    dump.Lock();
    EXPECT_TRUE(dump.Sections().IsLocked());
    EXPECT_EQ(dump.Sections().LockCount, 2);
    dump.Save();  // nested: keeps the outer lock
    EXPECT_TRUE(dump.Sections().IsLocked());
    dump.Unlock();
    EXPECT_TRUE(dump.Sections().IsLocked());
    dump.Unlock();
    EXPECT_FALSE(dump.Sections().IsLocked());
    dump.Unlock();  // unmatched: the count stays at 0
    EXPECT_EQ(dump.Sections().LockCount, 0);
    dump.Load();
    EXPECT_FALSE(dump.Sections().IsLocked());

    // Names are found without regard to case; an entry without a list gets one.
    TMusicStringList file;
    AddList(file, "folderview")->Add("kept");
    file.Add("HideFiles");
    file.SaveToFile("C:\\Db\\FolderViewDumpV2.plup");
    dump.Load();
    EXPECT_EQ(Names(dump.GetSection(TDumpSection::FolderView)), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(dump.GetSection(TDumpSection::HideFiles).Count(), 0);
    dump.GetSection(TDumpSection::AddFiles).Add("added");
    EXPECT_EQ(Names(dump.Sections()), (std::vector<std::string>{"folderview", "HideFiles", "AddFiles"}));
    dump.Save();
    TMusicDatabaseDump again;
    again.Load();
    EXPECT_EQ(Bytes(again.Sections()), Bytes(dump.Sections()));

    // A file that cannot be read gives empty sections.
    KivTestSupport::WriteFile(DriveC() + "/Db/FolderViewDumpV2.plup", "\x05garbage");
    again.Load();
    EXPECT_EQ(again.Sections().Count(), 0);
}

}  // namespace
