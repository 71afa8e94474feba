#pragma once
// Unit ConfigRegistryEditor: TConfigRegistryEditor, the registry access of a
// settings page. A derived editor maps each value index to a registry value
// name, a default and the type it is read and written as; the base opens the
// key and writes a missing value's default (EnsureValue).
//
// Values travel as TConfigValue. Booleans are written as 32-bit integers 0 and
// 1 and read in both stored forms (a 32-bit integer or a single byte), so
// values an older writer left as one byte still read.
//
// Ownership: the editor owns its registry object. An editor lives for one
// load or save; callers free it at once.
// Thread: one thread at a time, as the registry object.

#include <cstdint>
#include <string>
#include <variant>

#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Object.h"
#include "Platform/Registry/Registry.h"

using TConfigValue = std::variant<bool, int32_t, std::string>;

// Raised when a value cannot be taken as the type asked for (a text that is
// no number read as an integer).
class EConfigValue : public Exception {
public:
    using Exception::Exception;
};

// A Boolean as it is: an integer is True when not 0; a text "True"/"False"
// (any case) or a number.
bool ConfigValueAsBool(const TConfigValue& value);
// An integer as it is: a Boolean 0 or 1; a text of decimal digits.
int32_t ConfigValueAsInteger(const TConfigValue& value);
std::string ConfigValueAsString(const TConfigValue& value);

class TConfigRegistryEditor : public TObject {
public:
    // Opens keyPath under the current user's key, creating it when missing
    // (the suite has one registry root, the current user's). A key that
    // cannot be opened leaves reads and writes to the registry object's own
    // failures.
    explicit TConfigRegistryEditor(const std::string& keyPath);
    ~TConfigRegistryEditor() override;
    TConfigRegistryEditor(const TConfigRegistryEditor&) = delete;
    TConfigRegistryEditor& operator=(const TConfigRegistryEditor&) = delete;

    // When no value named GetValueName(index) exists under the key, writes
    // GetDefault(index) through WriteValue(index).
    virtual void EnsureValue(int32_t index);
    // The stored value of index; an index the editor does not know leaves
    // value as it is. Derived editors call EnsureValue first, so a missing
    // value reads its default.
    virtual void ReadValue(int32_t index, TConfigValue& value) = 0;
    // "" for an index the editor does not know.
    virtual std::string GetValueName(int32_t index) = 0;
    virtual TConfigValue GetDefault(int32_t index) = 0;
    // Raises ERegistryException when the store refuses the write.
    virtual void WriteValue(int32_t index, const TConfigValue& value) = 0;

    Platform::TRegistry& Registry() { return m_Registry; }
    const std::string& KeyPath() const { return m_KeyPath; }

protected:
    // Reads the value name as the type that like holds (Booleans in both
    // stored forms). A missing Boolean or integer, or a value of another
    // type, raises ERegistryException; a missing text reads as "".
    TConfigValue ReadTypedValue(const std::string& name, const TConfigValue& like);
    // Writes value as its own type: a Boolean as the integer 0 or 1.
    void WriteTypedValue(const std::string& name, const TConfigValue& value);

private:
    Platform::TRegistry m_Registry;
    std::string m_KeyPath;
};
