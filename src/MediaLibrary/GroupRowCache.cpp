#include "MediaLibrary/GroupRowCache.h"

int32_t TGroupRowCache::AddRef(TMediaSubTable* table, Platform::TField* nameField, const std::string& name) {
    const auto it = m_Rows.find(name);
    if (it == m_Rows.end())
        return -1;
    if (!table->AddToCounter(it->second.Id, nameField->FieldName(), Platform::TDbValue(it->second.StoredName),
                             table->FieldRefCount()->FieldName(), 1)) {
        m_Rows.erase(it);
        return -1;
    }
    return it->second.Id;
}

void TGroupRowCache::Remember(const std::string& name, int32_t id, std::string storedName) {
    m_Rows.insert_or_assign(name, TRow{id, std::move(storedName)});
}

void TGroupRowCache::Clear() {
    m_Rows.clear();
}
