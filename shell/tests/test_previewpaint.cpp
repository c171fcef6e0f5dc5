// The program itself on a virtual X display, watched from outside as a user
// sees it: keys typed beside the live preview change only what they change.
// A browser view that is a widget of the main window makes Qt compose the
// whole window as one surface, from the moment it exists to the window's end,
// so every key repaints all of it. Counted, not timed: the X server reports
// each changed rectangle of the window.

#include "ShellFixture.h"

#include "bench/XLatency.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

namespace {

class PreviewPaint : public ShellFixture {
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        foundation::TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(foundation::kOptionsKey) + "General", true));
        reg.WriteBool("ShowWelcome", false);
        reg.Flush();
    }
    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(5000);
        }
        ShellFixture::TearDown();
    }

    // A page of 500 lines: a header with a picture, then sections of text.
    QString page()
    {
        QByteArray html = "<!DOCTYPE html>\n<html>\n<head>\n<title>Page</title>\n"
                          "<style>.card { margin: 4px; }</style>\n</head>\n<body>\n"
                          "<header><img src=\"logo.svg\" alt=\"logo\"><h1>Header</h1></header>\n";
        for (int i = 0; html.count('\n') < 490; ++i)
            html += "<section class=\"card\">\n  <h2>Section " + QByteArray::number(i) +
                    "</h2>\n  <p>Lorem ipsum dolor sit amet, consectetur adipiscing elit.</p>\n"
                    "</section>\n";
        html += "</body>\n</html>\n";
        writeFile("site/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" "
                                   "height=\"60\"><rect width=\"200\" height=\"60\" "
                                   "fill=\"#36c\"/></svg>");
        return writeFile("site/page.html", html);
    }

    // Starts the program with File on the display; its main window, 0 when none came.
    xlatency::WindowId start(xlatency::TDisplay &Display, const QString &File)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *v :
             {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            env.insert(v, qEnvironmentVariable(v));
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("WAYLAND_DISPLAY");
        env.insert("DISPLAY", Display.Name);
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.setStandardOutputFile(QProcess::nullDevice());
        program.start(QCoreApplication::applicationDirPath() + "/corvane", {File});
        if (!program.waitForStarted(30000))
            return 0;
        QElapsedTimer clock;
        clock.start();
        xlatency::WindowId w = 0;
        while (!(w = Display.WindowOf(program.processId())) && clock.elapsed() < 60000)
            QThread::msleep(20);
        return w;
    }

    // Types Count letters, each given time to be painted; what the window
    // showed of them is in the watch's counts.
    static void type(xlatency::TDisplay &Display, xlatency::TDamageWatch &Watch, int Count)
    {
        for (int i = 0; i < Count; ++i) {
            Display.SendKey("x");
            Watch.Wait(2000);
            Watch.Settle(100, 1000);
        }
    }

    // Ctrl+Page Down Steps times: the next view of the document each time. A window
    // turned to composing is made again, and without a window manager to give it the
    // keyboard the keys would go nowhere: the window shown now gets it. That window.
    xlatency::WindowId nextView(xlatency::TDisplay &Display, int Steps)
    {
        xlatency::WindowId w = Display.WindowOf(program.processId());
        for (int i = 0; i < Steps; ++i) {
            Display.SendKey("Next", true);
            xlatency::TDamageWatch(Display, w).Settle(500, 5000);
            w = Display.Refocus(program.processId());
        }
        // The page loads and the editor takes the keys back.
        xlatency::TDamageWatch(Display, w).Settle(1500, 20000);
        return Display.Refocus(program.processId());
    }

    QProcess program;
};

TEST_F(PreviewPaint, KeysBesideThePreviewRepaintOnlyWhatTheyChange)
{
    xlatency::TDisplay display;
    QString error;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();
    xlatency::WindowId window = start(display, page());
    ASSERT_NE(window, 0ul) << "the program showed no window";
    display.Focus(window);
    {
        xlatency::TDamageWatch settle(display, window);
        settle.Settle(1500, 30000);
    }
    constexpr int keys = 12;
    struct View {
        const char *Name;
        int Steps; // Ctrl+Page Down from the view before
    };
    // Code Editor, H-Split Preview (past Preview), then V-Split Preview and
    // Code Editor again: the window showed a preview once.
    for (const View &v : {View{"Code Editor", 0}, View{"H-Split Preview", 2},
                          View{"Code Editor after a preview", 2}}) {
        SCOPED_TRACE(v.Name);
        window = nextView(display, v.Steps);
        ASSERT_NE(window, 0ul);
        xlatency::TDamageWatch watch(display, window);
        // A click in the code (a few lines down, whatever the view), then to the end of
        // the page: a key before its doctype retypes the whole document.
        display.Click(window, 300, 170);
        watch.Settle(300, 5000);
        display.SendKey("End", true);
        watch.Settle(300, 5000);
        const int before = watch.Changes(), wholeBefore = watch.WholeWindowChanges();
        type(display, watch, keys);
        // The keys arrived and were painted ...
        EXPECT_GE(watch.Changes() - before, keys);
        // ... each as the lines, caret and status it changed, never the whole window.
        EXPECT_EQ(watch.WholeWindowChanges() - wholeBefore, 0);
    }
}

// The preview's browser host is a top-level widget placed inside the main window: an end asked
// for from outside must not wait for it to close as well.
TEST_F(PreviewPaint, TerminationEndsAProgramThatShowedAPreview)
{
    xlatency::TDisplay display;
    QString error;
    ASSERT_TRUE(display.Start(error)) << error.toStdString();
    xlatency::WindowId window = start(display, page());
    ASSERT_NE(window, 0ul) << "the program showed no window";
    display.Focus(window);
    {
        xlatency::TDamageWatch settle(display, window);
        settle.Settle(1500, 30000);
    }
    ASSERT_NE(nextView(display, 2), 0ul); // H-Split Preview
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000)) << "the program went on after SIGTERM";
}

} // namespace
