#pragma once
// A media file opened for demuxing, from a drive path or from bytes in memory.
// Media files are outside input, so the opening is bounded: the demuxer reads
// through our own reader (never by a name of its own choosing, and never a
// second file or a network address a playlist names), probing stops after
// MaxProbeBytes and MaxProbeSeconds, and decoders refuse frames above
// MaxFramePixels.
//
// The FFmpeg types stay inside the engine; callers outside Platform/Video see
// only the declarations here.
//
// Thread: one thread at a time per input; any thread.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct SwsContext;

namespace Platform::Video {

inline constexpr int64_t MaxProbeBytes = 8 * 1024 * 1024;
inline constexpr int64_t MaxProbeSeconds = 8;
inline constexpr int64_t MaxFramePixels = 8192LL * 4352LL;

class TMediaInput {
public:
    ~TMediaInput();
    TMediaInput(const TMediaInput&) = delete;
    TMediaInput& operator=(const TMediaInput&) = delete;

    // Opens and probes; nullptr with error set when the path names no drive or
    // no regular file, or the bytes are no media a demuxer recognises.
    static std::unique_ptr<TMediaInput> OpenPath(const std::string& path, std::string& error);
    // The file behind an open descriptor (duplicated; the caller keeps its own).
    static std::unique_ptr<TMediaInput> OpenDescriptor(int fd, std::string& error);
    static std::unique_ptr<TMediaInput> OpenBytes(std::vector<uint8_t> bytes, std::string& error);

    AVFormatContext* Format() const { return m_Format; }
    // The chosen streams; -1 when there is none of that kind.
    int VideoStream() const { return m_VideoStream; }
    int AudioStream() const { return m_AudioStream; }
    // Duration in milliseconds; 0 when the container does not tell.
    int64_t DurationMs() const;
    // Whether the demuxer can seek in this input.
    bool CanSeek() const;

    // A decoder for a stream with the caps above applied; threads 0 lets
    // libavcodec choose (frame threads where the codec has them). nullptr
    // when the codec is unknown or refuses.
    struct TCodecDeleter {
        void operator()(AVCodecContext* context) const;
    };
    using TCodec = std::unique_ptr<AVCodecContext, TCodecDeleter>;
    TCodec OpenDecoder(int stream, int threads, std::string& error) const;

private:
    struct TReader;
    TMediaInput() = default;
    bool Open(std::unique_ptr<TReader> reader, std::string& error);

    std::unique_ptr<TReader> m_Reader;
    AVFormatContext* m_Format = nullptr;
    int m_VideoStream = -1;
    int m_AudioStream = -1;
};

// The toolkit's picture: 24-bit rows bottom-up (BGR), stride a multiple of 4.
struct TVideoPicture {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    std::vector<uint8_t> Pixels;
    int64_t PositionMs = 0;
};

// Converts decoded frames to TVideoPicture with libswscale, keeping its
// context while the frames' size and format stay the same.
class TFrameConverter {
public:
    TFrameConverter() = default;
    ~TFrameConverter();
    TFrameConverter(const TFrameConverter&) = delete;
    TFrameConverter& operator=(const TFrameConverter&) = delete;

    // False when the frame is empty, above MaxFramePixels or unconvertible.
    bool Convert(const AVFrame* frame, TVideoPicture& picture);

private:
    SwsContext* m_Sws = nullptr;
    int m_Width = 0;
    int m_Height = 0;
    int m_Format = -1;
};

// One still of a video: the frame showing at fraction x duration, else the
// first decodable frame. abort (may be null) stops the search. False with
// error set when the input has no decodable video frame.
bool GrabVideoFrame(TMediaInput& input, double fraction, const std::atomic<bool>* abort,
                    TVideoPicture& picture, std::string& error);

}  // namespace Platform::Video
