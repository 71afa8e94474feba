// TPhotoDatabase: the upgrade of older layouts and the recount of every group
// after it.

#include <algorithm>
#include <cmath>
#include <memory>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/PhotoDatabase.h"
#include "Platform/Database/Query.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Text/TextUtils.h"

namespace {

// Runs one statement on query; a SELECT's result is closed again.
void Run(Platform::TQuery& query, const std::string& statement) {
    query.SQL().Clear();
    query.SQL().Add(statement);
    query.ExecSQL();
    query.Close();
}

// The number of rows a SELECT answers.
int CountRows(Platform::TQuery& query, const std::string& statement) {
    query.SQL().Clear();
    query.SQL().Add(statement);
    query.Open();
    const int count = query.RecordCount();
    query.Close();
    return count;
}

bool HasField(Platform::TDatabase& database, const std::string& table, const std::string& field) {
    return database.ReadSchema(table).FieldIndex(field) >= 0;
}

}  // namespace

bool TPhotoDatabase::UpgradeOldDatabase(TDeviceMode mode) {
    std::string stored, current;
    ReadVersion(stored);
    GetVersionString(current);
    if (stored != current && !RecreateDatabase())
        return false;
    bool result = false;
    bool failed = false;
    {
        // A second connection on this database's own folder: the upgrade
        // changes the layout under the table objects, which stay closed.
        Platform::TDatabase old;
        try {
            old.SetDirectory(Engine().Directory());
            old.SetDatabaseName("PhotoDBOldDataBase");
            old.Open();
            Platform::TQuery query(&old);
            if (old.TableExists("PhotoFavoriteDetails")) {
                if (!HasField(old, "PhotoFavoriteDetails", "ItemType"))
                    Run(query, "ALTER TABLE PhotoFavoriteDetails ADD COLUMN ItemType Integer DEFAULT 0");
                Platform::TTable details(&old);
                details.SetTableName("PhotoFavoriteDetails");
                const std::vector<std::string> indexes = details.GetIndexNames();
                if (std::none_of(indexes.begin(), indexes.end(), [](const std::string& name) {
                        return SameText(name, "MasterFileItemTypeIndex");
                    }))
                    details.AddIndex("MasterFileItemTypeIndex", "MasterId;FileId;ItemType", 0);
            }
            if (old.TableExists("PhotoFiles")) {
                const bool hadLink = HasField(old, "PhotoFiles", "LGReferenceID");
                if (!HasField(old, "PhotoFiles", "ColorFavDependency"))
                    Run(query, "ALTER TABLE PhotoFiles ADD COLUMN ColorFavDependency Integer DEFAULT 0");
                if (!HasField(old, "PhotoFiles", "ColorFavCode"))
                    Run(query, "ALTER TABLE PhotoFiles ADD COLUMN ColorFavCode Integer DEFAULT 0");
                if (!hadLink) {
                    PostProgress(0);
                    for (const char* statement : {
                             "ALTER TABLE PhotoFiles ADD LGReferenceID Integer",
                             "UPDATE PhotoFiles SET LGReferenceID = -1 WHERE LGReferenceID IS NULL",
                             "ALTER TABLE PhotoTimeDate ADD LocationType Integer",
                             "ALTER TABLE PhotoModel ADD LocationType Integer",
                             "ALTER TABLE PhotoManufacturer ADD LocationType Integer",
                             "ALTER TABLE PhotoLetters ADD LocationType Integer",
                             "ALTER TABLE PhotoFolders ADD LocationType Integer",
                             "ALTER TABLE PhotoFavoriteMaster ADD LocationType Integer",
                             "UPDATE PhotoFavoriteMaster SET LocationType = 1 WHERE Location <> 6 and "
                             "LocationType IS NULL",
                             "UPDATE PhotoFavoriteMaster SET LocationType = 2 WHERE Location = 6 and "
                             "LocationType IS NULL",
                         })
                        Run(query, statement);
                    if (mode == TDeviceMode::Pc) {
                        // Without the music centre every group is a PC group;
                        // with it ModifyOldDatabase computes the types.
                        for (const char* statement : {
                                 "UPDATE PhotoTimeDate SET LocationType = 1 WHERE LocationType IS NULL",
                                 "UPDATE PhotoModel SET LocationType = 1 WHERE LocationType IS NULL",
                                 "UPDATE PhotoManufacturer SET LocationType = 1 WHERE LocationType IS NULL",
                                 "UPDATE PhotoFolders SET LocationType = 1 WHERE LocationType IS NULL",
                                 "UPDATE PhotoLetters SET LocationType = 1 WHERE LocationType IS NULL",
                             })
                            Run(query, statement);
                        CreateBackup();
                    }
                    // The engine keeps no restructure backups to delete.
                    result = true;
                }
            }
        } catch (const std::exception& e) {
            DWriteLn(this, std::string("UpgradeOldDatabase: ") + e.what());
            failed = true;
        }
    }
    if (failed) {
        // The temporary connection is gone before the files are deleted.
        ResetDatabaseAndBackup();
        return false;
    }
    return result;
}

void TPhotoDatabase::ModifyOldDatabase() {
    Platform::TRegistry registry;
    try {
        if (registry.OpenKey(SettingsKey, true)) {
            int32_t value = DefaultSizeTolerance;
            if (!registry.TryReadInteger(SizeToleranceValue, value))
                value = DefaultSizeTolerance;
            // A percentage: anything outside would accept any size or none.
            SizeToleranceLimit = std::clamp<int32_t>(value, 0, 100);
        }
    } catch (const std::exception&) {
        SizeToleranceLimit = DefaultSizeTolerance;
    }

    LinkCounterparts();

    struct TGroupTable {
        const char* Prefix;
        const char* TableName;
        Platform::TTable* Table;
        int Percent;
    };
    const TGroupTable recounts[] = {{"Hidden", "PhotoHidden", m_HiddenTable, 28},
                                    {"TimeDate", "PhotoTimeDate", m_TimeDateTable, 32},
                                    {"Manufacturer", "PhotoManufacturer", m_ManufacturerTable, 36},
                                    {"Model", "PhotoModel", m_ModelTable, 38},
                                    {"Letter", "PhotoLetters", m_LettersTable, 42}};
    const auto idsOf = [&](Platform::TTable* table) {
        std::vector<int32_t> ids;
        Activate(table, "");
        auto* media = static_cast<TMediaTable*>(table);
        for (table->First(); !table->Eof(); table->Next()) ids.push_back(media->FieldId()->AsInteger());
        return ids;
    };
    for (const TGroupTable& group : recounts) {
        for (int32_t id : idsOf(group.Table)) RecountCategoryRow(group.Prefix, group.TableName, id);
        PostProgress(group.Percent);
    }
    for (size_t i = 1; i < std::size(recounts); ++i) {
        for (int32_t id : idsOf(recounts[i].Table)) UpdateGroupLocationType(recounts[i].Prefix, id);
        PostProgress(i == 1 ? 48 : i == 2 ? 50 : i == 3 ? 52 : 56);
    }

    // Folder rows: the location of their first file, their hidden count.
    Platform::TQuery query(&Engine());
    auto* files = PhotoFiles();
    std::vector<int32_t> folders = idsOf(m_FoldersTable);
    Activate(files, "FolderIndex");
    try {
        for (int32_t folderId : folders) {
            if (!files->FindKey({folderId}))
                continue;
            const int32_t location =
                files->FieldLocation()->AsInteger() == DeviceLocation ? LocationTypeDevice : LocationTypePc;
            const int hidden = CountRows(query, "Select PhotoFilesId FROM PhotoFiles where FolderId = " +
                                                    std::to_string(folderId) + " and HiddenId <> -1 ");
            Activate(m_FoldersTable, "");
            if (!m_FoldersTable->FindKey({folderId}))
                continue;
            m_FoldersTable->Edit();
            m_FoldersTable->FieldLocationType()->SetAsInteger(location);
            m_FoldersTable->FieldHiddenCount()->SetAsInteger(hidden);
            m_FoldersTable->Post();
        }
    } catch (...) {
        files->SetIndexName("");
        throw;
    }
    files->SetIndexName("");
    PostProgress(65);

    RestoreFavoritesFromFiles();
    SplitDeviceEntries();
    // While connected the version keeps its open mark, so that a crash after
    // this point is still seen at the next start.
    std::string version;
    if (IsConnected())
        GetOpenVersionString(version);
    else
        GetVersionString(version);
    WriteVersion(version);
    CreateBackup();
    if (OnFavoritesChanged)
        OnFavoritesChanged(this);
}

void TPhotoDatabase::LinkCounterparts() {
    // The PC rows are collected first: each link edits two rows, which a
    // filtered walk would see change under it.
    std::vector<int32_t> pcRows;
    {
        TPhotoFilesTable cursor(&Engine(), "Photofiles", "PhotoFiles");
        cursor.SetFilter("Location <> 6");
        cursor.SetFiltered(true);
        cursor.Open();
        for (cursor.First(); !cursor.Eof(); cursor.Next()) pcRows.push_back(cursor.FieldId()->AsInteger());
        cursor.Close();
    }
    const std::string mediaFolder = MediaFolder;
    MediaFolder.clear();
    try {
        int lastPercent = -1;
        const double total = static_cast<double>(std::max<size_t>(pcRows.size(), 1));
        for (size_t i = 0; i < pcRows.size(); ++i) {
            const int32_t pc = pcRows[i];
            const int32_t copy = FindLinkCandidate(pc);
            if (copy != -1 && FindFileRow(copy)) {
                m_FileTable->Edit();
                Files()->FieldLGReferenceID()->SetAsInteger(pc);
                m_FileTable->Post();
                if (FindFileRow(pc)) {
                    m_FileTable->Edit();
                    Files()->FieldLGReferenceID()->SetAsInteger(copy);
                    m_FileTable->Post();
                }
            }
            if (ProgressWindow != 0) {
                const int percent =
                    static_cast<int>(std::lround(static_cast<double>(i + 1) / total * 100 / 4));
                if (percent > lastPercent && percent < 25) {
                    PostProgress(percent);
                    lastPercent = percent;
                }
            }
        }
    } catch (...) {
        MediaFolder = mediaFolder;
        throw;
    }
    MediaFolder = mediaFolder;
    PostProgress(25);
}

void TPhotoDatabase::RecountCategoryRow(const std::string& prefix, const std::string& tableName,
                                        int32_t groupId) {
    const std::string idField = prefix + "Id";
    const std::string group = std::to_string(groupId);
    const std::string inGroup = idField + " = " + group;
    Platform::TQuery q1(&Engine());
    Platform::TQuery q2(&Engine());

    // Linked PC files: their copies follow them into this group.
    q1.SQL().Add("SELECT PhotoFilesId, LGReferenceID FROM PhotoFiles WHERE " + inGroup +
                 " AND LGReferenceID <> -1 AND Location <> 6");
    q1.Open();
    const int linked = q1.RecordCount();
    struct TPair {
        int32_t Pc, Copy;
    };
    std::vector<TPair> pairs;
    for (q1.First(); !q1.Eof(); q1.Next())
        pairs.push_back({static_cast<int32_t>(q1.FieldByName("PhotoFilesId")->AsInteger()),
                         static_cast<int32_t>(q1.FieldByName("LGReferenceID")->AsInteger())});
    q1.Close();
    for (const TPair& pair : pairs) {
        q2.SQL().Clear();
        q2.SQL().Add("SELECT " + idField +
                     " FROM PhotoFiles WHERE PhotoFilesId = " + std::to_string(pair.Copy));
        q2.Open();
        const bool found = q2.RecordCount() > 0;
        const int64_t value = found ? q2.FieldByName(idField)->AsInteger() : groupId;
        q2.Close();
        if (!found || value == groupId)
            continue;
        Run(q2, "UPDATE PhotoFiles SET " + idField + " = " + group +
                    " WHERE PhotoFilesId = " + std::to_string(pair.Copy));
        if (prefix == "TimeDate" && FindFileRow(pair.Pc)) {
            // As a date-time: a text round trip would lose the time's
            // fraction of a second and depend on the text format.
            const TDateTime time = PhotoFiles()->FieldTime()->AsDateTime();
            if (FindFileRow(pair.Copy)) {
                m_FileTable->Edit();
                PhotoFiles()->FieldTime()->SetAsDateTime(time);
                m_FileTable->Post();
            }
        }
    }

    if (prefix == "Hidden") {
        // A hidden copy whose PC file lies in another hidden group is shown.
        q1.SQL().Clear();
        q1.SQL().Add("SELECT PhotoFilesId, LGReferenceID FROM PhotoFiles WHERE HiddenId = " + group +
                     " AND LGReferenceID <> -1 AND Location = 6");
        q1.Open();
        std::vector<TPair> copies;
        for (q1.First(); !q1.Eof(); q1.Next())
            copies.push_back({static_cast<int32_t>(q1.FieldByName("LGReferenceID")->AsInteger()),
                              static_cast<int32_t>(q1.FieldByName("PhotoFilesId")->AsInteger())});
        q1.Close();
        for (const TPair& pair : copies) {
            q2.SQL().Clear();
            q2.SQL().Add("SELECT HiddenId FROM PhotoFiles WHERE PhotoFilesId = " + std::to_string(pair.Pc));
            q2.Open();
            const bool same = q2.RecordCount() > 0 && q2.FieldByName("HiddenId")->AsInteger() == groupId;
            q2.Close();
            if (!same)
                Run(q2,
                    "UPDATE PhotoFiles SET HiddenId = -1 WHERE PhotoFilesId = " + std::to_string(pair.Copy));
        }
    }

    const int unlinked =
        CountRows(q1, "SELECT PhotoFilesId FROM PhotoFiles WHERE " + inGroup + " AND LGReferenceID = -1");
    const int total = unlinked + linked;
    if (total == 0) {
        Run(q1, "DELETE FROM " + tableName + " WHERE " + inGroup);
        return;
    }
    Run(q1, "UPDATE " + tableName + " SET " + prefix + "RefCount = " + std::to_string(total) + " WHERE " +
                inGroup);
    if (prefix == "Hidden")
        return;
    const int hidden = CountRows(q1, "SELECT PhotoFilesId FROM PhotoFiles WHERE " + inGroup +
                                         " AND HiddenId <> -1 AND LGReferenceID = -1") +
                       CountRows(q1, "SELECT PhotoFilesId FROM PhotoFiles WHERE " + inGroup +
                                         " AND HiddenId <> -1 AND LGReferenceID <> -1 AND Location <> 6");
    Run(q1, "UPDATE " + tableName + " SET " + prefix + "HiddenCount = " + std::to_string(hidden) + " WHERE " +
                inGroup);
}
