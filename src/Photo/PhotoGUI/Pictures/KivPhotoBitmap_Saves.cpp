// The pending-save list and the rotation write-back through a player's tagger.
#include <string_view>
#include <utility>
#include <vector>

#include "Photo/PhotoGUI/Pictures/KivPhotoBitmap.h"
#include "Photo/PhotoGUI/Transcode/KivTranscoder.h"
#include "Platform/Text/TextUtils.h"

using namespace Platform::Imaging;

namespace {

// Owned entries in the order their writes started; main thread only.
std::vector<TSavedPhotoPlayer>& PendingSaves() {
    static std::vector<TSavedPhotoPlayer> list;
    return list;
}

TFileSavedHook& FileSavedHook() {
    static TFileSavedHook hook;
    return hook;
}

bool StartsWithFolder(std::string_view path, std::string_view folder) {
    return path.size() >= folder.size() && SameText(path.substr(0, folder.size()), folder);
}

// The folder prefix path starts with (any case), "" for none.
std::string_view PhotoFolderOf(std::string_view path) {
    for (std::string_view folder :
         {std::string_view(TranscodeSourceFolder), std::string_view(TranscodeCacheFolder)})
        if (StartsWithFolder(path, folder))
            return folder;
    return {};
}

}  // namespace

bool SamePhotoPath(const std::string& a, const std::string& b) {
    const std::string_view folder = PhotoFolderOf(a);
    if (folder.empty() || PhotoFolderOf(b) != folder)
        return a == b;
    return std::string_view(a).substr(folder.size()) == std::string_view(b).substr(folder.size());
}

bool IsTranscodedImagePath(const std::string& path) {
    return StartsWithFolder(path, TranscodeCacheFolder);
}

std::string PhotoFileExt(const std::string& path) {
    const size_t dot = path.find_last_of('.');
    const size_t part = path.find_last_of("\\/:");
    if (dot == std::string::npos || (part != std::string::npos && part > dot))
        return std::string();
    return path.substr(dot);
}

int32_t FindPendingSave(const std::string& fileName) {
    const auto& list = PendingSaves();
    for (size_t i = 0; i < list.size(); ++i)
        if (SamePhotoPath(list[i].FileName, fileName))
            return int32_t(i);
    return -1;
}

void MarkPendingSave(const std::string& fileName) {
    if (FindPendingSave(fileName) < 0)
        PendingSaves().push_back({fileName, nullptr});
}

void SetPendingSaveTagger(const std::string& fileName, std::shared_ptr<IKivPhototagger2> tagger) {
    const int32_t index = FindPendingSave(fileName);
    if (index < 0)
        AppendPendingSave(fileName, std::move(tagger));
    else
        PendingSaves()[size_t(index)].Tagger = std::move(tagger);
}

void AppendPendingSave(const std::string& fileName, std::shared_ptr<IKivPhototagger2> tagger) {
    PendingSaves().push_back({fileName, std::move(tagger)});
}

bool RemovePendingSave(const std::string& fileName) {
    const int32_t index = FindPendingSave(fileName);
    if (index < 0)
        return false;
    // Moved out first: the tagger's end may deliver a report of its own,
    // which comes back here while the list must already be consistent.
    TSavedPhotoPlayer entry = std::move(PendingSaves()[size_t(index)]);
    PendingSaves().erase(PendingSaves().begin() + index);
    return true;
}

size_t PendingSaveCount() {
    return PendingSaves().size();
}

bool PendingSaveHasTagger(int32_t index) {
    return index >= 0 && size_t(index) < PendingSaves().size() && PendingSaves()[size_t(index)].Tagger;
}

void ClearPendingSaves() {
    std::vector<TSavedPhotoPlayer> entries = std::move(PendingSaves());
    PendingSaves().clear();
}

bool SaveRotationOfPlayer(IKivPhotoplayer& player,
                          const std::shared_ptr<IKivPhototagger2Callback>& callback) {
    std::shared_ptr<IKivPhototagger2> tagger = player.GetTagger();
    if (!tagger)
        return false;
    tagger->SetCallback(callback);
    int32_t rotation = 0;
    std::string fileName;
    if (player.GetRotation(rotation) != PhotoOk || player.GetFileName(fileName) != PhotoOk)
        return false;
    if (tagger->SetOrientation(rotation) != PhotoOk)
        return false;
    // The report comes through the loop, after this listing.
    if (tagger->Save() != PhotoOk)
        return false;
    SetPendingSaveTagger(fileName, std::move(tagger));
    return true;
}

void SavePendingPlayer(IKivPhotoplayer* player) {
    if (player)
        SaveRotationOfPlayer(*player, DefaultTaggerCallback());
}

TFileSavedHook SetFileSavedHook(TFileSavedHook hook) {
    return std::exchange(FileSavedHook(), std::move(hook));
}

void SaveProgressDefault(int32_t code, const std::string& fileName) {
    if (code == SaveProgressDone && !IsTranscodedImagePath(fileName) && FileSavedHook())
        FileSavedHook()(fileName);
    RemovePendingSave(fileName);
}
