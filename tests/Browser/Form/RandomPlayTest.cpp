// Random play over the in-memory model: construction, refill and its limits,
// the histories, and the pick in group and whole-collection mode with seeded
// and scripted draws (every pick ends within 100 draws).

#include "Browser/Form/RandomPlay.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "FakePlayerModel.h"
#include "KivMediaCommunication/KivException.h"
#include "KivTest.h"

namespace {

// Answers the scripted indexes in turn, the last one from then on.
class TScriptedRandom : public TRandomSource {
public:
    explicit TScriptedRandom(std::vector<int32_t> answers) : m_Answers(std::move(answers)) {}
    int32_t Random(int32_t count) override {
        ++Calls;
        LastCount = count;
        const int32_t answer = m_Answers[std::min(m_Next, m_Answers.size() - 1)];
        ++m_Next;
        return answer;
    }
    int Calls = 0;
    int32_t LastCount = 0;

private:
    std::vector<int32_t> m_Answers;
    size_t m_Next = 0;
};

std::vector<int32_t> FileIds(const TDbIdList& list) {
    std::vector<int32_t> ids;
    for (int i = 0; i < list.Count(); ++i) ids.push_back(list[i].FileId);
    return ids;
}

class RandomPlayTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
    }
    void TearDown() override {
        m_Play.reset();
        TObject::Free(m_Model);
        KivTest::TearDown();
    }
    // Random play with scripted draws (none: a seeded generator).
    TRandomPlay& Play(std::vector<int32_t> answers = {}) {
        std::unique_ptr<TRandomSource> source;
        if (answers.empty()) {
            source = std::make_unique<TSeededRandom>(1234);
        } else {
            auto scripted = std::make_unique<TScriptedRandom>(std::move(answers));
            m_Script = scripted.get();
            source = std::move(scripted);
        }
        m_Play = std::make_unique<TRandomPlay>(m_Model, std::move(source));
        return *m_Play;
    }
    TDbId File(int32_t view, int32_t group, int32_t fileId) const { return TDbId(view, group, fileId, 2); }

    TFakePlayerModel* m_Model = nullptr;
    std::unique_ptr<TRandomPlay> m_Play;
    TScriptedRandom* m_Script = nullptr;
};

TEST_F(RandomPlayTest, NeedsAModelAndStartsWithoutAView) {
    try {
        TRandomPlay play(nullptr);
        FAIL() << "no exception";
    } catch (const EKivFatal& e) {
        EXPECT_STREQ(e.what(), "Player = nil");
    }
    TRandomPlay& play = Play();
    EXPECT_EQ(play.CurrentIndex, -1);
    EXPECT_EQ(play.PreviousIndex, 0);
    EXPECT_TRUE(play.KeepHistoryOnce);
    TDbId next(1, 1, 1);
    play.NextItem(File(1, 1, 1), next);
    EXPECT_TRUE(next.IsRoot());

    play.CurrentIndex = 4;
    play.PlayedFiles.Add(File(4, 1, 1));
    play.Reset(TRandomReset::KeepView);
    EXPECT_EQ(play.PreviousIndex, 4);
    EXPECT_EQ(play.CurrentIndex, 4);
    EXPECT_EQ(play.PlayedFiles.Count(), 0);
    play.Reset(TRandomReset::ForgetView);
    EXPECT_EQ(play.CurrentIndex, -1);
}

TEST_F(RandomPlayTest, RefillTakesHalfTheCountsCappedAndKeepsTheHistoriesOnlyOnce) {
    m_Model->AddCollection(2, 7, 3);
    TRandomPlay& play = Play();
    play.ViewId = 1;
    play.MaxGroupHistory = 10;
    play.MaxFileHistory = 4;
    play.FileHistory.Add(File(1, 1, 1));
    play.GroupHistory.Add(TDbId(1, 1, -1));
    play.Refill();
    EXPECT_EQ(play.AllGroups.Count(), 7);
    EXPECT_EQ(play.AllFiles.Count(), 21);
    EXPECT_EQ(play.GroupHistoryLimit, 3);
    EXPECT_EQ(play.FileHistoryLimit, 4);
    EXPECT_FALSE(play.KeepHistoryOnce);
    EXPECT_EQ(play.FileHistory.Count(), 1);
    EXPECT_EQ(play.GroupHistory.Count(), 1);
    // Files in the model's order, group after group.
    EXPECT_EQ(play.AllFiles[0].FileId, 1);
    EXPECT_EQ(play.AllFiles[20].FileId, 21);
    EXPECT_EQ(play.AllFiles[20].GroupId, 7);

    play.Refill();
    EXPECT_EQ(play.FileHistory.Count(), 0);
    EXPECT_EQ(play.GroupHistory.Count(), 0);
    EXPECT_EQ(play.AllFiles.Count(), 21);
}

TEST_F(RandomPlayTest, HistoriesKeepTheNewestWithinTheirLimits) {
    TRandomPlay& play = Play();
    play.Mode = TRandomPlay::HistoryMode;
    // Limit 0 keeps nothing, and an empty history is left alone.
    play.MarkPlayed(File(1, 1, 1));
    EXPECT_EQ(play.FileHistory.Count(), 0);
    EXPECT_EQ(play.GroupHistory.Count(), 0);

    play.FileHistoryLimit = 3;
    play.GroupHistoryLimit = 2;
    for (int32_t id : {1, 2, 3, 4}) play.MarkPlayed(File(1, id, id));
    EXPECT_EQ(FileIds(play.FileHistory), (std::vector<int32_t>{2, 3, 4}));
    ASSERT_EQ(play.GroupHistory.Count(), 2);
    EXPECT_EQ(play.GroupHistory[1].GroupId, 4);
    EXPECT_EQ(play.GroupHistory[1].FileId, -1);
    // Played again: moved to the newest end, nothing dropped.
    play.MarkPlayed(File(1, 3, 3));
    EXPECT_EQ(FileIds(play.FileHistory), (std::vector<int32_t>{2, 4, 3}));
    EXPECT_EQ(play.GroupHistory[1].GroupId, 3);
    // A lowered limit shrinks the history to it at the next play.
    play.FileHistoryLimit = 1;
    play.MarkPlayed(File(1, 5, 5));
    EXPECT_EQ(FileIds(play.FileHistory), std::vector<int32_t>{5});
    play.FileHistoryLimit = 0;
    play.MarkPlayed(File(1, 6, 6));
    EXPECT_EQ(play.FileHistory.Count(), 0);

    // Outside history mode a play joins the cycle once per file.
    play.Mode = 0;
    play.MarkPlayed(File(1, 1, 7));
    play.MarkPlayed(File(2, 9, 7));
    EXPECT_EQ(FileIds(play.PlayedFiles), std::vector<int32_t>{7});
}

TEST_F(RandomPlayTest, GroupModeDrawsEachFileOncePerCycle) {
    m_Model->AddCollection(1, 2, 5);
    TRandomPlay& play = Play();
    const TDbId entry = File(1, 2, 6);
    std::set<int32_t> cycle;
    for (int pick = 0; pick < 5; ++pick) {
        const TDbId next = play.PickRandomEntry(entry, TRandomScope::Group);
        EXPECT_EQ(next.GroupId, 2);
        EXPECT_TRUE(cycle.insert(next.FileId).second) << "drawn twice in one cycle: " << next.FileId;
    }
    EXPECT_EQ(cycle, (std::set<int32_t>{6, 7, 8, 9, 10}));
    // The sixth pick starts a new cycle with one file.
    const TDbId next = play.PickRandomEntry(entry, TRandomScope::Group);
    EXPECT_EQ(play.PlayedFiles.Count(), 1);
    EXPECT_EQ(play.PlayedFiles[0].FileId, next.FileId);
}

TEST_F(RandomPlayTest, GroupModeEdgeCases) {
    m_Model->AddCollection(1, 1, 3);  // files 1, 2, 3
    m_Model->AddGroup(1, 2, "single");
    m_Model->AddFile(1, 2, 40, "only");
    m_Model->AddGroup(1, 3, "empty");

    // A group of one file gives that file every time; from the second pick on
    // the restarted cycle avoids it, so all 100 draws are spent.
    TRandomPlay& single = Play({0});
    for (int pick = 0; pick < 3; ++pick) {
        const int before = m_Script->Calls;
        EXPECT_EQ(single.PickRandomEntry(File(1, 2, 40), TRandomScope::Group).FileId, 40);
        EXPECT_EQ(m_Script->Calls - before, pick == 0 ? 1 : TRandomPlay::MaxDraws);
    }

    // The cycle A, B, C completed with C: the next pick restarts it and draws
    // again while it hits C.
    TRandomPlay& three = Play({0, 1, 2, 2, 2, 0});
    for (int32_t id : {1, 2, 3})
        EXPECT_EQ(three.PickRandomEntry(File(1, 1, 1), TRandomScope::Group).FileId, id);
    EXPECT_EQ(three.PickRandomEntry(File(1, 1, 1), TRandomScope::Group).FileId, 1);
    EXPECT_EQ(FileIds(three.PlayedFiles), std::vector<int32_t>{1});

    // A source that always answers an index already played: the pick stops
    // after 100 draws with that file, which joins the cycle only once.
    TRandomPlay& stuck = Play({1});
    EXPECT_EQ(stuck.PickRandomEntry(File(1, 1, 1), TRandomScope::Group).FileId, 2);
    const int before = m_Script->Calls;
    EXPECT_EQ(stuck.PickRandomEntry(File(1, 1, 1), TRandomScope::Group).FileId, 2);
    EXPECT_EQ(m_Script->Calls - before, TRandomPlay::MaxDraws);
    EXPECT_EQ(FileIds(stuck.PlayedFiles), std::vector<int32_t>{2});

    // An empty group, or a closed model, leaves the current entry.
    TRandomPlay& empty = Play({0});
    EXPECT_TRUE(TDbId::SameIds(empty.PickRandomEntry(TDbId(1, 3, 99), TRandomScope::Group), TDbId(1, 3, 99)));
    m_Model->Open = false;
    EXPECT_TRUE(TDbId::SameIds(empty.PickRandomEntry(File(1, 1, 1), TRandomScope::Group), File(1, 1, 1)));
    EXPECT_EQ(m_Script->Calls, 0);
}

TEST_F(RandomPlayTest, TheCycleIsCarriedToTheCounterpartsOfAnotherView) {
    m_Model->AddCollection(2, 1, 4);  // views 1 and 2, files 1..4 in each
    TRandomPlay& play = Play({0, 1, 2});
    play.PickRandomEntry(File(1, 1, 1), TRandomScope::Group);
    play.PickRandomEntry(File(1, 1, 1), TRandomScope::Group);
    ASSERT_EQ(FileIds(play.PlayedFiles), (std::vector<int32_t>{1, 2}));
    // File 2 has no counterpart in view 2 (the model answers a group).
    m_Model->MapNearest(File(1, 1, 2), 2, TDbId(2, 1, -1));
    const TDbId next = play.PickRandomEntry(File(2, 1, 1), TRandomScope::Group);
    EXPECT_EQ(next.ViewId, 2);
    EXPECT_EQ(next.FileId, 3);
    ASSERT_EQ(play.PlayedFiles.Count(), 2);
    EXPECT_TRUE(TDbId::SameIds(play.PlayedFiles[0], File(2, 1, 1)));
    EXPECT_TRUE(TDbId::SameIds(play.PlayedFiles[1], File(2, 1, 3)));
}

TEST_F(RandomPlayTest, AModelThatRaisesWhileCarryingEmptiesTheCycle) {
    m_Model->AddCollection(2, 1, 4);
    TRandomPlay& play = Play({0, 1, 1});
    play.PickRandomEntry(File(1, 1, 1), TRandomScope::Group);
    play.PickRandomEntry(File(1, 1, 1), TRandomScope::Group);
    m_Model->RaisingOperations.insert(TFakeOperation::FindNearestEntry);
    const TDbId next = play.PickRandomEntry(File(2, 1, 1), TRandomScope::Group);
    EXPECT_TRUE(TDbId::SameIds(next, File(2, 1, 2)));
    EXPECT_EQ(FileIds(play.PlayedFiles), std::vector<int32_t>{2});
}

TEST_F(RandomPlayTest, WholeCollectionAvoidsRecentFilesAndGroups) {
    m_Model->AddCollection(1, 3, 2);  // groups 1..3 with files 1-2, 3-4, 5-6
    TRandomPlay& play = Play({0, 2, 4});
    play.MaxFileHistory = 10;
    play.MaxGroupHistory = 10;
    play.FileHistory.Add(File(1, 1, 1));
    play.GroupHistory.Add(TDbId(1, 2, -1));
    // Index 0 is a recent file, index 2 a file of a recent group, index 4 free.
    const TDbId next = play.PickRandomEntry(File(1, 1, 2), TRandomScope::WholeCollection);
    EXPECT_EQ(next.FileId, 5);
    EXPECT_EQ(m_Script->Calls, 3);
    // The first refill kept the histories, and drawing leaves them alone.
    EXPECT_EQ(play.FileHistory.Count(), 1);
    EXPECT_EQ(play.GroupHistory.Count(), 1);
}

TEST_F(RandomPlayTest, WholeCollectionEdgeCases) {
    m_Model->AddCollection(2, 3, 2);  // six files per view, AllFiles index = file id - 1
    auto allRecent = [&](TRandomPlay& play) {
        play.MaxFileHistory = 10;
        play.MaxGroupHistory = 10;
        for (int32_t id = 1; id <= 6; ++id) play.FileHistory.Add(File(1, (id + 1) / 2, id));
    };
    // Every file recent: the 100th draw is taken, and when it is the current
    // file its neighbour instead (the previous one at the end of the list).
    const std::pair<int32_t, int32_t> cases[] = {{2, 3}, {5, 4}, {0, 1}};
    for (const auto& [index, expected] : cases) {
        TRandomPlay& play = Play({index});
        allRecent(play);
        EXPECT_EQ(play.PickRandomEntry(File(1, 1, index + 1), TRandomScope::WholeCollection).FileId,
                  expected + 1)
            << index;
        EXPECT_EQ(m_Script->Calls, TRandomPlay::MaxDraws);
    }
    // Every group recent but no file: the first free draw is taken.
    TRandomPlay& groups = Play({3, 1});
    groups.MaxFileHistory = 10;
    groups.MaxGroupHistory = 10;
    for (int32_t group : {1, 2, 3}) groups.GroupHistory.Add(TDbId(1, group, -1));
    EXPECT_EQ(groups.PickRandomEntry(File(1, 1, 1), TRandomScope::WholeCollection).FileId, 4);
    EXPECT_EQ(m_Script->Calls, TRandomPlay::MaxDraws);

    // Both caps 0: the histories are emptied and the first draw is taken,
    // even the current file.
    TRandomPlay& capped = Play({2});
    allRecent(capped);
    capped.MaxFileHistory = 0;
    capped.MaxGroupHistory = 0;
    EXPECT_EQ(capped.PickRandomEntry(File(1, 2, 3), TRandomScope::WholeCollection).FileId, 3);
    EXPECT_EQ(m_Script->Calls, 1);
    EXPECT_EQ(capped.FileHistory.Count(), 0);
}

TEST_F(RandomPlayTest, AnotherViewRefillsAndTheHistoriesSurviveOnlyTheFirstRefill) {
    m_Model->AddCollection(2, 3, 2);
    m_Model->AddGroup(2, 4, "only in view 2");
    m_Model->AddFile(2, 4, 70, "extra");
    TRandomPlay& play = Play();
    play.MaxFileHistory = 10;
    play.MaxGroupHistory = 10;
    play.Mode = TRandomPlay::HistoryMode;
    play.FileHistory.Add(File(1, 1, 1));
    play.PickRandomEntry(File(1, 1, 1), TRandomScope::WholeCollection);
    EXPECT_EQ(play.AllFiles.Count(), 6);
    EXPECT_EQ(play.FileHistory.Count(), 1);
    play.MarkPlayed(File(1, 2, 3));
    EXPECT_EQ(play.FileHistory.Count(), 2);
    // The same view again: no refill.
    play.PickRandomEntry(File(1, 2, 3), TRandomScope::WholeCollection);
    EXPECT_EQ(play.FileHistory.Count(), 2);

    const TDbId next = play.PickRandomEntry(File(2, 1, 1), TRandomScope::WholeCollection);
    EXPECT_EQ(next.ViewId, 2);
    EXPECT_EQ(play.AllFiles.Count(), 7);
    EXPECT_EQ(play.FileHistory.Count(), 0);
    EXPECT_EQ(play.CurrentIndex, 2);
    EXPECT_EQ(play.PreviousIndex, 2);
}

TEST_F(RandomPlayTest, WholeCollectionWithoutFilesDrawsFromTheEntrysGroup) {
    m_Model->AddCollection(1, 2, 3);
    TRandomPlay& play = Play({1});
    // The refill finds nothing while the model is closed.
    m_Model->Open = false;
    EXPECT_TRUE(
        TDbId::SameIds(play.PickRandomEntry(File(1, 2, 4), TRandomScope::WholeCollection), File(1, 2, 4)));
    EXPECT_EQ(play.AllFiles.Count(), 0);
    m_Model->Open = true;
    const TDbId next = play.PickRandomEntry(File(1, 2, 4), TRandomScope::WholeCollection);
    EXPECT_TRUE(TDbId::SameIds(next, File(1, 2, 5)));
    EXPECT_EQ(m_Script->LastCount, 3);
}

TEST_F(RandomPlayTest, SeededDrawsRepeatAndStayInRange) {
    TSeededRandom first(77), second(77);
    for (int32_t count : {1, 2, 3, 10, 1000}) {
        for (int i = 0; i < 50; ++i) {
            const int32_t value = first.Random(count);
            EXPECT_EQ(value, second.Random(count));
            EXPECT_GE(value, 0);
            EXPECT_LT(value, count);
        }
    }
}

}  // namespace
