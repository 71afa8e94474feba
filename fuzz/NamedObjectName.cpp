// Object names come from other programs (the bus builds them from group names and
// program paths): every name must become one plain file name inside the runtime
// folder, and different names must not meet in one file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Platform/System/NamedObject.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    for (auto kind :
         {Platform::TObjectKind::Section, Platform::TObjectKind::Mutex, Platform::TObjectKind::Event}) {
        std::string file = Platform::NamedObjectFileName(kind, name);
        if (file.empty() || file.size() > 250 || file == "." || file == ".." ||
            file.find('/') != std::string::npos || file.find('\0') != std::string::npos)
            abort();
    }
    // Splitting the input in two: distinct names (outside the "Global\"/"Local\"
    // spellings of one name) map to distinct files whenever neither was cut.
    size_t half = size / 2;
    std::string a = name.substr(0, half), b = name.substr(half);
    auto strip = [](std::string s) {
        auto starts = [&](const char* p) {
            std::string q = p;
            if (s.size() < q.size())
                return false;
            for (size_t i = 0; i < q.size(); ++i)
                if (std::tolower(static_cast<unsigned char>(s[i])) != q[i])
                    return false;
            return true;
        };
        if (starts("local\\"))
            return "l" + s.substr(6);
        if (starts("global\\"))
            return "g" + s.substr(7);
        return "l" + s;
    };
    std::string fa = Platform::NamedObjectFileName(Platform::TObjectKind::Mutex, a);
    std::string fb = Platform::NamedObjectFileName(Platform::TObjectKind::Mutex, b);
    if (strip(a) != strip(b) && fa == fb)
        abort();
    return 0;
}
