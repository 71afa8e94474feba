// The photo picture's side of the photo library: the host that holds one
// player and turns its notices into an event, and the receiver of the
// completion reports of tag writes (rotation write-back).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Platform/Imaging/PhotoPlayer.h"
#include "Platform/Imaging/PhotoTagger.h"

class TKivPhotoTagger2Callback;

using TTaggerProgressEvent =
    std::function<void(TKivPhotoTagger2Callback& sender, int32_t code, const std::string& fileName)>;

// A tagger reports the end of every save it started exactly once, on the thread
// that called Save. A picture sets OnProgress to its own handler; a callback
// without one hands the report to the unit-wide default handler, so a save whose
// picture has gone still reaches the pending-save bookkeeping.
class TKivPhotoTagger2Callback : public Platform::Imaging::IKivPhototagger2Callback {
public:
    TTaggerProgressEvent OnProgress;

    int32_t Progress(int32_t code, const std::string& fileName) override;
};

using TSaveProgressHandler = std::function<void(int32_t code, const std::string& fileName)>;

// The unit-wide default handler; an empty handler drops reports nobody waits for.
// Answers the handler it replaces.
TSaveProgressHandler SetSaveProgressDefault(TSaveProgressHandler handler);

// The one callback without OnProgress that lives as long as the program.
std::shared_ptr<TKivPhotoTagger2Callback> DefaultTaggerCallback();

class TPhotoPlayerHost;

using TPhotoPlayerEvent = std::function<void(TPhotoPlayerHost& sender, int32_t code)>;
using TPhotoPlayerFactory = std::function<std::unique_ptr<Platform::Imaging::IKivPhotoplayer>()>;

// The object inside a host that owns the library's player and forwards every
// player operation to it unchanged, arguments and result alike (the tagger
// query included).
class _TKivPhotoPlayer final : public Platform::Imaging::IKivPhotoplayer {
public:
    explicit _TKivPhotoPlayer(std::unique_ptr<Platform::Imaging::IKivPhotoplayer> player);

    int32_t SetEventSink(Platform::Imaging::IKivPhotoplayerEvents* sink) override;
    int32_t Open(const std::string& path) override;
    int32_t GetFileName(std::string& path) override;
    int32_t SetPosition(float x, float y) override;
    int32_t GetPosition(Platform::Imaging::TPhotoPosition& position) override;
    int32_t SetRotation(int32_t value) override;
    int32_t GetRotation(int32_t& value) override;
    int32_t SetMode(int32_t value) override;
    int32_t SetZoom(float scale) override;
    int32_t GetZoom(float& scale) override;
    int32_t GetFittedSize(const Platform::Gdi::RECT* rect, int32_t& width, int32_t& height,
                          int32_t reserved) override;
    int32_t Render(Platform::Gdi::HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t quality, int32_t reserved0, int16_t reserved1, int32_t flag) override;
    int32_t Close() override;
    std::shared_ptr<Platform::Imaging::IKivPhototagger2> GetTagger() override;

private:
    std::unique_ptr<Platform::Imaging::IKivPhotoplayer> m_Player;
};

// Holds one player of the calling thread (whose loop delivers its notices)
// and hands its notices to OnEvent. The owner takes the player with
// GetPlayer and frees the host when done with it; freeing it with a decode
// in flight is safe: the host unsubscribes and closes the player first, so
// no notice reaches it afterwards.
class TPhotoPlayerHost : public Platform::Imaging::IKivPhotoplayerEvents {
public:
    // Creates the player (the library's, or factory's in tests) and registers
    // this host as its sink; raises Exception when the player cannot be made
    // or refuses the sink.
    explicit TPhotoPlayerHost(const TPhotoPlayerFactory& factory = {});
    ~TPhotoPlayerHost() override;
    TPhotoPlayerHost(const TPhotoPlayerHost&) = delete;
    TPhotoPlayerHost& operator=(const TPhotoPlayerHost&) = delete;

    Platform::Imaging::IKivPhotoplayer& GetPlayer() { return *m_Player; }

    // Fires OnEvent (self, code) when it is assigned; always PhotoOk.
    int32_t Notify(int32_t code) override;

    // Cleared by whoever stops listening; an empty one swallows every notice.
    TPhotoPlayerEvent OnEvent;

private:
    std::unique_ptr<_TKivPhotoPlayer> m_Player;
};
