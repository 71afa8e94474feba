// The asset generator as the build runs it: deterministic output, refusal of
// malformed catalogue lines; and the demo program that draws the sheets.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AssetTestSupport.h"
#include "ChildProcess.h"
#include "Graphics/Assets/AssetFiles.h"
#include "Graphics/KivBitmap.h"
#include "KivTest.h"
#include "Platform/Gdi/Bitmap.h"

using namespace AssetTest;
using KivTestSupport::TChildProcess;

namespace {

std::vector<std::string> Catalogues() {
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(KIV_CATALOGUE_DIR))
        if (entry.path().extension() == ".cat")
            paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Runs a program to its end (bounded); answers its exit code.
int RunToEnd(const std::vector<std::string>& argv) {
    TChildProcess child(argv, {false, false, true});
    EXPECT_TRUE(child.Wait(120000)) << argv[0] << " did not end";
    return child.ExitCode();
}

int Generate(const std::string& out, const std::vector<std::string>& catalogues) {
    std::filesystem::create_directories(out);
    std::vector<std::string> argv = {KIV_ASSETGEN_PATH, out};
    argv.insert(argv.end(), catalogues.begin(), catalogues.end());
    return RunToEnd(argv);
}

class AssetGeneratorTest : public KivTest {};

TEST_F(AssetGeneratorTest, TwoRunsGiveTheBuildsBlobsByteForByte) {
    ASSERT_EQ(Generate(Root() + "/one", Catalogues()), 0);
    ASSERT_EQ(Generate(Root() + "/two", Catalogues()), 0);
    const std::vector<std::string> names = BlobNames(AssetGraphicsFolder());
    ASSERT_EQ(BlobNames(Root() + "/one"), names);
    ASSERT_EQ(BlobNames(Root() + "/two"), names);
    EXPECT_EQ(names.size(), 34u)
        << "5 icon collections, 8 glyph collections, the cursors, the pop-up's two glyph "
           "collections and icons, the text input's arrows, the settings page's two glyph "
           "collections and looks, the photo view's images and glyphs, the info panels' images, "
           "the player panel's seven collections, the tray's icons, the video trackbar's heads and the "
           "calendar's buttons";
    for (const std::string& name : names) {
        const std::string built = KivTestSupport::ReadFile(AssetGraphicsFolder() + name);
        EXPECT_EQ(KivTestSupport::ReadFile(Root() + "/one/" + name), built) << name;
        EXPECT_EQ(KivTestSupport::ReadFile(Root() + "/two/" + name), built) << name;
    }
}

TEST_F(AssetGeneratorTest, RowPaddingIsClearedSoEveryBuildWritesTheSameBytes) {
    // The padding of each row goes into the blob as it is in memory; memory a
    // debug build fills differently from an optimised one must not reach it.
    for (const std::string& blob : BlobNames(AssetGraphicsFolder())) {
        const std::string name = blob.substr(0, blob.size() - 4);
        auto collection = Load(name);
        for (int i = 0; i < collection->Count(); ++i) {
            const TKivBitmapData& data = collection->Bitmaps(i)->GetImageData();
            for (int32_t y = 0; y < data.Height; ++y)
                for (int32_t x = data.Width * 3; x < data.Stride; ++x)
                    ASSERT_EQ(data.Row(y)[x], 0) << name << " " << collection->Names(i) << " row " << y;
        }
    }
}

TEST_F(AssetGeneratorTest, EveryOpDrawsOnTheGround) {
    // One image per op over a plain ground: each leaves more than the ground.
    const char* const lines[] = {
        "Ops gradient 20x20 gradient #000000 #FFFFFF",
        "Ops rect 20x20 fill #000000 ; rect 5 5 4 4 #FFFFFF",
        "Ops frame 20x20 fill #000000 ; frame #FFFFFF 2",
        "Ops symbol 20x20 fill #000000 ; symbol star 2 2 16 16 #FFFF00 #FF0000",
        "Ops text 40x20 fill #000000 ; text \"Ab\" #FFFFFF 12 bold",
        "Ops blend 20x20 fill #000000 ; rect 0 0 10 20 #FFFFFF ; blend #000000 50",
    };
    std::string catalogue;
    for (const char* line : lines) catalogue += std::string(line) + "\n";
    KivTestSupport::WriteFile(Root() + "/ops.cat", catalogue);
    ASSERT_EQ(Generate(Root() + "/out", {Root() + "/ops.cat"}), 0);
    setenv("KIV_ASSETS", Root().c_str(), 1);
    std::filesystem::rename(Root() + "/out", Root() + "/graphics");
    auto ops = Load("Ops");
    ASSERT_EQ(ops->Count(), 6);
    for (int i = 0; i < ops->Count(); ++i) EXPECT_GE(ColourCount(*ops->Bitmaps(i)), 2) << ops->Names(i);
    EXPECT_EQ(ops->Find("blend")->GetPixel(2, 2) & 0xFFFFFF, 0x808080u);
}

TEST_F(AssetGeneratorTest, MalformedLineStopsTheRunAndWritesNothing) {
    const char* const lines[] = {
        "Test A 10 fill #000000",                                // no height
        "Test A 0x10 fill #000000",                              // no width
        "Test A 10x10 fill #00000",                              // short colour
        "Test A 10x10 paint #000000",                            // unknown op
        "Test A 10x10 symbol teapot 0 0 10 10 #000000",          // unknown symbol
        "Test A 10x10 text \"open #FFFFFF",                      // open quote
        "Test A 10x10 fill #000000\nTest a 10x10 fill #000000",  // listed twice (names ignore case)
        "Test @glyphs 0x10 band \"DejaVu Sans\" 12 bold #FFFFFF #000000 5 10",  // band below the glyph
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::string out = Root() + "/out";
        std::filesystem::remove_all(out);
        KivTestSupport::WriteFile(Root() + "/bad.cat", std::string(line) + "\n");
        EXPECT_EQ(Generate(out, {Root() + "/bad.cat"}), 1);
        EXPECT_TRUE(BlobNames(out).empty());
    }
}

TEST_F(AssetGeneratorTest, DemoWritesTheIconSheetsAndTheGlyphSample) {
    const std::string out = Root() + "/sheets";
    std::filesystem::create_directories(out);
    ASSERT_EQ(RunToEnd({KIV_ASSETDEMO_PATH, out}), 0);
    for (const char* name : {"PcIconSheet.bmp", "TvIconSheet.bmp", "GlyphSample.bmp"}) {
        Platform::Gdi::TBitmap bitmap;
        bitmap.LoadFromFile(out + "/" + name);
        EXPECT_GT(bitmap.GetWidth(), 500) << name;
        EXPECT_GT(bitmap.GetHeight(), 300) << name;
    }
}

}  // namespace
