/*
 * Checks the explorer's outlines at two levels. The first tests hand plain text to the parser and
 * the item builders, which return flat lists whose entries name their parent, and compare them as
 * indented lines. The panel tests open real documents, call FollowActiveDocument to fill the tree,
 * then drive it by edits, clicks, caret moves, filtering, dragging and menu commands. The panel is
 * told explicitly when to follow the document or the caret, so a tree is compared only after such
 * a call.
 */
#include "SearchFixture.h"

#include "search/explorer/exploreritems.h"
#include "search/explorer/panExplorer.h"

#include "documents/preview/previewsync.h"
#include "documents/tests/RecordingEngine.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTreeWidget>

using search::TExplorerItems;

namespace {

// The items as indented lines in tree order: two blanks per level.
QStringList outline(const TExplorerItems &Items, int Parent = -1, int Depth = 0)
{
    // Parent -1 stands for the top level. Each call scans the whole list for the children of one
    // item, so siblings come out in list order and a child is found wherever it stands in the
    // list. With A at 0 and a3 naming 0 as its parent, the result is "A", then "  a3".
    QStringList lines;
    for (int i = 0; i < Items.Items.size(); ++i)
        if (Items.Items[i].Parent == Parent) {
            lines.append(QString(Depth * 2, ' ') + Items.Items[i].Text);
            lines += outline(Items, i, Depth + 1);
        }
    return lines;
}

// Walks the widget's real nodes, for comparison with the same kind of indented list as the flat
// items give. With VisibleOnly a hidden node is skipped before the walk goes into it, so its
// children are left out too, even those not hidden themselves. The lambda calls itself, which is
// why it is held in a named std::function and captured by reference.
QStringList outline(const QTreeWidget *Tree, bool VisibleOnly = false)
{
    QStringList lines;
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *N, int Depth) {
        for (int i = 0; i < N->childCount(); ++i) {
            QTreeWidgetItem *c = N->child(i);
            if (VisibleOnly && c->isHidden())
                continue;
            lines.append(QString(Depth * 2, ' ') + c->text(0));
            walk(c, Depth + 1);
        }
    };
    walk(Tree->invisibleRootItem(), 0);
    return lines;
}

} // namespace

// Each case sets a heading beside something that only looks like one. Opening dashes are front
// matter only if a second line of dashes closes them. A fence ends only at its own character, in
// at least the opening length: "~~~" is closed by "~~~~" but not by backticks. "#Heading" lacks
// the blank and is no heading, "a#" keeps its mark because no blank stands before it, and four
// leading blanks make code where three do not. A heading without text shows its marks, "##".
TEST(MarkdownHeadingsTest, HeadingsAreReadAsTheirRulesSay)
{
    struct Case {
        const char *Text;
        QStringList Expected; // "level:text"
    } cases[] = {
        {"---\ntitle: x\n---\n# One\n", {"1:One"}},
        {"---\n# Not front matter\n", {"1:Not front matter"}},
        {"Title\n===\n\n---\n", {"1:Title"}},
        {"Sub\n---\n", {"2:Sub"}},
        {"```\n# code\n~~~\n# still code\n```\n# After\n", {"1:After"}},
        {"~~~\n# code\n```\n~~~~\n## Out\n", {"2:Out"}},
        {"#Heading\n### Tail ###\n##\n#### a#\n", {"3:Tail", "2:##", "4:a#"}},
        {"    # indented code\n   # three blanks\n", {"1:three blanks"}},
        {"para\n\n===\n", {}},
    };
    for (const Case &c : cases) {
        QStringList got;
        for (const search::TMdHeading &h : search::ParseMarkdownHeadings(c.Text))
            got.append(QString::number(h.Level) + ':' + h.Text);
        EXPECT_EQ(got, c.Expected) << c.Text;
    }
    // Start is the offset of the heading's line; for setext, of its text line.
    const search::TMdHeadings h = search::ParseMarkdownHeadings("intro\r\n\r\nTitle\r\n---\r\n");
    ASSERT_EQ(h.size(), 1);
    EXPECT_EQ(h[0].Start, 9);
}

// The level 3 heading stands directly under "A", since no level 2 precedes it, and the later "a2"
// becomes its sibling rather than its parent. The caret is put inside "a2", at offset 15, and
// Focused is the index in the flat list: A is 0, a3 is 1, a2 is 2.
TEST(ExplorerItemsTest, MarkdownHeadingsNestUnderTheNearestHigherLevel)
{
    const QString text = "# A\n### a3\n## a2\n# B\ntext\n";
    const TExplorerItems items = search::BuildMarkdownItems(text, text.indexOf("a2") + 1);
    EXPECT_EQ(outline(items), (QStringList{"A", "  a3", "  a2", "B"}));
    EXPECT_EQ(items.Focused, 2);
}

TEST(ExplorerItemsTest, StyleSheetSelectorsStandUnderTheirKindOrAtTheTop)
{
    const QString css = ":root { --main: red; }\r\n"
                        "body { color: var(--main); }\r\n"
                        ".navbar, #top { margin: 0; }\r\n"
                        "a.more { color: var(--main); }\r\n";
    search::TCssExplorerOptions o;
    o.Categorize = true;
    const int caret = css.indexOf("margin");
    TExplorerItems items = search::BuildCssItems(css, false, o, caret);
    // A group holding an id counts as an id selector.
    EXPECT_EQ(outline(items),
              (QStringList{"Elements", "  :root", "  body", "Classes", "  a.more", "Identifiers",
                           "  .navbar, #top", "Variables", "  --main"}));
    ASSERT_GE(items.Focused, 0);
    EXPECT_EQ(items.Items[items.Focused].Text, ".navbar, #top");

    o.Categorize = false;
    o.SeparateGroups = true;
    o.VariableReferences = true;
    items = search::BuildCssItems(css, false, o, -1);
    EXPECT_EQ(outline(items),
              (QStringList{":root", "body", ".navbar", "#top", "a.more", "--main",
                           "  --main (line 1)", "  --main (line 2)", "  --main (line 4)"}));
    // A click goes to just past the rule's brace.
    EXPECT_EQ(css.mid(items.Items[1].Start - 1, 1), "{");

    // A page's style blocks give the same outline.
    const QString page = "<html><style>\r\n.card { }\r\n</style><p class=x></p></html>";
    EXPECT_EQ(outline(search::BuildCssItems(page, true, {}, -1)), QStringList{".card"});
}

// Nested selectors are written out in full: "&-heading" inside ".alert" becomes ".alert-heading",
// and "&:hover" inside ".btn" becomes ".alert .btn:hover". The caret at "top" lies in three rules
// at once, and the innermost one is focused. The plain "$w" variable gets no item, while the
// custom property with an interpolated name does. Categorizing flattens the nesting, so every rule
// stands directly under its kind.
TEST(ExplorerItemsTest, SassAndLessRulesStandUnderTheRulesTheyAreWrittenIn)
{
    const QString scss = "$w: 10px;\r\n"
                         ".alert {\r\n"
                         "  width: #{$w};\r\n"
                         "  --#{$prefix}alert-bg: red;\r\n"
                         "  &-heading { color: inherit; }\r\n"
                         "  .btn { &:hover { top: 0 } }\r\n"
                         "}\r\n"
                         "#main { margin: 0; }\r\n";
    search::TCssExplorerOptions o;
    o.Dialect = language::TStyleDialect::Scss;
    const TExplorerItems items = search::BuildCssItems(scss, false, o, scss.indexOf("top"));
    EXPECT_EQ(outline(items),
              (QStringList{".alert", "  .alert-heading", "  .alert .btn", "    .alert .btn:hover",
                           "#main", "--#{$prefix}alert-bg"}));
    ASSERT_GE(items.Focused, 0);
    EXPECT_EQ(items.Items[items.Focused].Text, ".alert .btn:hover");

    // Categorized by type, they stand under their kind as in CSS.
    o.Categorize = true;
    EXPECT_EQ(outline(search::BuildCssItems(scss, false, o, -1)),
              (QStringList{"Elements", "Classes", "  .alert", "  .alert-heading", "  .alert .btn",
                           "  .alert .btn:hover", "Identifiers", "  #main", "Variables",
                           "  --#{$prefix}alert-bg"}));

    // The braces of "@{prop}" and of the "@{path}" inside the quoted address belong to
    // interpolation. Read as blocks, they would add items or end ".a" too early, and ".b" would
    // lose its parent.
    const QString less = ".a { @{prop}: 1px; background: url(\"@{path}/x.png\"); .b { c: d } }";
    o = {};
    o.Dialect = language::TStyleDialect::Less;
    EXPECT_EQ(outline(search::BuildCssItems(less, false, o, -1)), (QStringList{".a", "  .a .b"}));
}

// One element can give several items: the div appears by its id and again by its class, each with
// the tag name in brackets. The input is listed under its form, one level deeper than the other
// entries.
TEST(ExplorerItemsTest, PageItemsFallIntoTheirCategoriesWithFormFieldsUnderTheirForm)
{
    const QString page =
        "<img src=\"logo.png\"><a href=\"about.html\">About</a>"
        "<link rel=\"stylesheet\" href=\"site.css\"><script src=\"app.js\"></script>"
        "<div id=\"main\" class=\"box\"><form name=\"login\">"
        "<input type=\"text\" name=\"user\"></form></div>";
    EXPECT_EQ(outline(search::BuildHtmlItems(page)),
              (QStringList{"Images", "  logo.png", "Hyperlinks", "  about.html", "Style Sheets",
                           "  site.css", "Scripts", "  app.js", "IDs", "  main (div)", "Classes",
                           "  box (div)", "Form Elements", "  login", "    user"}));
}

// ---------------------------------------------------------------------------
// The panel

class ExplorerPanelTest : public SearchFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, so the panel is made with the document subsystem already
        // set up. The panel has no parent to delete it, so TearDown does that, before the base
        // fixture takes the documents down.
        SearchFixture::SetUp();
        panel = new search::TpnExplorer;
        panel->show();
    }
    void TearDown() override
    {
        delete panel;
        SearchFixture::TearDown();
    }
    search::TpnExplorer *panel = nullptr;
};

// Compares node pointers as well as texts, because a tree rebuilt from new nodes would look the
// same yet lose what the user closed. The option is set before the document is followed, so the
// first tree is already categorized. Categories without items, such as Variables here, stay in the
// tree.
TEST_F(ExplorerPanelTest, AnEditRebuildsTheTreeInPlaceKeepingTheBranchesTheUserClosed)
{
    foundation::Options.CSS.CSSSelCategorize = true;
    documents::TChildForm *f =
        doc("site.css", ".a { color: red; }\r\n.b { color: blue; }\r\n#c { }\r\nbody { }\r\n");
    panel->FollowActiveDocument();
    ASSERT_EQ(outline(panel->vstTree), (QStringList{"Elements", "  body", "Classes", "  .a", "  .b",
                                                    "Identifiers", "  #c", "Variables"}));
    QTreeWidgetItem *classes = panel->vstTree->topLevelItem(1);
    QTreeWidgetItem *b = classes->child(1);
    classes->setExpanded(false);

    // An edit inside one rule: every item keeps its node and state.
    caret(f, 5);
    // Offset 5 is just past ".a { ", so the new text lands inside the braces and no selector
    // changes.
    ed(f).SetSelText("margin: 0; ");
    panel->ExecuteExplorer(false);
    EXPECT_EQ(panel->vstTree->topLevelItem(1), classes);
    EXPECT_EQ(classes->child(1), b);
    EXPECT_FALSE(classes->isExpanded());

    // A new rule comes in at its place; a removed one goes.
    ed(f).SetSelStart(0);
    ed(f).SetSelText(".z { }\r\n");
    // Selection offsets count a line break as two characters, so the text is taken with CRLF to
    // make indexOf agree with them. The 8 characters removed are "#c { }" and its break. The new
    // ".z" comes first among the classes, which moves the node of ".b" from child 1 to child 2.
    const QString all = ed(f).EditSource()->Strings().GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
    ed(f).SetSelStart(int(all.indexOf("#c")));
    ed(f).SetSelLength(8);
    ed(f).SetSelText("");
    panel->ExecuteExplorer(false);
    EXPECT_EQ(outline(panel->vstTree), (QStringList{"Elements", "  body", "Classes", "  .z", "  .a",
                                                    "  .b", "Identifiers", "Variables"}));
    EXPECT_EQ(classes->child(2), b);
    EXPECT_FALSE(classes->isExpanded());

    // A full refresh keeps the choice too.
    panel->ExecuteExplorer(true);
    // After a full refresh the branches are looked up again by position. The pointers saved
    // earlier are not relied on, only the expanded state is compared.
    EXPECT_FALSE(panel->vstTree->topLevelItem(1)->isExpanded());
    EXPECT_TRUE(panel->vstTree->topLevelItem(0)->isExpanded());
}

// The variable has three children, one for each line naming it: two definitions and one use. The
// loop looks only at the top level, where a variable stands as long as selectors are not
// categorized. BranchKey must tell that branch from the ":root" item, or the two would share one
// open or closed state.
TEST_F(ExplorerPanelTest, SiblingsOfOneTextKeepSeparateStates)
{
    foundation::Options.CSS.CSSExGetVarReferences = true;
    doc("vars.css", ":root { --x: 1; }\r\n.a { --x: 2; }\r\n.b { width: var(--x); }\r\n");
    panel->FollowActiveDocument();
    QTreeWidgetItem *var = nullptr;
    for (int i = 0; i < panel->vstTree->topLevelItemCount(); ++i)
        if (panel->vstTree->topLevelItem(i)->text(0) == "--x")
            var = panel->vstTree->topLevelItem(i);
    ASSERT_TRUE(var);
    EXPECT_EQ(var->childCount(), 3);
    EXPECT_NE(panel->BranchKey(panel->vstTree->topLevelItem(0)), panel->BranchKey(var));
}

// The filter ignores case, so "NAV" finds ".navbar", and the match keeps its category visible
// while categories without a match are hidden. Cleared, it shows all 7 lines again: four
// categories and three selectors. The rest of the test follows dragged items from the tree into a
// page.
TEST_F(ExplorerPanelTest, TheFilterShowsMatchesWithTheirCategoriesOnly)
{
    foundation::Options.CSS.CSSSelCategorize = true;
    doc("nav.css", ".navbar { }\r\n.footer { }\r\n#main { }\r\n");
    panel->FollowActiveDocument();
    panel->edFilter->setText("NAV");
    EXPECT_EQ(outline(panel->vstTree, true), (QStringList{"Classes", "  .navbar"}));
    panel->edFilter->clear();
    EXPECT_EQ(outline(panel->vstTree, true).size(), 7);

    // An item drags as its text (onto the editor); a category does not drag.
    QAbstractItemModel *model = panel->vstTree->model();
    // Row 1 is Classes, the second category. Qt's mimeData gives its result to the caller, hence
    // the unique_ptr; for a category it gives null, so there is nothing to drag.
    const QModelIndex classes = model->index(1, 0);
    std::unique_ptr<QMimeData> item(model->mimeData({model->index(0, 0, classes)}));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), ".navbar");
    EXPECT_EQ(model->mimeData({classes}), nullptr);

    // Dropped on a page, the names go in where they fall, the second one indented as the
    // line there, and the page's editor has the keys.
    std::unique_ptr<QMimeData> two(
        model->mimeData({model->index(0, 0, classes), model->index(1, 0, classes)}));
    ASSERT_TRUE(two);
    const QStringList names = two->text().split(u'\n');
    ASSERT_EQ(names.size(), 2);
    documents::TChildForm *page = doc("page.html", "<style>\r\n    \r\n</style>\r\n");
    page->show();
    QApplication::setActiveWindow(page);
    // Created after the page and on the stack, so it is destroyed at the end of the test, while
    // its parent still exists. Outliving the parent, it would be deleted twice.
    QLineEdit elsewhere(page); // the keys are somewhere else than in the editor
    elsewhere.show();
    elsewhere.setFocus();
    ASSERT_EQ(QApplication::focusWidget(), &elsewhere);
    QWidget *viewport = page->Editor->viewport();
    const QPoint at = page->Editor->TextToPixelPoint(QPoint(4, 1)) + QPoint(1, 2);
    // A drop target is entered before anything is dropped on it, so the enter event is sent first.
    // Both go to the viewport, which is the widget under the mouse in a scrolling editor.
    QDragEnterEvent enter(at, Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(at, Qt::CopyAction, two.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(
        page->TextWithBreaks().toStdString(),
        ("<style>\r\n    " + names[0] + "\r\n    " + names[1] + "\r\n</style>\r\n").toStdString());
    EXPECT_EQ(QApplication::focusWidget(), page->Editor);
}

// Covers both directions. The click on "Two" puts the caret at the start of its line: 7 characters
// for "# One" with its break and 6 for "text" give 13. Then the caret goes to offset 2, within the
// first line, and FollowCaret makes "One" the current item.
TEST_F(ExplorerPanelTest, AClickMovesTheCaretAndTheTreeFollowsTheCaret)
{
    documents::TChildForm *f = doc("notes.md", "# One\r\ntext\r\n## Two\r\nmore\r\n");
    panel->FollowActiveDocument();
    EXPECT_EQ(panel->CurrentLang, search::elMarkdown);
    ASSERT_EQ(outline(panel->vstTree), (QStringList{"One", "  Two"}));
    QTreeWidgetItem *two = panel->vstTree->topLevelItem(0)->child(0);
    panel->ClickTree(two);
    EXPECT_EQ(sel(f), 13);

    caret(f, 2);
    panel->FollowCaret();
    EXPECT_EQ(panel->vstTree->currentItem(), panel->vstTree->topLevelItem(0));
}

// A Sass document is outlined in its own syntax: the indented one for
// ".sass", the braced one for ".scss"; a click on an indented rule puts the
// caret at the end of its selector's line.
TEST_F(ExplorerPanelTest, SassDocumentsAreOutlinedInTheirOwnSyntax)
{
    documents::TChildForm *f =
        doc("theme.sass", "// .ghost\r\n.card\r\n  width: #{$w}\r\n  .title\r\n"
                          "    color: red\r\n#main\r\n  margin: 0\r\n");
    panel->FollowActiveDocument();
    EXPECT_EQ(panel->CurrentLang, search::elCSS);
    ASSERT_EQ(outline(panel->vstTree), (QStringList{".card", "  .card .title", "#main"}));
    // The expected offset is the length of everything up to the end of "  .title", 42 characters
    // with the breaks. An indented rule has no brace to stand behind, so the end of the selector's
    // line takes its place.
    panel->ClickTree(panel->vstTree->topLevelItem(0)->child(0));
    EXPECT_EQ(sel(f),
              int(QStringLiteral("// .ghost\r\n.card\r\n  width: #{$w}\r\n  .title").size()));
    // The tree follows the caret into the innermost rule, nested ones
    // included, to the end of its last line.
    const QString text = f->TextWithBreaks();
    // The first position is the very end of the line "color: red", before its break, which still
    // belongs to ".card .title". "width" lies in ".card" ahead of the nested rule, so the outer
    // rule is the innermost one there.
    for (const auto &[at, item] :
         {std::pair{text.indexOf("red") + 3, ".card .title"},
          std::pair{text.indexOf("width"), ".card"}, std::pair{text.indexOf("margin"), "#main"}}) {
        caret(f, int(at));
        panel->FollowCaret();
        ASSERT_NE(panel->vstTree->currentItem(), nullptr);
        EXPECT_EQ(panel->vstTree->currentItem()->text(0).trimmed(), item);
    }

    documents::TChildForm *g =
        doc("theme.scss", "// .ghost { }\r\n.card { width: #{$w}; .title { color: red } }\r\n");
    panel->FollowActiveDocument();
    EXPECT_EQ(outline(panel->vstTree), (QStringList{".card", "  .card .title"}));
    caret(g, int(g->TextWithBreaks().indexOf("red")));
    panel->FollowCaret();
    ASSERT_NE(panel->vstTree->currentItem(), nullptr);
    EXPECT_EQ(panel->vstTree->currentItem()->text(0).trimmed(), ".card .title");
}

// The language commands follow the active document. A page starts on its HTML items, and
// triggering the CSS command replaces them with the selectors of its style block, without another
// call to FollowActiveDocument. A script empties the tree and hides both commands, but Refresh
// stays enabled.
TEST_F(ExplorerPanelTest, APageOffersHtmlAndCssAndAScriptNoTree)
{
    // Before any document there is no language to offer.
    EXPECT_FALSE(panel->cmdHTML->isVisible());
    EXPECT_FALSE(panel->cmdCSS->isVisible());
    EXPECT_FALSE(panel->cmdMarkdown->isVisible());
    doc("index.html", "<html><style>.card { }</style><img src=\"a.png\"></html>");
    panel->FollowActiveDocument();
    EXPECT_EQ(panel->CurrentLang, search::elHTML);
    EXPECT_TRUE(panel->cmdHTML->isVisible());
    EXPECT_TRUE(panel->cmdCSS->isVisible());
    EXPECT_TRUE(panel->cmdHTML->isChecked());
    panel->cmdCSS->trigger();
    EXPECT_EQ(outline(panel->vstTree), QStringList{".card"});

    doc("app.js", "function f() {}\r\n");
    panel->FollowActiveDocument();
    EXPECT_EQ(panel->vstTree->topLevelItemCount(), 0);
    EXPECT_FALSE(panel->cmdHTML->isVisible());
    EXPECT_FALSE(panel->cmdCSS->isVisible());
    EXPECT_TRUE(panel->CmdRefresh->isEnabled());
}

namespace {

// Every preview made during a test records what it is asked.
struct RecordedPreviews {
    // Must be declared before the document opens its preview, or that preview is made by the usual
    // factory. The address of Last is handed over, and Last points to an engine once a preview
    // exists; the struct does not own it. The destructor puts the factory back, so later tests are
    // not recorded.
    RecordedPreviews() { documents::UseRecordingEngines(&Last); }
    ~RecordedPreviews() { documents::ResetPreviewEngineFactory(); }
    documents::TRecordingEngine *Last = nullptr;
};

} // namespace

TEST_F(ExplorerPanelTest, AClickOnAMarkdownHeadingScrollsThePreviewToIt)
{
    RecordedPreviews previews;
    documents::TChildForm *f = doc("notes.md", "# One\r\ntext\r\n## Two\r\nmore\r\n");
    f->TabSetChange(documents::kTabHSplit);
    QCoreApplication::processEvents();
    ASSERT_TRUE(previews.Last);
    panel->FollowActiveDocument();
    // Cleared after the tree is filled, so that only scripts caused by the click are examined. The
    // 2 passed to MarkdownPreviewLine is the line of "## Two" counted from 0.
    previews.Last->Scripts.clear();
    panel->ClickTree(panel->vstTree->topLevelItem(0)->child(0));
    EXPECT_EQ(sel(f), 13);
    EXPECT_TRUE(previews.Last->Scripts.contains(
        documents::ScrollMarkdownScript(documents::MarkdownPreviewLine(2, 0))))
        << previews.Last->Scripts.join(" | ").toStdString();
}

TEST_F(ExplorerPanelTest, TheContextMenuRefreshesTheDocumentsPreview)
{
    RecordedPreviews previews;
    documents::TChildForm *f = doc("page.html", "<html><body><img src=\"a.png\"></body></html>");
    f->TabSetChange(documents::kTabHSplit);
    QCoreApplication::processEvents();
    ASSERT_TRUE(previews.Last);
    panel->FollowActiveDocument();
    ASSERT_TRUE(panel->PopupMenu->actions().contains(panel->cmdRefreshPreview));
    // Emitting the signal stands in for a right click at that point. The menu is closed again
    // before the command is checked and triggered directly, and the log is emptied in between so
    // that its entries come from the refresh alone.
    emit panel->vstTree->customContextMenuRequested(QPoint(4, 4));
    panel->PopupMenu->close();
    EXPECT_TRUE(panel->cmdRefreshPreview->isEnabled());
    previews.Last->Log.clear();
    panel->cmdRefreshPreview->trigger();
    EXPECT_FALSE(previews.Last->Log.isEmpty());
}

// The first click selects the whole text, so typing replaces the old filter. A second click must
// leave nothing selected, or the caret could never be placed by mouse. The Leave event sent by
// hand ends that state, and the next click selects everything again.
TEST_F(ExplorerPanelTest, AClickIntoTheFilterSelectsItsTextOnceUntilTheMouseLeaves)
{
    QLineEdit *filter = panel->edFilter;
    filter->setText("nav");
    filter->deselect();
    const auto click = [filter] {
        QTest::mouseClick(filter, Qt::LeftButton, {}, QPoint(4, filter->height() / 2));
        QCoreApplication::processEvents();
    };
    click();
    EXPECT_EQ(filter->selectedText(), "nav");
    // A second click places the caret as usual.
    click();
    EXPECT_TRUE(filter->selectedText().isEmpty());
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(filter, &leave);
    click();
    EXPECT_EQ(filter->selectedText(), "nav");
}
