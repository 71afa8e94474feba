// Peer program of the file-cache tests: holds a cache in a process of its own
// so that a test can kill it mid-batch or compete with it for the file. It
// works in the test's KIV_ROOT and drive table (inherited).
//
//   FileCachePeer <file> <item size> <capacity>
// opens the cache (magic "Peer") and prints "open <count>" or "closed", then
// answers one line per command read from its input:
//   markopen            "ok" / "fail"
//   write <key> <seed>  item byte i = seed + i (mod 256); "ok" / "fail"
//   read <key> <seed>   "same" when the item is that pattern, else "differs"
//                       or "missing"
//   flush               "ok" / "fail"
// At the end of its input it exits without closing the cache.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Photo/PhotoGUI/Thumbnails/KivFileCache.h"

namespace {

std::vector<uint8_t> Pattern(size_t size, int seed) {
    std::vector<uint8_t> item(size);
    for (size_t i = 0; i < size; ++i) item[i] = static_cast<uint8_t>(seed + i);
    return item;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4)
        return 64;
    // Lives until killed: the cache is never closed, as in a crash.
    auto* cache = new TKivFileCache(nullptr);
    cache->SetFileName(argv[1]);
    cache->SetItemSize(std::atoi(argv[2]));
    cache->SetFileMagic("Peer");
    cache->SetCapacity(static_cast<uint32_t>(std::atoi(argv[3])));
    cache->Open();
    if (cache->IsOpen())
        std::printf("open %u\n", cache->ItemCount());
    else
        std::printf("closed\n");
    std::fflush(stdout);
    std::string line;
    const size_t size = static_cast<size_t>(cache->ItemSize());
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, key;
        int seed = 0;
        in >> command >> key >> seed;
        std::string answer = "unknown";
        if (command == "markopen") {
            answer = cache->MarkOpen() ? "ok" : "fail";
        } else if (command == "write") {
            answer = cache->Write(key, Pattern(size, seed).data()) ? "ok" : "fail";
        } else if (command == "read") {
            std::vector<uint8_t> item(size);
            if (!cache->Read(key, item.data()))
                answer = "missing";
            else
                answer = item == Pattern(size, seed) ? "same" : "differs";
        } else if (command == "flush") {
            answer = cache->Flush() ? "ok" : "fail";
        }
        std::printf("%s\n", answer.c_str());
        std::fflush(stdout);
    }
    std::_Exit(0);
}
