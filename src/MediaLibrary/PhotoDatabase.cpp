#include "MediaLibrary/PhotoDatabase.h"

#include <cstdio>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivMediaCommunication/StringConstants.h"
#include "MediaLibrary/KivSearchUtils.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Text/DateTime.h"

namespace {

// The product whose PC photos are linked with their copies on the share.
constexpr uint8_t DeviceProductType = 2;

template <class T>
std::unique_ptr<T> Cast(std::unique_ptr<TMediaTable> table) {
    return std::unique_ptr<T>(static_cast<T*>(table.release()));
}

}  // namespace

TPhotoDatabase::TPhotoDatabase(TComponent* owner) : TPhotoVideoDatabase(owner) {
    Engine().SetDatabaseName(EngineName);
    SetDirectory(PlaceholderDirectory);
    std::string pictures = GetMyPicturesFolder();
    while (!pictures.empty() && pictures.back() == '\\') pictures.pop_back();
    // The copy search compares the paths below the drive, so the drive part
    // goes ("C:" of "C:\home\ann\Pictures").
    if (pictures.size() >= 2 && pictures[1] == ':')
        pictures.erase(0, 2);
    MediaFolder = pictures;
}

std::string TPhotoDatabase::MonthName(TDateTime date) {
    return FormatDateTime("yyyy mmm", date);
}

void TPhotoDatabase::FormatCountText(int count, std::string& s) {
    char number[32];
    if (count <= 0) {
        s = "(000 " + GetString(TTextId::CountFiles) + ")";
    } else if (count == 1) {
        s = "(001 " + GetString(TTextId::CountPhoto) + ")";
    } else {
        std::snprintf(number, sizeof number, "(%.3d ", count);
        s = number + GetString(TTextId::CountPhotos) + ")";
    }
}

bool TPhotoDatabase::IsDeviceProduct() const {
    return ProductTypeOfBatch() == DeviceProductType;
}

void TPhotoDatabase::FreeTables() {
    TPhotoVideoDatabase::FreeTables();
    m_TimeDateTable = m_TimeDateNameTable = nullptr;
    m_ManufacturerTable = m_ManufacturerNameTable = nullptr;
    m_ModelTable = m_ModelNameTable = nullptr;
    m_MonthRows.Clear();
    m_ManufacturerRows.Clear();
    m_ModelRows.Clear();
}

void TPhotoDatabase::CreateTables() {
    // The order of the table objects is the schema's, row by row and cursor
    // by cursor; each cursor keeps the index it was made for.
    for (const TMediaTableEntry& entry : PhotoDatabaseTables()) {
        const std::string name = entry.TableName;
        auto make = [&](const char* indexName) {
            std::unique_ptr<TMediaTable> table = entry.Make(&Engine());
            table->SetIndexName(indexName);
            return table;
        };
        if (name == "Photofiles") {
            m_FileTable = AddTable(Cast<TPhotoFilesTable>(make("")));
            m_FilePathTable = AddTable(Cast<TPhotoFilesTable>(make("PathIndex")));
            m_FileChecksumTable = AddTable(Cast<TPhotoFilesTable>(make("ChecksumIndex")));
            m_FileLocationTable = AddTable(Cast<TPhotoFilesTable>(make("LocationIndex")));
        } else if (name == "PhotoFolders") {
            m_FoldersTable = AddTable(Cast<TFoldersTable>(make("")));
            m_FoldersPathTable = AddTable(Cast<TFoldersTable>(make("PathIndex")));
            m_FoldersNameTable = AddTable(Cast<TFoldersTable>(make("FolderNameIndex")));
        } else if (name == "PhotoRenameFolders") {
            m_RenameFoldersTable = AddTable(Cast<TRenameFoldersTable>(make("")));
        } else if (name == "PhotoTimeDate") {
            m_TimeDateTable = AddTable(Cast<TTimeDateTable>(make("")));
            m_TimeDateNameTable = AddTable(Cast<TTimeDateTable>(make("TimeDateNameIndex")));
        } else if (name == "PhotoManufacturer") {
            m_ManufacturerTable = AddTable(Cast<TManufacturerTable>(make("")));
            m_ManufacturerNameTable = AddTable(Cast<TManufacturerTable>(make("ManufacturerNameIndex")));
        } else if (name == "PhotoModel") {
            m_ModelTable = AddTable(Cast<TModelTable>(make("")));
            m_ModelNameTable = AddTable(Cast<TModelTable>(make("ModelNameIndex")));
        } else if (name == "PhotoLetters") {
            m_LettersTable = AddTable(Cast<TLettersTable>(make("")));
            m_LettersNameTable = AddTable(Cast<TLettersTable>(make("LetterNameIndex")));
        } else if (name == "PhotoHidden") {
            m_HiddenTable = AddTable(Cast<THiddenTable>(make("")));
            m_HiddenNameTable = AddTable(Cast<THiddenTable>(make("HiddenNameIndex")));
        } else if (name == "PhotoFavoriteMaster") {
            m_MastersTable = AddTable(Cast<TFavoriteMastersTable>(make("")));
            m_MastersGuidTable = AddTable(Cast<TFavoriteMastersTable>(make("GUIDIndex")));
        } else if (name == "PhotoFavoriteDetails") {
            m_DetailsTable = AddTable(Cast<TFavoriteDetailsTable>(make("")));
            m_DetailsMasterTable = AddTable(Cast<TFavoriteDetailsTable>(make("MasterIndex")));
            m_DetailsMasterFileItemTypeTable =
                AddTable(Cast<TFavoriteDetailsTable>(make("MasterFileItemTypeIndex")));
            m_DetailsGuidTable = AddTable(Cast<TFavoriteDetailsTable>(make("GUIDIndex")));
        }
    }
}

void TPhotoDatabase::CreateTableFiles() {
    TPhotoVideoDatabase::CreateTableFiles();
    m_TimeDateTable->CreateTableFile();
    m_ManufacturerTable->CreateTableFile();
    m_ModelTable->CreateTableFile();
}

void TPhotoDatabase::GetName(const TDbId& dbId, std::string& name) {
    if (dbId.IsRoot()) {
        name = RootName;
        return;
    }
    TPhotoVideoDatabase::GetName(dbId, name);
}

Platform::TField* TPhotoDatabase::GetCategoryField(int32_t viewId, TFilesTableClass* fileTable) {
    auto* files = static_cast<TPhotoFilesTable*>(fileTable);
    if (!files->Active())
        files->Open();
    switch (viewId) {
        case PhotoFolderView:
            return files->FieldFolderId();
        case PhotoLetterView:
            return files->FieldLetterId();
        case PhotoMonthView:
            return files->FieldTimeDateId();
        case PhotoMakerView:
            return files->FieldManufacturerId();
        case PhotoModelView:
            return files->FieldModelId();
        default:
            return nullptr;
    }
}

void TPhotoDatabase::ValidateAllFavorites() {
    try {
        auto masters = LeaseMasters();
        masters->Store();
        std::vector<int32_t> lists;
        for (int i = 0; i < masters->Count(); ++i) lists.push_back(masters->GetItem(i).Id);
        for (int32_t id : lists) {
            auto details = LeaseDetails(id);
            details->Store();
        }
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("ValidateAllFavorites: ") + e.what());
    }
}

// ------------------------------------------------------------------ helpers

int32_t TPhotoDatabase::LocationOfPath(const std::string& path) {
    if (path.empty())
        return 0;
    if (DriveKinds)
        return DriveKinds->GetDriveKind(path[0]);
    TDriveKindClass kinds;
    return kinds.GetDriveKind(path[0]);
}

void TPhotoDatabase::AddChangedGroup(int32_t viewId, int32_t groupId) {
    if (!ChangedGroups)
        return;
    if (ChangedGroups->IndexOfGroup(TDbId(viewId, groupId, -1)) < 0)
        ChangedGroups->AddItem(viewId, groupId, -1, "", "", 0, 0);
}

void TPhotoDatabase::AddFileGroups(int32_t timeDateId, int32_t manufacturerId, int32_t modelId,
                                   int32_t letterId) {
    AddChangedGroup(PhotoMonthView, timeDateId);
    AddChangedGroup(PhotoMakerView, manufacturerId);
    AddChangedGroup(PhotoModelView, modelId);
    AddChangedGroup(PhotoLetterView, letterId);
}

TMediaSubTable* TPhotoDatabase::GroupTable(int32_t viewId) const {
    switch (viewId) {
        case PhotoFolderView:
            return m_FoldersTable;
        case PhotoLetterView:
            return m_LettersTable;
        case PhotoMonthView:
            return m_TimeDateTable;
        case PhotoMakerView:
            return m_ManufacturerTable;
        case PhotoModelView:
            return m_ModelTable;
        default:
            return nullptr;
    }
}

const char* TPhotoDatabase::GroupIndexName(int32_t viewId) {
    switch (viewId) {
        case PhotoFolderView:
            return "FolderIndex";
        case PhotoLetterView:
            return "LetterIndex";
        case HiddenViewId:
            return "HiddenIdIndex";
        case PhotoMonthView:
            return "TimeDateIndex";
        case PhotoMakerView:
            return "ManufacturerIndex";
        case PhotoModelView:
            return "ModelIndex";
        default:
            return nullptr;
    }
}

const char* TPhotoDatabase::GroupColumnName(int32_t viewId) {
    switch (viewId) {
        case PhotoFolderView:
            return "FolderId";
        case PhotoLetterView:
            return "LetterId";
        case HiddenViewId:
            return "HiddenId";
        case PhotoMonthView:
            return "TimeDateId";
        case PhotoMakerView:
            return "ManufacturerId";
        case PhotoModelView:
            return "ModelId";
        default:
            return nullptr;
    }
}

void TPhotoDatabase::PostProgress(int percent) {
    if (ProgressWindow != 0)
        Platform::PostMessage(ProgressWindow, PhotoUpgradeProgressMessage, 0, percent);
}
