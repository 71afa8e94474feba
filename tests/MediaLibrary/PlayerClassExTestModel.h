#pragma once
// A collection model with file operations for the tests: the photo kind's
// channel names and device folder, the linked-file look-up of the photo
// database, a search wrapper with the photo tag reader for the file
// information, and the calls of the set-up whose order the tests check.

#include <memory>
#include <string>
#include <vector>

#include "MediaLibrary/KivPhotoTag.h"
#include "MediaLibrary/PhotoDatabase.h"
#include "MediaLibrary/PlayerClassEx.h"
#include "MediaLibrary/SearchEngineWrapper.h"

class TTestPlayerEx : public TPlayerClassEx {
public:
    static constexpr const char* FavoritesProperty = "PhotoFavorites";
    static constexpr const char* CollectionProperty = "PhotoFileCollection";
    static constexpr const char* ChecksumsProperty = "PhotoFileCollectionChecksums";
    static constexpr const char* ChangedProperty = "PhotoFileChanged";

    explicit TTestPlayerEx(TMusicPhotoDatabase* database) : TPlayerClassEx(nullptr) {
        SetDatabase(database);
        m_Wrapper.TaggerClass = [] { return std::unique_ptr<TKivTagger>(new TKivPhotoTag); };
        m_Wrapper.OnFileInformationReady =
            TSearchNotifyEvent::Bind(this, &TPlayerClassEx::DoFileInformationReady);
        FileInfoReader().SearchWrapper = &m_Wrapper;
    }

    ~TTestPlayerEx() override { FileInfoReader().Stop(); }

    void LoadLastPlayed() override {}
    void SaveLastPlayed() override {}
    void GetDataFolder(std::string& folder) override { folder = "C:\\data\\"; }
    void GetFavoritesPropertyName(std::string& name) override { name = FavoritesProperty; }
    void GetFileCollectionPropertyName(std::string& name) override { name = CollectionProperty; }
    void GetChecksumsPropertyName(std::string& name) override { name = ChecksumsProperty; }
    void GetFileChangedPropertyName(std::string& name) override { name = ChangedProperty; }
    void GetDeviceFolderName(std::string& name) override { name = "Photo"; }
    void GetLinkedFileDbId(const TDbId& dbId, TDbId& linked) override {
        linked.Clear();
        if (auto* photo = dynamic_cast<TPhotoDatabase*>(MediaDatabase()))
            photo->GetLinkedFileDbId(dbId, linked);
    }

    TSearchEngineWrapper& Wrapper() { return m_Wrapper; }

private:
    TSearchEngineWrapper m_Wrapper;
};
