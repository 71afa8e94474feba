// Thumbnail rows against a thumbnailer that renders only when the test lets
// it: requests withdrawn when rows go first, shared and borrowed records,
// WaitingItems, drag permission, the Updating bracket and records handed back
// at the row's last unlock.

#include "ThumbnailListFixture.h"

using namespace ThumbnailListTest;
using TGate = TThumbnailerSeam::TGate;

namespace {

class TDragAnswer : public TObject {
public:
    void CanDrag(TObject*, TMusicListViewItem*, bool& allow) { allow = true; }
};

}  // namespace

class ThumbnailListViewTest : public ThumbnailListFixture {};

// A row whose record is still rendering when its parent collapses withdraws
// the request: the rendering is abandoned (answered 1), the queued requests
// of its siblings never start, and every record goes back to the store.
TEST_F(ThumbnailListViewTest, CollapsingTheParentWhileAThumbnailRendersWithdrawsItsRequest) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    MakeList(store.get(), 60, 60, 1);
    auto* parent = Row(0);
    std::vector<PKivThumbnail> records;
    for (int i = 0; i < 3; ++i) {
        TThumbnailListViewItem* child = AddChildRow(parent);
        records.push_back(store->GetThumbnail(Put("c" + std::to_string(i) + ".jpg", "1")));
        child->SetThumbnail(records.back());
        EXPECT_EQ(records.back()->LockCount, 2);
        EXPECT_TRUE(Waiting(child));
    }
    ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));
    EXPECT_EQ(store->GetQueuedRequestCount(), 2u);

    parent->Collapse();
    EXPECT_EQ(parent->GetChildCount(), 0);
    EXPECT_TRUE(m_List->WaitingItems().empty());
    EXPECT_EQ(store->GetQueuedRequestCount(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1 && seam.Held() == 0; }));
    EXPECT_EQ(store->Log->front().Thumbnail, records[0]);
    EXPECT_EQ(store->Log->front().LParam, 1);
    EXPECT_EQ(seam.Starts(), 1);
    EXPECT_TRUE(PumpUntil([&] { return store->GetRecordCount() == 0; }));
}

// Freeing a row withdraws its request only while the request and the row are
// the record's only holders; a record another row shares (LockCount above 2)
// is rendered to the end and reaches the row that stays.
TEST_F(ThumbnailListViewTest, ASharedRecordIsNotWithdrawn) {
    for (bool shared : {false, true}) {
        SCOPED_TRACE(shared ? "shared" : "alone");
        TThumbnailerSeam seam;
        seam.SetGate(TGate::Closed);
        auto store = MakeStore();
        MakeList(store.get(), 60, 60, 2);
        PKivThumbnail record = store->GetThumbnail(Put(shared ? "s.jpg" : "a.jpg", "12"));
        Row(0)->SetThumbnail(record);
        if (shared)
            Row(1)->SetThumbnail(record);
        EXPECT_EQ(record->LockCount, shared ? 3 : 2);
        ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));

        TObject::Free(Row(0));
        if (!shared) {
            ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1 && seam.Held() == 0; }));
            EXPECT_EQ(store->Log->front().LParam, 1);
            EXPECT_TRUE(PumpUntil([&] { return store->GetRecordCount() == 0; }));
        } else {
            EXPECT_EQ(record->LockCount, 2);
            seam.SetGate(TGate::Open);
            ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
            EXPECT_EQ(store->Log->front().LParam, 0);
            auto* kept = Row(0);
            EXPECT_EQ(kept->Thumbnail(), record);
            EXPECT_TRUE(kept->IsThumbnailReady());
            EXPECT_EQ(record->LockCount, 1);
        }
        m_List.reset();
        EXPECT_TRUE(PumpUntil([&] { return store->GetRecordCount() == 0; }));
    }
}

// A row that takes over another row's record by Assign is Borrowed and stays
// out of WaitingItems while its source stays in; its own earlier record goes
// back to the store. Freeing the borrower withdraws nothing; the source
// leaves WaitingItems when it goes.
TEST_F(ThumbnailListViewTest, ABorrowedRowStaysOutOfWaitingItemsWhileItsSourceStaysIn) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    MakeList(store.get(), 60, 60, 3);
    auto *source = Row(0), *borrower = Row(1), *twin = Row(2);
    PKivThumbnail record = store->GetThumbnail(Put("src.jpg", "1"));
    PKivThumbnail own = store->GetThumbnail(Put("own.jpg", "22"));
    source->SetThumbnail(record);
    borrower->SetThumbnail(own);
    twin->SetThumbnail(record);
    ASSERT_TRUE(Waiting(borrower));

    borrower->Assign(source);
    EXPECT_TRUE(borrower->Borrowed());
    EXPECT_EQ(borrower->Thumbnail(), record);
    EXPECT_FALSE(Waiting(borrower));
    EXPECT_TRUE(Waiting(source));
    EXPECT_EQ(record->LockCount, 4);
    EXPECT_EQ(own->LockCount, 1);  // the request's alone
    // The same record again is no loan.
    twin->Assign(source);
    EXPECT_FALSE(twin->Borrowed());
    EXPECT_TRUE(Waiting(twin));

    TObject::Free(borrower);
    EXPECT_EQ(record->LockCount, 3);
    TObject::Free(source);
    EXPECT_EQ(m_List->WaitingItems().size(), 1u);
    EXPECT_TRUE(Waiting(twin));
    seam.SetGate(TGate::Open);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 2; }));
    EXPECT_TRUE(twin->IsThumbnailReady());
}

// A row can be dragged only once its record is ready, whatever the list's
// own answer.
TEST_F(ThumbnailListViewTest, NoDragBeforeTheThumbnailIsReady) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    MakeList(store.get(), 60, 60, 1);
    TDragAnswer answer;
    m_List->OnCanDrag = TMusicListView::TItemAllowEvent::Bind(&answer, &TDragAnswer::CanDrag);
    auto* row = Row(0);
    EXPECT_FALSE(row->CanDrag());
    row->SetThumbnail(store->GetThumbnail(Put("d.jpg", "1")));
    EXPECT_FALSE(row->IsThumbnailReady());
    EXPECT_FALSE(row->CanDrag());
    seam.SetGate(TGate::Open);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    EXPECT_TRUE(row->IsThumbnailReady());
    EXPECT_TRUE(row->CanDrag());
    row->SetThumbnail(nullptr);
    EXPECT_FALSE(row->CanDrag());
}

// A record whose last lock is the row's goes back to the store when the row
// lets it go (another record, none, or the row freed); the row's field is
// already clear then.
TEST_F(ThumbnailListViewTest, ARecordGoesBackToTheStoreAtTheRowsLastUnlock) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    MakeList(store.get(), 60, 60, 1);
    auto* row = Row(0);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        const std::string key = Put("r" + std::to_string(step) + ".jpg", "123");
        const size_t seen = store->Log->size();
        row->SetThumbnail(store->GetThumbnail(key));
        // The worker marks the record ready before the store takes its
        // completion, which gives the request's own lock back.
        ASSERT_TRUE(PumpUntil([&] {
            for (size_t i = seen; i < store->Log->size(); ++i)
                if ((*store->Log)[i].Thumbnail == row->Thumbnail())
                    return row->IsThumbnailReady();
            return false;
        }));
        EXPECT_EQ(row->Thumbnail()->LockCount, 1);
        if (step == 0) {
            row->SetThumbnail(nullptr);
        } else if (step == 1) {
            row->SetThumbnail(store->GetThumbnail(Put("next.jpg", "1")));
            EXPECT_NE(store->FindThumbnail(Put("next.jpg", "1")), nullptr);
        } else {
            TObject::Free(row);
        }
        EXPECT_EQ(store->FindThumbnail(key), nullptr);
        if (step < 2) {
            EXPECT_EQ(Waiting(row), step == 1);
        }
    }
    EXPECT_TRUE(m_List->WaitingItems().empty());
    EXPECT_TRUE(PumpUntil([&] { return store->GetRecordCount() == 0; }));
}

// A row unlocks its record in the store it locked it in, which it keeps alive
// meanwhile, even after the list has dropped that container; without a
// container a row takes no record.
TEST_F(ThumbnailListViewTest, ARowUnlocksInTheStoreItLockedIn) {
    TThumbnailerSeam seam;
    auto first = MakeStore();
    MakeList(first.get(), 60, 60, 1);
    auto* row = Row(0);
    row->SetThumbnail(first->GetThumbnail(Put("f.jpg", "1")));
    ASSERT_TRUE(PumpUntil([&] { return row->IsThumbnailReady(); }));
    std::weak_ptr<std::vector<TRecordingContainer::TCompletion>> firstLog = first->Log;
    TRecordingContainer* firstStore = first.get();
    m_List->SetContainer(nullptr);
    first.reset();
    EXPECT_EQ(firstStore->GetRecordCount(), 1u);
    EXPECT_EQ(row->Thumbnail()->LockCount, 1);
    row->SetThumbnail(nullptr);
    EXPECT_TRUE(firstLog.expired());

    auto second = MakeStore();
    PKivThumbnail other = second->GetThumbnail(Put("g.jpg", "1"));
    row->SetThumbnail(other);
    EXPECT_EQ(row->Thumbnail(), nullptr);
    EXPECT_FALSE(Waiting(row));
    m_List->SetContainer(second.get());
    row->SetThumbnail(other);
    EXPECT_EQ(row->Thumbnail(), other);
    EXPECT_EQ(other->LockCount, 2);
    EXPECT_TRUE(Waiting(row));
}

// Updating holds between BeginResize and EndResize and between
// BeginChildUpdate and EndChildUpdate.
TEST_F(ThumbnailListViewTest, UpdatingBracketsResizesAndChildUpdates) {
    auto store = MakeStore();
    MakeList(store.get(), 60, 60, 1);
    auto* row = Row(0);
    EXPECT_FALSE(row->Updating());
    row->BeginResize();
    EXPECT_TRUE(row->Updating());
    row->EndResize();
    EXPECT_FALSE(row->Updating());
    row->BeginChildUpdate();
    EXPECT_TRUE(row->Updating());
    row->EndChildUpdate();
    EXPECT_FALSE(row->Updating());
    EXPECT_EQ(m_List->ItemUpdateCount(), 0);
    EXPECT_EQ(m_List->LayoutLock(), 0);
}
