#pragma once
// A list over a synthetic skin for the list tests: every name the list asks
// for, each a solid image of its own colour, so a test can tell which picture
// landed where. Rows are 47 px (PC) or 60 px (TV) high, number columns 47 px,
// flaps 32 px, the scroll thumb 12 px wide.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"

namespace ListViewTest {

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TOwned = std::unique_ptr<T, TFree>;

inline constexpr int32_t SkinNumberWidth = 47, SkinFlapWidth = 32, SkinThumbWidth = 12;

// A 24-bit image of one colour.
inline TOwned<TKivBitmap> SolidImage(int32_t width, int32_t height, uint32_t colour) {
    TOwned<TKivBitmap> image(new TKivBitmap());
    image->ChangeImageSize(width, height, pf24bit);
    image->FillRect(image->GetImageRect(), colour);
    return image;
}

// Letters a list can ask for in a state name.
inline const std::string StateLetters = "B12345W";

class TSyntheticSkin {
public:
    // rowHeight 47 (PC) or 60 (TV); names in skip are left out.
    explicit TSyntheticSkin(int32_t rowHeight, const std::vector<std::string>& skip = {})
        : m_Bitmaps(new TKivBitmaps()) {
        uint32_t colour = 0x010203;
        auto add = [&](const std::string& name, int32_t w, int32_t h) {
            for (const std::string& s : skip)
                if (s == name)
                    return;
            TOwned<TKivBitmap> image = SolidImage(w, h, colour);
            colour = (colour * 2654435761u + 0x1F3B5D) & 0xFFFFFF;
            if (colour == 0)
                colour = 1;
            TKivBitmap* added = m_Bitmaps->Add(name, image.get());
            m_Names[added] = name;
        };
        m_Bitmaps->BeginUpdate();
        // Plain rows are named with an "X" in the middle, the others with three letters.
        for (char a : StateLetters)
            for (char c : StateLetters) add(std::string("TRK-") + a + 'X' + c, SkinNumberWidth, rowHeight);
        for (const char* prefix : {"FAV-", "FOL-", "YEA-", "TRA-", "rFAV-", "gFAV-", "yFAV-", "bFAV-"})
            for (char a : StateLetters)
                for (char b : StateLetters)
                    for (char c : StateLetters) {
                        const std::string name = std::string(prefix) + a + b + c;
                        if (prefix[1] != 'F') {
                            add(name, SkinNumberWidth, rowHeight);
                            continue;
                        }
                        // The colour-list looks are only looked up, never painted here.
                        add(name, 2, 2);
                        add(name + "-dim", 2, 2);
                    }
        for (const char* prefix : {"FLAP-", "rFLAP-", "gFLAP-", "yFLAP-", "bFLAP-"})
            for (char a : StateLetters)
                for (char b : StateLetters) add(std::string(prefix) + a + b, SkinFlapWidth, rowHeight);
        for (char letter = 'A'; letter <= 'D'; ++letter)
            for (int n = 1; n <= 10; ++n)
                add("DragInsert" + std::string(1, letter) + std::to_string(n), 40, n * 5);
        add("InsertUp", 20, 20);
        add("InsertLeft", 20, 20);
        add("LGTriangleMarker", 8, 8);
        add("ScrollBarTopN", SkinThumbWidth, 6);
        add("ScrollBarBodyN", SkinThumbWidth, 10);
        add("ScrollBarBottomN", SkinThumbWidth, 6);
        m_Bitmaps->EndUpdate();
    }
    TKivBitmaps* Bitmaps() const { return m_Bitmaps.get(); }
    // The name an entry was found under; "" for nullptr.
    std::string NameOf(const TKivBitmap* image) const {
        auto it = m_Names.find(image);
        return it == m_Names.end() ? "" : it->second;
    }

private:
    TOwned<TKivBitmaps> m_Bitmaps;
    std::map<const TKivBitmap*, std::string> m_Names;
};

// A list of the given size over skin with count rows "Row <i>".
inline TOwned<TMusicListView> MakeList(TKivBitmaps* bitmaps, int32_t width, int32_t height, int32_t count) {
    TOwned<TMusicListView> list(new TMusicListView());
    list->SetBitmaps(bitmaps);
    list->SetBounds(0, 0, width, height);
    list->BeginUpdate();
    for (int32_t i = 0; i < count; ++i) {
        TMusicListViewItem* item = list->AddItem();
        item->SetCaption("Row " + std::to_string(i));
        item->SetNumber(i + 1);
    }
    list->EndUpdate();
    return list;
}

// A row of a list built by MakeTree: its caption, id and child rows.
struct TTreeRow {
    std::string Caption;
    TDbId Id;
    std::vector<TTreeRow> Children = {};
};

// Adds rows (and their child rows, folded) to list.
inline void AddTree(TMusicListView& list, const std::vector<TTreeRow>& rows) {
    for (const TTreeRow& row : rows) {
        TMusicListViewItem* item = list.AddItem();
        item->SetCaption(row.Caption);
        item->SetDbId(row.Id);
        for (const TTreeRow& child : row.Children) {
            TMusicListViewItem* sub = item->AddChild();
            sub->SetCaption(child.Caption);
            sub->SetDbId(child.Id);
        }
    }
}

// The row (top-level or child) with that caption; nullptr when none.
inline TMusicListViewItem* FindRow(const TMusicListView& list, const std::string& caption) {
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        TMusicListViewItem* item = list.GetItem(i);
        if (item->GetCaption() == caption)
            return item;
        for (int32_t j = 0; j < item->GetChildCount(); ++j)
            if (item->GetChild(j)->GetCaption() == caption)
                return item->GetChild(j);
    }
    return nullptr;
}

inline std::string CaptionOf(const TMusicListViewItem* item) {
    return item ? item->GetCaption() : "(nil)";
}

// A font that records what the rows lay out and paints nothing: each text is
// 8 px per character wide and 10 px high.
class TRecordingFont : public TKivFont {
public:
    void LayoutText(const std::string& text, uint8_t alignment, uint8_t /*wrapMode*/,
                    const std::string& /*ellipsis*/, int32_t maxWidth, int32_t /*maxHeight*/,
                    TKivTextRect& rect) override {
        Texts.push_back(text);
        rect = TKivTextRect{};
        rect.Text = text;
        rect.Alignment = alignment;
        rect.Width = std::min<int32_t>(8 * static_cast<int32_t>(text.size()), std::max(0, maxWidth));
        rect.Height = text.empty() ? 0 : 10;
    }
    void PaintText(TKivBitmap* /*target*/, const TKivTextRect& rect, int32_t /*x*/, int32_t /*y*/) override {
        Painted.push_back(rect.Text);
    }
    std::vector<std::string> Texts;
    std::vector<std::string> Painted;
};

}  // namespace ListViewTest
