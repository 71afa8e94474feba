#include "Browser/Pages/ConfigRegistryEditor.h"

#include <charconv>

#include "Platform/Text/TextUtils.h"

namespace {

bool ParseInteger(const std::string& text, int32_t& value) {
    const char* first = text.data();
    const char* last = text.data() + text.size();
    auto [end, error] = std::from_chars(first, last, value);
    return error == std::errc() && end == last && first != last;
}

}  // namespace

bool ConfigValueAsBool(const TConfigValue& value) {
    if (const bool* b = std::get_if<bool>(&value))
        return *b;
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return *i != 0;
    const std::string& text = std::get<std::string>(value);
    if (SameText(text, "True"))
        return true;
    if (SameText(text, "False"))
        return false;
    int32_t number = 0;
    if (!ParseInteger(text, number))
        throw EConfigValue("Could not convert variant of type (String) into type (Boolean)");
    return number != 0;
}

int32_t ConfigValueAsInteger(const TConfigValue& value) {
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? 1 : 0;
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return *i;
    int32_t number = 0;
    if (!ParseInteger(std::get<std::string>(value), number))
        throw EConfigValue("Could not convert variant of type (String) into type (Integer)");
    return number;
}

std::string ConfigValueAsString(const TConfigValue& value) {
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? "True" : "False";
    if (const int32_t* i = std::get_if<int32_t>(&value))
        return std::to_string(*i);
    return std::get<std::string>(value);
}

TConfigRegistryEditor::TConfigRegistryEditor(const std::string& keyPath) : m_KeyPath(keyPath) {
    // Absolute, so the path never depends on a key opened before.
    m_Registry.OpenKey(keyPath.empty() || keyPath[0] != '\\' ? "\\" + keyPath : keyPath, true);
}

TConfigRegistryEditor::~TConfigRegistryEditor() = default;

void TConfigRegistryEditor::EnsureValue(int32_t index) {
    const std::string name = GetValueName(index);
    if (name.empty() || m_Registry.ValueExists(name))
        return;
    WriteValue(index, GetDefault(index));
}

TConfigValue TConfigRegistryEditor::ReadTypedValue(const std::string& name, const TConfigValue& like) {
    if (std::holds_alternative<bool>(like))
        return m_Registry.ReadBool(name);
    if (std::holds_alternative<int32_t>(like))
        return m_Registry.ReadInteger(name);
    return m_Registry.ReadString(name);
}

void TConfigRegistryEditor::WriteTypedValue(const std::string& name, const TConfigValue& value) {
    if (const bool* b = std::get_if<bool>(&value))
        m_Registry.WriteBool(name, *b);
    else if (const int32_t* i = std::get_if<int32_t>(&value))
        m_Registry.WriteInteger(name, *i);
    else
        m_Registry.WriteString(name, std::get<std::string>(value));
}
