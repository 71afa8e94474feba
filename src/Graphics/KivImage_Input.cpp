// TKivImage's input: mouse and key routing, hooks and mouse tracking (the
// rest of the unit is in KivImage.cpp).

#include <algorithm>

#include "Graphics/KivBitmapGlobals.h"
#include "Graphics/KivImage.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/System/Clock.h"

namespace W = Platform::Windowing;

namespace {

constexpr uint32_t TME_LEAVE = 0x00000002;
constexpr uint32_t TME_CANCEL = 0x80000000;
constexpr uint32_t HOVER_DEFAULT = 0xFFFFFFFF;
constexpr int64_t MouseLeavePollMs = 1000;

TShiftState ShiftOf(uint32_t bits) {
    return static_cast<TShiftState>(bits & 0x7F);
}

}  // namespace

// ---- hooks ----

void TKivImage::AddHook(TKivCustomHook* hook) {
    if (hook && std::find(m_Hooks.begin(), m_Hooks.end(), hook) == m_Hooks.end())
        m_Hooks.push_back(hook);
}

void TKivImage::RemoveHook(TKivCustomHook* hook) {
    auto it = std::find(m_Hooks.begin(), m_Hooks.end(), hook);
    if (it == m_Hooks.end())
        return;
    if (m_HookIterations > 0) {
        *it = nullptr;
        m_HooksPackPending = true;
    } else {
        m_Hooks.erase(it);
    }
}

void TKivImage::EndHookIteration() {
    if (--m_HookIterations == 0 && m_HooksPackPending) {
        m_HooksPackPending = false;
        std::erase(m_Hooks, nullptr);
    }
}

bool TKivImage::OfferToHooks(TMouseKind kind, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                             int32_t wheelDelta) {
    bool handled = false;
    BeginHookIteration();
    try {
        for (size_t i = 0; i < m_Hooks.size() && !handled; ++i) {
            auto* hook = dynamic_cast<TKivMouseHook*>(m_Hooks[i]);
            if (!hook)
                continue;
            switch (kind) {
                case TMouseKind::Move:
                    if (hook->OnMouseMove)
                        hook->OnMouseMove(hook, nullptr, shift, x, y, handled);
                    break;
                case TMouseKind::Down:
                    if (hook->OnMouseDown)
                        hook->OnMouseDown(hook, nullptr, button, shift, x, y, handled);
                    break;
                case TMouseKind::Up:
                    if (hook->OnMouseUp)
                        hook->OnMouseUp(hook, nullptr, button, shift, x, y, handled);
                    break;
                case TMouseKind::Wheel:
                    if (hook->OnMouseWheel)
                        hook->OnMouseWheel(hook, nullptr, shift, wheelDelta, x, y, handled);
                    if (!handled && wheelDelta < 0 && hook->OnMouseWheelDown)
                        hook->OnMouseWheelDown(hook, nullptr, shift, x, y, handled);
                    if (!handled && wheelDelta > 0 && hook->OnMouseWheelUp)
                        hook->OnMouseWheelUp(hook, nullptr, shift, x, y, handled);
                    break;
            }
        }
    } catch (...) {
        EndHookIteration();
        throw;
    }
    EndHookIteration();
    return handled;
}

// ---- input ----

TShiftState TKivImage::CurrentShift() const {
    return m_Window ? ShiftOf(m_Window->ShiftState()) : 0;
}

bool TKivImage::AnyButtonDown() const {
    return (CurrentShift() & (ssLeft | ssRight | ssMiddle)) != 0;
}

void TKivImage::NodeWheel(TKivBitmap* node, TShiftState shift, int32_t delta, int32_t x, int32_t y) {
    // Every wheel subscriber of the node hears each notch once: the delta
    // event, then the direction event.
    node->DoMouseWheel(shift, delta, x, y);
    if (delta < 0)
        node->DoMouseWheelDown(shift, x, y);
    else if (delta > 0)
        node->DoMouseWheelUp(shift, x, y);
}

void TKivImage::MouseEvent(TMouseKind kind, TMouseButton button, TShiftState shift, int32_t x, int32_t y,
                           int32_t wheelDelta, bool isDouble) {
    StartMouseTracking();
    m_RecheckMouseInside = false;
    if (OfferToHooks(kind, button, shift, x, y, wheelDelta))
        return;
    if (m_Bitmap && m_Bitmap->Visible()) {
        if (TKivBitmap* node = m_Captured) {
            int32_t ox = 0, oy = 0;
            node->GetOffsetTo(ox, oy, nullptr);
            int32_t lx = x - ox, ly = y - oy;
            switch (kind) {
                case TMouseKind::Move:
                case TMouseKind::Wheel:
                    SetMouseInside(node->PointInImage(lx, ly) ? node : nullptr);
                    if (kind == TMouseKind::Move)
                        node->DoMouseMove(shift, lx, ly);
                    else
                        NodeWheel(node, shift, wheelDelta, lx, ly);
                    break;
                case TMouseKind::Down:
                    node->DoMouseDown(button, shift, lx, ly);
                    if (button == mbLeft && isDouble && m_Captured == node)
                        node->DoDblClick(shift, lx, ly);
                    break;
                case TMouseKind::Up:
                    node->DoMouseUp(button, shift, lx, ly);
                    if (button == mbLeft && m_Captured == node && m_MouseInside == node)
                        node->DoClick(shift, lx, ly);
                    break;
            }
        } else {
            int32_t ox = 0, oy = 0;
            TKivBitmap* hit = nullptr;
            if (!m_Bitmap->FindMouseTargetAt(x, y, ox, oy, hit) || !hit) {
                SetMouseInside(nullptr);
                if (kind == TMouseKind::Down)
                    SetCaptured(nullptr);
            } else {
                int32_t lx = x - ox, ly = y - oy;
                SetMouseInside(hit);
                switch (kind) {
                    case TMouseKind::Move:
                        if (m_MouseInside == hit) {
                            if (TKivBitmap* source = m_DragSource) {
                                hit->DoDragOver(source, shift, lx, ly, m_GrabX, m_GrabY);
                                source->DoDragOver(hit, shift, lx, ly, m_GrabX, m_GrabY);
                            } else {
                                hit->DoMouseMove(shift, lx, ly);
                            }
                        }
                        break;
                    case TMouseKind::Wheel:
                        NodeWheel(hit, shift, wheelDelta, lx, ly);
                        break;
                    case TMouseKind::Down:
                        if (m_MouseInside == hit && !m_DragSource) {
                            SetCaptured(hit);
                            hit->DoMouseDown(button, shift, lx, ly);
                            if (button == mbLeft && isDouble && m_MouseInside == hit)
                                hit->DoDblClick(shift, lx, ly);
                        }
                        break;
                    case TMouseKind::Up:
                        if (m_MouseInside == hit) {
                            if (TKivBitmap* source = m_DragSource) {
                                if (!AnyButtonDown()) {
                                    hit->DoDragDrop(source, button, shift, lx, ly, m_GrabX, m_GrabY);
                                    source->DoDragDrop(hit, button, shift, lx, ly, m_GrabX, m_GrabY);
                                }
                            } else {
                                DWriteLn(Format("%s.MouseUp: Ignored. Mouse is not focused or dragged",
                                                {ClassName()}));
                            }
                        }
                        break;
                }
            }
        }
    }
    if (kind == TMouseKind::Up && !AnyButtonDown()) {
        SetDragSource(nullptr, 0, 0);
        SetCaptured(nullptr);
    }
}

void TKivImage::WindowClick(bool isDouble) {
    BeginHookIteration();
    try {
        for (size_t i = 0; i < m_Hooks.size(); ++i)
            if (auto* hook = dynamic_cast<TKivMouseHook*>(m_Hooks[i])) {
                if (isDouble && hook->OnDblClick)
                    hook->OnDblClick(hook, this);
                if (!isDouble && hook->OnClick)
                    hook->OnClick(hook, this);
            }
    } catch (...) {
        EndHookIteration();
        throw;
    }
    EndHookIteration();
    if (isDouble && OnDblClick)
        OnDblClick(this);
    if (!isDouble && OnClick)
        OnClick(this);
}

void TKivImage::KeyDown(uint16_t& key, TShiftState shift) {
    BeginHookIteration();
    try {
        for (size_t i = 0; i < m_Hooks.size() && key != 0; ++i)
            if (auto* hook = dynamic_cast<TKivKeyHook*>(m_Hooks[i]); hook && hook->OnKeyDown)
                hook->OnKeyDown(hook, m_Focused, key, shift);
    } catch (...) {
        EndHookIteration();
        throw;
    }
    EndHookIteration();
    if (key != 0 && m_Focused)
        m_Focused->DoKeyDown(key, shift);
}

void TKivImage::KeyUp(uint16_t& key, TShiftState shift) {
    BeginHookIteration();
    try {
        for (size_t i = 0; i < m_Hooks.size() && key != 0; ++i)
            if (auto* hook = dynamic_cast<TKivKeyHook*>(m_Hooks[i]); hook && hook->OnKeyUp)
                hook->OnKeyUp(hook, m_Focused, key, shift);
    } catch (...) {
        EndHookIteration();
        throw;
    }
    EndHookIteration();
    if (key != 0 && m_Focused)
        m_Focused->DoKeyUp(key, shift);
}

void TKivImage::KeyPress(char& key) {
    BeginHookIteration();
    try {
        for (size_t i = 0; i < m_Hooks.size() && key != 0; ++i)
            if (auto* hook = dynamic_cast<TKivKeyHook*>(m_Hooks[i]); hook && hook->OnKeyPress)
                hook->OnKeyPress(hook, m_Focused, key);
    } catch (...) {
        EndHookIteration();
        throw;
    }
    EndHookIteration();
    if (key != 0 && m_Focused)
        m_Focused->DoKeyPress(key);
}

bool TKivImage::OfferCharacter(char32_t character) {
    bool handled = false;
    BeginHookIteration();
    try {
        for (size_t i = 0; i < m_Hooks.size() && !handled; ++i)
            if (auto* hook = dynamic_cast<TKivKeyHook*>(m_Hooks[i]); hook && hook->OnCharacter)
                hook->OnCharacter(hook, m_Focused, character, handled);
    } catch (...) {
        EndHookIteration();
        throw;
    }
    EndHookIteration();
    return handled;
}

// ---- mouse tracking ----

void TKivImage::StartMouseTracking() {
    if (m_MouseTracking)
        return;
    m_MouseTracking = true;
    TTrackMouseEventRecord record;
    record.dwFlags = TME_LEAVE;
    record.hwndTrack = Handle();
    record.dwHoverTime = HOVER_DEFAULT;
    if (!KivTrackMouseEvent(&record))
        GetTimer()->Add(nullptr, static_cast<int64_t>(Platform::Clock().Ticks()) + MouseLeavePollMs,
                        TKivTimerEvent::Bind(this, &TKivImage::MouseLeavePoll), 0);
    if (OnMouseInside)
        OnMouseInside(this);
}

void TKivImage::StopMouseTracking() {
    if (m_Timer)
        m_Timer->Remove(TKivTimerEvent::Bind(this, &TKivImage::MouseLeavePoll));
    if (m_MouseTracking) {
        TTrackMouseEventRecord record;
        record.dwFlags = TME_CANCEL | TME_LEAVE;
        record.hwndTrack = Handle();
        KivTrackMouseEvent(&record);
    }
    m_MouseTracking = false;
}

void TKivImage::MouseLeavePoll(TObject*, int64_t, intptr_t) {
    W::TBackend& backend = W::Backend();
    if (backend.WindowFromPoint(backend.GetCursorPos()) == Handle())
        GetTimer()->Add(nullptr, static_cast<int64_t>(Platform::Clock().Ticks()) + MouseLeavePollMs,
                        TKivTimerEvent::Bind(this, &TKivImage::MouseLeavePoll), 0);
    else
        Platform::PostMessage(Handle(), W::WM_MOUSELEAVE, 0, 0);
}

void TKivImage::MouseLeave() {
    m_MouseTracking = false;
    if (m_Timer)
        m_Timer->Remove(TKivTimerEvent::Bind(this, &TKivImage::MouseLeavePoll));
    SetMouseInside(nullptr);
    if (OnMouseOutside)
        OnMouseOutside(this);
}
