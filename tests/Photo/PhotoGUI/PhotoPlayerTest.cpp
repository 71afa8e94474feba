// The photo collection model, tried as a new user would: real pictures in the
// user's pictures folder are searched with the photo tag reader and reach the
// database; the views count them; lists, hiding and the share work through the
// model; favourites travel to and from the stand-in music centre over the
// channel; a model made afterwards sees it all.

#include "Photo/PhotoGUI/Model/PhotoPlayer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "ChildProcess.h"
#include "ImageFixtures.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/StringConstants.h"
#include "KivMediaCommunication/TextIds.h"
#include "KivTest.h"
#include "MediaLibrary/DatabaseWithFavorites_Format.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Platform/Classes/SafeFile.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/System/DriveTable.h"
#include "Wait.h"

using namespace KivImageFixtures;

namespace {

struct TFreeModel {
    void operator()(TPhotoPlayer* model) const { TObject::Free(model); }
};
using TModelPtr = std::unique_ptr<TPhotoPlayer, TFreeModel>;

class TSearchDone : public TObject {
public:
    void Done(TObject*) { ++Count; }
    int Count = 0;
};

class PhotoModelTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        Platform::ReloadDriveTable();
        SetProductType(2);
        m_Home = DriveC() + "/home/ann";
        std::filesystem::create_directories(m_Home + "/Pictures");
        std::filesystem::create_directories(DriveE() + "/zq-share/Photo");
        setenv("HOME", m_Home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (m_Home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_Home + "/.local/share").c_str(), 1);
        InitializeKivSearchUtils("PHOTO");
        SetStrings(skMasks, {".jpg", ".avi"});
        // A first complete search walks the fixed drive.
        SetStrings(skRoots, {});
        SetStrings(skWhiteDrives, {"C:\\"});
        SetStrings(skCuts, {});
        SetStrings(skGreyDrives, {});
    }
    void TearDown() override {
        m_Model.reset();
        KivTest::TearDown();
    }
    static void SetStrings(int key, const std::vector<std::string>& items) {
        TStringList list;
        for (const auto& s : items) list.Add(s);
        ASSERT_TRUE(SetList(key, list));
    }
    void Picture(const std::string& rel, const std::string& bytes) {
        KivTestSupport::WriteFile(m_Home + "/Pictures/" + rel, bytes);
    }
    static TExifTags Camera(const std::string& date, const std::string& make) {
        TExifTags tags;
        tags.DateTimeOriginal = date;
        tags.Make = make;
        tags.Model = "K-" + make;
        return tags;
    }
    TModelPtr MakeModel() {
        TModelPtr model(TPlayerClass::Create<TPhotoPlayer>(nullptr));
        model->InitializeDatabase();
        return model;
    }
    // Runs a complete search and merges what it found.
    void Search() {
        TSearchDone done;
        TSearchEngineWrapper& wrapper = m_Model->SearchWrapper();
        wrapper.OnCompleteSearchDone = TSearchNotifyEvent::Bind(&done, &TSearchDone::Done);
        ASSERT_TRUE(wrapper.StartCompleteSearch());
        ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return done.Count > 0;
        }));
        wrapper.OnCompleteSearchDone = nullptr;
        std::vector<TMusicFileItem> found;
        for (const TMusicFileItem* item : *wrapper.GetResultList()) found.push_back(*item);
        ASSERT_EQ(found.size(), 5u);
        ASSERT_TRUE(m_Model->PhotoDatabase()->ApplySearchResult({}, found));
    }
    // Group name -> files shown, for every group of a view.
    std::map<std::string, int> View(TPhotoPlayer& model, int32_t viewId) {
        std::map<std::string, int> counts;
        TDbIdList groups;
        model.GetChildren(TDbId(viewId, -1, -1), groups);
        for (int i = 0; i < groups.Count(); ++i) {
            std::string name;
            model.GetName(groups[i], name);
            TDbIdList files;
            model.GetChildren(groups[i], files);
            counts[name] = files.Count();
        }
        return counts;
    }
    // Serves the model until condition holds.
    static bool Pump(const std::function<bool()>& condition) {
        return KivTestSupport::WaitUntil([&] {
            Platform::ProcessMessages();
            return condition();
        });
    }
    // The device favourites as the model's database publishes them.
    std::string Published() {
        TKivlinkMediaSacStream stream;
        m_Model->PhotoDatabase()->SaveDeviceFavorites(stream);
        return std::string(reinterpret_cast<const char*>(stream.Memory()), size_t(stream.GetSize()));
    }
    // What the centre makes of favourites it got: the list named from
    // renamed to, and its first entry gone (the entries of the lists
    // content's item i are the stream's list i).
    static std::string EditedOnTheCentre(const std::string& favourites, const std::string& from,
                                         const std::string& to) {
        TKivlinkMediaSacStream in;
        in.WriteBuffer(favourites.data(), int64_t(favourites.size()));
        in.SetPosition(0);
        std::vector<std::unique_ptr<TMusicStringList>> lists;
        ReadDeviceFavoritesStream(in, lists);
        const int i = lists.empty() ? -1 : lists[0]->IndexOf(from);
        EXPECT_GE(i, 1);
        if (i < 1 || size_t(i) >= lists.size())
            return {};
        lists[0]->Put(i, to);
        lists[size_t(i)]->DeleteAndFree(1);
        TKivlinkMediaSacStream out;
        for (auto& list : lists) SaveCompressedStringList(*list, out);
        return std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.GetSize()));
    }
    static std::string Dump(const std::map<std::string, int>& view) {
        std::string text;
        for (const auto& [name, count] : view) text += "[" + name + "]=" + std::to_string(count) + " ";
        return text;
    }

    std::string m_Home;
    TModelPtr m_Model;
};

TEST_F(PhotoModelTest, ANewUsersPicturesAreSearchedCountedListedHiddenAndKept) {
    Picture("2008/harbour.jpg", AddExif(MakeJpeg(40, 30, 3, 1), Camera("2008:05:17 09:30:15", "Arvelon")));
    Picture("2008/pier.jpg", AddExif(MakeJpeg(40, 30, 3, 2), Camera("2008:05:20 10:00:00", "Arvelon")));
    Picture("field.jpg", AddExif(MakeJpeg(40, 30, 1, 3), Camera("2008:06:01 18:00:00", "Kestrel")));
    Picture("nodate.jpg", MakeJpeg(40, 30, 3, 4));
    Picture("clip.avi", std::string(4096, 'v') + "the clip's own bytes" + std::string(4096, 'w'));

    // The music centre is up on the share before the browser starts.
    KivTestSupport::TChildProcess centre({KIV_CENTRE_SIM, "--share", DriveE() + "/zq-share"});
    ASSERT_NE(centre.WaitForLine("ready"), "");
    ASSERT_EQ(centre.Ask("watch PhotoFavorites"), "watching PhotoFavorites");

    m_Model = MakeModel();
    ASSERT_NE(m_Model->FileCopyManager(), nullptr);
    EXPECT_EQ(m_Model->FileCopyManager()->SourceRoot, "C:\\home\\ann\\Pictures\\");
    EXPECT_EQ(m_Model->FileCopyManager()->DestinationRoot, "E:\\zq-share\\Photo\\");
    Search();

    EXPECT_EQ(m_Model->GetFileCount(), 5);
    const std::map<std::string, int> makers = View(*m_Model, PhotoMakerView);
    EXPECT_EQ(makers.at("Arvelon"), 2) << Dump(makers);
    EXPECT_EQ(makers.at("Kestrel"), 1) << Dump(makers);
    const std::map<std::string, int> models = View(*m_Model, PhotoModelView);
    EXPECT_EQ(models.at("K-Arvelon"), 2) << Dump(models);
    const std::map<std::string, int> months = View(*m_Model, PhotoMonthView);
    int monthFiles = 0;
    for (const auto& [name, count] : months) monthFiles += count;
    EXPECT_EQ(monthFiles, 5) << Dump(months);
    EXPECT_EQ(months.size(), 3u) << "May and June 2008, and the month of the files' own dates "
                                 << Dump(months);
    const std::map<std::string, int> folders = View(*m_Model, PhotoFolderView);
    EXPECT_EQ(folders.size(), 2u) << Dump(folders);
    const std::map<std::string, int> letters = View(*m_Model, PhotoLetterView);
    int letterFiles = 0;
    for (const auto& [name, count] : letters) letterFiles += count;
    EXPECT_EQ(letterFiles, 5) << Dump(letters);

    // A new list ("Unnamed playlist") and the red list take two photos.
    TDbIdList files;
    TDbIdList arvelon;
    TDbIdList makerGroups;
    m_Model->GetChildren(TDbId(PhotoMakerView, -1, -1), makerGroups);
    for (int i = 0; i < makerGroups.Count(); ++i) {
        std::string name;
        m_Model->GetName(makerGroups[i], name);
        if (name == "Arvelon")
            m_Model->GetChildren(makerGroups[i], arvelon);
    }
    ASSERT_EQ(arvelon.Count(), 2);
    TDbId newList;
    m_Model->UnnamedSlot60(TDbId(), newList);
    std::string listName;
    m_Model->GetName(newList, listName);
    EXPECT_EQ(listName, UnnamedPlaylistName);
    EXPECT_TRUE(m_Model->AddFilesToFavorite(arvelon, newList, nullptr));
    EXPECT_EQ(m_Model->GetGroupFileCount(newList), 2);
    const TDbId red(FavoriteViewId, 1, -1);
    std::string redName;
    m_Model->GetName(red, redName);
    EXPECT_EQ(redName, GetString(TTextId::ColorListRed));
    TDbIdList kestrel;
    for (int i = 0; i < makerGroups.Count(); ++i) {
        std::string name;
        m_Model->GetName(makerGroups[i], name);
        if (name == "Kestrel")
            m_Model->GetChildren(makerGroups[i], kestrel);
    }
    ASSERT_EQ(kestrel.Count(), 1);
    EXPECT_TRUE(m_Model->AddFilesToFavorite(kestrel, red, nullptr));
    EXPECT_EQ(m_Model->GetGroupFileCount(red), 1);

    // The new list moves to the centre: its favourites reach it over the channel.
    ASSERT_TRUE(Pump([&] { return m_Model->Sac() != nullptr; }));
    TDbIdList moved;
    moved.Add(newList);
    ASSERT_TRUE(m_Model->SetFavoritesLocation(moved, DeviceLocation));
    const std::string sent = Published();
    ASSERT_FALSE(sent.empty());
    EXPECT_NE(centre.WaitForLine("got PhotoFavorites " + std::to_string(sent.size())), "");
    // The list is renamed there and loses an entry; the change comes back.
    const std::string edited = EditedOnTheCentre(sent, UnnamedPlaylistName, "Harbour days");
    const std::string editedPath = Root() + "/centre-favourites.bin";
    ASSERT_TRUE(Platform::SafeWriteFile(editedPath, edited.data(), edited.size()));
    struct TTold : TObject {
        int Count = 0;
        void Fire(TObject*) { ++Count; }
    } told;
    m_Model->OnDeviceFavoritesChanged = TNotifyEvent::Bind(&told, &TTold::Fire);
    EXPECT_EQ(centre.Ask("sendfile PhotoFavorites " + editedPath), "sent PhotoFavorites");
    ASSERT_TRUE(Pump([&] { return told.Count > 0; }));
    m_Model->OnDeviceFavoritesChanged = nullptr;
    ASSERT_TRUE(m_Model->ApplyDeviceFavorites());
    m_Model->GetName(newList, listName);
    EXPECT_EQ(listName, "Harbour days");
    EXPECT_EQ(m_Model->GetGroupFileCount(newList), 1);
    EXPECT_EQ(m_Model->GetGroupFileCount(red), 1) << "the red list as the centre has it";

    // A hidden photo leaves its views for the hidden one and comes back.
    TDbIdList one;
    one.Add(arvelon[0]);
    ASSERT_TRUE(m_Model->HideEntries(one));
    EXPECT_EQ(View(*m_Model, PhotoMakerView).at("Arvelon"), 1);
    TDbIdList hiddenGroups;
    m_Model->GetChildren(TDbId(8, -1, -1), hiddenGroups);
    ASSERT_EQ(hiddenGroups.Count(), 1);
    TDbIdList hidden;
    m_Model->GetChildren(hiddenGroups[0], hidden);
    ASSERT_EQ(hidden.Count(), 1);
    ASSERT_TRUE(m_Model->UnhideEntries(hidden));
    EXPECT_EQ(View(*m_Model, PhotoMakerView).at("Arvelon"), 2);

    // A photo copied to the share is linked to its PC file and listed once.
    struct TCounter : TObject {
        int Count = 0;
        void Fire(TObject*) { ++Count; }
    } copied;
    m_Model->OnFileCopyDone = TNotifyEvent::Bind(&copied, &TCounter::Fire);
    TFileCopyManager& copier = *m_Model->FileCopyManager();
    copier.QuietMode = true;
    TFileCopyQueue queue;
    queue.AddOperation("C:\\home\\ann\\Pictures\\2008\\harbour.jpg", fcoCopy);
    copier.Add(queue.Get(0), fcoCopy);
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        Platform::ProcessMessages();
        return copied.Count > 0 && !copier.HasPending();
    }));
    ASSERT_TRUE(std::filesystem::exists(DriveE() + "/zq-share/Photo/2008/harbour.jpg"));
    m_Model->ApplyFileCopyQueue(queue, queue.Count());
    std::string linkedPath;
    EXPECT_TRUE(m_Model->GetLinkedFilePath("C:\\home\\ann\\Pictures\\2008\\harbour.jpg", linkedPath));
    EXPECT_EQ(linkedPath, "E:\\zq-share\\Photo\\2008\\harbour.jpg");
    EXPECT_EQ(View(*m_Model, PhotoMakerView).at("Arvelon"), 2) << "the copy is not a second photo";

    // A new model over the same folder has it all.
    m_Model.reset();
    m_Model = MakeModel();
    EXPECT_EQ(m_Model->GetFileCount(), 6) << "five files on the PC and one on the share";
    EXPECT_EQ(View(*m_Model, PhotoMakerView).at("Arvelon"), 2);
    EXPECT_TRUE(m_Model->GetLinkedFilePath("C:\\home\\ann\\Pictures\\2008\\harbour.jpg", linkedPath));
    m_Model->GetName(newList, listName);
    EXPECT_EQ(listName, "Harbour days");
    EXPECT_EQ(m_Model->GetGroupFileCount(newList), 1);
    EXPECT_EQ(m_Model->GetGroupFileCount(red), 1);
}

TEST_F(PhotoModelTest, ChannelNamesAndDeviceFolderFollowTheSettings) {
    m_Model = MakeModel();
    std::string name;
    m_Model->GetFavoritesPropertyName(name);
    EXPECT_EQ(name, "PhotoFavorites");
    m_Model->GetDeviceFolderName(name);
    EXPECT_EQ(name, "Photo");
    ASSERT_TRUE(TKivLinkMediaRegistry().WriteString(8, "Bilder"));
    m_Model->GetDeviceFolderName(name);
    EXPECT_EQ(name, "Bilder");
    std::string folder;
    m_Model->GetDataFolder(folder);
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '\\');
    EXPECT_EQ(m_Model->PhotoDatabase()->Directory(), folder);
}

}  // namespace
