#include "Player/Panel/SourceAsset.h"

#include <gtest/gtest.h>

#include "PanelAssetsFixture.h"

using namespace PanelTest;

namespace {

class TEventLog : public TObject {
public:
    void Click(TObject*) { Events += "click "; }
    void LeftClick(TObject*) { Events += "left "; }
    void RightClick(TObject*) { Events += "right "; }
    void Press(TObject*, TMouseButton, int32_t, int32_t, TShiftState) { Events += "press "; }
    void Release(TObject*, TMouseButton, int32_t, int32_t, TShiftState) { Events += "release "; }
    std::string Events;
};

// The looks of a key's three parts: colours of the left arrow, label and right arrow.
struct TLooks {
    uint32_t Left, Label, Right;
    bool operator==(const TLooks&) const = default;
};

TLooks LooksOf(const TSourceAsset& key) {
    return {ColorAt(key, 0, 0), ColorAt(key, 14, 0), ColorAt(key, key.GetWidth() - 1, 0)};
}

TLooks Looks(const char* left, const char* label, const char* right) {
    return {ColorOf(left), ColorOf(label), ColorOf(right)};
}

class SourceAssetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_Key.SetName("CD");
        m_Key.SetCursor(5);
        m_Key.OnClick = TNotifyEvent::Bind(&m_Log, &TEventLog::Click);
        m_Key.OnLeftClick = TNotifyEvent::Bind(&m_Log, &TEventLog::LeftClick);
        m_Key.OnRightClick = TNotifyEvent::Bind(&m_Log, &TEventLog::RightClick);
        m_Key.OnPress = TKeyMouseEvent::Bind(&m_Log, &TEventLog::Press);
        m_Key.OnRelease = TKeyMouseEvent::Bind(&m_Log, &TEventLog::Release);
    }

    std::unique_ptr<TPanelAssets> m_Assets = MakeAssets();
    TSourceAsset m_Key{*m_Assets};
    TEventLog m_Log;
};

}  // namespace

TEST_F(SourceAssetTest, LabelsAsWideAsTheLogoLoseAnArrowOnEachSide) {
    EXPECT_EQ(m_Key.LabelN->GetWidth(), 108);
    EXPECT_EQ(m_Key.GetWidth(), 136);  // 14 + 108 + 14
    EXPECT_EQ(m_Key.GetView()->GetWidth(), 68);
    // Shared: a second key finds them narrowed and leaves them so.
    TSourceAsset other(*m_Assets);
    other.SetName("CD");
    EXPECT_EQ(other.LabelN->GetWidth(), 108);
    // The mute keys have only R and RA: their N and NA looks are EMPTYN.
    TSourceAsset mute(*m_Assets);
    mute.SetName("MUTE");
    EXPECT_EQ(mute.LabelN, m_Assets->Sources->Find("EMPTYN"));
    EXPECT_EQ(mute.LabelNA, m_Assets->Sources->Find("EMPTYN"));
    EXPECT_EQ(mute.LabelR, m_Assets->Sources->Find("MUTER"));
    // An empty key narrows the shared EMPTYR for the palette.
    TSourceAsset empty(*m_Assets);
    empty.SetName("");
    EXPECT_EQ(empty.LabelR, m_Assets->Sources->Find("EMPTYN"));
    EXPECT_EQ(empty.LeftRA, m_Assets->Arrows->Find("VOIDN"));
    EXPECT_EQ(m_Assets->Sources->Find("EMPTYR")->GetWidth(), 108);
}

TEST_F(SourceAssetTest, LookTable) {
    struct TCase {
        bool Arrows, Hot, Active, LabelPressed, LeftHot, LeftLatched;
        TLooks Expected;
    };
    const TCase cases[] = {
        {false, false, false, false, false, false, Looks("VOIDN", "CDN", "VOIDN")},
        {true, false, false, false, false, false, Looks("LEFTN", "CDN", "RIGHTN")},
        {false, true, false, false, false, false, Looks("VOIDR", "CDR", "VOIDR")},
        {true, true, false, false, false, false, Looks("LEFTR", "CDR", "RIGHTR")},
        {true, true, false, false, true, false, Looks("LEFTRR", "CDR", "RIGHTR")},
        {true, true, false, false, true, true, Looks("LEFTRA", "CDR", "RIGHTR")},
        {true, false, true, false, false, false, Looks("LEFTN", "CDNA", "RIGHTN")},
        {true, true, true, false, false, false, Looks("LEFTR", "CDRA", "RIGHTR")},
        {true, false, false, true, false, false, Looks("LEFTN", "CDN", "RIGHTN")},
        {true, true, false, true, false, false, Looks("LEFTR", "CDRA", "RIGHTR")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.Arrows << c.Hot << c.Active << c.LabelPressed << c.LeftHot << c.LeftLatched);
        m_Key.SetArrows(c.Arrows);
        m_Key.SetHot(c.Hot);
        m_Key.SetActive(c.Active);
        m_Key.SetLabelPressed(c.LabelPressed);
        m_Key.SetLeftHot(c.LeftHot);
        m_Key.SetLeftLatched(c.LeftLatched);
        EXPECT_EQ(LooksOf(m_Key), c.Expected);
    }
}

TEST_F(SourceAssetTest, ZonesFollowTheArrows) {
    m_Key.SetArrows(true);
    struct TCase {
        int32_t X;
        bool Cursor, ArrowHot;
    };
    // View 68 wide: arrows at 0..11 and 56..67.
    const TCase cases[] = {{0, false, true},  {11, false, true}, {12, true, false},
                           {55, true, false}, {56, false, true}, {67, false, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.X);
        m_Assets->PendingCursor = 0;
        m_Key.MouseMove(0, c.X, 3);
        EXPECT_EQ(m_Assets->PendingCursor, c.Cursor ? 5 : 0);
        EXPECT_TRUE(m_Key.GetHot());
        EXPECT_EQ(m_Key.GetLeftHot(), c.ArrowHot);
        EXPECT_EQ(m_Key.GetRightHot(), c.ArrowHot);
    }
    EXPECT_TRUE(m_Key.MouseMove(0, 68, 3));
    EXPECT_FALSE(m_Key.GetHot());
    EXPECT_FALSE(m_Key.GetLeftHot());
    // Without arrows the whole key is label.
    m_Key.SetArrows(false);
    m_Assets->PendingCursor = 0;
    m_Key.MouseMove(0, 0, 3);
    EXPECT_EQ(m_Assets->PendingCursor, 5);
    EXPECT_FALSE(m_Key.GetLeftHot());
}

TEST_F(SourceAssetTest, ClicksOfLabelAndArrows) {
    m_Key.SetArrows(true);
    m_Key.MouseDown(mbLeft, ssLeft, 30, 3);
    m_Key.MouseUp(mbLeft, 0, 30, 3);
    EXPECT_EQ(m_Log.Events, "press release click ");
    EXPECT_TRUE(m_Key.GetActive());
    m_Log.Events.clear();
    m_Key.MouseDown(mbLeft, ssLeft, 60, 3);
    m_Key.MouseUp(mbLeft, 0, 60, 3);
    EXPECT_EQ(m_Log.Events, "release right ");
    EXPECT_TRUE(m_Key.GetRightLatched());
    EXPECT_EQ(LooksOf(m_Key), Looks("LEFTR", "CDRA", "RIGHTRA"));
}

TEST_F(SourceAssetTest, LeftArrowReleasedOutsideFiresOnlyRelease) {
    m_Key.SetArrows(true);
    EXPECT_TRUE(m_Key.MouseDown(mbLeft, ssLeft, 3, 3));
    EXPECT_TRUE(m_Key.GetLeftPressed());
    EXPECT_TRUE(m_Key.MouseMove(ssLeft, -5, 3));  // captured: counts
    EXPECT_TRUE(m_Key.MouseUp(mbLeft, 0, -5, 3));
    EXPECT_EQ(m_Log.Events, "release ");
    EXPECT_FALSE(m_Key.GetLeftLatched());
    EXPECT_FALSE(m_Key.GetLeftPressed());
    EXPECT_FALSE(m_Key.GetHot());
}

TEST_F(SourceAssetTest, PaletteFreeAndPlacedLooks) {
    TPaletteAsset palette(*m_Assets);
    palette.Attach(&m_Key);
    EXPECT_FALSE(palette.GetFree());
    // Placed: the lit looks.
    EXPECT_EQ(palette.LabelN, m_Key.LabelR);
    EXPECT_EQ(palette.LabelNA, m_Key.LabelRA);
    EXPECT_EQ(palette.VoidN, m_Key.VoidR);
    EXPECT_EQ(palette.LeftN, m_Key.LeftR);
    EXPECT_EQ(palette.RightRR, m_Key.RightRR);
    EXPECT_EQ(LooksOf(palette), Looks("VOIDR", "CDR", "VOIDR"));
    // Free: the key's own looks, the arrows' RR looks replaced by R.
    palette.SetFree(true);
    EXPECT_EQ(palette.LabelN, m_Key.LabelN);
    EXPECT_EQ(palette.LeftRR, m_Key.LeftR);
    EXPECT_EQ(palette.RightRR, m_Key.RightR);
    EXPECT_EQ(LooksOf(palette), Looks("VOIDN", "CDN", "VOIDN"));
    // A key whose R label is its N label is placed as EMPTYR.
    TSourceAsset plain(*m_Assets);
    plain.SetName("NOSUCH");
    ASSERT_EQ(plain.LabelR, plain.LabelN);
    TPaletteAsset placed(*m_Assets);
    placed.Attach(&plain);
    EXPECT_EQ(placed.LabelN, m_Assets->Sources->Find("EMPTYR"));
    EXPECT_EQ(placed.LabelRA, m_Assets->Sources->Find("EMPTYR"));
}
