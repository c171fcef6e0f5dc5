// The CSS check and the prefixer on a document: messages listed with the
// last rule first, each row going to its place (also after the user moved to
// another document), the page case without style blocks, and the prefixer's
// one-step replacement of a sheet or a page's style blocks.

#include "webtools/checks/csscheck.h"

#include "webtools/codetools/externalexec.h"
#include "webtools/codetools/toolmessages.h"

#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "search/output/pnOutput.h"

#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace webtools;

namespace {

QStringList captions(const search::TpnOutput &Panel)
{
    QStringList out;
    for (int i = 0; i < Panel.lvOutput->topLevelItemCount(); ++i)
        out << Panel.lvOutput->topLevelItem(i)->text(0).trimmed();
    return out;
}

// Double-clicks the row whose message contains Text.
bool doubleClickRow(search::TpnOutput &Panel, const QString &Text)
{
    for (int i = 0; i < Panel.lvOutput->topLevelItemCount(); ++i)
        if (Panel.lvOutput->topLevelItem(i)->text(1).contains(Text)) {
            Panel.lvOutput->setCurrentItem(Panel.lvOutput->topLevelItem(i));
            Panel.lvOutputDblClick();
            return true;
        }
    return false;
}

} // namespace

TEST(CssCheck, MessagesListLastRuleFirstAndGoToTheirPlace)
{
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    const QString css = QStringLiteral("a { colr: red; }\n"
                                       "b {\n"
                                       "\tcolor: 12px;\n"
                                       "}\n"
                                       "i { width: 1qq; }");
    editor::TEasyEdit ed;
    ed.SetText(css);
    ASSERT_TRUE(RunCssCheckOn(ed, false));
    EXPECT_EQ(panel->ValidationSource, 1);
    EXPECT_EQ(panel->lvOutput->headerItem()->text(0), QStringLiteral("Selector"));
    EXPECT_EQ(panel->lvOutput->headerItem()->text(1), QStringLiteral("Message"));

    // The validator's own order, reversed by rule.
    language::TCSSVldtnRslts results;
    bool nothing = true;
    language::ValidateCssText(EditorText(ed), foundation::Options.CSS.CSSSpec, false, nothing,
                              foundation::GetExeDir() + QStringLiteral("data/"), results);
    QStringList expected;
    for (qsizetype i = results.size() - 1; i >= 0; --i)
        for (qsizetype j = 0; j < results[i].Messages.size(); ++j)
            expected << results[i].Selector.trimmed();
    ASSERT_GE(expected.size(), 3);
    // The validator keeps its newest rule first: listed from its last
    // result back, the rows follow the document.
    EXPECT_EQ(captions(*panel), expected);
    EXPECT_EQ(captions(*panel), (QStringList{"a", "b", "i"}));

    // The row of the rule with a tab goes to the value's character, tabs
    // counted as the editor counts them.
    ed.SetCurrentPosition(QPoint(0, 0));
    ASSERT_TRUE(doubleClickRow(*panel, QStringLiteral("12px")));
    const QPoint caret = ed.CurrentPosition();
    EXPECT_EQ(caret.y(), 2);
    const QString line = EditorText(ed).split(QLatin1Char('\n')).value(2);
    EXPECT_TRUE(line.mid(ed.GetRealChar(caret.y(), caret.x())).startsWith(QLatin1String("12px")))
        << line.toStdString() << " at " << caret.x();
}

TEST(CssCheck, RowsKeepTheirDocument)
{
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    auto checked = std::make_unique<editor::TEasyEdit>();
    checked->SetText(QStringLiteral("a {}\nb { colr: red; }"));
    editor::TEasyEdit other;
    other.SetText(QStringLiteral("x\ny\nz"));
    ASSERT_TRUE(RunCssCheckOn(*checked, false));
    EXPECT_EQ(panel->MessageEditor(), checked.get());
    ASSERT_TRUE(doubleClickRow(*panel, QStringLiteral("colr")));
    EXPECT_EQ(checked->CurrentPosition().y(), 1);
    EXPECT_EQ(other.CurrentPosition(), QPoint(0, 0));
    // Once its document is gone a row goes nowhere.
    checked.reset();
    EXPECT_EQ(panel->MessageEditor(), nullptr);
    EXPECT_TRUE(doubleClickRow(*panel, QStringLiteral("colr")));
    EXPECT_EQ(other.CurrentPosition(), QPoint(0, 0));
}

TEST(CssCheck, PagesAreCheckedByTheirStyleBlocks)
{
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    editor::TEasyEdit ed;
    for (const char *page : {"<p>no style</p>", "<style>\n  \n</style>"}) {
        SCOPED_TRACE(page);
        ed.SetText(QLatin1String(page));
        EXPECT_FALSE(RunCssCheckOn(ed, true));
    }
    ed.SetText(QStringLiteral("<html>\n<head>\n<style>\np { colr: red; }\n</style>"));
    ASSERT_TRUE(RunCssCheckOn(ed, true));
    ASSERT_TRUE(doubleClickRow(*panel, QStringLiteral("colr")));
    EXPECT_EQ(ed.CharacterPos().y(), 3) << "lines of the page, not of the block";
}

TEST(CssCheck, PrefixizeReplacesTheDocumentInOneStep)
{
    const struct {
        const char *Name, *Text;
        bool StyleSheet;
        const char *Added;
    } cases[] = {
        {"style sheet", "a {\n  user-select: none;\n}", true, "-webkit-user-select: none;"},
        {"page", "<p style=\"x\">t</p>\n<style>\na { user-select: none; }\n</style>", false,
         "-webkit-user-select"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        editor::TEasyEdit ed;
        ed.SetText(QLatin1String(c.Text));
        ASSERT_TRUE(PrefixizeEditor(ed, c.StyleSheet));
        EXPECT_TRUE(EditorText(ed).contains(QLatin1String(c.Added)))
            << EditorText(ed).toStdString();
        EXPECT_TRUE(EditorText(ed).contains(QLatin1String("user-select: none")));
        ed.Undo();
        EXPECT_EQ(EditorText(ed), QLatin1String(c.Text));
        // Already prefixed: nothing to do, no undo step.
        ASSERT_TRUE(PrefixizeEditor(ed, c.StyleSheet));
        const QString once = EditorText(ed);
        EXPECT_FALSE(PrefixizeEditor(ed, c.StyleSheet));
        EXPECT_EQ(EditorText(ed), once);
    }
}
