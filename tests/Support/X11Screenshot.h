#pragma once
// A host window's picture as the X server shows it: captured, compared pixel
// by pixel with what the toolkit composed into the window's surface, and kept
// in the build tree (beside the test program) for a person to look at.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Classes/SafeFile.h"
#include "Platform/System/Process.h"
#include "Platform/Windowing/Headless.h"
#include "Platform/Windowing/X11Backend.h"
#include "Screenshot.h"

namespace KivTestSupport {

struct TX11Screenshot {
    bool Captured = false;         // the server answered with width x height pixels
    std::vector<uint32_t> Pixels;  // 0x00BBGGRR, rows top first
    int Differences = 0;           // pixels that differ from the composed surface
    bool Saved = false;            // written as <program folder>/<fileName>

    uint32_t At(int32_t x, int32_t y, int32_t width) const {
        return Pixels[size_t(y) * size_t(width) + size_t(x)];
    }
};

inline TX11Screenshot TakeX11Screenshot(Platform::Windowing::TBackend& backend,
                                        const Platform::Windowing::TWindow& window, int32_t width,
                                        int32_t height, const std::string& fileName) {
    TX11Screenshot shot;
    if (!Platform::Windowing::X11CaptureWindow(backend, window, shot.Pixels) ||
        shot.Pixels.size() != size_t(width) * size_t(height))
        return shot;
    shot.Captured = true;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (shot.At(x, y, width) != Platform::Windowing::THeadlessBackend::Pixel(window, x, y))
                ++shot.Differences;
    const std::string bmp = BmpOf(shot.Pixels, width, height);
    int error = 0;
    shot.Saved = Platform::SafeWriteFile(Platform::ExecutableFolder() + "/" + fileName, bmp.data(),
                                         bmp.size(), &error);
    return shot;
}

}  // namespace KivTestSupport
