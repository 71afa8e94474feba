// TPhotoVideoPlayer, continued: the last shown item and the last shown item of
// each colour list, playing an entry, and the paths and tags of entries.

#include <charconv>
#include <exception>

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/MusicStringList.h"
#include "MediaLibrary/PhotoVideoUtils.h"
#include "Photo/PhotoGUI/Model/PhotoPlayer.h"

namespace {

constexpr const char* ColorItemKeys[4] = {"CP_RED", "CP_GREEN", "CP_YELLOW", "CP_BLUE"};
constexpr int32_t FavoriteView = 7;
// The lines of the last shown item that the model reads and writes.
constexpr int LastPlayedLines = 5;

// The whole text as a decimal 32-bit number. The files come from disk and may
// be damaged: a refusal here clears the item instead of raising.
bool ReadDecimal(const std::string& text, int32_t& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    const std::from_chars_result result = std::from_chars(first, last, value);
    return !text.empty() && result.ec == std::errc() && result.ptr == last;
}

bool IsColour(uint8_t colour) {
    return colour >= 1 && colour <= 4;
}

}  // namespace

// ---------------------------------------------------------------- the last shown item

void TPhotoVideoPlayer::LoadLastPlayed(TDbId& dbId) {
    dbId.Clear();
    const std::string fileName = DataFile(LastPlayedFileName);
    if (!KivFileExists(fileName))
        return;
    TMusicStringList lines;
    try {
        lines.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("LoadLastPlayed: ") + e.what());
        return;
    }
    if (lines.Count() < LastPlayedLines)
        return;
    int32_t viewId = 0, groupId = 0, fileId = 0, number = 0;
    if (!ReadDecimal(lines[0], viewId) || !ReadDecimal(lines[1], groupId) || !ReadDecimal(lines[2], fileId) ||
        !ReadDecimal(lines[4], number)) {
        DWriteLn(this, "LoadLastPlayed: malformed number");
        return;
    }
    dbId.Make(viewId, groupId, fileId, 0);
    dbId.SetName(lines[3]);
    dbId.Number = number;
    if (OnLastPlayedLoaded)
        OnLastPlayedLoaded(this, lines);
}

void TPhotoVideoPlayer::SaveLastPlayed(const TDbId& dbId) {
    TMusicStringList lines;
    if (dbId.IsFile()) {
        lines.Add(std::to_string(dbId.ViewId));
        lines.Add(std::to_string(dbId.GroupId));
        lines.Add(std::to_string(dbId.FileId));
        lines.Add(dbId.Name());
        lines.Add(std::to_string(dbId.Number));
        if (OnLastPlayedSaving)
            OnLastPlayedSaving(this, lines);
    }
    try {
        lines.SaveToFile(DataFile(LastPlayedFileName));
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("SaveLastPlayed: ") + e.what());
    }
}

void TPhotoVideoPlayer::GetLastPlayedColorItem(uint8_t colour, TDbId& dbId) {
    dbId.Clear();
    const std::string fileName = DataFile(LastPlayedColorItemFileName);
    if (!IsColour(colour) || !KivFileExists(fileName))
        return;
    TMusicStringList lines;
    try {
        lines.LoadFromFile(fileName);
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("GetLastPlayedColorItem: ") + e.what());
        return;
    }
    const int index = lines.IndexOfName(ColorItemKeys[colour - 1]);
    int32_t fileId = 0;
    if (index < 0 || !ReadDecimal(lines.ValueFromIndex(index), fileId))
        return;
    dbId.Make(FavoriteView, colour, fileId, 0);
}

void TPhotoVideoPlayer::SetLastPlayedColorItem(uint8_t colour, const TDbId& dbId) {
    if (!IsColour(colour) || dbId.FileId < 1)
        return;
    const std::string fileName = DataFile(LastPlayedColorItemFileName);
    TMusicStringList lines;
    if (KivFileExists(fileName)) {
        try {
            lines.LoadFromFile(fileName);
        } catch (const std::exception& e) {
            // A damaged file holds nothing worth keeping: it is written anew.
            DWriteLn(this, std::string("SetLastPlayedColorItem: ") + e.what());
        }
    }
    lines.SetValue(ColorItemKeys[colour - 1], std::to_string(dbId.FileId));
    try {
        lines.SaveToFile(fileName);
    } catch (const std::exception& e) {
        DWriteLn(this, std::string("SetLastPlayedColorItem: ") + e.what());
    }
}

// ---------------------------------------------------------------- entries

bool TPhotoVideoPlayer::PlayEntry(const TDbId& dbId, TReuse reuse) {
    CurrentEntry = dbId;
    m_CurrentTag = TMusicFileItem();
    if (m_PhotoDatabase && OpenDatabase())
        m_PhotoDatabase->GetFileItem(dbId, m_CurrentTag);
    const bool valid = IsEntryValid(dbId);
    if (valid && OnCurrentItemChanged)
        OnCurrentItemChanged(this, reuse == TReuse::No);
    return valid;
}

bool TPhotoVideoPlayer::IsVideoEntry(const TDbId& dbId) {
    if (!IsEntryValid(dbId) || !m_PhotoDatabase || !OpenDatabase())
        return false;
    std::string path;
    m_PhotoDatabase->GetFilePath(dbId, path);
    return IsVideoFile(path);
}

void TPhotoVideoPlayer::GetFilePaths(const TDbId& dbId, std::vector<std::string>& paths) {
    paths.clear();
    if (!m_PhotoDatabase || !OpenDatabase())
        return;
    std::string path;
    if (dbId.IsFile()) {
        m_PhotoDatabase->GetFilePath(dbId, path);
        if (!path.empty())
            paths.push_back(path);
    } else if (dbId.IsGroup()) {
        TDbIdList children;
        m_PhotoDatabase->GetChildren(dbId, children);
        for (int i = 0; i < children.Count(); ++i) {
            path.clear();
            m_PhotoDatabase->GetFilePath(children[i], path);
            if (!path.empty())
                paths.push_back(path);
        }
    }
}

void TPhotoVideoPlayer::GetEntryTagInfo(const TDbId& dbId, TMusicFileItem& tag) {
    tag = TMusicFileItem();
    if (!dbId.IsFile())
        return;
    if (TDbId::SameIds(dbId, CurrentEntry))
        tag = m_CurrentTag;
    else if (m_PhotoDatabase && OpenDatabase())
        m_PhotoDatabase->GetFileItem(dbId, tag);
}

PKivThumbnail TPhotoVideoPlayer::FindEntryThumbnail(const TDbId& dbId, bool& isVideo) {
    isVideo = false;
    std::string path;
    if (m_PhotoDatabase && OpenDatabase())
        m_PhotoDatabase->GetFilePath(dbId, path);
    if (path.empty())
        return nullptr;
    isVideo = IsVideoFile(path);
    IThumbnailContainer* container = ThumbnailContainer();
    return container ? container->GetThumbnail(path) : nullptr;
}
