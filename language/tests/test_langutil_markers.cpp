/*
 * Checks the helpers that mark the caret's element for the preview, complete protocol-relative
 * links and embolden one argument of a call tip. The helpers work on plain strings, so a case is a
 * source text with the exact text expected back. InsertCaretMarkerId alone edits its argument in
 * place and reports through two further out parameters, which is why its test also compares the
 * text where nothing may change.
 */
#include "language/langutil_markers.h"

#include <gtest/gtest.h>

using namespace language;

TEST(PreviewMarkers, PositionsOfStartTags)
{
    // The number is the 1-based offset of the "<" in the text as passed in, not shifted by
    // attributes added earlier: in "<div><span>" the span gets 6 although the div has already
    // grown. The html, head, title and br tags get none, nor does a tag whose ">" is missing.
    const struct {
        const char *html, *marked;
    } cases[] = {
        {"<p>x</p>", "<p astravoedpos=\"1\" >x</p>"},
        {"<p>abcde<img src=a />", "<p astravoedpos=\"1\" >abcde<img src=a  astravoedpos=\"9\" />"},
        {"<html><head><title>t</title></head><br><div>",
         "<html><head><title>t</title></head><br><div astravoedpos=\"40\" >"},
        {"<!-- <b> --><i>", "<!-- <b> --><i astravoedpos=\"13\" >"},
        {"<div><span>a</span></div>",
         "<div astravoedpos=\"1\" ><span astravoedpos=\"6\" >a</span></div>"},
        {"<p>x</p>tail", "<p astravoedpos=\"1\" >x</p>tail"},
        {"<p>x<b class=", "<p astravoedpos=\"1\" >x<b class="},
        {"no tags", "no tags"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InsertCaretMarkerAttribute(QLatin1String(c.html)).toStdString(), c.marked)
            << c.html;
}

TEST(PreviewMarkers, IdOfTheElementAtTheCaret)
{
    QString html = QStringLiteral("<div id=\"main\"><p>text</p> here</div>");
    QString id;
    bool inserted = true;
    ASSERT_TRUE(InsertCaretMarkerId(html, html.indexOf(QLatin1String("here")) + 1, id, inserted));
    EXPECT_EQ(id, QStringLiteral("main"));
    EXPECT_FALSE(inserted);
    EXPECT_EQ(html, QStringLiteral("<div id=\"main\"><p>text</p> here</div>"));

    // The bar marks the caret and is removed before the call. The br and img elements hold no
    // content and the span is closed, so the enclosing element is the div.
    html = QStringLiteral("<div class=x><br><img src=a /><span>s</span> he|re</div>");
    const int caret = html.indexOf(u'|');
    html.remove(caret, 1);
    ASSERT_TRUE(InsertCaretMarkerId(html, caret, id, inserted));
    EXPECT_TRUE(inserted);
    EXPECT_EQ(id, QStringLiteral("astravoedposID"));
    EXPECT_TRUE(html.startsWith(QLatin1String("<div class=x id=\"astravoedposID\" >")));

    // Inside a tag: that tag.
    html = QStringLiteral("<section><p class=\"a\">t</p></section>");
    ASSERT_TRUE(InsertCaretMarkerId(html, html.indexOf(QLatin1String("class")) + 2, id, inserted));
    EXPECT_TRUE(html.contains(QLatin1String("<p class=\"a\" id=\"astravoedposID\" >")));

    html = QStringLiteral("text before <p>x</p>");
    EXPECT_FALSE(InsertCaretMarkerId(html, 3, id, inserted));
    EXPECT_EQ(html, QStringLiteral("text before <p>x</p>"));
}

TEST(PreviewMarkers, ProtocolRelativeLinks)
{
    EXPECT_EQ(FixProtocolRelativeUrls(QStringLiteral("<a href=\"//x.org/\"><img src='//y.org/i'>")),
              QStringLiteral("<a href=\"http://x.org/\"><img src='http://y.org/i'>"));
    const QString script = QStringLiteral("<script>s = 'src=\"//z';</script> href=\"//q");
    EXPECT_EQ(FixProtocolRelativeUrls(script), script);
    EXPECT_EQ(FixProtocolRelativeUrls(QStringLiteral("<a href=\"http://x\">")),
              QStringLiteral("<a href=\"http://x\">"));
}

TEST(CallTips, BoldArgument)
{
    // Arguments count from 0, and the bold run takes in the comma behind the argument. Index 5 is
    // past the last argument and changes nothing, while -1 selects the last one.
    const QString sig = QStringLiteral("f(a, b, c)");
    EXPECT_EQ(BoldCallTipArgument(sig, 0), QStringLiteral("f({\\b a,} b, c)"));
    EXPECT_EQ(BoldCallTipArgument(sig, 1), QStringLiteral("f(a,{\\b  b,} c)"));
    EXPECT_EQ(BoldCallTipArgument(sig, 2), QStringLiteral("f(a, b,{\\b  c})"));
    EXPECT_EQ(BoldCallTipArgument(sig, 5), sig);
    EXPECT_EQ(BoldCallTipArgument(sig, -1), QStringLiteral("f(a, b,{\\b  c})"));
    // The comma inside the quoted default separates nothing, so index 1 is n.
    EXPECT_EQ(BoldCallTipArgument(QStringLiteral("g(s = \"x,y\", n)"), 1),
              QStringLiteral("g(s = \"x,y\",{\\b  n})"));
    EXPECT_EQ(BoldCallTipArgument(QStringLiteral("h(a[, b])"), 1),
              QStringLiteral("h(a[,{\\b  b}])"));
    EXPECT_EQ(BoldCallTipArgument(QStringLiteral("no parens"), 0), QStringLiteral("no parens"));
}
