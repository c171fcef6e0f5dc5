/*
 * Checks how the file name in a Save dialog follows the chosen type, and how the mark for a syntax
 * error is put on a line of the editor and taken off again. The mark tests share one open style
 * sheet and read its line styles back: -1 is a line without a style, 3 the error mark, 0 a
 * bookmark. InvalidSyntaxLine has to be set before SetInvalidSyntaxLine runs, because the call
 * takes its line from there.
 */
#include "DocumentsFixture.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "shell/datamodule/appservices.h"

namespace {

TEST(SaveDialogType, TheProposedNameFollowsTheChosenType)
{
    // Only the last dot after the last slash starts an extension: "archive.tar.gz" becomes
    // "archive.tar.txt", and the dot in "/site.v2/" is left alone. A leading dot belongs to the
    // name. An empty name stays empty and gives an empty suffix, even with "*.css".
    struct Case {
        QString Name, Mask, Result, Suffix;
    } cases[] = {
        {"index.htm", "*.css", "index.css", "css"},
        {"index.htm", "*.*", "index", ""},
        {"index.htm", "*", "index", ""},
        {"README", "*.md", "README.md", "md"},
        {"/site.v2/page", "*.html", "/site.v2/page.html", "html"},
        {"archive.tar.gz", "*.txt", "archive.tar.txt", "txt"},
        {".htaccess", "*.txt", ".htaccess.txt", "txt"},
        {"", "*.css", "", ""},
    };
    for (const Case &c : cases) {
        // Starts from a value no case expects, so an empty suffix proves that the call wrote it.
        QString suffix = "unchanged";
        EXPECT_EQ(FileNameForSaveType(c.Name, c.Mask, suffix), c.Result) << c.Name.toStdString();
        EXPECT_EQ(suffix, c.Suffix) << c.Name.toStdString();
    }
}

class SyntaxMark : public WithDocuments {
protected:
    editor::TCustomEasyEditSource &source()
    {
        // Opened on first use and then kept, so marks set earlier in a test are still there.
        if (!form)
            form = open("site.css", "a {}\r\nb {\r\nc }\r\nd {}\r\n");
        return form->EditSource();
    }
    QList<int> styles()
    {
        QList<int> s;
        for (int i = 0; i < 4; ++i)
            s << source().GetLineStyle(i);
        return s;
    }
    documents::TChildForm *form = nullptr;
};

TEST_F(SyntaxMark, TheErrorMarkKeepsBookmarksAndSurvivesOtherStyles)
{
    editor::TCustomEasyEditSource &s = source();
    // Outside the document: nothing.
    s.InvalidSyntaxLine = 9;
    SetInvalidSyntaxLine(s);
    EXPECT_EQ(styles(), (QList<int>{-1, -1, -1, -1}));

    s.InvalidSyntaxLine = 1;
    SetInvalidSyntaxLine(s);
    EXPECT_EQ(styles(), (QList<int>{-1, 3, -1, -1}));
    // Taking another style off the invalid line keeps the mark.
    SetLineStyle(s, 0, -1, 1);
    EXPECT_EQ(styles(), (QList<int>{-1, 3, -1, -1}));
    ClearInvalidSyntaxLine(s);
    EXPECT_EQ(styles(), (QList<int>{-1, -1, -1, -1}));

    // A styled line (a bookmark) is not covered by the mark...
    s.SetLineStyle(2, 0);
    s.InvalidSyntaxLine = 2;
    SetInvalidSyntaxLine(s);
    EXPECT_EQ(styles(), (QList<int>{-1, -1, 0, -1}));
    // ...but style 2 is.
    s.SetLineStyle(2, 2);
    SetLineStyle(s, 2, 3, 2);
    EXPECT_EQ(styles(), (QList<int>{-1, -1, 3, -1}));

    // A bookmarked line gets its bookmark style back when the mark goes.
    s.SetBookMark(1, QPoint(0, 2));
    ClearInvalidSyntaxLine(s);
    EXPECT_EQ(styles()[2], 0);

    // The mark moved with the text: clearing at the old line finds it.
    s.ClearAllBookmarks();
    s.SetLineStyle(2, -1);
    s.SetLineStyle(3, 3);
    s.InvalidSyntaxLine = 1;
    ClearInvalidSyntaxLine(s);
    EXPECT_EQ(styles(), (QList<int>{-1, -1, -1, -1}));
}

TEST_F(SyntaxMark, EscapeInTheDocumentClearsItThroughTheHook)
{
    editor::TCustomEasyEditSource &s = source();
    s.InvalidSyntaxLine = 0;
    SetInvalidSyntaxLine(s);
    ASSERT_EQ(styles()[0], 3);
    ASSERT_TRUE(documents::ShellHooks().ClearInvalidSyntaxLine);
    documents::ShellHooks().ClearInvalidSyntaxLine(form->FName);
    EXPECT_EQ(styles()[0], -1);
}

} // namespace
