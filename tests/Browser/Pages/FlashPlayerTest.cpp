// The guide panel with a recording player: the language from setting 18, the
// movie files under the program's folder, the commands, the movie's bounds,
// the language page and the logged errors.

#include "Browser/Pages/FlashPlayer.h"

#include <filesystem>
#include <memory>
#include <string>

#include "ConfigTestSupport.h"
#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "RecordingMoviePlayer.h"

namespace {

using ConfigTest::TDebugLines;

enum class TPlayerKind { Recording, Desktop };

class TTestGuide : public TFlashPlayer {
public:
    TTestGuide(std::string guideName, TPlayerKind kind, bool failLoads = false)
        : m_GuideName(std::move(guideName)), m_Kind(kind), m_FailLoads(failLoads) {}

    void GetGuideName(std::string& name) override { name = m_GuideName; }
    TRecordingMoviePlayer* Recorder() const { return m_Recorder; }

protected:
    std::unique_ptr<TMoviePlayer> CreateMoviePlayer() override {
        if (m_Kind == TPlayerKind::Desktop)
            return TFlashPlayer::CreateMoviePlayer();
        auto player = std::make_unique<TRecordingMoviePlayer>();
        player->FailLoads = m_FailLoads;
        m_Recorder = player.get();
        return player;
    }

private:
    std::string m_GuideName;
    TPlayerKind m_Kind;
    bool m_FailLoads;
    TRecordingMoviePlayer* m_Recorder = nullptr;
};

struct TFree {
    void operator()(TObject* object) const { TObject::Free(object); }
};
template <class T>
using TPtr = std::unique_ptr<T, TFree>;

TPtr<TTestGuide> MakeGuide(const std::string& name, TPlayerKind kind = TPlayerKind::Recording,
                           bool failLoads = false) {
    return TPtr<TTestGuide>(TFlashPlayer::Create<TTestGuide>(name, kind, failLoads));
}

std::string StoredLanguage() {
    return TKivLinkMediaRegistry().ReadString(TFlashPlayer::GuideLanguageSetting);
}

void StoreLanguage(const std::string& code) {
    ASSERT_TRUE(TKivLinkMediaRegistry().WriteString(TFlashPlayer::GuideLanguageSetting, code));
}

class FlashPlayerTest : public KivTest {};

TEST_F(FlashPlayerTest, AnEmptyOrUnknownLanguageGivesTheLanguagePage) {
    for (const char* code : {"", "XX", "POR2"}) {
        StoreLanguage(code);
        TPtr<TTestGuide> guide = MakeGuide("photo.swf");
        EXPECT_EQ(guide->Language(), 0) << code;
        EXPECT_EQ(guide->GetGuideFile(guide->Language()), GetApplicationPath() + "Guide/language.swf");
        ASSERT_EQ(guide->Recorder()->Loads.size(), 1u) << code;
        EXPECT_EQ(guide->Recorder()->Loads[0].Layer, 0);
        EXPECT_EQ(guide->Recorder()->Loads[0].File, GetApplicationPath() + "Guide/language.swf") << code;
    }
}

TEST_F(FlashPlayerTest, TheGuideOfTheStoredLanguageComesFromTheProgramsFolder) {
    // Another current folder must not change where the movies come from.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(Root());
    StoreLanguage("UK");
    TPtr<TTestGuide> guide = MakeGuide("photo.swf");
    std::filesystem::current_path(previous);
    EXPECT_EQ(guide->Language(), 1);
    ASSERT_EQ(guide->Recorder()->Loads.size(), 1u);
    EXPECT_EQ(guide->Recorder()->Loads[0].File, GetApplicationPath() + "Guide/UK/UK_photo.swf");
    EXPECT_EQ(guide->Recorder()->Loads[0].File.rfind(Root(), 0), std::string::npos);
    const struct {
        uint8_t Index;
        const char* Relative;
    } files[] = {{0, "Guide/language.swf"},
                 {3, "Guide/SV/SV_photo.swf"},
                 {9, "Guide/POR/POR_photo.swf"},
                 {10, "Guide/language.swf"}};
    for (const auto& f : files)
        EXPECT_EQ(guide->GetGuideFile(f.Index), GetApplicationPath() + f.Relative) << int(f.Index);
}

TEST_F(FlashPlayerTest, AGuideWithoutANameLoadsNothing) {
    StoreLanguage("DK");
    TPtr<TOnScreenGuide> guide(TFlashPlayer::Create<TOnScreenGuide>());
    EXPECT_EQ(guide->Language(), 2);
    TPtr<TTestGuide> unnamed = MakeGuide("");
    EXPECT_TRUE(unnamed->Recorder()->Loads.empty());
}

TEST_F(FlashPlayerTest, EveryCommandReachesTheMovieAsAChangedVariable) {
    TPtr<TTestGuide> guide = MakeGuide("photo.swf");
    guide->FlashCommand("up");
    guide->FlashCommand("up");
    const auto& variables = guide->Recorder()->Variables;
    ASSERT_EQ(variables.size(), 4u);
    const char* expected[] = {"-up", "up", "-up", "up"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(variables[i].Name, "flashCommand") << i;
        EXPECT_EQ(variables[i].Value, expected[i]) << i;
    }
    guide->Recorder()->Variables.clear();
    guide->CommandUp();
    guide->CommandDown();
    guide->CommandLeft();
    guide->CommandRight();
    std::string seen;
    for (size_t i = 1; i < variables.size(); i += 2) seen += variables[i].Value + " ";
    EXPECT_EQ(seen, "up down left right ");
}

TEST_F(FlashPlayerTest, TheMovieIsAtMost400HighAndCentredOnlyWhenWiderThanItsLimit) {
    const struct {
        int32_t Width, Height;
        TRect Movie;
    } cases[] = {
        {800, 1000, {0, 0, 800, 400}},
        {800, 300, {0, 0, 800, 300}},
        {65535, 400, {0, 0, 65535, 400}},
        {70000, 500, {2232, 0, 2232 + 65535, 400}},
        {70001, 500, {2233, 0, 2233 + 65535, 400}},
    };
    TPtr<TTestGuide> guide = MakeGuide("photo.swf");
    for (const auto& c : cases) {
        auto& bounds = guide->Recorder()->Bounds;
        bounds.clear();
        guide->SetBounds(10, 20, c.Width, c.Height);
        EXPECT_EQ(guide->Left(), 10);
        EXPECT_EQ(guide->Width(), c.Width);
        EXPECT_EQ(guide->Height(), c.Height);
        ASSERT_EQ(bounds.size(), 2u) << c.Width;
        EXPECT_TRUE(bounds[0].IsEmpty());
        EXPECT_EQ(bounds[1].Left, c.Movie.Left) << c.Width << "x" << c.Height;
        EXPECT_EQ(bounds[1].Top, c.Movie.Top) << c.Width << "x" << c.Height;
        EXPECT_EQ(bounds[1].Right, c.Movie.Right) << c.Width << "x" << c.Height;
        EXPECT_EQ(bounds[1].Bottom, c.Movie.Bottom) << c.Width << "x" << c.Height;
    }
}

TEST_F(FlashPlayerTest, TheLanguagePageChoosesByItsFrame) {
    const struct {
        int32_t Frame;
        const char* Stored;
        const char* Loaded;  // "" when nothing is loaded
    } cases[] = {
        {2, "SV", "Guide/SV/SV_photo.swf"},
        {0, "UK", "Guide/UK/UK_photo.swf"},
        {8, "POR", "Guide/POR/POR_photo.swf"},
        {9, "DK", ""},
        {-1, "DK", ""},
        {255, "DK", ""},
    };
    for (const auto& c : cases) {
        StoreLanguage("DK");
        TPtr<TTestGuide> guide = MakeGuide("photo.swf");
        guide->Recorder()->Loads.clear();
        guide->Recorder()->Frame = c.Frame;
        guide->SelectLanguage();
        EXPECT_EQ(guide->Recorder()->FrameTargets, std::vector<std::string>{"_root.language"});
        EXPECT_EQ(StoredLanguage(), c.Stored) << c.Frame;
        if (*c.Loaded) {
            ASSERT_EQ(guide->Recorder()->Loads.size(), 1u) << c.Frame;
            EXPECT_EQ(guide->Recorder()->Loads[0].File, GetApplicationPath() + c.Loaded);
        } else {
            EXPECT_TRUE(guide->Recorder()->Loads.empty()) << c.Frame;
            EXPECT_EQ(guide->Language(), 2) << c.Frame;
        }
    }
}

TEST_F(FlashPlayerTest, TheLanguagePageShowsTheChosenLanguage) {
    StoreLanguage("SV");
    TPtr<TTestGuide> guide = MakeGuide("photo.swf");
    guide->ShowLanguagePage();
    ASSERT_EQ(guide->Recorder()->Loads.size(), 2u);
    EXPECT_EQ(guide->Recorder()->Loads[1].File, GetApplicationPath() + "Guide/language.swf");
    ASSERT_EQ(guide->Recorder()->Gotos.size(), 1u);
    EXPECT_EQ(guide->Recorder()->Gotos[0].Name, "_root.language");
    EXPECT_EQ(guide->Recorder()->Gotos[0].Value, "2");
    guide->SetLanguage(0);
    EXPECT_EQ(StoredLanguage(), "");
    guide->ShowLanguagePage();
    EXPECT_EQ(guide->Recorder()->Gotos.size(), 1u);
}

TEST_F(FlashPlayerTest, SetLanguageStoresTheCodeAndRefusesIndexesOutsideTheTable) {
    TDebugLines lines;
    TPtr<TTestGuide> guide = MakeGuide("photo.swf");
    for (uint8_t index = 0; index < TFlashPlayer::LanguageCount; ++index) {
        guide->SetLanguage(index);
        EXPECT_EQ(guide->Language(), index);
        EXPECT_EQ(StoredLanguage(), TFlashPlayer::LanguageCodes[index]);
    }
    guide->SetLanguage(10);
    EXPECT_EQ(guide->Language(), 9);
    EXPECT_EQ(StoredLanguage(), "POR");
    EXPECT_TRUE(lines.Contains("SetLanguage"));
}

TEST_F(FlashPlayerTest, PlayerErrorsAreLoggedAndNeverLeaveThePanel) {
    TDebugLines lines;
    StoreLanguage("UK");
    TPtr<TTestGuide> guide = MakeGuide("photo.swf", TPlayerKind::Recording, true);
    EXPECT_TRUE(lines.Contains("Create: LoadMovie: refused"));
    guide->Recorder()->FailVariables = true;
    guide->Recorder()->FailFrames = true;
    EXPECT_NO_THROW(guide->CommandUp());
    EXPECT_NO_THROW(guide->SelectLanguage());
    EXPECT_NO_THROW(guide->ShowLanguagePage());
    EXPECT_TRUE(lines.Contains("FlashCommand: SetVariable: refused"));
    EXPECT_TRUE(lines.Contains("SelectLanguage: CurrentFrame: refused"));
    EXPECT_TRUE(lines.Contains("ShowLanguagePage: LoadMovie: refused"));
    EXPECT_EQ(StoredLanguage(), "UK");
}

TEST_F(FlashPlayerTest, BeingOnScreenIsPassedToThePlayer) {
    TPtr<TTestGuide> guide = MakeGuide("photo.swf");
    guide->SetPresent(true);
    guide->SetPresent(true);
    guide->SetPresent(false);
    EXPECT_EQ(guide->Recorder()->Shown, (std::vector<bool>{true, false}));
}

TEST_F(FlashPlayerTest, TheDesktopPlayersFailingFrameQueryStoresNothing) {
    TDebugLines lines;
    StoreLanguage("DK");
    TPtr<TTestGuide> guide = MakeGuide("photo.swf", TPlayerKind::Desktop);
    auto* desktop = dynamic_cast<TDesktopMoviePlayer*>(guide->Flash());
    ASSERT_NE(desktop, nullptr);
    EXPECT_EQ(desktop->LoadedFile(), GetApplicationPath() + "Guide/DK/DK_photo.swf");
    guide->SelectLanguage();
    guide->CommandDown();
    EXPECT_EQ(StoredLanguage(), "DK");
    EXPECT_EQ(guide->Language(), 2);
    EXPECT_TRUE(lines.Contains("SelectLanguage: CurrentFrame"));
    EXPECT_TRUE(lines.Contains("FlashCommand: SetVariable"));
    // The guide movie is not installed: showing the guide starts nothing.
    guide->SetPresent(true);
    EXPECT_EQ(desktop->Opener(), nullptr);
    EXPECT_TRUE(lines.Contains("does not exist"));
}

}  // namespace
