// The row map of a narrowed image: a row equal to an earlier one takes the
// bytes that row was narrowed to. The mapped narrowing must write the plain
// form's bytes in every vector form, and the map an image keeps must follow
// every change of its pixels (its change count), or a turn would draw a face
// as it was before the change.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "NarrowFixture.h"
#include "Player/Panel/KivDibGroup.h"
#include "Player/Panel/KivDib_Narrow.h"

namespace {

using PanelTest::Bytes;
using PanelTest::Plain;
using PanelTest::RowsOf;
using PanelTest::TNarrowLevel;

// Rows drawn from a pattern: equal letters give equal rows.
void Paint(TKivDib& dib, const std::string& pattern, std::mt19937& random) {
    std::vector<std::vector<uint8_t>> looks;
    std::uniform_int_distribution<int> byte(0, 255);
    for (int32_t y = 0; y < dib.GetHeight(); ++y) {
        const size_t look = size_t(pattern[size_t(y) % pattern.size()] - 'a');
        while (looks.size() <= look) {
            looks.emplace_back(size_t(dib.GetWidth()) * 3);
            for (uint8_t& b : looks.back()) b = static_cast<uint8_t>(byte(random));
        }
        std::memcpy(dib.Row(y), looks[look].data(), looks[look].size());
    }
}

std::vector<int32_t> MapOf(const TKivDib& dib) {
    std::vector<int32_t> same;
    KivMapSameRows(dib.Row(0), -static_cast<ptrdiff_t>(dib.GetStride()), size_t(dib.GetWidth()) * 3,
                   dib.GetHeight(), same);
    return same;
}

}  // namespace

TEST(KivDibRowMap, EachRowNamesTheFirstRowWithItsBytes) {
    struct TCase {
        std::string Pattern;
        std::vector<int32_t> Same;
    } const cases[] = {
        {"a", {0}},
        {"abcd", {0, 1, 2, 3}},
        {"aaaa", {0, 0, 0, 0}},
        {"aabab", {0, 0, 2, 0, 2}},
        {"abcabcc", {0, 1, 2, 0, 1, 2, 2}},
        {"abbbcbba", {0, 1, 1, 1, 4, 1, 1, 0}},
    };
    std::mt19937 random(7);
    for (const TCase& c : cases) {
        for (const int32_t width : {1, 3, 68, 136}) {
            TKivDib dib;
            dib.SetSize(width, int32_t(c.Pattern.size()));
            Paint(dib, c.Pattern, random);
            EXPECT_EQ(MapOf(dib), c.Same) << c.Pattern << " at width " << width;
        }
    }
}

// Repeats next to each other and far apart, whole images of one row and of
// none, every width class and position, every vector form.
TEST(KivDibRowMap, TheMappedNarrowingWritesThePlainFormsBytes) {
    std::mt19937 random(55);
    const std::string patterns[] = {"abcdefgh", "aaaaaaaa", "aabbaabb", "abacabad", "abcdcbaa", "abbbbbbc"};
    for (const TKivNarrowVector level : {TKivNarrowVector::Portable, TKivNarrowVector::Sse41,
                                         TKivNarrowVector::Avx2, TKivNarrowVector::Avx512Vbmi}) {
        TNarrowLevel used(level);
        for (const std::string& pattern : patterns) {
            for (const int32_t sourceWidth : {1, 5, 68, 136, 257}) {
                TKivDib source;
                source.SetSize(sourceWidth, 19);
                Paint(source, pattern, random);
                const std::vector<int32_t> same = MapOf(source);
                for (const int32_t width : {1, sourceWidth / 3 + 1, sourceWidth / 2 + 1, sourceWidth + 2}) {
                    for (const int32_t x : {0, -2, 4}) {
                        SCOPED_TRACE(testing::Message()
                                     << "form " << int(used.Used()) << ", " << pattern << ", " << sourceWidth
                                     << " -> " << width << " at " << x);
                        TKivDib target;
                        target.SetSize(width + 6, 17);  // fewer rows than the source
                        Paint(target, "z", random);
                        const std::vector<uint8_t> expected = Plain(source, target, x, width);
                        KivNarrowColumnsMapped(RowsOf(source, target), x, width, same.data());
                        ASSERT_EQ(Bytes(target), expected);
                    }
                }
            }
        }
    }
}

// The change count moves with every change of the pixels and with nothing
// that only reads them.
TEST(KivDibRowMap, TheChangeCountFollowsWritesNotReads) {
    std::mt19937 random(3);
    TKivDib other;
    other.SetSize(8, 4);
    Paint(other, "ab", random);
    struct TCase {
        const char* Name;
        std::function<void(TKivDib&)> Step;
        bool Changes;
    } const cases[] = {
        {"writable row", [](TKivDib& d) { d.Row(1)[0] ^= 1; }, true},
        {"FillRect", [](TKivDib& d) { d.FillRect(0, 0, 2, 2, 0x123456); }, true},
        {"a draw into it", [&](TKivDib& d) { other.Draw(&d, 0, 0, 4, 4, 0, 0); }, true},
        {"Assign", [&](TKivDib& d) { d.Assign(&other); }, true},
        {"SetSize to another size", [](TKivDib& d) { d.SetSize(9, 4); }, true},
        {"Crop", [](TKivDib& d) { d.Crop(1, 1, 4, 2); }, true},
        {"const row", [](TKivDib& d) { (void)std::as_const(d).Row(1); }, false},
        {"a draw from it", [&](TKivDib& d) { d.Draw(&other, 0, 0, 4, 4, 0, 0); }, false},
        {"narrowing it", [&](TKivDib& d) { d.StretchColumnsTo(other, 0, 3); }, false},
        {"its view", [](TKivDib& d) { (void)d.GetView(); }, false},
        {"SetSize to its size", [](TKivDib& d) { d.SetSize(8, 4); }, false},
    };
    for (const TCase& c : cases) {
        TKivDib dib;
        dib.SetSize(8, 4);
        Paint(dib, "abca", random);
        const uint64_t before = dib.GetChangeCount();
        c.Step(dib);
        EXPECT_EQ(dib.GetChangeCount() != before, c.Changes) << c.Name;
    }
}

// A face narrowed often enough to keep a map, then changed: the next frame
// draws the changed face. Each change turns a repeated row into a new one
// (a stale map would copy the row above instead) or moves the rows.
TEST(KivDibRowMap, AFaceChangedAfterItsMapWasMadeDrawsItsNewPixels) {
    std::mt19937 random(58);
    TKivDib stamp;
    stamp.SetSize(136, 3);
    Paint(stamp, "xyz", random);
    struct TCase {
        const char* Name;
        std::function<void(TKivDib&)> Change;
    } const cases[] = {
        {"a byte written into a repeated row", [](TKivDib& f) { f.Row(5)[7] ^= 0x40; }},
        {"FillRect over repeated rows", [](TKivDib& f) { f.FillRect(10, 4, 30, 3, 0x00FF00); }},
        {"a draw into it", [&](TKivDib& f) { stamp.Draw(&f, 0, 5, 136, 3, 0, 0); }},
        {"Assign of other pixels",
         [&](TKivDib& f) {
             TKivDib other;
             other.SetSize(f.GetWidth(), f.GetHeight());
             Paint(other, "abcdefghijklmnop", random);
             f.Assign(&other);
         }},
        {"Crop", [](TKivDib& f) { f.Crop(0, 3, 136, 40); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TKivDib front, back;
        for (TKivDib* face : {&front, &back}) {
            face->SetSize(136, 40);
            Paint(*face, "aaabbbbcaaad", random);
        }
        TKivDibRotate rotor;
        rotor.Faces().Add(&front);
        rotor.Faces().Add(&back);
        rotor.SetSteps(10);
        rotor.Prepare();
        for (int i = 0; i < 5; ++i) rotor.Advance();
        int32_t left = 0, right = 0;
        // Three frames: the second one makes the maps, the third uses them.
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(rotor.NextFrame(left, right));
        c.Change(front);
        const TKivDibRotate::TFrame& frame = rotor.GetFrame(5);
        ASSERT_TRUE(frame.TwoFaces);
        const TKivDib* faces[] = {&front, &back};
        std::vector<uint8_t> expected =
            Plain(*faces[frame.FaceA], rotor, frame.LeftA, frame.RightA - frame.LeftA);
        {
            TKivDib step;
            step.SetSize(rotor.GetWidth(), rotor.GetHeight());
            std::memcpy(step.Row(step.GetHeight() - 1), expected.data(), expected.size());
            expected = Plain(*faces[frame.FaceB], step, frame.LeftB, frame.RightB - frame.LeftB);
        }
        ASSERT_TRUE(rotor.NextFrame(left, right));
        EXPECT_EQ(Bytes(rotor), expected);
    }
}
