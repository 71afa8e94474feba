// The user's secret store: the private file (its modes, the refusals when it
// or its folder is not this user's own and private, a planted link), the
// choice OpenSecretStore makes under a test root, and the Secret Service path
// against a keyring daemon unlocked on the test's own bus.

#include "Platform/System/SecretStore.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "KivTest.h"
#include "Platform/System/RuntimeDir.h"
#include "PrivateBus.h"
#include "Wait.h"

namespace {

using KivTestSupport::ReadFile;
using Platform::TSecretBackend;
using Platform::TSecretResult;

const std::string Secret = std::string("pa ss\nw\0rd-\xC3\xA9", 13);

mode_t ModeOf(const std::string& path) {
    struct stat st;
    EXPECT_EQ(lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

struct TPaths {
    std::string Folder;
    std::string File;
    std::string Root;
};

class SecretStoreTest : public KivTest {
protected:
    std::string Folder() const { return Root() + "/private"; }
    std::string File() const { return Folder() + "/secrets"; }
};

TEST_F(SecretStoreTest, ThePrivateFileRoundTripsWithItsModesAndNeverHoldsTheSecretPlain) {
    testing::internal::CaptureStderr();
    auto store = Platform::OpenFileSecretStore(Folder());
    EXPECT_EQ(store->Backend(), TSecretBackend::PrivateFile);
    std::string got;
    EXPECT_EQ(store->Lookup("SharePassword", got), TSecretResult::NotFound);
    EXPECT_FALSE(std::filesystem::exists(Folder())) << "a lookup creates nothing";

    ASSERT_EQ(store->Store("SharePassword", Secret), TSecretResult::Ok);
    ASSERT_EQ(store->Store("Other", "x"), TSecretResult::Ok);
    EXPECT_EQ(ModeOf(Folder()), 0700u);
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_EQ(ReadFile(File()).find("pa ss"), std::string::npos);
    EXPECT_EQ(store->Lookup("SharePassword", got), TSecretResult::Ok);
    EXPECT_EQ(got, Secret);
    // Another store on the same folder (a later run) reads it back.
    std::string again;
    EXPECT_EQ(Platform::OpenFileSecretStore(Folder())->Lookup("SharePassword", again), TSecretResult::Ok);
    EXPECT_EQ(again, Secret);

    EXPECT_EQ(store->Remove("SharePassword"), TSecretResult::Ok);
    EXPECT_EQ(store->Remove("SharePassword"), TSecretResult::NotFound);
    EXPECT_EQ(store->Lookup("SharePassword", got), TSecretResult::NotFound);
    EXPECT_EQ(store->Lookup("Other", got), TSecretResult::Ok);
    EXPECT_EQ(store->Store("bad key", "x"), TSecretResult::Failed);
    EXPECT_EQ(ModeOf(File()), 0600u);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("pa ss"), std::string::npos);
}

TEST_F(SecretStoreTest, AFileOrFolderThatIsNotPrivateToThisUserIsRefused) {
    const bool root = geteuid() == 0;
    const passwd* nobody = getpwnam("nobody");
    struct TCase {
        const char* What;
        bool NeedsRoot;
        std::function<void(const TPaths&)> Spoil;
    };
    const TCase cases[] = {
        {"folder readable by the group", false, [](const TPaths& t) { chmod(t.Folder.c_str(), 0750); }},
        {"folder open to others", false, [](const TPaths& t) { chmod(t.Folder.c_str(), 0701); }},
        {"file readable by others", false, [](const TPaths& t) { chmod(t.File.c_str(), 0604); }},
        {"file writable by the group", false, [](const TPaths& t) { chmod(t.File.c_str(), 0620); }},
        {"file is a link", false,
         [](const TPaths& t) {
             std::filesystem::rename(t.File, t.Root + "/elsewhere");
             std::filesystem::create_symlink(t.Root + "/elsewhere", t.File);
         }},
        {"file owned by another user", true,
         [nobody](const TPaths& t) { ASSERT_EQ(chown(t.File.c_str(), nobody->pw_uid, -1), 0); }},
        {"folder owned by another user", true,
         [nobody](const TPaths& t) { ASSERT_EQ(chown(t.Folder.c_str(), nobody->pw_uid, -1), 0); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        if (c.NeedsRoot && (!root || !nobody)) {
            std::cout << "[ SKIPPED  ] " << c.What << ": needs root and the user nobody\n";
            continue;
        }
        std::filesystem::remove_all(Folder());
        std::filesystem::remove_all(Root() + "/elsewhere");
        auto store = Platform::OpenFileSecretStore(Folder());
        ASSERT_EQ(store->Store("SharePassword", Secret), TSecretResult::Ok);
        c.Spoil(TPaths{Folder(), File(), Root()});
        const std::string before = ReadFile(File());
        std::string got = "untouched";
        EXPECT_EQ(store->Lookup("SharePassword", got), TSecretResult::Refused);
        EXPECT_EQ(got, "untouched");
        EXPECT_EQ(store->Store("SharePassword", "new"), TSecretResult::Refused);
        EXPECT_EQ(store->Remove("SharePassword"), TSecretResult::Refused);
        EXPECT_EQ(ReadFile(File()), before) << "a refused store changes nothing";
    }
}

TEST_F(SecretStoreTest, UnderATestRootTheStoreIsThePrivateFileInTheConfigurationFolder) {
    unsetenv("KIV_SECRET_SERVICE");
    auto store = Platform::OpenSecretStore();
    ASSERT_EQ(store->Backend(), TSecretBackend::PrivateFile);
    ASSERT_EQ(store->Store("SharePassword", Secret), TSecretResult::Ok);
    EXPECT_EQ(ModeOf(Platform::ConfigDir() + "/secrets/secrets"), 0600u);
}

// gnome-keyring-daemon on a private bus, its keyring created and unlocked with
// a password on its input, its files in the test root.
TEST_F(SecretStoreTest, TheSecretServiceKeepsTheSecretInTheKeyring) {
    if (access("/usr/bin/gnome-keyring-daemon", X_OK) != 0)
        GTEST_SKIP() << "gnome-keyring-daemon is not installed";
    KivTestSupport::TPrivateBus bus(Root());
    if (!bus.Available())
        GTEST_SKIP() << "no private bus: " << bus.Why();
    const std::string runtime = Root() + "/xdg-run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("HOME", Root().c_str(), 1);
    setenv("XDG_DATA_HOME", (Root() + "/xdg-data").c_str(), 1);
    setenv("KIV_SECRET_SERVICE", "1", 1);
    KivTestSupport::TChildProcess keyring(
        {"/usr/bin/gnome-keyring-daemon", "--foreground", "--components=secrets", "--unlock"},
        KivTestSupport::TChildProcess::TOptions{true, true, true});
    keyring.Send("keyring-password");
    keyring.CloseInput();
    std::unique_ptr<Platform::TSecretStore> store;
    bool answered = KivTestSupport::WaitUntil(
        [&] {
            if (!keyring.Running())
                return true;
            store = Platform::OpenSecretStore();
            return store->Backend() == TSecretBackend::SecretService;
        },
        KivTestSupport::OutcomeBoundMs, 50);
    if (!answered || !store || store->Backend() != TSecretBackend::SecretService)
        GTEST_SKIP() << "the keyring daemon did not answer on the private bus";

    testing::internal::CaptureStderr();
    ASSERT_EQ(store->Store("SharePassword", "keyring secret"), TSecretResult::Ok);
    std::string got;
    EXPECT_EQ(Platform::OpenSecretStore()->Lookup("SharePassword", got), TSecretResult::Ok);
    EXPECT_EQ(got, "keyring secret");
    EXPECT_FALSE(std::filesystem::exists(Platform::ConfigDir() + "/secrets/secrets"))
        << "with a Secret Service nothing goes to the file";
    EXPECT_EQ(store->Remove("SharePassword"), TSecretResult::Ok);
    EXPECT_EQ(store->Lookup("SharePassword", got), TSecretResult::NotFound);
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("keyring secret"), std::string::npos);
}

}  // namespace
