// Arbitrary bytes as the body section of a bus group: the heap's Check, the
// record walk every bus operation relies on, and allocation and freeing on the
// spoiled heap must end without a stray read or write.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SharedIpc/KivIpcLayout.h"
#include "SharedIpc/KivMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    // 4-aligned like a mapped section's view.
    std::vector<uint32_t> words((size + 3) / 4 + 1);
    std::memcpy(words.data(), data, size);
    TKivMemoryManager heap;
    heap.Open(words.data(), static_cast<uint32_t>(size), false, 28);
    std::string report;
    heap.Check(report);
    TKivIpcRecords records(heap);
    try {
        records.CheckAll();
    } catch (const EKivDamaged&) {
    }
    try {
        // Walk the name list as NameToId does, then use the heap as the bus would.
        KivIpcLayout::TBodyRoot* root = records.Root();
        uint32_t steps = 0;
        for (uint32_t offset = root->Names; offset != 0; offset = records.Name(offset)->Next) {
            records.CountStep(steps);
            volatile size_t length = records.NameText(offset).size();
            (void)length;
        }
        void* p = heap.Alloc(size % 64);
        void* q = heap.Alloc(20);
        if (p)
            heap.Free(p);
        if (q)
            heap.Free(q);
        heap.Check(report);
    } catch (const EKivException&) {
    }
    return 0;
}
