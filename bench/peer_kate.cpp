// Peer for bench_open: opens a file in KTextEditor (KF5, Qt 5), the editor
// component Kate opens files with, shows its view and paints the first screen.
// Prints the seconds from the open to the painted screen and the peak resident
// memory in KiB, nothing else. Built apart from the project (it needs Qt 5); see
// bench_open.cpp for the command.
//
//   peer_kate <file>

#include <KTextEditor/Document>
#include <KTextEditor/Editor>
#include <KTextEditor/View>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>

#include <cstdio>

namespace {

long peakKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <file>\n", argv[0]);
        return 2;
    }
    KTextEditor::Editor *editor = KTextEditor::Editor::instance();
    QElapsedTimer timer;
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
    view->repaint();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%.4f %ld %d\n", seconds, peakKiB(), doc->lines());
    return 0;
}
