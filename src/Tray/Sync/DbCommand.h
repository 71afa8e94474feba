#pragma once
// The commands the sync manager queues for its thread, and the locked queue
// that carries them from the main thread to the sync database.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

// The command byte; other values are logged and skipped.
enum class TDbCommandKind : uint8_t {
    AddPair = 0,
    RemovePair = 1,
    ClearSection = 2,
    ReplacePair = 3,
};

// The section byte; a pair of another section is kept outside both.
enum class TSyncSection : uint8_t {
    Music = 0,
    Photo = 1,
};

struct TDbCommand {
    TDbCommandKind Command = TDbCommandKind::AddPair;
    std::string ClientPath;
    std::string DevicePath;
    TSyncSection Section = TSyncSection::Music;
    // Command 3: 1 copies the device file to the PC, anything else the PC
    // file to the device.
    uint8_t Flag = 0;
};

// Thread-safe: the main thread adds, the sync thread takes everything at once.
// The pending one-file command of the manager lives under the same lock.
class TDbCommandList {
public:
    void Add(TDbCommand command) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Items.push_back(std::move(command));
    }
    // Empties the queue, answering what it held in order.
    std::vector<TDbCommand> TakeAll() {
        std::lock_guard<std::mutex> guard(m_Lock);
        std::vector<TDbCommand> items;
        items.swap(m_Items);
        return items;
    }
    void SetPendingCommand(TDbCommand command) {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Pending = std::move(command);
    }
    TDbCommand PendingCommand() const {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Pending;
    }

private:
    mutable std::mutex m_Lock;
    std::vector<TDbCommand> m_Items;
    TDbCommand m_Pending;
};
