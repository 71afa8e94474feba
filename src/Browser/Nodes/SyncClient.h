#pragma once
// TSyncClient: the browser's client of the tray agent's sync service ("Tray").
// It registers the browser's source node with the tray agent, hands it
// batches of file pairs (a file on the PC and its copy on the music centre's
// share) and reports single changed files. Every message goes out from the
// source node's bus client; records: NodeRecords.h (SyncLayout).
//
// A batch: BeginBatch (start markers of the browsers attached), AddToBatch
// per pair, EndBatch (end markers, then the last buffer). Every 1000 entries
// travel as one "ipcSyncCommands" call; a last buffer of fewer than 998
// entries is trimmed to its entries.
//
// Paths are UTF-8 and measured in bytes: a pair whose path does not fit a
// 255-byte field is refused and logged, never cut (a cut path could name
// another file, which the tray agent would then overwrite). A full buffer
// whose send failed keeps its entries and is offered again by EndBatch;
// pairs added after it go to a new buffer. Lost registrations, commands and
// batches are logged (DLogMessage).
//
// Results of AddToBatch, SendBatch and EndBatch: SyncResultOk, the tray
// agent's answer (its first byte), SyncResultRefused (a path too long) or
// SyncResultFailed (no answer, an answer under 4 bytes, a bus error).
//
// Thread: the bus's thread; one user; no lock of its own.

#include <cstdint>
#include <string>
#include <vector>

#include "Browser/Nodes/NodeRecords.h"
#include "Platform/Classes/Object.h"
#include "SharedIpc/KivIpcClient.h"

constexpr uint8_t SyncResultOk = 0;
constexpr uint8_t SyncResultRefused = 1;
constexpr uint8_t SyncResultFailed = 2;

// Kinds of "ipcSyncCommand".
enum class TSyncKind : int32_t { Add = 0, Remove = 1, Clear = 2, Changed = 3, Retry = 4 };

class TSyncClient : public TObject {
public:
    // Registers client's name with the server. client: not owned; it must
    // outlive this object.
    TSyncClient(TKivIpcClient* client, const std::string& serverName);
    // Drops a batch still held, then unregisters.
    ~TSyncClient() override;

    const std::string& GetServerName() const { return m_ServerName; }
    // 0 music, 1 photo.
    uint8_t GetSection() const { return m_Section; }
    void SetSection(uint8_t value) { m_Section = value; }

    void Register(const std::string& clientName);
    void Unregister(const std::string& clientName);
    // A 524-byte notification; nothing goes out for a path over 255 bytes.
    void SendCommand(TSyncKind kind, const std::string& pcPath, const std::string& devicePath);
    void SendCommand3(const std::string& pcPath, const std::string& devicePath);

    void BeginBatch();
    uint8_t AddToBatch(const std::string& pcPath, const std::string& devicePath);
    uint8_t EndBatch();
    // Sends the held buffer and lets it go (a bus error keeps it).
    uint8_t SendBatch();

    bool HasBatch() const { return !m_Batch.empty(); }
    // Entries in the held buffer (0 without one).
    int32_t GetBatchCount() const;
    // Full buffers held for another try.
    size_t GetUnsentCount() const { return m_Unsent.size(); }

protected:
    // A buffer with room for 1000 entries and none in use: the spare of the
    // last send, else a fresh one, all zero.
    virtual void NewBatchBuffer();

private:
    uint32_t NameId(const std::string& name) const;
    bool IsAttached(const char* clientName) const;
    void Store(const std::string& pcPath, const std::string& devicePath);
    // Trims to the entries in use unless 998 or more, calls, reads the answer.
    // keep: a bus error raised (the buffer stays with its entries).
    uint8_t Send(std::vector<uint8_t>& buffer, bool& keep);

    std::string m_ServerName;
    TKivIpcClient* m_Client;  // not owned
    uint8_t m_Section = 0;
    std::vector<uint8_t> m_Batch;                // empty: none held
    std::vector<std::vector<uint8_t>> m_Unsent;  // full buffers that failed, oldest first
    // A sent buffer, taken for the next one instead of a fresh allocation; its
    // fields are zero past their texts (ReplaceShortString keeps them so).
    std::vector<uint8_t> m_Spare;
};
