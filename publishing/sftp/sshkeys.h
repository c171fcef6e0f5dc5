#pragma once

// Private key files of SSH logins, looked at on the main thread before a
// connection is asked for: whether a pass phrase opens the key, and the
// prompt that asks for one. OpenSSH's own format ("BEGIN OPENSSH PRIVATE
// KEY", bcrypt-protected) and the PEM formats OpenSSL reads are known.

#include <QString>

#include <functional>

namespace publishing {

enum class TKeyOpenResult {
    Opened,          // the key opens with the phrase (or needs none)
    WrongPassPhrase, // the key is protected and the phrase does not open it
    NotAKey,         // missing, unreadable or not a private key we know
};

TKeyOpenResult TryOpenPrivateKey(const QString &KeyFile, const QString &PassPhrase);

// True when the key file is protected by a pass phrase.
bool IsKeyEncrypted(const QString &KeyFile);

// The pass phrase to use for KeyFile: PassPhrase when it opens the key (or
// the file is no protected key); else one remembered earlier in this run;
// else asked from the user until a right one is typed or the prompt is
// cancelled (then the last one tried). An accepted phrase is remembered for
// the key file's path while the program runs. Main thread only.
QString ResolveKeyPassPhrase(const QString &KeyFile, const QString &PassPhrase);

// The site form's check of a key file the user picked: PassPhrase when it
// opens the key, else none when the key needs none, else asked until a right
// one is typed, the prompt is cancelled or an empty phrase is given; the last
// phrase typed is the result. Nothing is remembered for the run here.
QString CheckKeyFilePassPhrase(const QString &KeyFile, const QString &PassPhrase);

// The prompt: false when cancelled, else the typed phrase in PassPhrase.
// The default shows the "Key passphrase" dialog; tests install their own.
using TKeyPassPhrasePrompt = std::function<bool(QString &PassPhrase)>;
TKeyPassPhrasePrompt SetKeyPassPhrasePrompt(TKeyPassPhrasePrompt Prompt);

// Forgets every remembered phrase (tests).
void ClearKeyPassPhraseCache();

// Exposed for tests: bcrypt_pbkdf as OpenSSH uses it to protect keys.
bool BcryptPbkdf(const QByteArray &Password, const QByteArray &Salt, unsigned Rounds,
                 unsigned char *Key, size_t KeyLength);
// The first 32-bit word of Blowfish's initial state (the fraction of pi).
quint32 BlowfishInitialWord(int Index);

} // namespace publishing
