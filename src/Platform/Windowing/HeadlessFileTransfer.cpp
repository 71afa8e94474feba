#include "Platform/Windowing/HeadlessFileTransfer.h"

#include <memory>
#include <utility>

#include "Platform/Windowing/Headless.h"

namespace Platform::Windowing {

TFileTransfer* THeadlessBackend::FileTransfer() {
    if (!m_FileTransfer)
        m_FileTransfer = std::make_shared<THeadlessFileTransfer>();
    return m_FileTransfer.get();
}

void THeadlessFileTransfer::Register(TWindow& window, TDragDropFilesEx* files) {
    if (files)
        m_Targets[&window] = files;
    else
        m_Targets.erase(&window);
}

bool THeadlessFileTransfer::IsRegistered(const TWindow& window) const {
    return m_Targets.count(&window) != 0;
}

std::vector<TDropEffects> THeadlessFileTransfer::ForeignDrag(TWindow& window, std::string_view uriList,
                                                             TDropEffects offered,
                                                             const std::vector<TForeignStep>& steps) {
    std::vector<TDropEffects> answers;
    auto found = m_Targets.find(&window);
    for (const auto& step : steps) {
        if (found == m_Targets.end()) {
            answers.push_back(DropEffectNone);
            continue;
        }
        TDragDropFilesEx& files = *found->second;
        switch (step.Step) {
            case TDragStep::Enter:
                answers.push_back(files.TargetEnter(step.Keys, step.Point, offered, false));
                break;
            case TDragStep::Over:
                answers.push_back(files.TargetOver(step.Keys, step.Point, offered));
                break;
            case TDragStep::Leave:
                files.TargetLeave();
                answers.push_back(DropEffectNone);
                break;
            case TDragStep::Drop:
                answers.push_back(files.TargetDrop(ParseFileList(uriList, TFileListFormat::UriList).Paths,
                                                   step.Keys, step.Point));
                break;
        }
    }
    return answers;
}

void THeadlessFileTransfer::SetOutgoingScript(std::vector<TSourceStep> steps, TDropEffects targetTakes) {
    m_SourceSteps = std::move(steps);
    m_TargetTakes = targetTakes;
}

TDragResult THeadlessFileTransfer::RunDrag(TDragDropFilesEx& files) {
    m_Outgoing.push_back(
        {files.Files(), FormatFileList(files.Files(), TFileListFormat::UriList), files.SourceEffects()});
    TDropEffects taken = m_TargetTakes & files.SourceEffects();
    for (const auto& step : m_SourceSteps) {
        TDragContinue next = files.SourceContinue(step.EscapePressed, step.Keys);
        if (next == TDragContinue::Cancel)
            return TDragResult::NotDropped;
        if (next == TDragContinue::Drop)
            break;
        files.SourceFeedback(taken);
    }
    if (taken & DropEffectLink)
        return TDragResult::Link;
    if (taken & DropEffectCopy)
        return TDragResult::Copy;
    if (taken & DropEffectMove)
        return TDragResult::Move;
    return TDragResult::NotDropped;
}

bool THeadlessFileTransfer::SetClipboardFiles(const std::vector<std::string>& paths) {
    m_Clipboard.clear();
    m_Clipboard[TFileListFormat::UriList] = FormatFileList(paths, TFileListFormat::UriList);
    m_Clipboard[TFileListFormat::CopiedFiles] = FormatFileList(paths, TFileListFormat::CopiedFiles);
    return true;
}

bool THeadlessFileTransfer::GetClipboardFiles(std::vector<std::string>& paths) {
    // The copied-files form first, as the X11 reader asks for it first.
    for (auto format : {TFileListFormat::CopiedFiles, TFileListFormat::UriList}) {
        auto found = m_Clipboard.find(format);
        if (found == m_Clipboard.end())
            continue;
        paths = ParseFileList(found->second, format).Paths;
        return !paths.empty();
    }
    return false;
}

void THeadlessFileTransfer::SetClipboardText(TFileListFormat format, std::string text) {
    m_Clipboard[format] = std::move(text);
}

std::string THeadlessFileTransfer::ClipboardText(TFileListFormat format) const {
    auto found = m_Clipboard.find(format);
    return found == m_Clipboard.end() ? std::string() : found->second;
}

}  // namespace Platform::Windowing
