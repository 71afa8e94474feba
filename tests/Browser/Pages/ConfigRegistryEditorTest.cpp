// The settings editor over the registry store: defaults written once, round
// trips by type, Booleans in both stored forms, and the value conversions.

#include "Browser/Pages/ConfigRegistryEditor.h"

#include <cstdint>

#include "ConfigTestSupport.h"
#include "KivTest.h"

namespace {

using ConfigTest::TEditorLog;
using ConfigTest::TestKey;
using ConfigTest::TTestEditor;

class ConfigRegistryEditorTest : public KivTest {};

TEST_F(ConfigRegistryEditorTest, CreateOpensOrCreatesTheKey) {
    {
        Platform::TRegistry reg;
        ASSERT_FALSE(reg.KeyExists(TestKey));
    }
    TTestEditor editor;
    EXPECT_TRUE(editor.Registry().HasCurrentKey());
    Platform::TRegistry reg;
    EXPECT_TRUE(reg.KeyExists(TestKey));
}

TEST_F(ConfigRegistryEditorTest, AMissingValueReadsItsDefaultWhichIsWrittenOnce) {
    TEditorLog log;
    const struct {
        int32_t Index;
        TConfigValue Default;
    } cases[] = {{0, true}, {1, int32_t(7)}, {2, std::string("abc")}, {3, false}};
    for (const auto& c : cases) {
        TTestEditor editor(&log);
        TConfigValue value = std::string("untouched");
        editor.ReadValue(c.Index, value);
        EXPECT_EQ(value, c.Default) << c.Index;
    }
    EXPECT_EQ(log.Writes, (std::vector<int32_t>{0, 1, 2, 3}));
    // A second editor finds the values and writes nothing.
    log.Writes.clear();
    TTestEditor again(&log);
    for (const auto& c : cases) {
        TConfigValue value;
        again.ReadValue(c.Index, value);
        EXPECT_EQ(value, c.Default) << c.Index;
    }
    EXPECT_TRUE(log.Writes.empty());
    // Booleans are stored as 32-bit integers.
    Platform::TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(TestKey, false));
    EXPECT_EQ(reg.GetDataType("Flag"), Platform::TRegDataType::rdInteger);
    EXPECT_EQ(reg.ReadInteger("Flag"), 1);
}

TEST_F(ConfigRegistryEditorTest, ValuesRoundTripByType) {
    {
        TTestEditor editor;
        editor.WriteValue(0, false);
        editor.WriteValue(1, int32_t(-42));
        editor.WriteValue(2, std::string("zürich"));
        editor.WriteValue(3, true);
    }
    TTestEditor editor;
    const struct {
        int32_t Index;
        TConfigValue Expected;
    } cases[] = {{0, false}, {1, int32_t(-42)}, {2, std::string("zürich")}, {3, true}};
    for (const auto& c : cases) {
        TConfigValue value;
        editor.ReadValue(c.Index, value);
        EXPECT_EQ(value, c.Expected) << c.Index;
    }
}

TEST_F(ConfigRegistryEditorTest, BooleansReadInBothStoredForms) {
    {
        Platform::TRegistry reg;
        ASSERT_TRUE(reg.OpenKey(TestKey, true));
        const uint8_t one = 1, zero = 0;
        reg.WriteBinaryData("Flag", &zero, 1);
        reg.WriteBinaryData("Off", &one, 1);
    }
    TTestEditor editor;
    TConfigValue flag, off;
    editor.ReadValue(0, flag);
    editor.ReadValue(3, off);
    EXPECT_EQ(flag, TConfigValue(false));
    EXPECT_EQ(off, TConfigValue(true));
}

TEST_F(ConfigRegistryEditorTest, AnUnknownIndexLeavesTheValueAndWritesNothing) {
    TEditorLog log;
    TTestEditor editor(&log);
    TConfigValue value = int32_t(5);
    editor.ReadValue(16, value);
    editor.EnsureValue(16);
    EXPECT_EQ(value, TConfigValue(int32_t(5)));
    EXPECT_TRUE(log.Writes.empty());
    EXPECT_TRUE(editor.Registry().GetValueNames().empty());
}

TEST_F(ConfigRegistryEditorTest, ValueConversions) {
    EXPECT_TRUE(ConfigValueAsBool(int32_t(2)));
    EXPECT_FALSE(ConfigValueAsBool(int32_t(0)));
    EXPECT_TRUE(ConfigValueAsBool(std::string("TRUE")));
    EXPECT_FALSE(ConfigValueAsBool(std::string("0")));
    EXPECT_EQ(ConfigValueAsInteger(true), 1);
    EXPECT_EQ(ConfigValueAsInteger(std::string("-12")), -12);
    EXPECT_EQ(ConfigValueAsString(int32_t(30)), "30");
    EXPECT_EQ(ConfigValueAsString(false), "False");
    for (const char* bad : {"", "12x", "x", "99999999999"})
        EXPECT_THROW(ConfigValueAsInteger(std::string(bad)), EConfigValue) << bad;
    EXPECT_THROW(ConfigValueAsBool(std::string("maybe")), EConfigValue);
}

}  // namespace
