// What the box dialog's answer changes in its rule: only the declarations
// whose fields the user changed, a changed one where it stands, a new one
// where the cascade keeps the rest of the rule's meaning.

#include "webtools/boxdialog/boxprops.h"
#include "webtools/boxdialog/boxwrite.h"

#include "InspectorPrint.h"

#include <gtest/gtest.h>

#include <functional>

using namespace webtools;

namespace boxwrite_test {

// The framework rule of the report: a line drawn by its top border alone.
const char *const kHr = "margin-top=1rem\nmargin-bottom=1rem\nborder=0\n"
                        "border-top=1px solid rgba(0, 0, 0, 0.1)";

// The dialog's answer after the user changed what Edit changes.
QStringList answer(const QString &Declarations, const std::function<void(TBoxValues &)> &Edit)
{
    TBoxValues v = ReadBoxCode(Declarations);
    Edit(v);
    return WriteBoxCode(v, true);
}

TEST(BoxWrite, OnlyWhatTheUserChangedIsWritten)
{
    const struct {
        const char *Name;
        QString Declarations;
        std::function<void(TBoxValues &)> Edit;
        QStringList Changed;
    } cases[] = {
        {"nothing touched", kHr, [](TBoxValues &) {}, {}},
        // Composing would drop "border: 0" (no style to compose from) and
        // write its width as border-width after border-top.
        {"a width and a padding typed",
         kHr,
         [](TBoxValues &V) {
             V.Width = "50%";
             V.Padding[bsAll] = "4";
         },
         {"width=50%", "padding=4px"}},
        {"the border width of all sides",
         kHr,
         [](TBoxValues &V) { V.BorderWidth[bsAll] = "2"; },
         {"border-width=2px"}},
        {"one side of a two-value margin",
         "margin=0 auto",
         [](TBoxValues &V) { V.Margin[bsTop] = "5"; },
         {"margin=5px auto 0 auto"}},
        {"a field cleared",
         "width=10px\ncolor=red",
         [](TBoxValues &V) { V.Width.clear(); },
         {"width="}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(ChangedBoxLines(c.Declarations, answer(c.Declarations, c.Edit)), c.Changed);
    }
}

TEST(BoxWrite, ANewDeclarationGoesWhereTheCascadeKeepsTheRule)
{
    const struct {
        const char *Rule, *Name;
        int Place;
    } cases[] = {
        // After the shorthand it refines, before the side that refines it.
        {"{ border: 0; border-top: 1px solid; color: red }", "border-width", 1},
        // A side written before a later shorthand is overridden already.
        {"{ border-top: 1px solid; border: 0; color: red }", "border-width", 3},
        {"{ color: red; border-top: 1px }", "border", 1},
        {"{ margin: 0; color: red }", "margin-top", 2},
        {"{ margin-top: 0; color: red }", "margin", 0},
        {"{ border-top-color: red; border-top: 1px solid }", "border-top-width", 2},
        {"{ border-radius: 2px; x: y }", "border-top-left-radius", 2},
        {"{ border-top-left-radius: 0; x: y }", "border-radius", 0},
        {"{ width: 1px }", "padding", 1},
        {"{ }", "width", 0},
    };
    for (const auto &c : cases) {
        TDeclarationBlock block;
        ASSERT_TRUE(ParseDeclarationBlock(QLatin1String(c.Rule), 0, block)) << c.Rule;
        EXPECT_EQ(CascadePlace(block, QLatin1String(c.Name)), c.Place) << c.Rule << " " << c.Name;
    }
    EXPECT_EQ(BoxLonghands("Border-Left"),
              (QStringList{"border-left-width", "border-left-style", "border-left-color"}));
    EXPECT_EQ(BoxLonghands("--gap"), QStringList{"--gap"});
}

TEST(BoxWrite, LinesGoIntoTheRuleInItsOwnLayout)
{
    const QString rule = "hr {\r\n  margin-top: 1rem;\r\n  border: 0;\r\n"
                         "  border-top: 1px solid #ccc; /* the line */\r\n}";
    TRuleLayout layout;
    layout.IndentUnit = "    ";
    const struct {
        const char *Name;
        QStringList Lines;
        QString Result;
    } cases[] = {
        {"new ones last, ended and indented as the others",
         {"width=50%", "padding=4px"},
         "hr {\r\n  margin-top: 1rem;\r\n  border: 0;\r\n"
         "  border-top: 1px solid #ccc; /* the line */\r\n  width: 50%;\r\n  padding: 4px;\r\n}"},
        {"a longhand between its shorthand and a side",
         {"border-width=2px"},
         "hr {\r\n  margin-top: 1rem;\r\n  border: 0;\r\n  border-width: 2px;\r\n"
         "  border-top: 1px solid #ccc; /* the line */\r\n}"},
        {"changed in place, removed with its line",
         {"margin-top=2rem", "border="},
         "hr {\r\n  margin-top: 2rem;\r\n  border-top: 1px solid #ccc; /* the line */\r\n}"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ApplyBoxLines(rule, 3, c.Lines, layout), c.Result) << c.Name;
    // On one line, a declaration put before another stays on that line.
    EXPECT_EQ(
        ApplyBoxLines("a { border: 0; border-top: 1px solid }", 2, {"border-color=red"}, layout),
        "a { border: 0; border-color: red; border-top: 1px solid }");
}

} // namespace boxwrite_test
