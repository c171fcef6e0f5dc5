#include "../typing/TypingFixture.h"

#include "documents/editing/mz_editor.h"
#include "documents/input/editorinput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

namespace {

using documents::TChildForm;

class EditorInput : public TypingFixture {
protected:
    void TearDown() override
    {
        documents::InputHooks() = {};
        TypingFixture::TearDown();
    }
    static void press(TChildForm *F, Qt::Key Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
    {
        QTest::keyClick(F->Editor, Key, Mods);
    }
};

// Home goes to the first non-blank character, then to column 0, then back.
TEST_F(EditorInput, SmartHomeStepsBetweenIndentAndLineStart)
{
    foundation::Options.Settings.SmartHome = true;
    TChildForm *f = typed("a.css", "a {\n    co|lor: red;\n}");
    press(f, Qt::Key_Home);
    EXPECT_EQ(withCaret(f), "a {\n    |color: red;\n}");
    press(f, Qt::Key_Home);
    EXPECT_EQ(withCaret(f), "a {\n|    color: red;\n}");
    press(f, Qt::Key_Home);
    EXPECT_EQ(withCaret(f), "a {\n    |color: red;\n}");

    // With Shift the selection runs from where the caret was.
    caret(f, 6, 1);
    press(f, Qt::Key_Home, Qt::ShiftModifier);
    EXPECT_EQ(f->Editor->GetSelText(), "co");
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(4, 1));

    // Off, Home is the editor's own.
    foundation::Options.Settings.SmartHome = false;
    caret(f, 6, 1);
    press(f, Qt::Key_Home);
    EXPECT_EQ(f->Editor->CurrentPosition().y(), 1);
    EXPECT_NE(f->Editor->CurrentPosition().x(), 6);
}

TEST_F(EditorInput, ShiftTabWithoutSelectionUnindentsTheCaretLine)
{
    TChildForm *f = typed("a.html", "<ul>\n        <li>a|</li>\n</ul>");
    press(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(withCaret(f), "<ul>\n    |<li>a</li>\n</ul>");
    press(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(withCaret(f), "<ul>\n|<li>a</li>\n</ul>");
    // Nothing left to take: the line stays.
    press(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(text(f), "<ul>\n<li>a</li>\n</ul>");
    f->EditSource().Undo();
    EXPECT_EQ(text(f), "<ul>\n    <li>a</li>\n</ul>");
}

TEST_F(EditorInput, TabIndentsSelectedLinesAndTypesSpacesOtherwise)
{
    TChildForm *f = typed("a.css", "a {\ncolor: red;\nb: c;\n}|");
    // Several lines selected: they move as a block.
    select(f, 0, 1, 4, 2);
    press(f, Qt::Key_Tab);
    EXPECT_EQ(text(f), "a {\n    color: red;\n    b: c;\n}");
    press(f, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(text(f), "a {\ncolor: red;\nb: c;\n}");

    // The whole content of one line selected indents it too.
    select(f, 0, 1, 11, 1);
    press(f, Qt::Key_Tab);
    EXPECT_EQ(text(f), "a {\n    color: red;\nb: c;\n}");

    // Without a selection Tab fills to the next tab stop with spaces.
    caret(f, 1, 2);
    press(f, Qt::Key_Tab);
    EXPECT_EQ(withCaret(f), "a {\n    color: red;\nb   |: c;\n}");
}

struct TReplaceCase {
    const char *Before;
    const char *After;
    bool Found;
    int Length;
};

TEST(AutoReplaceRules, MatchOnlyAtWordStartsAndOutsideTags)
{
    const documents::TAutoReplaceRules rules = {
        {"abbr", "abbreviation"}, {"teh", "the"}, {"<b", "<b>|</b>"}, {"x\\y", "slash"}};
    const TReplaceCase cases[] = {
        {"an abbr", "", true, 4},    {"abbr", "", true, 4}, // the line start counts
        {"xabbr", "", false, 0}, // after a letter it is a word of its own
        {"(teh", "", true, 3},   // after a delimiter
        {"x <b", "", true, 2},       {"<a <b", " title>", false, 0}, // inside a tag
        {"<b", "<i>x</i>", true, 2}, // a "<" comes first: outside the tag
        {"x\\y", "", true, 3},       // a single backslash
        {"nothing", "", false, 0},
    };
    for (const TReplaceCase &c : cases) {
        documents::TAutoReplaceMatch m;
        EXPECT_EQ(documents::FindAutoReplace(c.Before, c.After, rules, m), c.Found) << c.Before;
        if (c.Found) {
            EXPECT_EQ(m.Length, c.Length) << c.Before;
        }
    }
}

TEST_F(EditorInput, AutoReplaceOnSpaceAndEnter)
{
    documents::InputHooks().AutoReplaceRules = [] {
        return documents::TAutoReplaceRules{{"teh", "the"}, {"<b", "<b>|</b>"}};
    };
    TChildForm *f = typed("a.html", "<p>teh|</p>");
    press(f, Qt::Key_Space);
    EXPECT_EQ(withCaret(f), "<p>the|</p>");

    // The caret goes where the "|" was.
    f = typed("b.html", "x <b|");
    press(f, Qt::Key_Space);
    EXPECT_EQ(withCaret(f), "x <b>|</b>");

    // A word glued to another stays.
    f = typed("c.html", "xteh|");
    press(f, Qt::Key_Space);
    EXPECT_EQ(withCaret(f), "xteh |");

    // Switched off, nothing is replaced.
    foundation::Options.Settings.AutoReplace = false;
    f = typed("d.html", "teh|");
    press(f, Qt::Key_Space);
    EXPECT_EQ(withCaret(f), "teh |");
}

// Ctrl+V runs the program's paste once; the editor does not paste again.
TEST_F(EditorInput, ClipboardKeysRunOnce)
{
    TChildForm *f = typed("a.txt", "ab|");
    QGuiApplication::clipboard()->setText(QStringLiteral("XY"));
    if (QGuiApplication::clipboard()->text() != QLatin1String("XY"))
        GTEST_SKIP() << "no clipboard on this platform";
    press(f, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(withCaret(f), "abXY|");
    // Copy without a selection copies the word at the caret, once.
    clipboard.clear();
    int writes = 0;
    editor::TCustomEasyEdit::ClipboardWriter = [&](const QString &Text) {
        ++writes;
        clipboard = Text;
        return true;
    };
    caret(f, 1, 0);
    press(f, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(clipboard, "abXY");
}

// The word completion starts from: a namespaced name is one word in PHP code, not in the
// page around it nor in other documents.
TEST_F(EditorInput, CompletionWordKeepsPhpNamespacesWhole)
{
    struct Case {
        const char *Name, *Text, *Word;
    };
    for (const Case &c : {Case{"a.php", "<?php\nuse App\\Models\\Us|", "App\\Models\\Us"},
                          Case{"b.php", "<?php\n$x = new \\Foo\\Bar|;", "\\Foo\\Bar"},
                          Case{"c.php", "<p>a\\bc|</p>", "bc"}, Case{"d.js", "a\\bc|", "bc"}}) {
        TChildForm *f = typed(QString::fromLatin1(c.Name), QString::fromLatin1(c.Text));
        const bool php = QString::fromLatin1(c.Name).endsWith(QLatin1String(".php"));
        EXPECT_EQ(bool(f->Editor->OnGetACWord), php) << c.Name;
        QString word = f->Editor->CompletionWordAtCaret();
        if (f->Editor->OnGetACWord)
            f->Editor->OnGetACWord(f->Editor, word);
        EXPECT_EQ(word, QString::fromLatin1(c.Word)) << c.Name;
    }
}

TEST_F(EditorInput, DroppedFilesOpen)
{
    TChildForm *f = typed("a.html", "|");
    const QString one = write("one.css", "a {}");
    const QString two = write("two.js", "x");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(one), QUrl::fromLocalFile(two),
                  QUrl(QStringLiteral("https://example.com/x.css"))});
    QWidget *viewport = f->Editor->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QCoreApplication::processEvents();
    EXPECT_TRUE(documents::IsFileOpen(one));
    EXPECT_TRUE(documents::IsFileOpen(two));
    // The text of the window the files fell on is untouched.
    EXPECT_EQ(text(f), "");
}

// A drag from one of the program's panels: the panel's format decides, and
// the files or text the drag also carries for other programs are left alone.
TEST_F(EditorInput, PanelDragsGoWhereTheyAreDroppedAndOpenNothing)
{
    const QString format = QStringLiteral("application/x-test-panel-row");
    bool selected = false;
    QStringList dropped;
    documents::TPanelDrop panel;
    panel.Accepts = [&](const QMimeData &) { return selected; };
    panel.Drop = [&](const QMimeData &Data) {
        TChildForm *active = documents::GetActiveChild();
        dropped << (active ? active->FName : QString()) + " " +
                       QString::fromUtf8(Data.data(format));
        documents::InsertTextIndented(QStringLiteral("X"));
    };
    documents::SetPanelDrop(format, panel);

    TChildForm *other = typed("other.html", "|");
    TChildForm *f = typed("a.html", "first line\nsecond line|");
    documents::FormManager().SetActiveChild(other);
    f->show();
    QMimeData data;
    data.setData(format, "row 3");
    const QString file = write("row.css", "a {}");
    data.setUrls({QUrl::fromLocalFile(file)});
    data.setText(QStringLiteral("raw text"));
    QWidget *viewport = f->Editor->viewport();
    const QPoint at = f->Editor->TextToPixelPoint(QPoint(6, 0)) + QPoint(1, 2);

    // Nothing selected in the panel: refused, and the text does not go in either.
    QDragEnterEvent refused(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &refused);
    EXPECT_FALSE(refused.isAccepted());
    QDropEvent early(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &early);
    EXPECT_TRUE(dropped.isEmpty());
    EXPECT_EQ(withCaret(f), "first line\nsecond line|");

    // Over the text the caret follows the pointer; leaving puts it back.
    selected = true;
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    EXPECT_EQ(withCaret(f), "first |line\nsecond line");
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(viewport, &leave);
    EXPECT_EQ(withCaret(f), "first line\nsecond line|");

    // The drop goes into the window dropped on, at the drop point; the way
    // back leads to where the caret stood before the drag.
    QCoreApplication::sendEvent(viewport, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    QCoreApplication::processEvents();
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    EXPECT_EQ(dropped, QStringList{f->FName + " row 3"});
    EXPECT_EQ(documents::GetActiveChild(), f);
    EXPECT_EQ(withCaret(f), "first X|line\nsecond line");
    EXPECT_FALSE(documents::IsFileOpen(file));
    // Two steps back: where the document was opened, and where the caret stood
    // before the drag.
    QList<QPoint> back;
    for (int step = 0; step < 2; ++step) {
        int line = -1, column = -1;
        f->EditSource().NavigateBack(true, line, column);
        back << QPoint(column, line);
    }
    EXPECT_TRUE(back.contains(QPoint(11, 1))) << back.size();
    documents::SetPanelDrop(format, {});
}

// A double click on the digits of a colour takes its "#" along.
TEST_F(EditorInput, DoubleClickOnColourSelectsTheHash)
{
    TChildForm *f = typed("a.css", "a {\n    color: #ff00aa;\n}|");
    f->show();
    QWidget *viewport = f->Editor->viewport();
    const QPoint at = f->Editor->TextToPixelPoint(QPoint(14, 1)) + QPoint(2, 4);
    QTest::mouseDClick(viewport, Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(f->Editor->GetSelText(), "#ff00aa");
}

} // namespace
