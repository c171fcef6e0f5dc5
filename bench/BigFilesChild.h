#pragma once
// What a big-file scenario process needs, whichever editor it runs: bench_bigfiles'
// child and the QScintilla peer (built apart, with Qt and the standard library only)
// time, wait for paints, send keys and print their figures the same way.

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace bigfiles {

// Figures by name: milliseconds, MB of 10^6 bytes, counts.
using Figures = std::map<std::string, double>;

// A field of /proc/self/status ("VmRSS:", "VmHWM:") in MB.
inline double StatusMB(const char *Field)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(Field, 0) == 0)
            return std::stod(line.substr(std::string(Field).size())) * 1024 / 1e6;
    return 0;
}

inline double Ms(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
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

// Runs the event loop until the view painted once more (Ask: after asking it to).
inline void WaitForPaint(QAbstractScrollArea &View, PaintWatch &Watch, bool Ask = false)
{
    const int before = Watch.Paints;
    if (Ask)
        View.viewport()->update();
    for (int i = 0; i < 100000 && Watch.Paints == before; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

inline void SendKey(QWidget &W, int Key, Qt::KeyboardModifiers Mods,
                    const QString &Text = QString())
{
    QKeyEvent press(QEvent::KeyPress, Key, Mods, Text);
    QCoreApplication::sendEvent(&W, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Mods, Text);
    QCoreApplication::sendEvent(&W, &release);
}

// Sends Keys keys (Send(i) sends the i-th), each followed by the events it caused,
// within a minute; keys, median_ms and p99_ms go into Out.
inline void TimeKeys(int Keys, const std::function<void(int)> &Send, Figures &Out)
{
    std::vector<double> ms;
    QElapsedTimer budget;
    budget.start();
    for (int i = 0; i < Keys && budget.elapsed() < 60000; ++i) {
        QElapsedTimer k;
        k.start();
        Send(i);
        QCoreApplication::processEvents();
        ms.push_back(Ms(k));
    }
    if (ms.empty())
        return;
    std::sort(ms.begin(), ms.end());
    Out["keys"] = double(ms.size());
    Out["median_ms"] = ms[ms.size() / 2];
    Out["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    Out["max_ms"] = ms.back();
}

// Says, on a line of its own, that the first screen is painted: the parent times the
// process from its start until this line (start-up, loading and the first paint), before
// the figures that follow.
inline void AnnounceFirstScreen()
{
    std::printf("painted\n");
    std::fflush(stdout);
}

// One line of key=value pairs on standard output, as the parent reads them.
inline void PrintFigures(const Figures &Out)
{
    std::string line;
    for (const auto &[k, v] : Out) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s%s=%.3f", line.empty() ? "" : " ", k.c_str(), v);
        line += buf;
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

} // namespace bigfiles
