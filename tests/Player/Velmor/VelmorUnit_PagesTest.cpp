// The panel's pages: their stacks, the sections that follow a source's flags,
// the palette list and the turns between pages.

#include "Player/Nodes/IpcSystem.h"
#include "VelmorFixture.h"

namespace {

// A source (the music program) whose device's flags the test sets.
std::unique_ptr<TVirtualSource> SourceWithFlags(TSources& sources, int32_t record, int32_t info,
                                                int32_t function) {
    auto source = std::make_unique<TVirtualSource>(sources, 6);
    source->GetDevice()->RecordFlags = record;
    source->GetDevice()->InfoFlags = info;
    source->GetDevice()->FunctionFlags = function;
    return source;
}

TEST_F(VelmorTest, EveryPageFillsThePanelHeightWhateverTheSourceOffers) {
    TVelmor& panel = MakePanel();
    auto plain = SourceWithFlags(*panel.Sources(), 0, 0, 0);
    for (int page : {0, 2, 3, 4}) {
        for (TSource* source : {static_cast<TSource*>(nullptr), static_cast<TSource*>(plain.get())}) {
            SCOPED_TRACE(std::to_string(page) + (source ? " plain source" : " no source"));
            TKivDibList stack;
            panel.BuildPageFor(page, source, stack);
            EXPECT_EQ(Height(stack), panel.GetPanelHeight());
        }
    }
    // A source without record, info and function keys shows Blank rows: the
    // keys above the bottom filler keep their places.
    TKivDibList none, full;
    panel.BuildPageFor(2, nullptr, none);
    auto rich = SourceWithFlags(*panel.Sources(), 1, 1, 3);
    panel.BuildPageFor(2, rich.get(), full);
    EXPECT_TRUE(Holds(full, &*panel.Keys().Record));
    EXPECT_TRUE(Holds(full, &*panel.Keys().Info));
    EXPECT_FALSE(Holds(none, &*panel.Keys().Record));
    int32_t noneTop = 0, fullTop = 0;
    for (int32_t i = 0; i < none.GetCount() && none.Get(i) != panel.Keys().Hold.get(); ++i)
        noneTop += none.Get(i)->GetView()->GetHeight();
    for (int32_t i = 0; i < full.GetCount() && full.Get(i) != panel.Keys().Hold.get(); ++i)
        fullTop += full.Get(i)->GetView()->GetHeight();
    EXPECT_EQ(noneTop, fullTop);
}

TEST_F(VelmorTest, FunctionKeysShowAtMostTwoInTheirOrder) {
    TVelmor& panel = MakePanel();
    struct TCase {
        int32_t Flags;
        bool Av, Sound, Random, Scan;
    } cases[] = {
        {1 | 2 | 8, true, true, false, false},
        {1 | 8, true, false, true, false},
        {8 | 16, false, false, true, true},
        {0, false, false, false, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flags);
        auto source = SourceWithFlags(*panel.Sources(), 0, 0, c.Flags);
        TKivDibList stack;
        panel.BuildPageFor(3, source.get(), stack);
        EXPECT_EQ(Holds(stack, &*panel.Keys().Av), c.Av);
        EXPECT_EQ(Holds(stack, &*panel.Keys().Sound), c.Sound);
        EXPECT_EQ(Holds(stack, &*panel.Keys().Random), c.Random);
        EXPECT_EQ(Holds(stack, &*panel.Keys().Scan), c.Scan);
        EXPECT_EQ(Height(stack), panel.GetPanelHeight());
    }
}

TEST_F(VelmorTest, ThePaletteListStopsBeforeItOverflows) {
    // Every option of "System" on and an arrangement without a placed
    // source: every source is free.
    auto* system = new TIpcSystem(nullptr);
    system->SetIpc(m_Ipc.get());
    TSystemOption option{};
    option.Option = option.Option2 = option.Distribution = 1;
    option.Further[0] = option.Further[1] = 1;
    system->SetOption(option);
    system->UpdateOption();
    const std::vector<uint8_t> empty(TSources::ConfigSize, 0);
    ASSERT_TRUE(WritePlayerBinary(TSources::ConfigName(7), empty.data(), TSources::ConfigSize));
    TVelmor& panel = MakePanel();
    ASSERT_EQ(panel.Sources()->OptionKind(), 7);
    TKivDibList stack;
    panel.BuildPageFor(4, nullptr, stack);
    EXPECT_EQ(Height(stack), panel.GetPanelHeight());
    // The list lies between the display and the Exit key.
    int32_t first = -1, last = -1;
    for (int32_t i = 0; i < stack.GetCount(); ++i) {
        if (stack.Get(i) == panel.Keys().PaletteGap10.get())
            first = i;
        if (stack.Get(i) == panel.Keys().PaletteFiller.get())
            last = i;
    }
    ASSERT_GE(first, 0);
    ASSERT_GT(last, first);
    std::vector<TKivDib*> shown, free;
    for (int32_t i = first; i < last; ++i)
        if (dynamic_cast<TPaletteAsset*>(stack.Get(i)))
            shown.push_back(stack.Get(i));
    for (const auto& source : panel.Sources()->GetAllSources())
        if (source->Code != 0 && panel.Sources()->IsFree(source.get()))
            free.push_back(source->GetPaletteItem());
    int32_t listHeight = 0;
    for (int32_t i = first; i <= last; ++i) listHeight += stack.Get(i)->GetView()->GetHeight();
    // The list is as high as the part of page 3 it replaces.
    TKivDibList page3;
    panel.BuildPageFor(3, nullptr, page3);
    int32_t lower = 0;
    bool inLower = false;
    for (int32_t i = 0; i < page3.GetCount(); ++i) {
        if (page3.Get(i) == &panel.DisplayBox()) {
            inLower = true;
            continue;
        }
        if (page3.Get(i) == panel.Keys().Exit.get())
            break;
        if (inLower)
            lower += page3.Get(i)->GetView()->GetHeight();
    }
    EXPECT_EQ(listHeight, lower);
    // The first free sources in the list's order; what is left below them is
    // never less than a gap, and when a free source is missing, too little
    // for one more gap, item and gap. (With the shipped artwork the list
    // holds 15 items, as many as the options can make free.)
    ASSERT_GT(shown.size(), 0u);
    ASSERT_LE(shown.size(), free.size());
    EXPECT_EQ(shown, std::vector<TKivDib*>(free.begin(), free.begin() + static_cast<long>(shown.size())));
    const int32_t gap = panel.Keys().PaletteGap3->GetView()->GetHeight();
    const int32_t left = panel.Keys().PaletteFiller->GetView()->GetHeight();
    EXPECT_GE(left, gap);
    if (shown.size() < free.size()) {
        EXPECT_LT(left, gap + free[shown.size()]->GetView()->GetHeight() + gap);
    }
    FreePanel();
    system->SetIpc(nullptr);
    TObject::Free(system);
}

TEST_F(VelmorTest, PageTurnsUseTwentyStepPrismsTurningByEdge) {
    struct TCase {
        int From, To;
        int Rotators;
        int DirectionRight;  // at the right edge; the left edge turns the other way
    } cases[] = {
        {2, 3, 1, 1}, {3, 2, 1, -1}, {3, 4, 2, 1}, {4, 3, 2, -1}, {4, 2, 2, -1}, {2, 0, 1, -1}, {0, 2, 1, 1},
    };
    for (int edge : {1, 0}) {
        TVelmor& panel = MakePanel();
        if (edge == 0)
            panel.Dock(0);
        ASSERT_EQ(panel.GetEdge(), edge);
        PointerOnPanel();
        StartedPanel();
        for (const TCase& c : cases) {
            SCOPED_TRACE("edge " + std::to_string(edge) + ": " + std::to_string(c.From) + " -> " +
                         std::to_string(c.To));
            if (panel.GetPage() != c.From) {
                if (c.From == 4 && panel.GetPage() != 3)
                    panel.SelectPage(3);
                panel.SelectPage(c.From);
            }
            ASSERT_EQ(panel.GetPage(), c.From);
            const size_t turnsBefore = panel.TurnDirections().size();
            const int framesBefore = panel.TurnFrames();
            const uint64_t before = m_Clock.Ticks();
            panel.SelectPage(c.To);
            EXPECT_EQ(panel.GetPage(), c.To);
            ASSERT_EQ(panel.TurnDirections().size() - turnsBefore, static_cast<size_t>(c.Rotators));
            for (size_t i = turnsBefore; i < panel.TurnDirections().size(); ++i)
                EXPECT_EQ(panel.TurnDirections()[i], edge == 1 ? c.DirectionRight : -c.DirectionRight);
            EXPECT_EQ(panel.TurnFrames() - framesBefore, c.Rotators * (TVelmor::TurnSteps + 1));
            EXPECT_GE(m_Clock.Ticks() - before,
                      static_cast<uint64_t>(TVelmor::TurnSteps * TVelmor::TurnFrameMs));
            TKivDibList expected;
            panel.BuildPage(c.To, expected);
            ASSERT_EQ(panel.Items().GetCount(), expected.GetCount());
            for (int32_t i = 0; i < expected.GetCount(); ++i)
                EXPECT_EQ(panel.Items().Get(i), expected.Get(i));
        }
    }
}

TEST_F(VelmorTest, SelectingTheCurrentPageDoesNothing) {
    TVelmor& panel = MakePanel();
    PointerOnPanel();
    StartedPanel();
    const size_t turns = panel.TurnDirections().size();
    const int32_t count = panel.Items().GetCount();
    panel.SelectPage(2);
    EXPECT_EQ(panel.TurnDirections().size(), turns);
    EXPECT_EQ(panel.Items().GetCount(), count);
    panel.SelectPage(5);
    EXPECT_EQ(m_Host->Closes, 1);
    EXPECT_EQ(panel.GetPage(), 2);
}

}  // namespace

namespace {

// PHOTO's node comes on the bus and becomes the active source: on page 2 the
// sections whose flags differ turn, a menu page goes back to page 2; the
// prisms turn by the edge the panel is docked at.
TEST_F(VelmorTest, ThePagesFollowTheActiveSource) {
    struct TCase {
        int Page, Edge;
        int Direction;  // of every prism
    } cases[] = {{2, 1, 1}, {2, 0, -1}, {3, 1, -1}, {3, 0, 1}, {4, 1, -1}, {4, 0, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE("page " + std::to_string(c.Page) + " edge " + std::to_string(c.Edge));
        // A "System" with the options of a PC without the link hardware.
        auto* system = new TIpcSystem(nullptr);
        system->SetIpc(m_Ipc.get());
        TSystemOption option{};
        option.Option = 1;
        system->SetOption(option);
        system->UpdateOption();
        TVelmor& panel = MakePanel();
        if (c.Edge == 0)
            panel.Dock(0);
        PointerOnPanel();
        StartedPanel();
        if (c.Page >= 3)
            panel.SelectPage(3);
        if (c.Page == 4)
            panel.SelectPage(4);
        const size_t turns = panel.TurnDirections().size();
        TIpcSystem photo(nullptr);  // any node will do as the photo program's
        photo.GetClient()->SetClientName("VaZozur");
        photo.GetClient()->SetClientTypes("Source;PcSource");
        photo.SetIpc(m_Ipc.get());
        ASSERT_TRUE(Pump([&] { return panel.Sources()->GetActiveSource() != nullptr; }));
        TSource* active = panel.Sources()->GetActiveSource();
        EXPECT_EQ(active->Code, 20);
        EXPECT_EQ(panel.GetPage(), 2);
        size_t expected = 0;
        if (c.Page == 2) {
            expected = (active->GetDevice()->RecordFlags != 0 ? 1 : 0) +
                       (active->GetDevice()->InfoFlags != 0 ? 1 : 0);
        } else {
            expected = c.Page == 3 ? 1 : 2;  // the menus turn back, or the palette's two prisms
        }
        ASSERT_EQ(panel.TurnDirections().size() - turns, expected);
        for (size_t i = turns; i < panel.TurnDirections().size(); ++i)
            EXPECT_EQ(panel.TurnDirections()[i], c.Direction);
        TKivDibList stack;
        panel.BuildPage(2, stack);
        ASSERT_EQ(panel.Items().GetCount(), stack.GetCount());
        photo.SetIpc(nullptr);
        FreePanel();
        system->SetIpc(nullptr);
        TObject::Free(system);
    }
}

}  // namespace
