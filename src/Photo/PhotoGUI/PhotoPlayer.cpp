#include "Photo/PhotoGUI/PhotoPlayer.h"

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivPhotoTag.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/KivSearchUtils.h"

namespace {

// The numbered device setting of the share's photo folder.
constexpr int PhotoFolderSetting = 8;

TPhotoDatabase* CreatePhotoDatabase() {
    return TDatabaseClass::Create<TPhotoDatabase>(nullptr);
}

}  // namespace

// ---------------------------------------------------------------- TPhotoVideoPlayer

TPhotoVideoPlayer::TPhotoVideoPlayer(TComponent* owner, TDatabasePtr database, const std::string& kind)
    : TPlayerClassEx(owner),
      m_PhotoDatabase(std::move(database)),
      m_DataFolder(GetDatabaseDirectory(kind)),
      m_SearchWrapper(std::make_unique<TSearchEngineWrapper>()) {
    if (!m_DataFolder.empty())
        m_PhotoDatabase->SetDirectory(m_DataFolder);
    SetDatabase(m_PhotoDatabase.get());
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
    // The reader reads through the wrapper, and the bases unbind the database:
    // both go before what they use.
    FileInfoReader().Stop();
    m_SearchWrapper.reset();
    SetDatabase(nullptr);
    m_PhotoDatabase.reset();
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
    : TPhotoVideoPlayer(owner, TDatabasePtr(CreatePhotoDatabase()), "PHOTO") {}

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
