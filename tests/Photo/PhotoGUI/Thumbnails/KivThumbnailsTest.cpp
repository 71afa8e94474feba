// The store's bookkeeping: one record and one request per key, locks,
// cancelling queued and rendering records, batch order, cache size, the
// texts it raises, completions it must ignore and format changes.

#include "ThumbnailsFixture.h"

#include "KivMediaCommunication/KivUtils.h"

using TGate = TThumbnailerSeam::TGate;

namespace {

class TListener : public TObject {
public:
    void Progress(TObject*, PKivThumbnail thumbnail) { Seen.push_back(thumbnail); }
    std::vector<PKivThumbnail> Seen;
};

}  // namespace

TEST_F(ThumbnailsTest, SameKeyTwiceGivesOneRecordAndOneRequest) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    const std::string key = Put("a.jpg", "x");
    PKivThumbnail first = store->GetThumbnail(key);
    PKivThumbnail second = store->GetThumbnail("c:\\PHOTOS\\A.JPG");
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->LockCount, 1);
    EXPECT_FALSE(IsThumbnailReady(first));
    EXPECT_EQ(first->FileTime(), ThumbnailTimeUnknown);
    store->Lock(first);
    seam.SetGate(TGate::Open);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    EXPECT_EQ(seam.Starts(), 1);
    EXPECT_TRUE(IsThumbnailReady(first));
    EXPECT_EQ(first->FileSize, 1u);
    EXPECT_EQ(first->Unsaved, 1);
    EXPECT_TRUE(store->IsUpToDate(first));
    EXPECT_EQ(store->GetThumbnailKey(first), key);
    store->UnLock(first);
}

// The worker renders at the lowest priority unless a test asks otherwise.
TEST_F(ThumbnailsTest, TheWorkerRunsAtTheLowestPriority) {
    TGenerelThumbnailsThread::WorkerPriority() = Platform::TThreadPriority::Lowest;
    TThumbnailerSeam seam;
    auto store = MakeStore();
    store->GetThumbnail(Put("low.jpg", "1"));
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    EXPECT_EQ(seam.StartPriority(), Platform::TThreadPriority::Lowest);
}

// The request's lock goes with the completion; the client's stays, and its
// unlock hands the record back (out of the index).
TEST_F(ThumbnailsTest, CompletedLockedRecordKeepsOneLockAndLeavesTheIndexWhenUnlocked) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    const std::string key = Put("b.jpg", "xy");
    PKivThumbnail thumbnail = store->GetThumbnail(key);
    store->Lock(thumbnail);
    EXPECT_EQ(store->GetLockCount(), 2);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    EXPECT_EQ(thumbnail->LockCount, 1);
    EXPECT_EQ(store->FindThumbnail(key), thumbnail);
    store->UnLock(thumbnail);
    EXPECT_EQ(thumbnail, nullptr);
    EXPECT_EQ(store->FindThumbnail(key), nullptr);
    EXPECT_EQ(store->GetRecordCount(), 0u);
}

TEST_F(ThumbnailsTest, CancellingAQueuedRequestUnlocksIt) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    PKivThumbnail busy = store->GetThumbnail(Put("busy.jpg", "1"));
    ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));
    PKivThumbnail queued = store->GetThumbnail(Put("queued.jpg", "2"));
    store->Lock(queued);
    store->Cancel(queued);
    EXPECT_EQ(queued->LockCount, 1);
    EXPECT_EQ(store->GetQueuedRequestCount(), 0u);
    seam.SetGate(TGate::Open);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    EXPECT_EQ(store->Log->front().Thumbnail, busy);
    EXPECT_EQ(seam.Starts(), 1);
    EXPECT_FALSE(IsThumbnailReady(queued));
    store->UnLock(queued);
}

// Inside a cancel batch the cancel of the record being rendered waits for
// the batch's end; the worker then abandons it and answers lParam 1.
TEST_F(ThumbnailsTest, CancellingTheRenderingRecordInABatchAnswersOne) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    PKivThumbnail thumbnail = store->GetThumbnail(Put("c.jpg", "123"));
    ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));
    store->BeginCancel();
    store->Cancel(thumbnail);
    EXPECT_EQ(thumbnail->LockCount, 1);  // still the worker's
    store->EndCancel();
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    EXPECT_EQ(store->Log->front().Thumbnail, thumbnail);
    EXPECT_EQ(store->Log->front().LParam, 1);
    EXPECT_EQ(seam.Held(), 0);
    EXPECT_EQ(store->GetRecordCount(), 0u);
}

// CancelAll while rendering: the rendering is aborted and answered 1; the
// queued requests are dropped without an answer.
TEST_F(ThumbnailsTest, CancelAllAbortsTheRenderingAndDropsTheQueue) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    PKivThumbnail rendering = store->GetThumbnail(Put("r.jpg", "1"));
    ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));
    for (int i = 0; i < 3; ++i) store->GetThumbnail(Put("q" + std::to_string(i) + ".jpg", "1"));
    store->CancelAll();
    EXPECT_EQ(store->GetQueuedRequestCount(), 0u);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    EXPECT_EQ(store->Log->front().Thumbnail, rendering);
    EXPECT_EQ(store->Log->front().LParam, 1);
    EXPECT_EQ(seam.Starts(), 1);
}

TEST_F(ThumbnailsTest, BatchRequestsAreServedFirstAndInOrder) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    store->GetThumbnail(Put("x.jpg", "1"));
    ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));
    for (const char* name : {"y.jpg", "z.jpg"}) store->GetThumbnail(Put(name, "1"));
    store->BeginUpdate();
    for (const char* name : {"p.jpg", "q.jpg", "r.jpg"}) store->GetThumbnail(Put(name, "1"));
    EXPECT_EQ(store->GetQueuedRequestCount(), 2u);  // the batch's wait for its end
    store->EndUpdate();
    seam.SetGate(TGate::Open);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 6; }));
    std::vector<std::string> expected;
    for (const char* name : {"x", "p", "q", "r", "y", "z"})
        expected.push_back(std::string("C:\\photos\\") + name + ".jpg");
    EXPECT_EQ(seam.StartedFiles(), expected);
}

TEST_F(ThumbnailsTest, CacheSizeIsRaisedTo200AndTheWorkerAppliesIt) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    EXPECT_EQ(store->SetCacheSize(100), 200u);
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return std::filesystem::exists(CacheNativePath()); }));
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] {
        const std::string head = KivTestSupport::ReadFile(CacheNativePath()).substr(0, 72);
        uint32_t count = 0;
        if (head.size() == 72)
            std::memcpy(&count, head.data() + 64, 4);
        return count == 200;
    }));
    // The count the cache already has comes back unchanged.
    EXPECT_EQ(store->SetCacheSize(300), 300u);
    ASSERT_TRUE(KivTestSupport::WaitUntil([&] { return !store->GetWorker()->Busy(); }));
}

TEST_F(ThumbnailsTest, UnLockOfAnUnlockedRecordRaisesItsText) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    store->SetReleaseUnlocked(false);
    PKivThumbnail thumbnail = store->GetThumbnail(Put("d.jpg", "1"));
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    EXPECT_EQ(thumbnail->LockCount, 0);
    try {
        store->UnLock(thumbnail);
        FAIL() << "no exception";
    } catch (const EKivThumbnails& error) {
        EXPECT_STREQ(error.what(), "TKivThumbnails.UnLock: Thumbnail not locked");
    }
    try {
        store->SetSize(58, 58, Platform::Gdi::pfDevice);
        FAIL() << "no exception";
    } catch (const EKivThumbnails& error) {
        EXPECT_STREQ(error.what(), "TKivThumbnails.SetSize: Invalid PixelFormat");
    }
    store->SetReleaseUnlocked(true);
    store->Trim(0);
}

TEST_F(ThumbnailsTest, AHandlerAddedTwiceIsKeptOnce) {
    TListener one, two;
    TThumbnailNotifyer notifyer;
    const auto first = TThumbnailProgress::Bind(&one, &TListener::Progress);
    notifyer.AddNotify(first);
    notifyer.AddNotify(first);
    notifyer.AddNotify(TThumbnailProgress::Bind(&two, &TListener::Progress));
    EXPECT_EQ(notifyer.Count(), 2u);
    notifyer.RemoveNotify(TThumbnailProgress::Bind(&two, &TListener::Progress));
    notifyer.RemoveNotify(TThumbnailProgress::Bind(&two, &TListener::Progress));  // not there: nothing
    EXPECT_EQ(notifyer.Count(), 1u);
    auto* record = reinterpret_cast<PKivThumbnail>(uintptr_t(0x1000));
    notifyer.Notify(nullptr, record);
    EXPECT_EQ(one.Seen, std::vector<PKivThumbnail>{record});
    EXPECT_TRUE(two.Seen.empty());
}

// With no listener the container logs and the store still removes the
// request's lock (the record is handed back).
TEST_F(ThumbnailsTest, AThumbnailWithoutListenerIsLoggedAndStillUnlocked) {
    std::vector<std::string> lines;
    std::mutex linesLock;
    TDebugSink previous = SetDebugSink([&](const std::string& line) {
        std::lock_guard<std::mutex> guard(linesLock);
        lines.push_back(line);
    });
    TThumbnailerSeam seam;
    {
        auto store = MakeStore();
        const std::string key = Put("e.jpg", "1");
        store->GetThumbnail(key);
        ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
        EXPECT_EQ(store->FindThumbnail(key), nullptr);
        // With a listener the same completion reaches it instead.
        TListener listener;
        store->AddNotify(TThumbnailProgress::Bind(&listener, &TListener::Progress));
        PKivThumbnail second = store->GetThumbnail(Put("f.jpg", "1"));
        ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 2; }));
        EXPECT_EQ(listener.Seen, std::vector<PKivThumbnail>{second});
        store->RemoveNotify(TThumbnailProgress::Bind(&listener, &TListener::Progress));
    }
    SetDebugSink(previous);
    std::lock_guard<std::mutex> guard(linesLock);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Notify: No one to notify too"), 1);
}

// Any process of the user can post to the store's window: a completion for a
// record the worker has not answered changes nothing.
TEST_F(ThumbnailsTest, ACompletionTheWorkerDidNotSendIsIgnored) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    auto store = MakeStore();
    PKivThumbnail thumbnail = store->GetThumbnail(Put("g.jpg", "1"));
    ASSERT_TRUE(PumpUntil([&] { return seam.Held() == 1; }));
    const Platform::TWindowHandle window = store->GetWindowHandle();
    ASSERT_TRUE(Platform::PostMessage(window, ThumbnailDoneMessage,
                                      reinterpret_cast<Platform::WPARAM>(thumbnail), 0));
    ASSERT_TRUE(Platform::PostMessage(window, ThumbnailDoneMessage, 0x12345678, 0));
    ASSERT_TRUE(PumpUntil([&] { return store->Log->size() == 2; }));
    EXPECT_EQ(store->Accepted(), 0u);
    EXPECT_EQ(thumbnail->LockCount, 1);
    seam.SetGate(TGate::Open);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    // A repeat of the worker's answer is a stranger again.
    ASSERT_TRUE(Platform::PostMessage(window, ThumbnailDoneMessage,
                                      reinterpret_cast<Platform::WPARAM>(thumbnail), 0));
    ASSERT_TRUE(PumpUntil([&] { return store->Log->size() == 4; }));
    EXPECT_EQ(store->Accepted(), 1u);
}

// A record a client holds across a format change leaves the index and is
// freed on the store's thread when its last lock goes.
TEST_F(ThumbnailsTest, ARecordLockedAcrossAFormatChangeIsFreedAtItsLastUnlock) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    EXPECT_EQ(store->GetImageSize(), 10208);
    const std::string key = Put("h.jpg", "1");
    PKivThumbnail thumbnail = store->GetThumbnail(key);
    store->Lock(thumbnail);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 1; }));
    store->SetSize(32, 32, Platform::Gdi::pf24bit);
    EXPECT_EQ(store->GetImageSize(), int32_t(ThumbnailImageSize(32, 32, 24)));
    EXPECT_EQ(store->FindThumbnail(key), nullptr);
    EXPECT_EQ(thumbnail->LockCount, 1);
    EXPECT_TRUE(IsThumbnailReady(thumbnail));
    EXPECT_EQ(store->GetRecordCount(), 1u);
    store->UnLock(thumbnail);
    EXPECT_EQ(thumbnail, nullptr);
    EXPECT_EQ(store->GetRecordCount(), 0u);
    // The new format works end to end.
    PKivThumbnail small = store->GetThumbnail(key);
    store->Lock(small);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 2; }));
    EXPECT_TRUE(IsThumbnailReady(small));
    store->UnLock(small);
}

// Recency: beyond MaxCount the least recently used unlocked records go back;
// locked ones stay whatever their age.
TEST_F(ThumbnailsTest, TrimKeepsLockedRecordsAndHandsBackTheOldestUnlocked) {
    TThumbnailerSeam seam;
    auto store = MakeStore();
    store->SetReleaseUnlocked(false);
    std::vector<std::string> keys;
    for (int i = 0; i < 5; ++i) keys.push_back(Put("t" + std::to_string(i) + ".jpg", "1"));
    PKivThumbnail oldest = store->GetThumbnail(keys[0]);
    store->Lock(oldest);
    for (int i = 1; i < 5; ++i) store->GetThumbnail(keys[size_t(i)]);
    ASSERT_TRUE(PumpUntil([&] { return store->Accepted() == 5; }));
    store->GetThumbnail(keys[1]);  // now the most recent
    store->Trim(2);
    EXPECT_EQ(store->FindThumbnail(keys[0]), oldest);
    EXPECT_NE(store->FindThumbnail(keys[1]), nullptr);
    for (int i = 2; i < 5; ++i) EXPECT_EQ(store->FindThumbnail(keys[size_t(i)]), nullptr) << i;
    store->SetReleaseUnlocked(true);
    store->UnLock(oldest);
}
