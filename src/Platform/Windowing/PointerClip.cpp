// The pointer clip of the backends (TBackend::ClipCursor).

#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

bool TBackend::ClipCursor(const RECT*) {
    return false;
}

bool TBackend::GetClipCursor(RECT&) {
    return false;
}

bool THeadlessBackend::ClipCursor(const RECT* rect) {
    m_HasClip = rect != nullptr;
    if (rect)
        m_Clip = *rect;
    ++m_ClipChanges;
    return true;
}

bool THeadlessBackend::GetClipCursor(RECT& rect) {
    if (m_HasClip)
        rect = m_Clip;
    return m_HasClip;
}

}  // namespace Platform::Windowing
