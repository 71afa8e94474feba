// TMusicPhotoDatabase: hiding by path and by folder, linked copies, and the
// location filter that hides device-only files while the media drive is away.

#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/MusicPhotoDatabase.h"
#include "Platform/System/NativeFiles.h"

void TMusicPhotoDatabase::HideEntries(TDbIdList& list) {
    WithChangedGroups([&] { TDatabaseWithFavoritesLettersHidden::HideEntries(list); });
}

void TMusicPhotoDatabase::UnhideEntries(TDbIdList& list) {
    WithChangedGroups([&] { TDatabaseWithFavoritesLettersHidden::UnhideEntries(list); });
}

void TMusicPhotoDatabase::HideLinkedCopy(int32_t fileId) {
    if (!FindFileRow(fileId))
        return;
    const int32_t hiddenId = Files()->FieldHiddenId()->AsInteger();
    const int32_t copy = Files()->FieldLGReferenceID()->AsInteger();
    if (copy == -1 || !FindFileRow(copy))
        return;
    // A copy the location filter hid stays as the filter left it.
    if (Files()->FieldLocation()->AsInteger() == DeviceLocation && Files()->FieldHiddenId()->AsInteger() == 0)
        return;
    const bool wasHidden = Files()->IsHidden();
    const int32_t folderId = Files()->FieldFolderId()->AsInteger();
    m_FileTable->Edit();
    Files()->FieldHiddenId()->SetAsInteger(hiddenId);
    m_FileTable->Post();
    if (!wasHidden)
        ChangeHiddenCount(m_FoldersTable, folderId, THideChange::Hide);
}

void TMusicPhotoDatabase::UnhideLinkedCopy(int32_t fileId) {
    if (!FindFileRow(fileId))
        return;
    const int32_t copy = Files()->FieldLGReferenceID()->AsInteger();
    if (copy == -1 || !FindFileRow(copy))
        return;
    if (Files()->FieldLocation()->AsInteger() == DeviceLocation && Files()->FieldHiddenId()->AsInteger() == 0)
        return;
    const bool wasHidden = Files()->IsHidden();
    const int32_t folderId = Files()->FieldFolderId()->AsInteger();
    m_FileTable->Edit();
    Files()->FieldHiddenId()->SetAsInteger(-1);
    m_FileTable->Post();
    if (wasHidden)
        ChangeHiddenCount(m_FoldersTable, folderId, THideChange::Unhide);
}

void TMusicPhotoDatabase::LoadLocationFilter(bool showDeviceFiles) {
    const std::string fileName = KivNativePath(Directory() + LocationFilterFileName);
    std::vector<uint8_t> bytes;
    if (Platform::ReadNativeFile(fileName, bytes, 16) && bytes.size() == 1) {
        ShowDeviceFiles = bytes[0] != 0;
        if (ShowDeviceFiles == showDeviceFiles)
            return;
    }
    ShowDeviceFiles = showDeviceFiles;
    const uint8_t value = ShowDeviceFiles ? 1 : 0;
    // A filter that cannot be stored is applied all the same.
    Platform::ReplaceNativeFile(fileName, &value, 1);
    WithChangedGroups([&] {
        std::vector<int32_t> rows;
        auto* cursor = m_FileLocationTable;
        Activate(cursor, "LocationIndex");
        if (cursor->FindKey({DeviceLocation}))
            for (; !cursor->Eof() && cursor->FieldLocation()->AsInteger() == DeviceLocation; cursor->Next())
                rows.push_back(cursor->FieldId()->AsInteger());
        const THideChange change = ShowDeviceFiles ? THideChange::Unhide : THideChange::Hide;
        for (int32_t id : rows)
            if (FindFileRow(id))
                SetFileHidden(m_FileTable, change, THiddenDate::Without);
    });
}

void TMusicPhotoDatabase::HidePaths(const std::vector<std::string>& paths) {
    WithChangedGroups([&] {
        for (const std::string& path : paths) {
            Activate(m_FilePathTable, "PathIndex");
            if (!m_FilePathTable->FindKey({path}) || m_FilePathTable->IsHidden())
                continue;
            if (FindFileRow(m_FilePathTable->FieldId()->AsInteger()))
                SetFileHidden(m_FileTable, THideChange::Hide, THiddenDate::With);
        }
    });
}

void TMusicPhotoDatabase::UnhideFilesUnder(const std::vector<std::string>& folders,
                                           const std::vector<std::string>& skip) {
    const auto underAny = [](const std::string& path, const std::vector<std::string>& roots) {
        for (const std::string& root : roots)
            if (IsPathUnder(path, root))
                return true;
        return false;
    };
    WithChangedGroups([&] {
        std::vector<int32_t> rows;
        Activate(m_FileTable, "");
        for (m_FileTable->First(); !m_FileTable->Eof(); m_FileTable->Next()) {
            const std::string path = Files()->FieldFilePath()->AsString();
            if (!folders.empty()) {
                if (underAny(path, folders))
                    rows.push_back(Files()->FieldId()->AsInteger());
                continue;
            }
            if (!skip.empty() && underAny(path, skip))
                continue;
            rows.push_back(Files()->FieldId()->AsInteger());
        }
        for (int32_t id : rows)
            if (FindFileRow(id) && m_FileTable->IsHidden())
                SetFileHidden(m_FileTable, THideChange::Unhide, THiddenDate::With);
    });
}
