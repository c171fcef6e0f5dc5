#include "SearchFixture.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyLongLine.h"
#include "editor/EasyStrings.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

#include <random>

using search::TFindButton;
using search::TFindScope;

class FindEngineTest : public SearchFixture {};

TEST_F(FindEngineTest, FindNextTwiceMovesOnToTheNextOccurrence)
{
    auto *f = doc("a.css", "a { color: red }\r\nb { color: blue }\r\n");
    caret(f, 0);
    options("color", false, true);
    find->btnFindClick(TFindButton::FindNext);
    EXPECT_EQ(ed(f).GetSelText(), "color");
    EXPECT_EQ(sel(f), 4);
    find->btnFindClick(TFindButton::FindNext);
    EXPECT_EQ(sel(f), 18 + 4);
    EXPECT_EQ(ed(f).CurrentPosition(), QPoint(9, 1)) << "the caret sits at the hit's end";
    EXPECT_EQ(beeps, 0);
}

// Where a search from the caret ends up, by wrap and origin, in one document.
TEST_F(FindEngineTest, WrapAndOriginChooseTheRegion)
{
    struct Case {
        const char *name;
        bool wrap, fromCursor, backward;
        int caretAt;
        int expectStart; // -1: not found
    } cases[] = {
        // "x" at 0, 4 and 8.
        {"forward from the caret", false, true, false, 5, 8},
        {"nothing after the caret, no wrap", false, true, false, 9, -1},
        {"wrap finds the first one before the caret", true, true, false, 9, 0},
        {"entire scope starts at the top", false, false, false, 9, 0},
        {"backward from the caret", false, true, true, 7, 4},
        {"backward wraps to the last one", true, true, true, 0, 8},
    };
    auto *f = doc("w.txt", "x 1 x 2 x 3\r\n");
    foundation::Options.Settings.NotifyFind = false;
    for (const Case &c : cases) {
        beeps = 0;
        caret(f, c.caretAt);
        options("x", c.wrap, c.fromCursor, TFindScope::Global, c.backward);
        find->btnFindClick(TFindButton::FindNext);
        if (c.expectStart < 0) {
            EXPECT_EQ(ed(f).GetSelLength(), 0) << c.name;
            EXPECT_EQ(sel(f), c.caretAt) << c.name << ": the caret stays";
            EXPECT_EQ(beeps, 1) << c.name;
        } else {
            EXPECT_EQ(ed(f).GetSelText(), "x") << c.name;
            EXPECT_EQ(sel(f), c.expectStart) << c.name;
        }
    }
}

TEST_F(FindEngineTest, AWrappedSearchThatFindsNothingBeepsOnceAndLeavesFromCursorAfterAHit)
{
    auto *f = doc("one.txt", "alpha beta\r\n");
    caret(f, 3);
    options("gamma", true, true);
    find->btnFindClick(TFindButton::FindNext);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(notes.isEmpty()) << "wrap reports by a beep only";

    options("alpha", false, false);
    find->btnFindClick(TFindButton::FindNext);
    EXPECT_EQ(ed(f).GetSelText(), "alpha");
    EXPECT_TRUE(find->rbFromCursor->isChecked()) << "entire scope is for the first pass only";
}

TEST_F(FindEngineTest, NotFoundTellsByBeepOrMessageBoxAsTheOptionSays)
{
    auto *f = doc("n.txt", "abc\r\n");
    caret(f, 0);
    options("zzz", false, false);
    foundation::Options.Settings.NotifyFind = false;
    find->btnFindClick(TFindButton::FindNext);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(notes.isEmpty());
    EXPECT_EQ(statusMessages.last(), "Corvane 2025 has finished searching the document(s).");

    foundation::Options.Settings.NotifyFind = true;
    find->btnFindClick(TFindButton::FindNext);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(notes, QStringList{"Search string not found."});
}

TEST_F(FindEngineTest, ReplaceWritesOverAnySelectionThenSelectsTheNextMatch)
{
    auto *f = doc("r.css", "one two one\r\n");
    search::SelectRange(ed(f), 4, 3); // "two", not a match
    options("one", false, true);
    find->edReplace->setText("1");
    find->btnFindClick(TFindButton::Replace);
    EXPECT_EQ(f->TextWithBreaks(), "one 1 one\r\n");
    EXPECT_EQ(ed(f).GetSelText(), "one");
    EXPECT_EQ(sel(f), 6);
}

TEST_F(FindEngineTest, RegexReplaceExpandsGroupsAsReplaceAllDoes)
{
    EXPECT_EQ(search::RegexReplaceSelection("width: 10px", "\\1em", "(\\d+)px", true),
              "width: 10em");
    EXPECT_EQ(search::RegexReplaceSelection("10px", "$1em", "(\\d+)px", true), "10em");
    EXPECT_EQ(search::RegexReplaceSelection("10px", "${1}em", "(\\d+)px", true), "10em");
    EXPECT_EQ(search::RegexReplaceSelection("10px", "1em", "(\\d+)px", true), "1em")
        << "nothing to expand: the raw replacement";
    EXPECT_EQ(search::RegexReplaceSelection("10PX", "\\1em", "(\\d+)px", false), "10em");
    EXPECT_EQ(search::RegexReplaceSelection("abc", "\\0", "x", true), "\\0")
        << "no match: the raw replacement";
    {
        QStringList shown;
        foundation::ScopedPromptHandlers p(
            [&](const QString &Text, foundation::MessageKind, const QString &) { shown << Text; });
        EXPECT_EQ(search::RegexReplaceSelection("abc", "\\1", "(", true), "\\1");
        EXPECT_EQ(shown,
                  QStringList{"The regular expression you entered is incomplete or erroneous."});
    }

    auto *f = doc("g.css", "a { margin: 4px }\r\n");
    search::SelectRange(ed(f), 12, 3);
    options("(\\d+)px", false, true);
    find->cbRegExpr->setChecked(true);
    find->edReplace->setText("\\1rem");
    find->btnFindClick(TFindButton::Replace);
    EXPECT_EQ(f->TextWithBreaks(), "a { margin: 4rem }\r\n");
}

TEST_F(FindEngineTest, ReplaceAllIsOneUndoStepAndKeepsBookmarksWhenLinesStay)
{
    auto *f = doc("u.css", "red\r\nblue red\r\n\tred\tred;\r\n");
    f->EditSource().SetBookMark(3, QPoint(0, 1));
    caret(f, 2);
    options("red", true, true);
    find->edReplace->setText("green");
    find->btnFindClick(TFindButton::ReplaceAll);
    EXPECT_EQ(f->TextWithBreaks(), "green\r\nblue green\r\n\tgreen\tgreen;\r\n")
        << "wrap makes it one pass over the whole document";
    QPoint mark;
    EXPECT_TRUE(f->EditSource().FindBookMark(3, mark));
    EXPECT_EQ(mark.y(), 1);
    EXPECT_EQ(ed(f).CurrentPosition(), QPoint(2, 0)) << "the caret comes back";
    EXPECT_EQ(statusMessages.last(), "Replace operation complete, 4 replacements were made.");
    EXPECT_TRUE(find->rbFromCursor->isChecked()) << "the run puts the origin back";
    EXPECT_TRUE(find->cbWrap->isChecked());

    ed(f).Undo();
    EXPECT_EQ(f->TextWithBreaks(), "red\r\nblue red\r\n\tred\tred;\r\n");
}

TEST_F(FindEngineTest, ReplaceAllThatChangesTheLineCountClearsBookmarks)
{
    auto *f = doc("b.css", "a;b;c\r\n");
    f->EditSource().SetBookMark(0, QPoint(0, 0));
    options(";", false, false);
    find->AlignControls(search::TSearchDialogLayout::sdlMultiReplace);
    find->edFind2->setPlainText(";");
    find->edReplace2->setPlainText(";\n");
    find->btnFindClick(TFindButton::ReplaceAll);
    EXPECT_EQ(f->TextWithBreaks(), "a;\r\nb;\r\nc\r\n");
    QPoint mark;
    EXPECT_FALSE(f->EditSource().FindBookMark(0, mark));
    ed(f).Undo();
    EXPECT_EQ(f->TextWithBreaks(), "a;b;c\r\n") << "one undo step either way";
}

// A replacement that brings line breaks of its own keeps every later line
// where it belongs, whether or not the number of lines comes out the same,
// and one undo takes the whole run back.
TEST_F(FindEngineTest, ReplaceAllWithLineBreaksInTheReplacementLosesNoText)
{
    struct Case {
        const char *name;
        const char *text, *find, *replace;
        bool regex;
        const char *expected;
    } cases[] = {
        {"a pasted line feed", "a1\r\na2\r\na3\r\n", "1", "X\nY", false, "aX\r\nY\r\na2\r\na3\r\n"},
        {"a pasted carriage return", "a1\r\na2\r\na3\r\n", "1", "X\rY", false,
         "aX\r\nY\r\na2\r\na3\r\n"},
        {"a doubled break by a group", "a\r\nb\r\nc\r\n", "(\\r)", "$1$1", true,
         "a\r\n\r\nb\r\n\r\nc\r\n\r\n"},
        {"a break moved, the count kept", "p;q\r\nr\r\ns\r\n", "(\\w);(\\w)\\r\\n(\\w)",
         "$1\r\n$2$3", true, "p\r\nqr\r\ns\r\n"},
    };
    for (const Case &c : cases) {
        auto *f = doc(QStringLiteral("lb-%1.txt").arg(&c - cases), c.text);
        caret(f, 0);
        options(c.find, false, false);
        find->cbRegExpr->setChecked(c.regex);
        find->edReplace->setText(c.replace);
        find->btnFindClick(TFindButton::ReplaceAll);
        EXPECT_EQ(f->TextWithBreaks(), c.expected) << c.name;
        ed(f).Undo();
        EXPECT_EQ(f->TextWithBreaks(), c.text) << c.name << ": one undo step";
    }
}

// A minified sheet's one line, kept as the file's bytes and decoded a block at a time:
// Replace All over matches that straddle the decoding blocks' edges, far apart, writes
// each replacement where it is. The whole stretch from the first match to the last was
// written as one replacement, held for Undo as the old and the new text of most of the
// line (with the line decoded whole for it besides): in a 50 MB sheet, seconds without
// an answer and many times the file in memory.
TEST_F(FindEngineTest, ReplaceAllInAVeryLongLineRewritesOnlyTheMatches)
{
    QScopedValueRollback<int> longUnits(editor::TEasyStrings::LongLineUnits, 100000);
    const qsizetype block = editor::TEasyLongLine::BlockUnits;
    // Characters of two UTF-8 bytes first, so that a block's edge in characters is not
    // the same place in the file's bytes.
    QString line = QStringLiteral("/* \u00e9t\u00e9 */");
    for (int k = 1; k <= 6; ++k) {
        while (line.size() < k * block - 3)
            line += QStringLiteral(".a{b:c}");
        line.truncate(k * block - 3);
        line += QStringLiteral("colour"); // across the edge at k * block
    }
    while (line.size() < 7 * block)
        line += QStringLiteral(".a{b:c}");
    line += QStringLiteral("colour}");
    const QString text = QStringLiteral("a{}\r\n") + line + QStringLiteral("\r\nb{colour:red}");
    auto *f = openShown("min.css", text.toUtf8());
    ASSERT_TRUE(f);
    const editor::TEasyStrings &lines = *ed(f).Lines();
    ASSERT_TRUE(lines.IsLongLine(1));
    const qint64 wholeReads = lines.WholeLongLineReads();
    const int undoBefore = f->EditSource().UndoList().Count();

    caret(f, 0);
    options("colour", false, false);
    find->edReplace->setText("color");
    find->btnFindClick(TFindButton::ReplaceAll);
    // Neither the search nor the writing decoded the line whole, and Undo keeps the
    // replaced words, not the text between them.
    EXPECT_EQ(lines.WholeLongLineReads(), wholeReads);
    qsizetype kept = 0;
    const editor::TEasyUndoList &undo = f->EditSource().UndoList();
    for (int i = undoBefore; i < undo.Count(); ++i)
        if (const editor::TEasyUndoData *d = undo.At(i).Data)
            kept += d->AString.size() + d->AData.size();
    EXPECT_LE(kept, 8 * 2 * qsizetype(sizeof("colour")));

    QString expected = text + QStringLiteral("\r\n"); // as TextWithBreaks gives it
    expected.replace(QStringLiteral("colour"), QStringLiteral("color"));
    ASSERT_EQ(f->TextWithBreaks(), expected);
    EXPECT_EQ(statusMessages.last(), "Replace operation complete, 8 replacements were made.");
    ed(f).Undo();
    EXPECT_EQ(f->TextWithBreaks(), text + QStringLiteral("\r\n")) << "one undo step";
    ed(f).Redo();
    EXPECT_EQ(f->TextWithBreaks(), expected);

    // Tens of thousands of matches in the line: rewritten as one stretch, the same text and
    // one undo step.
    auto *g = openShown("dense.css", text.toUtf8());
    ASSERT_TRUE(g);
    caret(g, 0);
    options("b:c", false, false);
    find->edReplace->setText("b:d");
    find->btnFindClick(TFindButton::ReplaceAll);
    QString dense = text + QStringLiteral("\r\n");
    ASSERT_GT(dense.count(QStringLiteral("b:c")), 10000);
    dense.replace(QStringLiteral("b:c"), QStringLiteral("b:d"));
    EXPECT_EQ(g->TextWithBreaks(), dense);
    ed(g).Undo();
    EXPECT_EQ(g->TextWithBreaks(), text + QStringLiteral("\r\n"));
}

// Replace All in a very long line with words planted across the decoding blocks' edges,
// for blocks of several sizes and replacements shorter, longer and as long as the word:
// the text is what a plain string's replace makes, Undo gives the text back in one step
// and Redo the replaced one. Reading the replaced words for Undo decodes no block: each
// deletion decoded the block it stood in, most of the line for a word in every block.
TEST_F(FindEngineTest, ReplaceAllAcrossBlockEdgesIsExactAndUndoesInOneStep)
{
    // The line is parsed after the edits, as a minified sheet's line is, not after each.
    QScopedValueRollback<int> longUnits(editor::TEasyStrings::LongLineUnits, 20000);
    QScopedValueRollback<int> deferred(editor::TCustomEasyEditSource::LongLineDeferLength, 20000);
    const struct {
        qsizetype Block;
        const char *Find;
        const char *Replace;
    } cases[] = {{512, "qzmark", "qz"},
                 {512, "qzmark", "qzmarked-longer"},
                 {4096, "qzmark", "QZMARK"},
                 {1000, "qzmark", ""},
                 {3000, "qz\u00e9", "\U0001F600x"},
                 // Runs of the letter around the edges: matches that would overlap, taken
                 // from the left; brackets brought in and taken out.
                 {777, "aa", "{x}"},
                 {640, "a{b", "("}};
    const QString alphabet = QStringLiteral(".a{b:c}#09;\u00e9 ");
    std::mt19937 rng(11);
    int n = 0;
    for (const auto &c : cases) {
        const QString word = QString::fromUtf8(c.Find), repl = QString::fromUtf8(c.Replace);
        SCOPED_TRACE(QStringLiteral("%1 %2 -> %3").arg(c.Block).arg(word, repl).toStdString());
        QScopedValueRollback<qsizetype> blockUnits(editor::TEasyLongLine::BlockUnits, c.Block);
        QString line;
        for (int k = 1; k <= 40; ++k) {
            while (line.size() < k * c.Block - 2)
                line += alphabet[int(rng() % unsigned(alphabet.size()))];
            line += word; // across the edge at k * Block
            if (k % 3 == 0)
                line += word; // and one right after it
        }
        const QString text = QStringLiteral("a{}\r\n") + line + QStringLiteral("\r\nb{}");
        auto *f = openShown(QStringLiteral("planted%1.css").arg(n++), text.toUtf8());
        ASSERT_TRUE(f);
        const editor::TEasyStrings &lines = *ed(f).Lines();
        ASSERT_TRUE(lines.IsLongLine(1));
        const qint64 decoded = lines.LongLineDecodedUnits(1);

        caret(f, 0);
        options(word, false, false);
        find->edReplace->setText(repl);
        // What the Replace All decodes itself: the window's events between the search's
        // pieces (the line's background parse among them, which decodes as it goes) are left
        // out, or a slow run would count the parse's progress.
        find->Engine.Hooks.BetweenPieces = [] {};
        find->btnFindClick(TFindButton::ReplaceAll);
        find->Engine.Hooks.BetweenPieces = nullptr;
        EXPECT_LT(lines.LongLineDecodedUnits(1) - decoded, line.size() / 4);
        QString expected = text + QStringLiteral("\r\n");
        expected.replace(word, repl);
        ASSERT_EQ(f->TextWithBreaks(), expected);
        // The line's brackets as a parse of the replaced text lists them.
        const auto brackets = [](documents::TChildForm *W) {
            editor::TCustomEasyEditSource *src = ed(W).EditSource();
            src->ParseTo(src->Strings().Count() - 1);
            while (src->ParseStep(1000)) {
            }
            std::vector<std::pair<int, int>> out;
            for (editor::TEasyBracketsList *l : {src->CurlyBrackets(), src->RoundBrackets()})
                for (const editor::TEasyBracketItem &b : l->Data())
                    out.push_back({b.Line, int(b.CharOpen)});
            return out;
        };
        auto *fresh = openShown(QStringLiteral("fresh%1.css").arg(n), expected.toUtf8());
        ASSERT_TRUE(fresh);
        ASSERT_FALSE(brackets(fresh).empty());
        EXPECT_EQ(brackets(f), brackets(fresh));
        const QString original = text + QStringLiteral("\r\n");
        for (int round = 0; round < 2; ++round) {
            ed(f).Undo();
            ASSERT_EQ(f->TextWithBreaks(), original) << "one undo step, round " << round;
            ed(f).Redo();
            ASSERT_EQ(f->TextWithBreaks(), expected) << "round " << round;
        }
        ed(f).Undo();
        auto *before = openShown(QStringLiteral("before%1.css").arg(n), original.toUtf8());
        ASSERT_TRUE(before);
        EXPECT_EQ(brackets(f), brackets(before));
    }
}

TEST_F(FindEngineTest, ReplaceAllInTheSelectionKeepsTheReplacedTextSelected)
{
    auto *f = doc("s.css", "aa aa aa aa\r\n");
    search::SelectRange(ed(f), 3, 5); // "aa aa"
    options("aa", false, false, TFindScope::SelectedText);
    find->edReplace->setText("b");
    find->btnFindClick(TFindButton::ReplaceAll);
    EXPECT_EQ(f->TextWithBreaks(), "aa b b aa\r\n");
    EXPECT_EQ(ed(f).GetSelText(), "b b");
}

TEST_F(FindEngineTest, ReplaceAllWithNothingToReplaceLeavesTheDocumentUnmodified)
{
    auto *f = doc("m.css", "abc\r\n");
    options("zzz", false, false);
    find->edReplace->setText("y");
    find->btnFindClick(TFindButton::ReplaceAll);
    EXPECT_FALSE(f->IsModified());
    EXPECT_FALSE(ed(f).CanUndo());
}

// A search or a Replace All in a big document hands the heap it freed back to the system,
// once, from the event loop after it (glibc keeps heap freed in big blocks for later: a
// minified sheet's window held 0.2 times the file more after its Replace All); in a small
// document, or a Replace All that replaced nothing, the heap is left alone.
TEST_F(FindEngineTest, SearchesInABigDocumentGiveTheFreedHeapBack)
{
    QScopedValueRollback<qint64> big(search::TFindEngine::GiveBackHeapChars, 2000);
    QScopedValueRollback<int> interval(search::TFindEngine::GiveBackHeapIntervalMs, 0);
    int givenBack = 0;
    find->Engine.Hooks.GiveBackHeap = [&] { ++givenBack; };
    QString line;
    while (line.size() < 3000)
        line += QStringLiteral(".a{color:red}");
    const struct {
        const char *Name;
        QString Text;
        TFindButton Button;
        const char *Find, *Replace;
        int GivenBack;
    } cases[] = {
        {"Replace All", line, TFindButton::ReplaceAll, "red", "blue", 1},
        {"line breaks brought in", line, TFindButton::ReplaceAll, "}", "}\n", 1},
        {"nothing to replace", line, TFindButton::ReplaceAll, "green", "blue", 0},
        {"Find Next", line, TFindButton::FindNext, "red", "", 1},
        {"a small document", QStringLiteral(".a{color:red}"), TFindButton::ReplaceAll, "red",
         "blue", 0},
    };
    int n = 0;
    for (const auto &c : cases) {
        doc(QStringLiteral("g%1.css").arg(n++), c.Text);
        options(QString::fromLatin1(c.Find), false, false);
        find->edReplace->setText(QString::fromLatin1(c.Replace));
        givenBack = 0;
        find->btnFindClick(c.Button);
        EXPECT_EQ(givenBack, 0) << c.Name << ": not before the window has shown the result";
        QCoreApplication::processEvents();
        EXPECT_EQ(givenBack, c.GivenBack) << c.Name;
    }
    find->Engine.Hooks.GiveBackHeap = nullptr;
}

TEST_F(FindEngineTest, AllOpenFilesBackwardReachesTheFirstDocumentBeforeWrappingToTheLast)
{
    auto *a = doc("1.txt", "hit in one\r\n");
    auto *b = doc("2.txt", "nothing\r\n");
    auto *c = doc("3.txt", "hit in three\r\n");
    b->Show();
    caret(b, 3);
    options("hit", false, true, TFindScope::AllOpen, true);
    find->btnFindClick(TFindButton::FindNext);
    EXPECT_EQ(active(), 0);
    EXPECT_EQ(ed(a).GetSelText(), "hit");

    find->btnFindClick(TFindButton::FindNext);
    EXPECT_EQ(active(), 2) << "from the first document it wraps to the last";
    EXPECT_EQ(ed(c).GetSelText(), "hit");
    EXPECT_EQ(beeps, 0);
}

TEST_F(FindEngineTest, AllOpenFilesForwardEndsInTheStartingDocumentBeforeItsCaret)
{
    auto *a = doc("1.txt", "x here\r\n");
    auto *b = doc("2.txt", "x early, caret, x late\r\n");
    a->Show();
    b->Show();
    caret(b, 3);
    options("x", true, true, TFindScope::AllOpen);
    find->btnFindClick(TFindButton::FindNext); // the late one in b
    EXPECT_EQ(sel(b), 16);
    find->btnFindClick(TFindButton::FindNext); // a
    EXPECT_EQ(active(), 0);
    find->btnFindClick(TFindButton::FindNext); // b's early one, before the first caret
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(sel(b), 0);
    EXPECT_EQ(beeps, 0);
}

TEST_F(FindEngineTest, ReplaceAllInAllOpenFilesComesBackToTheActiveDocument)
{
    auto *a = doc("1.css", "red\r\n");
    auto *b = doc("2.css", "red red\r\n");
    auto *c = doc("3.css", "blue\r\n");
    b->Show();
    options("red", false, true, TFindScope::AllOpen);
    find->edReplace->setText("teal");
    find->btnFindClick(TFindButton::ReplaceAll);
    EXPECT_EQ(a->TextWithBreaks(), "teal\r\n");
    EXPECT_EQ(b->TextWithBreaks(), "teal teal\r\n");
    EXPECT_EQ(c->TextWithBreaks(), "blue\r\n");
    EXPECT_EQ(active(), 1);
    EXPECT_EQ(statusMessages.last(), "Replace operation complete, 3 replacements were made.");
}

TEST_F(FindEngineTest, FindAllListsEveryMatchOfEveryOpenDocumentAndClosesTheWindow)
{
    QStringList names;
    QList<int> counts;
    int begun = 0, ended = 0;
    find->Engine.Hooks.BeginFindAll = [&] { ++begun; };
    find->Engine.Hooks.EndFindAll = [&] { ++ended; };
    find->Engine.Hooks.AddFindResults = [&](const QString &Name, const QString &,
                                            const foundation::TIntegerArray &M) {
        names << Name;
        counts << int(M.size() / 4);
    };
    doc("1.css", "a a\r\na\r\n");
    doc("2.css", "none\r\n");
    auto *u = documents::CreateDocumentWindow("*.css", "", "a\r\n", false, false, nullptr);
    u->Show();
    find->show();
    options("a", false, true, TFindScope::AllOpen);
    find->btnFindClick(TFindButton::FindAll);
    EXPECT_EQ(begun, 1);
    EXPECT_EQ(ended, 1);
    ASSERT_EQ(names.size(), 2);
    EXPECT_TRUE(names[0].startsWith('*')) << "the untitled one, where the run starts";
    EXPECT_EQ(names[1], path("1.css"));
    EXPECT_EQ(counts, (QList<int>{1, 3}));
    EXPECT_FALSE(find->isVisible());
}
