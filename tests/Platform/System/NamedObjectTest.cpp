#include "Platform/System/NamedObject.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KivTest.h"
#include "PeerProcess.h"
#include "Platform/System/NamedEvent.h"
#include "Platform/System/NamedMutex.h"
#include "Platform/System/NamedSection.h"
#include "Platform/System/RuntimeDir.h"

using namespace Platform;

namespace {

std::vector<std::string> RuntimeFiles() {
    std::vector<std::string> files;
    if (DIR* d = opendir(RuntimeDir().c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                files.push_back(n);
        }
        closedir(d);
    }
    return files;
}

}  // namespace

class NamedObjectTest : public KivTest {};

TEST(NamedObjectNames, EveryNameBecomesOneSafeFileName) {
    struct Case {
        std::string name;
        const char* expected;
    } cases[] = {
        {"KivIpc.KIVLINKPC.Mutex", "mtx.l.KivIpc.KIVLINKPC.Mutex"},
        {"Local\\KivIpc.X", "mtx.l.KivIpc.X"},
        {"Global\\KivIpc.a.C:/PROGRAM/KIVPLAYER.EXE", "mtx.g.KivIpc.a.C%3A%2FPROGRAM%2FKIVPLAYER.EXE"},
        {"global\\x", "mtx.g.x"},
        {"..", "mtx.l..."},
        {"../../etc/passwd", "mtx.l...%2F..%2Fetc%2Fpasswd"},
        {"a\\b", "mtx.l.a%5Cb"},
        {"100%", "mtx.l.100%25"},
        {std::string("nul\0x", 5), "mtx.l.nul%00x"},
        {"sp ace\n", "mtx.l.sp%20ace%0A"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NamedObjectFileName(TObjectKind::Mutex, c.name), c.expected) << c.name;
    EXPECT_EQ(NamedObjectFileName(TObjectKind::Section, "x"), "sec.l.x");
    EXPECT_EQ(NamedObjectFileName(TObjectKind::Event, "x"), "evt.l.x");
    EXPECT_NE(NamedObjectFileName(TObjectKind::Mutex, "Global\\x"),
              NamedObjectFileName(TObjectKind::Mutex, "x"));

    // Long names are cut and completed by a hash: short enough, still distinct, never '/'.
    std::string longA(400, '/'), longB(400, '/');
    longB.back() = 'b';
    std::string fa = NamedObjectFileName(TObjectKind::Mutex, longA);
    std::string fb = NamedObjectFileName(TObjectKind::Mutex, longB);
    EXPECT_LT(fa.size(), 255u);
    EXPECT_NE(fa, fb);
    for (const std::string& f : {fa, fb}) EXPECT_EQ(f.find('/'), std::string::npos);
}

TEST_F(NamedObjectTest, HostileNamesStayInsideTheRuntimeFolder) {
    std::set<std::string> before;
    for (const char* name : {"../escape", "/abs/path", "..\\..\\x", ".."}) {
        TNamedSection s;
        bool existed = true;
        ASSERT_EQ(s.Open(name, 64, existed), TObjectStatus::Ok) << name;
        EXPECT_FALSE(existed);
        EXPECT_EQ(RuntimeFiles().size(), 1u) << name;
    }
    EXPECT_FALSE(KivTestSupport::FileExists(Root() + "/escape"));

    // A link planted under an object's file name is refused, never followed.
    KivTestSupport::WriteFile(Root() + "/target", "keep");
    std::string link = RuntimeDir() + "/" + NamedObjectFileName(TObjectKind::Section, "Planted");
    ASSERT_EQ(symlink((Root() + "/target").c_str(), link.c_str()), 0);
    TNamedSection planted;
    bool existed;
    EXPECT_EQ(planted.Open("Planted", 64, existed), TObjectStatus::Failed);
    EXPECT_EQ(KivTestSupport::ReadFile(Root() + "/target"), "keep");
}

TEST_F(NamedObjectTest, NothingIsLeftAfterTheLastHolderCloses) {
    TKobjPeer peer(KOBJ_PEER);
    {
        TNamedSection section;
        TNamedMutex mutex;
        TNamedEvent event;
        bool existed;
        ASSERT_EQ(section.Open("Sec", 4096, existed), TObjectStatus::Ok);
        ASSERT_EQ(mutex.Open("Mtx", existed), TObjectStatus::Ok);
        ASSERT_EQ(event.Open("Evt", true, false, existed), TObjectStatus::Ok);
        ASSERT_EQ(mutex.Lock(0), TLockResult::Locked);
        ASSERT_EQ(peer.Ask("section Sec 4096"), "existed 1");
        ASSERT_EQ(peer.Ask("mutex Mtx"), "existed 1");
        ASSERT_EQ(peer.Ask("event Evt"), "existed 1");
        EXPECT_EQ(RuntimeFiles().size(), 3u);
        // Closed while still locked: Close gives the lock back.
    }
    // The peer still holds all three.
    EXPECT_EQ(RuntimeFiles().size(), 3u);
    ASSERT_EQ(peer.Ask("lock 2000"), "locked");
    peer.Exit();
    EXPECT_TRUE(RuntimeFiles().empty()) << RuntimeFiles().front();
}

TEST_F(NamedObjectTest, ASecondHandleInTheSameProcessSharesTheObject) {
    TNamedSection a, b;
    bool existed;
    ASSERT_EQ(a.Open("Shared", 100, existed), TObjectStatus::Ok);
    EXPECT_FALSE(existed);
    ASSERT_EQ(b.Open("Shared", 100, existed), TObjectStatus::Ok);
    EXPECT_TRUE(existed);
    static_cast<char*>(a.Data())[5] = 'x';
    EXPECT_EQ(static_cast<char*>(b.Data())[5], 'x');
    a.Close();
    EXPECT_EQ(RuntimeFiles().size(), 1u);
    b.Close();
    EXPECT_TRUE(RuntimeFiles().empty());
}

TEST_F(NamedObjectTest, OpenersAndClosersRacingAcrossProcessesAgreeOnOneObject) {
    // Three processes open, lock, bump and close a mutex and a section hundreds of
    // times while nobody else holds them, so the objects are made and removed over
    // and over: any opener that ended up with a file of its own would break the
    // mutual exclusion and lose increments.
    constexpr int Rounds = 300;
    TNamedSection counter;
    bool existed;
    ASSERT_EQ(counter.Open("Churn.S", 8, existed), TObjectStatus::Ok);
    std::vector<std::unique_ptr<TKobjPeer>> peers;
    for (int i = 0; i < 3; ++i) peers.push_back(std::make_unique<TKobjPeer>(KOBJ_PEER));
    for (auto& p : peers) p->Send("churn " + std::to_string(Rounds));
    for (auto& p : peers) EXPECT_EQ(p->ReadLine(60000), "done");
    EXPECT_EQ(*static_cast<unsigned*>(counter.Data()), 3u * Rounds);
    for (auto& p : peers) p->Exit();
    counter.Close();
    EXPECT_TRUE(RuntimeFiles().empty());
}

// Files of dead holders that nobody will open again are removed on request;
// held objects, objects the filter refuses and other files stay.
TEST_F(NamedObjectTest, UnheldObjectsAreRemovedOnRequest) {
    TKobjPeer dead(KOBJ_PEER), live(KOBJ_PEER);
    ASSERT_EQ(dead.Ask("section KivIpc.G.Body.1 64"), "existed 0");
    ASSERT_EQ(dead.Ask("mutex KivIpc.G.Mutex.7"), "existed 0");
    ASSERT_EQ(dead.Ask("event Global\\KivIpc.G.Client.9"), "existed 0");
    ASSERT_EQ(live.Ask("mutex KivIpc.G.Mutex.8"), "existed 0");
    TNamedSection mine;
    bool existed;
    ASSERT_EQ(mine.Open("KivIpc.G.Head", 64, existed), TObjectStatus::Ok);
    TKobjPeer other(KOBJ_PEER);
    ASSERT_EQ(other.Ask("section KivIpc.Other.Body.1 64"), "existed 0");
    std::string cut(300, 'x');
    ASSERT_EQ(other.Ask("mutex KivIpc.G." + cut), "existed 0");
    dead.Kill();
    other.Kill();
    KivTestSupport::WriteFile(RuntimeDir() + "/unrelated", "x");

    std::vector<std::pair<TObjectKind, std::string>> offered;
    size_t removed = RemoveUnheldNamedObjects([&](TObjectKind kind, const std::string& name) {
        offered.emplace_back(kind, name);
        return name.find("KivIpc.G.") != std::string::npos;
    });
    EXPECT_EQ(removed, 3u);
    std::vector<std::string> files = RuntimeFiles();
    std::set<std::string> left(files.begin(), files.end());
    std::set<std::string> expected = {
        NamedObjectFileName(TObjectKind::Mutex, "KivIpc.G.Mutex.8"),
        NamedObjectFileName(TObjectKind::Section, "KivIpc.G.Head"),
        NamedObjectFileName(TObjectKind::Section, "KivIpc.Other.Body.1"),
        NamedObjectFileName(TObjectKind::Mutex, "KivIpc.G." + cut),
        "unrelated",
    };
    EXPECT_EQ(left, expected);
    // Names come back as they were opened; cut names are never offered.
    auto has = [&](TObjectKind kind, const std::string& name) {
        return std::find(offered.begin(), offered.end(), std::make_pair(kind, name)) != offered.end();
    };
    EXPECT_TRUE(has(TObjectKind::Event, "Global\\KivIpc.G.Client.9"));
    EXPECT_TRUE(has(TObjectKind::Section, "KivIpc.Other.Body.1"));
    for (auto& entry : offered) EXPECT_EQ(entry.second.find(cut), std::string::npos);
    // The live holder still has its object, and can use it.
    EXPECT_EQ(live.Ask("lock 0"), "locked");
}
