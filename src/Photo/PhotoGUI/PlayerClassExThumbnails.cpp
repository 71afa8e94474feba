#include "Photo/PhotoGUI/PlayerClassExThumbnails.h"

TPlayerClassExThumbnails::TPlayerClassExThumbnails(TComponent* owner) : TPlayerClassEx(owner) {}

TPlayerClassExThumbnails::~TPlayerClassExThumbnails() {
    StopChannelNotices();
    // Another holder may keep the container alive: it must not call a model
    // that is gone.
    if (m_ThumbnailContainer)
        m_ThumbnailContainer->RemoveNotify(ProgressHandler());
    m_ThumbnailContainer.reset();
}

void TPlayerClassExThumbnails::AfterConstruction() {
    TPlayerClassEx::AfterConstruction();
    m_ThumbnailContainer = GetThumbnailContainer();
    if (m_ThumbnailContainer)
        m_ThumbnailContainer->AddNotify(ProgressHandler());
}

void TPlayerClassExThumbnails::DoThumbnailProgress(TObject*, PKivThumbnail thumbnail) {
    if (OnThumbnailProgress)
        OnThumbnailProgress(this, thumbnail);
}

PKivThumbnail TPlayerClassExThumbnails::GetThumbnail(const TDbId& dbId) {
    if (!m_ThumbnailContainer)
        return nullptr;
    std::string path;
    GetFilePath(dbId, path);
    if (path.empty())
        return nullptr;
    return m_ThumbnailContainer->GetThumbnail(path);
}
