/*
 * Checks how private key files are opened with pass phrases, how a missing phrase is asked for and
 * remembered, and how server fingerprints are stored and compared. The key tests run the real
 * ssh-keygen, so they work on files in the formats users have. The prompt and the phrase cache are
 * shared by the whole process, so the fixture resets them around each test, and counting lambdas
 * take the place of dialogs. The last test drives the same prompting through the site form, where
 * setting the key file's text starts the check.
 */
#include "ServerFixtures.h"

#include "publishing/dialogs/fmconnect.h"
#include "publishing/sftp/sshkeys.h"
#include "publishing/sites/knownhosts.h"

#include "foundation/prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace publishing;

namespace {

// Waits for ssh-keygen to end; a program that can't start, runs past 60 seconds or exits with an
// error gives false.
bool keygen(const QStringList &Args)
{
    QProcess p;
    p.start(QStringLiteral("ssh-keygen"), Args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

class SshKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The prompt counts in the tests hold only if no phrase is remembered yet.
        ClearKeyPassPhraseCache();
        ASSERT_TRUE(keygen({"-q", "-t", "ed25519", "-N", "right phrase", "-f", path("ed")}))
            << "ssh-keygen (openssh-client) is needed";
        // The unprotected key, which has to open whatever phrase is given.
        ASSERT_TRUE(keygen({"-q", "-t", "ed25519", "-N", "", "-f", path("open")}));
        // "-m PEM" writes the older PEM container instead of OpenSSH's own, so both formats get
        // read.
        ASSERT_TRUE(keygen(
            {"-q", "-t", "rsa", "-b", "2048", "-m", "PEM", "-N", "pem phrase", "-f", path("pem")}));
        // "-Z" picks a cipher other than ssh-keygen's default for the OpenSSH container.
        ASSERT_TRUE(
            keygen({"-q", "-t", "ecdsa", "-Z", "aes128-ctr", "-N", "ctr", "-f", path("ctr")}));
    }
    void TearDown() override
    {
        // The prompt lambdas hold references to locals of the test body, which are gone by now.
        SetKeyPassPhrasePrompt(nullptr);
        ClearKeyPassPhraseCache();
    }
    QString path(const char *Name) const { return dir.filePath(QString::fromLatin1(Name)); }

    QTemporaryDir dir;
};

} // namespace

TEST(BlowfishState, StartsFromTheDigitsOfPi)
{
    // Words 0 to 17 are the P array and the S-boxes follow from 18. OpenSSH derives the key of a
    // protected file with a Blowfish-based function, so one wrong word would keep the right phrase
    // from opening it.
    EXPECT_EQ(BlowfishInitialWord(0), 0x243F6A88u);
    EXPECT_EQ(BlowfishInitialWord(1), 0x85A308D3u);
    EXPECT_EQ(BlowfishInitialWord(17), 0x8979FB1Bu); // the last P word
    EXPECT_EQ(BlowfishInitialWord(18), 0xD1310BA6u); // the first S-box word
}

TEST_F(SshKeysTest, PassPhrasesOpenOnlyTheirKeys)
{
    // A public key or a missing file gives NotAKey rather than WrongPassPhrase, so a caller can
    // tell that no phrase would help. The two "ctr" rows differ only in letter case.
    struct Case {
        const char *file, *phrase;
        TKeyOpenResult result;
    } cases[] = {
        {"ed", "right phrase", TKeyOpenResult::Opened},
        {"ed", "wrong phrase", TKeyOpenResult::WrongPassPhrase},
        {"ed", "", TKeyOpenResult::WrongPassPhrase},
        {"open", "", TKeyOpenResult::Opened},
        {"open", "anything", TKeyOpenResult::Opened},
        {"pem", "pem phrase", TKeyOpenResult::Opened},
        {"pem", "nope", TKeyOpenResult::WrongPassPhrase},
        {"ctr", "ctr", TKeyOpenResult::Opened},
        {"ctr", "ctR", TKeyOpenResult::WrongPassPhrase},
        {"ed.pub", "", TKeyOpenResult::NotAKey},
        {"missing", "", TKeyOpenResult::NotAKey},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TryOpenPrivateKey(path(c.file), QString::fromUtf8(c.phrase)), c.result)
            << c.file << " / " << c.phrase;
    EXPECT_TRUE(IsKeyEncrypted(path("ed")));
    EXPECT_TRUE(IsKeyEncrypted(path("pem")));
    EXPECT_FALSE(IsKeyEncrypted(path("open")));
}

TEST_F(SshKeysTest, PromptUntilRightThenRememberedForTheRun)
{
    QStringList typed{QStringLiteral("first guess"), QStringLiteral("right phrase")};
    int prompts = 0;
    // The count goes up first, so call 1 takes typed[0] and call 2 typed[1]; a call past the end
    // would get an empty phrase.
    SetKeyPassPhrasePrompt([&](QString &Phrase) {
        ++prompts;
        Phrase = typed.value(prompts - 1);
        return true;
    });
    QStringList messages;
    foundation::ScopedPromptHandlers handlers(
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; });

    // A stored phrase that opens the key asks nothing.
    EXPECT_EQ(ResolveKeyPassPhrase(path("ed"), QStringLiteral("right phrase")),
              QStringLiteral("right phrase"));
    EXPECT_EQ(prompts, 0);

    // The first guess fails with one message and the second opens the key: two prompts, one
    // message. That it asks at all shows that the stored phrase used above was not remembered.
    EXPECT_EQ(ResolveKeyPassPhrase(path("ed"), QString()), QStringLiteral("right phrase"));
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid passphrase")});

    // The second connect with the same key file asks nothing.
    EXPECT_EQ(ResolveKeyPassPhrase(path("ed"), QStringLiteral("stale")),
              QStringLiteral("right phrase"));
    EXPECT_EQ(prompts, 2);

    // Unprotected and missing keys never prompt.
    EXPECT_EQ(ResolveKeyPassPhrase(path("open"), QStringLiteral("x")), QStringLiteral("x"));
    // With no key to test it on, the stored phrase comes back unchanged.
    EXPECT_EQ(ResolveKeyPassPhrase(path("missing"), QStringLiteral("y")), QStringLiteral("y"));
    EXPECT_EQ(prompts, 2);
}

TEST_F(SshKeysTest, CancelKeepsThePhraseItHad)
{
    int prompts = 0;
    // Returning false is the user's cancel; the stored phrase comes back although it doesn't open
    // this key.
    SetKeyPassPhrasePrompt([&](QString &) {
        ++prompts;
        return false;
    });
    EXPECT_EQ(ResolveKeyPassPhrase(path("pem"), QStringLiteral("stored")),
              QStringLiteral("stored"));
    EXPECT_EQ(prompts, 1);
    // Nothing was remembered: the next connect asks again.
    EXPECT_EQ(ResolveKeyPassPhrase(path("pem"), QStringLiteral("stored")),
              QStringLiteral("stored"));
    EXPECT_EQ(prompts, 2);
}

TEST(KnownHosts, RemembersOnePrivateFingerprintPerHostPortAndKind)
{
    QTemporaryDir dir;
    // The "cfg" folder doesn't exist yet, so the store has to create it.
    TKnownHosts hosts(dir.filePath(QStringLiteral("cfg/known_hosts")));
    EXPECT_EQ(hosts.Check("h.example", 22, "ssh-ed25519", "SHA256:aaa"), TKnownHosts::Unknown);
    // Saved as "H.example" and looked up as "h.example": letter case in host names doesn't count.
    ASSERT_TRUE(hosts.Remember("H.example", 22, "ssh-ed25519", "SHA256:aaa"));
    ASSERT_TRUE(hosts.Remember("h.example", 990, "tls", "SHA256:ccc"));
    // An IPv6 address has colons of its own, which must not be confused with a port separator.
    ASSERT_TRUE(hosts.Remember("::1", 22, "ssh-ed25519", "SHA256:v6"));
    EXPECT_EQ(hosts.Check("h.example", 22, "ssh-ed25519", "SHA256:aaa"), TKnownHosts::Known);
    // Changed needs the same host, port and kind with another fingerprint; another port or kind is
    // merely Unknown.
    EXPECT_EQ(hosts.Check("h.example", 22, "ssh-ed25519", "SHA256:bbb"), TKnownHosts::Changed);
    EXPECT_EQ(hosts.Check("h.example", 2222, "ssh-ed25519", "SHA256:aaa"), TKnownHosts::Unknown);
    EXPECT_EQ(hosts.Check("h.example", 22, "ssh-rsa", "SHA256:aaa"), TKnownHosts::Unknown);
    EXPECT_EQ(hosts.Fingerprint("h.example", 990, "tls"), QStringLiteral("SHA256:ccc"));
    EXPECT_EQ(hosts.KindsFor("h.example", 22), QStringList{QStringLiteral("ssh-ed25519")});
    EXPECT_EQ(hosts.Check("::1", 22, "ssh-ed25519", "SHA256:v6"), TKnownHosts::Known);

    // Accepting a changed key replaces the old one.
    ASSERT_TRUE(hosts.Remember("h.example", 22, "ssh-ed25519", "SHA256:bbb"));
    EXPECT_EQ(hosts.Check("h.example", 22, "ssh-ed25519", "SHA256:aaa"), TKnownHosts::Changed);
    EXPECT_EQ(hosts.Check("h.example", 22, "ssh-ed25519", "SHA256:bbb"), TKnownHosts::Known);

    const QFileInfo file(hosts.FileName());
    // Only the read and write bits of group and others are checked, and none may be set.
    EXPECT_EQ(file.permissions() &
                  (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    // Another object on the same file sees the choices.
    TKnownHosts other(hosts.FileName());
    EXPECT_EQ(other.Check("h.example", 22, "ssh-ed25519", "SHA256:bbb"), TKnownHosts::Known);
    // The SHA-256 digest of "abc" in base64, without the closing "=" padding.
    EXPECT_EQ(Sha256Fingerprint("abc"),
              QStringLiteral("SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0"));
}

// The site form checks a protected key as soon as it is chosen: a wrong
// stored phrase is dropped, then the prompt repeats until the right one.
TEST_F(SshKeysTest, TheSiteFormAsksForAChosenKeysPhrase)
{
    QStringList typed{QStringLiteral("first guess"), QStringLiteral("right phrase")};
    int prompts = 0;
    SetKeyPassPhrasePrompt([&](QString &Phrase) {
        ++prompts;
        Phrase = typed.value(prompts - 1);
        return true;
    });
    QStringList messages;
    foundation::ScopedPromptHandlers handlers(
        [&](const QString &Text, foundation::MessageKind, const QString &) { messages << Text; });

    TfrmConnect form;
    form.cbxServerType->setCurrentIndex(fstSFTP);
    // Set before the key file, because the setText below runs the whole check, prompts included,
    // before it returns.
    form.KeyPassPhrase = QStringLiteral("stale");
    form.edKeyFile->setText(path("ed"));
    EXPECT_EQ(form.KeyPassPhrase, QStringLiteral("right phrase"));
    EXPECT_EQ(prompts, 2);
    EXPECT_EQ(messages, QStringList{QStringLiteral("Invalid passphrase")});

    // Filling the form from a stored site checks nothing; an open key asks
    // nothing and an empty phrase typed at the prompt ends the asking.
    TFtpSiteFormValues stored;
    stored.ServerType = fstSFTP;
    stored.KeyFile = path("pem");
    form.SetValues(stored);
    form.edKeyFile->setText(path("open"));
    // Still 2 from the first part, which covers both SetValues with a protected key and the choice
    // of the open one.
    EXPECT_EQ(prompts, 2);
    // The prompt lambda holds typed and prompts by reference, so it sees the new list and starts
    // again at its first entry.
    typed = {QString()};
    prompts = 0;
    form.edKeyFile->setText(path("pem"));
    EXPECT_EQ(prompts, 1);
    EXPECT_EQ(form.KeyPassPhrase, QString());
}
