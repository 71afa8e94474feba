// The extended form's colour-list decisions of a held colour key: whether the
// current file is in a colour list, and what AddToColourList does with an
// entry by its colour-list membership and its own colour flags.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "BrowserFormTestSupport.h"
#include "FakePlayerModel.h"
#include "TestBrowserFormEx.h"

namespace {

// The colour-list edits recorded instead of run.
class TColourDecisionForm : public TTestBrowserFormEx {
public:
    using TTestBrowserFormEx::TTestBrowserFormEx;
    std::vector<std::string> Decisions;
    int32_t DepthSeen = -1;
    void AddToListAndRefresh(const TDbIdList& entries, const TDbId& target, int32_t) override {
        DepthSeen = DropDepth();
        Decisions.push_back("Add " + std::to_string(entries.Count()) + " -> " +
                            std::to_string(target.GroupId));
    }
    void ColourListAction1(int32_t colour, const TDbId&) override { Record(1, colour); }
    void ColourListAction2(int32_t colour, const TDbId&) override { Record(2, colour); }
    void ColourListAction3(int32_t colour, const TDbId&) override { Record(3, colour); }
    void SetCurrent(const TDbId& entry) { m_CurrentPosition = entry; }

private:
    void Record(int32_t action, int32_t colour) {
        Decisions.push_back("Action" + std::to_string(action) + " " + std::to_string(colour));
    }
};

class VirtualMusicFormExCarryTest : public BrowserFormTest {
protected:
    void TearDown() override {
        if (m_Ex && !m_ExDestroyed)
            TObject::Free(m_Ex);
        m_Ex = nullptr;
        BrowserFormTest::TearDown();
    }
    TColourDecisionForm* BuildEx() {
        TFakePlayerModel** out = &m_Model;
        TTestBrowserExOptions options;
        options.Base.Player = [out](TComponent*) -> TPlayerClass* {
            auto* model = TPlayerClass::Create<TFakePlayerModel>(nullptr);
            model->AddCollection(2, 3, 4);
            *out = model;
            return model;
        };
        m_Ex = TForm::Create<TColourDecisionForm>(nullptr, std::move(options));
        m_Ex->Destroyed = &m_ExDestroyed;
        return m_Ex;
    }

    TColourDecisionForm* m_Ex = nullptr;
    TFakePlayerModel* m_Model = nullptr;
    bool m_ExDestroyed = false;
};

TEST_F(VirtualMusicFormExCarryTest, TheCurrentFileIsInAColourListByItsMembershipBit) {
    BuildEx();
    // Red 4, green 1, yellow 2, blue 8.
    m_Model->FileColorCodes[2] = 4 | 8;
    m_Ex->SetCurrent(TDbId(1, 1, 2));
    EXPECT_TRUE(m_Ex->IsInColourFavourites(1));
    EXPECT_FALSE(m_Ex->IsInColourFavourites(2));
    EXPECT_FALSE(m_Ex->IsInColourFavourites(3));
    EXPECT_TRUE(m_Ex->IsInColourFavourites(4));
    EXPECT_FALSE(m_Ex->IsInColourFavourites(0));
    EXPECT_FALSE(m_Ex->IsInColourFavourites(5));
    m_Ex->SetCurrent(TDbId(1, 1, -1));
    EXPECT_FALSE(m_Ex->IsInColourFavourites(1));
}

TEST_F(VirtualMusicFormExCarryTest, AddToColourListAddsNewMembersAndHandsOthersToTheirColourAction) {
    struct TCase {
        const char* Name;
        TDbId Entry;
        int32_t Colour;
        std::map<int32_t, int32_t> FileCodes;
        std::map<std::pair<int32_t, int32_t>, int32_t> Masks;
        std::vector<std::string> Expected;
    };
    const TCase cases[] = {
        {"a file not in red is added", TDbId(1, 1, 2, 0), 1, {}, {}, {"Add 1 -> 1"}},
        {"a file in green without the flags of its own goes to action 3",
         TDbId(1, 1, 2, 0),
         2,
         {{2, 1}},
         {},
         {"Action3 2"}},
        {"a file in red with its own red flag is offered for deletion",
         TDbId(1, 1, 2, 0),
         1,
         {{2, 4 | 0x80}},
         {},
         {}},
        {"a group in blue without blue files goes to action 2",
         TDbId(1, 2, -1),
         4,
         {},
         {{{1, 2}, 8}},
         {"Action2 4"}},
        {"a group of view 2 with yellow's second bit goes to action 1",
         TDbId(2, 1, -1),
         3,
         {},
         {{{2, 1}, 0x10}},
         {"Action1 3"}},
        {"a group of view 2 without the pair bit is added",
         TDbId(2, 1, -1),
         3,
         {},
         {{{2, 1}, 2}},
         {"Add 1 -> 3"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        BuildEx();
        m_Model->FileColorCodes = c.FileCodes;
        m_Model->ColorMasks = c.Masks;
        m_Ex->AddToColourList(c.Colour, c.Entry);
        EXPECT_EQ(m_Ex->Decisions, c.Expected);
        EXPECT_EQ(m_Ex->DropDepth(), 0);
        if (!c.Expected.empty() && c.Expected[0].starts_with("Add")) {
            EXPECT_EQ(m_Ex->DepthSeen, 1);
        }
        TObject::Free(m_Ex);
        m_Ex = nullptr;
    }
}

}  // namespace
