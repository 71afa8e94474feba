#include "Platform/Windowing/ScreenCursors.h"

#include <map>

namespace Platform::Windowing {

namespace {

struct TTable {
    std::map<int16_t, TCursorImage> Images;
    uint64_t Serial = 0;
};

TTable& Table() {
    static TTable table;
    return table;
}

}  // namespace

bool SetScreenCursor(int16_t id, TCursorImage image) {
    if (id < 1 || image.Width < 1 || image.Height < 1 || image.Width > 256 || image.Height > 256 ||
        image.Argb.size() != static_cast<size_t>(image.Width) * static_cast<size_t>(image.Height) ||
        image.HotX < 0 || image.HotY < 0 || image.HotX >= image.Width || image.HotY >= image.Height)
        return false;
    TTable& table = Table();
    table.Images[id] = std::move(image);
    ++table.Serial;
    return true;
}

const TCursorImage* GetScreenCursor(int16_t id) {
    TTable& table = Table();
    auto it = table.Images.find(id);
    return it == table.Images.end() ? nullptr : &it->second;
}

uint64_t ScreenCursorSerial() {
    return Table().Serial;
}

std::vector<int16_t> ScreenCursorIds() {
    std::vector<int16_t> ids;
    for (const auto& entry : Table().Images) ids.push_back(entry.first);
    return ids;
}

void ClearScreenCursors() {
    TTable& table = Table();
    table.Images.clear();
    ++table.Serial;
}

}  // namespace Platform::Windowing
