// Word wrap in the editor view: rows of long lines, the top line kept across switches,
// caret moves over wrapped rows, rewrapping after edits and page moves.

#include "editor/EasyEditor.h"

#include <QTest>
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

using namespace editor;

namespace {

// Records which lines each rebuild wraps.
class TRecordingEdit : public TEasyEdit {
public:
    std::set<int> Wrapped;

protected:
    void LineWrapped(int line) override { Wrapped.insert(line); }
};

// Rows break at the margin, ten columns wide, whatever the window's width.
struct Wrap {
    TRecordingEdit E;
    explicit Wrap(const QString &text, int w = 400, int h = 200, int margin = 10)
    {
        E.resize(w, h);
        E.Margin().SetPosition(margin);
        E.SetOptions(E.Options() + TEasyEditorOption::eoBreakWordsAtMargin);
        E.SetText(text);
        E.show();
    }
    void key(Qt::Key k) { QTest::keyClick(&E, k); }
    void at(int x, int y) { E.SetCurrentPosition(QPoint(x, y)); }
    QPoint caret() const { return E.CurrentPosition(); }
    // (start, end) of each row of a line; end -1 for the line's last row.
    std::vector<std::pair<int, int>> rowsOf(int line)
    {
        std::vector<std::pair<int, int>> r;
        for (int i = 0; i < E.WrapList().Count(); ++i) {
            const TEasyWrapRow &row = E.WrapList()[i];
            if (row.Line == line)
                r.emplace_back(row.StartChar, row.EndChar == INT_MAX ? -1 : row.EndChar);
        }
        return r;
    }
};

QString repeated(const QString &line, int n)
{
    QStringList l;
    for (int i = 0; i < n; ++i)
        l << line.arg(i);
    return l.join('\n');
}

using Rows = std::vector<std::pair<int, int>>;

} // namespace

TEST(WrapEditor, LongLinesBreakAtDelimitersOrAtTheFittingLength)
{
    const struct {
        const char *line;
        Rows rows;
    } cases[] = {
        {"short", {{0, -1}}},
        {"exactly10c", {{0, -1}}},
        // The row ends with the last delimiter that fits.
        {"aaaa bbbb cccc dddd", {{0, 10}, {10, -1}}},
        {"aaaa bbbbx cccc dddd", {{0, 5}, {5, 11}, {11, -1}}},
        // No delimiter: the row breaks inside the word at the fitting length.
        {"abcdefghijklmnopqrstuvw", {{0, 10}, {10, 20}, {20, -1}}},
    };
    for (const auto &c : cases) {
        Wrap w(QString::fromLatin1(c.line));
        w.E.SetWordWrap(true);
        EXPECT_EQ(w.rowsOf(0), c.rows) << c.line;
    }

    Wrap w("aaaa bbbb cccc dddd\nx");
    w.E.SetWordWrap(true);
    QStringList shown;
    w.E.GetWrapLines(shown);
    EXPECT_EQ(shown, QStringList({"aaaa bbbb ", "cccc dddd", "x"}));
    EXPECT_EQ(w.E.DisplayRowCount(), 3);
    // Without wrap the rows are the lines again.
    w.E.SetWordWrap(false);
    w.E.GetWrapLines(shown);
    EXPECT_EQ(shown, QStringList({"aaaa bbbb cccc dddd", "x"}));
    EXPECT_EQ(w.E.DisplayRowCount(), 2);
}

TEST(WrapEditor, SwitchingWrapKeepsTheTopLine)
{
    // Every line takes three rows.
    Wrap w(repeated("line %1 of the long document", 1000));
    w.at(0, 501); // the caret in view stays in view
    w.E.SetWindowLine(500);
    w.E.SetWordWrap(true);
    EXPECT_GT(w.E.WindowLine(), 1500); // lines above take several rows each
    EXPECT_EQ(w.E.PointOfRow(w.E.WindowLine()), QPoint(0, 500));
    EXPECT_EQ(w.E.WindowChar(), 0);
    w.E.SetWindowChar(4);
    EXPECT_EQ(w.E.WindowChar(), 0);

    // A continuation row at the top: its line comes to the top when wrap goes off.
    w.E.SetWindowLine(w.E.WindowLine() + 2);
    EXPECT_EQ(w.E.PointOfRow(w.E.WindowLine()).y(), 500);
    w.E.SetWordWrap(false);
    EXPECT_EQ(w.E.WindowLine(), 500);
}

TEST(WrapEditor, UpAndDownMoveByRowsHomeAndEndStayOnTheRow)
{
    Wrap w("aaaa bbbb cccc dddd\nx\naaaa bbbb cccc dddd");
    w.E.SetSourceOptions(w.E.SourceOptions() & ~srBeyondEol);
    w.E.SetWordWrap(true);
    w.at(2, 0);
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.caret(), QPoint(12, 0)); // second row of the same line
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.caret(), QPoint(1, 1)); // cut to the short line's end
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.caret(), QPoint(2, 2)); // the kept pixel column comes back
    w.key(Qt::Key_Up);
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.caret(), QPoint(12, 0));
    w.key(Qt::Key_Up);
    EXPECT_EQ(w.caret(), QPoint(2, 0));

    // Home and End work on the caret's row, and End is shown at the end of its row.
    w.at(12, 0);
    w.key(Qt::Key_Home);
    EXPECT_EQ(w.caret(), QPoint(10, 0));
    w.at(3, 0);
    w.key(Qt::Key_End);
    EXPECT_EQ(w.caret(), QPoint(10, 0));
    EXPECT_EQ(w.E.TextToPixelPoint(w.caret()).y(), 0);
    // Down from the end of the first row lands on the second row, not two rows down.
    w.key(Qt::Key_Down);
    EXPECT_EQ(w.caret().y(), 0);
    EXPECT_GE(w.caret().x(), 10);
}

TEST(WrapEditor, TypingRewrapsOnlyTheEditedLine)
{
    Wrap w("aaaa bbbb cccc dddd\naaaa bbbb cccc dddd\naaaa bbbb cccc dddd");
    w.E.SetWordWrap(true);
    const Rows first = w.rowsOf(0), last = w.rowsOf(2);
    w.E.Wrapped.clear();
    w.at(9, 1); // just before the space the row now breaks at
    w.E.KeyPressChar(QChar('x'));
    EXPECT_EQ(w.E.Wrapped, std::set<int>({1}));
    EXPECT_EQ(w.rowsOf(1), Rows({{0, 5}, {5, 11}, {11, -1}}));
    EXPECT_EQ(w.rowsOf(0), first);
    EXPECT_EQ(w.rowsOf(2), last);
    EXPECT_EQ(w.E.DisplayRowCount(), 7);

    // A new line shifts the rows after it.
    w.at(0, 1);
    w.key(Qt::Key_Return);
    EXPECT_EQ(w.rowsOf(0), first);
    EXPECT_EQ(w.rowsOf(1), Rows({{0, -1}}));
    EXPECT_EQ(w.rowsOf(3), last);
}

TEST(WrapEditor, PageUpAndDownRoundTripOverWrappedRows)
{
    Wrap w(repeated("line %1 of the long document", 1000));
    w.E.SetWordWrap(true);
    w.at(12, 500); // on the line's second row
    w.E.CenterCurrentLine(false);
    const int top = w.E.WindowLine();
    const int rows = w.E.RowsShown();
    ASSERT_GT(rows, 3);
    const QPoint pixel = w.E.TextToPixelPoint(w.caret());
    w.key(Qt::Key_PageUp);
    w.key(Qt::Key_PageUp);
    EXPECT_EQ(w.E.WindowLine(), top - 2 * (rows - 1));
    EXPECT_EQ(w.E.TextToPixelPoint(w.caret()), pixel);
    w.key(Qt::Key_PageDown);
    w.key(Qt::Key_PageDown);
    EXPECT_EQ(w.E.WindowLine(), top);
    EXPECT_EQ(w.caret(), QPoint(12, 500));
}

TEST(WrapEditor, ResizingRewrapsAndKeepsTheTopLine)
{
    Wrap w(repeated("line %1 of the long document", 200));
    w.E.SetOptions(w.E.Options() - TEasyEditorOption::eoBreakWordsAtMargin);
    w.E.SetWordWrap(true);
    w.E.SetTopRow(w.E.RowOfPoint(QPoint(0, 100), false));
    const int before = w.E.DisplayRowCount();
    w.E.resize(120, 200);
    QApplication::processEvents();
    EXPECT_GT(w.E.DisplayRowCount(), before);
    EXPECT_EQ(w.E.PointOfRow(w.E.WindowLine()), QPoint(0, 100));
}

TEST(WrapEditor, RowsArePaintedFromTheLeftOfTheTextArea)
{
    Wrap w("aaaa bbbb cccc dddd");
    w.E.SetWordWrap(true);
    const QImage img = w.E.Render();
    const int lh = w.E.Painter().GetDefaultLineHeight();
    const int cw = w.E.Painter().GetDefaultCharWidth();
    const int left = w.E.TextRect().x();
    auto inked = [&](int row, int fromCol, int toCol) {
        for (int y = row * lh; y < (row + 1) * lh; ++y)
            for (int x = left + fromCol * cw; x < left + toCol * cw; ++x)
                if (QColor(img.pixel(x, y)).lightness() < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(0, 0, 4));    // "aaaa"
    EXPECT_FALSE(inked(0, 10, 19)); // "cccc dddd" is not drawn on the first row
    EXPECT_TRUE(inked(1, 0, 4));    // "cccc" starts the second row
    EXPECT_FALSE(inked(2, 0, 10));
}

TEST(WrapEditor, RightPastAFullLastRowGoesToTheNextLine)
{
    // "abcdefghij" fills its row exactly; the caret may still go past line ends.
    Wrap w("abcdefghij\nnext\nabcdefghij");
    w.E.SetSourceOptions(w.E.SourceOptions() | srBeyondEol);
    w.E.SetWordWrap(true);
    w.at(10, 0);
    w.key(Qt::Key_Right);
    EXPECT_EQ(w.caret(), QPoint(0, 1));
    // On the last line there is no next line: the caret stays.
    w.at(10, 2);
    w.key(Qt::Key_Right);
    EXPECT_EQ(w.caret(), QPoint(10, 2));
    // A row with room left lets the caret past the line end as usual.
    w.at(4, 1);
    w.key(Qt::Key_Right);
    EXPECT_EQ(w.caret(), QPoint(5, 1));
}

TEST(WrapEditor, MovingTheMarginRewraps)
{
    Wrap w("abcdefghijklmnopqrstuvw");
    w.E.SetWordWrap(true);
    w.E.Margin().SetPosition(5);
    EXPECT_EQ(w.rowsOf(0), Rows({{0, 5}, {5, 10}, {10, 15}, {15, 20}, {20, -1}}));
}

TEST(WrapEditor, LineNumbersStandOnTheFirstRowOfEachLine)
{
    Wrap w("aaaa bbbb cccc dddd\nx");
    w.E.LineNumbers().SetVisible(true);
    w.E.SetWordWrap(true);
    const QImage img = w.E.Render();
    const int lh = w.E.Painter().GetDefaultLineHeight();
    const int from = w.E.Gutter().GetWidth(), to = from + w.E.LineNumberWidth();
    auto numbered = [&](int row) {
        for (int y = row * lh; y < (row + 1) * lh; ++y)
            for (int x = from; x < to; ++x)
                if (QColor(img.pixel(x, y)).lightness() < 100)
                    return true;
        return false;
    };
    EXPECT_TRUE(numbered(0));
    EXPECT_FALSE(numbered(1)); // the continuation row
    EXPECT_TRUE(numbered(2));  // line 2
}

// Edits that add and remove lines move the rows of the lines after them instead of
// wrapping those lines again; the rows must still be those a full rewrap makes, with
// narrow and wide rows, through inserts and deletions of several lines, line breaks,
// joins, undo and redo.
TEST(WrapEditor, RowsAfterLinesComeAndGoAreThoseOfAFullRewrap)
{
    using Row = std::tuple<int, int, int, bool>;
    auto rows = [](TEasyEdit &e) {
        std::vector<Row> r;
        for (int i = 0; i < e.WrapList().Count(); ++i) {
            const TEasyWrapRow w = e.WrapList()[i];
            r.emplace_back(w.Line, w.StartChar, w.EndChar, w.Hidden);
        }
        return r;
    };
    static const char *const pieces[] = {"",          "x",          "\n",
                                         "aa bb\ncc", "\n\n\n",     "one two three four five\n",
                                         "p q\nr s\n", "long-word-without-any-break-at-all\nz"};
    for (const int margin : {4, 10, 60}) {
        std::mt19937 rng(unsigned(margin) * 7919u);
        QStringList lines;
        for (int i = 0; i < 80; ++i)
            // No trailing blanks: the caret leaving such a line trims them, an edit of
            // its own.
            lines << QString(QStringLiteral("w%1 ")).arg(i).repeated(int(rng() % 9)).trimmed();
        Wrap w(lines.join('\n'), 400, 200, margin);
        w.E.SetWordWrap(true);
        TCustomEasyEditSource *s = w.E.EditSource();
        for (int step = 0; step < 120; ++step) {
            const int count = s->Strings().Count();
            const int y = int(rng() % unsigned(count));
            const int x = int(rng() % unsigned(s->Strings().LineLength(y) + 1));
            w.E.Wrapped.clear();
            const int op = int(rng() % 6);
            std::string what;
            switch (op) {
            case 0: { // replace a stretch over several lines
                const int y2 = std::min(count - 1, y + int(rng() % 4));
                const int x2 = int(rng() % unsigned(s->Strings().LineLength(y2) + 1));
                w.E.SetSelection(TRect{x, y, y2 == y ? std::max(x, x2) : x2, y2},
                                 TEasySelType::slStream);
                const char *piece = pieces[rng() % std::size(pieces)];
                w.E.SetSelText(QString::fromLatin1(piece));
                what = std::string("replace with \"") + piece + "\"";
                break;
            }
            case 1:
                w.at(x, y);
                w.key(Qt::Key_Return);
                what = "return";
                break;
            case 2:
                w.at(0, y);
                w.key(Qt::Key_Backspace);
                what = "join";
                break;
            case 3: { // whole lines out
                const int n = 1 + int(rng() % 5);
                w.E.SetSelection(TRect{0, y, 0, std::min(count, y + n)}, TEasySelType::slStream);
                w.key(Qt::Key_Delete);
                what = "delete lines";
                break;
            }
            case 4:
                w.E.Undo();
                what = "undo";
                break;
            default:
                w.E.Redo();
                what = "redo";
                break;
            }
            // Only the lines an edit touched are wrapped again, not the rows below it
            // (an undo step may hold several edits, and the lines between them).
            if (op < 4) {
                EXPECT_LE(w.E.Wrapped.size(), 8u) << what << " at step " << step;
            }
            // The same text wrapped from scratch in a view of its own (a break at the
            // very end adds no line, so an empty last line needs one more).
            QStringList now = s->Strings().ToStringList();
            Wrap fresh(now.join('\n') + (now.last().isEmpty() ? QStringLiteral("\n") : QString()),
                       400, 200, margin);
            fresh.E.SetWordWrap(true);
            ASSERT_EQ(fresh.E.EditSource()->Strings().Count(), s->Strings().Count());
            ASSERT_EQ(rows(w.E), rows(fresh.E)) << what << " at " << x << "," << y << " step "
                                                << step << " margin " << margin;
        }
    }
}

// The first rebuild stops after five rows a line and 256 more: a file of a few very long
// lines (minified CSS and JS) has lines past that, wrapped when a lookup reaches them.
TEST(WrapEditor, LinesPastTheFirstRebuildsRowLimitAreWrappedWhenReached)
{
    QStringList lines;
    for (const char *word : {"aaaa ", "bbbb ", "cccc "})
        lines << QString::fromLatin1(word).repeated(4000);
    Wrap w(lines.join('\n'));
    w.E.SetWordWrap(true);
    ASSERT_LT(w.rowsOf(2).size(), 1u) << "the limit no longer cuts the first rebuild short";
    w.key(Qt::Key_End);
    QTest::keyClick(&w.E, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.caret(), QPoint(20000, 2));
    const Rows rows = w.rowsOf(2);
    ASSERT_EQ(rows.size(), 2000u);
    EXPECT_EQ(rows.back().second, -1);
    // The caret's row is in view, and what is shown is line 3's text.
    const QPoint top = w.E.PointOfRow(w.E.WindowLine());
    EXPECT_EQ(top.y(), 2);
    const QImage img = w.E.Render();
    const int lh = w.E.Painter().GetDefaultLineHeight();
    const int left = w.E.TextRect().x();
    int inkedRows = 0;
    for (int row = 0; row < img.height() / lh - 1; ++row) {
        bool ink = false;
        for (int y = row * lh; y < (row + 1) * lh && !ink; ++y)
            for (int x = left; x < img.width() - 20 && !ink; ++x)
                ink = QColor(img.pixel(x, y)).lightness() < 100;
        inkedRows += ink ? 1 : 0;
    }
    EXPECT_GE(inkedRows, img.height() / lh / 2);
}
