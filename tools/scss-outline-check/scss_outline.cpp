// Reads each Sass (.scss) or Less source named on the command line and prints
// one JSON line: the outline's rules, and one letter per character of what
// the highlighter coloured it as. check.mjs sets these beside postcss-scss and
// postcss-less.

#include "language/langutil_style.h"

#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyRegExpr.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace language;

namespace {

// An empty return can mean an empty file or a failed open, so callers test ok and not the text.
QString readUtf8(const QString &path, bool &ok)
{
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark is not part of the source; left in, it would shift the offsets and letters
    // by one.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// One letter per token kind: "s" the parts of a selector, "p" a property name,
// "v" a value word, "i" a variable or interpolation, "q" a string, "c" a
// comment, "a" an at-rule, "f" a function, "n" a number, "u" a URL, "w" a
// blank, "o" anything else, "-" no token.
char tokenLetter(const QString &token)
{
    // The five selector kinds share one letter, so they are matched as a list ahead of the
    // one-to-one table.
    static const QStringList selectors{"tcssselector", "tcssclass", "tcssid", "tcsspseudo",
                                       "tcssattribute"};
    static const QHash<QString, char> letters{
        {"tcssresword", 'p'}, {"tcssvalue", 'v'},   {"tcssvariable", 'i'}, {"tcssstring", 'q'},
        {"tcsscomment", 'c'}, {"tcssatrule", 'a'},  {"tcssfunction", 'f'}, {"tcssinteger", 'n'},
        {"turl", 'u'},        {"twhitespace", 'w'}, {"tnone", 'o'}};
    if (selectors.contains(token))
        return 's';
    // A token name missing from the table gives "o", an empty name gives "-": the first has a
    // token, the second has none.
    return token.isEmpty() ? '-' : letters.value(token, 'o');
}

// Builds a string exactly as long as text, so a letter and its source character share one index.
// Line breaks hold their places with "-": "a\r\nb" gives four characters, the middle two being
// "-".
QString tokenLetters(editor::TEasyEditorParser &parser, const QString &text)
{
    QString out;
    out.reserve(text.size());
    // One context goes through the lines in order, so that a construct left open on one line, such
    // as a comment, can carry on in the next.
    editor::TEasyParseContext ctx;
    ctx.State = parser.InitialState();
    const QStringList lines = text.split(u'\n');
    std::vector<quint16> codes;
    for (int i = 0; i < lines.size(); ++i) {
        // The carriage return is cut off before parsing, so the rules see the same line with
        // either kind of line ending; its place is filled in again below.
        const QString line = lines[i].endsWith(u'\r') ? lines[i].chopped(1) : lines[i];
        codes.clear();
        editor::ParseLineCodes(parser, i, line, ctx, codes);
        for (size_t c = 0; c < size_t(line.size()); ++c) {
            // The loop follows the line's length, not the codes': a character without a code
            // counts as 0xFFFF, the mark for no token, and still gets its "-".
            const quint16 code = c < codes.size() ? codes[c] : 0xFFFF;
            out +=
                QLatin1Char(tokenLetter(code == 0xFFFF ? QString() : parser.Tokens().value(code)));
        }
        if (lines[i].endsWith(u'\r'))
            out += u'-';
        // Splitting gives one piece more than there are newlines, so the last piece adds no place
        // for one.
        if (i + 1 < lines.size())
            out += u'-';
    }
    return out;
}

// On failure the object has just the file and the failure; otherwise it has the outline and its
// time, and the letters with theirs if withTokens is set.
QJsonObject readSource(const QString &path, bool withTokens)
{
    QJsonObject out{{QStringLiteral("file"), path}};
    bool ok = false;
    const QString text = readUtf8(path, ok);
    if (!ok) {
        out.insert(QStringLiteral("failure"), QStringLiteral("cannot read the file"));
        return out;
    }
    const bool less =
        QFileInfo(path).suffix().compare(QLatin1String("less"), Qt::CaseInsensitive) == 0;
    QElapsedTimer timer;
    timer.start();
    TStyleSelectors rules;
    ParseStyleSheet(text, false, rules, TStyleTexts::Full, StyleDialectOfFile(path));
    // Nanoseconds become fractional milliseconds: 2500000 ns is written as 2.5.
    out.insert(QStringLiteral("outlineMs"), double(timer.nsecsElapsed()) / 1e6);
    QJsonArray list;
    for (const TStyleSelector &r : std::as_const(rules)) {
        QJsonArray props;
        for (const TCSSProperty &prop : r.Properties)
            props.append(prop.PropertyName);
        // Variables declared in the rule count as declarations too, mere references do not. They
        // follow the properties, so the list is not in source order.
        for (const TCSSVariable &v : r.Variables)
            if (!v.IsRef)
                props.append(v.VarName);
        list.append(QJsonObject{{QStringLiteral("name"), r.Name},
                                {QStringLiteral("media"), r.Media},
                                {QStringLiteral("parent"), r.Parent},
                                {QStringLiteral("start"), r.Start},
                                {QStringLiteral("styleStart"), r.StyleStart},
                                {QStringLiteral("styleEnd"), r.StyleEnd},
                                {QStringLiteral("declarations"), props}});
    }
    out.insert(QStringLiteral("outline"), list);
    if (withTokens) {
        // The parsers outlive the call, so a run over many files loads a dialect's rule script
        // once. An empty token table marks a parser that is not loaded yet.
        static editor::TEasyEditorParser sass, lessParser;
        editor::TEasyEditorParser &parser = less ? lessParser : sass;
        if (parser.Tokens().isEmpty()) {
            parser.setObjectName(less ? QStringLiteral("LessParser")
                                      : QStringLiteral("SassParser"));
            editor::InitParserScript(parser);
        }
        // Restarted after the script is loaded, so the time covers the colouring alone.
        timer.restart();
        out.insert(QStringLiteral("tokens"), tokenLetters(parser, text));
        out.insert(QStringLiteral("highlightMs"), double(timer.nsecsElapsed()) / 1e6);
    }
    return out;
}

// The lines whose colouring takes the pattern engine the most steps per
// character, as "steps/char<TAB>file:line<TAB>text", for finding what a rule
// script spends its time on.
void printSlowLines(const QString &path, int count)
{
    bool ok = false;
    const QString text = readUtf8(path, ok);
    if (!ok)
        return;
    const bool less =
        QFileInfo(path).suffix().compare(QLatin1String("less"), Qt::CaseInsensitive) == 0;
    editor::TEasyEditorParser parser;
    parser.setObjectName(less ? QStringLiteral("LessParser") : QStringLiteral("SassParser"));
    editor::InitParserScript(parser);
    editor::TEasyParseContext ctx;
    ctx.State = parser.InitialState();
    const QStringList lines = text.split(u'\n');
    std::vector<quint16> codes;
    std::vector<std::pair<double, int>> costs;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].endsWith(u'\r') ? lines[i].chopped(1) : lines[i];
        // The counter runs on across lines; the difference between the readings before and after
        // is this line's share.
        const std::uint64_t before = editor::EasyPatternWork();
        editor::ParseLineCodes(parser, i, line, ctx, codes);
        const double steps = double(editor::EasyPatternWork() - before);
        // One is added to the length so that an empty line does not divide by zero: 300 steps on
        // 99 characters give 3.0.
        costs.emplace_back(steps / double(std::max<qsizetype>(1, line.size() + 1)), i);
    }
    // Sorts by cost, highest first; of equal costs the later line comes first, as the index is
    // compared next.
    std::sort(costs.begin(), costs.end(), std::greater<>());
    for (int k = 0; k < count && k < int(costs.size()); ++k)
        std::printf("%.1f\t%s:%d\t%s\n", costs[size_t(k)].first, qPrintable(path),
                    costs[size_t(k)].second + 1,
                    qPrintable(lines[costs[size_t(k)].second].trimmed().left(100)));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Options and their values are taken out of the list, so what remains is read as file names.
    QStringList args = app.arguments().mid(1);
    // --tokens adds the highlighter's letters.
    const bool tokens = args.removeAll(QStringLiteral("--tokens")) > 0;
    const int d = args.indexOf(QStringLiteral("--parsers"));
    if (d >= 0 && d + 1 < args.size()) {
        // Set before the file loop, where the parsers are created and load their scripts.
        editor::SetParserScriptsDir(args.at(d + 1));
        args.remove(d, 2);
    }
    // --slow-lines N: the N costliest lines of each file instead of its outline.
    int slow = 0;
    const int sl = args.indexOf(QStringLiteral("--slow-lines"));
    if (sl >= 0 && sl + 1 < args.size()) {
        // Text that is not a number becomes 0, which leaves the normal outline output on.
        slow = args.at(sl + 1).toInt();
        args.remove(sl, 2);
    }
    if (args.isEmpty()) {
        std::fprintf(stderr,
                     "usage: corvane_scss_outline [--tokens] [--slow-lines N] [--parsers DIR] "
                     "FILE.scss|FILE.less...\n");
        return 2;
    }
    for (const QString &path : std::as_const(args)) {
        if (slow > 0) {
            printSlowLines(path, slow);
            continue;
        }
        const QByteArray line =
            QJsonDocument(readSource(path, tokens)).toJson(QJsonDocument::Compact);
        // Compact JSON contains no line breaks, so the newline written after it separates one
        // file's object from the next.
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
