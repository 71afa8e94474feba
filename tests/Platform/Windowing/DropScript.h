#pragma once
// One scripted foreign drop and the handler sequence it must give, shared by
// the headless fake's test and the X11 test so that both backends are held to
// the same table; and a recorder that writes every handler call of a
// TDragDropFilesEx as a short line.

#include <string>
#include <vector>

#include "Platform/Windowing/DragDropFiles.h"

namespace DropScript {

using namespace Platform::Windowing;

enum class TStep { Enter, Over, Leave, Drop };

struct TRow {
    TStep Step;
    POINT Point;  // client coordinates of the target window
    TDragKeyState Keys;
    const char* Handler;  // what the recorder writes for this step
};

// Enter with Shift held, two moves, the drop with Ctrl: the files arrive with
// the drop's point and keys.
inline const std::vector<TRow>& DropTable() {
    static const std::vector<TRow> table = {
        {TStep::Enter, {10, 12}, DragKeyLeft | DragKeyShift, "enter 10,12 keys 5"},
        {TStep::Over, {20, 25}, DragKeyLeft, "over 20,25 keys 1"},
        {TStep::Over, {30, 40}, DragKeyLeft | DragKeyCtrl, "over 30,40 keys 9"},
        {TStep::Drop, {30, 40}, DragKeyLeft | DragKeyCtrl, "query 30,40 keys 9|dropped 30,40 keys 9 files 2"},
    };
    return table;
}

// The second name has spaces and non-Latin letters; both lie on drive E.
inline std::vector<std::string> DroppedNames() {
    return {"Photos\\one.jpg", "Photos\\Ферма и \xE6\x9D\xB1\xE4\xBA\xAC 2.jpg"};
}

class TRecorder {
public:
    explicit TRecorder(TDragDropFilesEx& files) : m_Files(files) {
        files.OnDragEnter = [this](TDragKeyState keys, POINT p, TDropEffects&, bool& accept) {
            Add("enter", p, keys);
            accept = Accept;
        };
        files.OnDragOver = [this](TDragKeyState keys, POINT p, TDropEffects&) { Add("over", p, keys); };
        files.OnDragLeave = [this] { Lines.push_back("leave"); };
        files.OnDropTargetQuery = [this](TDragKeyState keys, POINT p) { Add("query", p, keys); };
        files.OnFilesDropped = [this](TDragKeyState keys, POINT p) {
            Add("dropped", p, keys);
            Lines.back() += " files " + std::to_string(m_Files.Files().size());
            Dropped = m_Files.Files();
            m_Files.Files().clear();
        };
    }
    // The lines joined by '|'.
    std::string Joined() const {
        std::string out;
        for (const auto& line : Lines) out += (out.empty() ? "" : "|") + line;
        return out;
    }

    bool Accept = true;
    std::vector<std::string> Lines;
    std::vector<std::string> Dropped;

private:
    void Add(const char* what, POINT p, TDragKeyState keys) {
        Lines.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " keys " +
                        std::to_string(keys));
    }
    TDragDropFilesEx& m_Files;
};

// The handler lines the table expects, joined by '|'.
inline std::string ExpectedHandlers() {
    std::string out;
    for (const auto& row : DropTable()) out += (out.empty() ? "" : "|") + std::string(row.Handler);
    return out;
}

}  // namespace DropScript
