// Peer for bench_highlight: highlights a file with KSyntaxHighlighting (KF5,
// Qt 5) and prints the seconds spent highlighting, nothing else. Built apart
// from the project (it needs Qt 5); see bench_highlight.cpp for the command.
//
//   peer_ksyntaxhighlighting <definition name> <file>

#include <KSyntaxHighlighting/AbstractHighlighter>
#include <KSyntaxHighlighting/Definition>
#include <KSyntaxHighlighting/Format>
#include <KSyntaxHighlighting/Repository>
#include <KSyntaxHighlighting/State>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

class CountingHighlighter : public KSyntaxHighlighting::AbstractHighlighter {
public:
    long long Formats = 0;
    using KSyntaxHighlighting::AbstractHighlighter::highlightLine;

protected:
    void applyFormat(int, int, const KSyntaxHighlighting::Format &) override { ++Formats; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <definition> <file>\n", argv[0]);
        return 2;
    }
    KSyntaxHighlighting::Repository repo;
    const auto def = repo.definitionForName(QString::fromUtf8(argv[1]));
    if (!def.isValid()) {
        std::fprintf(stderr, "no definition %s\n", argv[1]);
        return 2;
    }
    QFile f(QString::fromLocal8Bit(argv[2]));
    if (!f.open(QIODevice::ReadOnly))
        return 2;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));

    CountingHighlighter h;
    h.setDefinition(def);
    KSyntaxHighlighting::State state;
    QElapsedTimer timer;
    timer.start();
    for (const QString &line : lines)
        state = h.highlightLine(line, state);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("%.6f %lld\n", seconds, h.Formats);
    return 0;
}
