// A model-based random walk over a list in TV presentation: rows and child
// rows come and go, groups open and close, the selection steps and jumps,
// rows are marked and scrolled to. After every step the list is compared
// with a plain reference model: the rows and their order, each row's height,
// the flowed layout, the selection (always a live row or nil, and where the
// model says after a step), and the bookkeeping of updates and marks.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "Browser/ListView/MusicListView.h"
#include "Browser/ListView/MusicListViewItem.h"
#include "KivTest.h"
#include "ListViewTestSupport.h"

namespace {

using namespace ListViewTest;

constexpr int32_t RowH = 52;

struct TModelRow {
    int32_t Id = 0;
    int32_t Height = RowH;
    // Where the children start: the row's height when its first child came.
    int32_t RowTop = RowH;
    std::vector<int32_t> Children = {};
};

// The reference: rows by id, the selection by id (-1 none).
struct TModel {
    std::vector<TModelRow> Rows;
    int32_t Selected = -1;

    // Top-level index and child index (-1 for a top-level row) of an id.
    bool Find(int32_t id, int32_t& row, int32_t& child) const {
        for (size_t i = 0; i < Rows.size(); ++i) {
            if (Rows[i].Id == id) {
                row = int32_t(i);
                child = -1;
                return true;
            }
            const auto& c = Rows[i].Children;
            const auto it = std::find(c.begin(), c.end(), id);
            if (it != c.end()) {
                row = int32_t(i);
                child = int32_t(it - c.begin());
                return true;
            }
        }
        return false;
    }
    // The row a step down (up) selects: the tree order, wrapping or not.
    int32_t Step(bool down, bool wrap) const {
        int32_t row = 0, child = 0;
        if (Selected < 0 || !Find(Selected, row, child))
            return -1;
        const int32_t count = int32_t(Rows.size());
        if (down) {
            if (child < 0 && !Rows[size_t(row)].Children.empty())
                return Rows[size_t(row)].Children.front();
            if (child >= 0 && child + 1 < int32_t(Rows[size_t(row)].Children.size()))
                return Rows[size_t(row)].Children[size_t(child + 1)];
            if (row + 1 < count)
                return Rows[size_t(row + 1)].Id;
            return wrap ? Rows.front().Id : Selected;
        }
        if (child > 0)
            return Rows[size_t(row)].Children[size_t(child - 1)];
        if (child == 0)
            return Rows[size_t(row)].Id;
        if (row == 0 && !wrap)
            return Selected;
        const TModelRow& above = Rows[size_t(row == 0 ? count - 1 : row - 1)];
        return above.Children.empty() ? above.Id : above.Children.back();
    }
};

class MusicListViewModelTest : public KivTest {
protected:
    TMusicListViewItem* ItemOf(int32_t id) const {
        int32_t row = 0, child = 0;
        if (!m_Model.Find(id, row, child))
            return nullptr;
        TMusicListViewItem* item = m_List->GetItem(row);
        return child < 0 ? item : item->GetChild(child);
    }
    static int32_t IdOf(const TMusicListViewItem* item) { return item ? item->DbId().FileId : -1; }

    void Build(int32_t rows) {
        m_List = MakeList(m_Skin.Bitmaps(), 300, 520, 0);
        m_List->SetPresent(true);
        m_Model = TModel{};
        m_List->BeginUpdate();
        for (int32_t i = 0; i < rows; ++i) AppendRow();
        m_List->EndUpdate();
    }
    void AppendRow() {
        TMusicListViewItem* item = m_List->AddItem();
        item->SetDbId(TDbId(1, m_NextId, m_NextId));
        m_Model.Rows.push_back(TModelRow{m_NextId++});
    }
    void AddChildTo(size_t row) {
        TMusicListViewItem* child = m_List->GetItem(int32_t(row))->AddChild();
        child->SetDbId(TDbId(1, m_Model.Rows[row].Id, m_NextId));
        TModelRow& r = m_Model.Rows[row];
        if (r.Children.empty())
            r.RowTop = r.Height;
        r.Children.push_back(m_NextId++);
    }

    // One random step on list and model.
    void RandomStep() {
        const int32_t count = int32_t(m_Model.Rows.size());
        auto pick = [&](int32_t n) { return std::uniform_int_distribution<int32_t>(0, n - 1)(m_Random); };
        auto anyRow = [&]() -> int32_t {
            const TModelRow& r = m_Model.Rows[size_t(pick(count))];
            if (!r.Children.empty() && pick(2) == 0)
                return r.Children[size_t(pick(int32_t(r.Children.size())))];
            return r.Id;
        };
        const int32_t op = pick(14);
        if (count == 0 && op != 0)
            return AppendRow();
        switch (op) {
            case 0:
                AppendRow();
                break;
            case 1: {  // a top-level row goes
                const size_t row = size_t(pick(count));
                const TModelRow& r = m_Model.Rows[row];
                const bool selectedGoes =
                    m_Model.Selected == r.Id ||
                    std::count(r.Children.begin(), r.Children.end(), m_Model.Selected) > 0;
                TMusicListViewItem* item = m_List->GetItem(int32_t(row));
                TObject::Free(item);
                m_Model.Rows.erase(m_Model.Rows.begin() + ptrdiff_t(row));
                if (selectedGoes)
                    m_Model.Selected = -1;
                break;
            }
            case 2:
            case 3:
                AddChildTo(size_t(pick(count)));
                break;
            case 4: {  // a child row goes
                const size_t row = size_t(pick(count));
                auto& children = m_Model.Rows[row].Children;
                if (children.empty())
                    break;
                const size_t j = size_t(pick(int32_t(children.size())));
                TMusicListViewItem* group = m_List->GetItem(int32_t(row));
                group->RemoveChildItem(group->GetChild(int32_t(j)));
                if (m_Model.Selected == children[j])
                    m_Model.Selected = -1;
                children.erase(children.begin() + ptrdiff_t(j));
                break;
            }
            case 5:
            case 6: {  // open or close a group; the selection may move to the row at its height
                const size_t row = size_t(pick(count));
                TModelRow& r = m_Model.Rows[row];
                TMusicListViewItem* group = m_List->GetItem(int32_t(row));
                const int32_t open = r.RowTop + RowH * int32_t(r.Children.size());
                const bool selectedChild =
                    std::count(r.Children.begin(), r.Children.end(), m_Model.Selected) > 0;
                if (op == 5) {
                    group->Expand(EScrollMotion::Jump);
                    if (!r.Children.empty() && r.Height < open)
                        r.Height = open;
                } else {
                    group->Fold(EScrollMotion::Jump);
                    if (!r.Children.empty() && r.Height >= open)
                        r.Height = r.RowTop;
                    if (selectedChild)
                        m_Model.Selected = -1;
                }
                // The anchor rule picks among the rows; the model takes its choice and the
                // checks below hold it to being a live row.
                if (!r.Children.empty())
                    m_Model.Selected = IdOf(m_List->SelectedItem);
                break;
            }
            case 7: {
                const size_t row = size_t(pick(count));
                TModelRow& r = m_Model.Rows[row];
                m_List->GetItem(int32_t(row))->Collapse();
                if (std::count(r.Children.begin(), r.Children.end(), m_Model.Selected) > 0)
                    m_Model.Selected = -1;
                r.Children.clear();
                r.Height = RowH;
                break;
            }
            case 8: {
                const int32_t id = anyRow();
                m_List->SetSelectedItem(ItemOf(id));
                m_Model.Selected = id;
                break;
            }
            case 9:
            case 10: {
                const bool down = op == 9, wrap = pick(2) == 0;
                const int32_t expected = m_Model.Step(down, wrap);
                if (down)
                    m_List->SelectNext(EScrollMotion::Jump, wrap ? EWrap::Around : EWrap::Stop);
                else
                    m_List->SelectPrevious(EScrollMotion::Jump, wrap ? EWrap::Around : EWrap::Stop);
                m_Model.Selected = expected;
                break;
            }
            case 11: {
                TMusicListViewItem* item = ItemOf(anyRow());
                item->ScrollTo(pick(700) - 100, TPoint{0, 0}, EFollowCursor::No, EScrollMotion::Jump,
                               pick(2) ? EHeaderRule::Allowed : EHeaderRule::Hidden, -1);
                m_Model.Selected = IdOf(m_List->SelectedItem);
                break;
            }
            case 12:
                m_List->MarkItem(ItemOf(anyRow()), EMarkNotify::Notify,
                                 pick(2) ? EMarkScope::Any : EMarkScope::SameParentOnly);
                break;
            default:
                m_List->UnmarkAll();
                break;
        }
    }

    void Check(int32_t step) {
        ASSERT_EQ(m_List->GetCount(), int32_t(m_Model.Rows.size())) << step;
        TDisplayListViewPanel* panel = m_List->Panel();
        int32_t flowed = m_List->Header()->Height();
        for (size_t i = 0; i < m_Model.Rows.size(); ++i) {
            const TModelRow& r = m_Model.Rows[i];
            TMusicListViewItem* item = m_List->GetItem(int32_t(i));
            ASSERT_EQ(IdOf(item), r.Id) << step;
            ASSERT_EQ(item->GetChildCount(), int32_t(r.Children.size())) << step << " row " << r.Id;
            ASSERT_EQ(item->Height(), r.Height) << step << " row " << r.Id;
            ASSERT_EQ(item->Top(), flowed) << step << " row " << r.Id;
            flowed += r.Height;
            for (size_t j = 0; j < r.Children.size(); ++j) {
                TMusicListViewItem* child = item->GetChild(int32_t(j));
                ASSERT_EQ(IdOf(child), r.Children[j]) << step;
                ASSERT_EQ(child->Top(), RowH * int32_t(j)) << step;
            }
        }
        ASSERT_EQ(panel->Height(), flowed + m_List->Filler()->Height()) << step;
        // The selection is a live row of the list (or nil), the model's one.
        TMusicListViewItem* selected = m_List->SelectedItem;
        ASSERT_EQ(IdOf(selected), m_Model.Selected) << step;
        if (selected) {
            ASSERT_EQ(ItemOf(m_Model.Selected), selected) << step;
            ASSERT_TRUE(selected->IsHovered()) << step;
        }
        ASSERT_EQ(m_List->ItemUpdateCount(), 0) << step;
        ASSERT_EQ(m_List->AnchorTop(), TMusicListView::NoAnchor) << step;
        ASSERT_EQ(m_List->LayoutLock(), 0) << step;
        ASSERT_EQ(m_List->MarkLock, 0) << step;
        for (int32_t i = 0; i < m_List->GetMarkedCount(); ++i) {
            TMusicListViewItem* marked = m_List->GetMarkedItem(i);
            ASSERT_EQ(ItemOf(IdOf(marked)), marked) << step;
            ASSERT_TRUE(marked->IsMarked()) << step;
        }
    }

    TSyntheticSkin m_Skin{47};
    TOwned<TMusicListView> m_List;
    TModel m_Model;
    std::mt19937 m_Random{20261217};
    int32_t m_NextId = 0;
};

TEST_F(MusicListViewModelTest, FiveThousandRandomStepsAgreeWithTheModel) {
    // Five rounds of 1,000 steps on lists starting at up to 2,000 rows.
    for (int32_t startRows : {2000, 0, 40, 700, 5}) {
        Build(startRows);
        SCOPED_TRACE("start rows " + std::to_string(startRows));
        for (int32_t step = 0; step < 1000; ++step) {
            RandomStep();
            Check(step);
            if (HasFatalFailure())
                return;
        }
    }
}

}  // namespace
