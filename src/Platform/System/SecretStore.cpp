#include "Platform/System/SecretStore.h"

#include <map>
#include <stdexcept>

namespace Platform {

namespace {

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

}  // namespace

std::unique_ptr<TSecretStore> MakeMemorySecretStore() {
    return std::make_unique<TMemorySecretStore>();
}

// The persistent backends are still to come; until then nothing is kept.
std::unique_ptr<TSecretStore> OpenSecretStore() {
    throw std::runtime_error("OpenSecretStore: no persistent secret store yet");
}

std::unique_ptr<TSecretStore> OpenFileSecretStore(const std::string&) {
    throw std::runtime_error("OpenFileSecretStore: no persistent secret store yet");
}

}  // namespace Platform
