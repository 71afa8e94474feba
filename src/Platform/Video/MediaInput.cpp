#include "Platform/Video/MediaInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "Platform/Classes/SafeFile.h"
#include "Platform/System/DriveTable.h"

namespace Platform::Video {

namespace {

constexpr int ReaderBufferSize = 64 * 1024;

// A demuxer that names a second file or an address (a playlist, a concat
// list) gets nothing: a media file never makes us open anything else.
int RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

}  // namespace

// The bytes under the demuxer: an open descriptor of a regular file, or a
// buffer in memory.
struct TMediaInput::TReader {
    int Fd = -1;
    std::vector<uint8_t> Bytes;
    int64_t Position = 0;
    int64_t Size = 0;
    AVIOContext* Io = nullptr;

    ~TReader() {
        if (Io) {
            av_freep(&Io->buffer);
            avio_context_free(&Io);
        }
        if (Fd >= 0)
            ::close(Fd);
    }

    static int Read(void* opaque, uint8_t* buffer, int size) {
        auto* reader = static_cast<TReader*>(opaque);
        if (reader->Fd >= 0) {
            const ssize_t got = ::pread(reader->Fd, buffer, size_t(size), reader->Position);
            if (got < 0)
                return AVERROR(errno);
            if (got == 0)
                return AVERROR_EOF;
            reader->Position += got;
            return int(got);
        }
        const int64_t left = reader->Size - reader->Position;
        if (left <= 0)
            return AVERROR_EOF;
        const int take = int(std::min<int64_t>(left, size));
        std::memcpy(buffer, reader->Bytes.data() + reader->Position, size_t(take));
        reader->Position += take;
        return take;
    }

    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        auto* reader = static_cast<TReader*>(opaque);
        int64_t target = 0;
        switch (whence & ~AVSEEK_FORCE) {
            case AVSEEK_SIZE:
                return reader->Size;
            case SEEK_SET:
                target = offset;
                break;
            case SEEK_CUR:
                target = reader->Position + offset;
                break;
            case SEEK_END:
                target = reader->Size + offset;
                break;
            default:
                return AVERROR(EINVAL);
        }
        if (target < 0)
            return AVERROR(EINVAL);
        reader->Position = target;
        return target;
    }
};

TMediaInput::~TMediaInput() {
    if (m_Format)
        avformat_close_input(&m_Format);
}

std::unique_ptr<TMediaInput> TMediaInput::OpenPath(const std::string& path, std::string& error) {
    std::string native;
    if (!ToNativePath(path, native)) {
        error = "no drive holds the path";
        return nullptr;
    }
    int code = 0;
    const int fd = OpenRegularFile(native, O_RDONLY, code);
    if (fd < 0) {
        error = "cannot open the file (" + std::string(std::strerror(code)) + ")";
        return nullptr;
    }
    auto reader = std::make_unique<TReader>();
    reader->Fd = fd;
    struct stat st {};
    reader->Size = ::fstat(fd, &st) == 0 ? st.st_size : 0;
    std::unique_ptr<TMediaInput> input(new TMediaInput());
    if (!input->Open(std::move(reader), error))
        return nullptr;
    return input;
}

std::unique_ptr<TMediaInput> TMediaInput::OpenDescriptor(int fd, std::string& error) {
    const int own = fd >= 0 ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    if (own < 0) {
        error = "cannot use the file";
        return nullptr;
    }
    auto reader = std::make_unique<TReader>();
    reader->Fd = own;
    struct stat st {};
    reader->Size = ::fstat(own, &st) == 0 ? st.st_size : 0;
    std::unique_ptr<TMediaInput> input(new TMediaInput());
    if (!input->Open(std::move(reader), error))
        return nullptr;
    return input;
}

std::unique_ptr<TMediaInput> TMediaInput::OpenBytes(std::vector<uint8_t> bytes, std::string& error) {
    auto reader = std::make_unique<TReader>();
    reader->Size = int64_t(bytes.size());
    reader->Bytes = std::move(bytes);
    std::unique_ptr<TMediaInput> input(new TMediaInput());
    if (!input->Open(std::move(reader), error))
        return nullptr;
    return input;
}

bool TMediaInput::Open(std::unique_ptr<TReader> reader, std::string& error) {
    if (reader->Size <= 0) {
        error = "the file is empty";
        return false;
    }
    m_Reader = std::move(reader);
    auto* buffer = static_cast<uint8_t*>(av_malloc(ReaderBufferSize));
    if (!buffer) {
        error = "out of memory";
        return false;
    }
    m_Reader->Io = avio_alloc_context(buffer, ReaderBufferSize, 0, m_Reader.get(), TReader::Read, nullptr,
                                      TReader::Seek);
    if (!m_Reader->Io) {
        av_free(buffer);
        error = "out of memory";
        return false;
    }
    m_Format = avformat_alloc_context();
    if (!m_Format) {
        error = "out of memory";
        return false;
    }
    m_Format->pb = m_Reader->Io;
    m_Format->flags |= AVFMT_FLAG_CUSTOM_IO;
    m_Format->probesize = MaxProbeBytes;
    m_Format->max_analyze_duration = MaxProbeSeconds * AV_TIME_BASE;
    m_Format->max_streams = 64;
    m_Format->io_open = RefuseNestedOpen;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "none", 0);
    const int opened = avformat_open_input(&m_Format, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        // avformat_open_input frees the context on failure.
        m_Format = nullptr;
        error = "no media format recognised";
        return false;
    }
    if (avformat_find_stream_info(m_Format, nullptr) < 0) {
        error = "the streams cannot be read";
        return false;
    }
    m_VideoStream = av_find_best_stream(m_Format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    m_AudioStream = av_find_best_stream(m_Format, AVMEDIA_TYPE_AUDIO, -1, m_VideoStream, nullptr, 0);
    if (m_VideoStream < 0)
        m_VideoStream = -1;
    if (m_AudioStream < 0)
        m_AudioStream = -1;
    // Pictures attached as cover art are no video to play.
    if (m_VideoStream >= 0 && (m_Format->streams[m_VideoStream]->disposition & AV_DISPOSITION_ATTACHED_PIC))
        m_VideoStream = -1;
    if (m_VideoStream < 0 && m_AudioStream < 0) {
        error = "no video or audio stream";
        return false;
    }
    return true;
}

int64_t TMediaInput::DurationMs() const {
    if (m_Format->duration > 0 && m_Format->duration != AV_NOPTS_VALUE) {
        int64_t duration = m_Format->duration;
        // Estimated from the first and last time stamps, the span misses the
        // last frame's own duration.
        if (m_Format->duration_estimation_method == AVFMT_DURATION_FROM_PTS && m_VideoStream >= 0) {
            const AVRational rate = av_guess_frame_rate(m_Format, m_Format->streams[m_VideoStream], nullptr);
            if (rate.num > 0 && rate.den > 0)
                duration += av_rescale(AV_TIME_BASE, rate.den, rate.num);
        }
        return duration / 1000;
    }
    const int stream = m_VideoStream >= 0 ? m_VideoStream : m_AudioStream;
    const AVStream* s = m_Format->streams[stream];
    if (s->duration > 0 && s->duration != AV_NOPTS_VALUE)
        return av_rescale_q(s->duration, s->time_base, AVRational{1, 1000});
    return 0;
}

bool TMediaInput::CanSeek() const {
    if (!m_Format->pb || !(m_Format->pb->seekable & AVIO_SEEKABLE_NORMAL))
        return false;
    // Without a duration a position has no meaning to seek to.
    return DurationMs() > 0 &&
           !(m_Format->iformat->flags & AVFMT_NO_BYTE_SEEK && !m_Format->iformat->read_seek &&
             !m_Format->iformat->read_seek2 && (m_Format->iformat->flags & AVFMT_NOGENSEARCH));
}

void TMediaInput::TCodecDeleter::operator()(AVCodecContext* context) const {
    avcodec_free_context(&context);
}

TMediaInput::TCodec TMediaInput::OpenDecoder(int stream, int threads, std::string& error) const {
    if (stream < 0 || unsigned(stream) >= m_Format->nb_streams) {
        error = "no such stream";
        return nullptr;
    }
    const AVCodecParameters* parameters = m_Format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        error = "no decoder for the stream's codec";
        return nullptr;
    }
    TCodec context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0) {
        error = "the stream's codec parameters are invalid";
        return nullptr;
    }
    context->pkt_timebase = m_Format->streams[stream]->time_base;
    context->max_pixels = MaxFramePixels;
    context->thread_count = threads;
    context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        error = "the decoder refuses the stream";
        return nullptr;
    }
    return context;
}

TFrameConverter::~TFrameConverter() {
    sws_freeContext(m_Sws);
}

bool TFrameConverter::Convert(const AVFrame* frame, TVideoPicture& picture) {
    if (frame->width <= 0 || frame->height <= 0 || int64_t(frame->width) * frame->height > MaxFramePixels)
        return false;
    if (!m_Sws || frame->width != m_Width || frame->height != m_Height || frame->format != m_Format) {
        sws_freeContext(m_Sws);
        m_Sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                               frame->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        m_Width = frame->width;
        m_Height = frame->height;
        m_Format = frame->format;
        if (!m_Sws)
            return false;
    }
    picture.Width = frame->width;
    picture.Height = frame->height;
    picture.Stride = (frame->width * 3 + 3) & ~3;
    picture.Pixels.resize(size_t(picture.Stride) * size_t(frame->height));
    // Bottom-up: start at the last row and walk backwards.
    uint8_t* destination[4] = {picture.Pixels.data() + size_t(picture.Stride) * size_t(frame->height - 1),
                               nullptr, nullptr, nullptr};
    int destinationStride[4] = {-picture.Stride, 0, 0, 0};
    return sws_scale(m_Sws, frame->data, frame->linesize, 0, frame->height, destination, destinationStride) ==
           frame->height;
}

}  // namespace Platform::Video
