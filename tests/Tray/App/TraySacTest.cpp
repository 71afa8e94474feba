// The music centre's file notices as KivTray reads them.

#include "Tray/App/TraySac.h"

#include <gtest/gtest.h>

namespace {

std::optional<TDeviceFileChange> Read(const std::string& name, const std::string& value) {
    TKivlinkMediaSacStream stream(value.data(), value.size());
    return ReadDeviceFileChange(name, stream, "X:\\share\\");
}

}  // namespace

TEST(TraySacTest, OneLineNoticesBecomeThePathThePcReaches) {
    const struct {
        const char* Name;
        const char* Value;
        bool Taken;
        TSyncSection Section;
        const char* Path;
    } cases[] = {
        {"PhotoFileChanged", "E:\\ZQ-SHARE\\Photo\\a.jpg\r\n", true, TSyncSection::Photo,
         "X:\\share\\Photo\\a.jpg"},
        {"NetMusicFileChanged", "e:\\Zq-Share\\Music\\b.mp3", true, TSyncSection::Music,
         "X:\\share\\Music\\b.mp3"},
        {"PhotoFileChanged", "E:\\zq-share", true, TSyncSection::Photo, "X:\\share\\"},
        // Only the first root is replaced; a path without one stays as it is.
        {"PhotoFileChanged", "E:\\zq-share\\E:\\zq-share\\c", true, TSyncSection::Photo,
         "X:\\share\\E:\\zq-share\\c"},
        {"PhotoFileChanged", "C:\\elsewhere\\d.jpg", true, TSyncSection::Photo, "C:\\elsewhere\\d.jpg"},
        {"PhotoFileChanged", "E:\\ZQ-SHARE\\a\r\nE:\\ZQ-SHARE\\b\r\n", false, TSyncSection::Photo, ""},
        {"PhotoFileChanged", "", false, TSyncSection::Photo, ""},
        {"MacIPAdress", "E:\\ZQ-SHARE\\a", false, TSyncSection::Photo, ""},
        {"PhotoFileCollection", "E:\\ZQ-SHARE\\a", false, TSyncSection::Photo, ""},
    };
    for (const auto& c : cases) {
        const auto change = Read(c.Name, c.Value);
        ASSERT_EQ(change.has_value(), c.Taken) << c.Value;
        if (!change)
            continue;
        EXPECT_EQ(change->Section, c.Section) << c.Value;
        EXPECT_EQ(change->DevicePath, c.Path) << c.Value;
    }
}
