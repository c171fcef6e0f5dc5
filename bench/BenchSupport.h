#pragma once

#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

#include <map>
#include <memory>

namespace bench_support {

// A size line of /proc/self/status in KiB ("VmRSS:", "VmHWM:"); 0 when unknown.
inline long statusKiB(const char *Key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(Key))
            return line.mid(int(strlen(Key))).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Lets the peak resident size start again from the present size.
inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// One line of a generated style sheet, about 50 bytes: 2,000,000 lines make 100 MB.
inline QByteArray CssLine(int i)
{
    switch (i % 4) {
    case 0:
        return QByteArray("    .block-") + QByteArray::number(i) +
               " > a:hover { color: #a0b0c0; }\n";
    case 1:
        return QByteArray("      margin: 0 auto 4px ") + QByteArray::number(i % 97) +
               "px; padding: 1.5em;\n";
    case 2:
        return QByteArray("      background: url(img/bg") + QByteArray::number(i % 13) +
               ".png) no-repeat;  \n";
    default:
        return QByteArray("}/* ") + QByteArray::number(i) +
               " end of rule, keep this comment here */\n";
    }
}

// The 2,000,000-line style sheet of CssLine rows (about 100 MB) in the temporary folder.
// Kept between runs: generating it costs more than the measurements.
inline const QString &BigCssFile()
{
    static const QString path = QDir::temp().filePath("corvane_bench_2m_lines_v2.css");
    static bool ready = false;
    if (!ready && QFileInfo(path).size() < 95000000) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        QByteArray block;
        for (int i = 0; i < 2000000; ++i) {
            block += CssLine(i);
            if (block.size() > (4 << 20)) {
                f.write(block);
                block.clear();
            }
        }
        f.write(block);
    }
    ready = true;
    return path;
}

// One highlighter per shipped rule script ("CSSParser", "HTMLParser" ...), loaded once
// from the source tree's data folder and shared by the benchmarks of a program.
inline editor::TEasyEditorParser &ShippedParser(const char *name)
{
    static std::map<QString, std::unique_ptr<editor::TEasyEditorParser>> parsers;
    auto &p = parsers[QString::fromLatin1(name)];
    if (!p) {
        p = std::make_unique<editor::TEasyEditorParser>();
        p->setObjectName(QString::fromLatin1(name));
        editor::SetParserScriptsDir(QStringLiteral(CORVANE_SOURCE_DIR "/data/parsers"));
        editor::InitParserScript(*p);
    }
    return *p;
}

} // namespace bench_support
