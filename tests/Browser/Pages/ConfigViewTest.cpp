// The settings page over the real registry store: focus walks, value steps,
// row texts, loading after construction and saving on the way out.

#include "Browser/Pages/ConfigView.h"

#include <memory>
#include <vector>

#include "Browser/Pages/ConfigViewAssets.h"
#include "ConfigTestSupport.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "KivTest.h"

namespace {

using namespace ConfigTest;

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
using TPagePtr = std::unique_ptr<TTestPage, TFree>;

TPagePtr MakePage(TEditorLog& log, const std::vector<TRowPlan>& rows) {
    return TPagePtr(TConfigView::Create<TTestPage>(&log, rows));
}

struct TSaveCounter {
    int Count = 0;
    void Saved(TObject* /*sender*/) { ++Count; }
};

class ConfigViewTest : public KivTest {
protected:
    TEditorLog m_Log;
};

TEST_F(ConfigViewTest, APageIsBuiltFromItsAssetsAndRows) {
    TPagePtr page = MakePage(m_Log, {{TRowKind::OkCancel, 0}, {TRowKind::Value, 1}, {TRowKind::Plain}});
    ASSERT_NE(page->Assets(), nullptr);
    EXPECT_EQ(page->Bitmaps(), page->Assets()->Bitmaps());
    EXPECT_EQ(page->Fonts(), page->Assets()->Fonts());
    EXPECT_EQ(page->Color(), 0u);
    EXPECT_TRUE(page->Buffered());
    EXPECT_EQ(page->Assets()->Fonts()->Font(0), page->Assets()->Verdana12N());
    EXPECT_EQ(page->Assets()->Fonts()->Font(1), page->Assets()->Verdana12NA());
    EXPECT_EQ(page->CaptionLabel()->Font(), page->Assets()->Verdana12NA());
    EXPECT_EQ(page->Assets()->Verdana12NA()->GetBitmaps()->Count(), 191);
    const struct {
        const char* Name;
        int32_t Width, Height;
    } looks[] = {{"ItemOkN", 32, 32},      {"ItemOkNA", 32, 32},    {"ItemCancelN", 32, 32},
                 {"ItemCancelNA", 32, 32}, {"ItemCaptionN", 4, 30}, {"ItemCaptionNA", 4, 30},
                 {"ItemValueN", 24, 20},   {"ItemValueNA", 24, 20}};
    for (const auto& look : looks) {
        TKivBitmap* image = page->Assets()->Bitmaps()->Find(look.Name);
        ASSERT_NE(image, nullptr) << look.Name;
        EXPECT_EQ(image->ImageWidth(), look.Width) << look.Name;
        EXPECT_EQ(image->ImageHeight(), look.Height) << look.Name;
    }
    // The row panel sits in the centre panel, which is as high as its parts.
    EXPECT_EQ(page->ItemPanel()->GetParent(), page->CenterPanel());
    EXPECT_EQ(page->ItemPanel()->ItemCount(), 3);
    EXPECT_EQ(page->ItemPanel()->Height(), 3 * TConfigViewItem::DefaultHeight);
    EXPECT_EQ(page->CenterPanel()->Height(), page->ItemPanel()->Height() + page->CaptionLabel()->Height());
    TConfigViewItem* row = page->ItemPanel()->Items(0);
    EXPECT_EQ(row->Width(), TConfigViewItem::DefaultWidth);
    EXPECT_EQ(row->ValueButton()->Width(), TConfigViewItem::DefaultValueWidth);
    // The focused on/off row shows the active "ItemOk" look.
    EXPECT_TRUE(row->IsFocused());
    EXPECT_EQ(row->ValueButton()->BitmapName(), "ItemOk");
    EXPECT_EQ(row->ValueButton()->ShownState(), 1);
    EXPECT_EQ(row->ValueButton()->GetStateBitmap(1)->ImageWidth(), 32);
    EXPECT_EQ(row->CaptionButton()->Font(), page->Assets()->Verdana12NA());
    EXPECT_EQ(page->ItemPanel()->Items(1)->CaptionButton()->Font(), page->Assets()->Verdana12N());
}

TEST_F(ConfigViewTest, FocusSkipsDarkenedAndHiddenRowsAndWraps) {
    TPagePtr page = MakePage(m_Log, {{TRowKind::Value, 1, 128},
                                     {TRowKind::OkCancel, 0, 1},
                                     {TRowKind::Value, 1},
                                     {TRowKind::Plain},
                                     {TRowKind::OkCancel, 3},
                                     {TRowKind::Plain}});
    page->ItemPanel()->Items(5)->SetVisible(false);
    auto focusedIndex = [&] { return page->ItemPanel()->IndexOfItem(page->GetFocusedItem()); };
    EXPECT_EQ(focusedIndex(), 2);
    std::vector<int32_t> walk;
    for (int i = 0; i < 4; ++i) {
        page->FocusNext();
        walk.push_back(focusedIndex());
    }
    EXPECT_EQ(walk, (std::vector<int32_t>{3, 4, 2, 3}));
    walk.clear();
    for (int i = 0; i < 3; ++i) {
        page->FocusPrevious();
        walk.push_back(focusedIndex());
    }
    EXPECT_EQ(walk, (std::vector<int32_t>{2, 4, 3}));
    // Exactly the focused row shows the active look.
    for (int32_t i = 0; i < page->ItemPanel()->ItemCount(); ++i)
        EXPECT_EQ(page->ItemPanel()->Items(i)->IsFocused(), i == 3) << i;
}

TEST_F(ConfigViewTest, ASingleFocusableRowKeepsTheFocus) {
    TPagePtr page =
        MakePage(m_Log, {{TRowKind::OkCancel, 0, 255}, {TRowKind::Value, 1}, {TRowKind::OkCancel, 3, 40}});
    TConfigViewItem* only = page->ItemPanel()->Items(1);
    EXPECT_EQ(page->GetFocusedItem(), only);
    page->FocusNext();
    EXPECT_EQ(page->GetFocusedItem(), only);
    page->FocusPrevious();
    EXPECT_EQ(page->GetFocusedItem(), only);
    EXPECT_TRUE(only->IsFocused());
}

TEST_F(ConfigViewTest, WithoutAFocusableRowNothingMoves) {
    TPagePtr page = MakePage(m_Log, {{TRowKind::Value, 1, 10}});
    EXPECT_EQ(page->GetFocusedItem(), nullptr);
    page->FocusNext();
    page->IncreaseValue();
    EXPECT_EQ(page->GetFocusedItem(), nullptr);
    EXPECT_EQ(page->Row<TConfigViewValueItem>(0)->Value(), 7);
}

TEST_F(ConfigViewTest, StepsKeepTheValueWithinItsLimits) {
    const struct {
        int32_t Start, Step, Min, Max;
        bool Up;
        int32_t Expected;
    } cases[] = {
        {7, 5, 0, 10, true, 10},
        {10, 1, 0, 10, true, 10},
        {5, 1, 0, 10, true, 6},
        {3, 5, 0, 10, false, 0},
        {5, 1, 0, 10, false, 4},
        {15, 1, 0, 10, true, 10},
        {2000, 50, 2000, 9000, false, 2000},
        {2147483647, 1, 0, 10, true, 10},
    };
    TPagePtr page = MakePage(m_Log, {{TRowKind::Value, 1}});
    auto* row = page->Row<TConfigViewValueItem>(0);
    for (const auto& c : cases) {
        row->Step = c.Step;
        row->Min = c.Min;
        row->Max = c.Max;
        row->SetValue(c.Start);
        c.Up ? page->IncreaseValue() : page->DecreaseValue();
        EXPECT_EQ(row->Value(), c.Expected) << c.Start << (c.Up ? " + " : " - ") << c.Step;
        EXPECT_EQ(row->ValueButton()->Caption(), std::to_string(c.Expected));
    }
}

TEST_F(ConfigViewTest, AnOnOffRowTogglesBothWays) {
    TPagePtr page = MakePage(m_Log, {{TRowKind::OkCancel, 0}});
    auto* row = page->Row<TConfigViewOkCancelItem>(0);
    ASSERT_TRUE(row->Ok());
    const int before = page->PanelChanges;
    page->IncreaseValue();
    EXPECT_FALSE(row->Ok());
    EXPECT_EQ(row->ValueButton()->BitmapName(), "ItemCancel");
    page->DecreaseValue();
    EXPECT_TRUE(row->Ok());
    EXPECT_EQ(row->ValueButton()->BitmapName(), "ItemOk");
    EXPECT_EQ(page->PanelChanges, before + 2);
}

TEST_F(ConfigViewTest, SetValueDoesNotLimitAndTheTextCarriesPrefixAndSuffix) {
    TPagePtr page = MakePage(m_Log, {{TRowKind::Value, 1}});
    auto* row = page->Row<TConfigViewValueItem>(0);
    row->SetValue(15);
    EXPECT_EQ(row->Value(), 15);
    EXPECT_EQ(row->ValueButton()->Caption(), "15");
    row->SetValue(5);
    row->SetPrefix("x");
    row->SetSuffix(" s");
    EXPECT_EQ(row->ValueButton()->Caption(), "x5 s");
    row->SetPrefix("");
    row->SetSuffix("");
    EXPECT_EQ(row->ValueButton()->Caption(), "5");
}

TEST_F(ConfigViewTest, RowsLoadTheStoredValuesAfterConstruction) {
    {
        TTestEditor editor;
        editor.WriteValue(0, false);
        editor.WriteValue(1, int32_t(3));
    }
    TPagePtr page = MakePage(m_Log, {{TRowKind::OkCancel, 0}, {TRowKind::Value, 1}, {TRowKind::OkCancel, 3}});
    EXPECT_FALSE(page->Row<TConfigViewOkCancelItem>(0)->Ok());
    EXPECT_EQ(page->Row<TConfigViewValueItem>(1)->Value(), 3);
    // "Off" was missing: its default was written and read.
    EXPECT_FALSE(page->Row<TConfigViewOkCancelItem>(2)->Ok());
    EXPECT_EQ(m_Log.Writes, (std::vector<int32_t>{3}));
}

TEST_F(ConfigViewTest, DestroyingThePageWritesEverySavableRow) {
    for (bool skipFirst : {false, true}) {
        TEditorLog log;
        TPagePtr page = MakePage(log, {{TRowKind::OkCancel, 0}, {TRowKind::Plain}, {TRowKind::Value, 1}});
        page->SkipSave = skipFirst;
        page->FocusNext();
        page->FocusNext();
        page->IncreaseValue();  // 7 -> 8
        page->FocusNext();
        page->IncreaseValue();  // on -> off
        log.Writes.clear();
        TSaveCounter saved;
        page->Row<TConfigViewValueItem>(2)->OnSaved = TKivNotifyEvent::Bind(&saved, &TSaveCounter::Saved);
        page.reset();
        const std::vector<int32_t> expected =
            skipFirst ? std::vector<int32_t>{1} : std::vector<int32_t>{0, 1};
        EXPECT_EQ(log.Writes, expected) << skipFirst;
        EXPECT_EQ(saved.Count, 1);
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(TestKey, false));
        EXPECT_EQ(reg.ReadInteger("Count"), 8);
        EXPECT_EQ(reg.ReadBool("Flag"), skipFirst) << skipFirst;
        TTestEditor reset;
        reset.WriteValue(0, true);
        reset.WriteValue(1, int32_t(7));
    }
}

TEST_F(ConfigViewTest, WritesThatRaiseAreLoggedAndDestructionCompletes) {
    TDebugLines lines;
    TPagePtr page = MakePage(m_Log, {{TRowKind::OkCancel, 0}, {TRowKind::Value, 1}});
    m_Log.FailWrites = true;
    EXPECT_NO_THROW(page.reset());
    EXPECT_TRUE(lines.Contains("Failed to set data for 'Flag'"));
    EXPECT_TRUE(lines.Contains("Failed to set data for 'Count'"));
}

TEST_F(ConfigViewTest, APageWhoseLoadFailedWritesNothing) {
    {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(TestKey, true));
        reg.WriteString("Count", "many");
    }
    EXPECT_THROW(MakePage(m_Log, {{TRowKind::OkCancel, 0}, {TRowKind::Value, 1}}),
                 Platform::ERegistryException);
    // Only the missing "Flag" got its default while loading; nothing was saved.
    EXPECT_EQ(m_Log.Writes, (std::vector<int32_t>{0}));
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(TestKey, false));
    EXPECT_EQ(reg.ReadString("Count"), "many");
}

}  // namespace
