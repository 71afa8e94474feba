#include "SharedIpc/KivTaggedArray.h"

#include <cstdlib>
#include <cstring>

TKivTaggedArray::~TKivTaggedArray() {
    m_LockCount = 0;
    try {
        Clear();
    } catch (...) {
        // A destructor cannot report a release handler's failure.
    }
}

void TKivTaggedArray::Release(void* block, uint32_t size, bool owned) {
    if (owned)
        std::free(block);
    else if (block && size > 0 && OnRelease)
        OnRelease(this, block, size);
}

void TKivTaggedArray::Clear() {
    if (m_LockCount != 0)
        throw EKivFatal(this, "Contents locked", "Clear");
    void* block = m_Block;
    uint32_t size = m_Size;
    bool owned = m_Owned;
    m_Block = nullptr;
    m_Size = 0;
    m_Owned = false;
    Release(block, size, owned);
}

void TKivTaggedArray::SetContents(void* block, uint32_t size) {
    Clear();
    uint32_t first = 0;
    if (block && size >= 4)
        std::memcpy(&first, block, 4);
    if (!block || size < 4 || first != (size ^ Tag)) {
        // The caller handed the block over; a refused one must not be lost.
        Release(block, size, false);
        throw EKivFatal(this, "Invalid contents", "Update");
    }
    m_Block = block;
    m_Size = size;
    m_Owned = false;
}
