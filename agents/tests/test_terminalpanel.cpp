// The terminal panel with its real page in the embedded browser: what a
// program prints is drawn by xterm.js with its colours, the page paces the
// output with its acknowledgements, and the page's requests reach the
// program.

#include "AgentFixture.h"
#include "TerminalPage.h"

#include "agents/log/agentlog.h"
#include "agents/terminal/panTerminal.h"

#include "documents/preview/pagehost.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWebEnginePage>

namespace {

using agenttest::waitFor;

// Fixture in which each test gets its own temporary folder, used both as the programs' working
// folder and as the place of the log. Tests start a program with show(), then poll screen(),
// eval() or log() through waitFor, because the page and the program run on their own time.
class TerminalPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, though TearDown is still called.
        ASSERT_TRUE(agents::IsTerminalAvailable())
            << "the terminal page is missing beside the program: run tools/build-scripts.sh";
        // Kept inside this test's folder, so log() can't pick up lines of another test.
        agents::SetAgentLogFileName(dir.filePath(QStringLiteral("claudecode.log")));
        // Windows of their own: no main window in these tests.
        agents::SetTerminalDocker(
            [](const agents::TTerminalProfile &, QWidget *) -> QDockWidget * { return nullptr; });
    }
    void TearDown() override
    {
        for (agents::TpnTerminal *p : agents::TerminalPanels())
            delete p;
        // The docker and the log name are program-wide settings. Left in place, they would reach
        // later tests, and the log path would point into a folder that is deleted with the
        // fixture.
        agents::SetTerminalDocker({});
        agents::SetAgentLogFileName(QString());
    }

    // Other tests lean on the values filled in here: the title "Test" is what an empty panel title
    // falls back to, and the dark theme is what the first page's address is checked for.
    agents::TpnTerminal *show(const QStringList &Arguments,
                              const QString &Id = QStringLiteral("t1"))
    {
        agents::TTerminalProfile p;
        p.Id = Id;
        p.Title = QStringLiteral("Test");
        p.Arguments = Arguments;
        p.WorkDir = dir.path();
        p.ThemeMode = agents::ttmDark;
        return agents::ShowTerminalProfile(p, false);
    }

    QVariant eval(agents::TpnTerminal *Panel, const QString &Script)
    {
        return agenttest::evalInTerminal(Panel, Script);
    }
    QString screen(agents::TpnTerminal *Panel) { return agenttest::terminalScreen(Panel); }
    QString log() const
    {
        // Opened afresh on each call, so a waiting test sees lines written since its last look. A
        // file that can't be opened reads as empty text.
        QFile f(dir.filePath(QStringLiteral("claudecode.log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    QTemporaryDir dir;
};

TEST_F(TerminalPanel, ShowsTheProgramsColouredOutput)
{
    agents::TpnTerminal *panel = show({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                       QStringLiteral("printf '\\033[31mALERT\\033[0m plain "
                                                      "\\033[32mGOOD\\033[0m\\n'; exit 3")});
    // The exit notice is drawn after the program's own output, so once it shows, the text read
    // below is complete.
    ASSERT_TRUE(
        waitFor([&] { return screen(panel).contains(QLatin1String("[Process exited")); }, 60000))
        << screen(panel).toStdString();
    const QString text = screen(panel);
    EXPECT_TRUE(text.contains(QLatin1String("ALERT plain GOOD")));
    EXPECT_TRUE(text.contains(QLatin1String("exited with code 3")));
    // Palette colours 1 (red) and 2 (green), as the program asked.
    EXPECT_EQ(eval(panel, QStringLiteral("Mirovel_TermColorOf('ALERT')")).toInt(), 1);
    // The escape code 32 selects palette entry 32 - 30 = 2. A failed evaluation would give 0,
    // which matches neither colour expected here.
    EXPECT_EQ(eval(panel, QStringLiteral("Mirovel_TermColorOf('GOOD')")).toInt(), 2);
    EXPECT_FALSE(panel->SessionBusy());
}

TEST_F(TerminalPanel, TheFirstPageAlreadyHasTheProfilesThemeAndName)
{
    // The IDE is light here; the profile asks for dark from the first load.
    agents::TpnTerminal *panel =
        show({QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("exit 0")},
             QStringLiteral("dark-one"));
    ASSERT_TRUE(panel->Browser());
    EXPECT_FALSE(panel->Browser()->url().toString().contains(QLatin1String("light=1")))
        << panel->Browser()->url().toString().toStdString();
    // This line and the next are looked for without waiting: both must be in the log by the time
    // show() returns. Only the loading of the page, further down, may take time.
    EXPECT_TRUE(log().contains(QLatin1String("term browser requested [dark-one] initial")))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QRegularExpression(
        QStringLiteral("term browser created \\[dark-one\\] browser#\\d+ after \\d+ ms"))))
        << log().toStdString();
    EXPECT_TRUE(waitFor([&] {
        return log().contains(
            QRegularExpression(QStringLiteral("term page loaded browser#\\d+ status=1")));
    })) << log().toStdString();
}

// The loop prints 2000 lines of 48 bytes with their newline, 96000 bytes in all, numbered 00000 to
// 01999. LAST has no newline, so an unfinished final line must arrive too.
TEST_F(TerminalPanel, AFloodOfOutputArrivesWholeInAcknowledgedChunks)
{
    agents::TpnTerminal *panel =
        show({QStringLiteral("/bin/sh"), QStringLiteral("-c"),
              QStringLiteral(
                  "i=0; while [ $i -lt 2000 ]; do printf 'line %05d abcdefghijklmnopqrstuvwxyz"
                  "0123456789\\n' $i; i=$((i+1)); done; printf LAST")});
    ASSERT_TRUE(
        waitFor([&] { return screen(panel).contains(QLatin1String("[Process exited")); }, 60000));
    const QString text = screen(panel);
    EXPECT_TRUE(text.contains(QLatin1String("line 01999 abcdef")));
    EXPECT_TRUE(text.contains(QLatin1String("LAST")));
    // Seeing the end on the screen doesn't show that the middle came through, so the log must hold
    // no mismatch report either.
    EXPECT_FALSE(log().contains(QLatin1String("TERM STREAM MISMATCH"))) << log().toStdString();
}

TEST_F(TerminalPanel, PageMessagesReachTheProgramAndThePanel)
{
    agents::TpnTerminal *panel = show({QStringLiteral("/bin/sh")});
    // Both are needed: a running program to receive the input, and a ready page to draw the
    // answer.
    ASSERT_TRUE(waitFor([&] { return panel->SessionRunning() && panel->PageReady(); }, 60000));
    // Typed in the page.
    panel->HandlePageMessage(
        QStringLiteral(R"({"command":"Input","text":"echo sum=$((40+2)); stty size\r"})"));
    // Sent between the two size queries, so the second one reads the new size. stty prints rows
    // before columns, hence "17 91" for 91 columns and 17 rows.
    panel->HandlePageMessage(QStringLiteral(R"({"command":"Resize","cols":91,"rows":17})"));
    panel->HandlePageMessage(QStringLiteral(R"({"command":"Input","text":"stty size\r"})"));
    EXPECT_TRUE(waitFor([&] { return screen(panel).contains(QLatin1String("17 91")); }, 20000))
        << screen(panel).toStdString();
    // The echo of the typed line shows sum=$((40+2)), so 42 can only come from the shell working
    // it out.
    EXPECT_TRUE(screen(panel).contains(QLatin1String("sum=42")));

    // Copy from the page goes to the clipboard; paste sends it back as typed text.
    panel->HandlePageMessage(QStringLiteral(R"({"command":"Copy","text":"echo pasted-ok\r"})"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("echo pasted-ok\r"));
    // The copied text ends in a carriage return, which acts as Enter. The words must then appear
    // twice, once as the typed line and once as its output.
    panel->PanelPaste();
    EXPECT_TRUE(
        waitFor([&] { return screen(panel).count(QLatin1String("pasted-ok")) >= 2; }, 20000));

    // Files on the clipboard are pasted as names a shell reads back whole.
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.css")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/plain.css"))});
    // The clipboard takes ownership of the data, so the test must not delete it.
    QGuiApplication::clipboard()->setMimeData(mime);
    // No carriage return yet: the line stays open, and the pasted names become arguments of
    // printf.
    panel->HandlePageMessage(QStringLiteral(R"({"command":"Input","text":"printf '<%s>' "})"));
    panel->PasteSpecial();
    ASSERT_TRUE(waitFor(
        [&] { return screen(panel).contains(QLatin1String("'/tmp/a b.css' /tmp/plain.css")); },
        20000));
    // printf repeats its format for each argument, so two whole names give two pairs of brackets.
    // Unquoted, the first name would split into </tmp/a><b.css>.
    panel->HandlePageMessage(QStringLiteral(R"({"command":"Input","text":"\r"})"));
    EXPECT_TRUE(waitFor(
        [&] { return screen(panel).contains(QLatin1String("</tmp/a b.css></tmp/plain.css>")); },
        20000))
        << screen(panel).toStdString();

    // Not JSON, or an unknown command: nothing happens.
    panel->HandlePageMessage(QStringLiteral("not json"));
    panel->HandlePageMessage(QStringLiteral(R"({"command":"Nope"})"));
    EXPECT_TRUE(panel->SessionRunning());
}

TEST_F(TerminalPanel, FilesDroppedOnThePageAreTypedAsNamesAShellReadsBack)
{
    agents::TpnTerminal *panel = show({QStringLiteral("/bin/sh")});
    ASSERT_TRUE(waitFor([&] { return panel->SessionRunning() && panel->PageReady(); }, 60000));
    panel->HandlePageMessage(QStringLiteral(R"({"command":"Input","text":"printf '<%s>' "})"));
    // Where the view takes drops: the surface it made for the page.
    QWidget *surface = panel->Browser()->focusProxy();
    ASSERT_TRUE(surface);
    // The events only point to this data, so it has to outlive both of them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/it's a.css")),
                  QUrl::fromLocalFile(QStringLiteral("/tmp/plain.css"))});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    // sendEvent returns after the event is handled, so acceptance can be checked at once.
    QApplication::sendEvent(surface, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(surface, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The second name is typed last, so its arrival means both are on the line before Enter is
    // sent.
    ASSERT_TRUE(
        waitFor([&] { return screen(panel).contains(QLatin1String("/tmp/plain.css")); }, 20000))
        << screen(panel).toStdString();
    panel->HandlePageMessage(QStringLiteral(R"({"command":"Input","text":"\r"})"));
    EXPECT_TRUE(waitFor(
        [&] { return screen(panel).contains(QLatin1String("</tmp/it's a.css></tmp/plain.css>")); },
        20000))
        << screen(panel).toStdString();
}

TEST_F(TerminalPanel, TitlesAreCutAndEmptyOnesFallBackToTheProfile)
{
    agents::TpnTerminal *panel = show({QStringLiteral("/bin/sh")});
    panel->SetPanelTitle(QString(70, QLatin1Char('t')));
    // A title of 70 characters becomes 57 plus three dots, 60 in all.
    EXPECT_EQ(panel->windowTitle(), QString(57, QLatin1Char('t')) + QStringLiteral("..."));
    panel->SetPanelTitle(QStringLiteral("   "));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Test"));
}

TEST_F(TerminalPanel, ClosingThePanelEndsItsProgram)
{
    // Started without a shell, so the process id below is that of sleep itself, which runs far too
    // long to end on its own during the test.
    agents::TpnTerminal *panel = show({QStringLiteral("sleep"), QStringLiteral("300")});
    ASSERT_TRUE(waitFor([&] { return panel->SessionRunning(); }, 60000));
    const pid_t pid = panel->Session()->Pid();
    // The same id shows the same panel; Reuse leaves the running program alone.
    agents::TTerminalProfile again = panel->Profile();
    EXPECT_EQ(agents::ShowTerminalProfile(again, true), panel);
    EXPECT_EQ(panel->Session()->Pid(), pid);
    // The lookup ignores case: the panel was made with the id "t1".
    EXPECT_EQ(agents::FindTerminalByProfileId(QStringLiteral("T1")), panel);
    delete panel;
    // An ended process keeps its /proc entry until its parent collects it, so deleting the panel
    // must both end the program and reap it before returning.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pid)));
}

TEST(TerminalHelpers, NamesAreQuotedOnlyWhenAShellWouldSplitThem)
{
    EXPECT_EQ(agents::QuoteIfNeeded(QStringLiteral("/tmp/plain-name_1.css")),
              QStringLiteral("/tmp/plain-name_1.css"));
    EXPECT_EQ(agents::QuoteIfNeeded(QStringLiteral("/tmp/a b.css")),
              QStringLiteral("'/tmp/a b.css'"));
    // A quote can't stand inside single quotes, so it is written as '\'': close, an escaped quote,
    // reopen. The semicolon and $(x) need no more than the surrounding quotes to stay plain text.
    EXPECT_EQ(agents::QuoteIfNeeded(QStringLiteral("it's;$(x)")),
              QStringLiteral("'it'\\''s;$(x)'"));
    // Hyphens and dots both turn into underscores, so ids that differ only in these give the same
    // name.
    EXPECT_EQ(agents::TerminalPanelName(QStringLiteral("codex-external-1.x")),
              QStringLiteral("dockPanelTerm_codex_external_1_x"));
}

} // namespace
