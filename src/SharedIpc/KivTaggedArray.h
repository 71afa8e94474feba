#pragma once
// TKivTaggedArray: one memory block whose first 32-bit little-endian word
// proves that it is a tagged array of the length it claims: the block's total
// size in bytes XOR 0x42544147. The rest belongs to the writer. Source nodes
// publish such a block as the bus property "StatusTag"; readers hand it here,
// which checks it and keeps it until it is replaced or cleared.
//
// Ownership: a block handed to SetContents is not owned; when it is let go it
// goes back through OnRelease (a reader frees it there with the bus's
// FreeData).

#include <cstdint>

#include "KivMediaCommunication/KivException.h"
#include "Platform/Classes/Method.h"
#include "Platform/Classes/Object.h"

using TKivTaggedArrayReleaseEvent = TMethod<void(TObject* Sender, void* Block, uint32_t Size)>;

class TKivTaggedArray : public TObject {
public:
    static constexpr uint32_t Tag = 0x42544147;

    TKivTaggedArray() = default;
    // Clear, so the block goes back through OnRelease.
    ~TKivTaggedArray() override;
    TKivTaggedArray(const TKivTaggedArray&) = delete;
    TKivTaggedArray& operator=(const TKivTaggedArray&) = delete;

    // Clears, then checks and takes the block (not owned). A block of fewer
    // than 4 bytes or with a wrong tag raises EKivFatal "...Update: Invalid
    // contents"; the array is then empty and the refused block has gone back
    // through OnRelease, as any block the array let go.
    void SetContents(void* block, uint32_t size);
    // Lets the block go (freed when owned, else through OnRelease). Raises
    // EKivFatal "...Clear: Contents locked" while locked.
    void Clear();

    void* GetBlock() const { return m_Block; }
    uint32_t GetSize() const { return m_Size; }
    bool GetOwned() const { return m_Owned; }
    // While locked the contents must not change.
    void Lock() { ++m_LockCount; }
    void Unlock() {
        if (m_LockCount > 0)
            --m_LockCount;
    }
    int GetLockCount() const { return m_LockCount; }

    TKivTaggedArrayReleaseEvent OnRelease;

private:
    void Release(void* block, uint32_t size, bool owned);

    void* m_Block = nullptr;
    uint32_t m_Size = 0;
    bool m_Owned = false;
    int m_LockCount = 0;
};
