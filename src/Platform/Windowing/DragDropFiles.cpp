#include "Platform/Windowing/DragDropFiles.h"

#include <sys/stat.h>

#include <utility>

#include "Platform/System/DriveTable.h"

namespace Platform::Windowing {

TDropEffects ChooseTargetEffect(TDropEffects offered, TDropEffects wanted) {
    if (wanted == DropEffectNone || offered == DropEffectNone)
        return DropEffectNone;
    if ((wanted & DropEffectLink) && (offered & DropEffectLink))
        return DropEffectLink;
    return DropEffectCopy;
}

TDragDropFilesEx::TDragDropFilesEx(TFileTransfer* transfer) : m_Transfer(transfer) {}

TDragDropFilesEx::~TDragDropFilesEx() {
    SetDragDropControl(nullptr);
}

TFileTransfer* TDragDropFilesEx::Transfer() const {
    if (m_Transfer)
        return m_Transfer;
    return Backend().FileTransfer();
}

void TDragDropFilesEx::SetDragDropControl(TWindow* window) {
    if (window == m_Control)
        return;
    // Unregistered where it was registered, even if the backend changed since.
    if (m_Control && m_Registered)
        m_Registered->Register(*m_Control, nullptr);
    m_Registered = nullptr;
    m_Control = window;
    TFileTransfer* transfer = Transfer();
    if (m_Control && transfer) {
        transfer->Register(*m_Control, this);
        m_Registered = transfer;
    }
}

TDragResult TDragDropFilesEx::Execute() {
    TFileTransfer* transfer = Transfer();
    if (m_Files.empty() || !transfer || m_DragRunning || m_SourceEffects == DropEffectNone)
        return TDragResult::NoDrag;
    m_DragRunning = true;
    TDragResult result = transfer->RunDrag(*this);
    m_DragRunning = false;
    return result;
}

bool TDragDropFilesEx::CopyToClipboard() {
    TFileTransfer* transfer = Transfer();
    if (!transfer)
        return false;
    std::vector<std::string> existing;
    for (const auto& path : m_Files) {
        std::string native;
        struct stat st {};
        if (ToNativePath(path, native) && ::stat(native.c_str(), &st) == 0)
            existing.push_back(path);
    }
    if (existing.empty())
        return false;
    return transfer->SetClipboardFiles(existing);
}

bool TDragDropFilesEx::ReadFromClipboard() {
    TFileTransfer* transfer = Transfer();
    std::vector<std::string> paths;
    if (!transfer || !transfer->GetClipboardFiles(paths) || paths.empty())
        return false;
    m_Files = std::move(paths);
    return true;
}

TDropEffects TDragDropFilesEx::TargetEnter(TDragKeyState keys, POINT point, TDropEffects offered,
                                           bool ownDrag) {
    m_Entered = true;
    m_TargetEffect = DropEffectNone;
    if (ownDrag && m_OwnDrags == TOwnDrags::Refused)
        return DropEffectNone;
    TDropEffects effect = m_TargetEffects;
    bool accept = true;
    if (OnDragEnter)
        OnDragEnter(keys, point, effect, accept);
    if (accept)
        m_TargetEffect = ChooseTargetEffect(offered, effect);
    return m_TargetEffect;
}

TDropEffects TDragDropFilesEx::TargetOver(TDragKeyState keys, POINT point, TDropEffects offered) {
    if (!m_Entered || m_TargetEffect == DropEffectNone)
        return DropEffectNone;
    TDropEffects effect = m_TargetEffects;
    if (OnDragOver)
        OnDragOver(keys, point, effect);
    m_TargetEffect = ChooseTargetEffect(offered, effect);
    return m_TargetEffect;
}

void TDragDropFilesEx::TargetLeave() {
    if (!m_Entered)
        return;
    m_Entered = false;
    m_TargetEffect = DropEffectNone;
    if (OnDragLeave)
        OnDragLeave();
}

TDropEffects TDragDropFilesEx::TargetDrop(std::vector<std::string> paths, TDragKeyState keys, POINT point) {
    bool entered = m_Entered;
    TDropEffects effect = entered ? m_TargetEffect : DropEffectNone;
    m_Entered = false;
    m_TargetEffect = DropEffectNone;
    if (effect == DropEffectNone || paths.empty()) {
        // A refused or empty drop ends the drag as a leave does.
        if (entered && OnDragLeave)
            OnDragLeave();
        return DropEffectNone;
    }
    if (OnDropTargetQuery)
        OnDropTargetQuery(keys, point);
    m_Files = std::move(paths);
    if (OnFilesDropped)
        OnFilesDropped(keys, point);
    return effect;
}

TDragContinue TDragDropFilesEx::SourceContinue(bool escapePressed, TDragKeyState keys) {
    TDragContinue result = escapePressed                           ? TDragContinue::Cancel
                           : (keys & (DragKeyLeft | DragKeyRight)) ? TDragContinue::Continue
                                                                   : TDragContinue::Drop;
    if (OnQueryContinueDrag)
        OnQueryContinueDrag(escapePressed, keys, result);
    return result;
}

void TDragDropFilesEx::SourceFeedback(TDropEffects effect) {
    if (OnGiveFeedback)
        OnGiveFeedback(effect);
}

}  // namespace Platform::Windowing
