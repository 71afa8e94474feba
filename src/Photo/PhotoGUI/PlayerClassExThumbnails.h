#pragma once
// The collection model with thumbnails: a TPlayerClassEx that takes a
// thumbnail container from its descendant, listens to it for its whole life,
// republishes every finished thumbnail as OnThumbnailProgress and finds the
// thumbnail of a database item by the item's file path.
//
// Construction: TPlayerClass::Create<T>(...). The container is taken in
// AfterConstruction, after the bases' steps: a C++ constructor cannot reach
// the descendant's GetThumbnailContainer, and the descendant's constructor has
// set up (and opened) the database by then, so a database that fails its set-up
// fails the creation before any thumbnail worker runs.
//
// Ownership: the model holds one counted reference to its container and
// removes its handler before it drops the reference; the container goes with
// its last reference (the browser form may hold one too).
//
// Thread: the main thread; finished thumbnails come from the container's
// message window on that thread.

#include <string>

#include "MediaLibrary/PlayerClassEx.h"
#include "Photo/PhotoGUI/Thumbnails/ThumbnailContainer.h"

// A counted reference to a collection model's thumbnail container.
using TThumbnailContainerRef = TKivThumbnailsRef<IThumbnailContainer>;

class TPlayerClassExThumbnails : public TPlayerClassEx {
public:
    explicit TPlayerClassExThumbnails(TComponent* owner);
    // Removes the handler from the container, then drops the reference.
    ~TPlayerClassExThumbnails() override;

    // The bases' step, then GetThumbnailContainer and, with a container, the
    // model's handler on it.
    void AfterConstruction() override;

    // ---- slots, in slot order after those of TPlayerClassEx ----

    // The folder of the container's cache file (with a trailing "\").
    virtual void GetThumbnailFolder(std::string&) { AbstractError(); }
    // A new container for this model; an empty reference for none.
    virtual TThumbnailContainerRef GetThumbnailContainer() { AbstractError(); }
    // Fires OnThumbnailProgress (the model, thumbnail) when bound.
    virtual void DoThumbnailProgress(TObject* sender, PKivThumbnail thumbnail);
    // The container's record for the file path of dbId, answered at once and
    // queued for the worker when new (not locked for the caller); nullptr,
    // and nothing queued, when dbId names no file path or there is no
    // container.
    virtual PKivThumbnail GetThumbnail(const TDbId& dbId);

    IThumbnailContainer* ThumbnailContainer() const { return m_ThumbnailContainer.get(); }

    TThumbnailProgress OnThumbnailProgress;

private:
    TThumbnailProgress ProgressHandler() {
        return TThumbnailProgress::Bind(this, &TPlayerClassExThumbnails::DoThumbnailProgress);
    }

    TThumbnailContainerRef m_ThumbnailContainer;
};
