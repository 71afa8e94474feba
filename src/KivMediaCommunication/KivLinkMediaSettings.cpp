#include "KivMediaCommunication/KivLinkMediaSettings.h"

#include <mutex>
#include <vector>

#include "KivMediaCommunication/KivLinkMedia.h"
#include "KivMediaCommunication/KivLinkShare.h"
#include "KivMediaCommunication/KivUtils.h"
#include "Platform/Registry/Registry.h"
#include "Platform/System/DriveTable.h"
#include "Platform/System/NativeFiles.h"
#include "Platform/Text/TextUtils.h"

const char* const KivLinkPasswordKey = "SharePassword";

namespace {

// Registry texts longer than this are not ours: a setting is a name or an
// address.
constexpr size_t SettingLimit = 1024;

std::string ReadSetting(const char* name) {
    try {
        Platform::TRegistry reg;
        std::string value;
        if (reg.OpenKeyReadOnly(KivLinkMediaKey) && reg.TryReadString(name, value) &&
            value.size() <= SettingLimit)
            return value;
    } catch (const std::exception&) {
        // An unreadable store has no settings.
    }
    return std::string();
}

bool WriteSettings(std::initializer_list<std::pair<const char*, std::string>> values) {
    try {
        Platform::TRegistry reg;
        if (!reg.OpenKey(KivLinkMediaKey, true))
            return false;
        for (const auto& [name, value] : values) reg.WriteString(name, value);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

std::mutex g_StoreLock;
std::unique_ptr<Platform::TSecretStore> g_Store;
bool g_StoreOpened = false;

// Under g_StoreLock. nullptr when no store can be opened; the reason is
// traced once, never the secret.
Platform::TSecretStore* Store() {
    if (!g_StoreOpened) {
        g_StoreOpened = true;
        try {
            g_Store = Platform::OpenSecretStore();
        } catch (const std::exception& e) {
            DWriteLn(std::string("secret store unavailable: ") + e.what());
        }
    }
    return g_Store.get();
}

struct TPoolEntry {
    std::string Mac;
    std::string Ip;
};

std::vector<TPoolEntry> ReadPool() {
    TStringList lines;
    lines.SetText(ReadSetting("IpMacPool"));
    std::vector<TPoolEntry> pool;
    for (int i = 0; i < lines.GetCount() && static_cast<int>(pool.size()) < KivLinkIpMacPoolLimit; ++i) {
        std::string line = Trim(lines.Get(i));
        size_t space = line.find(' ');
        if (space == std::string::npos)
            continue;
        TPoolEntry entry{line.substr(0, space), Trim(line.substr(space + 1))};
        if (IsMacAddressText(entry.Mac) && IsIpAddressText(entry.Ip))
            pool.push_back(std::move(entry));
    }
    return pool;
}

bool IsHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsIPv4(const std::string& text) {
    int parts = 0;
    size_t i = 0;
    while (i <= text.size()) {
        size_t end = text.find('.', i);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(i, end - i);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        int value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
        }
        if (value > 255)
            return false;
        ++parts;
        i = end + 1;
    }
    return parts == 4;
}

// Hex groups of at most four digits, separated by colons, at most one "::";
// a trailing dotted quad is not accepted (the centre does not publish one).
bool IsIPv6(const std::string& text) {
    if (text.size() < 2 || text.size() > 39)
        return false;
    int groups = 0;
    int run = 0;
    int colons = 0;
    bool shortened = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':') {
            ++colons;
            if (i + 1 < text.size() && text[i + 1] == ':') {
                if (shortened)
                    return false;
                shortened = true;
            }
            if (run)
                ++groups;
            run = 0;
        } else if (IsHex(c)) {
            if (++run > 4)
                return false;
        } else {
            return false;
        }
    }
    if (run)
        ++groups;
    if (text.find(":::") != std::string::npos)
        return false;
    if ((text.front() == ':' && text.compare(0, 2, "::") != 0) ||
        (text.back() == ':' && text.compare(text.size() - 2, 2, "::") != 0))
        return false;
    return colons >= 2 && (shortened ? groups < 8 : groups == 8);
}

}  // namespace

bool IsIpAddressText(const std::string& text) {
    return IsIPv4(text) || IsIPv6(text);
}

bool IsMacAddressText(const std::string& text) {
    if (text.size() != 17)
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2 ? (text[i] != ':' && text[i] != '-') : !IsHex(text[i]))
            return false;
    }
    return true;
}

bool GetServerInformation(std::string& server, std::string& share) {
    server = ReadSetting("ServerName");
    share = server.empty() ? std::string() : ReadSetting("ShareName");
    return !server.empty();
}

bool SetServerInformation(const std::string& server, const std::string& share) {
    if (server.size() > SettingLimit || share.size() > SettingLimit)
        return false;
    return WriteSettings({{"ServerName", server}, {"ShareName", share}});
}

bool GetUserInformation(std::string& user, std::string& password) {
    user = ReadSetting("UserName");
    password.clear();
    std::lock_guard<std::mutex> lock(g_StoreLock);
    if (Platform::TSecretStore* store = Store()) {
        std::string kept;
        if (store->Lookup(KivLinkPasswordKey, kept) == Platform::TSecretResult::Ok)
            password = std::move(kept);
    }
    return !user.empty();
}

bool SetUserInformation(const std::string& user, const std::string& password) {
    if (user.size() > SettingLimit || !WriteSettings({{"UserName", user}}))
        return false;
    std::lock_guard<std::mutex> lock(g_StoreLock);
    Platform::TSecretStore* store = Store();
    if (!store)
        return password.empty();
    if (password.empty()) {
        Platform::TSecretResult result = store->Remove(KivLinkPasswordKey);
        return result == Platform::TSecretResult::Ok || result == Platform::TSecretResult::NotFound;
    }
    return store->Store(KivLinkPasswordKey, password) == Platform::TSecretResult::Ok;
}

void SetKivSecretStore(std::unique_ptr<Platform::TSecretStore> store) {
    std::lock_guard<std::mutex> lock(g_StoreLock);
    g_Store = std::move(store);
    g_StoreOpened = g_Store != nullptr;
}

void GetKivLinkMediaIpMacPool(TStrings& ips, TStrings& macs) {
    ips.Clear();
    macs.Clear();
    for (const TPoolEntry& entry : ReadPool()) {
        ips.Add(entry.Ip);
        macs.Add(entry.Mac);
    }
}

int UpdateKivLinkMediaIpMacPool(TStrings& lines) {
    std::vector<TPoolEntry> fresh;
    std::string mac;
    for (int i = 0; i < lines.GetCount(); ++i) {
        std::string line = Trim(lines.Get(i));
        if (line.compare(0, 4, "MAC=") == 0) {
            mac = Trim(line.substr(4));
            if (!IsMacAddressText(mac))
                mac.clear();
        } else if (line.compare(0, 3, "IP=") == 0) {
            std::string ip = Trim(line.substr(3));
            if (!mac.empty() && IsIpAddressText(ip))
                fresh.push_back({UpperCase(mac), ip});
            mac.clear();
        } else {
            mac.clear();
        }
    }
    if (fresh.empty())
        return 0;
    std::vector<TPoolEntry> pool;
    auto take = [&](const TPoolEntry& entry) {
        for (const TPoolEntry& kept : pool) {
            if (SameText(kept.Mac, entry.Mac))
                return;
        }
        if (static_cast<int>(pool.size()) < KivLinkIpMacPoolLimit)
            pool.push_back(entry);
    };
    for (const TPoolEntry& entry : fresh) take(entry);
    for (const TPoolEntry& entry : ReadPool()) take(entry);
    std::string text;
    for (const TPoolEntry& entry : pool) text += entry.Mac + " " + entry.Ip + "\n";
    WriteSettings({{"IpMacPool", text}});
    return static_cast<int>(fresh.size());
}

std::string LastEnteredIP() {
    return ReadSetting("LastEnteredIP");
}

void SetLastEnteredIP(const std::string& address) {
    if (address.size() <= SettingLimit)
        WriteSettings({{"LastEnteredIP", address}});
}

bool ValidateMappedDrive(char drive) {
    if (!drive)
        drive = GetKivLinkMediaDrive();
    if (!drive)
        return false;
    EnsureKivDriveSettings();
    if (!Platform::IsDriveReady(drive))
        return false;
    std::string folder = KivLinkShareFolderOnDrive(drive);
    return !folder.empty() && Platform::IsNativeDirectory(folder);
}

bool IsKivLinkMediaClient() {
    return ProductType() == 2;
}
