#pragma once
// The photo and video collection models: TPhotoVideoPlayer, the base of both,
// and TPhotoPlayer, the photo browser's model. This unit holds their set-up
// (the database, the copier's roots and extensions, the file-information
// reader's wrapper, the channel names) and the slots that forward to the photo
// database; thumbnails, searching and playing are added by the browser's
// later layers.
//
// Construction: TPlayerClass::Create<TPhotoPlayer>(owner). The model creates
// and owns its database (freed after the model has unbound it), whose folder
// is the data folder (GetDataFolder).
//
// Thread: the main thread, as every collection model.

#include <memory>
#include <string>

#include "MediaLibrary/PhotoDatabase.h"
#include "MediaLibrary/PlayerClassEx.h"
#include "MediaLibrary/SearchEngineWrapper.h"

// The name a list made by the new-list operation starts from.
constexpr const char* UnnamedPlaylistName = "Unnamed playlist";

class TPhotoVideoPlayer : public TPlayerClassEx {
public:
    ~TPhotoVideoPlayer() override;

    // The data folder, with a trailing "\".
    void GetDataFolder(std::string& folder) override { folder = m_DataFolder; }
    // A new list named after UnnamedPlaylistName, behind after.
    void UnnamedSlot60(const TDbId& after, TDbId& newList) override;

    int32_t GetGroupLocationType(const TDbId& dbId) override;
    int32_t GetFileLocationKind(const TDbId& dbId) override;
    int32_t GetFileColorFavCode(const TDbId& dbId) override;
    int32_t GetColorFavoriteMask(const TDbId& dbId) override;
    bool GroupHasLocalOnlyFiles(const TDbId& dbId) override;
    bool GroupHasDeviceOnlyFiles(const TDbId& dbId) override;
    bool GroupHasLinkedFiles(const TDbId& dbId) override;
    void GetLinkedFileDbId(const TDbId& dbId, TDbId& linked) override;

    // Forwarded to the photo database with the identifiers given.
    void UpdateFavoriteLocation(const TDbId& listDbId);
    void ApplyColorListEntries(const TDbIdList& entries, int32_t listId, TColorListChange change);

    TPhotoDatabase* PhotoDatabase() const { return m_PhotoDatabase.get(); }
    TSearchEngineWrapper& SearchWrapper() { return *m_SearchWrapper; }

protected:
    struct TFreeDatabase {
        void operator()(TPhotoDatabase* database) const { TObject::Free(database); }
    };
    using TDatabasePtr = std::unique_ptr<TPhotoDatabase, TFreeDatabase>;

    // Takes the database the concrete class made; kind names the data folder
    // (GetDatabaseDirectory).
    TPhotoVideoPlayer(TComponent* owner, TDatabasePtr database, const std::string& kind);

private:
    TDatabasePtr m_PhotoDatabase;
    std::string m_DataFolder;
    std::unique_ptr<TSearchEngineWrapper> m_SearchWrapper;
};

class TPhotoPlayer : public TPhotoVideoPlayer {
public:
    // Creates the photo database (without an owner component) and runs the
    // inherited set-up.
    explicit TPhotoPlayer(TComponent* owner);

    // "PhotoFavorites_ZQX" when the product at the share is of kind 3 or the
    // share holds upgraded files, otherwise "PhotoFavorites".
    void GetFavoritesPropertyName(std::string& name) override;
    void GetFileCollectionPropertyName(std::string& name) override { name = "PhotoFileCollection"; }
    void GetChecksumsPropertyName(std::string& name) override { name = "PhotoFileCollectionChecksums"; }
    void GetFileChangedPropertyName(std::string& name) override { name = "PhotoFileChanged"; }
    // The device services' setting 8 ('' on any error).
    void GetDeviceFolderName(std::string& name) override;
};
