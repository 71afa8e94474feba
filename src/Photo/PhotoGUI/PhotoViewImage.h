#pragma once
// The photo form's view image: the browser's view image with a presentation
// layer bound to its window. Code that holds the view image asks it for the
// layer (QueryKivD3DConnector) instead of knowing the class; the layer follows
// the window's size. Main thread only.

#include <memory>

#include "Browser/Form/ViewImage.h"
#include "Photo/PhotoGUI/KivD3DConnector.h"

class TPhotoViewImage : public TViewImage {
public:
    explicit TPhotoViewImage(TComponent* owner = nullptr, TKivObjects* objects = nullptr);
    ~TPhotoViewImage() override;

    // The view image's own layer; it lives as long as the view image.
    IKivD3DConnector& Connector() { return *m_Connector; }

    // After the view image's handling, a resize of the window resizes the
    // layer's render target (nothing before EnterD3D).
    void HandleMessage(Platform::TMessage& message) override;

private:
    std::unique_ptr<TKivD3DConnector> m_Connector;
};

// The presentation layer a control answers for: a photo view image's, else
// nullptr.
IKivD3DConnector* QueryKivD3DConnector(TKivBitmapHost* control);
