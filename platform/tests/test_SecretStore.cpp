/*
 * Drives the secret store against a file in a temporary settings folder and against a real keyring
 * on a private session bus. Environment variables steer where the store looks, so guards save them
 * before a fixture changes them and put them back afterwards. The store also keeps state for the
 * whole process (session secrets, the user's answer, the question callbacks), and the file fixture
 * resets it around its tests. In these tests resetSession() stands for the start of a new program
 * run: what a lookup still finds afterwards came from disk.
 */
#include "platform/AppPaths.h"
#include "platform/SecretStore.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#ifdef CORVANE_HAVE_LIBSECRET
// After Qt's headers: glib's name members "signals", a word Qt defines.
#undef signals
#include <gio/gio.h>
#endif

using platform::SecretStore;

namespace {

// Puts one environment variable back when it goes out of scope. As a fixture member it is built
// before SetUp runs, so it records the value from before the test's own changes.
class SecretEnvGuard {
public:
    explicit SecretEnvGuard(const char *name) : m_name(name)
    {
        // qgetenv gives an empty array both for an unset and for an empty variable; this flag
        // tells the two apart, so an unset variable is unset again rather than left empty.
        m_had = qEnvironmentVariableIsSet(name);
        m_old = qgetenv(name);
    }
    ~SecretEnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // The pointer is kept, not the text, so the name must outlive the guard; the string literals
    // used here do.
    const char *m_name;
    bool m_had = false;
    QByteArray m_old;
};

// Gives each test its own settings folder and a store without memory of earlier tests.
class SecretStoreFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.path()));
        // Session secrets and the remembered answer are shared by the process; without the reset a
        // test could find what an earlier one stored.
        SecretStore::resetSession();
    }
    void TearDown() override
    {
        // The callbacks set by the tests capture their local variables by reference, so they must
        // be dropped once the test body is over, also when an ASSERT left it early.
        SecretStore::setQuestions({});
        SecretStore::resetSession();
    }
    // Declared before the guard and so destroyed after it: the variable points elsewhere again
    // before the folder is deleted.
    QTemporaryDir dir;
    SecretEnvGuard config{"XDG_CONFIG_HOME"};
};

TEST_F(SecretStoreFileTest, StoresLooksUpAndRemoves)
{
    SecretStore store(SecretStore::Backend::File);
    EXPECT_FALSE(store.lookup("account/token").has_value());
    // The secret mixes "=", a space, a line break, a two-byte UTF-8 letter, ";" and brackets,
    // which would upset a plain key=value or section format.
    const QString secret = QString::fromUtf8("p=ss word\n\xC3\xA9;[x]");
    ASSERT_TRUE(store.store("account/token", secret));
    ASSERT_TRUE(store.store("ftp/site one", "other"));
    // A second object reads the value back, so it cannot be held in the first object alone.
    EXPECT_EQ(SecretStore(SecretStore::Backend::File).lookup("account/token"), secret);

    const QString path = SecretStore::secretFilePath();
    EXPECT_EQ(path, dir.path() + "/Vendrel/secrets.dat");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file-type bits of st_mode; what is left must be read and write for the
    // owner and nothing else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(testing_support::readFile(path).contains("p=ss word"));

    EXPECT_TRUE(store.remove("account/token"));
    EXPECT_FALSE(store.lookup("account/token").has_value());
    EXPECT_EQ(store.lookup("ftp/site one"), QString("other"));
    // Removing a key that was not stored counts as success, so callers need not look it up first.
    EXPECT_TRUE(store.remove("never/stored"));
}

// Without a keyring the user is asked once a run where passwords go: the
// private file (told which, and that it is not encrypted) or this session.
TEST_F(SecretStoreFileTest, WithoutAKeyringTheUserChoosesTheFileOrTheSessionOnce)
{
    for (const bool keepInFile : {true, false}) {
        SCOPED_TRACE(keepInFile);
        // The answer is remembered for the run, so without a reset the second pass would not be
        // asked again.
        SecretStore::resetSession();
        // The first pass leaves a file behind, which would make the existence check of the second
        // pass fail.
        QFile::remove(SecretStore::secretFilePath());
        QStringList asked;
        // The first callback chooses between file (true) and session (false); the second, which
        // reports failed writes, stays empty here.
        SecretStore::setQuestions({[&](const QString &Path) {
                                       asked << Path;
                                       return keepInFile;
                                   },
                                   {}});
        SecretStore store(SecretStore::Backend::File);
        ASSERT_TRUE(store.store("ftp/site/a/password", "one"));
        ASSERT_TRUE(store.store("ftp/site/b/password", "two"));
        // Two secrets were stored but one path was recorded, so the second store reused the first
        // answer.
        EXPECT_EQ(asked, QStringList{SecretStore::secretFilePath()});
        EXPECT_EQ(SecretStore(SecretStore::Backend::File).lookup("ftp/site/a/password"),
                  QString("one"));
        EXPECT_EQ(QFileInfo::exists(SecretStore::secretFilePath()), keepInFile);
        // The next run knows only what went to the file.
        SecretStore::resetSession();
        // Clears the callback while the variables it refers to still exist; they end with this
        // pass of the loop.
        SecretStore::setQuestions({});
        EXPECT_EQ(SecretStore(SecretStore::Backend::File).lookup("ftp/site/b/password").has_value(),
                  keepInFile);
    }
    // Removing a session secret forgets it.
    SecretStore::setQuestions({[](const QString &) { return false; }, {}});
    // The last pass ended with a reset, so this store asks anew, gets "no" and keeps the value in
    // the session.
    SecretStore store(SecretStore::Backend::File);
    ASSERT_TRUE(store.store("k", "v"));
    EXPECT_TRUE(store.remove("k"));
    EXPECT_FALSE(store.lookup("k").has_value());
}

TEST_F(SecretStoreFileTest, AFailedWriteIsToldToTheUser)
{
    QStringList told;
    // With the first callback empty the store goes to the file without asking, as in the first
    // test.
    SecretStore::setQuestions({{}, [&](const QString &Why) { told << Why; }});
    // The settings folder cannot be made: a file stands where it would go.
    QFile::remove(dir.path() + "/Vendrel");
    // A plain file under the folder's name makes creating the folder fail whatever rights the test
    // runs with, root included.
    testing_support::writeFile(dir.path() + "/Vendrel", "not a folder");
    EXPECT_FALSE(SecretStore(SecretStore::Backend::File).store("ftp/site/a/password", "pw"));
    ASSERT_EQ(told.size(), 1);
    // The message must name the file, so the user can tell which path could not be written.
    EXPECT_TRUE(told[0].contains(SecretStore::secretFilePath())) << told[0].toStdString();
    EXPECT_FALSE(told[0].contains("pw\"")) << "the secret itself is never shown";
    // What the user typed still serves this run.
    EXPECT_EQ(SecretStore(SecretStore::Backend::File).lookup("ftp/site/a/password"), QString("pw"));
}

TEST_F(SecretStoreFileTest, WidenedFileIsMadePrivateAgain)
{
    SecretStore store(SecretStore::Backend::File);
    ASSERT_TRUE(store.store("k", "v"));
    const QByteArray path = QFile::encodeName(SecretStore::secretFilePath());
    ::chmod(path.constData(), 0644);
    // The mode is widened after the store object was made, so it is this lookup that has to narrow
    // it; reading alone is enough, no new write is needed.
    EXPECT_EQ(store.lookup("k"), QString("v"));
    struct stat st {};
    ::stat(path.constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(SecretStoreFileTest, WithoutASessionBusTheFileIsUsed)
{
    // Both variables are guarded because a client without a bus address falls back to a socket
    // named "bus" in the runtime folder.
    SecretEnvGuard bus("DBUS_SESSION_BUS_ADDRESS");
    SecretEnvGuard runtime("XDG_RUNTIME_DIR");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    // The temporary folder holds no such socket, which closes the fallback too.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    EXPECT_FALSE(SecretStore::secretServiceAvailable());
    // Built without an argument, the store picks the backend itself.
    EXPECT_EQ(SecretStore().backend(), SecretStore::Backend::File);
}

#ifdef CORVANE_HAVE_LIBSECRET
// A private session bus with an unlocked keyring, so the test never touches
// the user's own keyring.
class SecretServiceTest : public ::testing::Test {
protected:
    // Starts the bus, then the keyring on it, then waits for the keyring to answer. A missing tool
    // or a failed start skips the test; GoogleTest still calls TearDown then, so whatever did
    // start is stopped.
    void SetUp() override
    {
        const QString dbus = QStandardPaths::findExecutable("dbus-daemon");
        const QString keyring = QStandardPaths::findExecutable("gnome-keyring-daemon");
        if (dbus.isEmpty() || keyring.isEmpty())
            GTEST_SKIP() << "dbus-daemon or gnome-keyring-daemon is not installed";
        QDir(dir.path()).mkpath("run");
        QDir(dir.path()).mkpath("data");
        ::chmod(QFile::encodeName(dir.filePath("run")).constData(), 0700);

        // No service activation on this bus: a keyring started on demand would
        // not be ours (and would open the user's real keyring).
        const QString config = testing_support::writeFile(
            dir.filePath("bus.conf"),
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>\n"
            "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        // Staying in the foreground keeps the daemon a child that TearDown can kill; its address
        // comes on standard output, which the lines below wait for and read.
        busProcess.start(dbus, {"--config-file=" + config, "--nofork", "--print-address=1"});
        if (!busProcess.waitForStarted(5000) || !busProcess.waitForReadyRead(5000))
            GTEST_SKIP() << "could not start a session bus";
        const QByteArray address = busProcess.readLine().trimmed();
        if (address.isEmpty())
            GTEST_SKIP() << "the session bus gave no address";
        // Set in this process before the store first looks for a keyring, or it would reach the
        // user's own bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLocal8Bit(address));
        // Own runtime and data folders keep the keyring's sockets and files inside the temporary
        // directory.
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        keyringProcess.setProcessEnvironment(env);
        keyringProcess.start(keyring, {"--unlock", "--components=secrets", "--foreground"});
        if (!keyringProcess.waitForStarted(5000))
            GTEST_SKIP() << "could not start gnome-keyring-daemon";
        keyringProcess.write("corvane-test-password");
        keyringProcess.waitForBytesWritten(5000);
        // The password is written without a line break; the closed channel is what tells the
        // daemon that it is complete.
        keyringProcess.closeWriteChannel();

        // The daemon needs time to claim its name on the bus, so it is asked about every 100 ms
        // for up to 10 seconds.
        QDeadlineTimer deadline(10000);
        while (!SecretStore::secretServiceAvailable() && !deadline.hasExpired()) {
            QCoreApplication::processEvents();
            QThread::msleep(100);
        }
        if (!SecretStore::secretServiceAvailable())
            GTEST_SKIP() << "the keyring did not offer an unlocked default collection: "
                         << keyringProcess.readAllStandardError().toStdString()
                         << keyringProcess.readAllStandardOutput().toStdString();
#ifdef CORVANE_HAVE_LIBSECRET
        // The test ends this bus itself: GLib would otherwise answer the closed
        // connection by raising SIGTERM in whatever test next runs the event loop.
        if (GDBusConnection *c = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr)) {
            g_dbus_connection_set_exit_on_close(c, FALSE);
            g_object_unref(c);
        }
#endif
    }
    void TearDown() override
    {
        // The keyring is a client of the bus, so it is stopped first. Processes that did not start
        // are passed over.
        for (QProcess *p : {&keyringProcess, &busProcess}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Declared first and so destroyed last, after the processes that have files open in it.
    QTemporaryDir dir;
    SecretEnvGuard bus{"DBUS_SESSION_BUS_ADDRESS"};
    SecretEnvGuard config{"XDG_CONFIG_HOME"};
    QProcess busProcess;
    QProcess keyringProcess;
};

TEST_F(SecretServiceTest, KeepsSecretsInTheKeyringNotInAFile)
{
    // A secret left in the file by an earlier run without a keyring.
    ASSERT_TRUE(SecretStore(SecretStore::Backend::File).store("ai/key", "stale"));

    // No backend is named: with the private keyring answering, the store must choose it by itself.
    SecretStore store;
    ASSERT_EQ(store.backend(), SecretStore::Backend::SecretService);
    EXPECT_EQ(store.lookup("ai/key"), QString("stale")) << "the file copy is still found";
    ASSERT_TRUE(store.store("ai/key", "fresh"));
    ASSERT_TRUE(store.store("account/token", QString::fromUtf8("t\xC3\xB6ken")));
    EXPECT_EQ(store.lookup("ai/key"), QString("fresh"));
    EXPECT_EQ(store.lookup("account/token"), QString::fromUtf8("t\xC3\xB6ken"));
    // The file backend is asked directly, since the default store would answer from the keyring
    // and hide a leftover copy.
    EXPECT_FALSE(SecretStore(SecretStore::Backend::File).lookup("ai/key").has_value())
        << "storing in the keyring drops the file copy";

    EXPECT_TRUE(store.remove("account/token"));
    EXPECT_FALSE(store.lookup("account/token").has_value());
}
#endif

} // namespace
