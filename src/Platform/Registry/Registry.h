#pragma once
// The current user's registry: hierarchical keys with typed values, kept in one
// SQLite store (registry.db in ConfigDir(), which honours KIV_ROOT) that every
// process of the user shares.
//
// Store format (schema version 1, PRAGMA user_version):
//   RegKeys(Id INTEGER PRIMARY KEY AUTOINCREMENT, ParentId -> RegKeys ON DELETE CASCADE,
//           Name (as first created), NameFold, UNIQUE(ParentId, NameFold));
//           the root key (HKEY_CURRENT_USER) is Id 1 with ParentId NULL.
//   RegValues(KeyId -> RegKeys ON DELETE CASCADE, Name, NameFold, Type, Data BLOB,
//           PRIMARY KEY(KeyId, NameFold)).
// Type is the original registry's number (REG_SZ 1, REG_EXPAND_SZ 2, REG_BINARY 3,
// REG_DWORD 4); Data holds the value's bytes: strings as UTF-8 without a
// terminator, DWORDs as 4 little-endian bytes.
//
// Key and value names compare without regard to case through NameFold, the name
// with ASCII letters lowered: the suite's key and value names are ASCII, and the
// fold stays a plain indexed equality. Names keep the case they were created with.
//
// Concurrency: WAL journal, a busy time-out, and every change in its own
// immediate transaction, so several processes can write at once and lose nothing.
// Opening a store (creating it, the switch to WAL, the schema) runs one process
// at a time under a flock on the companion file registry.db.lck, so any number
// of processes may start together on a store that does not exist yet.
// Within a process all TRegistry objects share one connection per store, guarded
// by a mutex; a TRegistry object itself belongs to one thread at a time.
// Key ids are never reused (AUTOINCREMENT), so an open key that another process
// deletes makes later writes fail instead of landing in a stranger's key.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Classes/Exception.h"

namespace Platform {

// Raised by the Read/Write operations, with the class library's texts:
// "Failed to get data for '%s'", "Invalid data type for '%s'", "Failed to set data for '%s'".
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

enum class TRegDataType { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

// The original registry's value type numbers, as stored.
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;

class TRegistryStore;

// A cursor on the registry: one current key at a time, as the class library's
// TRegistry. Key paths use backslashes; a path starting with "\" is absolute
// (from HKEY_CURRENT_USER), any other is relative to the current key when one is
// open, else to the root. Empty components are ignored.
class TRegistry {
public:
    // The user's store (ConfigDir()/registry.db).
    TRegistry();
    // A store at path (tests and tools).
    explicit TRegistry(const std::string& storePath);
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Makes key current; with canCreate, missing keys on the way are created. False
    // when the key is missing (and not created) or the store cannot be opened.
    bool OpenKey(const std::string& key, bool canCreate);
    // Makes key current for reading only; writes then raise. False when missing.
    bool OpenKeyReadOnly(const std::string& key);
    // No key is current afterwards (relative paths start from the root again).
    void CloseKey();
    // The current key's path from the root ("Software\Arvelon"); empty at the root.
    const std::string& CurrentPath() const { return m_CurrentPath; }
    bool HasCurrentKey() const { return m_CurrentKey != 0; }

    bool KeyExists(const std::string& key);
    bool CreateKey(const std::string& key);
    // Deletes key with all its subkeys and values; false when it did not exist.
    // Deleting the root is refused.
    bool DeleteKey(const std::string& key);

    // Operations on values of the current key (the root when none is open).
    bool ValueExists(const std::string& name);
    bool DeleteValue(const std::string& name);
    TRegDataType GetDataType(const std::string& name);
    // Bytes of the value; -1 when it does not exist.
    int GetDataSize(const std::string& name);
    std::vector<std::string> GetKeyNames();
    std::vector<std::string> GetValueNames();
    bool HasSubKeys();

    // As the class library: a missing value reads as ''; a value of another type raises.
    std::string ReadString(const std::string& name);
    // Raise ERegistryException when missing or of another type.
    int32_t ReadInteger(const std::string& name);
    // Accepts a DWORD, a 4-byte binary and a 1-byte binary; non-zero is True.
    bool ReadBool(const std::string& name);
    // As the class library: copies a binary value and answers its size; a missing
    // value answers 0; another type or a buffer too small raises.
    int ReadBinaryData(const std::string& name, void* buffer, int bufferSize);
    // Raises when missing or of another type.
    std::vector<uint8_t> ReadBinary(const std::string& name);

    void WriteString(const std::string& name, const std::string& value);
    void WriteExpandString(const std::string& name, const std::string& value);
    void WriteInteger(const std::string& name, int32_t value);
    // Written as a DWORD 0 or 1.
    void WriteBool(const std::string& name, bool value);
    void WriteBinaryData(const std::string& name, const void* buffer, int bufferSize);

    // Non-raising reads: false (and out untouched) when missing or of another type.
    bool TryReadString(const std::string& name, std::string& value);
    bool TryReadInteger(const std::string& name, int32_t& value);
    bool TryReadBool(const std::string& name, bool& value);
    bool TryReadBinary(const std::string& name, std::vector<uint8_t>& value);
    // Defaults for settings code.
    std::string ReadStringDef(const std::string& name, const std::string& def);
    int32_t ReadIntegerDef(const std::string& name, int32_t def);
    bool ReadBoolDef(const std::string& name, bool def);

    // The file of the user's store.
    static std::string DefaultStorePath();

private:
    struct TValue {
        uint32_t Type = 0;
        std::vector<uint8_t> Data;
    };
    bool Store();
    int64_t ResolveKey(const std::string& key, bool canCreate, std::string* path);
    int64_t ValueKey();
    bool GetValue(const std::string& name, TValue& value);
    void PutValue(const std::string& name, uint32_t type, const void* data, size_t size);

    std::string m_StorePath;
    std::shared_ptr<TRegistryStore> m_Store;
    int64_t m_CurrentKey = 0;  // 0: none open
    bool m_ReadOnly = false;
    std::string m_CurrentPath;
};

}  // namespace Platform
