#pragma once
// The list of the list benchmarks: the generated PC artwork, hosted in a
// headless window of 400 x 600 px.

#include <memory>
#include <string>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivFonts.h"
#include "Graphics/KivImage.h"
#include "Platform/Windowing/Headless.h"

namespace ListViewBench {

constexpr int32_t Width = 400, Height = 600;

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};

struct TScene {
    Platform::Windowing::THeadlessBackend Backend;
    std::unique_ptr<TGraphicsManager, TFree> Manager;
    std::unique_ptr<TMusicListView, TFree> List;
    TKivImage* Image = nullptr;

    TScene() {
        Platform::Windowing::SetBackend(&Backend);
        InitializeApplicationGlobal({});
        Manager.reset(TGraphicsManager::Create(nullptr));
        List.reset(new TMusicListView());
        List->SetBitmaps(Manager->GetIcons().get());
        List->SetFont(Manager->GetItemFonts()->Font(0));
        List->SetBounds(0, 0, Width, Height);
        Image = new TKivImage();
        Image->SetBounds(0, 0, Width, Height);
        Image->SetBitmap(List.get());
        Image->SetVisible(true);
    }
    ~TScene() {
        Image->SetBitmap(nullptr);
        List.reset();
        TObject::Free(Image);
        Manager.reset();
        Platform::Windowing::SetBackend(nullptr);
    }
    void Fill(int32_t rows) {
        List->BeginUpdate();
        for (int32_t i = 0; i < rows; ++i) {
            TMusicListViewItem* row = List->AddItem();
            row->SetCaption("Track number " + std::to_string(i + 1));
            row->SetNumber(i + 1);
        }
        List->EndUpdate();
    }
};

inline TScene& Scene() {
    static TScene scene;
    return scene;
}

}  // namespace ListViewBench
