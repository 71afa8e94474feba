// The marked rows of a list: group marks stand alone, file marks may be kept
// to one parent, compound operations report once, and the focus reports too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"
#include "Platform/Classes/Exception.h"

namespace {

using namespace ListViewTest;

struct TMarkCounter {
    int32_t Count = 0;
    void Changed(TObject* /*sender*/) { ++Count; }
};

class MusicListViewMarkingTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_List = MakeList(m_Skin.Bitmaps(), 300, 520, 0);
        AddTree(*m_List, {{"G1", TDbId(1, 10, -1), {{"f10", TDbId(1, 10, 100)}, {"f11", TDbId(1, 10, 101)}}},
                          {"G2", TDbId(1, 11, -1), {{"f20", TDbId(1, 11, 110)}, {"f21", TDbId(1, 11, 111)}}},
                          {"T", TDbId(1, 12, 120)}});
        m_List->OnMarkChange = TKivNotifyEvent::Bind(&m_Counter, &TMarkCounter::Changed);
    }
    TMusicListViewItem* Row(const std::string& caption) { return FindRow(*m_List, caption); }
    std::vector<std::string> Marked() {
        std::vector<std::string> names;
        for (int32_t i = 0; i < m_List->GetMarkedCount(); ++i)
            names.push_back(m_List->GetMarkedItem(i)->GetCaption());
        return names;
    }
    // Marks without counting.
    void Preset(const std::vector<std::string>& captions) {
        for (const std::string& c : captions) m_List->MarkItem(Row(c), EMarkNotify::Silent, EMarkScope::Any);
        m_Counter.Count = 0;
    }
    TSyntheticSkin m_Skin{47};
    TMarkCounter m_Counter;
    TOwned<TMusicListView> m_List;
};

TEST_F(MusicListViewMarkingTest, MarkItemKeepsTheRulesAndReportsOncePerOperation) {
    using V = std::vector<std::string>;
    const struct {
        const char* Label;
        V Before;
        const char* Mark;
        EMarkNotify Notify;
        EMarkScope Scope;
        V After;
        int32_t Reports;
    } cases[] = {
        {"a file joins", {"f10"}, "f11", EMarkNotify::Notify, EMarkScope::Any, {"f10", "f11"}, 1},
        {"other parents stay",
         {"f10", "T"},
         "f20",
         EMarkNotify::Notify,
         EMarkScope::Any,
         {"f10", "T", "f20"},
         1},
        {"same parent only",
         {"f10", "T", "f11"},
         "f20",
         EMarkNotify::Notify,
         EMarkScope::SameParentOnly,
         {"f20"},
         1},
        {"a group clears file marks",
         {"f10", "f21", "T"},
         "G1",
         EMarkNotify::Notify,
         EMarkScope::Any,
         {"G1"},
         1},
        {"silent", {"f10", "f21"}, "G2", EMarkNotify::Silent, EMarkScope::Any, {"G2"}, 0},
        {"already marked", {"f10"}, "f10", EMarkNotify::Notify, EMarkScope::Any, {"f10"}, 0},
    };
    for (const auto& c : cases) {
        m_List->UnmarkAll();
        Preset(c.Before);
        m_List->MarkItem(Row(c.Mark), c.Notify, c.Scope);
        EXPECT_EQ(Marked(), c.After) << c.Label;
        EXPECT_EQ(m_Counter.Count, c.Reports) << c.Label;
        for (const char* name : {"G1", "f10", "f11", "G2", "f20", "f21", "T"}) {
            const bool listed = std::find(c.After.begin(), c.After.end(), name) != c.After.end();
            EXPECT_EQ(Row(name)->IsMarked(), listed) << c.Label << " " << name;
        }
    }
}

TEST_F(MusicListViewMarkingTest, UnmarkingAndSiblingsReportOnce) {
    Preset({"f10", "T"});
    m_List->UnmarkItem(Row("T"));
    EXPECT_EQ(Marked(), std::vector<std::string>{"f10"});
    EXPECT_EQ(m_Counter.Count, 1);
    m_List->UnmarkItem(Row("T"));  // not marked: nothing
    EXPECT_EQ(m_Counter.Count, 1);

    Preset({"f10", "f11", "T"});
    m_List->UnmarkAll();
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(m_Counter.Count, 1);

    // The siblings of the first marked row.
    Preset({"f21", "T"});
    m_List->MarkAllSiblings();
    EXPECT_EQ(Marked(), (std::vector<std::string>{"f20", "f21"}));
    EXPECT_EQ(m_Counter.Count, 1);

    // Nothing marked: the children of the active group.
    Preset({});
    m_List->UnmarkAll();
    m_Counter.Count = 0;
    Row("G1")->SetKind(1);
    Row("G1")->SetActive(true);
    ASSERT_EQ(m_List->ActiveGroupItem, Row("G1"));
    m_List->MarkAllSiblings();
    EXPECT_EQ(Marked(), (std::vector<std::string>{"f10", "f11"}));
    EXPECT_EQ(m_Counter.Count, 1);

    // Nothing marked and no active group: nothing at all.
    m_List->UnmarkAll();
    Row("G1")->SetActive(false);
    m_Counter.Count = 0;
    m_List->MarkAllSiblings();
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(m_Counter.Count, 0);
}

TEST_F(MusicListViewMarkingTest, MarkedRowsAreCheckedByIndexAndForgottenWhenFreed) {
    Preset({"f10", "T"});
    EXPECT_EQ(m_List->GetMarkedItem(1), Row("T"));
    EXPECT_THROW(m_List->GetMarkedItem(2), EListError);
    EXPECT_THROW(m_List->GetMarkedItem(-1), EListError);
    // A freed marked row leaves the marks, and says so.
    TMusicListViewItem* t = Row("T");
    TObject::Free(t);
    EXPECT_EQ(Marked(), std::vector<std::string>{"f10"});
    EXPECT_EQ(m_Counter.Count, 1);
    Row("G1")->Collapse();
    EXPECT_TRUE(Marked().empty());
    EXPECT_EQ(m_Counter.Count, 2);
}

TEST_F(MusicListViewMarkingTest, FocusInAndOutReportsAndReachesChildRows) {
    TMusicListViewItem* child = Row("f20");
    m_List->DoEnter(nullptr);
    EXPECT_EQ(m_Counter.Count, 1);
    EXPECT_TRUE(child->IsListActive());
    m_List->DoExit(nullptr);
    EXPECT_EQ(m_Counter.Count, 2);
    EXPECT_FALSE(child->IsListActive());
    // A dimmed group dims its rows.
    Row("G2")->SetKind(1);
    Row("G2")->SetDimmed(true);
    EXPECT_TRUE(child->Dimmed());
}

}  // namespace
