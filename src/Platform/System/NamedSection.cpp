#include "Platform/System/NamedSection.h"

namespace Platform {

TObjectStatus TNamedSection::Open(const std::string& name, size_t size, bool& existed, TUnheldFile unheld) {
    // A fresh file is zero-filled by ftruncate, an anonymous mapping by mmap: nothing to initialise.
    return m_Handle.Open(TObjectKind::Section, name, size, nullptr, nullptr, existed, unheld);
}

}  // namespace Platform
