#pragma once
// The full-screen photo view as the photo info panel sees it, for the
// panel's tests: a node, and the tagger of the shown photo (opened on every
// show, as the view's player opens it); optionally one whose date tags all
// fail to read.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../Graphics/KivBitmapTestHost.h"
#include "Photo/KivPhotoInfo/PhotoInfoViewHost.h"
#include "Platform/Imaging/PhotoTagger.h"

namespace PhotoInfoFixture {

namespace Img = Platform::Imaging;

// Answers every date tag as unreadable; the rest goes to the real tagger.
class TNoDatesTagger : public Img::IKivPhototagger2 {
public:
    explicit TNoDatesTagger(std::unique_ptr<Img::IKivPhototagger2> inner) : m_Inner(std::move(inner)) {}
    int32_t Open(const std::string& path) override { return m_Inner->Open(path); }
    int32_t SetStringTag(int32_t tag, const std::string& value) override {
        return m_Inner->SetStringTag(tag, value);
    }
    int32_t GetStringTag(int32_t tag, std::string& value) override {
        return m_Inner->GetStringTag(tag, value);
    }
    int32_t SetOrientation(int32_t value) override { return m_Inner->SetOrientation(value); }
    int32_t GetOrientation(int32_t& value) override { return m_Inner->GetOrientation(value); }
    int32_t SetDateTag(int32_t, int64_t) override { return Img::PhotoFailed; }
    int32_t GetDateTag(int32_t, int64_t&) override { return Img::PhotoFailed; }
    int32_t Save() override { return m_Inner->Save(); }
    int32_t Close() override { return m_Inner->Close(); }
    int32_t GetImageSize(int32_t& width, int32_t& height) override {
        return m_Inner->GetImageSize(width, height);
    }
    int32_t SetCallback(std::shared_ptr<Img::IKivPhototagger2Callback> callback) override {
        return m_Inner->SetCallback(std::move(callback));
    }

private:
    std::unique_ptr<Img::IKivPhototagger2> m_Inner;
};

// The full-screen view as the panel sees it: a node and the shown photo's tagger.
class TFakePhotoView : public IPhotoInfoPhotoView {
public:
    enum class TDates { Readable, Unreadable };

    TKivBitmap* InfoPhotoNode() override { return Node.get(); }
    void InfoShowFile(const std::string& fileName, TPhotoInfoShow show) override {
        Shown.push_back({fileName, show});
        Current = fileName;
        std::unique_ptr<Img::IKivPhototagger2> tagger = Img::CreateKivPhototagger();
        if (tagger->Open(fileName) != Img::PhotoOk) {
            Tagger.reset();
            return;
        }
        if (Dates == TDates::Unreadable)
            Tagger = std::make_shared<TNoDatesTagger>(std::move(tagger));
        else
            Tagger = std::move(tagger);
    }
    void InfoShowNothing() override {
        Current.clear();
        Tagger.reset();
    }
    std::string InfoCurrentFileName() override { return Current; }
    std::shared_ptr<Img::IKivPhototagger2> InfoPhotoTagger() override { return Tagger; }

    TOwned<TKivBitmap> Node{new TKivBitmap()};
    std::vector<std::pair<std::string, TPhotoInfoShow>> Shown;
    std::string Current;
    std::shared_ptr<Img::IKivPhototagger2> Tagger;
    TDates Dates = TDates::Readable;
};

}  // namespace PhotoInfoFixture
