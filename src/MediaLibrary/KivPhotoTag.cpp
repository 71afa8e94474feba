#include "MediaLibrary/KivPhotoTag.h"

#include "KivMediaCommunication/KivUtils.h"
#include "MediaLibrary/KivSearchSettings.h"
#include "MediaLibrary/PhotoVideoUtils.h"
#include "Platform/Classes/Exception.h"
#include "Platform/Imaging/ImageFile.h"
#include "Platform/Imaging/ImageProbe.h"
#include "Platform/Imaging/ImageTagger.h"

using namespace Platform::Imaging;

namespace {

// Raised inside ReadTags for the failures that end the reading.
class ETagError : public Exception {
public:
    using Exception::Exception;
};

}  // namespace

TKivPhotoTag::TKivPhotoTag() : CheckSum(std::make_unique<TKivMediaCheckSum>()) {
    try {
        Tagger = std::make_unique<TImageTagger>();
    } catch (const std::exception& e) {
        DWriteLn(this, "Create: Exception %s", {std::string(e.what())});
        Tagger.reset();
    }
}

TKivPhotoTag::~TKivPhotoTag() = default;

bool TKivPhotoTag::Reset() {
    return false;
}

int TKivPhotoTag::BitsPerPixel(TPixelLayout layout) {
    switch (layout) {
        case TPixelLayout::Indexed1:
            return 1;
        case TPixelLayout::Indexed4:
            return 4;
        case TPixelLayout::Indexed8:
            return 8;
        case TPixelLayout::Gray16:
        case TPixelLayout::Rgb555:
        case TPixelLayout::Rgb565:
        case TPixelLayout::Argb1555:
            return 16;
        case TPixelLayout::Rgb24:
            return 24;
        case TPixelLayout::Rgb32:
        case TPixelLayout::Argb32:
        case TPixelLayout::Pargb32:
            return 32;
        case TPixelLayout::Rgb48:
            return 48;
        case TPixelLayout::Argb64:
        case TPixelLayout::Pargb64:
            return 64;
        case TPixelLayout::Cmyk32:
        case TPixelLayout::Unknown:
            break;
    }
    return 0;
}

bool TKivPhotoTag::ReadTags(TMusicFileItem* item) {
    try {
        if (!item)
            throw ETagError("no item");
        // One open file serves the tagger, the probe and the fingerprint.
        TImageFile file;
        std::string error;
        if (!file.Open(item->Path, error))
            throw ETagError(item->Path + ": " + error);

        if (IsVideoFile(item->Path)) {
            item->Texts[1] = DateTimeToKeyString(UnixToLocalDateTime(file.LastWriteSeconds()));
            item->Texts[0].clear();
            item->Texts[2].clear();
            item->Texts[3].clear();
        } else {
            if (!Tagger)
                throw ETagError("no tagger");
            Tagger->Open(file);
            int64_t fileTime = 0;
            if (!Tagger->GetDateTag(TagDateTimeOriginal, fileTime) &&
                !Tagger->GetDateTag(TagDateTime, fileTime) && !Tagger->GetDateTag(TagFileDate, fileTime))
                throw ETagError(item->Path + ": no date: " + Tagger->LastError());
            item->Texts[1] = DateTimeToKeyString(FileTimeToDateTime(static_cast<uint64_t>(fileTime)));
            const uint16_t textTags[3] = {TagImageDescription, TagMake, TagModel};
            const int textSlots[3] = {0, 2, 3};
            for (int i = 0; i < 3; ++i) {
                std::string text;
                item->Texts[textSlots[i]] =
                    Tagger->GetTextTag(textTags[i], text) ? KivAnsiTrim(text) : std::string();
            }

            TImageInfo info;
            switch (ProbeImage(file, info, error)) {
                case TProbeResult::Ok:
                    item->Numbers[0] = info.Width;
                    item->Numbers[1] = info.Height;
                    item->Numbers[2] = BitsPerPixel(info.Layout);
                    break;
                case TProbeResult::NotAnImage:
                    // A format without a header reader keeps its numbers.
                    break;
                case TProbeResult::Malformed:
                    throw ETagError(item->Path + ": " + error);
            }
        }
        item->Numbers[3] = 0;

        TKivMediaDigest digest{};
        file.SetPosition(0);
        CheckSum->Calculate(file, file.GetSize(), digest, 1);
        if (TKivMediaCheckSum::IsEmpty(digest))
            digest[0] = 0x01;
        item->Checksum = digest;
        return true;
    } catch (const std::exception& e) {
        DWriteLn(this, "GetTag: %s", {std::string(e.what())});
        return false;
    }
}
