// Printing without colour keeps the highlighter's font styles and drops its colours.

#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyPrint.h"
#include "testing/TestFolders.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace editor;

TEST(PrintColor, StylesLoseTheirColoursOnlyWithoutColourPrinting)
{
    // The process id in the name keeps test processes that run at the same time from sharing one
    // settings file.
    SetEasySettingsFileName(QDir::tempPath() + QStringLiteral("/corvane-print-tests-") +
                            QString::number(QCoreApplication::applicationPid()) +
                            QStringLiteral(".txt"));
    TEasyEditorParser html;
    html.setObjectName(QStringLiteral("HTMLParser"));
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    InitParserScript(html);
    TEasyEdit source;
    source.SetParser(&html);
    source.SetText(QStringLiteral("<p class=\"x\">text</p>"));
    // A style the highlighter colours.
    int coloured = -1;
    TEasyStyleAttr attr;
    // The search ends at the first style with a colour of its own. The condition is tested before
    // the next read, so attr still holds that style's attributes when the loop stops.
    for (int s = 0; s < source.PaintStyleCount() && coloured < 0; ++s)
        if (source.PaintStyleAttributes(s, attr) && attr.FontColor != platform::clNone)
            coloured = s;
    ASSERT_GE(coloured, 0);
    const TEasyStyleAttr original = attr;

    // The preview takes no options as arguments; it reads these shared settings. The test
    // therefore changes global state and keeps a copy to put back.
    const TEasyPrintOptions saved = EasyPrintSettings().Options;
    for (bool colour : {true, false}) {
        SCOPED_TRACE(colour);
        TEasyPrintOptions o = TEasyPrintSettings::DefaultOptions();
        if (!colour)
            o -= TEasyPrintOption::prPrintColor;
        // The options are in place before the preview exists, so its editor copy is made under the
        // case being tested.
        EasyPrintSettings().Options = o;
        TEasyPrintPreview preview;
        preview.SetEditor(&source);
        ASSERT_NE(preview.InternalEditor(), nullptr);
        TEasyStyleAttr printed;
        // The index found in the source editor is used again here, so the copy must keep its paint
        // styles in the same order.
        ASSERT_TRUE(preview.InternalEditor()->PaintStyleAttributes(coloured, printed));
        EXPECT_EQ(printed.FontColor, colour ? original.FontColor : platform::clNone);
        EXPECT_EQ(printed.Bold, original.Bold);
        EXPECT_EQ(printed.Italic, original.Italic);
    }
    EasyPrintSettings().Options = saved;
    // The source editor itself keeps its colours.
    TEasyStyleAttr after;
    source.PaintStyleAttributes(coloured, after);
    EXPECT_EQ(after.FontColor, original.FontColor);
}

// A dark editor prints on white paper: the copy made for printing does not take the
// highlighter's background colour, and the editor on screen keeps its own.
TEST(PrintColor, ThePrintedCopyKeepsWhitePaperUnderADarkEditor)
{
    TEasyEditorParser css;
    css.setObjectName(QStringLiteral("CSSParser"));
    SetParserScriptsDir(testing_support::dataDir() + "/parsers");
    ASSERT_TRUE(InitParserScript(css));
    TEasyEdit source;
    source.SetParser(&css);
    source.SetText(QStringLiteral("a { color: red; }"));
    const platform::TColor dark = platform::rgb(30, 30, 30);
    source.SetColor(dark);
    // Setting the editor's colour also reaches its highlighter. Without this the white check below
    // would prove nothing, as the highlighter would have no dark background to pass on.
    ASSERT_EQ(css.GetDefaultColor(), dark);
    TEasyPrintPreview preview;
    preview.SetEditor(&source);
    ASSERT_NE(preview.InternalEditor(), nullptr);
    EXPECT_EQ(preview.InternalEditor()->Color(), platform::clWhite);
    EXPECT_EQ(source.Color(), dark);
    // Making the copy must not write its white background back into the highlighter.
    EXPECT_EQ(css.GetDefaultColor(), dark);
}
