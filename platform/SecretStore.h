#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace platform {

// What the user is told and asked about where secrets go. The platform
// layer shows nothing itself: the program installs these at start-up.
struct SecretStoreQuestions {
    // No keyring: asked once a run, before the first secret would be
    // written to FilePath (readable by the user only, not encrypted). True
    // keeps secrets there; false keeps them for this session only.
    std::function<bool(const QString &FilePath)> KeepInFile;
    // A secret could not be kept; Why says where and why.
    std::function<void(const QString &Why)> Failed;
};

// Keeps passwords and tokens (account, FTP sites, proxy, AI) out of the
// settings files. The freedesktop Secret Service holds them when the session
// bus offers one with an open default keyring; otherwise they go to a file in
// the configuration folder that only the user can read (mode 0600), once
// the user has agreed to that, or stay in memory for this session only.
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

    // Installs the questions (empty members: keep in the file, tell nobody).
    static void setQuestions(SecretStoreQuestions questions);
    // Forgets the answer and the session's secrets (a new run, in tests).
    static void resetSession();

private:
    Backend m_backend;
};

} // namespace platform
