// Peer for bench_open and bench_bigfiles_program: opens a file in KTextEditor (KF5,
// Qt 5), the editor component Kate opens files with, shows its view and paints the first
// screen. Built apart from the project (it needs Qt 5); see bench_open.cpp for the command.
//
//   peer_kate <file>
//       prints the seconds from the open to the painted screen, the peak resident memory
//       in KiB and the line count, nothing else;
//   peer_kate --type <scenario> <file> [<second file>]
//       runs a scenario of bench_bigfiles_program ("open", "keys", "moves", "tabs",
//       "type-line") the same way, keys paced and each timed until painted, and prints
//       its figures as key=value pairs on one line.

#include <KTextEditor/Document>
#include <KTextEditor/Editor>
#include <KTextEditor/View>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Loads a document, creates its view and runs the Qt event loop by hand until that view has
// painted, taking times and process memory on the way. In a scenario, an application-wide event
// filter counts paints of the registered views; each action notes that count first and is finished
// once it has risen. The latencies gathered this way become named figures in one shared map, which
// is printed at the end. A view must therefore be registered before its first paint is awaited.
// The plain run uses neither filter nor map and forces one synchronous repaint instead.
long statusKiB(const char *Field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Field includes the colon, so the rest of a line such as "VmHWM:  51200 kB" trims to "51200
    // kB" and its first word gives 51200. A field that is not found ends in 0, just like a file
    // that cannot be opened.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(Field))
            return line.mid(int(strlen(Field))).trimmed().split(' ').value(0).toLong();
    return 0;
}

long peakKiB()
{
    return statusKiB("VmHWM:");
}

double ms(const QElapsedTimer &T)
{
    return double(T.nsecsElapsed()) / 1e6;
}

// Paints of the views' widgets.
class Watch : public QObject {
public:
    std::vector<QWidget *> Views;
    int Paints = 0;
    // Installed on the application, so it sees events of every widget and must pick out the views
    // itself. It returns false so that the paint still reaches its widget.
    bool eventFilter(QObject *O, QEvent *E) override
    {
        if (E->type() == QEvent::Paint)
            if (auto *w = qobject_cast<QWidget *>(O))
                for (QWidget *v : Views)
                    if (v == w || v->isAncestorOf(w)) {
                        ++Paints;
                        break;
                    }
        return false;
    }
};

Watch watch;
std::map<std::string, double> out;
constexpr int kPaceMs = 60;

// Before has to be read ahead of the action, so that a paint made during the action itself already
// satisfies the wait. The first paint of any registered view ends it; after 60 seconds it gives up
// and returns false.
bool waitForPaint(int Before)
{
    QElapsedTimer t;
    t.start();
    while (watch.Paints <= Before && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch.Paints > Before;
}

// Takes the count at the time of the call, so only a paint still to come ends the wait.
bool waitForPaint()
{
    return waitForPaint(watch.Paints);
}

// Keeps the event loop turning for Span milliseconds. With Stall given, the longest single turn is
// kept there, which shows work that would have held up a key arriving then. A Span of 0 runs no
// turn at all.
void idle(int Span, double *Stall = nullptr)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < Span) {
        QElapsedTimer turn;
        turn.start();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        if (Stall)
            *Stall = std::max(*Stall, ms(turn));
    }
}

void sendKey(int Key, Qt::KeyboardModifiers Mods, const QString &Text = QString())
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        return;
    // sendEvent delivers before it returns and takes no ownership, so both events can live on the
    // stack.
    QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
    QCoreApplication::sendEvent(target, &release);
}

struct Latencies {
    std::vector<double> Ms;
    double Stall = 0;
    // Adds the figures under names that start with Prefix; without samples it adds none. Sorting
    // happens in place, so the order of typing is lost.
    void put(const char *Prefix)
    {
        if (Ms.empty())
            return;
        std::sort(Ms.begin(), Ms.end());
        const std::string p(Prefix);
        out[p + "_keys"] = double(Ms.size());
        out[p + "_median_ms"] = Ms[Ms.size() / 2];
        // With 60 samples the index is 59, the slowest key; with 120 it is 118, the second
        // slowest.
        out[p + "_p99_ms"] = Ms[std::min(Ms.size() - 1, Ms.size() * 99 / 100)];
        out[p + "_max_ms"] = Ms.back();
        out[p + "_max_stall_ms"] = Stall;
    }
};

// The clock covers Send and the wait for its paint, not the pause after it. A key painted in 12 ms
// is followed by 48 ms of idling; one that took 60 ms or more is followed by none and adds nothing
// to Stall.
void typeKeys(int Count, const std::function<void(int)> &Send, Latencies &L)
{
    for (int i = 0; i < Count; ++i) {
        QElapsedTimer k;
        k.start();
        const int before = watch.Paints;
        Send(i);
        waitForPaint(before);
        L.Ms.push_back(ms(k));
        idle(std::max(0, kPaceMs - int(k.elapsed())), &L.Stall);
    }
}

void typeLetters(int Count, Latencies &L)
{
    typeKeys(
        Count,
        [](int i) { sendKey(Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(u'a' + i % 26))); },
        L);
}

KTextEditor::Document *openDocument(const QString &File)
{
    KTextEditor::Document *doc = KTextEditor::Editor::instance()->createDocument(nullptr);
    if (!doc->openUrl(QUrl::fromLocalFile(File)))
        return nullptr;
    // Local files load on the spot; wait for a load that went elsewhere.
    QElapsedTimer wait;
    wait.start();
    while (doc->lines() <= 1 && wait.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return doc;
}

int typeScenario(const QString &Scenario, const QString &File, const QString &Second)
{
    // The filter has to be in place before a view is shown, or its first paint would be missed.
    qApp->installEventFilter(&watch);
    QStackedWidget stack;
    stack.resize(1000, 700);
    stack.show();
    QCoreApplication::processEvents();
    QElapsedTimer t;
    // Starts after the empty window is up, so open_ms covers loading, creating the view and its
    // first paint, but not the window.
    t.start();
    KTextEditor::Document *doc = openDocument(File);
    if (!doc)
        return 2;
    KTextEditor::View *view = doc->createView(&stack);
    watch.Views.push_back(view);
    stack.addWidget(view);
    stack.setCurrentWidget(view);
    view->setFocus();
    waitForPaint();
    out["open_ms"] = ms(t);
    idle(3000);
    out["rss_open_MB"] = double(statusKiB("VmRSS:")) * 1024 / 1e6;
    const int lines = doc->lines();
    out["lines"] = lines;
    // The long idle lets late paints from the jump pass, so they are not taken for the paint of
    // the first key.
    const auto caretTo = [&](int Line, int Column) {
        const int before = watch.Paints;
        view->setCursorPosition(KTextEditor::Cursor(Line, Column));
        waitForPaint(before);
        idle(1500);
    };

    // The same count as the program's side (CORVANE_BIGBENCH_KEYS, else 60 per place).
    const int perPlace = qEnvironmentVariableIntValue("CORVANE_BIGBENCH_KEYS") > 0
                             ? qEnvironmentVariableIntValue("CORVANE_BIGBENCH_KEYS")
                             : 60;
    // "open" matches no branch here and reports just the shared figures.
    if (Scenario == QLatin1String("keys")) {
        Latencies end, middle, deep;
        caretTo(lines - 1, doc->lineLength(lines - 1));
        typeLetters(perPlace, end);
        caretTo(lines / 2, 4);
        typeLetters(perPlace, middle);
        // Lines count from 0, and a shorter file uses its last line. Typing letters adds no lines,
        // so the count taken earlier still holds.
        caretTo(std::min(1000000, lines - 1), 2);
        typeLetters(perPlace, deep);
        end.put("end");
        middle.put("middle");
        deep.put("line1M");
    } else if (Scenario == QLatin1String("moves")) {
        Latencies moves;
        caretTo(lines / 3, 0);
        typeKeys(
            2 * perPlace,
            [](int i) {
                static const int keys[] = {
                    Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Down, Qt::Key_PageDown,
                    Qt::Key_Up,   Qt::Key_Left, Qt::Key_End,   Qt::Key_Home, Qt::Key_PageUp};
                // With 120 keys, Ctrl+End falls on 25 and 75 and Ctrl+Home on 49 and 99, in place
                // of the table's Up and PageUp.
                if (i % 50 == 25)
                    sendKey(Qt::Key_End, Qt::ControlModifier);
                else if (i % 50 == 49)
                    sendKey(Qt::Key_Home, Qt::ControlModifier);
                else
                    sendKey(keys[i % 10], Qt::NoModifier);
            },
            moves);
        moves.put("moves");
    } else if (Scenario == QLatin1String("tabs")) {
        KTextEditor::Document *other = openDocument(Second);
        if (!other)
            return 2;
        KTextEditor::View *second = other->createView(&stack);
        watch.Views.push_back(second);
        stack.addWidget(second);
        stack.setCurrentWidget(second);
        waitForPaint();
        idle(3000);
        Latencies tabs;
        typeKeys(
            perPlace / 2,
            [&](int) {
                // Relies on the stack holding exactly two pages, 0 and 1. The second is showing,
                // so the first switch goes back to page 0.
                stack.setCurrentIndex(1 - stack.currentIndex());
                stack.currentWidget()->setFocus();
            },
            tabs);
        tabs.put("switch");
    } else if (Scenario == QLatin1String("type-line")) {
        Latencies end;
        caretTo(0, doc->lineLength(0));
        typeLetters(60, end);
        end.put("end");
    }
    out["file_MB"] = double(QFileInfo(File).size()) / 1e6;
    out["rss_MB"] = double(statusKiB("VmRSS:")) * 1024 / 1e6;
    out["peak_MB"] = double(peakKiB()) * 1024 / 1e6;
    out["rss_per_file"] = out["rss_MB"] / std::max(out["file_MB"], 1e-6);
    std::string line;
    // The map is sorted by key, so the figures come out in alphabetical order, whatever order they
    // were stored in.
    for (const auto &[k, v] : out) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s%s=%.3f", line.empty() ? "" : " ", k.c_str(), v);
        line += buf;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    // Ends the process without running destructors, so closing the documents and views costs no
    // time. It need not flush stdio either, hence the fflush before it.
    std::_Exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc >= 4 && QByteArray(argv[1]) == "--type")
        return typeScenario(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                            argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString());
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file> | --type <scenario> <file> [<second>]\n", argv[0]);
        return 2;
    }
    KTextEditor::Editor *editor = KTextEditor::Editor::instance();
    QElapsedTimer timer;
    // Started once the editor instance exists, so creating that is not in the time.
    timer.start();
    KTextEditor::Document *doc = editor->createDocument(nullptr);
    if (!doc->openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1]))))
        return 2;
    // Local files load on the spot; wait for a load that went elsewhere.
    QElapsedTimer wait;
    wait.start();
    while (doc->lines() <= 1 && wait.elapsed() < 60000)
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    KTextEditor::View *view = doc->createView(nullptr);
    view->resize(1000, 700);
    view->show();
    app.processEvents();
    // repaint paints before it returns, so the time read next includes the painted screen.
    view->repaint();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%.4f %ld %d\n", seconds, peakKiB(), doc->lines());
    return 0;
}
