#include "Photo/PhotoGUI/Thumbnails/ThumbnailContainer.h"

#include <algorithm>

#include "KivMediaCommunication/KivUtils.h"
#include "Photo/PhotoGUI/Thumbnails/KivThumbnailsThread.h"

void TThumbnailNotifyer::AddNotify(const TThumbnailProgress& handler) {
    if (std::find(m_Handlers.begin(), m_Handlers.end(), handler) == m_Handlers.end())
        m_Handlers.push_back(handler);
}

void TThumbnailNotifyer::RemoveNotify(const TThumbnailProgress& handler) {
    auto found = std::find(m_Handlers.begin(), m_Handlers.end(), handler);
    if (found != m_Handlers.end())
        m_Handlers.erase(found);
}

void TThumbnailNotifyer::Notify(TObject* sender, PKivThumbnail thumbnail) {
    if (m_Handlers.empty())
        DWriteLn("Notify: No one to notify too");
    // A handler may remove itself (or others) while it runs.
    const std::vector<TThumbnailProgress> handlers = m_Handlers;
    for (const TThumbnailProgress& handler : handlers)
        if (handler)
            handler(sender, thumbnail);
}

TThumbnailContainer::TThumbnailContainer(std::string folder) : m_Folder(std::move(folder)) {}

TThumbnailContainer::~TThumbnailContainer() {
    m_Notifyer.reset();
}

void TThumbnailContainer::Initialize() {
    TKivThumbnails::Initialize();
    std::string name = m_Folder;
    if (name.empty() || name.back() != '\\')
        name += '\\';
    SetCacheFileName(name + CacheFileName);
    SetSize(ThumbnailSide, ThumbnailSide, Platform::Gdi::pf24bit);
    m_Notifyer = std::make_unique<TThumbnailNotifyer>();
}

void TThumbnailContainer::DoThumbnail(PKivThumbnail thumbnail) {
    if (m_Notifyer)
        m_Notifyer->Notify(this, thumbnail);
}

TPhotoThumbnailContainer::~TPhotoThumbnailContainer() = default;

std::unique_ptr<TGenerelThumbnailsThread> TPhotoThumbnailContainer::CreateThread() {
    return std::make_unique<TPhotoThumbnailsThread>(this);
}
