#pragma once
// Unit ThumbnailContainer: the thumbnail store of the photo collection model.
// TThumbnailContainer is a store with its cache file "ThumbnailCache.kiv" in a
// given folder, thumbnails of 58 x 58 at 24 bits and a list of listeners
// (TThumbnailNotifyer) to which every finished thumbnail is announced.
// TPhotoThumbnailContainer is the photo model's, with the photo worker.
//
// Thread: the store's thread only (notifications come from its window).

#include <memory>
#include <string>
#include <vector>

#include "Photo/PhotoGUI/Thumbnails/KivThumbnails.h"

// (Sender, Thumbnail): a finished thumbnail.
using TThumbnailProgress = TKivThumbnailEvent;

class TThumbnailNotifyer : public TObject {
public:
    // Appends handler unless the same one (object and code) is present.
    void AddNotify(const TThumbnailProgress& handler);
    // Removes the first equal entry; nothing when absent.
    void RemoveNotify(const TThumbnailProgress& handler);
    // Calls every handler in the order added; with none, writes
    // "Notify: No one to notify too" to the debug log.
    void Notify(TObject* sender, PKivThumbnail thumbnail);
    size_t Count() const { return m_Handlers.size(); }

private:
    std::vector<TThumbnailProgress> m_Handlers;
};

class IThumbnailContainer : public virtual IKivThumbnailsInterface {
public:
    virtual void AddNotify(const TThumbnailProgress& handler) = 0;
    virtual void RemoveNotify(const TThumbnailProgress& handler) = 0;

protected:
    ~IThumbnailContainer() = default;
};

class TThumbnailContainer : public TKivThumbnails, public IThumbnailContainer {
public:
    static constexpr const char* CacheFileName = "ThumbnailCache.kiv";
    static constexpr int32_t ThumbnailSide = 58;

    void AddNotify(const TThumbnailProgress& handler) override { m_Notifyer->AddNotify(handler); }
    void RemoveNotify(const TThumbnailProgress& handler) override { m_Notifyer->RemoveNotify(handler); }
    const std::string& GetFolder() const { return m_Folder; }

protected:
    // folder: a suite path; the cache file is folder\ThumbnailCache.kiv.
    explicit TThumbnailContainer(std::string folder);
    ~TThumbnailContainer() override;
    // The store's, then the cache file, 58 x 58 x 24 and the notifier.
    void Initialize() override;
    void DoThumbnail(PKivThumbnail thumbnail) override;

private:
    std::string m_Folder;
    std::unique_ptr<TThumbnailNotifyer> m_Notifyer;
};

class TPhotoThumbnailContainer : public TThumbnailContainer {
protected:
    friend class TKivThumbnails;
    using TThumbnailContainer::TThumbnailContainer;
    ~TPhotoThumbnailContainer() override;
    std::unique_ptr<TGenerelThumbnailsThread> CreateThread() override;
};
