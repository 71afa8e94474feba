// What the photo info panel asks of the view whose photo it shows.

#include "Photo/PhotoGUI/View/PhotoView.h"

void TPhotoView::InfoShowFile(const std::string& fileName, TPhotoInfoShow show) {
    ShowFile(fileName, show == TPhotoInfoShow::Always ? TShowForce::Always : TShowForce::IfChanged);
}

void TPhotoView::InfoShowNothing() {
    ShowItem(std::string());
}

std::shared_ptr<Platform::Imaging::IKivPhototagger2> TPhotoView::InfoPhotoTagger() {
    // Without a picture there is no player, hence no tagger.
    return m_Picture ? m_Picture->GetPlayerTagger() : nullptr;
}
