// The document model without any widget: types, close questions, names.

#include "documents/window/childdoc.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyParserScripts.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "testing/TestSupport.h"

#include <gtest/gtest.h>

using namespace documents;

namespace {

// Puts the global state that the document model reads back to a known start: options, file types,
// the counter for untitled names and the folder of the highlighter scripts.
class ChildDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::ResetOptions();
        foundation::InitSupportedFileTypes();
        // The counter is shared by the whole process; without this the numbers in the caption test
        // would depend on which tests ran earlier.
        ResetUntitledCounter();
        editor::SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    }
};

} // namespace

TEST_F(ChildDocTest, TypeFollowsTheExtensionAndTheBrowserCacheFolder)
{
    // Covers the less obvious rules too: case does not matter, .json counts as JavaScript, both
    // Sass spellings share a type, and an unknown or missing extension gives dtNone. "*.css" is
    // the name pattern of an untitled document. The last row is a page in the browser's cache
    // folder, which is taken as HTML.
    const struct {
        const char *name;
        int type;
    } cases[] = {
        {"/site/style.css", dtCSS},
        {"/site/STYLE.CSS", dtCSS},
        {"/site/index.html", dtHTML},
        {"/site/app.jsx", dtJavaScript},
        {"/site/data.json", dtJavaScript},
        {"/site/page.php", dtPHP},
        {"/site/theme.scss", dtSass},
        {"/site/theme.sass", dtSass},
        {"/site/theme.less", dtLess},
        {"/site/icon.svg", dtSVG},
        {"/site/README.md", dtMarkdown},
        {"/site/feed.xml", dtXML},
        {"/site/notes.txt", dtText},
        {"/site/Makefile", dtNone},
        {"/site/script.py", dtNone},
        {"*.css", dtCSS},
        {"/tmp/Temporary Internet Files/Content.IE5/X1/page[1].asp", dtHTML},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DocTypeForName(QString::fromUtf8(c.name)), c.type) << c.name;
}

TEST_F(ChildDocTest, TypeBringsItsHighlighterAndTokenLists)
{
    EXPECT_EQ(DocTypeInfo(dtCSS).Parser, "CSSParser");
    EXPECT_EQ(DocTypeInfo(dtCSS).SpellTokens, QStringList{"tcsscomment"});
    EXPECT_EQ(DocTypeInfo(dtCSS).StringTokens, QStringList{"tcssstring"});
    EXPECT_EQ(DocTypeInfo(dtSVG).Parser, "SVGParser");
    // An empty list and the "unchanged" flag are two separate answers: JavaScript has the first
    // without the second.
    EXPECT_TRUE(DocTypeInfo(dtJavaScript).SpellTokens.isEmpty());
    EXPECT_FALSE(DocTypeInfo(dtJavaScript).SpellUnchanged);
    EXPECT_TRUE(DocTypeInfo(dtXML).StringsUnchanged);
    // Even a file of no known type gets a highlighter, the plain text one.
    EXPECT_EQ(DocTypeInfo(dtNone).Parser, "TxtParser");
    EXPECT_EQ(DocTypeInfo(dtPHP).SpellTokens.size(), 8);

    // Filled in by TabsForDocType, one entry for each view tab. XML gets the first two and
    // Markdown all four. For JavaScript the function returns false, and the array is not to be
    // read then.
    bool tabs[4];
    ASSERT_TRUE(TabsForDocType(dtXML, tabs));
    EXPECT_TRUE(tabs[0] && tabs[1] && !tabs[2] && !tabs[3]);
    ASSERT_TRUE(TabsForDocType(dtMarkdown, tabs));
    EXPECT_TRUE(tabs[0] && tabs[1] && tabs[2] && tabs[3]);
    EXPECT_FALSE(TabsForDocType(dtJavaScript, tabs));

    // Only pages load the browser's graphics ahead of a preview: a 50 MB sheet's session
    // held 4.5 times the file instead of 3.4 with them.
    for (const int t : {dtHTML, dtPHP, dtSVG, dtMarkdown})
        EXPECT_TRUE(PreparesPreviewAhead(t)) << t;
    for (const int t : {dtCSS, dtXML, dtJavaScript, dtNone})
        EXPECT_FALSE(PreparesPreviewAhead(t)) << t;
}

TEST_F(ChildDocTest, InitDocTypeSetsTheHighlighterOnlyWhenNeeded)
{
    TChildDocument doc;
    doc.FName = "/site/a.txt";
    // The type is worked out from FName, so the name has to be set before the call.
    EXPECT_TRUE(doc.InitDocTypeCore(true));
    EXPECT_EQ(doc.DocType, dtText);
    ASSERT_NE(doc.EditSource().Parser(), nullptr);
    EXPECT_EQ(doc.EditSource().Parser()->objectName(), "TxtParser");
    EXPECT_TRUE(doc.NeedActivate);

    doc.FName = "/site/a.css";
    // With false no reset is forced, yet the change from text to CSS is enough to swap the
    // highlighter.
    EXPECT_TRUE(doc.InitDocTypeCore(false));
    EXPECT_EQ(doc.EditSource().Parser()->objectName(), "CSSParser");
    EXPECT_EQ(doc.EditSource().SpellTokens(), QStringList{"tcsscomment"});

    // Plain text without highlighting: no highlighter, the spell checker reads nothing.
    foundation::Options.Settings.HighlightSyntax = false;
    doc.FName = "/site/a.html";
    doc.InitDocTypeCore(true);
    // A null highlighter is a valid state, so code that uses Parser() has to allow for it.
    EXPECT_EQ(doc.EditSource().Parser(), nullptr);
    EXPECT_TRUE(doc.EditSource().SpellTokens().isEmpty());
}

TEST_F(ChildDocTest, ALongTextKeepsItsHighlighterWhenTheTypeStays)
{
    TChildDocument doc;
    doc.FName = "/site/a.css";
    // Attaches the highlighter while the text is still short. From here on the type stays CSS,
    // which is the case where the length limit counts.
    doc.InitDocTypeCore(true);
    auto *css = doc.EditSource().Parser();
    // 1,048,576 characters: the reset is skipped and the highlighter stays attached.
    doc.EditSource().SetText(QString(1048574, u'x') + "\r\n");
    // The line break counts as two characters: 1,048,574 + 2 = 1,048,576. The limit itself already
    // counts as too long.
    ASSERT_EQ(doc.TextLength(), kReparseLimit);
    // Makes a reset visible: if one ran now it would take the highlighter away, so finding the
    // same pointer afterwards proves that it was skipped.
    foundation::Options.Settings.HighlightSyntax = false;
    EXPECT_FALSE(doc.InitDocTypeCore(true));
    EXPECT_EQ(doc.EditSource().Parser(), css);
    // One character less and the reset runs (and here removes the highlighter).
    doc.EditSource().SetText(QString(1048573, u'x') + "\r\n");
    // 1,048,573 + 2 = 1,048,575, just under the limit.
    doc.InitDocTypeCore(true);
    EXPECT_EQ(doc.EditSource().Parser(), nullptr);
}

TEST_F(ChildDocTest, CloseQuestionTable)
{
    // The rows also fix which rule wins. An unmodified text or an earlier "no to all" ends the
    // matter first. Then another view on the same text answers no, even when many windows are
    // closing. The four-button question needs both many windows closing and more than one modified
    // document; all else gets the plain message box.
    const struct {
        bool modified, noToAll, many;
        int modifiedDocs;
        bool otherView;
        TCloseAsk ask;
    } cases[] = {
        {false, false, false, 1, false, TCloseAsk::Nothing},
        {true, true, true, 3, false, TCloseAsk::Nothing},
        {true, false, false, 1, false, TCloseAsk::MessageBox},
        {true, false, false, 3, false, TCloseAsk::MessageBox}, // one window closed by itself
        {true, false, true, 3, false, TCloseAsk::SaveConfirm},
        {true, false, true, 1, false, TCloseAsk::MessageBox}, // the last modified one
        {true, false, false, 1, true, TCloseAsk::AnswerNo},   // another view keeps the text
        {true, false, true, 2, true, TCloseAsk::AnswerNo},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecideCloseQuestion(c.modified, c.noToAll, c.many, c.modifiedDocs, c.otherView),
                  c.ask)
            << c.modified << c.noToAll << c.many << c.modifiedDocs << c.otherView;
}

TEST_F(ChildDocTest, UntitledCaptionsCountOnAndNeverReuseANumber)
{
    // One counter serves every extension, so the .html name goes on with 3 after two .css names.
    // The extension comes from the pattern.
    EXPECT_EQ(NextUntitledCaption("*.css"), "Untitled1.css");
    EXPECT_EQ(NextUntitledCaption("*.css"), "Untitled2.css");
    EXPECT_EQ(NextUntitledCaption("*.html"), "Untitled3.html");
    // Marks 7 as taken, so the next number is 8.
    ReserveUntitledNumber(7);
    EXPECT_EQ(NextUntitledCaption("*.md"), "Untitled8.md");
    // A number below the present count must not turn it back: after 8 comes 9, not 3.
    ReserveUntitledNumber(2);
    EXPECT_EQ(NextUntitledCaption("*.md"), "Untitled9.md");
}

TEST_F(ChildDocTest, NamesForTabsAndHints)
{
    EXPECT_EQ(ShortName("/site/css/main.css"), "main.css");
    // For a file on a server the folder part goes but the "FTP::" mark stays, so the tab still
    // shows where the file lives.
    EXPECT_EQ(ShortName("FTP::mysite\\www|index.html"), "FTP::index.html");
    EXPECT_EQ(PanelHint("/site/a.css", "/site/a.css"), "/site/a.css");
    // A name pattern means that the document has no file yet, so the hint shows the caption
    // instead.
    EXPECT_EQ(PanelHint("*.css", "Untitled1.css"), "Untitled1.css");
    // Only the first bar divides site folder and file and becomes a slash. The second one belongs
    // to the file name and is kept.
    EXPECT_EQ(PanelHint("FTP::mysite\\www|a|b.css", "x"), "FTP::mysite\\www/a|b.css");
}

TEST_F(ChildDocTest, ViewsShareOneDocument)
{
    TChildDocument a, b;
    EXPECT_FALSE(a.SharesSourceWith(b));
    // Called on one side only, but the sharing must show from both, and a document does not count
    // as sharing with itself.
    b.ShareSourceOf(a);
    EXPECT_TRUE(a.SharesSourceWith(b));
    EXPECT_FALSE(a.SharesSourceWith(a));
    // Written through a and read through b, which shows that there is one text and not a copy.
    a.EditSource().SetText("one\r\ntwo\r\n");
    EXPECT_EQ(b.TextWithBreaks(), "one\r\ntwo\r\n");
    // Both breaks count with two characters each: 3 + 2 + 3 + 2 = 10. The longest line, below, is
    // measured without its break and gives 3.
    EXPECT_EQ(b.TextLength(), 10);
    EXPECT_EQ(a.LongestLine(), 3);
}
