#include "Photo/PhotoGUI/PhotoPlayer.h"

#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivPhotoTag.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/DatabaseError.h"
#include "Platform/System/NativeFiles.h"

namespace {

// The numbered device setting of the share's photo folder.
constexpr int PhotoFolderSetting = 8;
// The media kind whose folders the photo models use.
constexpr const char* PhotoKind = "PHOTO";

TPhotoDatabase* CreatePhotoDatabase() {
    return TDatabaseClass::Create<TPhotoDatabase>(nullptr);
}

// Why the database in folder (a native folder) does not open, in the engine's
// words where it has any. The model's open and rebuild keep the engine's text
// to themselves, so a connection of its own asks again; it is made only over
// a file that exists, so that the question creates nothing.
std::string EngineReason(const std::string& folder, int& code) {
    code = 0;
    const std::string file = folder + Platform::TDatabase::FileName;
    if (folder.empty() || Platform::NativeEntryKind(file) == Platform::TNativeEntryKind::None)
        return "it can neither be opened nor rebuilt";
    try {
        Platform::TDatabase probe;
        probe.SetDirectory(folder);
        probe.Open();
        if (!probe.CheckIntegrity())
            return "its file fails the engine's check";
    } catch (const Platform::EKivDatabaseError& e) {
        code = e.ErrorCode();
        return e.what();
    }
    return "it can neither be opened nor rebuilt";
}

}  // namespace

const std::string& PhotoDataFolder() {
    static const std::string folder = GetDatabaseDirectory(PhotoKind);
    return folder;
}

const std::string& PhotoThumbnailFolder() {
    static const std::string folder = GetThumbnailCacheDirectory(PhotoKind);
    return folder;
}

// ---------------------------------------------------------------- TPhotoVideoPlayer

TPhotoVideoPlayer::TPhotoVideoPlayer(TComponent* owner, TDatabasePtr database, const std::string& dataFolder)
    : TPlayerClassExThumbnails(owner),
      m_PhotoDatabase(std::move(database)),
      m_DataFolder(dataFolder),
      m_SearchWrapper(std::make_unique<TSearchEngineWrapper>()) {
    // First, so that a database that does not open stops the creation before
    // anything else is made; the destructor does not run then, so the model
    // lets go of the database here.
    try {
        CreateDatabase();
    } catch (...) {
        FreeDatabase();
        throw;
    }
    if (TFileCopyManager* manager = FileCopyManager()) {
        const std::string pictures = GetMyPicturesFolder();
        manager->SourceRoot = pictures.empty() || pictures.back() == '\\' ? pictures : pictures + "\\";
        TStringList masks;
        GetList(skMasks, masks);
        manager->SetExtensions(masks.GetCommaText());
    }
    m_SearchWrapper->TaggerClass = [] { return std::unique_ptr<TKivTagger>(new TKivPhotoTag); };
    FileInfoReader().SearchWrapper = m_SearchWrapper.get();
    m_SearchWrapper->OnFileInformationReady =
        TSearchNotifyEvent::Bind(this, &TPlayerClassEx::DoFileInformationReady);
}

TPhotoVideoPlayer::~TPhotoVideoPlayer() {
    StopChannelNotices();
    // The reader reads through the wrapper, and the bases unbind the database:
    // both go before what they use.
    FileInfoReader().Stop();
    m_SearchWrapper.reset();
    FreeDatabase();
}

void TPhotoVideoPlayer::CreateDatabase() {
    if (m_DataFolder.empty())
        throw Platform::EKivDatabaseError("No folder can be made for the photo database");
    m_PhotoDatabase->SetDirectory(m_DataFolder);
    SetDatabase(m_PhotoDatabase.get());
    if (OpenDatabase())
        return;
    int code = 0;
    const std::string reason = EngineReason(m_PhotoDatabase->Engine().Directory(), code);
    throw Platform::EKivDatabaseError(
        "The photo database in " + m_DataFolder + " cannot be opened: " + reason, code);
}

void TPhotoVideoPlayer::FreeDatabase() {
    SetDatabase(nullptr);
    m_PhotoDatabase.reset();
}

TThumbnailContainerRef TPhotoVideoPlayer::GetThumbnailContainer() {
    std::string folder;
    GetThumbnailFolder(folder);
    const TKivThumbnailsRef<TPhotoThumbnailContainer> container =
        TKivThumbnails::Make<TPhotoThumbnailContainer>(folder);
    return TThumbnailContainerRef(container.get());
}

void TPhotoVideoPlayer::UnnamedSlot60(const TDbId& after, TDbId& newList) {
    CreateFavorite(after, UnnamedPlaylistName, newList);
}

int32_t TPhotoVideoPlayer::GetGroupLocationType(const TDbId& dbId) {
    return m_PhotoDatabase->GetGroupLocationType(dbId);
}

int32_t TPhotoVideoPlayer::GetFileLocationKind(const TDbId& dbId) {
    return m_PhotoDatabase->GetFileLocationKind(dbId);
}

int32_t TPhotoVideoPlayer::GetFileColorFavCode(const TDbId& dbId) {
    return m_PhotoDatabase->GetFileColorFavCode(dbId);
}

int32_t TPhotoVideoPlayer::GetColorFavoriteMask(const TDbId& dbId) {
    return m_PhotoDatabase->GetColorFavoriteMask(dbId);
}

bool TPhotoVideoPlayer::GroupHasLocalOnlyFiles(const TDbId& dbId) {
    return m_PhotoDatabase->GroupHasLocalOnlyFiles(dbId);
}

bool TPhotoVideoPlayer::GroupHasDeviceOnlyFiles(const TDbId& dbId) {
    return m_PhotoDatabase->GroupHasDeviceOnlyFiles(dbId);
}

bool TPhotoVideoPlayer::GroupHasLinkedFiles(const TDbId& dbId) {
    return m_PhotoDatabase->GroupHasLinkedFiles(dbId);
}

void TPhotoVideoPlayer::GetLinkedFileDbId(const TDbId& dbId, TDbId& linked) {
    m_PhotoDatabase->GetLinkedFileDbId(dbId, linked);
}

void TPhotoVideoPlayer::UpdateFavoriteLocation(const TDbId& listDbId) {
    m_PhotoDatabase->UpdateFavoriteLocation(listDbId);
}

void TPhotoVideoPlayer::ApplyColorListEntries(const TDbIdList& entries, int32_t listId,
                                              TColorListChange change) {
    m_PhotoDatabase->ApplyColorListEntries(entries, listId, change);
}

// ---------------------------------------------------------------- TPhotoPlayer

TPhotoPlayer::TPhotoPlayer(TComponent* owner)
    : TPhotoVideoPlayer(owner, TDatabasePtr(CreatePhotoDatabase()), PhotoDataFolder()) {}

void TPhotoPlayer::GetFavoritesPropertyName(std::string& name) {
    const char drive = GetKivLinkMediaDrive();
    name = IdentifiyProductConnected(drive) == 3 || UpgradedKivFilesFound(drive) ? "PhotoFavorites_ZQX"
                                                                                 : "PhotoFavorites";
}

void TPhotoPlayer::GetDeviceFolderName(std::string& name) {
    try {
        name = TKivLinkMediaRegistry().ReadString(PhotoFolderSetting);
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("GetDeviceFolderName: ") + e.what());
        name.clear();
    }
}

void TPhotoPlayer::GetThumbnailFolder(std::string& folder) {
    // A PC in the television presentation has no centre's cache folder; an
    // empty folder would put the cache file at the root of a drive.
    folder = IsTVMode() && !PhotoThumbnailFolder().empty() ? PhotoThumbnailFolder() : PhotoDataFolder();
}
