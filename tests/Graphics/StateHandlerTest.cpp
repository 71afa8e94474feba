#include <string>
#include <vector>

#include "Graphics/StateHandler.h"
#include "KivTest.h"

namespace {

// The shape of a browser's handler: a table over every state combination
// that can occur, and a veto on one flag.
class TTestStateHandler : public TStateHandler {
public:
    TTestStateHandler() {
        CommandMasks.resize(512);
        ClearCommandMasks();
    }
    bool CanEnterState(uint32_t flag) const override { return flag != Refused; }
    void Changed(TObject* sender, uint32_t oldStates, uint32_t newStates) {
        EXPECT_EQ(sender, this);
        Changes.push_back({oldStates, newStates});
    }

    uint32_t Refused = 0xFFFFFFFF;
    std::vector<std::pair<uint32_t, uint32_t>> Changes;
};

class StateHandlerTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        m_Handler.OnChange = TStateChangeEvent::Bind(&m_Handler, &TTestStateHandler::Changed);
    }
    TTestStateHandler m_Handler;
};

TEST_F(StateHandlerTest, StartsEmptyAndTheBaseHasNoTable) {
    TStateHandler plain;
    EXPECT_EQ(plain.States(), stNone);
    EXPECT_TRUE(plain.CommandMasks.empty());
    EXPECT_FALSE(plain.IsCommandMasked(cmUp));
    EXPECT_FALSE(plain.IsKeyAllowed(cmSelect, 0, 1));
}

TEST_F(StateHandlerTest, HasStatesAndIsAnyState) {
    struct TCase {
        uint32_t States;
        std::vector<uint32_t> Flags;
        bool Has;
        bool Any;
    };
    auto has = [&](const std::vector<uint32_t>& f) {
        switch (f.size()) {
            case 0:
                return m_Handler.HasStates({});
            case 1:
                return m_Handler.HasStates({f[0]});
            default:
                return m_Handler.HasStates({f[0], f[1]});
        }
    };
    auto any = [&](const std::vector<uint32_t>& f) {
        switch (f.size()) {
            case 0:
                return m_Handler.IsAnyState({});
            case 1:
                return m_Handler.IsAnyState({f[0]});
            default:
                return m_Handler.IsAnyState({f[0], f[1]});
        }
    };
    const TCase cases[] = {
        {0, {}, true, false},          {0, {0}, true, true},           {0, {4}, false, false},
        {0, {0, 4}, false, true},      {4 + 64, {}, false, false},     {4 + 64, {4, 64}, true, true},
        {4 + 64, {4, 8}, false, true}, {4 + 64, {8, 64}, false, true}, {4 + 64, {8, 16}, false, false},
        {4 + 64, {0}, false, false},   {4 + 64, {4 + 8}, true, true},  // one common bit is enough
    };
    for (const auto& c : cases) {
        m_Handler.SetStates({c.States}, true);
        EXPECT_EQ(has(c.Flags), c.Has) << "states " << c.States << " flags " << c.Flags.size();
        EXPECT_EQ(any(c.Flags), c.Any) << "states " << c.States << " flags " << c.Flags.size();
    }
}

TEST_F(StateHandlerTest, CommandsPassByMaskAndPhase) {
    m_Handler.CommandMasks[0] = cmUp | cmSelect | 0x8000 | 0x4000;
    struct TCase {
        uint32_t Command;
        int32_t Phase;
        bool Allowed;
    };
    const TCase cases[] = {
        {cmUp, 0, true},     {cmUp, 1, true},      {cmUp, 2, false},     {cmUp, 3, true},
        {cmSelect, 0, true}, {cmSelect, 1, false}, {cmSelect, 3, false}, {0x8000, 3, true},
        {0x4000, 1, false},  {cmDown, 0, false},   {0, 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Handler.IsCommandAllowed(c.Command, c.Phase), c.Allowed)
            << "command " << c.Command << " phase " << c.Phase;
}

TEST_F(StateHandlerTest, GuideAndMenuOverlayLimitTheSenderClass) {
    m_Handler.CommandMasks[stGuide] = cmSelect;
    m_Handler.CommandMasks[stMenuOverlay] = cmSelect;
    m_Handler.CommandMasks[0] = cmSelect;
    struct TCase {
        uint32_t States;
        int32_t SenderClass;
        bool Allowed;
    };
    const TCase cases[] = {
        {stGuide, 1, false},      {stGuide, 2, true},       {stGuide, 9, false}, {stMenuOverlay, 1, false},
        {stMenuOverlay, 2, true}, {stMenuOverlay, 9, true}, {0, 1, true},        {0, 9, true},
    };
    for (const auto& c : cases) {
        m_Handler.SetStates({c.States}, true);
        EXPECT_EQ(m_Handler.IsKeyAllowed(cmSelect, 0, c.SenderClass), c.Allowed)
            << "states " << c.States << " class " << c.SenderClass;
    }
    m_Handler.SetStates({stGuide}, true);
    EXPECT_FALSE(m_Handler.IsKeyAllowed(cmBack, 0, 2)) << "not masked";
}

TEST_F(StateHandlerTest, StatesBeyondTheTableAllowNothing) {
    m_Handler.CommandMasks.resize(8);
    m_Handler.SetStates({256}, true);
    EXPECT_FALSE(m_Handler.IsCommandMasked(cmUp));
    EXPECT_FALSE(m_Handler.IsKeyAllowed(cmUp, 0, 2));
}

TEST_F(StateHandlerTest, SetStatesFiresOnChangeOnlyOnAChange) {
    EXPECT_TRUE(m_Handler.SetStates({stMenuOverlay}, false));
    EXPECT_TRUE(m_Handler.SetStates({stMenuOverlay}, false));
    EXPECT_TRUE(m_Handler.SetStates({stMenu}, false));
    ASSERT_EQ(m_Handler.Changes.size(), 2u);
    EXPECT_EQ(m_Handler.Changes[0], std::make_pair(0u, 16u));
    EXPECT_EQ(m_Handler.Changes[1], std::make_pair(16u, 20u));
    EXPECT_TRUE(m_Handler.SetStates({stGuide}, true));
    EXPECT_EQ(m_Handler.States(), stGuide);
    m_Handler.ClearStates({stGuide, stMenu});
    EXPECT_EQ(m_Handler.States(), 0u);
    m_Handler.ClearStates({stGuide});
    ASSERT_EQ(m_Handler.Changes.size(), 4u);
    EXPECT_EQ(m_Handler.Changes[3], std::make_pair(8u, 0u));
}

TEST_F(StateHandlerTest, AnEmptyFlagListSetsButAnswersFalse) {
    m_Handler.SetStates({stMenu}, false);
    EXPECT_FALSE(m_Handler.SetStates({}, false));
    EXPECT_EQ(m_Handler.States(), stMenu);
    EXPECT_FALSE(m_Handler.SetStates({}, true));
    EXPECT_EQ(m_Handler.States(), 0u);
}

TEST_F(StateHandlerTest, ARefusedFlagChangesNothing) {
    m_Handler.Refused = stScreenKeyboard;
    m_Handler.SetStates({stGuide}, true);
    m_Handler.Changes.clear();
    EXPECT_FALSE(m_Handler.SetStates({stMenu, stScreenKeyboard}, true));
    EXPECT_EQ(m_Handler.States(), stGuide);
    EXPECT_TRUE(m_Handler.Changes.empty());
}

TEST_F(StateHandlerTest, EnteredAndClearedHelpers) {
    EXPECT_TRUE(TStateHandler::StateEntered(0, stMenu, stMenu));
    EXPECT_FALSE(TStateHandler::StateEntered(stMenu, stMenu | stGuide, stMenu));
    EXPECT_TRUE(TStateHandler::StateCleared(stMenu | stGuide, stGuide, stMenu));
    EXPECT_FALSE(TStateHandler::StateCleared(stGuide, stGuide, stMenu));
    EXPECT_TRUE(TStateHandler::StateEntered(0, 32, 32 | 128));
}

}  // namespace
