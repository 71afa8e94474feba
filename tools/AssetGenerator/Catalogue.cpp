#include "Catalogue.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace AssetGen {

namespace {

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Splits at blanks; a token in double quotes keeps its blanks; ";" outside
// quotes ends an op. Answers the ops' token lists; false on an open quote.
bool Tokenize(const std::string& line, std::vector<std::vector<std::string>>& ops) {
    ops.assign(1, {});
    std::string token;
    bool inToken = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
                return false;
            token += line.substr(i + 1, end - i - 1);
            inToken = true;
            i = end;
        } else if (c == ' ' || c == '\t' || c == ';' || c == '\r') {
            if (inToken)
                ops.back().push_back(token);
            token.clear();
            inToken = false;
            if (c == ';')
                ops.push_back({});
        } else {
            token += c;
            inToken = true;
        }
    }
    if (inToken)
        ops.back().push_back(token);
    return true;
}

}  // namespace

bool ParseColor(const std::string& text, uint32_t& color) {
    if (text.size() != 7 || text[0] != '#')
        return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str() + 1, &end, 16);
    if (end != text.c_str() + 7)
        return false;
    color = static_cast<uint32_t>(v);
    return true;
}

bool ParseNumber(const std::string& text, double& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool ReadCatalogue(const std::string& path, std::vector<TEntry>& entries, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    const std::string file = BaseName(path);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        auto fail = [&](const std::string& why) {
            error = file + ":" + std::to_string(lineNo) + ": " + why;
            return false;
        };
        std::vector<std::vector<std::string>> ops;
        if (!Tokenize(line, ops))
            return fail("unclosed quote");
        auto& head = ops.front();
        if (head.size() < 3)
            return fail("expected <collection> <name> <width>x<height> <op>");
        TEntry entry;
        entry.Collection = head[0];
        entry.Name = head[1];
        entry.File = file;
        entry.Line = lineNo;
        const std::string& size = head[2];
        size_t x = size.find('x');
        char* end = nullptr;
        entry.Width = x == std::string::npos ? -1 : static_cast<int32_t>(std::strtol(size.c_str(), &end, 10));
        if (x == std::string::npos || end != size.c_str() + x)
            return fail("bad size \"" + size + "\"");
        entry.Height = static_cast<int32_t>(std::strtol(size.c_str() + x + 1, &end, 10));
        if (end != size.c_str() + size.size() || entry.Width < 0 || entry.Height <= 0 || entry.Width > 4096 ||
            entry.Height > 4096)
            return fail("bad size \"" + size + "\"");
        head.erase(head.begin(), head.begin() + 3);
        for (auto& tokens : ops) {
            if (tokens.empty())
                continue;
            TOp op;
            op.Name = tokens[0];
            op.Args.assign(tokens.begin() + 1, tokens.end());
            entry.Ops.push_back(std::move(op));
        }
        if (entry.Ops.empty())
            return fail("no drawing for " + entry.Name);
        entries.push_back(std::move(entry));
    }
    return true;
}

}  // namespace AssetGen
