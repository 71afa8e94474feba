#include "Photo/PhotoGUI/Transcode/TranscodeDatabase.h"

#include <cmath>
#include <exception>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "Platform/Database/Database.h"
#include "Platform/Database/Table.h"

using Platform::EKivDatabaseError;
using Platform::TFieldType;
using Platform::TTable;

namespace {

constexpr int PathSize = 250;
// Waiting rows a burst may put into one millisecond before a request is
// given up; far more than one program adds.
constexpr int MaxKeyRaises = 1000;

constexpr Platform::TIndexOptions Primary = Platform::ixPrimary | Platform::ixUnique;

// Leaves the table ready for the next operation: a row left in edit or insert
// state is cancelled, and after a failure the table is closed, so the next
// operation opens it afresh (and finds out whether it still exists).
class TTableUse {
public:
    explicit TTableUse(TTable& table) : m_Table(table) {}
    ~TTableUse() {
        try {
            if (m_Table.State() == Platform::TDataSetState::dsEdit ||
                m_Table.State() == Platform::TDataSetState::dsInsert)
                m_Table.Cancel();
            if (!m_Done)
                m_Table.Close();
        } catch (const std::exception& e) {
            DWriteLn(std::string("TranscodeDatabase: closing: ") + e.what());
        }
    }
    TTableUse(const TTableUse&) = delete;
    TTableUse& operator=(const TTableUse&) = delete;

    void Done() { m_Done = true; }

private:
    TTable& m_Table;
    bool m_Done = false;
};

// The next millisecond, written as the clock writes its values (whole days
// plus milliseconds over MSecsPerDay), so that a raised time and the clock's
// own value of that millisecond are the same key and keep their order.
TDateTime NextMillisecond(TDateTime time) {
    double days = std::floor(time);
    int64_t milliseconds = std::llround((time - days) * MSecsPerDay) + 1;
    if (milliseconds >= int64_t(MSecsPerDay)) {
        days += 1.0;
        milliseconds -= int64_t(MSecsPerDay);
    }
    return days + double(milliseconds) / MSecsPerDay;
}

bool SafeExists(TTable& table) {
    try {
        return table.Exists();
    } catch (const std::exception&) {
        return true;
    }
}

}  // namespace

std::string GetTranscodeDirectory() {
    const std::string folder = GetAppDataDatabaseFolder();
    return folder.empty() ? std::string() : folder + "\\Transcode";
}

TTranscodeDatabase::TTranscodeDatabase()
    : m_Database(std::make_unique<Platform::TDatabase>()),
      m_TranscodeFiles(std::make_unique<TTable>(m_Database.get())),
      m_WaitingList(std::make_unique<TTable>(m_Database.get())) {
    const std::string folder = GetTranscodeDirectory();
    m_Folder = folder.empty() ? std::string() : KivNativePath(folder);
    if (m_Folder.empty())
        throw EKivDatabaseError("No folder for the database " + std::string(DatabaseName));
    ForceFolder();
    m_Database->SetDirectory(m_Folder);
    m_Database->SetDatabaseName(DatabaseName);
    m_Database->Open();
    m_TranscodeFiles->SetTableName(TranscodeFilesTable);
    if (!m_TranscodeFiles->Exists())
        CreateTranscodeFilesTable();
    m_WaitingList->SetTableName(WaitingListTable);
    if (!m_WaitingList->Exists())
        CreateWaitingListTable();
}

TTranscodeDatabase::~TTranscodeDatabase() {
    m_TranscodeFiles.reset();
    m_WaitingList.reset();
    m_Database->Close();
}

bool TTranscodeDatabase::Connected() const {
    return m_Database && m_Database->Connected();
}

void TTranscodeDatabase::ForceFolder() {
    KivForceDirectories(m_Folder);
}

void TTranscodeDatabase::CreateTranscodeFilesTable() {
    TTable& table = *m_TranscodeFiles;
    table.FieldDefs().Clear();
    table.FieldDefs().Add("FilePath", TFieldType::ftString, PathSize);
    table.FieldDefs().Add("AccessTime", TFieldType::ftDateTime);
    table.FieldDefs().Add("SourceLongPath", TFieldType::ftString, PathSize);
    table.FieldDefs().Add("SourceShortPath", TFieldType::ftString, PathSize);
    table.IndexDefs().Clear();
    table.IndexDefs().Add("FilePathIndex", "FilePath", Primary);
    table.IndexDefs().Add("AccessTimeIndex", "AccessTime", 0);
    table.IndexDefs().Add("SourceLongPathIndex", "SourceLongPath", Platform::ixUnique);
    table.IndexDefs().Add("SourceShortPathIndex", "SourceShortPath", Platform::ixUnique);
    ForceFolder();
    table.CreateTable();
}

void TTranscodeDatabase::CreateWaitingListTable() {
    TTable& table = *m_WaitingList;
    table.FieldDefs().Clear();
    table.FieldDefs().Add("AccessTime", TFieldType::ftDateTime);
    table.FieldDefs().Add("FilePath", TFieldType::ftString, PathSize);
    table.IndexDefs().Clear();
    table.IndexDefs().Add("AccessTimeIndex", "AccessTime", Primary);
    ForceFolder();
    table.CreateTable();
}

void TTranscodeDatabase::RecordAccess(const std::string& cacheFile, const std::string& sourceFile,
                                      TDateTime time) {
    if (!Connected())
        return;
    // No short names exist here; the long path stands in while the source
    // exists. A missing source stores NULL, which the unique index lets
    // repeat, so one missing source never blocks the next row.
    const bool sourceExists = KivFileExists(sourceFile);
    TTable& table = *m_TranscodeFiles;
    for (;;) {
        const bool reused = table.Active();
        try {
            TTableUse use(table);
            if (!table.Active()) {
                if (!table.Exists())
                    CreateTranscodeFilesTable();
                table.SetIndexName("FilePathIndex");
                table.Open();
            }
            if (table.FindKey({Platform::TDbValue(cacheFile)})) {
                table.Edit();
                table.FieldByName("AccessTime")->SetAsDateTime(time);
            } else {
                table.Insert();
                table.FieldByName("FilePath")->SetAsString(cacheFile);
                table.FieldByName("AccessTime")->SetAsDateTime(time);
                table.FieldByName("SourceLongPath")->SetAsString(sourceFile);
                if (sourceExists)
                    table.FieldByName("SourceShortPath")->SetAsString(sourceFile);
                else
                    table.FieldByName("SourceShortPath")->Clear();
            }
            table.Post();
            use.Done();
            return;
        } catch (const std::exception& e) {
            // The table kept open from an earlier use may have been dropped by
            // the service meanwhile: it is made again, once.
            if (reused && !SafeExists(table))
                continue;
            DWriteLn(this, "RecordAccess: %s", {std::string(e.what())});
            return;
        }
    }
}

void TTranscodeDatabase::AddToWaitingList(const std::string& path) {
    AddToWaitingList(path, Now());
}

void TTranscodeDatabase::AddToWaitingList(const std::string& path, TDateTime time) {
    if (!Connected())
        return;
    TTable& table = *m_WaitingList;
    try {
        TTableUse use(table);
        table.Open();
        for (int raises = 0;; ++raises) {
            table.Insert();
            table.FieldByName("AccessTime")->SetAsDateTime(time);
            table.FieldByName("FilePath")->SetAsString(path);
            try {
                table.Post();
                use.Done();
                return;
            } catch (const EKivDatabaseError& e) {
                table.Cancel();
                if (!e.IsKeyViolation() || raises == MaxKeyRaises)
                    throw;
            }
            time = NextMillisecond(time);
        }
    } catch (const std::exception& e) {
        DWriteLn(this, "AddToWaitingList: %s", {std::string(e.what())});
    }
}
