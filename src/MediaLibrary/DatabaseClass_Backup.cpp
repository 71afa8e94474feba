// TDatabaseClass: backup, verification, restore, reset and rebuild on the one
// database file of the folder (docs/database.md, "Backup of a media
// database"). Copies are always the engine's snapshots, never byte copies of a
// file that a connection may be writing.

#include "KivMediaCommunication/KivException.h"
#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/DatabaseClass.h"
#include "Platform/System/NativeFiles.h"

namespace {

// The native form of a suite folder, ending in '/'; '' when no drive holds it.
std::string NativeFolder(const std::string& folder) {
    std::string native = KivNativePath(folder);
    if (!native.empty() && native.back() != '/')
        native += '/';
    return native;
}

// A connection of its own on a native folder whose database file exists:
// opening never creates a file here.
bool OpenFile(Platform::TDatabase& database, const std::string& nativeFolder) {
    if (nativeFolder.empty() || !Platform::IsNativeFile(nativeFolder + Platform::TDatabase::FileName))
        return false;
    database.SetDirectory(nativeFolder);
    database.Open();
    return true;
}

}  // namespace

bool TDatabaseClass::TablesOpenIn(Platform::TDatabase& database) {
    for (const auto& table : m_Tables) {
        Platform::TTable probe(&database);
        probe.SetTableName(table->TableName());
        probe.Open();
        probe.Close();
    }
    return true;
}

void TDatabaseClass::CreateBackup() {
    if (m_Directory.empty() || !KivDirectoryExists(m_Directory) || !KivForceDirectories(BackupDirectory()))
        return;
    const std::string backup = NativeFolder(BackupDirectory());
    try {
        if (m_Engine.Connected()) {
            m_Engine.Backup(backup);
        } else {
            Platform::TDatabase source;
            if (!OpenFile(source, NativeFolder(m_Directory)))
                return;
            source.Backup(backup);
        }
    } catch (const std::exception& e) {
        // The snapshot is renamed into place only when whole: the previous
        // backup (and its version file) stay as they were.
        DWriteLn(this, std::string("CreateBackup: ") + e.what());
        return;
    }
    // The version goes last: a backup whose version file claims the current
    // version always holds a snapshot taken under it.
    WriteVersionFile(VersionString(), BackupDirectory());
}

bool TDatabaseClass::VerifyBackup() {
    std::string stored;
    ReadVersionFile(BackupDirectory(), stored);
    if (m_Directory.empty() || !KivDirectoryExists(BackupDirectory()) || stored != VersionString())
        return false;
    const std::string backup = NativeFolder(BackupDirectory());
    if (!Platform::TDatabase::VerifyFolder(backup))
        return false;
    try {
        Platform::TDatabase temp;
        temp.SetDatabaseName("TempDB");
        return OpenFile(temp, backup) && TablesOpenIn(temp);
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("VerifyBackup: ") + e.what());
        return false;
    }
}

bool TDatabaseClass::RestoreBackup() {
    // The file is replaced under no connection of this object.
    if (IsConnected() || m_Directory.empty() || !KivDirectoryExists(m_Directory) ||
        !KivDirectoryExists(BackupDirectory()))
        return false;
    std::string stored;
    ReadVersionFile(BackupDirectory(), stored);
    if (stored != VersionString())
        return false;
    try {
        // The engine's copy goes to a temporary file renamed over the
        // folder's file, and removes the replaced file's -wal and -shm.
        Platform::TDatabase source;
        if (!OpenFile(source, NativeFolder(BackupDirectory())))
            return false;
        source.Backup(NativeFolder(m_Directory));
        return true;
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("RestoreBackup: ") + e.what());
        return false;
    }
}

bool TDatabaseClass::DeleteDatabaseFiles() {
    try {
        SetConnected(false);
    } catch (const std::exception&) {
        // Disconnecting only writes the plain version, which goes next anyway.
    }
    // The tables live in the one database file; deleting it deletes them.
    FreeTables();
    bool ok = false;
    const std::string folder = NativeFolder(m_Directory);
    if (!m_Directory.empty() && !folder.empty()) {
        std::string name;
        GetVersionFileName(name);
        const std::string file = folder + Platform::TDatabase::FileName;
        // The version file first: from here on, whatever is left over is
        // never taken for a usable database.
        ok = Platform::DeleteNativeFile(folder + name) && Platform::DeleteNativeFile(file) &&
             Platform::DeleteNativeFile(file + "-wal") && Platform::DeleteNativeFile(file + "-shm");
    }
    RecreateTables();
    return ok;
}

bool TDatabaseClass::DeleteBackupFiles() {
    const std::string backup = NativeFolder(BackupDirectory());
    return !m_Directory.empty() && !backup.empty() && Platform::DeleteNativeFiles(backup, "*.*");
}

bool TDatabaseClass::KeepLiveDatabaseAsBackup() {
    std::string stored, open;
    ReadVersion(stored);
    GetOpenVersionString(open);
    if (stored != VersionString() && stored != open)
        return false;
    try {
        Platform::TDatabase live;
        if (!OpenFile(live, NativeFolder(m_Directory)) || !live.CheckIntegrity() || !TablesOpenIn(live))
            return false;
        if (!KivForceDirectories(BackupDirectory()))
            return false;
        live.Backup(NativeFolder(BackupDirectory()));
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("RecreateDatabase: the live database is no backup: ") + e.what());
        return false;
    }
    return WriteVersionFile(VersionString(), BackupDirectory());
}

bool TDatabaseClass::RecreateDatabase() {
    // The rebuild deletes the live file; when it is the only good copy, it
    // becomes the backup first and is restored below.
    if (!VerifyBackup())
        KeepLiveDatabaseAsBackup();
    if (!DeleteDatabaseFiles())
        return false;
    if (!WriteVersion(VersionString()))
        return false;
    try {
        SetConnected(true);
        CreateTableFiles();
        SetConnected(false);
        if (VerifyBackup()) {
            // A backup that verifies but cannot be put in place stays for the
            // next attempt; an empty database must not replace it silently.
            if (!RestoreBackup())
                throw EAbort();
        } else {
            DeleteBackupFiles();
        }
        SetConnected(true);
        return true;
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("RecreateDatabase: ") + e.what());
    }
    DeleteDatabaseFiles();
    return false;
}
