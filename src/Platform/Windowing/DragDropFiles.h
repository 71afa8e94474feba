#pragma once
// File drag-and-drop and file-list clipboard with other programs. A
// TDragDropFilesEx holds a file list (suite paths), is registered on one
// window as a drop target, runs an outgoing drag of its list modally
// (Execute) and copies its list to or reads a list from the clipboard. The
// backend's TFileTransfer does the desktop's part; the component applies the
// effect rules and calls the handlers, so both backends behave alike.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

// Effects as a bit set.
using TDropEffects = uint32_t;
constexpr TDropEffects DropEffectNone = 0;
constexpr TDropEffects DropEffectCopy = 1;
constexpr TDropEffects DropEffectMove = 2;
constexpr TDropEffects DropEffectLink = 4;

// Buttons and modifier keys during a drag, as a bit set.
using TDragKeyState = uint32_t;
constexpr TDragKeyState DragKeyLeft = 0x01;
constexpr TDragKeyState DragKeyRight = 0x02;
constexpr TDragKeyState DragKeyShift = 0x04;
constexpr TDragKeyState DragKeyCtrl = 0x08;
constexpr TDragKeyState DragKeyMiddle = 0x10;

// How long the suite waits for another program at one step of a drop, a drag
// or a paste before it gives up with nothing.
constexpr int PeerTimeoutMs = 3000;

// Execute's answer; the values are those callers compare with.
enum class TDragResult : int { NoDrag = 0, NotDropped = 1, Copy = 2, Move = 3, Link = 4 };

// What the continue query tells a running drag to do.
enum class TDragContinue { Continue, Drop, Cancel };

// Whether drags started by this process may drop on its own windows.
enum class TOwnDrags { Refused, Accepted };

// The effect a target answers for what a source offers, given the effects the
// handler asked for: Link when both want it, else Copy when the handler wants
// any effect and the source offers any; never Move, because a move lets the
// other program delete files the suite only refers to.
TDropEffects ChooseTargetEffect(TDropEffects offered, TDropEffects wanted);

class TDragDropFilesEx;

// A backend's side of file transfer. Every wait on another program is bounded:
// a silent or hostile peer ends a drop, drag or paste with nothing.
class TFileTransfer {
public:
    virtual ~TFileTransfer() = default;
    // Makes window a drop target that reports to files (null: no longer).
    virtual void Register(TWindow& window, TDragDropFilesEx* files) = 0;
    // Runs a drag of files' list until it ends (modal).
    virtual TDragResult RunDrag(TDragDropFilesEx& files) = 0;
    // The clipboard: the list is offered as a copy.
    virtual bool SetClipboardFiles(const std::vector<std::string>& paths) = 0;
    virtual bool GetClipboardFiles(std::vector<std::string>& paths) = 0;
};

class TDragDropFilesEx {
public:
    // transfer: the backend's service (null: Backend()'s, which may be none).
    explicit TDragDropFilesEx(TFileTransfer* transfer = nullptr);
    ~TDragDropFilesEx();
    TDragDropFilesEx(const TDragDropFilesEx&) = delete;
    TDragDropFilesEx& operator=(const TDragDropFilesEx&) = delete;

    std::vector<std::string>& Files() { return m_Files; }
    const std::vector<std::string>& Files() const { return m_Files; }

    TDropEffects SourceEffects() const { return m_SourceEffects; }
    void SetSourceEffects(TDropEffects effects) { m_SourceEffects = effects; }
    TDropEffects TargetEffects() const { return m_TargetEffects; }
    void SetTargetEffects(TDropEffects effects) { m_TargetEffects = effects; }
    TOwnDrags OwnDrags() const { return m_OwnDrags; }
    void SetOwnDrags(TOwnDrags own) { m_OwnDrags = own; }

    // The window that takes drops; call once its handle exists (null
    // unregisters). The window must outlive the registration.
    void SetDragDropControl(TWindow* window);
    TWindow* DragDropControl() const { return m_Control; }

    // Drags the file list out; modal. None when there is nothing to drag or
    // no desktop to drag on.
    TDragResult Execute();
    bool DragRunning() const { return m_DragRunning; }

    // Puts the file list on the clipboard as a copy (files no longer there
    // are left out); false when nothing could be put there.
    bool CopyToClipboard();
    // Replaces the file list by the clipboard's; false when it holds none.
    bool ReadFromClipboard();

    // ---- handlers (points are client coordinates of the control) ----
    // Effect comes in as the target effects; Accept as true.
    std::function<void(TDragKeyState keys, POINT point, TDropEffects& effect, bool& accept)> OnDragEnter;
    std::function<void(TDragKeyState keys, POINT point, TDropEffects& effect)> OnDragOver;
    std::function<void()> OnDragLeave;
    // Asked at every step of an outgoing drag; Result comes in as the
    // default (Cancel after Escape, Drop once the button is up).
    std::function<void(bool escapePressed, TDragKeyState keys, TDragContinue& result)> OnQueryContinueDrag;
    std::function<void(TDropEffects effect)> OnGiveFeedback;
    // Asked before a drop is handed over.
    std::function<void(TDragKeyState keys, POINT point)> OnDropTargetQuery;
    // Files() holds the dropped list.
    std::function<void(TDragKeyState keys, POINT point)> OnFilesDropped;

    // ---- for the backends ----
    // The effect answered (None refuses); ownDrag: the drag is this process's.
    TDropEffects TargetEnter(TDragKeyState keys, POINT point, TDropEffects offered, bool ownDrag);
    TDropEffects TargetOver(TDragKeyState keys, POINT point, TDropEffects offered);
    void TargetLeave();
    // The effect the drop was taken with; None when refused.
    TDropEffects TargetDrop(std::vector<std::string> paths, TDragKeyState keys, POINT point);
    TDragContinue SourceContinue(bool escapePressed, TDragKeyState keys);
    void SourceFeedback(TDropEffects effect);

private:
    TFileTransfer* Transfer() const;

    TFileTransfer* m_Transfer;
    TWindow* m_Control = nullptr;
    TFileTransfer* m_Registered = nullptr;
    std::vector<std::string> m_Files;
    TDropEffects m_SourceEffects = DropEffectCopy | DropEffectMove | DropEffectLink;
    TDropEffects m_TargetEffects = DropEffectLink;
    TOwnDrags m_OwnDrags = TOwnDrags::Accepted;
    bool m_DragRunning = false;
    bool m_Entered = false;
    TDropEffects m_TargetEffect = DropEffectNone;
};

}  // namespace Platform::Windowing
