// 10,000 random expands, collapses, scrolls, loans and row deletions while
// thumbnails are being rendered: WaitingItems holds exactly the live rows
// with records of their own throughout, and at the end every request has
// ended and every record has gone back to the store (ASan sees the rest).

#include <random>
#include <set>

#include "ThumbnailListFixture.h"

using namespace ThumbnailListTest;
using TGate = TThumbnailerSeam::TGate;

namespace {

void CollectRows(TMusicListViewItem* row, std::vector<TThumbnailListViewItem*>& rows) {
    rows.push_back(static_cast<TThumbnailListViewItem*>(row));
    for (int32_t i = 0; i < row->GetChildCount(); ++i) CollectRows(row->GetChild(i), rows);
}

}  // namespace

class ThumbnailListViewStressTest : public ThumbnailListFixture {
protected:
    std::vector<TThumbnailListViewItem*> AllRows() const {
        std::vector<TThumbnailListViewItem*> rows;
        for (int32_t i = 0; i < m_List->GetCount(); ++i) CollectRows(m_List->GetItem(i), rows);
        return rows;
    }

    void ExpectWaitingItemsMatch() {
        std::set<TThumbnailListViewItem*> expected;
        for (TThumbnailListViewItem* row : AllRows())
            if (row->Thumbnail() && !row->Borrowed())
                expected.insert(row);
        const auto& waiting = m_List->WaitingItems();
        ASSERT_EQ(std::set<TThumbnailListViewItem*>(waiting.begin(), waiting.end()), expected);
        ASSERT_EQ(waiting.size(), expected.size());
    }
};

TEST_F(ThumbnailListViewStressTest, RandomTreeChangesWithThumbnailsInFlight) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    MakeList(store.get(), 60, 60, 0);
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i)
        keys.push_back(Put("s" + std::to_string(i) + ".jpg", std::string(size_t(i + 1), 'x')));
    std::mt19937 random(75);
    auto pick = [&](size_t count) {
        return size_t(std::uniform_int_distribution<size_t>(0, count - 1)(random));
    };
    auto request = [&](TThumbnailListViewItem* row) {
        row->SetThumbnail(store->GetThumbnail(keys[pick(keys.size())]));
    };

    for (int step = 0; step < 10000; ++step) {
        if (m_List->GetCount() < 8) {
            auto* row = static_cast<TThumbnailListViewItem*>(m_List->AddItem());
            if (pick(2))
                request(row);
        }
        const std::vector<TThumbnailListViewItem*> rows = AllRows();
        TThumbnailListViewItem* top =
            static_cast<TThumbnailListViewItem*>(m_List->GetItem(int32_t(pick(size_t(m_List->GetCount())))));
        TThumbnailListViewItem* any = rows[pick(rows.size())];
        switch (pick(8)) {
            case 0: {  // expand
                if (top->GetChildCount() == 0)
                    for (size_t i = 0, n = 1 + pick(5); i < n; ++i) request(AddChildRow(top));
                top->Expand(EScrollMotion::Jump);
                break;
            }
            case 1:  // collapse
                top->Collapse();
                break;
            case 2:  // scroll
                m_List->ScrollItemTo(top, int32_t(pick(400)) - 200, EScrollMotion::Jump);
                break;
            case 3:  // delete a row
                if (TMusicListViewItem* parent = any->GetParentItem())
                    parent->RemoveChildItem(any);
                else
                    TObject::Free(any);
                break;
            case 4:  // another record, or none
                if (pick(4) == 0)
                    any->SetThumbnail(nullptr);
                else
                    request(any);
                break;
            case 5:  // a loan from another row
                any->Assign(rows[pick(rows.size())]);
                break;
            case 6:
                seam.Permit(1 + int(pick(3)));
                break;
            default:
                Platform::ProcessMessages();
                break;
        }
        if (step % 100 == 0) {
            ExpectWaitingItemsMatch();
            if (HasFatalFailure())
                return;
        }
    }
    ExpectWaitingItemsMatch();
    m_List->Clear();
    EXPECT_TRUE(m_List->WaitingItems().empty());
    seam.SetGate(TGate::Open);
    EXPECT_TRUE(PumpUntil([&] {
        return store->GetRecordCount() == 0 && store->GetQueuedRequestCount() == 0 && seam.Held() == 0;
    }));
    EXPECT_EQ(store->GetLockCount(), 0);
}
