// Peer for bench_bigfiles: QScintilla 2 (Qt 6) with its CSS lexer, run through the same
// scenarios as the editor, one scenario per process. Built apart from the project
// (bench only; the library is not a dependency of the build):
//
//   apt-get install libqscintilla2-qt6-dev
//   g++ -O2 -std=c++17 -fPIC bench/peer_qscintilla.cpp -o build-bench/bin/peer_qscintilla
//       $(pkg-config --cflags --libs Qt6Widgets) -I/usr/include/x86_64-linux-gnu/qt6/Qsci
//       -lqscintilla2_qt6
//   (one command line)
//
//   peer_qscintilla <scenario> <file> [argument]
//
// Prints one line of key=value figures (milliseconds, MB of 10^6 bytes); the scenarios
// and their figures are described in bench_bigfiles.cpp.

#include <Qsci/qscilexercss.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

double RssMB(const char *Field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(Field, 0) == 0)
            return std::stod(line.substr(std::string(Field).size())) * 1024 / 1e6;
    return 0;
}

class PaintWatch : public QObject {
public:
    int Paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            ++Paints;
        return false;
    }
};

// Runs the event loop until the view painted once more.
void WaitForPaint(QsciScintilla &edit, PaintWatch &watch)
{
    const int before = watch.Paints;
    edit.viewport()->update();
    for (int i = 0; i < 100000 && watch.Paints == before; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double Ms(QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: peer_qscintilla <scenario> <file> [argument]\n");
        return 2;
    }
    QElapsedTimer sinceStart;
    sinceStart.start();
    QApplication app(argc, argv);
    const QString scenario = QString::fromLocal8Bit(argv[1]);
    const QString file = QString::fromLocal8Bit(argv[2]);
    const long long arg = argc > 3 ? std::atoll(argv[3]) : 0;

    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 3;
    const double before = RssMB("VmRSS:");
    QElapsedTimer t;
    t.start();
    const QString text = QString::fromUtf8(f.readAll());
    f.close();
    QsciScintilla edit;
    QsciLexerCSS lexer;
    edit.setLexer(&lexer);
    edit.setMarginLineNumbers(0, true);
    edit.setMarginWidth(0, QStringLiteral("0000000"));
    edit.setFolding(QsciScintilla::BoxedTreeFoldStyle);
    edit.setWrapMode(QsciScintilla::WrapNone);
    edit.setText(text);
    const double loadMs = Ms(t);
    PaintWatch watch;
    edit.viewport()->installEventFilter(&watch);
    edit.resize(1000, 700);
    edit.show();
    WaitForPaint(edit, watch);
    const double openMs = Ms(t);

    std::string out;
    auto put = [&out](const char *key, double v) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s%s=%.3f", out.empty() ? "" : " ", key, v);
        out += buf;
    };
    put("open_ms", openMs);
    put("load_ms", loadMs);
    put("start_to_screen_ms", Ms(sinceStart));

    if (scenario == QLatin1String("first-screen")) {
        // figures above
    } else if (scenario == QLatin1String("highlight-all")) {
        QElapsedTimer h;
        h.start();
        edit.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        const double ms = Ms(h);
        put("highlight_ms", ms);
        put("MB_per_s", double(f.size()) / 1e6 / (ms / 1000));
    } else if (scenario == QLatin1String("jump")) {
        QElapsedTimer h;
        h.start();
        edit.setCursorPosition(int(arg), 0);
        edit.ensureLineVisible(int(arg));
        WaitForPaint(edit, watch);
        put("jump_ms", Ms(h));
    } else if (scenario == QLatin1String("ctrl-end")) {
        QElapsedTimer h;
        h.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::sendEvent(&edit, &press);
        WaitForPaint(edit, watch);
        put("ctrl_end_ms", Ms(h));
    } else if (scenario == QLatin1String("delete-all")) {
        QElapsedTimer h;
        h.start();
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::sendEvent(&edit, &selectAll);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &del);
        WaitForPaint(edit, watch);
        put("delete_ms", Ms(h));
        h.restart();
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::sendEvent(&edit, &undo);
        WaitForPaint(edit, watch);
        put("undo_ms", Ms(h));
        put("lines_after_undo", edit.lines());
    } else if (scenario == QLatin1String("type-end")) {
        // The caret at the end of the (single) line, each key typed and painted.
        const int last = edit.lines() - 1;
        edit.setCursorPosition(last, edit.text(last).size());
        edit.setFocus();
        WaitForPaint(edit, watch);
        std::vector<double> ms;
        const int keys = arg > 0 ? int(arg) : 1000;
        QElapsedTimer budget;
        budget.start();
        for (int i = 0; i < keys && budget.elapsed() < 60000; ++i) {
            const QChar ch = QChar(u'a' + i % 26);
            QElapsedTimer k;
            k.start();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i % 26, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&edit, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + i % 26, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(&edit, &release);
            QCoreApplication::processEvents();
            ms.push_back(Ms(k));
        }
        std::sort(ms.begin(), ms.end());
        put("keys", double(ms.size()));
        put("median_ms", ms[ms.size() / 2]);
        put("p99_ms", ms[std::min(ms.size() - 1, ms.size() * 99 / 100)]);
    } else if (scenario == QLatin1String("memory")) {
        edit.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    } else {
        std::fprintf(stderr, "unknown scenario\n");
        return 2;
    }
    put("rss_before_MB", before);
    put("rss_MB", RssMB("VmRSS:"));
    put("peak_MB", RssMB("VmHWM:"));
    put("file_MB", double(f.size()) / 1e6);
    std::printf("%s\n", out.c_str());
    std::fflush(stdout);
    return 0;
}
