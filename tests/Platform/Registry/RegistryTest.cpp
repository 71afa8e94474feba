#include "Platform/Registry/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KivTest.h"
#include "PeerProcess.h"

using Platform::ERegistryException;
using Platform::TRegDataType;
using Platform::TRegistry;

class RegistryTest : public KivTest {};

TEST_F(RegistryTest, TypedValuesRoundTripAndNamesIgnoreCase) {
    {
        TRegistry reg;
        ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivIpc\\KivLinkPC\\VaZozur\\", true));
        EXPECT_EQ(reg.CurrentPath(), "Software\\Arvelon\\KivIpc\\KivLinkPC\\VaZozur");
        reg.WriteString("Application", "C:\\PROGRAM\\KIVPHOTO.EXE");
        reg.WriteExpandString("Path", "%HOME%\\x");
        reg.WriteInteger("Count", -5);
        reg.WriteBool("Enabled", true);
        const uint8_t blob[] = {0, 1, 2, 255};
        reg.WriteBinaryData("Blob", blob, sizeof blob);
        reg.WriteBinaryData("Empty", nullptr, 0);
    }
    // Another object, other case everywhere.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKeyReadOnly("software\\ARVELON\\kivipc\\kivlinkpc\\vazozur"));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Arvelon\\KivIpc\\KivLinkPC\\VaZozur");  // case as created
    EXPECT_EQ(reg.ReadString("APPLICATION"), "C:\\PROGRAM\\KIVPHOTO.EXE");
    EXPECT_EQ(reg.ReadString("path"), "%HOME%\\x");
    EXPECT_EQ(reg.GetDataType("PATH"), TRegDataType::rdExpandString);
    EXPECT_EQ(reg.ReadInteger("count"), -5);
    EXPECT_TRUE(reg.ReadBool("ENABLED"));
    uint8_t buffer[8] = {};
    EXPECT_EQ(reg.ReadBinaryData("blob", buffer, sizeof buffer), 4);
    EXPECT_EQ(buffer[3], 255);
    EXPECT_EQ(reg.GetDataSize("Blob"), 4);
    EXPECT_EQ(reg.GetDataSize("Empty"), 0);
    EXPECT_TRUE(reg.ReadBinary("EMPTY").empty());
    EXPECT_EQ(reg.GetDataSize("Missing"), -1);
    EXPECT_EQ(reg.GetValueNames(),
              (std::vector<std::string>{"Application", "Blob", "Count", "Empty", "Enabled", "Path"}));
    EXPECT_TRUE(reg.KeyExists("\\SOFTWARE\\arvelon"));

    // Writing under another case keeps the first name and replaces the value.
    TRegistry writer;
    ASSERT_TRUE(writer.OpenKey("\\Software\\Arvelon\\KivIpc\\KivLinkPC\\VaZozur", false));
    writer.WriteInteger("COUNT", 7);
    EXPECT_EQ(reg.ReadInteger("Count"), 7);
    EXPECT_EQ(reg.GetValueNames().at(2), "Count");
    EXPECT_FALSE(writer.OpenKey("\\Software\\Nobody", false));
    EXPECT_FALSE(writer.KeyExists("\\Software\\Nobody"));
}

TEST_F(RegistryTest, ReadsFollowTheClassLibraryOnMissingAndMistypedValues) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\Test", true));
    reg.WriteString("Text", "1");
    reg.WriteInteger("Int", 1);
    const uint8_t one = 1, zero = 0;
    const uint8_t four[4] = {0, 0, 1, 0};
    reg.WriteBinaryData("Byte1", &one, 1);
    reg.WriteBinaryData("Byte0", &zero, 1);
    reg.WriteBinaryData("Four", four, 4);
    reg.WriteBinaryData("Three", four, 3);

    // Boolean reads accept the 1-byte binary and both 32-bit forms.
    struct Case {
        const char* name;
        bool value;
    } bools[] = {{"Int", true}, {"Byte1", true}, {"Byte0", false}, {"Four", true}};
    for (const Case& c : bools) EXPECT_EQ(reg.ReadBool(c.name), c.value) << c.name;
    for (const char* bad : {"Text", "Three"}) {
        EXPECT_THROW(reg.ReadBool(bad), ERegistryException) << bad;
        EXPECT_TRUE(reg.ReadBoolDef(bad, true)) << bad;
    }

    EXPECT_EQ(reg.ReadString("Missing"), "");
    try {
        reg.ReadInteger("Missing");
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Failed to get data for 'Missing'");
    }
    try {
        reg.ReadInteger("Text");
        ADD_FAILURE();
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'Text'");
    }
    EXPECT_THROW(reg.ReadString("Int"), ERegistryException);
    EXPECT_THROW(reg.ReadBinary("Int"), ERegistryException);
    uint8_t small[2];
    EXPECT_THROW(reg.ReadBinaryData("Four", small, 2), ERegistryException);
    EXPECT_THROW(reg.ReadBinaryData("Int", small, 2), ERegistryException);
    EXPECT_EQ(reg.ReadBinaryData("Missing", small, 2), 0);
    EXPECT_THROW(reg.ReadBinary("Missing"), ERegistryException);
    int32_t value = 42;
    EXPECT_FALSE(reg.TryReadInteger("Text", value));
    EXPECT_EQ(value, 42);
    EXPECT_EQ(reg.ReadIntegerDef("Missing", 9), 9);
    EXPECT_EQ(reg.ReadStringDef("Missing", "d"), "d");

    // Read-only keys refuse changes.
    TRegistry ro;
    ASSERT_TRUE(ro.OpenKeyReadOnly("\\Software\\Arvelon\\Test"));
    EXPECT_THROW(ro.WriteInteger("Int", 2), ERegistryException);
    EXPECT_FALSE(ro.DeleteValue("Int"));
    EXPECT_EQ(ro.ReadInteger("Int"), 1);
}

TEST_F(RegistryTest, KeysNestDeleteWithSubkeysAndEnumerate) {
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon\\KivIpc", true));
    // Relative paths start at the current key.
    ASSERT_TRUE(reg.CreateKey("KivLinkPC\\Tray"));
    ASSERT_TRUE(reg.CreateKey("kivlinkpc\\System"));
    ASSERT_TRUE(reg.CreateKey("Other"));
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"KivLinkPC", "Other"}));
    EXPECT_TRUE(reg.HasSubKeys());
    ASSERT_TRUE(reg.OpenKey("KivLinkPC", false));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Arvelon\\KivIpc\\KivLinkPC");
    EXPECT_EQ(reg.GetKeyNames(), (std::vector<std::string>{"System", "Tray"}));
    ASSERT_TRUE(reg.OpenKey("Tray", false));
    reg.WriteString("Application", "x");
    EXPECT_TRUE(reg.ValueExists("application"));
    EXPECT_TRUE(reg.DeleteValue("APPLICATION"));
    EXPECT_FALSE(reg.DeleteValue("Application"));
    reg.WriteString("Application", "x");

    // Deleting a key takes its subkeys and values; a handle on a deleted key fails to write.
    TRegistry other;
    EXPECT_TRUE(other.DeleteKey("\\SOFTWARE\\Arvelon\\KivIpc\\kivlinkpc"));
    EXPECT_FALSE(other.KeyExists("\\Software\\Arvelon\\KivIpc\\KivLinkPC\\Tray"));
    EXPECT_FALSE(other.DeleteKey("\\Software\\Arvelon\\KivIpc\\KivLinkPC"));
    EXPECT_FALSE(other.DeleteKey("\\"));
    EXPECT_FALSE(reg.ValueExists("Application"));
    EXPECT_THROW(reg.WriteString("Application", "y"), ERegistryException);
    // Recreating the key gives a new one; the stale handle still cannot write into it.
    ASSERT_TRUE(other.CreateKey("\\Software\\Arvelon\\KivIpc\\KivLinkPC\\Tray"));
    EXPECT_THROW(reg.WriteString("Application", "y"), ERegistryException);
    reg.CloseKey();
    EXPECT_TRUE(reg.OpenKey("Software\\Arvelon\\KivIpc\\Other", false));
}

TEST_F(RegistryTest, NamesAreDataNeverSql) {
    TRegistry reg;
    const std::string hostile = "x'); DROP TABLE RegKeys; --";
    ASSERT_TRUE(reg.OpenKey("\\Software\\" + hostile, true));
    reg.WriteString(hostile, hostile);
    reg.WriteString("%_", "wild");
    EXPECT_FALSE(reg.ValueExists("ab"));  // no LIKE patterns either
    TRegistry again;
    ASSERT_TRUE(again.OpenKey("\\software\\" + hostile, false));
    EXPECT_EQ(again.ReadString(hostile), hostile);
    EXPECT_EQ(again.GetKeyNames().size(), 0u);
    ASSERT_TRUE(again.OpenKey("\\Software", false));
    EXPECT_EQ(again.GetKeyNames(), (std::vector<std::string>{hostile}));
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    TKobjPeer a(KOBJ_PEER), b(KOBJ_PEER);
    const std::string key = "\\Software\\Arvelon\\KivIpc\\Load";
    a.Send("regwrite " + key + " 1000 A");
    b.Send("regwrite " + key + " 1000 b");
    // This process writes meanwhile too, into a key the peers also create.
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey(key, true));
    for (int i = 0; i < 200; ++i) reg.WriteInteger("Main" + std::to_string(i), i);
    EXPECT_EQ(a.ReadLine(60000), "done");
    EXPECT_EQ(b.ReadLine(60000), "done");
    std::vector<std::string> names = reg.GetValueNames();
    EXPECT_EQ(names.size(), 2200u);
    for (int i = 0; i < 1000; i += 37) {
        EXPECT_EQ(reg.ReadInteger("a" + std::to_string(i)), i);
        EXPECT_EQ(reg.ReadInteger("B" + std::to_string(i)), i);
    }
    EXPECT_EQ(reg.GetKeyNames().size(), 0u);
    TRegistry root;
    ASSERT_TRUE(root.OpenKey("\\Software\\Arvelon\\KivIpc", false));
    EXPECT_EQ(root.GetKeyNames(), (std::vector<std::string>{"Load"}));  // one key, not three
}

// Processes that start together all create the same fresh store: every one of
// them opens it, whoever wins the creation.
TEST_F(RegistryTest, EightProcessesCreatingOneFreshStoreAllOpenIt) {
    constexpr int Peers = 8;
    constexpr int Rounds = 50;
    std::vector<std::unique_ptr<TKobjPeer>> peers;
    for (int i = 0; i < Peers; ++i) peers.push_back(std::make_unique<TKobjPeer>(KOBJ_PEER));
    int failures = 0;
    for (int round = 0; round < Rounds; ++round) {
        const std::string path = Root() + "/fresh" + std::to_string(round) + ".db";
        for (auto& peer : peers) peer->Send("regopen " + path);
        for (int i = 0; i < Peers; ++i) {
            std::string answer = peers[size_t(i)]->ReadLine(60000);
            if (answer != "ok")
                ++failures;
            EXPECT_EQ(answer, "ok") << "round " << round << ", peer " << i;
        }
        if (failures > 0)
            break;
        TRegistry reg(path);
        ASSERT_TRUE(reg.OpenKey("\\Software\\Arvelon", false)) << round;
        EXPECT_EQ(reg.GetKeyNames().size(), 0u);
    }
}

TEST_F(RegistryTest, AStoreThatIsNotOursIsRefusedNotTrusted) {
    KivTestSupport::WriteFile(Root() + "/config/registry.db", std::string(4096, 'x'));
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\Software\\Arvelon", true));
    EXPECT_FALSE(reg.KeyExists("\\Software"));
    EXPECT_FALSE(reg.ValueExists("x"));
    EXPECT_EQ(reg.ReadString("x"), "");
    EXPECT_THROW(reg.ReadInteger("x"), ERegistryException);
    EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryException);
    EXPECT_TRUE(reg.GetKeyNames().empty());
}
