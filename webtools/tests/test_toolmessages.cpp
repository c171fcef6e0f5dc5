// Tool errors as rows of the Output panel: the place a tool's error names
// becomes the document line and column a double-click goes to.

#include "webtools/codetools/toolmessages.h"

#include "search/output/pnOutput.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace webtools;

// Each row is followed through the whole chain: the error text is parsed, turned into a caption,
// and the caption is parsed again as the panel would. A change to the caption's wording can
// therefore break the double-click even when Line and Column are still right.
TEST(ToolMessages, TheErrorNamesTheDocumentPlace)
{
    const struct {
        const char *Name, *Error;
        int BaseLine, Line, Column;
        const char *Caption;
    } cases[] = {
        {"prettier in a block", "[3] CssSyntaxError: Unknown word (3:5)\n> 3 | c{d}}\n", 10, 13, 5,
         "Line 13:5: CssSyntaxError: Unknown word (3:5)"},
        {"terser", "[2] Unexpected token: punc (}) (line 2, column 7)", 0, 2, 7,
         "Line 2:7: Unexpected token: punc (}) (line 2, column 7)"},
        {"csso names the place only in its text", "Unexpected input (line 4, column 2)", 0, 4, 2,
         "Line 4:2: Unexpected input (line 4, column 2)"},
        {"a note for another line gives no column", "[5] Bad thing (1:1)", 0, 5, 0,
         "Line 5: Bad thing (1:1)"},
        {"no place at all", "The tool returned no text.", 7, 0, 0, "The tool returned no text."},
        {"a bracket later in the text is no prefix", "a [3] b", 0, 0, 0, "a [3] b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const TToolMessage m = ToolErrorMessage(QLatin1String(c.Error), c.BaseLine);
        EXPECT_EQ(m.Line, c.Line);
        EXPECT_EQ(m.Column, c.Column);
        EXPECT_EQ(ToolMessageCaption(m), QLatin1String(c.Caption));
        // The caption is what the panel's double-click reads.
        const QList<search::TOutputLocation> places =
            search::ParseOutputLocations(ToolMessageCaption(m));
        if (c.Line > 0) {
            ASSERT_FALSE(places.isEmpty());
            EXPECT_TRUE(places[0].InActiveDocument);
            EXPECT_EQ(places[0].Line, c.Line);
            EXPECT_EQ(places[0].Column, c.Column);
        }
    }
}

TEST(ToolMessages, RowsReplaceThePanelsListAndKeepTheCodeFrame)
{
    // With no messages the call returns false, here even before a panel exists.
    EXPECT_FALSE(ShowToolMessages(QStringLiteral("Code Tools"), {}));
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    // This row must be gone later: the count of 1 below shows that the list is replaced, not
    // extended.
    panel->AddMessage(QStringLiteral("an older search"), 0);
    // The first line of the text becomes the row, and the frame after it is looked for in the tool
    // tip.
    TToolMessage m = ToolErrorMessage(QStringLiteral("[2] Unknown word (2:3)\n> 2 | x y"), 0);
    ASSERT_TRUE(ShowToolMessages(QStringLiteral("Code Tools"), {m}));
    QTreeWidget *list = panel->lvOutput;
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->headerItem()->text(0), QStringLiteral("Code Tools"));
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("Line 2:3: Unknown word (2:3)"));
    EXPECT_TRUE(list->topLevelItem(0)->toolTip(0).contains(QStringLiteral("> 2 | x y")));
    // Destroying the panel must also clear the global pointer that pnOutput() returns.
    panel.reset();
    EXPECT_EQ(search::pnOutput(), nullptr);
}
