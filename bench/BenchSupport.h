#pragma once

#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"
#include "foundation/registryAPI.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstring>

#include <map>
#include <memory>

namespace bench_support {

// Settings under ConfigDir (as XDG_CONFIG_HOME) for a program started by a bench: nothing
// opened at start but what the command line names, and no welcome wizard.
inline void WriteQuietStartSettings(const QString &ConfigDir)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(ConfigDir));
    {
        foundation::TRegistryAPI reg;
        reg.OpenKey("\\Software\\Vendrel\\Corvane\\7.0\\Settings", true);
        reg.WriteInteger("StartOpen", 2);
        reg.OpenKey("\\Software\\Vendrel\\Corvane\\7.0\\General", true);
        reg.WriteBool("ShowWelcome", false);
    }
    qputenv("XDG_CONFIG_HOME", saved);
}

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

// The folder of real-world style sheets that bench/fetch_real_css.sh fills (npm packages,
// outside the repository): CORVANE_BENCH_CSS, else /tmp/corvane-bench-css. Empty when the
// sheets are not there; the benchmarks that need them then say how to fetch them.
inline QString RealCssFolder()
{
    const QString dir = qEnvironmentVariableIsEmpty("CORVANE_BENCH_CSS")
                            ? QStringLiteral("/tmp/corvane-bench-css")
                            : qEnvironmentVariable("CORVANE_BENCH_CSS");
    return QDir(dir + QStringLiteral("/css")).isEmpty() ? QString() : dir;
}

inline const char *RealCssMissing()
{
    return "real style sheets missing: run bench/fetch_real_css.sh (npm)";
}

// The readable sheets of RealCssFolder repeated in turn up to at least MB megabytes
// (10^6 bytes), written once to the temporary folder; empty without the sheets.
inline QString RealCssFile(int MB)
{
    const QString dir = RealCssFolder();
    if (dir.isEmpty())
        return QString();
    const QString path = QDir::temp().filePath(QStringLiteral("corvane_bench_real_%1MB.css").arg(MB));
    const qint64 want = qint64(MB) * 1000000;
    if (QFileInfo(path).size() >= want)
        return path;
    QByteArray sheets;
    const QDir css(dir + QStringLiteral("/css"));
    for (const QString &name : css.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name)) {
        QFile f(css.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            sheets += f.readAll();
        if (!sheets.endsWith('\n'))
            sheets += '\n';
    }
    QFile out(path);
    if (sheets.isEmpty() || !out.open(QIODevice::WriteOnly))
        return QString();
    for (qint64 written = 0; written < want; written += sheets.size())
        out.write(sheets);
    return path;
}

// RealCssFile's sheets in a single-byte code page (Latin-1), each copy headed by a comment
// with accented letters, so that no reader takes the file for UTF-8: a code-page document
// of at least MB megabytes, written once to the temporary folder.
inline QString RealCssLatin1File(int MB)
{
    const QString dir = RealCssFolder();
    if (dir.isEmpty())
        return QString();
    const QString path =
        QDir::temp().filePath(QStringLiteral("corvane_bench_real_%1MB_latin1.css").arg(MB));
    const qint64 want = qint64(MB) * 1000000;
    if (QFileInfo(path).size() >= want)
        return path;
    QString sheets = QStringLiteral("/* Feuille de style: \u00e9t\u00e9, na\u00efve, "
                                    "d\u00e9j\u00e0 vu, \u00a9 \u00bd */\n");
    const QDir css(dir + QStringLiteral("/css"));
    for (const QString &name : css.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name)) {
        QFile f(css.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            sheets += QString::fromUtf8(f.readAll());
        if (!sheets.endsWith(u'\n'))
            sheets += u'\n';
    }
    const QByteArray bytes = sheets.toLatin1();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return QString();
    for (qint64 written = 0; written < want; written += bytes.size())
        out.write(bytes);
    return path;
}

// The minified sheets of RealCssFolder joined into one line of at least Bytes bytes
// (line breaks inside them dropped), written once to the temporary folder.
inline QString RealMinifiedLineFile(qint64 Bytes)
{
    const QString dir = RealCssFolder();
    if (dir.isEmpty())
        return QString();
    const QString path =
        QDir::temp().filePath(QStringLiteral("corvane_bench_real_line_%1.css").arg(Bytes));
    if (QFileInfo(path).size() >= Bytes)
        return path;
    QByteArray sheets;
    const QDir min(dir + QStringLiteral("/min"));
    for (const QString &name : min.entryList({QStringLiteral("*.css")}, QDir::Files, QDir::Name)) {
        QFile f(min.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            sheets += f.readAll();
    }
    sheets.replace('\r', "");
    sheets.replace('\n', "");
    QFile out(path);
    if (sheets.isEmpty() || !out.open(QIODevice::WriteOnly))
        return QString();
    QByteArray line;
    while (line.size() < Bytes)
        line += sheets;
    out.write(line);
    return path;
}

// Lines blocks deep of "div {" each on its own line, closed again when Closed: the
// nesting that makes every line end with a longer save-state stack.
inline QString NestedCssFile(int Lines, bool Closed)
{
    const QString path = QDir::temp().filePath(
        QStringLiteral("corvane_bench_nested_%1%2.css").arg(Lines).arg(Closed ? "c" : "o"));
    if (QFileInfo::exists(path))
        return path;
    QByteArray text;
    for (int i = 0; i < Lines; ++i)
        text += Closed ? "div {\n" : "a {\n";
    if (Closed)
        for (int i = 0; i < Lines; ++i)
            text += "}\n";
    QFile out(path);
    if (out.open(QIODevice::WriteOnly))
        out.write(text);
    return path;
}

// Writes Count copies of Word into File, each across the edge of a 64K-character
// block (its first three characters before the edge, counted in the text as it is with the
// words in it), spread evenly over the text: a long line's Replace All then rewrites text
// in blocks far apart and across their edges. A planted word never splits a CR LF.
inline bool PlantWords(const QString &File, const QString &Word, int Count)
{
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QString in = QString::fromUtf8(f.readAll());
    f.close();
    constexpr qsizetype block = qsizetype(64) << 10;
    const QString &word = Word;
    const qsizetype blocks = in.size() / block;
    const qsizetype step = std::max<qsizetype>(1, blocks / std::max(Count, 1));
    QString out;
    out.reserve(in.size() + Count * word.size());
    qsizetype copied = 0;
    for (int k = 1; k <= Count; ++k) {
        qsizetype at = k * step * block - 3 - out.size() + copied; // in the input
        if (at <= copied || at >= in.size())
            break;
        if (in[at - 1] == u'\r' && in[at] == u'\n')
            ++at;
        out += QStringView(in).mid(copied, at - copied);
        out += word;
        copied = at;
    }
    out += QStringView(in).mid(copied);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(out.toUtf8()) > 0;
}

} // namespace bench_support
