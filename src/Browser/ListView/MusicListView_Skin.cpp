// TMusicListView: the skin tables, looked up in the Bitmaps collection on
// every change of it (a presentation switch brings another collection).

#include <string>

#include "Browser/ListView/MusicListView.h"
#include "Graphics/Assets/MusicListViewStates.h"
#include "Graphics/KivBitmaps.h"

namespace {

constexpr const char* ColourFavouritePrefixes[] = {"rFAV-", "gFAV-", "yFAV-", "bFAV-"};
constexpr const char* ColourFlapPrefixes[] = {"rFLAP-", "gFLAP-", "yFLAP-", "bFLAP-"};

char Letter(const TListViewStateTable& table, int state, int column) {
    const uint8_t slot = ListViewSlot(table, state, column);
    // A damaged table must not index past the seven letters.
    return slot < 7 ? ListViewLetters[slot] : '?';
}

}  // namespace

void TMusicListView::ClearSkin() {
    m_Skin = TMusicListViewSkin{};
    m_NumberWidth = m_RowHeight = m_FlapWidth = 0;
    if (m_TrackMarker)
        m_TrackMarker->SetImageSize(0, 0);
    if (m_ThumbMarker)
        m_ThumbMarker->SetImageSize(0, 0);
}

void TMusicListView::ApplyBitmaps(TKivBitmaps* value) {
    TDisplayListView::ApplyBitmaps(value);
    TKivBitmaps* bitmaps = Bitmaps();
    if (!bitmaps || m_Destroying) {
        ClearSkin();
        return;
    }
    auto find = [bitmaps](const std::string& name) { return bitmaps->Find(name); };

    m_Skin.MarkerImage = find("LGTriangleMarker");
    for (TLGMarkerIcon* marker : {m_TrackMarker, m_ThumbMarker}) {
        if (m_Skin.MarkerImage)
            marker->ShareImage(m_Skin.MarkerImage);
        else
            marker->SetImageSize(0, 0);
    }

    for (int letter = 0; letter < TMusicListViewSkin::InsertKinds; ++letter)
        for (int number = 1; number <= TMusicListViewSkin::InsertFrames; ++number) {
            TKivBitmap* frame =
                find("DragInsert" + std::string(1, static_cast<char>('A' + letter)) + std::to_string(number));
            m_Skin.DragInsertImages[size_t(letter)][size_t(number - 1)] = frame;
        }
    m_Skin.InsertUpImage = find("InsertUp");
    m_Skin.InsertLeftImage = find("InsertLeft");

    TListViewStateTable x{}, y{};
    GetListViewStates(x);
    GetListViewStatesEx(y);
    for (int kind = 0; kind < TMusicListViewSkin::KindCount; ++kind)
        for (int s = 0; s < TMusicListViewSkin::StateCount; ++s) {
            std::string name = TMusicListViewItemKinds[size_t(kind)];
            if (kind == 0)
                name += {Letter(x, s, 2), 'X', Letter(x, s, 4)};
            else
                name += {Letter(y, s, 2), Letter(y, s, 3), Letter(y, s, 4)};
            m_Skin.StateImages[size_t(kind)][size_t(s)] = find(name);
        }
    if (TKivBitmap* first = m_Skin.StateImages[0][0]) {
        m_NumberWidth = first->ImageWidth();
        m_RowHeight = first->ImageHeight();
    } else {
        m_NumberWidth = m_RowHeight = 0;
    }

    auto loadFlaps = [&](const std::string& prefix, std::array<TKivBitmap*, 32>& group,
                         std::array<TKivBitmap*, 32>& item) {
        for (int s = 0; s < TMusicListViewSkin::StateCount; ++s) {
            group[size_t(s)] = find(prefix + Letter(y, s, 2) + Letter(y, s, 2));
            item[size_t(s)] = find(prefix + Letter(x, s, 1) + Letter(x, s, 6));
        }
        // Every flap table sets the column width from its entry 0, the last one wins.
        m_FlapWidth = group[0] ? group[0]->ImageWidth() : 0;
    };
    loadFlaps("FLAP-", m_Skin.GroupFlapImages, m_Skin.ItemFlapImages);

    for (int colour = 0; colour < TMusicListViewSkin::ColourCount; ++colour)
        for (int s = 0; s < TMusicListViewSkin::StateCount; ++s) {
            const std::string name = std::string(ColourFavouritePrefixes[colour]) + Letter(y, s, 2) +
                                     Letter(y, s, 3) + Letter(y, s, 4);
            m_Skin.ColourFavouriteImages[size_t(colour)][size_t(s)] = find(name);
            m_Skin.ColourFavouriteDimImages[size_t(colour)][size_t(s)] = find(name + "-dim");
        }
    for (auto& table : m_Skin.ColourGroupFlapImages) table.fill(nullptr);
    for (auto& table : m_Skin.ColourItemFlapImages) table.fill(nullptr);
    if (!Present())
        for (int colour = 0; colour < TMusicListViewSkin::ColourCount; ++colour)
            loadFlaps(ColourFlapPrefixes[colour], m_Skin.ColourGroupFlapImages[size_t(colour)],
                      m_Skin.ColourItemFlapImages[size_t(colour)]);

    if (m_RowBuffer)
        m_RowBuffer->SetHeight(m_RowHeight + m_RowGap);
}
