#include "Browser/ListView/MusicImage.h"

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewDrag.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivUtils.h"

namespace W = Platform::Windowing;

namespace {

// The platform's drag cursor, shown while a foreign drag leaves the window.
constexpr int16_t PlatformDragCursor = -12;

TShiftState ShiftOfKeys(W::TDragKeyState keys) {
    TShiftState shift = 0;
    if (keys & W::DragKeyLeft)
        shift |= ssLeft;
    if (keys & W::DragKeyRight)
        shift |= ssRight;
    if (keys & W::DragKeyMiddle)
        shift |= ssMiddle;
    if (keys & W::DragKeyShift)
        shift |= ssShift;
    if (keys & W::DragKeyCtrl)
        shift |= ssCtrl;
    return shift;
}

}  // namespace

TMusicImage::TMusicImage(TComponent* owner, TKivObjects* objects) : TKivImage(owner, objects) {
    m_DragDropFiles.SetSourceEffects(W::DropEffectCopy | W::DropEffectMove | W::DropEffectLink);
    m_DragDropFiles.SetTargetEffects(W::DropEffectLink);
    m_DragDropFiles.SetOwnDrags(W::TOwnDrags::Accepted);
    BindHandlers();
    m_DragDropFiles.SetDragDropControl(Window());
}

TMusicImage::~TMusicImage() {
    m_DragDropFiles.SetDragDropControl(nullptr);
    RemoveCallbacks(static_cast<const void*>(this));
}

void TMusicImage::BindHandlers() {
    m_DragDropFiles.OnQueryContinueDrag = [this](bool escapePressed, W::TDragKeyState,
                                                 W::TDragContinue& result) {
        // The pointer came back over the window: the list drag goes on inside.
        if (!m_OleDragPending)
            result = W::TDragContinue::Cancel;
        m_EscapePressed = escapePressed;
    };
    m_DragDropFiles.OnGiveFeedback = [](W::TDropEffects) {};
    m_DragDropFiles.OnDragEnter = [this](W::TDragKeyState, W::POINT, W::TDropEffects& effect, bool& accept) {
        effect = W::DropEffectLink;
        if (m_DragDropFiles.DragRunning()) {
            SetOleDragPending(false);
            accept = false;
        } else {
            accept = false;
            if (OnQueryAcceptDrop)
                OnQueryAcceptDrop(this, accept);
        }
        m_DropAccepted = accept;
    };
    m_DragDropFiles.OnDragLeave = [this] {
        if (!m_DragDropFiles.DragRunning()) {
            if (OnOleDragLeave)
                OnOleDragLeave(this);
            m_DropAccepted = false;
        }
        SetWindowCursor(PlatformDragCursor);
    };
    m_DragDropFiles.OnDragOver = [this](W::TDragKeyState, W::POINT, W::TDropEffects& effect) {
        DoOleDragOver(effect);
    };
    m_DragDropFiles.OnDropTargetQuery = [](W::TDragKeyState, W::POINT) {};
    m_DragDropFiles.OnFilesDropped = [this](W::TDragKeyState keys, W::POINT point) {
        DoFilesDropped(keys, point);
    };
}

void TMusicImage::DoOleDragOver(W::TDropEffects& effect) {
    effect = W::DropEffectLink;
    if (m_DragDropFiles.DragRunning())
        SetOleDragPending(false);
}

void TMusicImage::DoFilesDropped(W::TDragKeyState keys, W::POINT point) {
    const std::vector<std::string> files = m_DragDropFiles.Files();
    m_DragDropFiles.Files().clear();
    m_DropAccepted = false;
    const TShiftState shift = ShiftOfKeys(keys);
    TKivBitmap* node = nullptr;
    int32_t ox = 0, oy = 0;
    if (GetBitmap() && !GetBitmap()->FindNodeAt(point.x, point.y, ox, oy, node))
        node = nullptr;
    if (auto* row = dynamic_cast<TMusicListViewItem*>(node)) {
        // A row of a list that takes no files ignores the drop.
        TMusicListView* list = row->ListView();
        if (list && list->OnFilesDropped)
            list->OnFilesDropped(list, shift, row, files);
        return;
    }
    if (OnImageFilesDropped)
        OnImageFilesDropped(this, shift, files);
}

void TMusicImage::SetOleDragPending(bool value) {
    if (value == m_OleDragPending)
        return;
    m_OleDragPending = value;
    if (value && !m_OleDragStarting)
        PostCallback(static_cast<const void*>(this),
                     TKivCallbackMethod::Bind(this, &TMusicImage::StartOleDrag));
}

void TMusicImage::StartOleDrag() {
    if (m_OleDragStarting)
        return;
    m_EscapePressed = false;
    m_OleDragStarting = GetDragSource() != nullptr && m_OleDragPending;
    if (!m_OleDragStarting)
        return;
    bool allow = false;
    if (OnQueryOleDrag)
        OnQueryOleDrag(this, allow);
    if (allow) {
        if (auto* ghost = dynamic_cast<TMusicListViewDrag*>(GetDragSource())) {
            ghost->HandOverFilesToOle();
            ghost->UnmarkOnEnd = true;
        }
        SetCaptured(nullptr);
        const W::TDragResult result = m_DragDropFiles.Execute();
        if (OnOleDragDone)
            OnOleDragDone(this, static_cast<int>(result) < static_cast<int>(W::TDragResult::Copy),
                          m_EscapePressed);
    }
    m_OleDragStarting = false;
    m_OleDragPending = false;
}

bool TMusicImage::IsDragActive() const {
    return GetDragSource() != nullptr || m_OleDragPending || m_DropAccepted;
}

bool TMusicImage::CopyFilesToClipboard(const std::vector<std::string>& files) {
    m_DragDropFiles.Files().clear();
    for (const std::string& file : files)
        if (KivFileExists(file))
            m_DragDropFiles.Files().push_back(file);
    return m_DragDropFiles.CopyToClipboard();
}

void TMusicImage::GetClipboardFiles(std::vector<std::string>& files) {
    files.clear();
    if (m_DragDropFiles.ReadFromClipboard())
        files = m_DragDropFiles.Files();
}
