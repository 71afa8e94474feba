#include "Photo/PhotoGUI/Model/PhotoPlayer.h"

#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivPhotoTag.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/DatabaseError.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Windowing/Windowing.h"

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

TPhotoVideoPlayer::TPhotoVideoPlayer(TComponent* owner, const TDatabaseFactory& createDatabase,
                                     const std::string& dataFolder)
    : TPlayerClassExThumbnails(owner),
      m_SearchSettings(std::make_unique<TKivSearchSettings>()),
      m_SearchOptions(std::make_unique<TPhotoSearchOptions>()),
      m_SearchEngine(std::make_unique<TSearchEngineWrapper>()),
      m_PhotoDatabase(createDatabase()),
      m_DataFolder(dataFolder) {
    // First after the parts, so that a database that does not open stops the
    // creation before anything else is made; the destructor does not run
    // then, so the model lets go of the database here.
    try {
        SetUpDatabase();
    } catch (...) {
        FreeDatabase();
        throw;
    }
    BindSearchEngine();
    FileInfoReader().SearchWrapper = m_SearchEngine.get();
    if (TFileCopyManager* manager = FileCopyManager()) {
        const std::string pictures = GetMyPicturesFolder();
        manager->SourceRoot = pictures.empty() || pictures.back() == '\\' ? pictures : pictures + "\\";
        manager->SetExtensions(m_SearchOptions->MaskList->GetCommaText());
    }
    m_DatabaseInitialised = false;
}

TPhotoVideoPlayer::~TPhotoVideoPlayer() {
    StopChannelNotices();
    // The reader reads through the wrapper, and the bases unbind the database:
    // both go before what they use; then the search parts, newest first.
    FileInfoReader().Stop();
    FileInfoReader().SearchWrapper = nullptr;
    FreeDatabase();
    m_SearchEngine.reset();
    m_SearchOptions.reset();
    m_SearchSettings.reset();
}

void TPhotoVideoPlayer::SetUpDatabase() {
    if (m_DataFolder.empty())
        throw Platform::EKivDatabaseError("No folder can be made for the photo database");
    m_PhotoDatabase->SetDirectory(m_DataFolder);
    SetDatabase(m_PhotoDatabase.get());
    // The framework's open alone: the first call of this class's own runs the
    // set-up that needs the descendants, which do not exist yet.
    if (TPlayerClass::OpenDatabase())
        return;
    int code = 0;
    const std::string reason = EngineReason(m_PhotoDatabase->Engine().Directory(), code);
    throw Platform::EKivDatabaseError(
        "The photo database in " + m_DataFolder + " cannot be opened: " + reason, code);
}

void TPhotoVideoPlayer::FreeDatabase() {
    if (m_PhotoDatabase && m_PhotoDatabase->IsConnected())
        CloseDatabase();
    SetDatabase(nullptr);
    m_PhotoDatabase.reset();
}

bool TPhotoVideoPlayer::OpenDatabase() {
    if (!m_DatabaseInitialised) {
        // Before the set-up, which opens the database again through here.
        m_DatabaseInitialised = true;
        if (m_PhotoDatabase && CommandLine.size() == 1 && CommandLine[0] == MigrationArgument) {
            const Platform::Windowing::TDesktopWindow window =
                Platform::Windowing::Backend().FindWindow(MigrationWindowClass, MigrationWindowCaption);
            m_PhotoDatabase->ProgressWindow = static_cast<uint32_t>(window);
        }
        InitializeDatabase();
    }
    return TPlayerClass::OpenDatabase();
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
    : TPhotoVideoPlayer(
          owner, [] { return TDatabasePtr(CreatePhotoDatabase()); }, PhotoDataFolder()) {}

int TPhotoPlayer::GetGroupCount(const TDbId& dbId) {
    TPhotoDatabase* database = PhotoDatabase();
    return database ? database->GetGroupCount(dbId.ViewId) : 0;
}

int TPhotoPlayer::GetGroupRefCount(const TDbId& dbId) {
    TPhotoDatabase* database = PhotoDatabase();
    return database ? database->GetGroupRefCount(dbId, TGroupCount::Visible) : 0;
}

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
