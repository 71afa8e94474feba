// The photo model's own files and entries: the last shown item with the
// form's extra lines, the last shown item of the colour lists, the masks it
// searches for, playing an entry, and what it answers about an entry's
// paths, tags and kind.

#include <gtest/gtest.h>

#include "../PhotoModelFixture.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/MusicStringList.h"
#include "MediaLibrary/PhotoVideoUtils.h"
#include "Platform/System/DriveTable.h"

using namespace KivPhotoModelFixture;

namespace {

class TLastPlayedLines : public TObject {
public:
    void Loaded(TObject*, TStrings& lines) { LoadedLines.push_back(lines.GetText()); }
    void Saving(TObject*, TStrings& lines) {
        ++SavingCount;
        lines.Add("form line");
    }
    void Current(TObject*, bool force) { Forced.push_back(force); }
    std::vector<std::string> LoadedLines;
    int SavingCount = 0;
    std::vector<bool> Forced;
};

class PhotoModelFilesTest : public PhotoModelTest {
protected:
    void SetUp() override {
        PhotoModelTest::SetUp();
        InitializeKivSearchUtils("PHOTO");
        m_Model = MakeModel();
        m_Model->OnLastPlayedLoaded = TLastPlayedEvent::Bind(&m_Lines, &TLastPlayedLines::Loaded);
        m_Model->OnLastPlayedSaving = TLastPlayedEvent::Bind(&m_Lines, &TLastPlayedLines::Saving);
    }
    std::string DataFile(const char* name) {
        std::string folder;
        m_Model->GetDataFolder(folder);
        return folder + name;
    }
    void WriteLines(const char* name, const std::vector<std::string>& lines) {
        TMusicStringList list;
        for (const std::string& line : lines) list.Add(line);
        list.SaveToFile(DataFile(name));
    }
    std::vector<std::string> ReadLines(const char* name) {
        TMusicStringList list;
        list.LoadFromFile(DataFile(name));
        std::vector<std::string> lines;
        for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
        return lines;
    }

    TLastPlayedLines m_Lines;
};

TEST_F(PhotoModelFilesTest, TheLastShownItemIsReadOnlyWhenWholeAndWellFormed) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Lines;
        bool Read;
    };
    const std::vector<TCase> cases = {
        {"five lines", {"1", "4", "17", "harbour.jpg", "3"}, true},
        {"six lines, the sixth for the form", {"1", "4", "17", "harbour.jpg", "3", "zoom=2"}, true},
        {"four lines", {"1", "4", "17", "harbour.jpg"}, false},
        {"a word for the view", {"one", "4", "17", "harbour.jpg", "3"}, false},
        {"a number beyond 32 bits", {"1", "4", "99999999999", "harbour.jpg", "3"}, false},
        {"trailing text after the file id", {"1", "4", "17x", "harbour.jpg", "3"}, false},
        {"an empty number", {"1", "4", "17", "harbour.jpg", ""}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        WriteLines(LastPlayedFileName, c.Lines);
        m_Lines.LoadedLines.clear();
        TDbId dbId(9, 9, 9);
        m_Model->LoadLastPlayed(dbId);
        if (!c.Read) {
            EXPECT_TRUE(dbId.IsRoot());
            EXPECT_TRUE(m_Lines.LoadedLines.empty()) << "nothing fired";
            continue;
        }
        EXPECT_EQ(dbId.ViewId, 1);
        EXPECT_EQ(dbId.GroupId, 4);
        EXPECT_EQ(dbId.FileId, 17);
        EXPECT_EQ(dbId.Name(), "harbour.jpg");
        EXPECT_EQ(dbId.Number, 3);
        ASSERT_EQ(m_Lines.LoadedLines.size(), 1u);
        EXPECT_EQ(m_Lines.LoadedLines[0].find("zoom=2") != std::string::npos, c.Lines.size() == 6);
    }
    // No file at all.
    std::string native;
    ASSERT_TRUE(Platform::ToNativePath(DataFile(LastPlayedFileName), native));
    std::filesystem::remove(native);
    TDbId dbId(1, 1, 1);
    m_Model->LoadLastPlayed(dbId);
    EXPECT_TRUE(dbId.IsRoot());
}

TEST_F(PhotoModelFilesTest, SavingWritesFiveLinesAndTheFormsOrAnEmptyListForAnythingButAFile) {
    TDbId file(13, 2, 41);
    file.SetName("pier.jpg");
    file.Number = 6;
    m_Model->SaveLastPlayed(file);
    EXPECT_EQ(ReadLines(LastPlayedFileName),
              (std::vector<std::string>{"13", "2", "41", "pier.jpg", "6", "form line"}));
    EXPECT_EQ(m_Lines.SavingCount, 1);

    // A group is no item to come back to: the file is emptied, the form not asked.
    m_Model->SaveLastPlayed(TDbId(13, 2, -1));
    EXPECT_TRUE(ReadLines(LastPlayedFileName).empty());
    EXPECT_EQ(m_Lines.SavingCount, 1);

    // The no-argument slot saves the current entry.
    m_Model->CurrentEntry = file;
    m_Model->SaveLastPlayed();
    TDbId back;
    m_Model->LoadLastPlayed(back);
    EXPECT_TRUE(TDbId::SameIds(back, file));
}

TEST_F(PhotoModelFilesTest, AColourItemIsKeptOnlyForAFileIdOfAtLeastOneAndReplacesItsLine) {
    m_Model->SetLastPlayedColorItem(1, TDbId(7, 1, 0));
    m_Model->SetLastPlayedColorItem(5, TDbId(7, 5, 3));
    m_Model->SetLastPlayedColorItem(0, TDbId(7, 0, 3));
    EXPECT_FALSE(KivFileExists(DataFile(LastPlayedColorItemFileName))) << "nothing was worth a file";

    m_Model->SetLastPlayedColorItem(1, TDbId(7, 1, 12));
    m_Model->SetLastPlayedColorItem(4, TDbId(7, 4, 30));
    m_Model->SetLastPlayedColorItem(1, TDbId(7, 1, 15));
    EXPECT_EQ(ReadLines(LastPlayedColorItemFileName), (std::vector<std::string>{"CP_RED=15", "CP_BLUE=30"}));

    TDbId red, green, blue;
    m_Model->GetLastPlayedColorItem(1, red);
    m_Model->GetLastPlayedColorItem(2, green);
    m_Model->GetLastPlayedColorItem(4, blue);
    EXPECT_TRUE(TDbId::SameIds(red, TDbId(7, 1, 15)));
    EXPECT_TRUE(green.IsRoot());
    EXPECT_TRUE(TDbId::SameIds(blue, TDbId(7, 4, 30)));

    // A damaged value reads as no item.
    WriteLines(LastPlayedColorItemFileName, {"CP_RED=fifteen", "CP_YELLOW=2"});
    m_Model->GetLastPlayedColorItem(1, red);
    EXPECT_TRUE(red.IsRoot());
    TDbId yellow;
    m_Model->GetLastPlayedColorItem(3, yellow);
    EXPECT_TRUE(TDbId::SameIds(yellow, TDbId(7, 3, 2)));
}

TEST_F(PhotoModelFilesTest, TheDefaultMasksAreThePhotoAndVideoExtensionsInOrder) {
    const std::vector<std::string> expected = {".bmp", ".jpg", ".jpeg", ".avi", ".mov",  ".mpeg", ".asf",
                                               ".wmv", ".png", ".gif",  ".mkv", ".rmvb", ".mp4",  ".flv"};
    TMusicStringList& masks = *m_Model->SearchOptions().MaskList;
    ASSERT_EQ(masks.Count(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(masks[int(i)], expected[i]);
    // Every video mask counts as a video, so no indexed video reaches the
    // photo decoder.
    for (const std::string& mask : expected)
        EXPECT_EQ(IsVideoFile("C:\\a" + mask),
                  mask != ".bmp" && mask != ".jpg" && mask != ".jpeg" && mask != ".png" && mask != ".gif")
            << mask;
    TStringList stored;
    ASSERT_TRUE(GetList(skMasks, stored));
    EXPECT_EQ(stored.Count(), int(expected.size()));
}

TEST_F(PhotoModelFilesTest, PlayingAnEntryMakesItCurrentWithItsTagsAndTellsTheForm) {
    TMusicFileItem harbour = Photo("C:\\home\\ann\\Pictures\\harbour.jpg", 'h');
    TMusicFileItem clip = Photo("C:\\home\\ann\\Pictures\\clip.MOV", 'c');
    clip.Texts[2] = "Kestrel";
    const std::vector<TDbId> ids = AddPhotos({clip, harbour});
    m_Model->OnCurrentItemChanged = TCurrentItemChangedEvent::Bind(&m_Lines, &TLastPlayedLines::Current);

    EXPECT_TRUE(m_Model->PlayEntry(ids[1], TPhotoVideoPlayer::TReuse::Yes));
    EXPECT_TRUE(TDbId::SameIds(m_Model->CurrentEntry, ids[1]));
    EXPECT_EQ(m_Model->CurrentTag().Path, harbour.Path);
    m_Model->PlayEntry(ids[0]);
    EXPECT_EQ(m_Model->CurrentTag().Texts[2], "Kestrel");
    EXPECT_EQ(m_Lines.Forced, (std::vector<bool>{false, true}));

    // Tags: the current entry's cached record, another file's from the database.
    m_Model->PlayEntry(ids[1]);
    TMusicFileItem tag;
    m_Model->GetEntryTagInfo(ids[0], tag);
    EXPECT_EQ(tag.Path, clip.Path);
    m_Model->GetEntryTagInfo(TDbId(1, ids[0].GroupId, -1), tag);
    EXPECT_TRUE(tag.Path.empty());

    EXPECT_TRUE(m_Model->IsVideoEntry(ids[0])) << ".MOV is a video";
    EXPECT_FALSE(m_Model->IsVideoEntry(ids[1]));
    bool isVideo = false;
    EXPECT_NE(m_Model->FindEntryThumbnail(ids[0], isVideo), nullptr);
    EXPECT_TRUE(isVideo);
    EXPECT_EQ(m_Model->FindEntryThumbnail(TDbId(1, ids[0].GroupId, 9999), isVideo), nullptr);
    EXPECT_FALSE(isVideo);

    std::vector<std::string> paths;
    m_Model->GetFilePaths(ids[1], paths);
    EXPECT_EQ(paths, std::vector<std::string>{harbour.Path});
    m_Model->GetFilePaths(TDbId(1, ids[1].GroupId, -1), paths);
    EXPECT_EQ(paths.size(), 2u) << "a folder gives its files";
    m_Model->GetFilePaths(TDbId(1, -1, -1), paths);
    EXPECT_TRUE(paths.empty()) << "a view gives none";

    // A hidden entry becomes current all the same, but is not shown.
    TDbIdList hide;
    hide.Add(ids[0]);
    ASSERT_TRUE(m_Model->HideEntries(hide));
    const size_t shown = m_Lines.Forced.size();
    EXPECT_FALSE(m_Model->PlayEntry(ids[0], TPhotoVideoPlayer::TReuse::No));
    EXPECT_TRUE(TDbId::SameIds(m_Model->CurrentEntry, ids[0]));
    EXPECT_EQ(m_Lines.Forced.size(), shown);
}

}  // namespace
