// The JPEG decoder of ImageDecoder.h, on libjpeg-turbo with DCT scaling.

#include <algorithm>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

#include "Platform/Imaging/ImageDecoder.h"
#include "Platform/Imaging/ImageFile.h"

namespace Platform::Imaging {

namespace {

// The file is decoded from memory: a photo is a few megabytes, and the
// library then never waits on the disk between rows.
constexpr int64_t MaxJpegBytes = int64_t(512) << 20;

struct TJpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    bool EndedEarly;
};

[[noreturn]] void JpegErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->Message);
    std::longjmp(error->Jump, 1);
}

// Warnings about odd data are the file's business; the one that matters is
// the library inventing an end of image for a file that stopped.
void JpegMessage(j_common_ptr info, int level) {
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<TJpegError*>(info->err)->EndedEarly = true;
}

// Adobe writers store CMYK inverted; the ink of each channel scales by black.
void CmykRowToBgr(const uint8_t* in, uint8_t* out, int32_t width) {
    for (int32_t x = 0; x < width; ++x, in += 4, out += 3) {
        const unsigned k = in[3];
        out[0] = uint8_t((in[2] * k + 127) / 255);
        out[1] = uint8_t((in[1] * k + 127) / 255);
        out[2] = uint8_t((in[0] * k + 127) / 255);
    }
}

// Everything between setjmp and a longjmp out of the library is plain data:
// no object with a destructor is made inside, so the jump skips none.
TDecodeResult DecodeJpegData(const std::vector<uint8_t>& data, const TDecodeOptions& options,
                             TDecodedImage& out, std::vector<uint8_t>& cmykRow, std::string& error) {
    jpeg_decompress_struct decoder;
    TJpegError jerr;
    decoder.err = jpeg_std_error(&jerr.Manager);
    jerr.Manager.error_exit = JpegErrorExit;
    jerr.Manager.emit_message = JpegMessage;
    jerr.Message[0] = '\0';
    jerr.EndedEarly = false;
    if (setjmp(jerr.Jump)) {
        jpeg_destroy_decompress(&decoder);
        error = jerr.Message;
        return TDecodeResult::Malformed;
    }
    jpeg_create_decompress(&decoder);
    // The library's own buffers (a progressive file keeps every coefficient)
    // stay within what a picture at the cap needs; beyond it is an error, not
    // an allocation.
    decoder.mem->max_memory_to_use = long(options.MaxPixels * 8 + (long(64) << 20));
    jpeg_mem_src(&decoder, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&decoder, TRUE);
    if (int64_t(decoder.image_width) * decoder.image_height > options.MaxPixels) {
        jpeg_destroy_decompress(&decoder);
        error = "picture above the pixel cap";
        return TDecodeResult::TooLarge;
    }
    const bool cmyk = decoder.jpeg_color_space == JCS_CMYK || decoder.jpeg_color_space == JCS_YCCK;
    decoder.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGR;
    decoder.scale_num = static_cast<unsigned>(JpegScaleFor(
        int32_t(decoder.image_width), int32_t(decoder.image_height), options.MinWidth, options.MinHeight));
    decoder.scale_denom = 8;
    jpeg_calc_output_dimensions(&decoder);
    if (!out.Allocate(int32_t(decoder.output_width), int32_t(decoder.output_height), options.MaxPixels)) {
        jpeg_destroy_decompress(&decoder);
        error = "picture above the pixel cap";
        return TDecodeResult::TooLarge;
    }
    if (cmyk)
        cmykRow.resize(size_t(out.Width) * 4);
    jpeg_start_decompress(&decoder);
    while (decoder.output_scanline < decoder.output_height) {
        if (Detail::Aborted(options)) {
            jpeg_destroy_decompress(&decoder);
            return TDecodeResult::Aborted;
        }
        if (cmyk) {
            for (int32_t i = 0; i < DecodeRowBatch && decoder.output_scanline < decoder.output_height; ++i) {
                JSAMPROW row = cmykRow.data();
                const int32_t y = int32_t(decoder.output_scanline);
                if (jpeg_read_scanlines(&decoder, &row, 1) == 1)
                    CmykRowToBgr(cmykRow.data(), out.Row(y), out.Width);
            }
            continue;
        }
        // A batch of rows in one call, as the library likes them.
        JSAMPROW rows[DecodeRowBatch];
        const int32_t first = int32_t(decoder.output_scanline);
        const int32_t count = std::min<int32_t>(DecodeRowBatch, int32_t(decoder.output_height) - first);
        for (int32_t i = 0; i < count; ++i) rows[i] = out.Row(first + i);
        JDIMENSION done = 0;
        while (done < JDIMENSION(count)) {
            const JDIMENSION got = jpeg_read_scanlines(&decoder, rows + done, JDIMENSION(count) - done);
            // A memory source never suspends; no rows means the decoder is stuck.
            if (got == 0) {
                jpeg_destroy_decompress(&decoder);
                error = "JPEG decoder made no progress";
                return TDecodeResult::Malformed;
            }
            done += got;
        }
    }
    jpeg_finish_decompress(&decoder);
    out.Truncated = jerr.EndedEarly;
    jpeg_destroy_decompress(&decoder);
    return TDecodeResult::Ok;
}

class TJpegDecoder : public IImageDecoder {
public:
    TImageFormat Format() const override { return TImageFormat::Jpeg; }

    TDecodeResult Decode(TImageFile& file, const TDecodeOptions& options, TDecodedImage& image,
                         std::string& error) override {
        std::vector<uint8_t> data;
        if (!Detail::ReadWholeFile(file, MaxJpegBytes, data, error))
            return TDecodeResult::Malformed;
        TDecodedImage out;
        std::vector<uint8_t> cmykRow;
        TDecodeResult result = DecodeJpegData(data, options, out, cmykRow, error);
        if (result == TDecodeResult::Ok)
            image = std::move(out);
        return result;
    }
};

}  // namespace

std::unique_ptr<IImageDecoder> Detail::CreateJpegDecoder() {
    return std::make_unique<TJpegDecoder>();
}

}  // namespace Platform::Imaging
