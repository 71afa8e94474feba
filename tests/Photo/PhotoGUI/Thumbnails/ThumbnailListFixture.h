#pragma once
// The thumbnail list's tests: a thumbnail list over a small skin whose
// number column (the thumbnail cell) has a chosen size, wired to a recording
// photo container on the test's drive C:.

#include <memory>
#include <string>
#include <vector>

#include "Graphics/ApplicationGlobal.h"
#include "Graphics/KivBitmaps.h"
#include "Photo/PhotoGUI/Thumbnails/ThumbnailListView.h"
#include "ThumbnailsFixture.h"

namespace ThumbnailListTest {

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

inline constexpr int32_t FlapWidth = 32;
inline constexpr int32_t Side = TThumbnailContainer::ThumbnailSide;

// The plain-row state pictures (cellWidth x cellHeight) and the flaps
// (FlapWidth wide): all a list needs to size its columns. Each a solid grey
// that no thumbnail or state colour uses.
inline TOwned<TKivBitmaps> MakeSkin(int32_t cellWidth, int32_t cellHeight) {
    TOwned<TKivBitmaps> bitmaps(new TKivBitmaps());
    const std::string letters = "B12345W";
    auto add = [&](const std::string& name, int32_t width, int32_t height) {
        TOwned<TKivBitmap> image(new TKivBitmap());
        image->ChangeImageSize(width, height, pf24bit);
        image->FillRect(image->GetImageRect(), 0x202020);
        bitmaps->Add(name, image.get());
    };
    bitmaps->BeginUpdate();
    for (char a : letters)
        for (char c : letters) add(std::string("TRK-") + a + 'X' + c, cellWidth, cellHeight);
    // The colour-list flaps too: in PC presentation the last flap table loaded sets the flap width.
    for (const char* prefix : {"FLAP-", "rFLAP-", "gFLAP-", "yFLAP-", "bFLAP-"})
        for (char a : letters)
            for (char b : letters) add(std::string(prefix) + a + b, FlapWidth, cellHeight);
    bitmaps->EndUpdate();
    return bitmaps;
}

// A row's children are thumbnail rows too.
inline TThumbnailListViewItem* AddChildRow(TThumbnailListViewItem* parent) {
    return static_cast<TThumbnailListViewItem*>(parent->AddChild());
}

class ThumbnailListFixture : public ThumbnailsTest {
protected:
    void TearDown() override {
        m_List.reset();
        m_Skin.reset();
        SetTVMode(false);
        ThumbnailsTest::TearDown();
    }

    // A list of count rows over a skin whose thumbnail cell is cellWidth x
    // cellHeight, in the TV presentation when tv; its container is store.
    void MakeList(TRecordingContainer* store, int32_t cellWidth, int32_t cellHeight, int32_t count,
                  bool tv = false) {
        SetTVMode(tv);
        m_List.reset();
        m_Skin = MakeSkin(cellWidth, cellHeight);
        m_List.reset(new TThumbnailListView());
        m_List->SetPresent(tv);
        m_List->SetBitmaps(m_Skin.get());
        m_List->SetBounds(0, 0, 400, 6 * cellHeight);
        m_List->SetContainer(store);
        m_List->BeginUpdate();
        for (int32_t i = 0; i < count; ++i) m_List->AddItem()->SetCaption("Row " + std::to_string(i));
        m_List->EndUpdate();
    }

    TThumbnailListViewItem* Row(int32_t index) const {
        return static_cast<TThumbnailListViewItem*>(m_List->GetItem(index));
    }

    bool Waiting(const TThumbnailListViewItem* item) const {
        for (const TThumbnailListViewItem* waiting : m_List->WaitingItems())
            if (waiting == item)
                return true;
        return false;
    }

    TOwned<TKivBitmaps> m_Skin;
    TOwned<TThumbnailListView> m_List;
};

}  // namespace ThumbnailListTest
