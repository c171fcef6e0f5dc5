// The reason the program gives a session manager for holding up a log-out,
// against a private bus daemon with a stand-in for the GNOME session manager.

#include "platform/SessionEndBlock.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// Answers from a thread of its own: the program's calls wait for the answer.
class FakeSessionManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    // One recorded call of Inhibit, with the cookie that was answered.
    struct Hold {
        QString App, Reason;
        quint32 Window = 0, Flags = 0, Cookie = 0;
    };
    // Returns a copy taken under the lock, because the test thread reads while the slots append
    // from the worker thread.
    QList<Hold> holds() const
    {
        QMutexLocker lock(&FMutex);
        return FHolds;
    }
    QList<quint32> released() const
    {
        QMutexLocker lock(&FMutex);
        return FReleased;
    }

public slots:
    quint32 Inhibit(const QString &App, quint32 Window, const QString &Reason, quint32 Flags)
    {
        QMutexLocker lock(&FMutex);
        // Cookies count up from 100: the first hold gets 100, the second 101. They differ and are
        // not zero, so a release can be matched to its hold.
        FHolds.append({App, Reason, Window, Flags, quint32(100 + FHolds.size())});
        return FHolds.constLast().Cookie;
    }
    void Uninhibit(quint32 Cookie)
    {
        QMutexLocker lock(&FMutex);
        FReleased.append(Cookie);
    }

private:
    mutable QMutex FMutex;
    QList<Hold> FHolds;
    QList<quint32> FReleased;
};

class SessionEndBlockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        daemon.setProgram(QStringLiteral("dbus-daemon"));
        daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                             QStringLiteral("--print-address")});
        daemon.start();
        if (!daemon.waitForStarted(5000))
            GTEST_SKIP() << "dbus-daemon is not installed";
        // The daemon prints its address once it listens, so waiting for output also waits until it
        // can be connected to.
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
        // Qt keeps connections by name and hands out an existing one again, so without this the
        // next test would get a connection to the dead bus.
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        QDBusConnection::disconnectFromBus(QStringLiteral("manager"));
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    QDBusConnection connect(const QString &Name)
    {
        return QDBusConnection::connectToBus(address, Name);
    }
    // Calls not waited for (a release) arrive at the stand-in a moment later.
    static void settle(const std::function<bool()> &Done)
    {
        // Returns as soon as the condition holds, or after five seconds, when the EXPECT that
        // follows reports what is missing.
        testing_support::waitUntil(Done, 5000);
    }

    QProcess daemon;
    QString address;
};

TEST_F(SessionEndBlockTest, TheSessionManagerHoldsTheReasonUntilItIsTakenBack)
{
    QThread thread;
    FakeSessionManager manager;
    // Moved before it is registered, so that calls from the bus run in the worker thread from the
    // start. In the test thread they would wait for the same thread that waits for their answer.
    manager.moveToThread(&thread);
    thread.start();
    // Declared after the thread and the manager, so it stops the thread before either is
    // destroyed, also when an ASSERT returns early.
    const auto stop = qScopeGuard([&] {
        thread.quit();
        thread.wait();
    });
    QDBusConnection managerBus = connect(QStringLiteral("manager"));
    ASSERT_TRUE(managerBus.isConnected());
    ASSERT_TRUE(managerBus.registerObject(QStringLiteral("/org/gnome/SessionManager"), &manager,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(managerBus.registerService(QStringLiteral("org.gnome.SessionManager")));

    // Built after the service name is taken, so its first call finds a manager.
    platform::TSessionEndBlock block(connect(QStringLiteral("program")));
    EXPECT_FALSE(block.SetReason(QString(), 0)) << "no reason, nothing held";
    EXPECT_TRUE(manager.holds().isEmpty());

    ASSERT_TRUE(block.SetReason(QStringLiteral("Waiting for you to save changes..."), 0x2a00007));
    // SetReason waits for the cookie, so the hold is already recorded and can be read without
    // settling.
    QList<FakeSessionManager::Hold> holds = manager.holds();
    ASSERT_EQ(holds.size(), 1);
    EXPECT_EQ(holds[0].Reason, "Waiting for you to save changes...");
    EXPECT_EQ(holds[0].Window, 0x2a00007u);
    EXPECT_EQ(holds[0].Flags, 1u) << "the hold is on logging out";
    EXPECT_FALSE(holds[0].App.isEmpty());

    // The same reason again is no new hold; a new reason replaces the old one.
    EXPECT_TRUE(block.SetReason(QStringLiteral("Waiting for you to save changes..."), 0x2a00007));
    EXPECT_EQ(manager.holds().size(), 1);
    ASSERT_TRUE(block.SetReason(QStringLiteral("Waiting for you to save 2 unsaved files..."), 0));
    holds = manager.holds();
    // The new hold is taken as a second entry; the release of the first is not waited for and is
    // checked after settling.
    ASSERT_EQ(holds.size(), 2);
    settle([&] { return !manager.released().isEmpty(); });
    // With the cookies above this is {100}: the old hold goes while 101 stays in force.
    EXPECT_EQ(manager.released(), QList<quint32>({holds[0].Cookie}));

    // Taken back: the session may end.
    EXPECT_FALSE(block.SetReason(QString(), 0));
    EXPECT_FALSE(block.Held());
    settle([&] { return manager.released().size() == 2; });
    EXPECT_EQ(manager.released(), QList<quint32>({holds[0].Cookie, holds[1].Cookie}));
}

// Nobody owns the session manager's name on this bus, so the request fails. The reason is still
// remembered although nothing is held.
TEST_F(SessionEndBlockTest, WithoutASessionManagerNothingIsHeldAndNothingWaits)
{
    platform::TSessionEndBlock block(connect(QStringLiteral("program")));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(block.SetReason(QStringLiteral("Closing..."), 0));
    EXPECT_FALSE(block.Held());
    EXPECT_EQ(block.Reason(), "Closing...");
    // A D-Bus call left unanswered runs for about 25 seconds by default, so five seconds tell a
    // quick refusal from a wait.
    EXPECT_LT(clock.elapsed(), 5000) << "the close must not wait for a missing manager";
}

} // namespace

#include "test_SessionEndBlock.moc"
