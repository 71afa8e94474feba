#pragma once
// A movie player that records every call, answers CurrentFrame with the
// frame a test sets, and raises on the calls a test marks as failing.

#include <string>
#include <vector>

#include "Browser/Pages/MoviePlayer.h"
#include "Graphics/KivBitmapTypes.h"

class TRecordingMoviePlayer : public TMoviePlayer {
public:
    struct TLoad {
        int32_t Layer;
        std::string File;
    };
    struct TVariable {
        std::string Name, Value;
    };

    void LoadMovie(int32_t layer, const std::string& fileName) override {
        if (FailLoads)
            throw EMoviePlayerUnsupported("LoadMovie: refused");
        Loads.push_back({layer, fileName});
    }
    void GotoFrame(const std::string& target, int32_t frame) override {
        Gotos.push_back({target, std::to_string(frame)});
    }
    int32_t CurrentFrame(const std::string& target) override {
        if (FailFrames)
            throw EMoviePlayerUnsupported("CurrentFrame: refused");
        FrameTargets.push_back(target);
        return Frame;
    }
    void SetVariable(const std::string& name, const std::string& value) override {
        if (FailVariables)
            throw EMoviePlayerUnsupported("SetVariable: refused");
        Variables.push_back({name, value});
    }
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override {
        Bounds.push_back(TRect{left, top, left + width, top + height});
    }
    void SetShown(bool value) override { Shown.push_back(value); }

    std::vector<TLoad> Loads;
    std::vector<TVariable> Gotos;  // target and frame
    std::vector<std::string> FrameTargets;
    std::vector<TVariable> Variables;
    std::vector<TRect> Bounds;
    std::vector<bool> Shown;
    int32_t Frame = 0;
    bool FailLoads = false;
    bool FailFrames = false;
    bool FailVariables = false;
};
