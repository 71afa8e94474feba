#pragma once
// Unit MoviePlayer: TMoviePlayer, what the guide panel asks of the player of
// its guide movies, and TDesktopMoviePlayer, the player of the desktop.
//
// No player of the guide's movie format exists on this platform, so the
// desktop player does the one thing it can: when the guide comes on screen it
// hands the loaded file to the desktop's own opener (xdg-open, found on PATH
// and started from an argument vector, never through a shell), and it
// answers the frame and variable calls as unsupported. The panel itself
// stays black; the movie cannot be steered with the remote.
//
// Ownership: the panel owns its player. The desktop player keeps the opener
// it started last (reaped when it ends or when the player goes).
// Thread: main thread.

#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Classes/Exception.h"
#include "Platform/Classes/Object.h"

namespace Platform {
class TProcess;
}

// Raised by a player for a call it cannot carry out.
class EMoviePlayerUnsupported : public Exception {
public:
    using Exception::Exception;
};

class TMoviePlayer : public TObject {
public:
    // fileName is a native path. A player raises for a file it cannot load.
    virtual void LoadMovie(int32_t layer, const std::string& fileName) = 0;
    // Moves the movie clip target to frame (0-based).
    virtual void GotoFrame(const std::string& target, int32_t frame) = 0;
    // The frame the movie clip target shows (0-based).
    virtual int32_t CurrentFrame(const std::string& target) = 0;
    virtual void SetVariable(const std::string& name, const std::string& value) = 0;
    // The movie's place inside the panel.
    virtual void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    // The panel came on screen (true) or left it (false).
    virtual void SetShown(bool value) = 0;
};

class TDesktopMoviePlayer : public TMoviePlayer {
public:
    // The program that opens a file with the desktop's chosen viewer.
    static constexpr const char* OpenerName = "xdg-open";

    TDesktopMoviePlayer();
    ~TDesktopMoviePlayer() override;

    // Remembers the file; while shown, a file other than the one opened last
    // is opened at once.
    void LoadMovie(int32_t layer, const std::string& fileName) override;
    // Raise EMoviePlayerUnsupported.
    void GotoFrame(const std::string& target, int32_t frame) override;
    int32_t CurrentFrame(const std::string& target) override;
    void SetVariable(const std::string& name, const std::string& value) override;
    void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
    // Coming on screen opens the loaded file (once per showing). A missing
    // file or a missing opener starts nothing and is logged.
    void SetShown(bool value) override;

    const std::string& LoadedFile() const { return m_LoadedFile; }
    // The opener started last, or nullptr.
    Platform::TProcess* Opener() const { return m_Opener.get(); }

private:
    void OpenLoadedFile();

    std::string m_LoadedFile;
    std::string m_OpenedFile;  // what this showing opened already
    bool m_Shown = false;
    std::unique_ptr<Platform::TProcess> m_Opener;
};

// The executable file of a bare program name in the folders of PATH (an
// empty entry is the current folder, as the shell has it); "" when none.
std::string FindProgramOnPath(const std::string& name);
