// The photo pane's header and footer without a window: which children each
// presentation and display mode shows, in which flow order, and where the
// Hide button sits; the header's view names and status label font.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../../Browser/ListPane/ListPaneTestSupport.h"
#include "Graphics/ApplicationGlobal.h"
#include "KivMediaCommunication/StringConstants.h"
#include "Photo/PhotoGUI/Thumbnails/PhotoListView.h"

namespace {

using namespace ListPaneTest;
using EButton = TMusicListFooter::EButton;

class PhotoListViewBarsTest : public KivTest {
protected:
    void TearDown() override {
        SetTVMode(false);
        KivTest::TearDown();
    }
    // A pane made in the given presentation, laid out 300 wide.
    TOwned<TPhotoListViewEx> MakePane(bool tv) {
        SetTVMode(tv);
        TOwned<TPhotoListViewEx> pane(new TPhotoListViewEx());
        pane->SetBounds(0, 0, 300, 600);
        return pane;
    }
    static std::vector<TKivBitmap*> ChildrenOf(TKivBitmap* node) {
        std::vector<TKivBitmap*> children;
        for (int32_t i = 0; i < node->ChildCount(); ++i) children.push_back(node->Children(i));
        return children;
    }
};

TEST_F(PhotoListViewBarsTest, HeaderShowsSelectorAndStatusOnlyOnThePc) {
    for (const bool tv : {false, true}) {
        SCOPED_TRACE(tv ? "TV" : "PC");
        auto pane = MakePane(tv);
        TPhotoListHeader* header = pane->PhotoHeader();
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->Height(), 68);
        std::vector<TKivBitmap*> expected;
        if (!tv)
            expected = {header->ViewSelector(), header->StatusLabel()};
        expected.insert(expected.end(),
                        {header->ViewIcon(), header->CaptionLabel(), header->CapacityLabel()});
        EXPECT_EQ(ChildrenOf(header), expected);
        // Laid out again for another mode: the same children, nothing twice.
        header->SetDisplayMode(3);
        EXPECT_EQ(ChildrenOf(header), expected);
        EXPECT_EQ(header->ViewIcon()->State(), 1);
        EXPECT_TRUE(header->ViewIcon()->Visible());
        EXPECT_EQ(header->CaptionLabel()->MarginLeft(), -12);
        EXPECT_EQ(header->StatusLabel()->ImageTop(), 68 - 16);
        EXPECT_FALSE(header->StatusLabel()->Visible());
        EXPECT_EQ(header->ViewSelector()->BitmapName(), "ViewNext");
        EXPECT_TRUE(header->CapacityLabel()->Transparent()) << "the caption shows through the capacity text";
    }
}

TEST_F(PhotoListViewBarsTest, ViewNamesAndTheStatusLabelsFont) {
    auto pane = MakePane(false);
    TPhotoListHeader* header = pane->PhotoHeader();
    const char* const names[] = {"Title", "Favorite", "Folder", "Year", "Trash", "NavRoot"};
    for (uint8_t view = 0; view < 6; ++view) EXPECT_EQ(header->GetViewName(view), names[view]);
    EXPECT_EQ(header->GetViewName(6), "");
    header->SetViews({0, 5}, {"All photos", "Devices"});
    header->SetView(5);
    EXPECT_EQ(header->BaseName(), "ViewNavRoot");

    TSyntheticLook look({});
    look.ApplyTo(pane.get());
    // The pane hands the header its own font set, whose key 48 is the set's 48 while active.
    TKivFonts* fonts = header->Fonts();
    ASSERT_NE(fonts, nullptr);
    EXPECT_EQ(header->StatusLabel()->Font(), fonts->Font(TPhotoListHeader::FontStatus));
    EXPECT_NE(header->StatusLabel()->Font(), nullptr);
}

// The footer's children per presentation, edit flag (FlagA), edit stage
// (FlagB), alternative button (FlagC) and display mode.
TEST_F(PhotoListViewBarsTest, FooterButtonSetsPerModeAndEditStage) {
    struct TCase {
        bool Tv;
        uint8_t Edit, Stage, Alternative, Mode;
        std::vector<EButton> Buttons;  // after the label in TV
    };
    const TCase cases[] = {
        {false, 0, 0, 0, 1, {EButton::ShowEdit, EButton::ShowList, EButton::Hide}},
        {false, 0, 0, 0, 2, {EButton::ShowEdit, EButton::HideList, EButton::Hide}},
        {false, 0, 0, 0, 3, {EButton::HideList, EButton::Hide}},
        {false, 0, 0, 1, 1, {EButton::ShowEdit, EButton::ShowList, EButton::Show}},
        {false, 0, 0, 1, 3, {EButton::HideList, EButton::Show}},
        {false, 0, 0, 0, 0, {}},
        {false, 0, 0, 0, 4, {}},
        {false, 1, 0, 0, 3, {EButton::HideEdit, EButton::New, EButton::Delete}},
        {false, 1, 1, 0, 3, {EButton::HideEdit, EButton::New, EButton::Delete}},
        {false, 1, 2, 0, 3, {}},
        {false, 1, 0, 0, 1, {}},
        {false, 1, 0, 0, 2, {}},
        {true, 0, 0, 0, 1, {}},
        {true, 1, 0, 1, 3, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.Tv ? "TV" : "PC") << " edit " << int(c.Edit) << " stage " << int(c.Stage)
                     << " alternative " << int(c.Alternative) << " mode " << int(c.Mode));
        auto pane = MakePane(c.Tv);
        TPhotoListFooter* footer = pane->PhotoFooter();
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->Height(), 68);
        footer->SetFlagA(c.Edit);
        footer->SetFlagB(c.Stage);
        footer->SetFlagC(c.Alternative);
        footer->SetDisplayMode(c.Mode);
        std::vector<TKivBitmap*> expected;
        if (c.Tv)
            expected = {footer->Label(), footer->ScrollUpButton()};
        for (EButton b : c.Buttons) expected.push_back(footer->Button(b));
        EXPECT_EQ(ChildrenOf(footer), expected);
        EXPECT_EQ(footer->Label()->PaddingBottom(), c.Tv ? 0 : 5);
    }
}

TEST_F(PhotoListViewBarsTest, HideKeepsShowEditsPlaceInModeThree) {
    auto pane = MakePane(false);
    TPhotoListFooter* footer = pane->PhotoFooter();
    TKivButton* showEdit = footer->Button(EButton::ShowEdit);
    for (const uint8_t alternative : {0, 1}) {
        footer->SetFlagC(alternative);
        TKivButton* hide = footer->Button(alternative ? EButton::Show : EButton::Hide);
        footer->SetDisplayMode(2);
        EXPECT_EQ(hide->MarginLeft(), 0);
        footer->SetDisplayMode(3);
        EXPECT_EQ(hide->MarginLeft(), showEdit->MarginLeft() + showEdit->Width());
        EXPECT_EQ(hide->MarginLeft(), 60);
        EXPECT_EQ(showEdit->GetParent(), nullptr) << "ShowEdit itself is gone in mode 3";
    }
}

TEST_F(PhotoListViewBarsTest, FooterButtonsAreStyledAsThePhotoFooterWants) {
    auto pane = MakePane(false);
    TPhotoListFooter* footer = pane->PhotoFooter();
    struct TCase {
        EButton Button;
        uint8_t Align;
        int32_t Width;
        const char* BitmapName;
        int32_t LookTop;
    };
    const TCase cases[] = {
        {EButton::ShowList, 3, 60, "ShowList", 27}, {EButton::HideList, 3, 60, "HideList", 27},
        {EButton::ShowEdit, 1, 60, "ShowEdit", 27}, {EButton::HideEdit, 1, 60, "HideEdit", 27},
        {EButton::New, 2, 170, "New", 29},          {EButton::Delete, 3, 80, "Delete", 0},
        {EButton::Hide, 2, 80, "Hide", 32},         {EButton::Show, 2, 80, "New", 29},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.BitmapName);
        TKivButton* button = footer->Button(c.Button);
        EXPECT_EQ(button->HorzAlign(), c.Align);
        EXPECT_EQ(button->Width(), c.Width);
        EXPECT_EQ(button->BitmapName(), c.BitmapName);
        EXPECT_TRUE(button->Transparent());
        for (int32_t s = 0; s < TKivButton::StateCount; ++s)
            EXPECT_EQ(button->GetStateBitmap(s)->MarginTop(), c.LookTop);
    }
    EXPECT_EQ(footer->Button(EButton::New)->PaddingLeft(), 15);
    EXPECT_EQ(footer->Button(EButton::Delete)->Caption(), "");
    EXPECT_EQ(footer->Button(EButton::Show)->Caption(), GetString(TTextId::PaneShowHidden));
}

}  // namespace
