// The collection model's file operations: paths across the copier's two
// roots, the database update after a copy run, and the publications on the
// channel.

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/MusicStringList.h"
#include "MediaLibrary/PlayerClassEx.h"

namespace {

// "X:" of a drive path, '' without one.
std::string DrivePart(const std::string& path) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : std::string();
}

bool OnSameDrive(const std::string& path, const std::string& other) {
    const std::string drive = DrivePart(path);
    return !drive.empty() && AnsiSameText(drive, DrivePart(other));
}

}  // namespace

// ---------------------------------------------------------------- device paths

void TPlayerClassEx::GetDevicePath(const std::string& path, std::string& devicePath) {
    devicePath.clear();
    if (path.empty() || !m_FileCopyManager)
        return;
    try {
        const TFileCopyManager& manager = *m_FileCopyManager;
        if (OnSameDrive(path, manager.DestinationRoot)) {
            // A share path maps back only from under the destination root, by
            // whole components: "E:\zq-share\PhotoOld" is not under "...\Photo\".
            if (IsPathUnder(path, manager.DestinationRoot) && path.size() >= manager.DestinationRoot.size())
                devicePath = manager.MapFromDestination(path, manager.SourceRoot);
            return;
        }
        devicePath = manager.MapToDestination(path, manager.DestinationRoot);
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("GetDevicePath: ") + e.what());
    }
}

int32_t TPlayerClassEx::RegisterDeviceCopy(const TDbId& dbId) {
    if (!m_MediaDatabase)
        return -1;
    std::string path;
    m_MediaDatabase->GetFilePath(dbId, path);
    if (path.empty())
        return -1;
    std::string devicePath;
    GetDevicePath(path, devicePath);
    return m_MediaDatabase->RegisterDeviceCopy(path, devicePath);
}

void TPlayerClassEx::ApplyFileCopyQueue(TFileCopyQueue& queue, int count) {
    if (!m_FileCopyManager || !m_MediaDatabase)
        return;
    const std::string& destinationRoot = m_FileCopyManager->DestinationRoot;
    TStringList copied, moved, deleted, newFiles;
    const int n = std::min(count, queue.Count());
    for (int i = 0; i < n; ++i) {
        const uint8_t* operation = queue.GetOperation(i);
        if (!operation)
            continue;
        const std::string path = queue.Get(i);
        std::string devicePath;
        switch (*operation) {
            case fcoDelete:
                if (OnSameDrive(path, destinationRoot)) {
                    if (!KivFileExists(path))
                        deleted.Add(path);
                } else {
                    TDbId dbId, linked;
                    GetDbIdOfPath(path, 1, dbId);
                    GetLinkedFileDbId(dbId, linked);
                    std::string linkedPath;
                    GetFilePath(linked, linkedPath);
                    if (!linkedPath.empty() && !KivFileExists(linkedPath))
                        deleted.Add(linkedPath);
                }
                break;
            case fcoCopy:
                GetDevicePath(path, devicePath);
                if (!devicePath.empty() && KivFileExists(devicePath)) {
                    TDbId dbId;
                    GetDbIdOfPath(path, 1, dbId);
                    (dbId.ViewId != -1 ? copied : newFiles).Add(path + "=" + devicePath);
                }
                break;
            case fcoMove:
                GetDevicePath(path, devicePath);
                if (!devicePath.empty() && !KivFileExists(path) && KivFileExists(devicePath))
                    moved.Add(path + "=" + devicePath);
                break;
            default:
                break;
        }
    }
    if (copied.Count() > 0 || moved.Count() > 0 || deleted.Count() > 0)
        m_MediaDatabase->ApplyFileChanges(copied, moved, deleted);
    if (newFiles.Count() > 0) {
        m_FileInfoReader->BeginUpdate();
        m_FileInfoReader->AddFiles(newFiles);
        m_FileInfoReader->EndUpdate();
    }
}

// ---------------------------------------------------------------- publications

void TPlayerClassEx::NotifyFileCollection() {
    if (!Sac())
        return;
    std::string name;
    GetFileCollectionPropertyName(name);
    Sac()->Notify(name);
}

void TPlayerClassEx::PublishChecksums() {
    if (!Sac() || !OpenDatabase() || !m_MediaDatabase)
        return;
    std::vector<uint8_t> plain;
    m_MediaDatabase->AppendChecksumListBytes(plain);
    std::vector<uint8_t> value;
    AppendCompressedStringList(plain, value);
    std::string name;
    GetChecksumsPropertyName(name);
    Sac()->Notify(name, value.data(), value.size());
}

void TPlayerClassEx::NotifyFileChangedOf(const TDbId& dbId) {
    std::string path;
    if (m_MediaDatabase)
        m_MediaDatabase->GetFilePath(dbId, path);
    NotifyFileChanged(path);
}

void TPlayerClassEx::NotifyFileChanged(const std::string& path) {
    PublishChangedFiles({path});
}

void TPlayerClassEx::PublishChangedFiles(const std::vector<std::string>& paths) {
    if (!Sac())
        return;
    TSacStringList lines;
    for (const std::string& path : paths) lines.Add(path);
    TKivlinkMediaSacStream stream;
    lines.SaveToStream(stream);
    stream.SetPosition(0);
    std::string name;
    GetFileChangedPropertyName(name);
    Sac()->Notify(name, stream);
}
