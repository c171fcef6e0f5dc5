// Where the main window comes back, in the program itself on a virtual X
// display with a window manager, watched from outside as the user sees it: a
// window left maximised is maximised again after the program was killed, and a
// stored place the title bar cannot be reached at comes back onto the screen.

#include "ShellFixture.h"

#include "bench/XLatency.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace {

class WindowPlacement : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        store([](foundation::TRegistryAPI &Reg) { Reg.WriteBool("ShowWelcome", false); });
        QString error;
        ASSERT_TRUE(display.Start(error)) << error.toStdString();
        ASSERT_TRUE(display.StartWindowManager(error)) << error.toStdString();
    }
    void TearDown() override
    {
        end();
        ShellFixture::TearDown();
    }
    // Writes into the program's General settings.
    static void store(const std::function<void(foundation::TRegistryAPI &)> &Write)
    {
        foundation::TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(foundation::kOptionsKey) + "General", true));
        Write(reg);
        reg.Flush();
    }
    // Starts the program; its main window once the window manager shows it, 0 when none came.
    xlatency::WindowId start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(v, qEnvironmentVariable(v));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", display.Name);
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QCoreApplication::applicationDirPath() + "/corvane", {});
        if (!program.waitForStarted(30000))
            return 0;
        xlatency::WindowId w = 0;
        waitFor([&] { return (w = display.ClientOf(program.processId())) != 0; }, 60000);
        // The program's steps after the first showing have run once it answers.
        if (w)
            QThread::msleep(1500);
        return w;
    }
    // Ends the program at once, as a crash or a kill does: nothing of its close runs.
    void end()
    {
        if (program.state() == QProcess::NotRunning)
            return;
        program.kill();
        program.waitForFinished(10000);
    }
    static bool waitFor(const std::function<bool()> &Condition, int Ms = 10000)
    {
        QElapsedTimer clock;
        clock.start();
        while (!Condition()) {
            if (clock.elapsed() > Ms)
                return false;
            QThread::msleep(20);
        }
        return true;
    }
    xlatency::TDisplay display;
    QProcess program;
};

// The user maximises the window, and the program is killed: the next start
// shows it maximised, and taken out of that state it goes back to the place
// it had before, not to the size of the whole screen.
TEST_F(WindowPlacement, AWindowLeftMaximisedComesBackMaximisedAfterAKill)
{
    store([](foundation::TRegistryAPI &Reg) {
        Reg.WriteInteger("Left", 100);
        Reg.WriteInteger("Top", 120);
        Reg.WriteInteger("Width", 800);
        Reg.WriteInteger("Height", 560);
        Reg.WriteBool("Maximized", false);
    });
    xlatency::WindowId w = start();
    ASSERT_NE(w, 0u) << "the program showed no window";
    ASSERT_FALSE(display.IsMaximized(w));
    display.SetMaximized(w, true);
    ASSERT_TRUE(waitFor([&] { return display.IsMaximized(w); }));
    // The user goes on working for a while (the place is stored a second after
    // it settles; a busy machine may take longer to get there).
    QThread::msleep(4000);
    end();

    w = start();
    ASSERT_NE(w, 0u) << "the program showed no window after the kill";
    EXPECT_TRUE(waitFor([&] { return display.IsMaximized(w); }, 10000))
        << "the window came back unmaximised";
    display.SetMaximized(w, false);
    ASSERT_TRUE(waitFor([&] { return !display.IsMaximized(w); }));
    QThread::msleep(500);
    const QRect outer = display.OuterRect(w);
    EXPECT_LT(outer.width(), 1000) << "back to the whole screen's size";
    EXPECT_LT(outer.height(), 800);
}

// A place stored with the title bar above the screen (a crash, another screen
// arrangement) and too large for this screen: the window comes back on the
// screen with its title bar to take hold of.
TEST_F(WindowPlacement, APlaceAboveTheScreenComesBackWithItsTitleBarOnIt)
{
    store([](foundation::TRegistryAPI &Reg) {
        Reg.WriteInteger("Left", 40);
        Reg.WriteInteger("Top", -90);
        Reg.WriteInteger("Width", 1500);
        Reg.WriteInteger("Height", 1100);
        Reg.WriteBool("Maximized", false);
    });
    const xlatency::WindowId w = start();
    ASSERT_NE(w, 0u) << "the program showed no window";
    const QRect outer = display.OuterRect(w);
    EXPECT_GE(outer.top(), 0) << outer.top();
    EXPECT_GE(outer.left(), -outer.width() + 120);
    EXPECT_LE(outer.bottom(), 900 + 10) << "larger than the screen";
    EXPECT_LE(outer.width(), 1280 + 10);
}

} // namespace
