#include "Platform/Windowing/MediaKeys.h"

#include "Platform/Windowing/Windowing.h"

namespace Platform::Windowing {

std::unique_ptr<TMediaKeyGrab> TBackend::GrabMediaKeys(const std::vector<TMediaCommand>&, TWindowHandle,
                                                       uint32_t) {
    return nullptr;
}

std::unique_ptr<TMediaKeyGrab> GrabMediaKeys(const std::vector<TMediaCommand>& commands, TWindowHandle target,
                                             uint32_t msg) {
    return Backend().GrabMediaKeys(commands, target, msg);
}

}  // namespace Platform::Windowing
