#pragma once
// The user's secrets (the share password). They live in the desktop's Secret
// Service where one answers on the session bus, else in a file only this user
// can read (mode 0600 in a 0700 folder under the configuration folder), which
// is refused when another user owns it or anyone else can read it. A secret
// is never written to the registry store, a trace or the console.
//
// Thread: a store may be used from one thread at a time.

#include <memory>
#include <string>

namespace Platform {

enum class TSecretBackend { SecretService, PrivateFile, Memory };

enum class TSecretResult {
    Ok,
    NotFound,
    Refused,  // the file or its folder is not this user's own and private
    Failed,   // the backend answered with an error
};

class TSecretStore {
public:
    virtual ~TSecretStore() = default;

    // Keys are short ASCII names chosen by the caller ("SharePassword").
    virtual TSecretResult Store(const std::string& key, const std::string& secret) = 0;
    // secret is set only on Ok.
    virtual TSecretResult Lookup(const std::string& key, std::string& secret) = 0;
    virtual TSecretResult Remove(const std::string& key) = 0;
    virtual TSecretBackend Backend() const = 0;
};

// The store of this user: the Secret Service when it answers, else the
// private file under ConfigDir().
std::unique_ptr<TSecretStore> OpenSecretStore();

// The private-file store kept in folder (made 0700 when missing).
std::unique_ptr<TSecretStore> OpenFileSecretStore(const std::string& folder);

// A store that keeps secrets in memory only, for tests of its callers.
std::unique_ptr<TSecretStore> MakeMemorySecretStore();

}  // namespace Platform
