#include "Player/Panel/VelmorAssets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Graphics/Assets/AssetFiles.h"
#include "KivTest.h"
#include "PanelAssetsFixture.h"
#include "Player/Panel/SourceAsset.h"

using namespace PanelTest;

namespace {

class VelmorAssetsTest : public KivTest {
protected:
    static std::vector<std::string> WithStates(std::initializer_list<const char*> names,
                                               std::initializer_list<const char*> states) {
        std::vector<std::string> out;
        for (const char* name : names)
            for (const char* state : states) out.push_back(std::string(name) + state);
        return out;
    }

    static void ExpectImages(const TDIBContainer* container, const std::vector<std::string>& names,
                             int32_t width, int32_t height) {
        ASSERT_NE(container, nullptr);
        for (const std::string& name : names) {
            const TKivDib* image = container->Find(name);
            ASSERT_NE(image, nullptr) << name;
            EXPECT_EQ(image->GetWidth(), width) << name;
            EXPECT_EQ(image->GetHeight(), height) << name;
        }
    }

    static size_t ColoursOf(const TKivDib& image) {
        std::set<uint32_t> colours;
        for (int32_t y = 0; y < image.GetHeight(); ++y)
            for (int32_t x = 0; x < image.GetWidth(); ++x) colours.insert(ColorAt(image, x, y));
        return colours.size();
    }
};

}  // namespace

TEST_F(VelmorAssetsTest, EveryCollectionHoldsItsNamesAtTheirSizes) {
    auto assets = LoadPanelAssets();
    ExpectImages(
        assets->Arrows.get(),
        {"VOIDN", "VOIDR", "LEFTN", "LEFTR", "LEFTRR", "LEFTRA", "RIGHTN", "RIGHTR", "RIGHTRR", "RIGHTRA"},
        14, 13);
    EXPECT_EQ(assets->Arrows->GetCount(), 10);
    ExpectImages(assets->Menus.get(),
                 WithStates({"SOURCES", "LANGUAGE", "AVCD", "AVCDV", "AVVAUX", "AVTV", "AVVTAPE", "AVVTAPE2",
                             "RECORD", "SOUND"},
                            {"N", "NA", "R", "RA"}),
                 136, 13);
    std::vector<std::string> sources =
        WithStates({"AAUX", "ATAPE", "CD", "DVD", "LINKTV", "MENU", "MODE", "NETMUSIC", "NETRADIO", "VORU",
                    "PC", "PCTV", "PHOTO", "RADIO", "SAT", "TV", "VAUX", "VTAPE", "VTAPE2"},
                   {"N", "NA", "R", "RA"});
    sources.insert(sources.end(), {"EMPTYN", "EMPTYR", "MUTER", "MUTERA", "MUTEHPR", "MUTEHPRA"});
    ExpectImages(assets->Sources.get(), sources, 136, 13);
    EXPECT_EQ(assets->Sources->GetCount(), static_cast<int32_t>(sources.size()));
    std::vector<std::string> controls =
        WithStates({"AV", "CONFIG", "EXIT", "GUIDE", "INFO", "PRIK", "RANDOM", "SCAN", "THESTOP"},
                   {"N", "NA", "R", "RA"});
    for (const auto& more : {WithStates({"HIDE", "HOLD"}, {"N", "NA", "R"}),
                             WithStates({"SETUP", "VOLUP", "VOLDOWN"}, {"N", "R", "RA"}),
                             std::vector<std::string>{"MUTER", "MUTERA"}})
        controls.insert(controls.end(), more.begin(), more.end());
    ExpectImages(assets->Controls.get(), controls, 136, 13);
    EXPECT_EQ(assets->Controls->GetCount(), static_cast<int32_t>(controls.size()));
    std::vector<std::string> pad = WithStates(
        {"PADLEFTUP", "PADRIGHTUP", "PADLEFTDOWN", "PADRIGHTDOWN", "PADLEFT", "PADRIGHT", "PADSTOP"},
        {"N", "NA", "R", "RR", "RA"});
    for (const std::string& name : WithStates({"PADTOP", "PADBOTTOM"}, {"N", "NA", "R", "RA"}))
        pad.push_back(name);
    ExpectImages(assets->Pad.get(), pad, 136, 13);
    EXPECT_EQ(assets->Pad->GetCount(), static_cast<int32_t>(pad.size()));
    ExpectImages(assets->Misc.get(), {"DISPLAYBOX"}, 136, 20);
    ExpectImages(assets->Misc.get(), {"EMPTY"}, 136, 13);
    ExpectImages(assets->Misc.get(), {"LOGO"}, 136, 68);
    ExpectImages(assets->Misc.get(), {"STREG"}, 136, 1);
}

TEST_F(VelmorAssetsTest, GlyphsAreEighteenHighAndProportional) {
    auto assets = LoadPanelAssets();
    const TDIBContainer& font = *assets->Font;
    EXPECT_EQ(font.GetCount(), 42);
    for (const char* name : {"A", "Z", "0", "9", "<", ">", "-", ".", "%", "SPACE"}) {
        const TKivDib* glyph = font.Find(name);
        ASSERT_NE(glyph, nullptr) << name;
        EXPECT_EQ(glyph->GetHeight(), 18) << name;
        EXPECT_GE(glyph->GetWidth(), 3) << name;
        EXPECT_LE(glyph->GetWidth(), 13) << name;
    }
    EXPECT_EQ(font.Find("X")->GetWidth(), 9);
    EXPECT_EQ(font.Find("I")->GetWidth(), 3);
    EXPECT_EQ(font.Find(".")->GetWidth(), 3);
    EXPECT_EQ(font.Find("W")->GetWidth(), 13);
    int32_t width = 0, height = 0;
    MeasureText(font, "Vol 50%", width, height);
    EXPECT_EQ(width, 9 + 9 + 7 + 5 + 8 + 8 + 11);
    EXPECT_EQ(height, 18);
}

TEST_F(VelmorAssetsTest, ArtworkIsNotBlankAndStatesDiffer) {
    auto assets = LoadPanelAssets();
    EXPECT_GT(ColoursOf(*assets->Misc->Find("LOGO")), 2u);
    EXPECT_GT(ColoursOf(*assets->Controls->Find("EXITN")), 2u);
    EXPECT_GT(ColoursOf(*assets->Font->Find("A")), 2u);
    for (const char* key : {"EXIT", "SCAN"}) {
        std::set<uint64_t> looks;
        for (const char* state : {"N", "NA", "R", "RA"}) {
            const TKivDib* image = assets->Controls->Find(std::string(key) + state);
            uint64_t sum = 0;
            for (int32_t y = 0; y < 13; ++y)
                for (int32_t x = 0; x < 136; ++x) sum = sum * 31 + ColorAt(*image, x, y);
            looks.insert(sum);
        }
        EXPECT_EQ(looks.size(), 4u) << key;
    }
    // The pad's corners: green, yellow, red and blue.
    auto channels = [&](const char* name) {
        const uint32_t c = ColorAt(*assets->Pad->Find(name), 10, 6);
        return std::array<int, 3>{int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)};  // r, g, b
    };
    auto green = channels("PADLEFTUPN"), yellow = channels("PADRIGHTUPN"), red = channels("PADLEFTDOWNN"),
         blue = channels("PADRIGHTDOWNN");
    EXPECT_GT(green[1], green[0] + 60);
    EXPECT_GT(green[1], green[2] + 60);
    EXPECT_GT(yellow[0], yellow[2] + 60);
    EXPECT_GT(yellow[1], yellow[2] + 60);
    EXPECT_GT(red[0], red[1] + 60);
    EXPECT_GT(blue[2], blue[0] + 60);
}

TEST_F(VelmorAssetsTest, MissingLooksFallBackOnTheGeneratedCatalogue) {
    auto assets = LoadPanelAssets();
    TButtonAsset volUp(*assets), hold(*assets), hide(*assets);
    volUp.SetName("VOLUP");
    EXPECT_EQ(volUp.NormalActiveImage, assets->Controls->Find("VOLUPN"));
    EXPECT_EQ(volUp.RolloverActiveImage, assets->Controls->Find("VOLUPRA"));
    hold.SetName("HOLD");
    EXPECT_EQ(hold.RolloverActiveImage, assets->Controls->Find("HOLDNA"));
    hide.SetName("HIDE");
    EXPECT_EQ(hide.RolloverActiveImage, assets->Controls->Find("HIDENA"));
    for (const char* name : {"PADTOP", "PADBOTTOM"}) {
        TGroupButtonAsset pad(*assets);
        pad.SetName(name);
        EXPECT_EQ(pad.GroupRolloverImage, assets->Pad->Find(std::string(name) + "R")) << name;
    }
    TSourceAsset mute(*assets);
    mute.SetName("MUTEHP");
    EXPECT_EQ(mute.LabelN, assets->Sources->Find("EMPTYN"));
    EXPECT_EQ(mute.LabelNA, assets->Sources->Find("EMPTYN"));
    EXPECT_EQ(mute.LabelRA, assets->Sources->Find("MUTEHPRA"));
    TButtonAsset unknown(*assets);
    unknown.SetName("NOSUCHKEY");
    EXPECT_EQ(unknown.NormalImage, assets->Misc->Find("EMPTY"));
}

TEST_F(VelmorAssetsTest, AMissingCollectionIsNamed) {
    const std::filesystem::path empty = std::filesystem::path(std::getenv("KIV_ROOT")) / "no-assets";
    std::filesystem::create_directories(empty / "graphics");
    setenv("KIV_ASSETS", empty.c_str(), 1);
    try {
        LoadPanelAssets();
        ADD_FAILURE() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_NE(std::string(e.what()).find("ArrowAssets"), std::string::npos) << e.what();
    }
    unsetenv("KIV_ASSETS");
}

TEST_F(VelmorAssetsTest, EveryKeyOfThePanelFindsItsImage) {
    auto assets = LoadPanelAssets();
    for (const char* name :
         {"Logo",     "Streg",     "Prik",        "Setup",      "Guide",        "TheStop",
          "VolUp",    "VolDown",   "PadTop",      "PadBottom",  "PadLeft",      "PadRight",
          "PadStop",  "PadLeftUp", "PadLeftDown", "PadRightUp", "PadRightDown", "DisplayBox",
          "Language", "Sources",   "Exit",        "Record",     "Info",         "Av",
          "Sound",    "Config",    "Hold",        "Hide",       "Random",       "Scan"}) {
        const std::string key = name;
        EXPECT_TRUE(assets->FindButtonImage(key + "N") || assets->FindButtonImage(key)) << name;
    }
    for (const char* name : {"MuteR", "MuteRA", "MuteHPR", "MuteHPRA"})
        EXPECT_NE(assets->Sources->Find(name), nullptr) << name;
}

TEST_F(VelmorAssetsTest, TrayIconsAtBothSizes) {
    auto* form = new TComponent(nullptr);
    TKivBitmaps* icons = CreateAssetCollection(form, "TrayIcons");
    auto container = LoadContainer(icons);
    for (const char* name : {"STATE0", "STATE1", "STATE2", "STATE3", "SUITE"})
        for (int size : {16, 32}) {
            const TKivDib* icon = container->Find(std::string(name) + "_" + std::to_string(size));
            ASSERT_NE(icon, nullptr) << name << size;
            EXPECT_EQ(icon->GetWidth(), size);
            EXPECT_EQ(icon->GetHeight(), size);
            EXPECT_GT(ColoursOf(*icon), 2u) << name << size;
        }
    TObject::Free(form);
}
