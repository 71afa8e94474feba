#pragma once
// Unit TranscodeDatabase: the index KivPhoto shares with the music centre's
// transcoding service. KivPhoto records each transcoded image it shows (with
// the time and its source photo) and puts photos whose image is missing or
// outdated on a waiting list; the service, another process, reads and deletes
// the waiting rows and evicts images by their access time.
//
// The database "KivPhotoDatabase" lies in GetTranscodeDirectory. Its tables,
// fields and indexes are named as the service reads them:
//   TranscodeFiles: FilePath String(250), AccessTime DateTime,
//     SourceLongPath String(250), SourceShortPath String(250); indexes
//     FilePathIndex (FilePath, primary), AccessTimeIndex (AccessTime),
//     SourceLongPathIndex (SourceLongPath, unique), SourceShortPathIndex
//     (SourceShortPath, unique).
//   WaitingList: AccessTime DateTime, FilePath String(250); index
//     AccessTimeIndex (AccessTime, primary).
// Paths are the suite's drive paths ("E:\Cache\Timg\a.jpg.PNG"), times local
// date-times.
//
// Row errors (a refused duplicate, a busy file past the engine's wait) are
// logged and swallowed: the row is not written. A table stays open from its
// first use to the next failure; between operations it holds no statement
// and no lock, so the service's reads, deletions and checkpoints never wait
// for it. Main thread only.

#include <memory>
#include <string>

#include "Platform/Classes/Object.h"
#include "Platform/Text/DateTime.h"

namespace Platform {
class TDatabase;
class TTable;
}  // namespace Platform

// The index's folder: the user's application data folder followed by
// "KivMediaDatabase\Transcode" (a drive path); "" when there is no such folder.
std::string GetTranscodeDirectory();

class TTranscodeDatabase : public TObject {
public:
    static constexpr const char* DatabaseName = "KivPhotoDatabase";
    static constexpr const char* TranscodeFilesTable = "TranscodeFiles";
    static constexpr const char* WaitingListTable = "WaitingList";

    // Makes the folder, opens the database and creates the tables it lacks.
    // Raises EKivDatabaseError with the engine's message when the database
    // cannot be opened (a damaged file, no folder).
    TTranscodeDatabase();
    ~TTranscodeDatabase() override;

    bool Connected() const;

    // Records that cacheFile, the image of sourceFile, was shown at time: the
    // row's AccessTime changes when the image has one, else a row is added.
    // SourceShortPath holds the source's path while the source exists and
    // NULL while it does not (no short names exist here).
    void RecordAccess(const std::string& cacheFile, const std::string& sourceFile, TDateTime time);
    // Puts path on the waiting list at the current time.
    void AddToWaitingList(const std::string& path);
    // The same at a given time. The time is the row's unique key: while it is
    // taken, the row goes in 1 ms later, so no request is lost.
    void AddToWaitingList(const std::string& path, TDateTime time);

    // Clear and set the table's definitions, make the folder, create the table.
    void CreateTranscodeFilesTable();
    void CreateWaitingListTable();

private:
    void ForceFolder();

    std::string m_Folder;  // native
    std::unique_ptr<Platform::TDatabase> m_Database;
    std::unique_ptr<Platform::TTable> m_TranscodeFiles;
    std::unique_ptr<Platform::TTable> m_WaitingList;
};
