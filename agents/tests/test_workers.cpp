// search_content and glob run on worker threads: they answer once on the
// main thread, end on a time-out or a stop, and never stay registered.

#include "AgentFixture.h"

#include "agents/workers/ThreadedGlob.h"
#include "agents/workers/ThreadedSearch.h"
#include "agents/workers/toolworkers.h"
#include "documents/hooks/dochooks.h"

#include <QFile>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

using namespace agents;
using agenttest::AgentTest;
using agenttest::waitFor;

namespace {

class WorkerTest : public AgentTest {
protected:
    void SetUp() override
    {
        AgentTest::SetUp();
        if (HasFatalFailure())
            return;
        put(QStringLiteral("css/site.css"), ".nav { color: red; }\n.Nav-item { color: blue; }\n");
        put(QStringLiteral("css/x/deep.css"), "body { margin: 0; }\n");
        put(QStringLiteral("js/app.js"), "const nav = 1;\n");
        put(QStringLiteral("js/app.min.js"), "const nav=1;\n");
        put(QStringLiteral("src/a.js"), "x\n");
        put(QStringLiteral("src/x/y/b.js"), "y\n");
        put(QStringLiteral("lib/src/c.js"), "z\n");
        put(QStringLiteral("a.css"), "a{}\n");
    }
    void TearDown() override
    {
        SetToolWorkerClock({});
        EXPECT_TRUE(waitFor([] { return !AnyToolSearchRunning(); }));
        AgentTest::TearDown();
    }

    struct Answer {
        int Calls = 0;
        QString Text;
        bool Success = false;
    };
    std::shared_ptr<Answer> search(const QString &Text, bool Regex, const QStringList &Dirs = {},
                                   const QStringList &Files = {}, int MaxResults = 20,
                                   const QString &Id = QStringLiteral("call-1"))
    {
        auto a = std::make_shared<Answer>();
        SearchContentAsync(Text, Regex, true, Id, 1000, Files, 10, 300, MaxResults, {}, Dirs,
                           [a](const QString &T, bool S) {
                               ++a->Calls;
                               a->Text = T;
                               a->Success = S;
                           });
        return a;
    }
    std::shared_ptr<Answer> glob(const QString &Pattern, const QStringList &Ignore = {},
                                 int MaxResults = 100, const QString &Folder = {},
                                 const QString &Id = QStringLiteral("glob-1"))
    {
        auto a = std::make_shared<Answer>();
        GlobAsync(
            Pattern, Folder, Ignore, Id, 30,
            [a](const QString &T, bool S) {
                ++a->Calls;
                a->Text = T;
                a->Success = S;
            },
            false, MaxResults);
        return a;
    }
};

TEST_F(WorkerTest, SearchFindsLiteralsAndPatternsWithTheirLines)
{
    auto a = search(QStringLiteral("color: blue"), false);
    ASSERT_TRUE(waitFor([&] { return a->Calls == 1; }));
    EXPECT_TRUE(a->Text.contains(QStringLiteral("File: ") + root + QStringLiteral("/css/site.css")))
        << qPrintable(a->Text);
    EXPECT_TRUE(
        a->Text.contains(QStringLiteral("Line: 2, Column: 13\r\n.Nav-item { color: blue; }")));

    a = search(QStringLiteral("nav\\s*=\\s*1"), true, {QStringLiteral("js")});
    ASSERT_TRUE(waitFor([&] { return a->Calls == 1; }));
    EXPECT_EQ(a->Text.count(QStringLiteral("File: ")), 2) << qPrintable(a->Text);

    a = search(QStringLiteral("(unclosed"), true);
    ASSERT_TRUE(waitFor([&] { return a->Calls == 1; }));
    EXPECT_TRUE(a->Text.contains(QStringLiteral("No matches found for \"(unclosed\"")));
}

TEST_F(WorkerTest, SearchAnswersAtOnceWithoutAWorkerWhereNothingCanBeSearched)
{
    auto a = search(QString(), false);
    EXPECT_EQ(a->Calls, 1);
    EXPECT_FALSE(a->Success);

    a = search(QStringLiteral("x"), false, {QStringLiteral("missing")});
    EXPECT_EQ(a->Calls, 1);
    EXPECT_TRUE(a->Text.contains(QStringLiteral("Directory not found: \"missing\"")));

    a = search(QStringLiteral("x"), false, {QStringLiteral("../..")});
    EXPECT_EQ(a->Calls, 1);
    EXPECT_TRUE(a->Text.contains(QStringLiteral("Access refused (skipped)")))
        << qPrintable(a->Text);
    EXPECT_FALSE(AnyToolSearchRunning());

    // One folder missing: the other is searched, the missing one named.
    a = search(QStringLiteral("margin"), false, {QStringLiteral("css"), QStringLiteral("gone")});
    ASSERT_TRUE(waitFor([&] { return a->Calls == 1; }));
    EXPECT_TRUE(a->Text.contains(QStringLiteral("deep.css")));
    EXPECT_TRUE(a->Text.contains(QStringLiteral("Directory not found (skipped): \"gone\"")));

    // Named files win over folders.
    a = search(QStringLiteral("nav"), false, {QStringLiteral("css")},
               {QStringLiteral("js/app.js")});
    ASSERT_TRUE(waitFor([&] { return a->Calls == 1; }));
    EXPECT_EQ(a->Text.count(QStringLiteral("File: ")), 1) << qPrintable(a->Text);
    EXPECT_TRUE(a->Text.contains(QStringLiteral("app.js")));
}

TEST_F(WorkerTest, SearchStopsAtTheResultLimit)
{
    QByteArray many;
    for (int i = 0; i < 50; ++i)
        many += "hit\n";
    put(QStringLiteral("many.txt"), many);
    auto a = search(QStringLiteral("hit"), false, {}, {QStringLiteral("many.txt")}, 20);
    ASSERT_TRUE(waitFor([&] { return a->Calls == 1; }));
    EXPECT_EQ(a->Text.count(QStringLiteral("File: ")), 20);
    EXPECT_TRUE(a->Text.contains(QStringLiteral("maximum result limit")));
}

TEST_F(WorkerTest, LongLinesAreShortenedAroundTheirFirstExactMatch)
{
    // A line of 606 characters once trimmed with the text at 301, then a
    // minified line of 30 such pieces (18,325 characters): its 30 hits
    // show the one line, cut around its first match.
    const QByteArray piece = "   " + QByteArray(300, 'a') + "Needle" + QByteArray(300, 'b') + "  ";
    put(QStringLiteral("long.txt"), piece + "\n" + piece.repeated(30));
    const auto around = [](int Length, int Half) {
        return QStringLiteral("...") + QString(Half, u'a') + QStringLiteral("Needle") +
               QString(Half, u'b') + QStringLiteral("... [truncated from %1 chars]").arg(Length);
    };
    const auto start = [](int Length, int Kept) {
        return QString(Kept, u'a') + QStringLiteral(" [truncated from %1 chars]").arg(Length);
    };
    const struct {
        const char *Text;
        bool Regex, CaseSensitive;
        QString First, Minified;
    } cases[] = {
        {"Needle", false, true, around(606, 33), around(18325, 32)},
        {"Ne+dle", true, true, around(606, 33), around(18325, 32)},
        // Found without regard to case, but the line is cut around the
        // search text as written, which it does not hold: from its start.
        {"needle", false, false, start(606, 73), start(18325, 71)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        QString text;
        int calls = 0;
        SearchContentAsync(QString::fromLatin1(c.Text), c.Regex, c.CaseSensitive,
                           QStringLiteral("call-1"), 100, {QStringLiteral("long.txt")}, 10, 300,
                           100, {}, {}, [&](const QString &T, bool) {
                               ++calls;
                               text = T;
                           });
        ASSERT_TRUE(waitFor([&] { return calls == 1; }));
        EXPECT_EQ(text.count(QStringLiteral("File: ")), 31);
        const auto shown = [&text](const QString &Line) {
            return text.count(QStringLiteral("\r\n") + Line + QStringLiteral("\r\n"));
        };
        EXPECT_EQ(shown(c.First), 1) << qPrintable(text.left(600));
        EXPECT_EQ(shown(c.Minified), 30);
    }
}

TEST_F(WorkerTest, SearchAndGlobTimeOut)
{
    // The clock jumps an hour after the start is noted.
    std::atomic<int> reads{0};
    SetToolWorkerClock([&reads] { return reads++ == 0 ? qint64(0) : qint64(3600000); });
    auto s = search(QStringLiteral("nav"), false);
    ASSERT_TRUE(waitFor([&] { return s->Calls == 1; }));
    EXPECT_TRUE(s->Text.contains(QStringLiteral("Search timed out after 300 seconds")))
        << qPrintable(s->Text);
    EXPECT_FALSE(s->Text.contains(QStringLiteral("File: ")));

    reads = 0;
    auto g = glob(QStringLiteral("**/*.css"));
    ASSERT_TRUE(waitFor([&] { return g->Calls == 1; }));
    EXPECT_TRUE(g->Text.contains(QStringLiteral("Search timed out after 30 seconds")))
        << qPrintable(g->Text);
    EXPECT_FALSE(AnyToolSearchRunning());
}

TEST_F(WorkerTest, AStoppedWorkerAnswersOnceAndIsMarkedStopped)
{
    // The worker is held at its start until the stop has been asked for.
    auto gate = std::make_shared<QSemaphore>();
    SetToolWorkerClock([gate] {
        gate->acquire();
        gate->release();
        return qint64(0);
    });
    auto s = search(QStringLiteral("nav"), false, {}, {}, 20, QStringLiteral("s-1"));
    auto g = glob(QStringLiteral("**/*"), {}, 100, {}, QStringLiteral("g-1"));
    EXPECT_TRUE(AnyToolSearchRunning());
    EXPECT_TRUE(StopContentSearch(QStringLiteral("s-1")));
    EXPECT_TRUE(StopGlob(QStringLiteral("g-1")));
    EXPECT_FALSE(StopContentSearch(QStringLiteral("unknown")));
    gate->release();
    ASSERT_TRUE(waitFor([&] { return s->Calls == 1 && g->Calls == 1; }));
    EXPECT_TRUE(s->Text.contains(QStringLiteral("Search stopped."))) << qPrintable(s->Text);
    EXPECT_TRUE(g->Text.contains(QStringLiteral("Search stopped."))) << qPrintable(g->Text);
    EXPECT_TRUE(TakeToolStoppedFlag(QStringLiteral("s-1")));
    EXPECT_FALSE(TakeToolStoppedFlag(QStringLiteral("s-1")));
    EXPECT_TRUE(TakeToolStoppedFlag(QStringLiteral("g-1")));
    EXPECT_FALSE(AnyToolSearchRunning());
}

TEST_F(WorkerTest, StopAllEndsEveryWorker)
{
    auto gate = std::make_shared<QSemaphore>();
    SetToolWorkerClock([gate] {
        gate->acquire();
        gate->release();
        return qint64(0);
    });
    auto s = search(QStringLiteral("nav"), false, {}, {}, 20, QStringLiteral("s-2"));
    auto g = glob(QStringLiteral("*.js"), {}, 100, {}, QStringLiteral("g-2"));
    StopAllToolSearches();
    gate->release();
    ASSERT_TRUE(waitFor([&] { return s->Calls == 1 && g->Calls == 1; }));
    EXPECT_TRUE(TakeToolStoppedFlag(QStringLiteral("s-2")));
    EXPECT_TRUE(TakeToolStoppedFlag(QStringLiteral("g-2")));
}

// The main window closes while the workers run: they stop and send no answer to a
// program that is going. The flag is set on the main thread while the workers read it
// with nothing ordering the two (the hand-off below is a relaxed atomic), as when the
// user closes the window: ThreadSanitizer finds the race if the flag is a plain bool.
TEST_F(WorkerTest, ClosingTheProgramStopsTheWorkersWithoutAnAnswer)
{
    auto go = std::make_shared<std::atomic<bool>>(false);
    SetToolWorkerClock([go] {
        while (!go->load(std::memory_order_relaxed))
            std::this_thread::yield();
        return qint64(0);
    });
    auto s = search(QStringLiteral("nav"), false, {}, {}, 20, QStringLiteral("s-3"));
    auto g = glob(QStringLiteral("**/*"), {}, 100, {}, QStringLiteral("g-3"));
    ASSERT_TRUE(AnyToolSearchRunning());
    documents::ShellHooks().MainWindowClosing = true;
    go->store(true, std::memory_order_relaxed);
    EXPECT_TRUE(waitFor([] { return !AnyToolSearchRunning(); }));
    QCoreApplication::processEvents();
    documents::ShellHooks().MainWindowClosing = false;
    EXPECT_EQ(s->Calls, 0) << qPrintable(s->Text);
    EXPECT_EQ(g->Calls, 0) << qPrintable(g->Text);
}

TEST_F(WorkerTest, GlobDoesNotFollowLinksOutOfTheProject)
{
    const QString outside =
        QFileInfo(tmp.path()).canonicalFilePath() + QStringLiteral("/elsewhere");
    QDir().mkpath(outside);
    QFile f(outside + QStringLiteral("/leak.css"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/ext")));
    auto g = glob(QStringLiteral("**/*.css"));
    ASSERT_TRUE(waitFor([&] { return g->Calls == 1; }));
    EXPECT_TRUE(g->Text.contains(QStringLiteral("site.css"))) << qPrintable(g->Text);
    EXPECT_FALSE(g->Text.contains(QStringLiteral("leak.css")));

    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("secret-token\n");
    f.close();
    auto s = search(QStringLiteral("secret-token"), false);
    ASSERT_TRUE(waitFor([&] { return s->Calls == 1; }));
    EXPECT_FALSE(s->Text.contains(QStringLiteral("leak.css"))) << qPrintable(s->Text);
}

// A name that is no UTF-8 (a Latin-1 "é"), or that holds a line break, is
// listed by glob as it is shown everywhere (U+FFFD for the stray byte, the
// line break as its picture, so that it cannot break the listing's lines),
// and the name as glob listed it leads read_file and search_content to the
// file. The listing showed the line break raw, read_file did not find
// either name, and search_content never read the first file.
TEST_F(WorkerTest, NamesThatAreNoUtf8OrHoldALineBreakAreFoundAsGlobListsThem)
{
    struct Odd {
        QByteArray Native;  // the name on disk
        QString Shown;      // as listings show it
        QByteArray Content; // found by its own needle
    };
    const Odd odd[] = {
        {"caf\xE9.css", QStringLiteral("caf\uFFFD.css"), "a { content: 'needle-latin'; }\n"},
        {"line\nbreak.css", QStringLiteral("line\u240Abreak.css"),
         "b { content: 'needle-break'; }\n"},
    };
    const QByteArray folder = QFile::encodeName(root) + "/odd/";
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/odd")));
    for (const Odd &o : odd) {
        const int fd = ::open((folder + o.Native).constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, o.Content.constData(), o.Content.size()), o.Content.size());
        ::close(fd);
    }
    struct RemoveOdd { // Qt cannot name them to remove them with the test's folder
        QByteArray Folder;
        const Odd *Names;
        ~RemoveOdd()
        {
            for (int i = 0; i < 2; ++i)
                ::unlink((Folder + Names[i].Native).constData());
        }
    } removeOdd{folder, odd};

    auto g = glob(QStringLiteral("odd/*.css"));
    ASSERT_TRUE(waitFor([&] { return g->Calls == 1; }));
    auto s = search(QStringLiteral("needle"), false);
    ASSERT_TRUE(waitFor([&] { return s->Calls == 1; }));
    for (const Odd &o : odd) {
        SCOPED_TRACE(o.Shown.toStdString());
        EXPECT_TRUE(g->Text.contains(QStringLiteral("\r\n  ") + o.Shown + QStringLiteral("\r\n")))
            << qPrintable(g->Text);
        const QString read = ReadFileTool(QStringLiteral("odd/") + o.Shown, 0, 0);
        EXPECT_TRUE(read.contains(QString::fromUtf8(o.Content.trimmed()))) << qPrintable(read);
        EXPECT_TRUE(s->Text.contains(QString::fromUtf8(o.Content.mid(4, 24))))
            << qPrintable(s->Text);
        EXPECT_TRUE(s->Text.contains(QStringLiteral("File: ") + root + QStringLiteral("/odd/") +
                                     o.Shown + QStringLiteral("\r\n")))
            << qPrintable(s->Text);
    }
    EXPECT_FALSE(g->Text.contains(u'\n' + QStringLiteral("break.css"))) << "a name broke a line";
}

TEST_F(WorkerTest, GlobTakesFilesInTheOrderOfTheirSortedPathsAndCountsUpToTheLimit)
{
    // Names whose order by full path differs from a folder-by-folder order
    // ("a-b" < "a.css" < "a/"), case, characters beyond ASCII, a name with a
    // blank, hidden files and folders, links to a file and to a folder.
    const char *names[] = {
        "o/a-b.css",    "o/a.css",        "o/a/x.css",          "o/B.css",
        "o/b.css",      "o/z.css",        "o/a b/c.css",        "o/.dot.css",
        "o/.hid/h.css", "o/\xC3\xA9.css", "o/\xEF\xBD\x81.css", "o/\xF0\x9F\x98\x80.css",
        "o/n/a.txt",    "o/n.css"};
    for (const char *n : names)
        put(QString::fromUtf8(n), "x\n");
    ASSERT_TRUE(
        QFile::link(root + QStringLiteral("/o/z.css"), root + QStringLiteral("/o/lnk.css")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/o/a"), root + QStringLiteral("/o/dirlink")));

    // What the listing must hold, in the order full paths sort in.
    QStringList all;
    for (const char *n : names)
        if (!QByteArray(n).contains("/.hid/"))
            all << root + u'/' + QString::fromUtf8(n);
    all << root + QStringLiteral("/o/lnk.css");
    for (const char *n : {"css/site.css", "css/x/deep.css", "js/app.js", "js/app.min.js",
                          "src/a.js", "src/x/y/b.js", "lib/src/c.js", "a.css"})
        all << root + u'/' + QLatin1String(n);
    std::sort(all.begin(), all.end());

    struct Case {
        const char *Pattern;
        int MaxResults;
    } cases[] = {{"**/*.css", 1000}, {"**/*.css", 4}, {"o/*.css", 1000}, {"**", 5},
                 {"*.CSS", 1000},    {"a*/*", 1000},  {"**/a/*", 1000},  {"*.txt", 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Pattern) + " max " + std::to_string(c.MaxResults));
        // The loop the results must come from: every file in turn, up to
        // the limit; the file that reaches it is not counted as processed.
        QStringList expected;
        int processed = 0;
        bool hitLimit = false;
        for (const QString &f : all) {
            if (expected.size() >= c.MaxResults) {
                hitLimit = true;
                break;
            }
            if (MatchGlob(f.mid(root.size() + 1), QString::fromUtf8(c.Pattern))) {
                expected << f;
                if (expected.size() >= c.MaxResults) {
                    hitLimit = true;
                    break;
                }
            }
            ++processed;
        }
        TThreadedGlobber::TSettings s;
        s.Pattern = QString::fromUtf8(c.Pattern);
        s.Cwd = root;
        s.MaxResults = c.MaxResults;
        TThreadedGlobber g(s);
        g.start();
        ASSERT_TRUE(g.wait(10000));
        EXPECT_EQ(g.Outcome().Results, expected);
        EXPECT_EQ(g.Outcome().ProcessedFiles, processed);
        EXPECT_EQ(g.Outcome().HitLimit, hitLimit);
        EXPECT_EQ(g.Outcome().TotalFound, expected.size());
    }
}

// On a tree wide enough that its folders are listed on several threads at once, glob
// lists what ripgrep lists with the same pattern and filter (ignore files off, as glob has
// none), but for the differences it has by design: it enters no folder whose name begins
// with "." (ripgrep with --hidden does), and it lists links that lead to a file (ripgrep
// passes links over unless it follows them all). Links to folders are entered by neither.
TEST_F(WorkerTest, GlobListsWhatRipgrepListsOnAWideTree)
{
    const QString rg = QStandardPaths::findExecutable(QStringLiteral("rg"));
    if (rg.isEmpty())
        GTEST_SKIP() << "ripgrep is not installed (tools/packages.txt)";
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 4; ++j) {
            const QString folder = QStringLiteral("w/p%1/s%2/").arg(i).arg(j);
            put(folder + QStringLiteral("f.css"), "x\n");
            put(folder + QStringLiteral("g.js"), "x\n");
        }
    put(QStringLiteral("w/p1/.hid/h.css"), "x\n");
    put(QStringLiteral("w/p2/.dot.css"), "x\n");
    put(QStringLiteral("w/p6/a.min.css"), "x\n");
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/w/p0/s0/f.css"),
                            root + QStringLiteral("/w/p3/lnk.css")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/w/p4"), root + QStringLiteral("/w/p5/dl")));

    QProcess p;
    p.start(rg, {"--files", "--no-ignore", "--hidden", "-g", "*.css", "-g", "!*.min.css", root});
    ASSERT_TRUE(p.waitForFinished(30000));
    QStringList expected;
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (!line.isEmpty() &&
            !line.mid(root.size()).section(u'/', 0, -2).contains(QLatin1String("/.")))
            expected << line;
    ASSERT_TRUE(expected.contains(root + QStringLiteral("/w/p2/.dot.css")));
    expected << root + QStringLiteral("/w/p3/lnk.css");
    std::sort(expected.begin(), expected.end());

    TThreadedGlobber::TSettings s;
    s.Pattern = QStringLiteral("**/*.css");
    s.Cwd = root;
    s.Ignore = {QStringLiteral("*.min.css")};
    s.MaxResults = 100000;
    TThreadedGlobber g(s);
    g.start();
    ASSERT_TRUE(g.wait(30000));
    EXPECT_EQ(g.Outcome().Results, expected);
    EXPECT_EQ(g.Outcome().ExcludedFiles, 1);
    EXPECT_FALSE(g.Outcome().HitLimit);
}

TEST(GlobMatch, PiecesFitLeftToRight)
{
    struct Case {
        const char *Path;
        const char *Pattern;
        bool Matches;
    };
    const Case cases[] = {
        {"a.css", "**/*.css", true},
        {"css/x/a.css", "**/*.css", true},
        {"src/a.js", "src/**/*.js", true},
        {"src/x/y/a.js", "src/**/*.js", true},
        {"lib/a.js", "*.js", true},
        {"lib/src/a.js", "src/*.js", true},
        {"a.js", "**/*", true},
        {"x/a.js", "**/*", false},
        {"x/y/a.js", "**", true},
        {"src/x/a.js", "src/**", true},
        {"lib/a.js", "src/**", false},
        {"a.css", "*.CSS", true},
        {"a.cs", "*.c?s", false},
        {"a.css", "a.c?s", true},
        {"a.css", "[ab].css", true},
        {"a.scss", "*.css", false},
        {"\\css\\a.css", "/css/*.css", true},
        {"a.css/b.txt", "**/*.css", false},
        {"x/css/", "**/css", true},
        {"x/a.CSS", "**/*.css", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.Path) + " ~ " + c.Pattern);
        EXPECT_EQ(MatchGlob(QString::fromUtf8(c.Path), QString::fromUtf8(c.Pattern)), c.Matches);
    }
    EXPECT_TRUE(MatchGlob(QStringLiteral("a.css"), QStringLiteral("*.CSS"), true));
}

TEST_F(WorkerTest, GlobListsByFolderAndCountsWhatFiltersTookAway)
{
    auto g = glob(QStringLiteral("**/*.js"), {QStringLiteral("*.min.js")});
    ASSERT_TRUE(waitFor([&] { return g->Calls == 1; }));
    EXPECT_TRUE(
        g->Text.contains(QStringLiteral("[dir] ") + root + QStringLiteral("/js/\r\n  app.js")))
        << qPrintable(g->Text);
    EXPECT_FALSE(g->Text.contains(QStringLiteral("app.min.js")));
    EXPECT_TRUE(g->Text.contains(QStringLiteral("Excluded by filters: 1")));

    g = glob(QStringLiteral("**/*.js"), {}, 2);
    ASSERT_TRUE(waitFor([&] { return g->Calls == 1; }));
    EXPECT_EQ(g->Text.count(QStringLiteral("\r\n  ")), 2) << qPrintable(g->Text);
    EXPECT_TRUE(g->Text.contains(QStringLiteral("maximum result limit")));

    g = glob(QStringLiteral("*.css"), {}, 100, QStringLiteral("nowhere"));
    EXPECT_EQ(g->Calls, 1);
    EXPECT_TRUE(g->Text.endsWith(QStringLiteral("Directory not found: nowhere")));

    g = glob(QStringLiteral("*.css"), {}, 100, QStringLiteral("/etc"));
    EXPECT_EQ(g->Calls, 1);
    EXPECT_TRUE(g->Text.contains(QStringLiteral("Access refused"))) << qPrintable(g->Text);

    g = glob(QString());
    EXPECT_FALSE(g->Success);
}

} // namespace
