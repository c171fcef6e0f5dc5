#pragma once

#include <QString>

#include <optional>

namespace platform {

// Keeps passwords and tokens (account, FTP sites, proxy, AI) out of the
// settings files. The freedesktop Secret Service holds them when the session
// bus offers one with an open default keyring; otherwise they go to a file in
// the configuration folder that only the user can read (mode 0600).
// Secret values are never logged.
class SecretStore {
public:
    enum class Backend { SecretService, File };

    // Picks the backend for this object: the Secret Service when usable,
    // unless the caller forces one (tests, or a user who turned keyrings off).
    explicit SecretStore(std::optional<Backend> forced = std::nullopt);

    Backend backend() const { return m_backend; }

    // Key names the secret, such as "account/token" or "ftp/<site>".
    bool store(const QString &key, const QString &secret);
    std::optional<QString> lookup(const QString &key) const;
    // Removes the secret from both backends; true when none is left.
    bool remove(const QString &key);

    // True when a Secret Service answers on the session bus and its default
    // collection is unlocked (so no prompt can block us).
    static bool secretServiceAvailable();
    // Starts finding that out on a thread of its own; the next call of
    // secretServiceAvailable() takes (and waits for) the answer. Asking a
    // keyring can take a quarter of a second, which start-up need not wait
    // for.
    static void prefetchAvailability();

    static QString secretFilePath();

private:
    Backend m_backend;
};

} // namespace platform
