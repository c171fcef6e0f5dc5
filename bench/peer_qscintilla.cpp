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

#include "BigFilesChild.h"

#include <Qsci/qscilexercss.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFile>

#include <cstdio>

using namespace bigfiles;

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
    Figures out;
    const double before = StatusMB("VmRSS:");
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
    out["load_ms"] = Ms(t);
    PaintWatch watch;
    edit.viewport()->installEventFilter(&watch);
    edit.resize(1000, 700);
    edit.show();
    WaitForPaint(edit, watch, true);
    out["open_ms"] = Ms(t);
    out["start_to_screen_ms"] = Ms(sinceStart);
    AnnounceFirstScreen();

    if (scenario == QLatin1String("first-screen")) {
        // figures above
    } else if (scenario == QLatin1String("highlight-all")) {
        QElapsedTimer h;
        h.start();
        edit.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        const double ms = Ms(h);
        out["highlight_ms"] = ms;
        out["MB_per_s"] = double(f.size()) / 1e6 / (ms / 1000);
    } else if (scenario == QLatin1String("jump")) {
        QElapsedTimer h;
        h.start();
        edit.setCursorPosition(int(arg), 0);
        edit.ensureLineVisible(int(arg));
        WaitForPaint(edit, watch, true);
        out["jump_ms"] = Ms(h);
    } else if (scenario == QLatin1String("ctrl-end")) {
        QElapsedTimer h;
        h.start();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
        QCoreApplication::sendEvent(&edit, &press);
        WaitForPaint(edit, watch, true);
        out["ctrl_end_ms"] = Ms(h);
    } else if (scenario == QLatin1String("delete-all")) {
        QElapsedTimer h;
        h.start();
        QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
        QCoreApplication::sendEvent(&edit, &selectAll);
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(&edit, &del);
        WaitForPaint(edit, watch, true);
        out["delete_ms"] = Ms(h);
        h.restart();
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::sendEvent(&edit, &undo);
        WaitForPaint(edit, watch, true);
        out["undo_ms"] = Ms(h);
        out["lines_after_undo"] = edit.lines();
    } else if (scenario == QLatin1String("type-end")) {
        // The caret at the end of the (single) line, each key typed and painted.
        const int last = edit.lines() - 1;
        edit.setCursorPosition(last, edit.text(last).size());
        edit.setFocus();
        WaitForPaint(edit, watch, true);
        TimeKeys(arg > 0 ? int(arg) : 1000, [&](int i) {
            SendKey(edit, Qt::Key_A + i % 26, Qt::NoModifier, QString(QChar(u'a' + i % 26)));
        }, out);
    } else if (scenario == QLatin1String("enter-wrap")) {
        // Word wrap on, the caret in the middle line, Enter pressed again and again.
        edit.setWrapMode(QsciScintilla::WrapWord);
        const int middle = edit.lines() / 2;
        edit.setCursorPosition(middle, 0);
        edit.ensureLineVisible(middle);
        edit.setFocus();
        WaitForPaint(edit, watch, true);
        TimeKeys(arg > 0 ? int(arg) : 200, [&](int) {
            SendKey(edit, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        }, out);
        out["lines"] = edit.lines();
    } else if (scenario == QLatin1String("memory")) {
        edit.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    } else {
        std::fprintf(stderr, "unknown scenario\n");
        return 2;
    }
    out["rss_before_MB"] = before;
    out["rss_MB"] = StatusMB("VmRSS:");
    out["peak_MB"] = StatusMB("VmHWM:");
    out["file_MB"] = double(f.size()) / 1e6;
    PrintFigures(out);
    return 0;
}
