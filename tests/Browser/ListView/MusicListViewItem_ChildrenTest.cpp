// Child rows of a list row: the container, folded and expanded heights, new
// row heights, removal and the child queries. Rows are 52 px high.

#include <gtest/gtest.h>

#include <string>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivMediaCommunication/KivException.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"

namespace {

using namespace ListViewTest;

constexpr int32_t RowH = 52;

class MusicListViewItemChildrenTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_List = MakeList(m_Skin.Bitmaps(), 300, 520, 0);
        AddTree(*m_List, {{"G",
                           TDbId(1, 10, -1),
                           {{"c0", TDbId(1, 10, 100)}, {"c1", TDbId(1, 10, 101)}, {"c2", TDbId(1, 10, 102)}}},
                          {"After", TDbId(1, 11, -1)}});
        m_Group = m_List->GetItem(0);
    }
    TSyntheticSkin m_Skin{47};
    TOwned<TMusicListView> m_List;
    TMusicListViewItem* m_Group = nullptr;
};

TEST_F(MusicListViewItemChildrenTest, ChildrenArriveFoldedAndExpandOpensThemAtOnce) {
    ASSERT_TRUE(m_Group->HasChildContainer());
    EXPECT_EQ(m_Group->GetChildCount(), 3);
    EXPECT_EQ(m_Group->Height(), RowH);
    EXPECT_EQ(m_Group->RowTop(), RowH);
    EXPECT_EQ(m_Group->ChildContainer()->Height(), 3 * RowH);
    EXPECT_FALSE(m_Group->IsExpanded());
    EXPECT_EQ(m_List->GetItem(1)->Top() - m_Group->Top(), RowH);

    m_Group->Expand(EScrollMotion::Jump);
    EXPECT_EQ(m_Group->Height(), 4 * RowH);
    EXPECT_TRUE(m_Group->IsExpanded());
    EXPECT_EQ(m_List->GetItem(1)->Top() - m_Group->Top(), 4 * RowH);
    EXPECT_EQ(m_Group->GetChild(2)->GetTopInList() - m_Group->GetTopInList(), 3 * RowH);

    // A child added to an open group stays out of sight until the row is refitted.
    TMusicListViewItem* added = m_Group->AddChild();
    EXPECT_EQ(m_Group->Height(), 4 * RowH);
    m_Group->RefitHeight();
    EXPECT_EQ(m_Group->Height(), 5 * RowH);
    m_Group->RemoveChildItem(added);
    EXPECT_EQ(m_Group->GetChildCount(), 3);

    m_Group->Fold(EScrollMotion::Jump);
    EXPECT_EQ(m_Group->Height(), RowH);
    EXPECT_EQ(m_Group->GetChildCount(), 3);  // folding keeps the children
}

TEST_F(MusicListViewItemChildrenTest, ChildQueriesAndTheirErrors) {
    EXPECT_EQ(m_Group->GetChild(1)->GetCaption(), "c1");
    EXPECT_EQ(m_Group->GetLastChild()->GetCaption(), "c2");
    EXPECT_EQ(m_Group->IndexOfChild(m_Group->GetChild(2)), 2);
    EXPECT_EQ(m_Group->IndexOfChild(m_List->GetItem(1)), -1);
    EXPECT_EQ(m_Group->IndexOfChildDbId(TDbId(9, 10, 101)), 1);  // GroupId and FileId decide
    EXPECT_EQ(m_Group->IndexOfChildDbId(TDbId(1, 10, 999)), -1);
    EXPECT_EQ(m_Group->GetChild(0)->GetParentItem(), m_Group);
    EXPECT_EQ(m_Group->GetParentItem(), nullptr);
    EXPECT_FALSE(m_Group->IsChildListEmpty());
    m_Group->GetChild(0)->SetEmpty(true);
    EXPECT_TRUE(m_Group->IsChildListEmpty());
    EXPECT_THROW(m_Group->GetChild(3), EKivFatal);

    TMusicListViewItem* plain = m_List->GetItem(1);
    EXPECT_EQ(plain->GetChildCount(), 0);
    EXPECT_EQ(plain->GetLastChild(), nullptr);
    EXPECT_TRUE(plain->IsChildListEmpty());
    EXPECT_EQ(plain->IndexOfChild(m_Group->GetChild(0)), -1);
    try {
        plain->GetChild(0);
        FAIL() << "no error";
    } catch (const EKivFatal& e) {
        EXPECT_STREQ(e.what(), "TMusicListViewItem.Items[0]: Index out of bounds");
    }
}

TEST_F(MusicListViewItemChildrenTest, CollapseFreesTheChildrenAndTheContainer) {
    m_Group->Expand(EScrollMotion::Jump);
    m_Group->Collapse();
    EXPECT_FALSE(m_Group->HasChildContainer());
    EXPECT_EQ(m_Group->GetChildCount(), 0);
    EXPECT_EQ(m_Group->Height(), RowH);
    // The parent row keeps two rows.
    m_Group->AddChild();
    m_List->ParentRowItem = m_Group;
    m_Group->Collapse();
    EXPECT_EQ(m_Group->Height(), 2 * RowH);
    // The last child removed takes the container with it.
    TMusicListViewItem* only = m_List->GetItem(1)->AddChild();
    m_List->GetItem(1)->RemoveChildItem(only);
    EXPECT_FALSE(m_List->GetItem(1)->HasChildContainer());
}

TEST_F(MusicListViewItemChildrenTest, ANewRowHeightKeepsOpenGroupsOpenAndFoldedOnesFolded) {
    TMusicListViewItem* other = m_List->GetItem(1);
    other->AddChild();
    other->AddChild();
    m_Group->Expand(EScrollMotion::Jump);
    const struct { int32_t Height; } cases[] = {{65}, {40}, {RowH}};
    for (const auto& c : cases) {
        m_Group->SetItemHeight(c.Height);
        other->SetItemHeight(c.Height);
        EXPECT_EQ(m_Group->RowTop(), c.Height);
        EXPECT_EQ(m_Group->GetChild(2)->Height(), c.Height);
        EXPECT_EQ(m_Group->ChildContainer()->Height(), 3 * c.Height);
        EXPECT_EQ(m_Group->Height(), 4 * c.Height);
        EXPECT_EQ(other->Height(), c.Height);
        EXPECT_EQ(other->ChildContainer()->Height(), 2 * c.Height);
        EXPECT_EQ(other->GetChild(1)->Top(), c.Height);
    }
    // The switch of presentation uses it for every row.
    m_List->SetPresent(true);
    EXPECT_TRUE(m_Group->IsExpanded());
    EXPECT_FALSE(other->IsExpanded());
}

}  // namespace
