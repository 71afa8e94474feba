#include "Photo/PhotoGUI/PhotoViewImage.h"

#include "Platform/Windowing/Windowing.h"

TPhotoViewImage::TPhotoViewImage(TComponent* owner, TKivObjects* objects)
    : TViewImage(owner, objects), m_Connector(std::make_unique<TKivD3DConnector>(*this)) {}

TPhotoViewImage::~TPhotoViewImage() {
    // The layer draws to this window: it goes while the window still stands.
    m_Connector.reset();
}

void TPhotoViewImage::HandleMessage(Platform::TMessage& message) {
    TViewImage::HandleMessage(message);
    if (message.Msg == Platform::Windowing::WM_SIZE && m_Connector)
        m_Connector->Resize();
}

IKivD3DConnector* QueryKivD3DConnector(TKivBitmapHost* control) {
    auto* viewImage = dynamic_cast<TPhotoViewImage*>(control);
    return viewImage ? &viewImage->Connector() : nullptr;
}
