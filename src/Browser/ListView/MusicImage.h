#pragma once
// Unit MusicImage: TMusicImage, the host window control of a browser's widget
// tree. Beside what every TKivImage does it carries list drags out of the
// window as files (a ghost leaving the tree asks for a platform file drag,
// which runs from the callback queue), takes files dragged in from other
// programs (onto a list row or onto the window) and copies file lists to and
// from the clipboard.
//
// Dropped and pasted names are only forwarded to the handlers, never opened
// or run here.
//
// Ownership: the image owns its drag-and-drop component.
// Thread: main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "Graphics/KivImage.h"
#include "Platform/Windowing/DragDropFiles.h"

class TMusicImage : public TKivImage {
public:
    explicit TMusicImage(TComponent* owner = nullptr, TKivObjects* objects = nullptr);
    ~TMusicImage() override;

    Platform::Windowing::TDragDropFilesEx& DragDropFiles() { return m_DragDropFiles; }
    bool OleDragPending() const { return m_OleDragPending; }
    bool OleDragStarting() const { return m_OleDragStarting; }
    bool DropAccepted() const { return m_DropAccepted; }
    bool EscapePressed() const { return m_EscapePressed; }

    // Becoming true posts StartOleDrag (unless one is starting already).
    void SetOleDragPending(bool value);
    // Runs the platform file drag of the ghost's rows when the window still
    // has a drag source and OnQueryOleDrag allows it; modal.
    void StartOleDrag();
    // A drag source, a pending platform drag or an accepted foreign drag.
    bool IsDragActive() const;
    // Puts the names of existing files among files on the clipboard.
    bool CopyFilesToClipboard(const std::vector<std::string>& files);
    // The clipboard's file list; empty when it holds none.
    void GetClipboardFiles(std::vector<std::string>& files);

    using TFilesEvent =
        TMethod<void(TObject* sender, TShiftState shift, const std::vector<std::string>& files)>;
    using TAllowEvent = TMethod<void(TObject* sender, bool& allow)>;
    using TDragDoneEvent = TMethod<void(TObject* sender, bool notDropped, bool escaped)>;
    TFilesEvent OnImageFilesDropped;
    TAllowEvent OnQueryOleDrag;
    TDragDoneEvent OnOleDragDone;
    TAllowEvent OnQueryAcceptDrop;
    TKivNotifyEvent OnOleDragLeave;

    // The component's handlers (public so the routing can be driven directly).
    void DoOleDragOver(Platform::Windowing::TDropEffects& effect);
    void DoFilesDropped(Platform::Windowing::TDragKeyState keys, Platform::Windowing::POINT point);

private:
    void BindHandlers();

    Platform::Windowing::TDragDropFilesEx m_DragDropFiles;
    bool m_OleDragPending = false;
    bool m_OleDragStarting = false;
    bool m_DropAccepted = false;
    bool m_EscapePressed = false;
};
