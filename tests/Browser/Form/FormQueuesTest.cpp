// The extended form's queues: favourite entries by index, and drop jobs with
// their folder groups (names without case, jobs freed only from their own
// queue).

#include "Browser/Form/FormQueues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakePlayerModel.h"
#include "KivTest.h"

namespace {

using TStrings = std::vector<std::string>;

TStrings GroupNames(const TDragNDropJob& job) {
    TStrings names;
    for (const auto& group : job.Items) names.push_back(group->Name);
    return names;
}

TEST(FormQueuesTest, FavoriteQueueOutsideItsRangeClearsOnlyTheIds) {
    TFavoriteUpdateQueue queue;
    TDbId entry(7, 2, 5);
    entry.SetName("kept");
    queue.Add(entry);
    TDbId out(1, 1, 1);
    out.SetName("name");
    out.Number = 9;
    for (int index : {-1, 1}) {
        queue.GetItem(index, out);
        EXPECT_EQ(out.ViewId, -1);
        EXPECT_EQ(out.GroupId, -1);
        EXPECT_EQ(out.FileId, -1);
        EXPECT_EQ(out.Name(), "name");
        EXPECT_EQ(out.Number, 9);
    }
    queue.GetItem(0, out);
    EXPECT_TRUE(TDbId::SameIds(out, entry));
    EXPECT_EQ(out.Name(), "kept");
}

TEST(FormQueuesTest, FolderNamesOfPaths) {
    struct TCase {
        std::string Path, OfFile, Folder;
    };
    const TCase cases[] = {
        {"C:\\A\\B\\x.jpg", "B", "x.jpg"},
        {"C:\\A\\B\\", "B", "B"},
        {"C:\\A\\B", "A", "B"},
        {"C:\\x.jpg", "C:", "x.jpg"},
        {"C:\\", "C:", "C:"},
        {"x.jpg", "x.jpg", "x.jpg"},
        {"", "", ""},
        {"\\", "", "\\"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(TDragNDropJobQueue::FolderNameOfFile(c.Path), c.OfFile) << c.Path;
        EXPECT_EQ(TDragNDropJobQueue::FolderName(c.Path), c.Folder) << c.Path;
    }
}

TEST(FormQueuesTest, JobGroupsAreTheDistinctFolderNames) {
    struct TCase {
        TStrings Files, Folders, Groups;
    };
    const TCase cases[] = {
        {{"C:\\A\\B\\x.jpg"}, {"C:\\A\\B\\"}, {"B"}},
        {{"C:\\A\\B\\x.jpg", "c:\\a\\b\\y.JPG", "D:\\Other\\z.jpg"},
         {"E:\\share\\Ä\\", "E:\\b"},
         {"B", "Other", "Ä"}},
        {{"x.jpg", "y.jpg"}, {"Folder"}, {"x.jpg", "y.jpg", "Folder"}},
        {{}, {}, {}},
    };
    TDragNDropJobQueue queue;
    for (const TCase& c : cases) {
        TDragNDropJob* job = queue.AddJob(c.Files, c.Folders);
        EXPECT_EQ(GroupNames(*job), c.Groups);
        EXPECT_EQ(job->Files, c.Files);
        EXPECT_EQ(job->Folders, c.Folders);
        EXPECT_TRUE(job->Pending);
        for (const auto& group : job->Items) {
            EXPECT_TRUE(group->DbId.IsRoot());
            EXPECT_EQ(group->DbIds.Count(), 0);
        }
    }
    // Names compare without case beyond ASCII as well.
    TDragNDropJob* job = queue.AddJob({}, {"C:\\ä\\", "C:\\Ä"});
    EXPECT_EQ(GroupNames(*job), TStrings{"ä"});
    EXPECT_EQ(TDragNDropJobQueue::FindGroup(job->Items, "Ä"), 0);
    EXPECT_EQ(TDragNDropJobQueue::FindGroup(job->Items, "a"), -1);
}

TEST(FormQueuesTest, JobsAreFreedOnlyFromTheirOwnQueue) {
    TDragNDropJobQueue queue, other;
    TDragNDropJob* first = queue.NewJob();
    TDragNDropJob* second = queue.AddJob({"C:\\A\\x.mp3"}, {});
    TDragNDropJob* foreign = other.NewJob();
    EXPECT_FALSE(queue.FreeJob(foreign));
    EXPECT_FALSE(queue.FreeJob(nullptr));
    EXPECT_EQ(queue.Count(), 2);
    EXPECT_TRUE(queue.FreeJob(first));
    EXPECT_FALSE(queue.FreeJob(first));
    ASSERT_EQ(queue.Count(), 1);
    EXPECT_EQ(queue.Job(0), second);
    EXPECT_TRUE(other.Contains(foreign));
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
}

// The search's results go into the job's groups as the model knows them.
class FormQueuesModelTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
        // The folders view (1) knows the files by path; view 2 has them too.
        for (int32_t view : {1, 2}) {
            m_Model->AddGroup(view, 1, "B");
            m_Model->AddFile(view, 1, 1, "x", "C:\\A\\B\\x.jpg");
            m_Model->AddFile(view, 1, 2, "y", "C:\\A\\B\\y.jpg");
            m_Model->AddFile(view, 1, 3, "z", "C:\\A\\B\\Sub\\z.jpg");
            m_Model->AddGroup(view, 2, "C");
            m_Model->AddFile(view, 2, 4, "w", "D:\\C\\w.jpg");
        }
    }
    void TearDown() override {
        TObject::Free(m_Model);
        KivTest::TearDown();
    }
    TFakePlayerModel* m_Model = nullptr;
};

TEST_F(FormQueuesModelTest, FillJobGroupsPutsFoundEntriesIntoTheirGroups) {
    TDragNDropJobQueue queue;
    const TStrings files = {"C:\\A\\B\\x.jpg", "D:\\C\\w.jpg", "D:\\C\\unknown.jpg"};
    const TStrings folders = {"C:\\A\\B\\"};
    TDragNDropJob* job = queue.AddJob(files, folders);
    queue.FillJobGroups(m_Model, job, folders, files);
    ASSERT_EQ(GroupNames(*job), (TStrings{"B", "C"}));
    const TDbIdList& b = job->Items[0]->DbIds;
    // x came as a file and again below its folder: once.
    ASSERT_EQ(b.Count(), 3);
    for (int i = 0; i < b.Count(); ++i) {
        EXPECT_EQ(b[i].ViewId, TDragNDropJobQueue::PathViewId);
        EXPECT_EQ(b[i].FileId, i + 1);
    }
    ASSERT_EQ(job->Items[1]->DbIds.Count(), 1);
    EXPECT_EQ(job->Items[1]->DbIds[0].FileId, 4);

    // A folder the job did not have gets its group; nothing without a model
    // or for a job of another queue.
    queue.FillJobGroups(m_Model, job, {"C:\\A\\B\\Sub"}, {});
    ASSERT_EQ(GroupNames(*job), (TStrings{"B", "C", "Sub"}));
    EXPECT_EQ(job->Items[2]->DbIds.Count(), 1);
    queue.FillJobGroups(nullptr, job, {}, {"E:\\New\\n.jpg"});
    TDragNDropJobQueue other;
    other.FillJobGroups(m_Model, job, {}, {"E:\\New\\n.jpg"});
    EXPECT_EQ(job->Items.size(), 3u);
}

}  // namespace
