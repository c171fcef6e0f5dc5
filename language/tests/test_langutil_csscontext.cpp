/*
 * Checks what GetCssCompletionContext reports for a caret in a style sheet: a property name (Kind
 * 1), a value (Kind 2), a name inside var(), or no completion at all. context() makes a FakeEditor
 * from text with a caret mark, fills its styles through cssStyles() and returns the flag together
 * with the filled context. The tests then compare kind, word range and ACType.
 */
#include "language/langutil_csscontext.h"

#include "FakeEditor.h"

#include <gtest/gtest.h>

using namespace language;

namespace {

// Styles a style sheet the way the CSS rule script would, enough for the
// completion context: selectors, brackets, property names, symbols, values,
// strings and comments.
QStringList cssStyles(const QString &t)
{
    // Has to end up with exactly one entry per character, or the styles after a gap would belong
    // to the wrong text.
    QStringList s;
    bool inRule = false, inValue = false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'/' && i + 1 < t.size() && t.at(i + 1) == u'*') {
            // Searching from i + 2 keeps the star of the opening mark from also closing the
            // comment. Without an end mark the comment runs to the end of the text.
            int e = t.indexOf(QLatin1String("*/"), i + 2);
            e = e < 0 ? t.size() : e + 2;
            for (; i < e; ++i)
                s << QStringLiteral("tcsscomment");
            // The inner loop stops at e and the outer loop adds one more, so without this step the
            // character after the comment would get no style.
            --i;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            int e = t.indexOf(c, i + 1);
            e = e < 0 ? t.size() : e + 1;
            for (; i < e; ++i)
                s << QStringLiteral("tcssstring");
            --i;
            continue;
        }
        if (c == u'{' || c == u'}') {
            inRule = c == u'{';
            inValue = false;
            s << QStringLiteral("tcssbracket");
        } else if (c.isSpace()) {
            s << QStringLiteral("twhitespace");
        } else if (!inRule) {
            s << QStringLiteral("tcssselector");
        } else if (c == u':' && !inValue) {
            // The first colon ends the property name; later ones up to the semicolon are styled as
            // part of the value.
            inValue = true;
            s << QStringLiteral("tcsssymbol");
        } else if (c == u';') {
            inValue = false;
            s << QStringLiteral("tcsssymbol");
        } else {
            s << (inValue ? QStringLiteral("tcssvalue") : QStringLiteral("tcssproperty"));
        }
    }
    return s;
}

struct Result {
    bool ok;
    TCssCompletionContext c;
};

Result context(const char *withCaret, bool forced = false)
{
    FakeEditor e = FakeEditor::withCaret(QString::fromLatin1(withCaret));
    e.Styles = cssStyles(e.Text);
    Result r;
    // A known start value: the tests expect it back as 100, or as 101 to 103, depending on what
    // follows the word.
    r.c.ACType = 100;
    r.ok = GetCssCompletionContext(&e, false, forced, r.c);
    return r;
}

} // namespace

TEST(CssContext, PropertyNamesAndNewDeclarations)
{
    Result r = context("a { |}");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Kind, 1);

    r = context("a { co|lor: red }");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Kind, 1);
    EXPECT_EQ(r.c.ACType, 102); // ":" follows: only the name is replaced
    EXPECT_EQ(r.c.WordStart, 5);
    EXPECT_EQ(r.c.WordLength, 5);

    r = context("a { color: red; |}");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Kind, 1);
}

TEST(CssContext, ValuesVariablesCommentsAndSemicolons)
{
    Result r = context("a { color: |}");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Kind, 2);
    EXPECT_EQ(r.c.PropertyName, QStringLiteral("color"));

    r = context("a { color: re| }");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Kind, 2);
    EXPECT_EQ(r.c.Word, QStringLiteral("re"));
    EXPECT_EQ(r.c.WordStart, 12);

    r = context("a { color: var(--ma| }");
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.c.InVar);
    EXPECT_EQ(r.c.VarName, QStringLiteral("--ma"));
    EXPECT_EQ(r.c.VarStart, 16);

    r = context("a { font-family: \"Op|en Sans\" }");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Kind, 2);
    EXPECT_EQ(r.c.Word, QStringLiteral("Open Sans"));
    EXPECT_EQ(r.c.WordStart, 19); // inside the quotes

    EXPECT_FALSE(context("a { /* co|lor */ }").ok);
    // Right behind the semicolon nothing is offered, while one blank further on, as in the test
    // above, a new declaration begins.
    EXPECT_FALSE(context("a { color: red;| }").ok);
    EXPECT_FALSE(context("   ").ok);
}

// What follows the word decides the insertion: blanks, comments and strings
// between them do not.
TEST(CssContext, CommentsAndStringsAfterTheWord)
{
    const struct {
        const char *text;
        // A colon directly behind the name gives 102, but 100 with a blank or comment before it. A
        // semicolon gives 103 either way. In a value, a closing bracket next gives 101 and a
        // further value 102.
        int kind, acType;
    } cases[] = {
        {"a { colo|: red }", 1, 102},          {"a { colo| : red }", 1, 100},
        {"a { colo| /* c */ : red }", 1, 100}, {"a { colo|; }", 1, 103},
        {"a { colo| /* c */ ; }", 1, 103},     {"a { color: re| }", 2, 101},
        {"a { color: re| /* c */ }", 2, 101},  {"a { color: re| /* c */ blue }", 2, 102},
    };
    for (const auto &c : cases) {
        const Result r = context(c.text);
        ASSERT_TRUE(r.ok) << c.text;
        EXPECT_EQ(r.c.Kind, c.kind) << c.text;
        EXPECT_EQ(r.c.ACType, c.acType) << c.text;
    }
}

// A string still open at the end of the text: the range covers what was
// typed of it, up to the end.
TEST(CssContext, OpenStringAtTheEndOfTheText)
{
    Result r = context("a { font-family: \"Op|en");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Kind, 2);
    EXPECT_EQ(r.c.Word, QStringLiteral("Open"));
    EXPECT_EQ(r.c.WordStart, 19);
    EXPECT_EQ(r.c.WordLength, 4);

    r = context("a { font-family: |\"Open");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Kind, 2);
    // With the caret before the quote, the quote belongs to the word: it and the four letters make
    // 5 characters, from position 18 to the end.
    EXPECT_EQ(r.c.WordStart, 18); // on the quote
    EXPECT_EQ(r.c.WordLength, 5);
    EXPECT_EQ(r.c.Word, QStringLiteral("\"Open"));

    // A closed string keeps its range inside the quotes.
    r = context("a { font-family: \"Op|en\" }");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.c.Word, QStringLiteral("Open"));
    EXPECT_EQ(r.c.WordLength, 4);
}
