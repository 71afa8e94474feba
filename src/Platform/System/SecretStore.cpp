#include "Platform/System/SecretStore.h"

#include <fcntl.h>
#include <libsecret/secret.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "Platform/Classes/SafeFile.h"
#include "Platform/System/RuntimeDir.h"

namespace Platform {

namespace {

// ---- in memory -------------------------------------------------------------

class TMemorySecretStore final : public TSecretStore {
public:
    TSecretResult Store(const std::string& key, const std::string& secret) override {
        m_Secrets[key] = secret;
        return TSecretResult::Ok;
    }
    TSecretResult Lookup(const std::string& key, std::string& secret) override {
        auto found = m_Secrets.find(key);
        if (found == m_Secrets.end())
            return TSecretResult::NotFound;
        secret = found->second;
        return TSecretResult::Ok;
    }
    TSecretResult Remove(const std::string& key) override {
        return m_Secrets.erase(key) != 0 ? TSecretResult::Ok : TSecretResult::NotFound;
    }
    TSecretBackend Backend() const override { return TSecretBackend::Memory; }

private:
    std::map<std::string, std::string> m_Secrets;
};

// ---- the private file ------------------------------------------------------

// "KIVSECRETS1\n", then one "<key> <secret in hex>\n" per secret. Hex keeps a
// secret with any bytes on one line.
constexpr const char* FileMagic = "KIVSECRETS1\n";
constexpr const char* FileName = "secrets";
constexpr size_t FileLimit = 1 << 20;

bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > 200)
        return false;
    for (char c : key) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

std::string ToHex(const std::string& bytes) {
    static const char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        hex += Digits[c >> 4];
        hex += Digits[c & 15];
    }
    return hex;
}

bool FromHex(const std::string& hex, std::string& bytes) {
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2)
        return false;
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int high = digit(hex[i]), low = digit(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

// Wipes a string's bytes before it goes.
void Wipe(std::string& text) {
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i) p[i] = 0;
    text.clear();
}

// This user's own, and nobody else may read, write or enter it.
bool Private(const struct stat& st) {
    return st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

class TFileSecretStore final : public TSecretStore {
public:
    explicit TFileSecretStore(std::string folder) : m_Folder(std::move(folder)) {}

    TSecretResult Store(const std::string& key, const std::string& secret) override {
        if (!ValidKey(key))
            return TSecretResult::Failed;
        std::map<std::string, std::string> secrets;
        TSecretResult result = Load(secrets, TFolderUse::Create);
        if (result == TSecretResult::Ok || result == TSecretResult::NotFound) {
            secrets[key] = secret;
            result = Save(secrets);
        }
        WipeAll(secrets);
        return result;
    }

    TSecretResult Lookup(const std::string& key, std::string& secret) override {
        std::map<std::string, std::string> secrets;
        TSecretResult result = Load(secrets, TFolderUse::Existing);
        if (result == TSecretResult::Ok) {
            auto found = secrets.find(key);
            if (found == secrets.end())
                result = TSecretResult::NotFound;
            else
                secret = found->second;
        }
        WipeAll(secrets);
        return result;
    }

    TSecretResult Remove(const std::string& key) override {
        std::map<std::string, std::string> secrets;
        TSecretResult result = Load(secrets, TFolderUse::Existing);
        if (result == TSecretResult::Ok) {
            if (secrets.erase(key) == 0)
                result = TSecretResult::NotFound;
            else
                result = Save(secrets);
        }
        WipeAll(secrets);
        return result;
    }

    TSecretBackend Backend() const override { return TSecretBackend::PrivateFile; }

private:
    enum class TFolderUse { Existing, Create };

    static void WipeAll(std::map<std::string, std::string>& secrets) {
        for (auto& [key, secret] : secrets) Wipe(secret);
        secrets.clear();
    }

    std::string FilePath() const { return m_Folder + "/" + FileName; }

    // NotFound when there is no folder or file yet (nothing kept); Refused
    // when either is not private to this user.
    TSecretResult CheckFolder(TFolderUse use) const {
        struct stat st;
        if (lstat(m_Folder.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return TSecretResult::Failed;
            if (use == TFolderUse::Existing)
                return TSecretResult::NotFound;
            if (mkdir(m_Folder.c_str(), 0700) != 0 || lstat(m_Folder.c_str(), &st) != 0)
                return TSecretResult::Failed;
        }
        if (!S_ISDIR(st.st_mode) || !Private(st))
            return TSecretResult::Refused;
        return TSecretResult::Ok;
    }

    TSecretResult Load(std::map<std::string, std::string>& secrets, TFolderUse use) const {
        TSecretResult folder = CheckFolder(use);
        if (folder != TSecretResult::Ok)
            return folder;
        // O_NOFOLLOW: a link planted at the file's name is refused, not read.
        int fd = open(FilePath().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno == ENOENT  ? TSecretResult::NotFound
                   : errno == ELOOP ? TSecretResult::Refused
                                    : TSecretResult::Failed;
        struct stat st;
        std::string text;
        TSecretResult result = TSecretResult::Ok;
        if (fstat(fd, &st) != 0)
            result = TSecretResult::Failed;
        else if (!S_ISREG(st.st_mode) || !Private(st))
            result = TSecretResult::Refused;
        else if (static_cast<size_t>(st.st_size) > FileLimit)
            result = TSecretResult::Failed;
        else {
            char buffer[4096];
            for (;;) {
                ssize_t got = read(fd, buffer, sizeof buffer);
                if (got < 0 && errno == EINTR)
                    continue;
                if (got < 0) {
                    result = TSecretResult::Failed;
                    break;
                }
                if (got == 0)
                    break;
                text.append(buffer, static_cast<size_t>(got));
                if (text.size() > FileLimit) {
                    result = TSecretResult::Failed;
                    break;
                }
            }
            volatile char* p = buffer;
            for (size_t i = 0; i < sizeof buffer; ++i) p[i] = 0;
        }
        close(fd);
        if (result == TSecretResult::Ok && !Parse(text, secrets))
            result = TSecretResult::Failed;
        Wipe(text);
        return result;
    }

    static bool Parse(const std::string& text, std::map<std::string, std::string>& secrets) {
        const std::string magic = FileMagic;
        if (text.compare(0, magic.size(), magic) != 0)
            return false;
        size_t at = magic.size();
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                return false;
            size_t space = text.find(' ', at);
            if (space == std::string::npos || space > end)
                return false;
            std::string key = text.substr(at, space - at);
            std::string hex = text.substr(space + 1, end - space - 1);
            std::string secret;
            bool good = ValidKey(key) && FromHex(hex, secret);
            Wipe(hex);
            if (!good)
                return false;
            secrets[key] = std::move(secret);
            at = end + 1;
        }
        return true;
    }

    TSecretResult Save(const std::map<std::string, std::string>& secrets) const {
        std::string text = FileMagic;
        for (const auto& [key, secret] : secrets) {
            std::string hex = ToHex(secret);
            text += key + " " + hex + "\n";
            Wipe(hex);
        }
        TSafeFile file;
        bool written = file.Create(FilePath(), 0600) && file.Write(text.data(), text.size()) && file.Commit();
        Wipe(text);
        return written ? TSecretResult::Ok : TSecretResult::Failed;
    }

    std::string m_Folder;
};

// ---- the Secret Service ----------------------------------------------------

// A Secret Service that does not answer (a hung daemon, a prompt nobody sees)
// must not hang its caller: every call is cancelled after this.
constexpr auto ServiceBound = std::chrono::seconds(5);

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.kiv.Secret",
        SECRET_SCHEMA_NONE,
        {{"key", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// Cancels its GCancellable when the bound passes before it goes.
class TBoundedCall {
public:
    TBoundedCall() : m_Cancellable(g_cancellable_new()) {
        m_Watch = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_Lock);
            if (!m_Done.wait_for(lock, ServiceBound, [this] { return m_Finished; }))
                g_cancellable_cancel(m_Cancellable);
        });
    }
    ~TBoundedCall() {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Finished = true;
        }
        m_Done.notify_all();
        m_Watch.join();
        g_object_unref(m_Cancellable);
    }
    TBoundedCall(const TBoundedCall&) = delete;
    TBoundedCall& operator=(const TBoundedCall&) = delete;
    GCancellable* Cancellable() const { return m_Cancellable; }

private:
    GCancellable* m_Cancellable;
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::thread m_Watch;
};

struct TErrorHolder {
    GError* Error = nullptr;
    ~TErrorHolder() {
        if (Error)
            g_error_free(Error);
    }
};

class TServiceSecretStore final : public TSecretStore {
public:
    TSecretResult Store(const std::string& key, const std::string& secret) override {
        if (!ValidKey(key))
            return TSecretResult::Failed;
        TBoundedCall call;
        TErrorHolder error;
        const std::string label = "KivPlayer: " + key;
        gboolean stored =
            secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                       call.Cancellable(), &error.Error, "key", key.c_str(), nullptr);
        return stored && !error.Error ? TSecretResult::Ok : TSecretResult::Failed;
    }

    TSecretResult Lookup(const std::string& key, std::string& secret) override {
        TBoundedCall call;
        TErrorHolder error;
        gchar* found = secret_password_lookup_sync(Schema(), call.Cancellable(), &error.Error, "key",
                                                   key.c_str(), nullptr);
        if (error.Error) {
            if (found)
                secret_password_free(found);
            return TSecretResult::Failed;
        }
        if (!found)
            return TSecretResult::NotFound;
        secret = found;
        secret_password_free(found);
        return TSecretResult::Ok;
    }

    TSecretResult Remove(const std::string& key) override {
        TBoundedCall call;
        TErrorHolder error;
        gboolean removed = secret_password_clear_sync(Schema(), call.Cancellable(), &error.Error, "key",
                                                      key.c_str(), nullptr);
        if (error.Error)
            return TSecretResult::Failed;
        return removed ? TSecretResult::Ok : TSecretResult::NotFound;
    }

    TSecretBackend Backend() const override { return TSecretBackend::SecretService; }

    // Whether a Secret Service answers on the session bus: a lookup that
    // finds nothing without an error.
    static bool Answers() {
        const char* bus = getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            return false;
        TBoundedCall call;
        TErrorHolder error;
        gchar* found = secret_password_lookup_sync(Schema(), call.Cancellable(), &error.Error, "key",
                                                   "kiv-probe", nullptr);
        if (found)
            secret_password_free(found);
        return !error.Error;
    }
};

}  // namespace

std::unique_ptr<TSecretStore> MakeMemorySecretStore() {
    return std::make_unique<TMemorySecretStore>();
}

std::unique_ptr<TSecretStore> OpenSecretStore() {
    // Under KIV_ROOT everything of the user stays inside the root, so the
    // desktop's keyring is used only when asked for (KIV_SECRET_SERVICE=1).
    const char* service = getenv("KIV_SECRET_SERVICE");
    const bool serviceAllowed = KivRoot().empty() || (service && std::string(service) == "1");
    if (serviceAllowed && TServiceSecretStore::Answers())
        return std::make_unique<TServiceSecretStore>();
    return OpenFileSecretStore(ConfigDir() + "/secrets");
}

std::unique_ptr<TSecretStore> OpenFileSecretStore(const std::string& folder) {
    return std::make_unique<TFileSecretStore>(folder);
}

}  // namespace Platform
