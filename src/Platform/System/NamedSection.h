#pragma once
// Page-file sections: shared memory that processes of the user open by name, or
// private anonymous memory. A section exists while some live process holds it
// (see NamedObject.h); the next opener after that gets fresh zeroed memory.

#include <cstddef>
#include <string>

#include "Platform/System/NamedObject.h"

namespace Platform {

// Not thread-safe as an object; the memory itself is shared and carries no lock.
class TNamedSection {
public:
    TNamedSection() = default;
    TNamedSection(TNamedSection&&) noexcept = default;
    TNamedSection& operator=(TNamedSection&&) noexcept = default;
    ~TNamedSection() { Close(); }

    // Creates or opens the section name (empty: anonymous, never existed) of exactly
    // size bytes, mapped read-write. A new section is all zero. An existing section
    // of another size gives WrongSize and leaves this object closed. size 0 fails.
    // Opening an open object closes it first. With TUnheldFile::Keep a section
    // that its holders left behind by dying keeps its bytes (existed true).
    TObjectStatus Open(const std::string& name, size_t size, bool& existed,
                       TUnheldFile unheld = TUnheldFile::Renew);
    // Unmaps and lets go of the section; the last holder's close removes it.
    void Close() { m_Handle.Close(); }

    bool IsOpen() const { return m_Handle.IsOpen(); }
    // The mapped bytes (nullptr when closed); valid until Close.
    void* Data() const { return m_Handle.Data(); }
    size_t Size() const { return m_Handle.Size(); }

private:
    TObjectHandle m_Handle;
};

}  // namespace Platform
