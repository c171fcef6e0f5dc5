// The reason the program gives a session manager for holding up a log-out,
// against a private bus daemon with a stand-in for the GNOME session manager.

#include "platform/SessionEndBlock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class FakeSessionManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    struct Hold {
        QString App, Reason;
        quint32 Window = 0, Flags = 0, Cookie = 0;
    };
    QList<Hold> Holds;     // every Inhibit received
    QList<quint32> Released; // every Uninhibit received

public slots:
    quint32 Inhibit(const QString &App, quint32 Window, const QString &Reason, quint32 Flags)
    {
        Holds.append({App, Reason, Window, Flags, quint32(100 + Holds.size())});
        return Holds.constLast().Cookie;
    }
    void Uninhibit(quint32 Cookie) { Released.append(Cookie); }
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
        ASSERT_TRUE(daemon.waitForReadyRead(5000));
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        ASSERT_FALSE(address.isEmpty());
    }
    void TearDown() override
    {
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
        QDeadlineTimer deadline(5000);
        while (!Done() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(5);
        }
    }

    QProcess daemon;
    QString address;
};

TEST_F(SessionEndBlockTest, TheSessionManagerHoldsTheReasonUntilItIsTakenBack)
{
    QDBusConnection managerBus = connect(QStringLiteral("manager"));
    ASSERT_TRUE(managerBus.isConnected());
    FakeSessionManager manager;
    ASSERT_TRUE(managerBus.registerObject(QStringLiteral("/org/gnome/SessionManager"), &manager,
                                          QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(managerBus.registerService(QStringLiteral("org.gnome.SessionManager")));

    platform::TSessionEndBlock block(connect(QStringLiteral("program")));
    EXPECT_FALSE(block.SetReason(QString(), 0)) << "no reason, nothing held";
    EXPECT_TRUE(manager.Holds.isEmpty());

    ASSERT_TRUE(block.SetReason(QStringLiteral("Waiting for you to save changes..."), 0x2a00007));
    ASSERT_EQ(manager.Holds.size(), 1);
    EXPECT_EQ(manager.Holds[0].Reason, "Waiting for you to save changes...");
    EXPECT_EQ(manager.Holds[0].Window, 0x2a00007u);
    EXPECT_EQ(manager.Holds[0].Flags, 1u) << "the hold is on logging out";
    EXPECT_FALSE(manager.Holds[0].App.isEmpty());

    // The same reason again is no new hold; a new reason replaces the old one.
    EXPECT_TRUE(block.SetReason(QStringLiteral("Waiting for you to save changes..."), 0x2a00007));
    EXPECT_EQ(manager.Holds.size(), 1);
    ASSERT_TRUE(block.SetReason(QStringLiteral("Waiting for you to save 2 unsaved files..."), 0));
    ASSERT_EQ(manager.Holds.size(), 2);
    settle([&] { return !manager.Released.isEmpty(); });
    EXPECT_EQ(manager.Released, QList<quint32>({manager.Holds[0].Cookie}));

    // Taken back: the session may end.
    EXPECT_FALSE(block.SetReason(QString(), 0));
    EXPECT_FALSE(block.Held());
    settle([&] { return manager.Released.size() == 2; });
    EXPECT_EQ(manager.Released,
              QList<quint32>({manager.Holds[0].Cookie, manager.Holds[1].Cookie}));
}

TEST_F(SessionEndBlockTest, WithoutASessionManagerNothingIsHeldAndNothingWaits)
{
    platform::TSessionEndBlock block(connect(QStringLiteral("program")));
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(block.SetReason(QStringLiteral("Closing..."), 0));
    EXPECT_FALSE(block.Held());
    EXPECT_EQ(block.Reason(), "Closing...");
    EXPECT_LT(clock.elapsed(), 5000) << "the close must not wait for a missing manager";
}

} // namespace

#include "test_SessionEndBlock.moc"
