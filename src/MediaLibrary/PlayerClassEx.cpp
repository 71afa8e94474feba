// The collection model with file operations: life cycle, the message window's
// media reports, the channel's extra properties, the database set-up and the
// forwarding slots.

#include "MediaLibrary/PlayerClassEx.h"

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/MusicStringList.h"
#include "Platform/Classes/Format.h"
#include "Platform/System/DriveTable.h"

namespace {

bool ChannelProduct() {
    const uint8_t type = ProductType();
    return type == 1 || type == 2;
}

// The "media" flag of a volume change: removable and CD drives only.
bool IsMediaDriveKind(uint8_t kind) {
    return kind == Platform::dkRemovable || kind == Platform::dkCdRom;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

TPlayerClassEx::TPlayerClassEx(TComponent* owner)
    : TPlayerClass(owner), m_MessageWindow(std::make_unique<TKivMessageWindow>()) {
    m_MessageWindow->OnMessage = TKivMessageEvent::Bind(this, &TPlayerClassEx::MessageWindowProc);
    m_MessageWindow->Open();
    Timer().SetHandle(m_MessageWindow->GetHandle());
    if (ChannelProduct()) {
        m_FileCopyManager = GetFileCopyManagerClass()();
        m_FileCopyManager->OnFileStarted = TNotifyEvent::Bind(this, &TPlayerClassEx::DoFileCopyEvent1);
        m_FileCopyManager->OnFinished = TNotifyEvent::Bind(this, &TPlayerClassEx::DoFileCopyEvent2);
        m_FileCopyManager->OnProgress = TFileCopyProgressEvent::Bind(this, &TPlayerClassEx::DoFileCopyEvent3);
    }
    m_FileInfoReader = std::make_unique<TReadFileInformation>();
    m_VolumeWatch = std::make_unique<Platform::TVolumeWatch>([this](const Platform::TVolumeEvent& event) {
        PostVolumeEvent(event.Change == Platform::TVolumeChange::Arrived, event.Letter, event.Kind);
    });
}

TPlayerClassEx::~TPlayerClassEx() {
    StopChannelNotices();
    m_VolumeWatch.reset();
    m_FileCopyManager.reset();
    Timer().SetHandle(0);
    m_MessageWindow.reset();
    m_FileInfoReader.reset();
    SetDatabase(nullptr);
}

void TPlayerClassEx::AfterConstruction() {
    if (m_FileCopyManager) {
        std::string folder;
        GetDeviceFolderName(folder);
        m_FileCopyManager->DestinationRoot = Format("%s%s\\", {GetKivLinkMediaPath(), folder});
    }
    if (ProductType() != 1 && m_MediaDatabase) {
        m_MediaDatabase->ReadColorChangeFlags(ColorChangeFlags[0], ColorChangeFlags[1], ColorChangeFlags[2],
                                              ColorChangeFlags[3]);
        for (int32_t flag : ColorChangeFlags)
            if (flag == 1) {
                if (OnColorListsChanged)
                    OnColorListsChanged(this);
                break;
            }
    }
    if (OpenDatabase() && ProductType() == 2 && m_MediaDatabase)
        m_MediaDatabase->LoadLocationFilter(MediaDriveAvailable());
    TPlayerClass::AfterConstruction();
    if (m_FileCopyManager && Sac()) {
        TKivlinkMediaSacStream stream;
        std::string name;
        GetChecksumsPropertyName(name);
        if (Sac()->GetProperty(name, stream))
            ReadChecksumsFrom(stream);
    }
}

void TPlayerClassEx::SetDatabase(TMusicPhotoDatabase* database) {
    m_MediaDatabase = database;
    TPlayerClass::SetDatabase(database);
}

bool TPlayerClassEx::Connected() const {
    return m_MediaDatabase && m_MediaDatabase->IsConnected();
}

// ---------------------------------------------------------------- messages

void TPlayerClassEx::MessageWindowProc(TObject* sender, Platform::TMessage& msg, bool& handled) {
    if (handled)
        return;
    Timer().WndProc(sender, msg, handled);
    if (handled || msg.Msg != WM_KIV_MEDIACHANGE)
        return;
    if (msg.WParam != MediaArrivedCode && msg.WParam != MediaRemovedCode)
        return;
    // Letter and kind travel in the parameter itself; anything else is not ours.
    const auto param = static_cast<uint64_t>(msg.LParam);
    const char letter = static_cast<char>(param & 0xFF);
    const auto kind = static_cast<uint8_t>((param >> 8) & 0xFF);
    if ((param >> 16) != 0 || letter < 'A' || letter > 'Z' || !IsMediaDriveKind(kind))
        return;
    handled = true;
    if (msg.WParam == MediaArrivedCode) {
        if (OnMediaArrived)
            OnMediaArrived(this);
    } else if (OnMediaRemoved) {
        OnMediaRemoved(this);
    }
}

bool TPlayerClassEx::PostVolumeEvent(bool arrived, char letter, uint8_t kind) {
    const Platform::TWindowHandle window = m_MessageWindow ? m_MessageWindow->GetHandle() : 0;
    return window != 0 &&
           Platform::PostMessage(window, WM_KIV_MEDIACHANGE, arrived ? MediaArrivedCode : MediaRemovedCode,
                                 MakeMediaChangeParam(letter, kind));
}

// ---------------------------------------------------------------- the channel

void TPlayerClassEx::StartSacListening() {
    TPlayerClass::StartSacListening();
    if (!Sac())
        return;
    std::string name;
    GetFileCollectionPropertyName(name);
    Sac()->Add(name);
    GetChecksumsPropertyName(name);
    Sac()->Add(name);
    GetFileChangedPropertyName(name);
    Sac()->Add(name);
}

void TPlayerClassEx::SacChanged(TObject* sender, const std::string& propertyName,
                                TKivlinkMediaSacStream& stream) {
    TPlayerClass::SacChanged(sender, propertyName, stream);
    std::string name;
    GetFileCollectionPropertyName(name);
    if (propertyName == name) {
        if (ProductType() == 1 && OnDeviceCollectionChanged)
            OnDeviceCollectionChanged(this);
        else if (OnMediaArrived)
            OnMediaArrived(this);
    }
    GetChecksumsPropertyName(name);
    if (propertyName == name && ProductType() == 2 && m_FileCopyManager) {
        stream.SetPosition(0);
        ReadChecksumsFrom(stream);
    }
}

bool ReadChecksumStream(TStream& stream, TMusicStringList& list) {
    TMusicStringList read;
    try {
        LoadCompressedStringList(stream, read);
    } catch (const EReadError&) {
        return false;
    }
    list.Assign(&read);
    return true;
}

// A refused value leaves the copier with the list it has.
void TPlayerClassEx::ReadChecksumsFrom(TKivlinkMediaSacStream& stream) {
    TMusicStringList list;
    if (!ReadChecksumStream(stream, list)) {
        DWriteLn(this, "Checksums refused: invalid stream");
        return;
    }
    m_FileCopyManager->SetChecksums(list);
}

void TPlayerClassEx::ApplyChannelFavorites() {
    if (!Sac() || !m_MediaDatabase)
        return;
    try {
        TKivlinkMediaSacStream stream;
        std::string name;
        GetFavoritesPropertyName(name);
        Sac()->GetProperty(name, stream);
        m_MediaDatabase->ApplyDeviceFavorites(stream);
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("InitializeDatabase: ") + e.what());
    }
}

// ---------------------------------------------------------------- database set-up

void TPlayerClassEx::InitializeDatabase() {
    if (!m_MediaDatabase)
        return;
    const bool isType2 = ProductType() == 2;
    // The upgrade reads the stored version, which an open connection has
    // replaced with its open mark: left open, a current database would be
    // taken for a broken one and rebuilt empty.
    if (m_MediaDatabase->IsConnected())
        m_MediaDatabase->SetConnected(false);
    const bool upgraded =
        m_MediaDatabase->UpgradeOldDatabase(isType2 ? TDeviceMode::Device : TDeviceMode::Pc);
    // The upgrade works on a connection of its own; what follows needs the
    // database's own connection, in both orders.
    if (!m_MediaDatabase->IsConnected() && !m_MediaDatabase->OpenExistingDatabase() &&
        !m_MediaDatabase->RecreateDatabase())
        return;
    if (upgraded && isType2) {
        ApplyChannelFavorites();
        m_MediaDatabase->ModifyOldDatabase();
    } else {
        m_MediaDatabase->RestoreFavoritesFromFiles();
        ApplyChannelFavorites();
    }
    m_MediaDatabase->CheckColorLists();
    m_MediaDatabase->ApplyFavoriteToFiles();
}

// ---------------------------------------------------------------- forwarding slots

bool TPlayerClassEx::ResolveFileId(const TDbId& dbId, int32_t& fileId) {
    return Connected() && m_MediaDatabase->ResolveFileId(dbId, fileId);
}

bool TPlayerClassEx::ResolveFileIdOf(int32_t id, int32_t viewId, int32_t& fileId) {
    return Connected() && m_MediaDatabase->ResolveFileIdOf(id, viewId, fileId);
}

void TPlayerClassEx::GetDbIdOfPath(const std::string& path, int32_t viewId, TDbId& dbId) {
    if (OpenDatabase() && m_MediaDatabase)
        m_MediaDatabase->GetDbIdOfPath(path, viewId, dbId);
    else
        dbId.Clear();
}

TFileCopyManagerClass TPlayerClassEx::GetFileCopyManagerClass() {
    return [] { return std::make_unique<TFileCopyManager>(); };
}

void TPlayerClassEx::DoFileCopyEvent1(TObject*) {
    if (OnFileCopyFile)
        OnFileCopyFile(this);
}

void TPlayerClassEx::DoFileCopyEvent2(TObject*) {
    NotifyFileCollection();
    if (OnFileCopyDone)
        OnFileCopyDone(this);
    if (IsFavoritesChangePending()) {
        DatabaseFavoritesChanged(this);
        SetFavoritesChangePending(false);
    }
}

void TPlayerClassEx::DoFileCopyEvent3(TObject*, int percent) {
    CopyPercent = percent;
    if (OnFileCopyProgress)
        OnFileCopyProgress(this);
}

void TPlayerClassEx::DeleteFileRows(const TDbId& dbId) {
    if (!m_MediaDatabase)
        return;
    TDbIdList list;
    list.Add(dbId);
    m_MediaDatabase->DeleteFiles(list);
}

void TPlayerClassEx::GetFilePath(const TDbId& dbId, std::string& path) {
    path.clear();
    if (OpenDatabase() && m_MediaDatabase)
        m_MediaDatabase->GetFilePath(dbId, path);
}

bool TPlayerClassEx::GetFileDetails(const TDbId& dbId, std::string& path, std::string& checksum,
                                    std::string& stamps) {
    return OpenDatabase() && m_MediaDatabase && m_MediaDatabase->GetFileDetails(dbId, path, checksum, stamps);
}

void TPlayerClassEx::MakeFileDbId(int32_t fileId, int32_t viewId, TDbId& dbId) {
    OpenDatabase();
    if (m_MediaDatabase)
        m_MediaDatabase->MakeFileDbId(fileId, viewId, dbId);
}

int TPlayerClassEx::GetGroupRefCount(const TDbId& dbId, TGroupCount count) {
    return Connected() ? m_MediaDatabase->GetGroupRefCount(dbId, count) : 0;
}

bool TPlayerClassEx::GetFolderFilePaths(const std::string& folderPath, std::vector<std::string>& paths) {
    return OpenDatabase() && m_MediaDatabase && m_MediaDatabase->GetFolderFilePaths(folderPath, paths);
}

bool TPlayerClassEx::GetFilePathsUnder(const std::string& prefix, std::vector<std::string>& paths,
                                       TTableLock lock) {
    return OpenDatabase() && m_MediaDatabase && m_MediaDatabase->GetFilePathsUnder(prefix, paths, lock);
}

void TPlayerClassEx::GetGroupsOfPaths(const TDbId& viewDbId, const TStrings& paths, TDbIdList& groups) {
    if (Connected())
        m_MediaDatabase->GetGroupsOfPaths(viewDbId, paths, groups);
}

// ---------------------------------------------------------------- plain operations

TSyncFilePairList TPlayerClassEx::GetSyncFilePairs() {
    return m_MediaDatabase ? m_MediaDatabase->GetSyncFilePairs() : TSyncFilePairList();
}

bool TPlayerClassEx::GetLinkedFilePath(const std::string& path, std::string& linked) {
    linked.clear();
    if (m_MediaDatabase)
        m_MediaDatabase->GetLinkedFilePath(path, linked);
    return !linked.empty();
}

bool TPlayerClassEx::IsFileInList(const TDbId& dbId, const TStrings& list) {
    return m_MediaDatabase && m_MediaDatabase->IsFileInList(dbId, list);
}

void TPlayerClassEx::GetFilePaths(const TDbId& dbId, TStrings& list) {
    if (m_MediaDatabase)
        m_MediaDatabase->GetFilePaths(dbId, list);
}

void TPlayerClassEx::DeleteFiles(const TDbIdList& list) {
    if (m_MediaDatabase)
        m_MediaDatabase->DeleteFiles(list);
}

void TPlayerClassEx::SetSizeToleranceLimit(int32_t value) {
    if (m_MediaDatabase)
        m_MediaDatabase->SetSizeToleranceLimit(value);
}

void TPlayerClassEx::RefreshFavoriteTypes(TDbIdList& list) {
    if (m_MediaDatabase)
        m_MediaDatabase->RefreshFavoriteTypes(list);
}

void TPlayerClassEx::ValidateFavorites(bool skipMarked) {
    if (m_MediaDatabase)
        m_MediaDatabase->ValidateFavorites(skipMarked);
}

bool TPlayerClassEx::IsFavoritesChangePending() const {
    return m_MediaDatabase && m_MediaDatabase->FavoritesChangePending;
}

void TPlayerClassEx::SetFavoritesChangePending(bool value) {
    if (m_MediaDatabase)
        m_MediaDatabase->FavoritesChangePending = value;
}

void TPlayerClassEx::FlushFavoritesChange() {
    if (IsFavoritesChangePending()) {
        DatabaseFavoritesChanged(this);
        m_MediaDatabase->ValidateAllFavorites();
    }
    SetFavoritesChangePending(false);
}

void TPlayerClassEx::DoFileInformationReady(TObject*) {
    if (OnFileInformationReady)
        OnFileInformationReady(this);
}
