// The program itself on a virtual X display, watched from outside as a user
// sees it: keys typed beside the live preview change only what they change.
// A browser view that is a widget of the main window makes Qt compose the
// whole window as one surface, from the moment it exists to the window's end,
// so every key repaints all of it. Counted, not timed: the X server reports
// each changed rectangle of the window.

#include "ShellFixture.h"

#include "bench/XLatency.h"
#include "foundation/datafiles.h"
#include "shell/actions/dmActions.h"
#include "shell/commands/frmShortcuts.h"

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
    xlatency::WindowId start(xlatency::TDisplay &Display, const QString &File,
                             const QString &Home = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!Home.isEmpty())
            env.insert("HOME", Home);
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

    // Starts the display and the program on it with File, and gives the main window the
    // keyboard; 0, with the failure said, when either did not come.
    xlatency::WindowId shown(xlatency::TDisplay &Display, const QString &File,
                             const QString &Home = QString())
    {
        QString error;
        if (!Display.Start(error)) {
            ADD_FAILURE() << error.toStdString();
            return 0;
        }
        const xlatency::WindowId w = start(Display, File, Home);
        if (!w) {
            ADD_FAILURE() << "the program showed no window";
            return 0;
        }
        Display.Focus(w);
        return w;
    }

    // Types Count letters, each given time to be painted; what the window
    // showed of them is in the watch's counts.
    static void type(xlatency::TDisplay &Display, xlatency::TDamageWatch &Watch, int Count)
    {
        for (int i = 0; i < Count; ++i) {
            Display.SendKey("x");
            Watch.WaitAnswered(15000); // the program has taken the key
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

    // Clicks in the code (a few lines down, whatever the view), goes to the end of
    // the page (a key before its doctype retypes the whole document) and types
    // there: the keys arrive and each is painted as the lines, caret and status it
    // changed, never as the whole window.
    static void expectKeysPaintWhatTheyChange(xlatency::TDisplay &Display,
                                              xlatency::WindowId Window)
    {
        constexpr int keys = 12;
        xlatency::TDamageWatch watch(Display, Window);
        Display.Click(Window, 300, 170);
        watch.WaitAnswered(15000);
        watch.Settle(300, 5000);
        Display.SendKey("End", true);
        watch.WaitAnswered(15000);
        watch.Settle(300, 5000);
        const int before = watch.Changes(), wholeBefore = watch.WholeWindowChanges();
        type(Display, watch, keys);
        EXPECT_GE(watch.Changes() - before, keys);
        EXPECT_EQ(watch.WholeWindowChanges() - wholeBefore, 0);
    }

    QProcess program;
};

TEST_F(PreviewPaint, KeysBesideThePreviewRepaintOnlyWhatTheyChange)
{
    xlatency::TDisplay display;
    xlatency::WindowId window = shown(display, page());
    ASSERT_NE(window, 0ul);
    {
        xlatency::TDamageWatch settle(display, window);
        settle.Settle(1500, 30000);
    }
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
        expectKeysPaintWhatTheyChange(display, window);
    }
}

// The AI chat and a terminal are browser pages too. Shown beside the code, keys
// typed there still repaint only what they change; keys typed while the terminal
// has the keyboard reach its page, and a click in the code takes them back.
TEST_F(PreviewPaint, KeysBesideChatAndTerminalRepaintOnlyWhatTheyChange)
{
    // The two panels on keys of their own (the file names every command's keys).
    {
        foundation::ForceFolders(foundation::SettingsFolder());
        foundation::TMemDataFile keys(shell::KeyboardShortcutsFile());
        for (const shell::TActionDef &d : shell::ActionIndex())
            if (*d.ShortCut)
                keys.WriteString("Shortcuts", d.Name, d.ShortCut);
        keys.WriteString("Shortcuts", "ActAIChat", "Shift+Ctrl+F11");
        keys.WriteString("Shortcuts", "ActAIClaudeCode", "Shift+Ctrl+F12");
        keys.UpdateFile();
        foundation::TRegistryAPI reg(false);
        ASSERT_TRUE(reg.OpenKey(QString::fromLatin1(foundation::kOptionsKey) + "Settings", true));
        reg.WriteString("AIServiceURL", "http://127.0.0.1:9/");
        reg.Flush();
    }
    // The agent the terminal runs: writes each line it reads.
    const QString typed = dir.filePath("typed.txt");
    const QString agent =
        writeFile("home/.local/bin/claude", "#!/bin/sh\nwhile IFS= read -r line; do printf '%s\\n' "
                                            "\"$line\" >> '" +
                                                typed.toUtf8() + "'; done\n");
    QFile::setPermissions(agent,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString file = page();

    xlatency::TDisplay display;
    xlatency::WindowId window = shown(display, file, dir.filePath("home"));
    ASSERT_NE(window, 0ul);
    // Waits for the window to be still. The keyboard stays where it is: a page
    // that has it holds it in a window of its own, inside the main window.
    auto settle = [&](double QuietMs, double MaxMs) {
        xlatency::TDamageWatch(display, window).Settle(QuietMs, MaxMs);
        window = display.WindowOf(program.processId());
    };
    settle(1500, 30000);
    window = display.Refocus(program.processId());
    display.SendKey("F11", true, true);
    settle(1500, 20000);
    display.SendKey("F12", true, true);
    settle(1500, 20000);

    // The terminal has the keyboard once it is shown: a line typed reaches the agent.
    QElapsedTimer clock;
    clock.start();
    auto arrived = [&] {
        QFile f(typed);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("hello");
    };
    while (!arrived() && clock.elapsed() < 30000) {
        for (const char *k : {"h", "e", "l", "l", "o", "Return"})
            display.SendKey(k);
        settle(1000, 5000);
    }
    EXPECT_TRUE(arrived()) << "keys typed in the terminal never reached it";

    expectKeysPaintWhatTheyChange(display, window);
    // The keys went to the code, not to the terminal: saved, the page ends with them.
    // The program saves in its own time: on a busy machine after the window is still.
    display.SendKey("s", true);
    const auto savedText = [&] {
        QFile saved(file);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll().trimmed() : QByteArray();
    };
    QElapsedTimer saving;
    saving.start();
    do
        settle(500, 5000);
    while (!savedText().endsWith("xxxxxxxxxxxx") && saving.elapsed() < 20000);
    EXPECT_TRUE(savedText().endsWith("xxxxxxxxxxxx")) << savedText().right(80).toStdString();
}

// The preview's browser host is a top-level widget placed inside the main window: an end asked
// for from outside must not wait for it to close as well.
TEST_F(PreviewPaint, TerminationEndsAProgramThatShowedAPreview)
{
    xlatency::TDisplay display;
    xlatency::WindowId window = shown(display, page());
    ASSERT_NE(window, 0ul);
    {
        xlatency::TDamageWatch settle(display, window);
        settle.Settle(1500, 30000);
    }
    ASSERT_NE(nextView(display, 2), 0ul); // H-Split Preview
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(30000)) << "the program went on after SIGTERM";
}

// Go to Line opens a window of its own over the main window and closes it again: the
// main window repaints the rows of the line it went to (and what the closed window
// uncovered), never all of itself, as the keyboard goes and comes back.
TEST_F(PreviewPaint, GoToLineRepaintsOnlyWhatItChanges)
{
    xlatency::TDisplay display;
    xlatency::WindowId window = shown(display, page());
    ASSERT_NE(window, 0ul);
    xlatency::TDamageWatch watch(display, window);
    watch.Settle(1500, 30000);
    for (const char *line : {"250", "2", "480"}) {
        SCOPED_TRACE(line);
        const int before = watch.Changes(), wholeBefore = watch.WholeWindowChanges();
        // A busy program's window stays quiet too: each step waits for the program to
        // have taken the keys (it answers a ping sent after them) before the window's
        // quiet counts.
        display.SendKey("g", true);
        watch.WaitAnswered(15000);
        watch.Settle(300, 5000);
        for (const char *c = line; *c; ++c) {
            const char digit[] = {*c, 0};
            display.SendKey(digit);
        }
        watch.WaitAnswered(15000);
        watch.Settle(300, 5000);
        display.SendKey("Return");
        watch.WaitAnswered(15000);
        watch.Settle(500, 5000);
        EXPECT_GT(watch.Changes() - before, 0);
        EXPECT_EQ(watch.WholeWindowChanges() - wholeBefore, 0);
    }
}

} // namespace
