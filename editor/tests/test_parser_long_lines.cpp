// Every shipped rule script highlights a long line with work in proportion to its
// length, whatever the line holds and whichever state it starts in: one long line of
// "[" or ":" (a minified file, a pasted blob) must not freeze the editor.

#include "editor/EasyParserScripts.h"
#include "editor/tests/test_parser_support.h"
#include "testing/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace editor;

namespace {

// Each script's name, from the shipped files, so a new script is held to this too.
std::vector<std::string> ShippedScripts()
{
    std::vector<std::string> names;
    const QDir dir(testing_support::dataDir() + "/parsers");
    for (const QString &f : dir.entryList({"*.dat"}, QDir::Files, QDir::Name))
        names.push_back(QFileInfo(f).completeBaseName().toStdString());
    return names;
}

// What a long line is made of: every printable character alone, and the openings of
// the rules that read ahead (links, look-aheads for a brace, tags, strings, calls).
QStringList Units()
{
    QStringList units;
    for (char16_t c = 32; c < 127; ++c)
        units << QString(QChar(c));
    units << "[](" << "![](" << "[a]" << "<!--" << "/*" << "url(" << "a:" << "a(" << ".m("
          << "#{" << "${" << "<a " << "<a {" << "<a{" << "<a b={" << "<a b=" << "\"a" << "'a"
          << "`a" << "``a" << "**a" << "__a" << "*a" << "_a" << "a{" << "a:b;" << "@m " << "&:"
          << "<?php " << "a=" << "a " << "(a" << "-a" << "--a" << "!a" << "a.b" << "1." << "#a"
          << "$a" << "@a(" << "a<b" << "{{" << "}}" << "a-" << "#{a" << "\\";
    return units;
}

class LongLines : public ::testing::TestWithParam<std::string> {};

} // namespace

TEST_P(LongLines, WorkGrowsWithTheLineNotItsSquare)
{
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    TEasyEditorParser p;
    p.setObjectName(QString::fromStdString(GetParam()));
    ASSERT_TRUE(InitParserScript(p));
    // At this length a rule that reads to the end of the line from each character
    // costs thousands of characters per character; a linear one a few dozen.
    constexpr int N = 6000;
    constexpr std::uint64_t PerCharacter = 48;
    const int states = std::max(1, int(p.States().size()));
    for (const QString &unit : Units()) {
        QString line;
        while (line.size() < N)
            line += unit;
        line.truncate(N);
        for (int state = 0; state < states; ++state) {
            TEasyParseContext ctx;
            ctx.State = state;
            std::vector<quint16> codes;
            const std::uint64_t before = EasyPatternWork();
            ParseLineCodes(p, 0, line, ctx, codes);
            const std::uint64_t work = EasyPatternWork() - before;
            EXPECT_LE(work, PerCharacter * N)
                << GetParam() << ", state " << p.States().value(state).toStdString()
                << ", a line of \"" << unit.toStdString() << "\"";
        }
    }
    SetParserScriptsDir(QString());
}

TEST(LongLines, TheShippedScriptsAreFound)
{
    const auto names = ShippedScripts();
    for (const char *name : {"CSSParser", "LessParser", "MarkdownParser", "JSParser"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

INSTANTIATE_TEST_SUITE_P(ShippedScripts, LongLines, ::testing::ValuesIn(ShippedScripts()),
                         [](const auto &info) { return info.param; });
