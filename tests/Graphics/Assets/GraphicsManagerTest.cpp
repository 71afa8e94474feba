// The graphics manager: presentations, the TV flaps, font keys per mode,
// shared modules across mode changes, cursors and the TV font settings.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "Graphics/ApplicationGlobal.h"
#include "Graphics/Assets/FontAssets.h"
#include "Graphics/Assets/FontManager.h"
#include "Graphics/Assets/GraphicsManager.h"
#include "Graphics/Assets/PCModeAssets.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivColors.h"
#include "Graphics/KivFont.h"
#include "Graphics/KivFonts.h"
#include "KivMediaCommunication/KivUtils.h"
#include "KivTest.h"
#include "Platform/Classes/Stream.h"
#include "Platform/Registry/Registry.h"
#include "Platform/Windowing/ScreenCursors.h"

using namespace AssetTest;

namespace {

class GraphicsManagerTest : public KivTest {
protected:
    void SetUp() override {
        KivTest::SetUp();
        InitializeApplicationGlobal({});
        Platform::Windowing::ClearScreenCursors();
    }
    void TearDown() override {
        SetDebugSink({});
        InitializeApplicationGlobal({});
        KivTest::TearDown();
    }
    static TOwned<TGraphicsManager> Create() {
        return TOwned<TGraphicsManager>(TGraphicsManager::Create(nullptr));
    }
    static std::string FontName(TKivFont* font) { return font ? font->GetName() : "<none>"; }
    static void StorePlayerValue(const char* name, std::optional<int32_t> value) {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("Software\\Arvelon\\KivPlayer", true));
        if (value)
            reg.WriteInteger(name, *value);
        else
            reg.DeleteValue(name);
    }
    // The names of a collection that begin with prefix.
    static std::set<std::string> NamesWith(TKivBitmaps& icons, const std::string& prefix) {
        std::set<std::string> names;
        for (int i = 0; i < icons.Count(); ++i)
            if (icons.Names(i).rfind(prefix, 0) == 0)
                names.insert(icons.Names(i));
        return names;
    }
};

TEST_F(GraphicsManagerTest, StartsInPCModeWithThePCFontsAndTheSharedArtwork) {
    auto manager = Create();
    EXPECT_EQ(manager->Mode(), 0);
    ASSERT_NE(manager->GetIcons(), nullptr);
    TKivBitmaps& icons = *manager->GetIcons();
    EXPECT_EQ(icons.Count(), 230 + 118 + 48);
    EXPECT_NE(icons.Find("VIEWANIMATION7GN"), nullptr);
    EXPECT_NE(icons.Find("DRAGINSERTD10"), nullptr);
    EXPECT_NE(icons.Find("INSERTLEFT"), nullptr);

    TKivFonts& display = *manager->GetDisplayFonts();
    const std::map<int, std::string> keys = {
        {26, "Arial10N"},           {27, "Arial10GN"},  {28, "Arial10GrayN"}, {29, "Arial10UnderlineN"},
        {30, "Arial10UnderlineGN"}, {51, "Verdana8GR"}, {5, "Frutiger12D"},   {37, "Frutiger16"}};
    for (const auto& [key, name] : keys) EXPECT_EQ(FontName(display.Font(key)), name) << key;
    TFontAssetsForm& fonts = *manager->FontModule();
    EXPECT_EQ(fonts.Font(faArial10UnderlineGN)->GdiFont().GetColor(), 0x0032FFu);
    Platform::Gdi::TFont& verdana8 = fonts.Font(faVerdana8N)->GdiFont();
    EXPECT_EQ(verdana8.GetName(), "Verdana");
    EXPECT_EQ(verdana8.GetHeight(), FontHeightOfPoints(8));
    EXPECT_EQ(fonts.Font(faVerdana10WhiteOnDarkGray)->GdiFont().GetColor(), 0xFFFFFFu);
    EXPECT_EQ(fonts.Font(faVerdana10GrayOnDarkGray)->GdiFont().GetHeight(), FontHeightOfPoints(10));
    EXPECT_EQ(fonts.Font(faFlopN)->GdiFont().GetName(), "Verdana");
    EXPECT_EQ(TFontManager::GetVerdana()->GetName(), "Verdana");
    EXPECT_EQ(TFontManager::GetKivFontX()->GetName(), "KivFontX");
    EXPECT_EQ(TFontManager::GetVerdana()->GetHeight(), -11) << "the shared font keeps its own size";
}

TEST_F(GraphicsManagerTest, TVModeMakesEightFlapsOfOneColourEach) {
    SetTVMode(true);
    auto manager = Create();
    manager->SetMode(1);
    ASSERT_EQ(manager->Mode(), 1);
    TKivBitmaps& icons = *manager->GetIcons();
    const std::map<std::string, uint32_t> flaps = {
        {"FLAP-11", 0x464646}, {"FLAP-21", 0x464646}, {"FLAP-22", 0x969696}, {"FLAP-25", 0x616161},
        {"FLAP-55", 0x616161}, {"FLAP-2B", 0x000000}, {"FLAP-BB", 0x000000}, {"FLAP-44", 0xF0F0F0},
    };
    std::set<std::string> expected;
    for (const auto& flap : flaps) expected.insert(flap.first);
    EXPECT_EQ(NamesWith(icons, "FLAP-"), expected);
    for (const auto& [name, colour] : flaps) {
        TKivBitmap* flap = icons.Find(name);
        ASSERT_NE(flap, nullptr) << name;
        EXPECT_EQ(flap->ImageWidth(), 16);
        EXPECT_EQ(flap->ImageHeight(), 60);
        EXPECT_EQ(ColourCount(*flap), 1) << name;
        EXPECT_EQ(flap->GetPixel(7, 30) & 0xFFFFFF, colour) << name;
    }
    EXPECT_EQ(icons.Count(), 141 + 8 + 118 + 42);
    EXPECT_NE(icons.Find("INSERTLEFT"), nullptr);
    EXPECT_NE(icons.Find("INSERTUP"), nullptr);
    EXPECT_NE(icons.Find("SCROLLBARTOPN"), nullptr);

    TKivFonts& display = *manager->GetDisplayFonts();
    EXPECT_EQ(FontName(display.Font(26)), "Verdana10N");
    EXPECT_EQ(FontName(display.Font(28)), "Verdana10GrayN");
    EXPECT_FALSE(display.Contains(29));
    TFontAssetsForm& fonts = *manager->FontModule();
    EXPECT_EQ(fonts.Font(faVerdana8N)->GdiFont().GetName(), "KivFontX");
    EXPECT_EQ(fonts.Font(faVerdana8N)->GdiFont().GetHeight(), FontHeightOfPoints(14));
    EXPECT_EQ(fonts.Font(faVerdana10N)->GetBitmaps(), nullptr);
}

TEST_F(GraphicsManagerTest, SharedArtworkFollowsTheProcessModeNotTheManagers) {
    // Kept as the suite always had it: a PC-mode process with a TV-mode
    // manager merges the PC drag-insert frames and insert marks (47 px), not
    // the TV ones (60 px).
    auto manager = Create();
    manager->SetMode(1);
    TKivBitmaps& icons = *manager->GetIcons();
    ASSERT_NE(icons.Find("INSERTLEFT"), nullptr);
    EXPECT_EQ(icons.Find("INSERTLEFT")->ImageWidth(), 47);
    ASSERT_NE(icons.Find("DRAGINSERTA1"), nullptr);
    EXPECT_EQ(icons.Find("DRAGINSERTA1")->ImageWidth(), 47);
    EXPECT_EQ(NamesWith(icons, "FLAP-").size(), 8u);
    EXPECT_EQ(icons.Count(), 141 + 8 + 118 + 48);
}

TEST_F(GraphicsManagerTest, OtherModesHaveFontsButNoIcons) {
    auto manager = Create();
    manager->SetMode(2);
    EXPECT_EQ(manager->GetIcons(), nullptr);
    EXPECT_EQ(manager->PcModule(), nullptr);
    EXPECT_EQ(manager->TvModule(), nullptr);
    EXPECT_EQ(FontName(manager->GetDisplayFonts()->Font(26)), "Verdana10N");
    EXPECT_EQ(FontName(manager->GetItemFonts()->Font(36)), "FlopN");
    EXPECT_EQ(manager->GetDisplayColors()->Color(22), 0x656565u);
}

TEST_F(GraphicsManagerTest, SetModeToTheCurrentModeKeepsEveryObject) {
    auto manager = Create();
    TPCModeAssetsForm* pc = manager->PcModule().get();
    TKivBitmaps* icons = manager->GetIcons().get();
    TKivFonts* fonts = manager->GetDisplayFonts().get();
    manager->SetMode(0);
    EXPECT_EQ(manager->PcModule().get(), pc);
    EXPECT_EQ(manager->GetIcons().get(), icons);
    EXPECT_EQ(manager->GetDisplayFonts().get(), fonts);
    manager->SetMode(1);
    EXPECT_EQ(manager->PcModule(), nullptr);
    EXPECT_NE(manager->GetDisplayFonts().get(), fonts);
}

TEST_F(GraphicsManagerTest, WhatWasHandedOutStaysReadableAfterAModeChange) {
    auto manager = Create();
    std::shared_ptr<TKivBitmaps> icons = manager->GetIcons();
    std::shared_ptr<TKivFonts> fonts = manager->GetDisplayFonts();
    std::shared_ptr<TKivColors> colours = manager->GetDisplayColors();
    manager->SetMode(1);
    manager->SetMode(2);
    // The earlier modules live on with their holders (ASan would see a read
    // of freed memory); the getters answer the current ones.
    EXPECT_EQ(icons->Count(), 230 + 118 + 48);
    ASSERT_NE(icons->Find("FAV-212"), nullptr);
    EXPECT_EQ(icons->Find("FAV-212")->ImageWidth(), 47);
    EXPECT_EQ(FontName(fonts->Font(29)), "Arial10UnderlineN");
    EXPECT_EQ(colours->Color(1), 0xFFFFFFu);
    EXPECT_NE(manager->GetDisplayFonts(), fonts);
    EXPECT_EQ(manager->GetIcons(), nullptr);
}

TEST_F(GraphicsManagerTest, FontModuleHoldsTheStoredFontsAndSets) {
    auto manager = Create();
    manager->SetMode(2);
    TFontAssetsForm& fonts = *manager->FontModule();
    struct TCase {
        TFontAssetId Id;
        const char* Face;
        int32_t Height;
        uint32_t GdiColor;
        int32_t FontTop;
        int32_t CharacterSpacing;
        int KerningLines;
    };
    const TCase cases[] = {
        {faVerdana10N, "KivFontX", -19, 0x000000, 0, 1, 11},
        {faVerdana10GrayN, "KivFontX", -19, 0x3C3C3C, 0, 1, 13},
        {faVerdana10GN, "KivFontX", -19, 0x464646, 0, 1, 13},
        {faFrutiger12NA, "Arial", -12, 0x000000, 17, 2, 6},
        {faFrutiger12D, "KivFontX", -12, 0x000000, 32, 2, 6},
        {faGrayVerdana10GN, "KivFontX", -13, 0x464646, 0, 0, 6},
        {faVerdana8N, "KivFontX", FontHeightOfPoints(14), 0x000000, 0, 0, 0},
        {faFlopN, "KivFontX", FontHeightOfPoints(10), 0x646464, 0, 0, 0},
        {faVerdana8GR, "@Arial Unicode MS", -12, 0x464646, 0, 1, 11},
    };
    for (const TCase& c : cases) {
        TKivFont* font = fonts.Font(c.Id);
        SCOPED_TRACE(font->GetName());
        EXPECT_EQ(font->GdiFont().GetName(), c.Face);
        EXPECT_EQ(font->GdiFont().GetHeight(), c.Height);
        EXPECT_EQ(font->GdiColor, c.GdiColor);
        EXPECT_EQ(font->FontTop, c.FontTop);
        EXPECT_EQ(font->CharacterSpacing, c.CharacterSpacing);
        EXPECT_EQ(font->Kerning().Count(), c.KerningLines);
        EXPECT_EQ(font->GetBitmaps(), nullptr) << "every font draws through its GDI font";
    }
    EXPECT_EQ(fonts.Font(faFlopN)->GdiFont().GetStyle(), Platform::Gdi::fsBold);
    EXPECT_EQ(fonts.Font(faGrayVerdana10N)->Kerning().Strings(0), "ur.*=-1")
        << "K3 is K2 without its first line";
    for (int key = 0; key <= 4; ++key) {
        EXPECT_EQ(FontName(fonts.ItemFonts()->Font(key)), "Verdana8N");
        EXPECT_EQ(FontName(fonts.DisplayFonts()->Font(key)), key % 2 ? "Frutiger12NA" : "Frutiger12N");
    }
    const std::map<int, uint32_t> colours = {{0, 0x808080},  {1, 0xFFFFFF},  {4, 0x808080}, {16, 0},
                                             {21, 0x404040}, {22, 0x656565}, {23, 0x3C3C3C}};
    for (const auto& [key, colour] : colours) EXPECT_EQ(fonts.DisplayColors()->Color(key), colour) << key;
    for (int i = 0; i < GlyphAssetCount; ++i)
        EXPECT_GT(fonts.Glyphs(static_cast<TGlyphAssetId>(i))->Count(), 180);
}

TEST_F(GraphicsManagerTest, TVFontSizeAndStyleComeFromTheSettingsWithinBounds) {
    struct TCase {
        uint8_t Aspect;
        const char* Value;
        std::optional<int32_t> Stored;
        int32_t Size;
    };
    const TCase sizes[] = {
        {1, "TV169FontSize", 18, 18}, {1, "TV169FontSize", std::nullopt, 14},
        {0, "TV43FontSize", 9, 9},    {2, "TV159FontSize", 500, 72},
        {3, "TV149FontSize", -3, 6},  {3, "TV149FontSize", 0, 6},
    };
    for (const TCase& c : sizes) {
        StorePlayerValue(c.Value, c.Stored);
        EXPECT_EQ(GetTVFontSize(c.Aspect), c.Size) << c.Value;
    }
    EXPECT_EQ(GetTVFontSize(4), 14) << "no such aspect";
    StorePlayerValue("TV169FontStyle", 0);
    EXPECT_EQ(GetTVFontStyle(1), 0);
    StorePlayerValue("TV169FontStyle", 7);
    EXPECT_EQ(GetTVFontStyle(1), Platform::Gdi::fsBold);
    EXPECT_EQ(GetTVFontStyle(0), 0);

    // The TV presentation gives the item font that size and style.
    StorePlayerValue("TV169FontSize", 18);
    InitializeApplicationGlobal({"TV169"});
    auto manager = Create();
    manager->SetMode(1);
    Platform::Gdi::TFont& item = manager->FontModule()->Font(faVerdana8N)->GdiFont();
    EXPECT_EQ(item.GetHeight(), FontHeightOfPoints(18));
    EXPECT_EQ(item.GetStyle(), Platform::Gdi::fsBold);
}

TEST_F(GraphicsManagerTest, LoadsAllSixteenCursors) {
    auto manager = Create();
    std::vector<int16_t> ids = Platform::Windowing::ScreenCursorIds();
    EXPECT_EQ(ids, (std::vector<int16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 20, 21}));
    for (const auto& entry : TGraphicsManager::CursorEntries)
        EXPECT_EQ(Platform::Windowing::GetScreenCursor(entry.Id)->Name, entry.Name);
    const auto* arrow = Platform::Windowing::GetScreenCursor(1);
    EXPECT_EQ(arrow->HotX, 1);
    EXPECT_EQ(arrow->HotY, 1);
    EXPECT_EQ(arrow->Argb[0] >> 24, 0u) << "the corner is transparent";
    EXPECT_EQ(arrow->Argb[static_cast<size_t>(10 * arrow->Width + 4)] >> 24, 0xFFu)
        << "the pointer is opaque";
    for (uint32_t pixel : Platform::Windowing::GetScreenCursor(11)->Argb)
        ASSERT_EQ(pixel >> 24, 0u) << "CUR_INVISIBLE";
}

TEST_F(GraphicsManagerTest, MissingCursorWritesItsLineAndTheOthersLoad) {
    // An asset folder whose cursor collection lacks CUR_BEAM.
    const std::string folder = Root() + "/assets/graphics/";
    std::filesystem::create_directories(folder);
    for (const std::string& name : BlobNames(AssetGraphicsFolder()))
        std::filesystem::copy_file(AssetGraphicsFolder() + name, folder + name);
    auto cursors = Load("Cursors");
    cursors->FreeOwnedBitmap(cursors->Find("CUR_BEAM"));
    TMemoryStream stream;
    cursors->WriteData(stream);
    KivTestSupport::WriteFile(folder + "Cursors.kbc",
                              std::string(reinterpret_cast<const char*>(stream.Memory()), stream.GetSize()));
    setenv("KIV_ASSETS", (Root() + "/assets").c_str(), 1);

    std::vector<std::string> lines;
    SetDebugSink([&](const std::string& line) { lines.push_back(line); });
    auto manager = Create();
    EXPECT_EQ(lines, std::vector<std::string>{"Create: Self: Failed to load cursor \"CUR_BEAM\""});
    EXPECT_EQ(Platform::Windowing::ScreenCursorIds().size(), 15u);
    EXPECT_EQ(Platform::Windowing::GetScreenCursor(13), nullptr);
    EXPECT_NE(manager->GetIcons(), nullptr);
}

}  // namespace
