// Every picture the list asks for is in the generated PC and TV artwork:
// the parent-row arrows, the insertion-gap frames and the scroll-track
// marker in both presentations.

#include <string>
#include <vector>

#include "Browser/ListView/MusicListView.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/KivBitmaps.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"

namespace {

using namespace ListViewTest;

class MusicListViewGeneratedSkinTest : public KivTest {
protected:
    void TearDown() override {
        SetTVMode(false);
        InitializeApplicationGlobal({});
        KivTest::TearDown();
    }
};

// "table[index]" for every nil entry.
template <class TTable>
void CollectMissing(const char* name, const TTable& table, std::vector<std::string>& missing) {
    for (size_t i = 0; i < table.size(); ++i)
        if (!table[i])
            missing.push_back(std::string(name) + "[" + std::to_string(i) + "]");
}

TEST_F(MusicListViewGeneratedSkinTest, EveryNameIsPresentInBothPresentations) {
    for (bool tv : {false, true}) {
        InitializeApplicationGlobal({});
        SetTVMode(tv);
        TOwned<TGraphicsManager> manager(TGraphicsManager::Create(nullptr));
        manager->SetMode(tv ? 1 : 0);
        TOwned<TMusicListView> list(new TMusicListView());
        list->SetPresent(tv);
        list->SetBitmaps(manager->GetIcons().get());
        const TMusicListViewSkin& s = list->Skin();
        std::vector<std::string> missing;
        for (size_t kind = 0; kind < s.StateImages.size(); ++kind)
            CollectMissing(("StateImages" + std::to_string(kind)).c_str(), s.StateImages[kind], missing);
        CollectMissing("GroupFlapImages", s.GroupFlapImages, missing);
        CollectMissing("ItemFlapImages", s.ItemFlapImages, missing);
        for (size_t colour = 0; colour < 4; ++colour) {
            CollectMissing(("ColourFavouriteImages" + std::to_string(colour)).c_str(),
                           s.ColourFavouriteImages[colour], missing);
            CollectMissing(("ColourFavouriteDimImages" + std::to_string(colour)).c_str(),
                           s.ColourFavouriteDimImages[colour], missing);
            if (!tv) {
                CollectMissing(("ColourGroupFlapImages" + std::to_string(colour)).c_str(),
                               s.ColourGroupFlapImages[colour], missing);
                CollectMissing(("ColourItemFlapImages" + std::to_string(colour)).c_str(),
                               s.ColourItemFlapImages[colour], missing);
            }
        }
        for (size_t letter = 0; letter < 4; ++letter)
            CollectMissing(("DragInsertImages" + std::to_string(letter)).c_str(), s.DragInsertImages[letter],
                           missing);
        const std::vector<TKivBitmap*> singles = {s.InsertUpImage, s.InsertLeftImage, s.MarkerImage};
        CollectMissing("Singles", singles, missing);
        std::string names;
        for (const std::string& name : missing) names += " " + name;
        EXPECT_EQ(names, "") << (tv ? "TV" : "PC");
        // The last gap frame is one row picture high.
        EXPECT_EQ(s.DragInsertImages[0][9]->ImageHeight(), tv ? 60 : 47);
        EXPECT_EQ(list->RowBuffer()->Height(), tv ? 65 : 52);
        EXPECT_EQ(list->ScrollBar()->Width(),
                  tv ? 0 : manager->GetIcons()->Find("ScrollBarBodyN")->ImageWidth());
        list.reset();
    }
}

}  // namespace
