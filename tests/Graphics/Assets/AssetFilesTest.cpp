// The generated collections against the icon catalogue the suite's units ask
// for: every name at its exact size, the counts, looks that differ.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmap.h"
#include "Graphics/KivBitmaps.h"
#include "Graphics/KivFont.h"
#include "KivTest.h"

using namespace AssetTest;

namespace {

struct TSize {
    int32_t Width;
    int32_t Height;
};
using TCatalogue = std::map<std::string, TSize>;

const std::vector<std::string> IconSuffixes = {"212", "221", "225", "22B", "2B2", "441", "442", "445", "44B"};

// The list-view families both icon modules share, at icon size s.
void AddListFamilies(TCatalogue& c, int32_t s) {
    for (const char* kind : {"FAV-", "FOL-", "TRA-", "YEA-"})
        for (const auto& suffix : IconSuffixes) c[kind + suffix] = {s, s};
    for (const char* list : {"BFAV-", "GFAV-", "RFAV-", "YFAV-"})
        for (const auto& suffix : IconSuffixes) {
            c[list + suffix] = {s, s};
            c[list + suffix + "-DIM"] = {s, s};
        }
    for (const char* suffix : {"2X1", "2X2", "2X5", "2XB", "4X1", "4X2", "4X4", "4X5"})
        c[std::string("TRK-") + suffix] = {s, s};
}

void AddShowAndView(TCatalogue& c) {
    for (const char* n : {"SHOWFAVORITEN", "SHOWFAVORITENA"}) c[n] = {16, 15};
    for (const char* n : {"SHOWFOLDERN", "SHOWFOLDERNA"}) c[n] = {18, 15};
    for (const char* n : {"SHOWTRASHN", "SHOWTRASHNA"}) c[n] = {18, 16};
    for (const char* n : {"SHOWYEARN", "SHOWYEARNA"}) c[n] = {20, 20};
    for (const char* what : {"FAVORITE", "FOLDER", "TITLE", "TRASH", "YEAR"})
        for (const char* look : {"GN", "N", "NA"}) c[std::string("VIEW") + what + look] = {72, 46};
}

TCatalogue PcIcons() {
    TCatalogue c;
    AddListFamilies(c, 47);
    for (const char* flap : {"FLAP-", "BFLAP-", "GFLAP-", "RFLAP-", "YFLAP-"})
        for (const char* slots : {"11", "12", "14", "15", "21", "22", "24", "25", "2B", "33", "44", "52",
                                  "54", "55", "B2", "B4", "B5", "BB"})
            c[std::string(flap) + slots] = {32, 47};
    c["LGTRIANGLEMARKER"] = {12, 12};
    AddShowAndView(c);
    return c;
}

TCatalogue TvIcons() {
    TCatalogue c;
    AddListFamilies(c, 60);
    AddShowAndView(c);
    c["VIEWNAVROOTN"] = {72, 46};
    c["LGTRIANGLEMARKER"] = {12, 12};
    return c;
}

void AddLooks(TCatalogue& c, const std::string& name, std::initializer_list<const char*> looks, TSize size) {
    for (const char* look : looks) c[name + look] = size;
}

TCatalogue CommonBitmaps() {
    TCatalogue c;
    for (const char* arrow : {"ARROWDOWN", "ARROWUP"}) AddLooks(c, arrow, {"GR", "GRA", "R", "RA"}, {9, 8});
    for (const char* arrow : {"ARROWLEFT", "ARROWRIGHT"})
        AddLooks(c, arrow, {"GR", "GRA", "R", "RA"}, {8, 11});
    AddLooks(c, "DELETE", {"D", "GD", "GN", "GNA", "GR", "GRA", "N", "NA", "R", "RA"}, {29, 13});
    for (const char* n : {"HIDEEDIT", "HIDELIST", "SHOWEDIT", "SHOWLIST"})
        AddLooks(c, n, {"GN", "GR", "GRA", "N", "R", "RA"}, {8, 11});
    AddLooks(c, "HIDE", {"GN", "GNA", "GR", "GRA", "N", "NA", "R", "RA"}, {8, 2});
    for (const char* n : {"HIDEINFOR", "HIDEINFORA", "SHOWINFOR", "SHOWINFORA"}) c[n] = {9, 8};
    c["MOVINGBOXBODYN"] = {2, 54};
    c["MOVINGBOXLEFTN"] = {5, 54};
    c["MOVINGBOXRIGHTN"] = {4, 54};
    AddLooks(c, "NEW", {"GN", "GR", "GRA", "N", "R", "RA"}, {8, 8});
    for (const char* n : {"REDOR1", "REDORA1", "UNDOR1", "UNDORA1"}) c[n] = {13, 28};
    for (const char* n : {"REDOR2", "REDORA2", "UNDOR2", "UNDORA2"}) c[n] = {39, 1};
    for (const char* n : {"SCROLLARROWDOWN", "SCROLLARROWUP"}) AddLooks(c, n, {"GN", "N", "RA"}, {12, 7});
    for (const char* n : {"SCROLLBARBODYN", "SCROLLBARBOTTOMN", "SCROLLBARTOPN"}) c[n] = {13, 1};
    for (int i = 1; i <= 12; ++i) {
        c["VIEWANIMATION" + std::to_string(i) + "N"] = {72, 46};
        c["VIEWANIMATION" + std::to_string(i) + "GN"] = {72, 46};
    }
    AddLooks(c, "VIEWNEXT", {"GN", "GR", "GRA", "N", "R", "RA"}, {10, 15});
    return c;
}

TCatalogue CommonTVModeBitmaps() {
    TCatalogue c{{"INSERTLEFT", {60, 60}}, {"INSERTUP", {60, 60}}};
    for (const char* letter : {"A", "B", "C", "D"})
        for (int i = 1; i <= 10; ++i)
            c[std::string("DRAGINSERT") + letter + std::to_string(i)] = {60, 2 + 58 * (i - 1) / 9};
    return c;
}

TCatalogue CommonPCModeBitmaps() {
    TCatalogue c;
    for (const char* letter : {"A", "B", "C", "D"})
        for (int i = 1; i <= 10; ++i)
            c[std::string("DRAGINSERT") + letter + std::to_string(i)] = {47, 2 + 5 * (i - 1)};
    c["INSERTLEFT"] = {47, 47};
    c["INSERTUP"] = {47, 47};
    AddLooks(c, "GLOBAL", {"N", "NA"}, {19, 13});
    AddLooks(c, "LOCAL", {"N", "NA"}, {19, 13});
    AddLooks(c, "LOCALGLOBAL", {"N", "NA"}, {19, 13});
    return c;
}

class AssetFilesTest : public KivTest {};

TEST_F(AssetFilesTest, EveryCatalogueNameExistsAtItsExactSize) {
    struct TCase {
        const char* Collection;
        TCatalogue Names;
        int Count;
    };
    const TCase cases[] = {
        {"PcIcons", PcIcons(), 230},
        {"TvIcons", TvIcons(), 141},
        {"CommonBitmaps", CommonBitmaps(), 118},
        {"CommonTVModeBitmaps", CommonTVModeBitmaps(), 42},
        {"CommonPCModeBitmaps", CommonPCModeBitmaps(), 48},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Collection);
        ASSERT_EQ(static_cast<int>(c.Names.size()), c.Count) << "the test's own catalogue";
        auto collection = Load(c.Collection);
        EXPECT_EQ(collection->Count(), c.Count);
        for (const auto& [name, size] : c.Names) {
            TKivBitmap* image = collection->Find(name);
            ASSERT_NE(image, nullptr) << name;
            EXPECT_EQ(image->ImageWidth(), size.Width) << name;
            EXPECT_EQ(image->ImageHeight(), size.Height) << name;
            EXPECT_EQ(image->PixelFormat(), pf24bit) << name;
        }
    }
}

TEST_F(AssetFilesTest, IconsAreDrawnAndTheirLooksDifferInPixels) {
    // Every icon of the presentations shows something: more than one colour.
    for (const char* name : {"PcIcons", "TvIcons"}) {
        auto collection = Load(name);
        for (int i = 0; i < collection->Count(); ++i)
            EXPECT_GE(ColourCount(*collection->Bitmaps(i)), 2) << name << " " << collection->Names(i);
    }
    struct TPair {
        const char* Collection;
        const char* A;
        const char* B;
    };
    const TPair pairs[] = {
        {"PcIcons", "FAV-212", "FAV-225"},
        {"PcIcons", "SHOWFAVORITEN", "SHOWFAVORITENA"},
        {"PcIcons", "BFAV-212", "BFAV-212-DIM"},
        {"PcIcons", "FLAP-2B", "BFLAP-2B"},
        {"TvIcons", "VIEWFOLDERN", "VIEWFOLDERNA"},
        {"TvIcons", "VIEWFOLDERN", "VIEWFOLDERGN"},
        {"CommonBitmaps", "DELETEN", "DELETENA"},
        {"CommonBitmaps", "DELETER", "DELETERA"},
        {"CommonBitmaps", "DELETEGN", "DELETED"},
        {"CommonBitmaps", "ARROWUPR", "ARROWDOWNR"},
        {"CommonBitmaps", "ARROWLEFTGR", "ARROWRIGHTGR"},
        {"CommonBitmaps", "VIEWANIMATION1N", "VIEWANIMATION2N"},
        {"CommonBitmaps", "VIEWANIMATION12N", "VIEWANIMATION12GN"},
        {"CommonPCModeBitmaps", "LOCALN", "GLOBALN"},
    };
    for (const TPair& p : pairs) {
        auto collection = Load(p.Collection);
        TKivBitmap* a = collection->Find(p.A);
        TKivBitmap* b = collection->Find(p.B);
        ASSERT_TRUE(a && b) << p.A << " " << p.B;
        EXPECT_TRUE(Differ(*a, *b)) << p.A << " and " << p.B << " look the same";
    }
}

TEST_F(AssetFilesTest, ArrowsPointTheirWay) {
    // An arrow is a triangle: the half it points to holds less of its colour.
    enum TWay { Up, Down, Left, Right };
    const std::pair<const char*, TWay> arrows[] = {
        {"ARROWUPR", Up},        {"ARROWDOWNGRA", Down}, {"ARROWLEFTRA", Left},
        {"ARROWRIGHTGR", Right}, {"SCROLLARROWUPN", Up}, {"SCROLLARROWDOWNRA", Down},
        {"VIEWNEXTN", Right},    {"HIDEINFOR", Up},      {"SHOWINFORA", Down},
    };
    auto common = Load("CommonBitmaps");
    for (const auto& [name, way] : arrows) {
        TKivBitmap* image = common->Find(name);
        ASSERT_NE(image, nullptr) << name;
        const uint32_t ground = image->GetPixel(0, 0);
        const int32_t w = image->ImageWidth(), h = image->ImageHeight();
        int first = 0, second = 0;  // top/left half, bottom/right half
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                if (image->GetPixel(x, y) == ground)
                    continue;
                const bool vertical = way == Up || way == Down;
                const int32_t at = vertical ? 2 * y + 1 : 2 * x + 1, middle = vertical ? h : w;
                if (at < middle)
                    ++first;
                else if (at > middle)
                    ++second;
            }
        if (way == Up || way == Left)
            EXPECT_LT(first, second) << name;
        else
            EXPECT_GT(first, second) << name;
    }
}

TEST_F(AssetFilesTest, GlyphCollectionsHoldEveryNamedCharacterAtOneHeight) {
    const std::pair<const char*, int32_t> collections[] = {
        {"Frutiger12B", 45}, {"Frutiger12GB", 45}, {"GrayVerdana10NB", 16}, {"GrayVerdana10GNB", 16},
        {"Frutiger16B", 25}, {"Verdana10GNB", 23}, {"Verdana10GrayNB", 23}, {"Verdana10NB", 23},
    };
    for (const auto& [name, height] : collections) {
        SCOPED_TRACE(name);
        auto glyphs = Load(name);
        int named = 0;
        for (int code = 0; code < 256; ++code) {
            const std::string glyph = TKivFont::GlyphName(static_cast<uint8_t>(code));
            if (glyph.empty())
                continue;
            ++named;
            TKivBitmap* image = glyphs->Find(glyph);
            ASSERT_NE(image, nullptr) << glyph;
            EXPECT_EQ(image->ImageHeight(), height) << glyph;
            EXPECT_GE(image->ImageWidth(), 1) << glyph;
        }
        EXPECT_EQ(glyphs->Count(), named);
        EXPECT_TRUE(Differ(*glyphs->Find("UA"), *glyphs->Find("UB")));
        EXPECT_GE(ColourCount(*glyphs->Find("LG")), 2) << "a letter is drawn";
    }
}

TEST_F(AssetFilesTest, MissingOrDamagedCollectionIsRefused) {
    setenv("KIV_ASSETS", (Root() + "/assets").c_str(), 1);
    auto collection = TOwned<TKivBitmaps>(new TKivBitmaps());
    try {
        LoadAssetCollection(*collection, "PcIcons");
        FAIL() << "no blob, no collection";
    } catch (const EResNotFound& e) {
        EXPECT_STREQ(e.what(), "Resource PcIcons not found");
    }
    // A compressed blob whose zlib stream was cut short.
    std::string blob("\xFF\xFF\xFF\xFF\x00\x10\x00\x00\x08\x00\x00\x00\x78\x9C\x01\x02", 16);
    KivTestSupport::WriteFile(Root() + "/assets/graphics/PcIcons.kbc", blob);
    EXPECT_THROW(LoadAssetCollection(*collection, "PcIcons"), EResNotFound);
    EXPECT_EQ(collection->Count(), 0);
}

TEST_F(AssetFilesTest, CollectionThatFailsToLoadLeavesNothingWithItsOwner) {
    setenv("KIV_ASSETS", (Root() + "/assets").c_str(), 1);
    auto owner = TOwned<TComponent>(new TComponent(nullptr));
    EXPECT_THROW(CreateAssetCollection(owner.get(), "PcIcons"), EResNotFound);
    EXPECT_EQ(owner->ComponentCount(), 0);
    // The same name again is a second try, not a clash with a left-over.
    EXPECT_THROW(CreateAssetCollection(owner.get(), "PcIcons"), EResNotFound);
    EXPECT_EQ(owner->ComponentCount(), 0);
}

}  // namespace
