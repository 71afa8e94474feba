// Ten thousand random requests, cancels, locks and unlocks against a worker
// whose renderings finish only as the test lets them: every request is
// answered once or withdrawn, and nothing is left (the sanitizer checks leaks).

#include <cstdio>
#include <random>
#include <set>

#include "ThumbnailsFixture.h"

using TGate = TThumbnailerSeam::TGate;

TEST_F(ThumbnailsTest, RandomRequestsCancelsAndLocksAnswerEveryRequestOnce) {
    TThumbnailerSeam seam;
    seam.SetGate(TGate::Closed);
    std::vector<std::string> keys;
    for (int i = 0; i < 300; ++i) keys.push_back(Put("s" + std::to_string(i) + ".jpg", "1"));
    auto store = MakeStore();
    store->SetMaxCount(40);
    std::mt19937 random(43);
    // Records with a request the store has not settled, and the test's own locks.
    std::set<PKivThumbnail> outstanding;
    std::vector<PKivThumbnail> held;
    size_t seen = 0;
    // What the run went through: answers made and not made, requests withdrawn.
    int made = 0, notMade = 0, withdrawn = 0;
    auto takeCompletions = [&] {
        Platform::ProcessMessages();
        for (; seen < store->Log->size(); ++seen) {
            const auto& completion = (*store->Log)[seen];
            ASSERT_TRUE(completion.Accepted);
            ++(completion.LParam == 0 ? made : notMade);
            ASSERT_EQ(outstanding.erase(completion.Thumbnail), 1u) << "a second answer";
        }
    };
    // Lock the candidates, run a cancel, and see which lost their request's lock.
    auto cancelled = [&](const std::vector<PKivThumbnail>& records, const std::function<void()>& cancel) {
        std::vector<int32_t> before;
        for (PKivThumbnail record : records) {
            store->Lock(record);
            before.push_back(record->LockCount);
        }
        cancel();
        for (size_t i = 0; i < records.size(); ++i) {
            PKivThumbnail record = records[i];
            if (record->LockCount < before[i]) {
                outstanding.erase(record);  // withdrawn from the queue: no answer will come
                ++withdrawn;
            }
            store->UnLock(record);
        }
    };
    for (int step = 0; step < 10000; ++step) {
        const int action = int(random() % 100);
        if (action < 45) {
            const std::string& key = keys[random() % keys.size()];
            const bool isNew = store->FindThumbnail(key) == nullptr;
            PKivThumbnail record = store->GetThumbnail(key);
            if (isNew)
                outstanding.insert(record);
            if (random() % 2) {
                store->Lock(record);
                held.push_back(record);
            }
        } else if (action < 65 && !held.empty()) {
            const size_t at = random() % held.size();
            PKivThumbnail record = held[at];
            held.erase(held.begin() + long(at));
            store->UnLock(record);
        } else if (action < 75 && !outstanding.empty()) {
            auto it = outstanding.begin();
            std::advance(it, long(random() % outstanding.size()));
            PKivThumbnail record = *it;
            const bool batch = random() % 2;
            cancelled({record}, [&] {
                if (batch)
                    store->BeginCancel();
                store->Cancel(record);
                if (batch)
                    store->EndCancel();
            });
        } else if (action < 76) {
            cancelled(std::vector<PKivThumbnail>(outstanding.begin(), outstanding.end()),
                      [&] { store->CancelAll(); });
        } else if (action < 80) {
            store->BeginUpdate();
            for (int i = 0; i < 5; ++i) {
                const std::string& key = keys[random() % keys.size()];
                const bool isNew = store->FindThumbnail(key) == nullptr;
                PKivThumbnail record = store->GetThumbnail(key);
                if (isNew)
                    outstanding.insert(record);
            }
            store->EndUpdate();
        } else {
            seam.Permit(int(random() % 3));
        }
        takeCompletions();
        if (HasFatalFailure())
            return;
        // A low-priority worker on a busy machine may fall behind: let it
        // catch up now and then, so every path is taken in every run.
        if (step % 50 == 49) {
            ASSERT_TRUE(PumpUntil([&] {
                takeCompletions();
                return seam.Held() > 0 ||
                       (store->GetQueuedRequestCount() == 0 && !store->GetWorker()->Busy());
            }));
        }
    }
    seam.SetGate(TGate::Open);
    ASSERT_TRUE(PumpUntil([&] {
        takeCompletions();
        return outstanding.empty();
    }));
    for (PKivThumbnail record : held) store->UnLock(record);
    EXPECT_EQ(store->GetLockCount(), 0);
    store->Trim(0);
    EXPECT_EQ(store->GetRecordCount(), 0u);
    EXPECT_GT(made, 50);
    EXPECT_GT(notMade, 0);
    EXPECT_GT(withdrawn, 50);
    std::printf("made %d, not made %d, withdrawn %d\n", made, notMade, withdrawn);
}
