// TMusicDatabase: the one-time upgrade of a database written by an older
// version (added columns and indexes, location types) and, on the music
// centre itself, the migration that links PC files with their copies on the
// share and counts every category again.

#include <algorithm>
#include <cmath>
#include <vector>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/MusicDatabase.h"
#include "Platform/Database/Query.h"
#include "Platform/Messaging/Messaging.h"
#include "Platform/Registry/Registry.h"

namespace {

// The message of the migration's progress (lParam: percent done).
constexpr uint32_t MigrationProgressMessage = 0x464;

// A second connection to the database folder for the upgrade's statements,
// so that the upgrade runs whether or not the database object is connected.
class TUpgradeConnection {
public:
    explicit TUpgradeConnection(const std::string& folder) {
        m_Database.SetDirectory(folder);
        m_Database.SetDatabaseName("MusicDbOldDataBase");
        m_Database.Open();
    }
    ~TUpgradeConnection() {
        try {
            m_Database.Close();
        } catch (...) {
        }
    }
    TUpgradeConnection(const TUpgradeConnection&) = delete;
    TUpgradeConnection& operator=(const TUpgradeConnection&) = delete;

    Platform::TDatabase& Database() { return m_Database; }
    void Exec(const std::string& sql) {
        Platform::TQuery query(&m_Database);
        query.SQL().Add(sql);
        query.ExecSQL();
        query.Close();
    }

private:
    Platform::TDatabase m_Database;
};

bool HasIndex(const std::vector<std::string>& names, const std::string& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) {
        return n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
                   return std::tolower(a) == std::tolower(b);
               });
    });
}

}  // namespace

void TMusicDatabase::PostProgress(int percent) {
    if (ProgressWindow != 0)
        Platform::PostMessage(ProgressWindow, MigrationProgressMessage, 0, percent);
}

void TMusicDatabase::ExecSql(const std::string& sql) {
    Platform::TQuery query(&Engine());
    query.SQL().Add(sql);
    query.ExecSQL();
    query.Close();
}

int TMusicDatabase::CountSql(const std::string& sql) {
    Platform::TQuery query(&Engine());
    query.SQL().Add(sql);
    query.Open();
    const int count = query.RecordCount();
    query.Close();
    return count;
}

bool TMusicDatabase::UpgradeOldDatabase(TDeviceMode mode) {
    std::string stored;
    ReadVersion(stored);
    if (stored != VersionString && !RecreateDatabase())
        return false;
    bool linkColumnsAdded = false;
    try {
        TUpgradeConnection upgrade(Engine().Directory());
        {
            Platform::TTable details(&upgrade.Database());
            details.SetTableName("MusicFavoriteDetails");
            if (details.Exists()) {
                details.Open();
                const bool hasItemType = details.FindField("ItemType") != nullptr;
                details.Close();
                if (!hasItemType)
                    upgrade.Exec("ALTER TABLE MusicFavoriteDetails ADD COLUMN ItemType Integer DEFAULT 1");
                if (!HasIndex(details.GetIndexNames(), "MasterFileItemTypeIndex"))
                    details.AddIndex("MasterFileItemTypeIndex", "MasterId;FileId;ItemType");
            }
        }
        Platform::TTable files(&upgrade.Database());
        files.SetTableName("MusicFiles");
        if (!files.Exists())
            return false;
        const std::vector<std::string> indexes = files.GetIndexNames();
        const std::pair<const char*, const char*> added[] = {
            {"GenreArtistIndex", "GenreId;ArtistId"},
            {"GenreArtistAlbumIndex", "GenreId;ArtistId;AlbumId"},
            {"ArtistAlbumIndex", "ArtistId;AlbumId"}};
        for (const auto& [name, fields] : added)
            if (!HasIndex(indexes, name))
                files.AddIndex(name, fields);
        files.Open();
        const bool hasLink = files.FindField("LGReferenceID") != nullptr;
        const bool hasCode = files.FindField("ColorFavCode") != nullptr;
        const bool hasDependency = files.FindField("ColorFavDependency") != nullptr;
        files.Close();
        if (!hasDependency)
            upgrade.Exec("ALTER TABLE MusicFiles ADD COLUMN ColorFavDependency Integer DEFAULT 0");
        if (!hasCode)
            upgrade.Exec("ALTER TABLE MusicFiles ADD COLUMN ColorFavCode Integer DEFAULT 0");
        if (!hasLink) {
            PostProgress(0);
            for (const char* sql : {"ALTER TABLE MusicFiles ADD LGReferenceID Integer",
                                    "UPDATE MusicFiles SET LGReferenceID = -1 WHERE LGReferenceID IS NULL",
                                    "ALTER TABLE MusicArtists ADD LocationType Integer",
                                    "ALTER TABLE MusicAlbums ADD LocationType Integer",
                                    "ALTER TABLE MusicYears ADD LocationType Integer",
                                    "ALTER TABLE MusicGenre ADD LocationType Integer",
                                    "ALTER TABLE MusicLetters ADD LocationType Integer",
                                    "ALTER TABLE MusicFolders ADD LocationType Integer",
                                    "ALTER TABLE MusicFavoriteMaster ADD LocationType Integer",
                                    "UPDATE MusicFavoriteMaster SET LocationType = 1 WHERE Location <> 6 and "
                                    "LocationType IS NULL",
                                    "UPDATE MusicFavoriteMaster SET LocationType = 2 WHERE Location = 6 and "
                                    "LocationType IS NULL"})
                upgrade.Exec(sql);
            if (mode == TDeviceMode::Pc) {
                for (const char* table : {"MusicFolders", "MusicArtists", "MusicAlbums", "MusicYears",
                                          "MusicLetters", "MusicGenre"})
                    upgrade.Exec(std::string("UPDATE ") + table +
                                 " SET LocationType = 1 WHERE LocationType IS NULL");
                CreateBackup();
            }
            // The restructure backups of the original engine ("*.IBK",
            // "*.DBK") do not exist with one database file: nothing to delete.
            linkColumnsAdded = true;
        }
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("UpgradeOldDatabase: ") + e.what());
        ResetDatabaseAndBackup();
        return false;
    }
    return linkColumnsAdded;
}

int32_t TMusicDatabase::ReadSizeTolerance(int32_t current) {
    Platform::TRegistry registry;
    if (!registry.OpenKey(ToleranceKey, true))
        return current;
    try {
        if (registry.GetDataType("SizeToleranceLimit") != Platform::TRegDataType::rdInteger)
            return DefaultSizeTolerance;
        const int32_t value = registry.ReadInteger("SizeToleranceLimit");
        // A percentage: anything outside would let every size or none qualify.
        return std::clamp(value, 0, 100);
    } catch (const std::exception&) {
        return DefaultSizeTolerance;
    }
}

void TMusicDatabase::LinkCounterparts() {
    const std::string mediaFolder = MediaFolder;
    MediaFolder.clear();
    try {
        std::vector<int32_t> locals;
        {
            TMusicFilesTable table(&Engine(), m_FileTable->TableName(), "MusicFiles");
            table.SetFilter("Location <> 6");
            table.SetFiltered(true);
            table.Open();
            for (table.First(); !table.Eof(); table.Next()) locals.push_back(table.FieldId()->AsInteger());
            table.Close();
        }
        const size_t count = locals.size();
        int last = -1;
        auto* files = MusicFiles();
        for (size_t i = 0; i < count; ++i) {
            const int32_t local = locals[i];
            const int32_t device = FindLinkCandidate(local);
            if (device != -1 && FindFileRow(device)) {
                files->Edit();
                files->FieldLGReferenceID()->SetAsInteger(local);
                files->Post();
                if (FindFileRow(local)) {
                    files->Edit();
                    files->FieldLGReferenceID()->SetAsInteger(device);
                    files->Post();
                }
            }
            const int percent = static_cast<int>(
                std::lround(static_cast<double>(i + 1) / static_cast<double>(count) * 100 / 4));
            if (percent > last && percent < 25) {
                PostProgress(percent);
                last = percent;
            }
        }
        PostProgress(25);
    } catch (...) {
        MediaFolder = mediaFolder;
        throw;
    }
    MediaFolder = mediaFolder;
}

void TMusicDatabase::RecountCategoryRow(const std::string& prefix, const std::string& tableName, int32_t id) {
    const std::string column = prefix + "Id";
    const std::string key = std::to_string(id);
    const std::string select =
        "Select MusicFilesId, LGReferenceID FROM MusicFiles where " + column + " = " + key;
    // A linked copy on the share takes its PC file's category.
    int linkedLocals = 0;
    {
        Platform::TQuery locals(&Engine());
        locals.SQL().Add(select + " and LGReferenceID <> -1 and Location <> 6 ");
        locals.Open();
        linkedLocals = locals.RecordCount();
        std::vector<int32_t> partners;
        for (locals.First(); !locals.Eof(); locals.Next())
            partners.push_back(static_cast<int32_t>(locals.FieldByName("LGReferenceID")->AsInteger()));
        locals.Close();
        for (int32_t partner : partners) {
            Platform::TQuery copy(&Engine());
            copy.SQL().Add("Select " + column +
                           " FROM MusicFiles where MusicFilesId = " + std::to_string(partner) + " ");
            copy.Open();
            const bool differs = copy.RecordCount() > 0 && copy.FieldByName(column)->AsInteger() != id;
            copy.Close();
            if (differs)
                ExecSql("Update MusicFiles  SET " + column + " = " + key +
                        " where MusicFilesId  = " + std::to_string(partner));
        }
    }
    if (prefix == "Hidden") {
        // A copy hidden under this name while its PC file is not is visible again.
        Platform::TQuery copies(&Engine());
        copies.SQL().Add(select + " and LGReferenceID <> -1 and Location = 6 ");
        copies.Open();
        std::vector<std::pair<int32_t, int32_t>> rows;
        for (copies.First(); !copies.Eof(); copies.Next())
            rows.emplace_back(static_cast<int32_t>(copies.FieldByName("MusicFilesId")->AsInteger()),
                              static_cast<int32_t>(copies.FieldByName("LGReferenceID")->AsInteger()));
        copies.Close();
        for (const auto& [copyKey, localKey] : rows) {
            Platform::TQuery local(&Engine());
            local.SQL().Add("Select " + column +
                            " FROM MusicFiles where MusicFilesId = " + std::to_string(localKey) + " ");
            local.Open();
            const bool differs = local.RecordCount() > 0 && local.FieldByName(column)->AsInteger() != id;
            local.Close();
            if (differs)
                ExecSql("Update MusicFiles  SET " + column +
                        " = -1 where MusicFilesId  = " + std::to_string(copyKey));
        }
    }
    const std::string count = "Select MusicFilesId FROM MusicFiles where " + column + " = " + key;
    const int total = CountSql(count + " and LGReferenceID = -1 ") + linkedLocals;
    if (total == 0) {
        ExecSql("Delete From " + tableName + "  where " + column + " = " + key);
        return;
    }
    ExecSql("Update " + tableName + " SET " + prefix + "RefCount = " + std::to_string(total) + " where " +
            column + " = " + key);
    if (prefix == "Hidden")
        return;
    const int hidden = CountSql(count + " and HiddenId <> -1 and LGReferenceID = -1") +
                       CountSql(count + " and HiddenId <> -1 and LGReferenceID <> -1 and Location <> 6");
    ExecSql("Update " + tableName + " SET  " + prefix + "HiddenCount = " + std::to_string(hidden) +
            " where " + column + " = " + key);
}

void TMusicDatabase::ModifyOldDatabase() {
    SizeToleranceLimit = ReadSizeTolerance(SizeToleranceLimit);
    LinkCounterparts();
    struct TCategory {
        const char* Prefix;
        const char* TableName;
        TMediaTable* Table;
        int Progress;
    };
    const TCategory recount[] = {
        {"Hidden", "MusicHidden", m_HiddenTable, 28}, {"Artist", "MusicArtists", m_ArtistsTable, 32},
        {"Album", "MusicAlbums", m_AlbumsTable, 36},  {"Genre", "MusicGenre", m_GenreTable, 40},
        {"Year", "MusicYears", m_YearsTable, 42},     {"Letter", "MusicLetters", m_LettersTable, 46}};
    const auto keysOf = [this](TMediaTable* table) {
        std::vector<int32_t> keys;
        Activate(table, "");
        for (table->First(); !table->Eof(); table->Next()) keys.push_back(table->FieldId()->AsInteger());
        return keys;
    };
    for (const TCategory& category : recount) {
        for (int32_t key : keysOf(category.Table))
            RecountCategoryRow(category.Prefix, category.TableName, key);
        PostProgress(category.Progress);
    }
    const TCategory located[] = {{"Artist", "", m_ArtistsTable, 49},
                                 {"Album", "", m_AlbumsTable, 52},
                                 {"Genre", "", m_GenreTable, 56},
                                 {"Year", "", m_YearsTable, 59},
                                 {"Letter", "", m_LettersTable, 62}};
    for (const TCategory& category : located) {
        for (int32_t key : keysOf(category.Table)) UpdateGroupLocationType(category.Prefix, key);
        PostProgress(category.Progress);
    }
    auto* files = MusicFiles();
    for (int32_t folder : keysOf(m_FoldersTable)) {
        Activate(files, "FolderIndex");
        const bool found = files->FindKey({folder});
        const bool onShare = found && files->FieldLocation()->AsInteger() == DeviceLocation;
        Activate(files, "");
        if (!found)
            continue;
        const int hidden =
            CountSql("Select MusicFilesId FROM MusicFiles where FolderId = " + std::to_string(folder) +
                     " and HiddenId <> -1 ");
        Activate(m_FoldersTable, "");
        if (!m_FoldersTable->FindKey({folder}))
            continue;
        m_FoldersTable->Edit();
        m_FoldersTable->FieldLocationType()->SetAsInteger(onShare ? LocationTypeDevice : LocationTypePc);
        m_FoldersTable->FieldHiddenCount()->SetAsInteger(hidden);
        m_FoldersTable->Post();
    }
    Activate(files, "");
    PostProgress(65);
    RestoreFavoritesFromFiles();
    SplitDeviceEntries();
    // While connected the version file carries the open mark, so that a crash
    // from here on is still noticed at the next start.
    std::string version = VersionString;
    if (IsConnected())
        GetOpenVersionString(version);
    WriteVersion(version);
    CreateBackup();
    if (OnFavoritesChanged)
        OnFavoritesChanged(this);
}
