#include "KivMediaCommunication/StringConstants.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Classes/Format.h"

namespace Stringconstants {

namespace {

struct TTable {
    std::mutex Lock;
    bool Loaded = false;
    std::unordered_map<int, std::string> Texts;
};

TTable& Table() {
    static TTable table;
    return table;
}

std::string Unescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[i + 1];
            if (next == 'n') {
                out += '\n';
                ++i;
                continue;
            }
            if (next == '\\') {
                out += '\\';
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Parses "id=text" lines; lines that are not of that form are skipped with a
// debug line, so that a damaged table loses only its damaged lines.
void Parse(std::istream& in, std::unordered_map<int, std::string>& texts) {
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        size_t eq = line.find('=');
        int64_t id = eq == std::string::npos ? -1 : StrToIntDef(std::string_view(line).substr(0, eq), -1);
        if (id < 0 || id > 0x7FFFFFFF) {
            DWriteLn(nullptr, "Stringconstants: line %d of the text table is not \"id=text\"", {lineNo});
            continue;
        }
        texts[static_cast<int>(id)] = Unescape(std::string_view(line).substr(eq + 1));
    }
}

void Load(TTable& table) {
    table.Loaded = true;
    table.Texts.clear();
    std::string candidates[2];
    if (const char* assets = std::getenv("KIV_ASSETS"); assets && *assets)
        candidates[0] = std::string(assets) + "/texts/en.txt";
    candidates[1] = GetApplicationPath() + "assets/texts/en.txt";
    for (const std::string& path : candidates) {
        if (path.empty())
            continue;
        std::ifstream in(path, std::ios::binary);
        if (!in)
            continue;
        Parse(in, table.Texts);
        return;
    }
    DWriteLn("Stringconstants: no text table found (assets/texts/en.txt)");
}

}  // namespace

std::string GetString(int id) {
    TTable& table = Table();
    {
        std::lock_guard<std::mutex> lock(table.Lock);
        if (!table.Loaded)
            Load(table);
        auto it = table.Texts.find(id);
        if (it != table.Texts.end())
            return it->second;
    }
    DWriteLn(nullptr, "Stringconstants.GetString: unknown text id %d", {id});
    return std::string();
}

void ReloadStrings() {
    TTable& table = Table();
    std::lock_guard<std::mutex> lock(table.Lock);
    table.Loaded = false;
    table.Texts.clear();
}

}  // namespace Stringconstants
