#pragma once
// The photo and video collection models: TPhotoVideoPlayer, the base of both,
// and TPhotoPlayer, the photo browser's model. This unit holds their set-up
// (the database, the copier's roots and extensions, the file-information
// reader's wrapper, the thumbnail container, the channel names) and the slots
// that forward to the photo database; searching and playing are added by the
// browser's later layers.
//
// Construction: TPlayerClass::Create<TPhotoPlayer>(owner). The model creates
// and owns its database (freed after the model has unbound it), whose folder
// is the data folder (GetDataFolder), and opens it before anything else is
// made: a folder that cannot be made or a database that cannot be opened
// (nor rebuilt) fails the creation with Platform::EKivDatabaseError, before
// the thumbnail container and its worker exist, and leaves nothing behind.
// The container comes after the bases' step (TPlayerClassExThumbnails).
//
// Thread: the main thread, as every collection model.

#include <memory>
#include <string>

#include "MediaLibrary/PhotoDatabase.h"
#include "MediaLibrary/SearchEngineWrapper.h"
#include "Photo/PhotoGUI/PlayerClassExThumbnails.h"

// The name a list made by the new-list operation starts from.
constexpr const char* UnnamedPlaylistName = "Unnamed playlist";

// The process-wide folders of the photo models, each with a trailing "\":
// the photo database's folder (GetDatabaseDirectory("PHOTO"), made when
// missing), and the thumbnail folder of the television presentation on the
// music centre (GetThumbnailCacheDirectory("PHOTO")). Computed at their first
// use for the rest of the process; '' when no folder can be named or made.
const std::string& PhotoDataFolder();
const std::string& PhotoThumbnailFolder();

class TPhotoVideoPlayer : public TPlayerClassExThumbnails {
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
    // A photo container on GetThumbnailFolder.
    TThumbnailContainerRef GetThumbnailContainer() override;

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

    // Takes the database the concrete class made and sets it up in dataFolder
    // (a suite folder with a trailing "\", '' when none could be made); raises
    // Platform::EKivDatabaseError when it cannot be opened.
    TPhotoVideoPlayer(TComponent* owner, TDatabasePtr database, const std::string& dataFolder);

private:
    // The database in the data folder, the model's and open.
    void CreateDatabase();
    // Unbinds the database from the model and frees it.
    void FreeDatabase();

    TDatabasePtr m_PhotoDatabase;
    std::string m_DataFolder;
    std::unique_ptr<TSearchEngineWrapper> m_SearchWrapper;
};

class TPhotoPlayer : public TPhotoVideoPlayer {
public:
    // Creates the photo database (without an owner component) in
    // PhotoDataFolder and runs the inherited set-up.
    explicit TPhotoPlayer(TComponent* owner);

    // "PhotoFavorites_ZQX" when the product at the share is of kind 3 or the
    // share holds upgraded files, otherwise "PhotoFavorites".
    void GetFavoritesPropertyName(std::string& name) override;
    void GetFileCollectionPropertyName(std::string& name) override { name = "PhotoFileCollection"; }
    void GetChecksumsPropertyName(std::string& name) override { name = "PhotoFileCollectionChecksums"; }
    void GetFileChangedPropertyName(std::string& name) override { name = "PhotoFileChanged"; }
    // The device services' setting 8 ('' on any error).
    void GetDeviceFolderName(std::string& name) override;
    // PhotoDataFolder at the PC; PhotoThumbnailFolder in the television
    // presentation, or PhotoDataFolder where that names none (a PC in the
    // television presentation).
    void GetThumbnailFolder(std::string& folder) override;
};
