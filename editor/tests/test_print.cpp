/*
 * Checks the print preview and printing: grid and scale arithmetic, the split of text into pages,
 * headers and footers, copies, and stored settings. The usual path is to prepare the editor and
 * the shared EasyPrintSettings, hand the editor to the preview, then read its pages or print them
 * to a PDF that command-line tools report on. The preview works on an internal editor set up
 * through SetEditor, so tests that change text or settings afterwards detach the editor and set it
 * again. Because the settings are shared by the process, the fixture resets options and scope
 * before each test.
 */
#include "editor/EasyEditor.h"
#include "editor/EasyPrint.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QLocale>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace editor;

namespace {

// The print settings persist themselves; keep them away from the user's own file.
struct PrintSettingsFile {
    PrintSettingsFile()
    {
        // Being static, the path is built once, so every instance in this process names the same
        // file. The process id keeps test programs running side by side from sharing it.
        static const QString path = QDir::tempPath() + QStringLiteral("/corvane-print-tests-") +
                                    QString::number(QCoreApplication::applicationPid()) +
                                    QStringLiteral(".txt");
        SetEasySettingsFileName(path);
    }
};

QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("body line %1").arg(i);
    return lines.join(QStringLiteral("\r\n"));
}

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // False covers both a program that did not start and one still running after 20 seconds. The
    // caller then gets an empty string, so a missing tool shows up as expected text that is not
    // found.
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file is named before the settings are touched, because a TEasyPrintSettings loads
        // its stored values when it is built, as AssignAndPersist shows.
        PrintSettingsFile file;
        saved = EasyPrintSettings().Options;
        EasyPrintSettings().Options = TEasyPrintSettings::DefaultOptions();
        EasyPrintSettings().Scope = TEasyPrintScope::psGlobal;
        preview.resize(800, 600);
    }
    void TearDown() override
    {
        EasyPrintSettings().Options = saved;
        // A test's callback may capture its locals by reference, so it must not stay installed
        // once the test body has ended.
        EasyPrintProgress = nullptr;
    }
    // An editor whose text fills exactly `pages` pages, the last one partly.
    void fillPages(int pages)
    {
        // A thousand lines are first laid out only to measure a full page; EndLine counts from
        // zero, hence the + 1 below. If a page holds 50 lines, three pages need 50 * 2 + 3 = 103,
        // which leaves three lines on the last. This relies on each line taking one row.
        editor.SetText(numberedLines(1000));
        preview.SetEditor(&editor);
        const int perPage = preview.Page(0).EndLine + 1;
        preview.SetEditor(nullptr);
        editor.SetText(numberedLines(perPage * (pages - 1) + 3));
        preview.SetEditor(&editor);
    }

    // Prints the preview's pages into a PDF file in dir and gives back its text.
    QString printedText(const QTemporaryDir &dir, const QString &name)
    {
        const QString pdf = dir.filePath(name);
        preview.Printer().setOutputFormat(QPrinter::PdfFormat);
        preview.Printer().setOutputFileName(pdf);
        preview.Print();
        // The final "-" sends the text to standard output, which is what run() collects; -layout
        // keeps the words placed as on the page.
        return run(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    }

    TEasyPrintOptions saved;
    TEasyEdit editor;
    TEasyPrintPreview preview;
};

} // namespace

TEST(PreviewGrid, RowsFollowColumnsAndPagesLeft)
{
    const std::vector<QSize> seven(7, QSize(100, 200));
    struct Case {
        int pageIndex, rows, columns;
        std::vector<QPoint> expected;
    } cases[] = {
        // 3 columns, 3 rows, 7 pages: rows of 3, 3 and 1.
        {0, 3, 3, {{16, 16}, {124, 16}, {232, 16}, {16, 224}, {124, 224}, {232, 224}, {16, 432}}},
        // From page 5 only two pages are left.
        {5, 2, 2, {{16, 16}, {124, 16}}},
        {7, 1, 1, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pageIndex);
        // At scale 100 with an interval of 8, columns start at 16, 16 + 108 = 124 and 232, and
        // rows at 16, 16 + 208 = 224 and 432. A start index of 7 is past the last page and gives
        // an empty grid.
        const TEasyPreviewGrid g =
            PreviewGrid(seven, c.pageIndex, c.rows, c.columns, 100, 8, QPoint(16, 16));
        ASSERT_EQ(g.Pages.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_EQ(g.Pages[i].topLeft(), c.expected[i]) << i;
    }
    // Scale shrinks pages and keeps the interval unscaled; a tall page pushes the next row.
    const std::vector<QSize> mixed = {QSize(100, 200), QSize(100, 400), QSize(100, 200)};
    // At 50 the pages become 50 by 100, 50 by 200 and 50 by 100. The second starts at 50 + 8 = 58,
    // and the taller of the first two sets the next row at 200 + 8 = 208. The extent ends at 58 +
    // 50 = 108 and 208 + 100 = 308.
    const TEasyPreviewGrid g = PreviewGrid(mixed, 0, 2, 2, 50, 8, QPoint(0, 0));
    EXPECT_EQ(g.Pages[1], QRect(58, 0, 50, 200));
    EXPECT_EQ(g.Pages[2].topLeft(), QPoint(0, 208));
    EXPECT_EQ(g.Extent, QRect(0, 0, 108, 308));
}

TEST(PreviewGrid, FitScaleTable)
{
    // The rows agree with client * 100 / (page + 32), less one if there is a remainder. For 1601
    // and 768 that is 160100 / 800 = 200, remainder 100, so 199. For 10 and 5000 the quotient is
    // 0, and the lower limit of 1 applies.
    struct Case {
        int client, page, scale;
    } cases[] = {
        {800, 768, 100}, // divides evenly
        {800, 767, 99},  // one less when it does not
        {1601, 768, 199},
        {10, 5000, 1}, // never below 1
    };
    for (const Case &c : cases)
        EXPECT_EQ(PreviewFitScale(c.client, c.page), c.scale) << c.client << " " << c.page;
}

TEST_F(PrintTest, SettersClamp)
{
    fillPages(2);
    preview.SetPageIndex(-5);
    EXPECT_EQ(preview.PageIndex(), 0);
    preview.SetRows(0);
    preview.SetColumns(-1);
    preview.SetScale(0);
    preview.SetPageInterval(-3);
    EXPECT_EQ(preview.Rows(), 1);
    EXPECT_EQ(preview.Columns(), 1);
    EXPECT_EQ(preview.Scale(), 1);
    EXPECT_EQ(preview.PageInterval(), 0);

    // A tiny scale in a wide window is still held to ten columns and rows.
    preview.SetScale(1);
    preview.FitPagesToWindow(QRect(0, 0, 5000, 5000));
    EXPECT_EQ(preview.Columns(), 10);
    EXPECT_EQ(preview.Rows(), 10);
}

TEST_F(PrintTest, ScaleTypesFitThePage)
{
    fillPages(1);
    const QSize page = preview.Page(0).OuterRect.size();
    // Three columns are set so that the single column found afterwards must come from
    // ApplyScaleType. A client 32 wider than the page gives exactly 100; the height of 10000 plays
    // no part in a width fit.
    preview.SetColumns(3);
    preview.ApplyScaleType(QRect(0, 0, page.width() + 32, 10000), TEasyScaleType::stPageWidth);
    EXPECT_EQ(preview.Scale(), 100);
    EXPECT_EQ(preview.Columns(), 1);
    EXPECT_EQ(preview.PageStart(), QPoint(16, 16));
    // The width alone would still allow 100, but half the height allows only about 50, so the
    // height has to decide.
    preview.ApplyScaleType(QRect(0, 0, page.width() + 32, (page.height() + 32) / 2),
                           TEasyScaleType::stWholePage);
    EXPECT_EQ(preview.Scale(), PreviewFitScale((page.height() + 32) / 2, page.height()));
    EXPECT_LT(preview.Scale(), 51);
}

TEST_F(PrintTest, PreviewLeavesTheSourceAlone)
{
    editor.SetText(QStringLiteral("a\r\nb"));
    editor.SetSelection(TRect{0, 1, 1, 1}, TEasySelType::slStream);
    EasyPrintSettings().Scope = TEasyPrintScope::psSelectedText;
    preview.SetEditor(&editor);
    ASSERT_NE(preview.InternalEditor(), nullptr);
    EXPECT_EQ(preview.InternalEditor()->LineCount(), 1);
    EXPECT_EQ(preview.InternalEditor()->Lines()->Get(0), QStringLiteral("b"));
    EXPECT_EQ(editor.LineCount(), 2);
    EXPECT_EQ(preview.PageCount(), 1);
}

TEST_F(PrintTest, ForgetsAFreedEditor)
{
    // Made on the heap so that it can be deleted while the preview still holds it. The preview has
    // to drop the pointer and its pages by itself.
    auto *ed = new TEasyEdit;
    ed->SetText(QStringLiteral("x"));
    preview.SetEditor(ed);
    EXPECT_EQ(preview.PageCount(), 1);
    delete ed;
    EXPECT_EQ(preview.Editor(), nullptr);
    EXPECT_EQ(preview.PageCount(), 0);
    preview.Print(); // nothing to print, nothing happens
}

TEST_F(PrintTest, ThreePagesToPdf)
{
    QTemporaryDir dir;
    // The temporary directory is removed with the test, so setting KEEP_PDF writes to a fixed path
    // outside it and the file can be looked at afterwards.
    const QString pdf = qEnvironmentVariableIsSet("KEEP_PDF")
                            ? QStringLiteral("/tmp/hp-out.pdf")
                            : dir.filePath(QStringLiteral("out.pdf"));
    fillPages(3);
    ASSERT_EQ(preview.PageCount(), 3);
    preview.Printer().setOutputFormat(QPrinter::PdfFormat);
    preview.Printer().setOutputFileName(pdf);
    preview.Print();

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\b"))))
        << info.toStdString();
    const QString text =
        run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // The body's glyph runs carry no text for pdftotext; the header's date does.
    EXPECT_TRUE(text.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));
}

// Each printed page shows its page's header and footer; the print settings put their header
// text at the header's left and the bare page number in the footer's centre.
TEST_F(PrintTest, HeaderAndFooterTexts)
{
    QTemporaryDir dir;
    const QString date = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    auto footerLine = [](const QString &n) {
        return QRegularExpression(QStringLiteral("^\\s*%1\\s*$").arg(n),
                                  QRegularExpression::MultilineOption);
    };
    auto printed = [&](const QString &name) {
        // Detaching and setting the editor again makes the preview take up the options, header and
        // page set-up changed since the last print.
        preview.SetEditor(nullptr);
        preview.SetEditor(&editor);
        return printedText(dir, name);
    };
    fillPages(3);
    EasyPrintSettings().Header = QStringLiteral("Quarterly sheet");

    QString text = printed(QStringLiteral("both.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Quarterly sheet"))) << text.toStdString();
    EXPECT_TRUE(text.contains(date));
    EXPECT_TRUE(text.contains(footerLine(QStringLiteral("2")))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("of 3")));

    // Without either option the page's own texts stand: the date, and its footer.
    EasyPrintSettings().Options -= TEasyPrintOption::prPrintHeader;
    EasyPrintSettings().Options -= TEasyPrintOption::prPageNumbers;
    text = printed(QStringLiteral("neither.pdf"));
    EXPECT_FALSE(text.contains(QStringLiteral("Quarterly sheet")));
    EXPECT_TRUE(text.contains(date));
    EXPECT_TRUE(text.contains(QStringLiteral("page 1 of 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("page 3 of 3")));

    // A page's own footer text is printed; a page that paints no footer prints none.
    editor.Pages().Items(0)->Footer().SetRightText(QStringLiteral("Draft [page]"));
    // The "[page]" in the footer text is replaced by the page's number when printed, so page 1
    // reads "Draft 1".
    text = printed(QStringLiteral("own.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Draft 1"))) << text.toStdString();
    editor.Pages().Items(0)->SetPaintFooter(false);
    text = printed(QStringLiteral("none.pdf"));
    EXPECT_FALSE(text.contains(QStringLiteral("Draft")));
    EXPECT_FALSE(text.contains(QStringLiteral("page 1 of")));
    // TearDown puts back only the options, so the shared header has to be cleared here or later
    // tests would print it.
    EasyPrintSettings().Header.clear();
}

TEST_F(PrintTest, CopiesRangeAndProgress)
{
    QTemporaryDir dir;
    fillPages(3);
    preview.Printer().setOutputFormat(QPrinter::PdfFormat);
    preview.Printer().setOutputFileName(dir.filePath(QStringLiteral("r.pdf")));
    struct Call {
        int stage, a, b;
    };
    std::vector<Call> calls;
    EasyPrintProgress = [&](TEasyPrintPreview *, int stage, int a, int b) {
        calls.push_back({stage, a, b});
        return true;
    };

    // Copies 0 still prints one copy; a last page past the end stops at the last.
    preview.PrintEx(1, 99, 0, true);
    // Stage 0 opens the job, stage 2 reports pages and stage 1 ends it. The range 1 to 99 is cut
    // to pages 1 and 2, counted from zero, so the five calls are the start, two pages, the closing
    // count and the end, and the file holds two pages.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].stage, 0);
    EXPECT_EQ(calls[1].stage, 2);
    EXPECT_EQ(calls[1].a, 1);
    EXPECT_EQ(calls[1].b, 2);
    EXPECT_EQ(calls[2].a, 2);
    EXPECT_EQ(calls[3].stage, 2); // the closing count, always sent
    EXPECT_EQ(calls[3].a, 2);
    EXPECT_EQ(calls[4].stage, 1);
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {dir.filePath(QStringLiteral("r.pdf"))})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))));

    // Two copies are two jobs; refusing at a page stops that copy only.
    calls.clear();
    EasyPrintProgress = [&](TEasyPrintPreview *, int stage, int a, int b) {
        calls.push_back({stage, a, b});
        return !(stage == 2 && a == 1 && b == 3);
    };
    // With the last argument false the range 0 to 0 is ignored: the callback is asked about page 1
    // of 3 and refuses it there. The second copy still starts.
    preview.PrintEx(0, 0, 2, false);
    int starts = 0, pagesDrawn = 0;
    for (const Call &c : calls) {
        starts += c.stage == 0;
        // In the closing count a has reached b, so a < b counts only the questions asked before a
        // page: two in each copy, four in all.
        pagesDrawn += c.stage == 2 && c.a < c.b;
    }
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(pagesDrawn, 4); // pages 0 and 1 asked in each copy; 1 refused
}

TEST(PrintSettings, AssignAndPersist)
{
    PrintSettingsFile file;
    TEasyPrintSettings a;
    a.Options = {TEasyPrintOption::prLineNumbers};
    a.Scope = TEasyPrintScope::psSelectedText;
    a.Header = QStringLiteral("My header");
    a.Indent = 7;
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(14);
    a.SetFont(f);
    // Must be built before a is written, or it would load the 7 and 14 from the file itself. The 0
    // and 10 it keeps show that Assign copies options, scope and header but leaves the indent and
    // the font alone.
    TEasyPrintSettings b;
    b.Assign(a);
    EXPECT_EQ(b.Options, a.Options);
    EXPECT_EQ(b.Scope, a.Scope);
    EXPECT_EQ(b.Header, a.Header);
    EXPECT_EQ(b.Indent, 0);
    EXPECT_EQ(b.Font().pointSize(), 10);

    ASSERT_TRUE(a.WriteSettings());
    TEasyPrintSettings c; // loads what a stored
    EXPECT_EQ(c.Options, a.Options);
    EXPECT_EQ(c.Header, QStringLiteral("My header"));
    EXPECT_EQ(c.Indent, 7);
    EXPECT_EQ(c.Font().pointSize(), 14);
}

TEST_F(PrintTest, PagesFollowTheSourcePageSetup)
{
    editor.SetText(numberedLines(10));
    editor.DefaultPage()->SetPageSize(TEasyPageSize::psA4);
    editor.DefaultPage()->SetOrientation(TEasyPageOrientation::pgLandscape);
    preview.SetEditor(&editor);
    const QWidget &internal = *preview.InternalEditor();
    const QSize expected = editor.DefaultPage()->GetRealPageSize(
        QSize(internal.logicalDpiX(), internal.logicalDpiY()));
    EXPECT_EQ(preview.Page(0).OuterRect.size(), expected);
    // The comparison above would also hold if both sides ignored the orientation; this one shows
    // that the page really is landscape.
    EXPECT_GT(expected.width(), expected.height());
}

TEST_F(PrintTest, LongLinesWrapOnThePrintedPage)
{
    // A line several page widths long, with a tail that only a wrapped row can show.
    const QString longLine = QStringLiteral("start ") +
                             QStringLiteral("filler words ").repeated(40) +
                             QStringLiteral("TAILMARK");
    // The middle line has 6 + 13 * 40 + 8 = 534 characters, with the tail at its very end, so the
    // tail shows only if the line is carried over to further rows.
    editor.SetText(QStringLiteral("first\r\n") + longLine + QStringLiteral("\r\nlast"));
    QTemporaryDir dir;
    auto printTo = [&](const QString &name) { return printedText(dir, name); };

    EasyPrintSettings().Options += TEasyPrintOption::prWrapLines;
    EasyPrintSettings().Options += TEasyPrintOption::prLineNumbers;
    preview.SetEditor(&editor);
    ASSERT_EQ(preview.PageCount(), 1);
    // Three unwrapped lines would fill rows 0 to 2, so a last row above 2 means that wrapping took
    // place, while EndLine stays 2 because lines are counted before wrapping.
    EXPECT_GT(preview.Page(0).EndRow, 2) << "the long line takes several rows";
    EXPECT_EQ(preview.Page(0).EndLine, 2);
    const QString wrapped = printTo(QStringLiteral("wrapped.pdf"));
    EXPECT_TRUE(wrapped.contains(QStringLiteral("TAILMARK"))) << wrapped.toStdString();
    EXPECT_TRUE(wrapped.contains(QStringLiteral("last")));
    EXPECT_TRUE(wrapped.contains(QLocale().toString(QDate::currentDate(), QLocale::ShortFormat)));

    // Without wrapping the line is cut at the page's edge.
    preview.SetEditor(nullptr);
    EasyPrintSettings().Options -= TEasyPrintOption::prWrapLines;
    preview.SetEditor(&editor);
    EXPECT_EQ(preview.Page(0).EndRow, 2);
    const QString cut = printTo(QStringLiteral("cut.pdf"));
    EXPECT_FALSE(cut.contains(QStringLiteral("TAILMARK"))) << cut.toStdString();
    EXPECT_TRUE(cut.contains(QStringLiteral("start filler")));
}

TEST_F(PrintTest, WrappedRowsFillPagesByRow)
{
    // Every page holds whole rows: the rows of all pages add up to the editor's rows.
    QStringList lines;
    // Every seventh line, from 0 to 119, has 400 characters and the others have one. A page may
    // thus end in the middle of a wrapped line, which counting by lines would get wrong.
    for (int i = 0; i < 120; ++i)
        lines << (i % 7 == 0 ? QStringLiteral("wrapped ").repeated(50) : QStringLiteral("x"));
    editor.SetText(lines.join(QStringLiteral("\r\n")));
    EasyPrintSettings().Options += TEasyPrintOption::prWrapLines;
    preview.SetEditor(&editor);
    ASSERT_GT(preview.PageCount(), 1);
    int rows = 0;
    for (int i = 0; i < preview.PageCount(); ++i) {
        const TEasyPrintPage &p = preview.Page(i);
        // Each page must start on the row after the previous page's last one, so no row is skipped
        // or printed twice. After the loop, rows holds the total.
        EXPECT_EQ(p.StartRow, rows) << i;
        rows = p.EndRow + 1;
    }
    EXPECT_EQ(rows, preview.InternalEditor()->DisplayRowCount());
    EXPECT_GT(rows, 120);
    EXPECT_EQ(preview.Page(preview.PageCount() - 1).EndLine, 119);
}

// A printed selection takes its pages' set-ups from the source's pages that hold it,
// and each printed page wraps its rows at its own width and prints on its own paper.
TEST_F(PrintTest, ASelectionTakesItsPagesFromTheSourcePages)
{
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("line %1 ").arg(i) +
                     QStringLiteral("word ").repeated(i % 3 ? 2 : 30);
    editor.resize(700, 500);
    editor.SetText(lines.join(QStringLiteral("\r\n")));
    editor.SetPageType(TEasyPageType::ptPageLayout);
    ASSERT_GT(editor.Pages().LayoutAll(), 4);
    // The second page is landscape, the third has a wide right margin.
    editor.Pages().Items(1)->SetOrientation(TEasyPageOrientation::pgLandscape);
    editor.Pages().Items(2)->SetRightIndent(300);
    // Laid out again before any start line is read, since a new orientation or indent changes how
    // much a page holds and so moves the pages after it.
    editor.Pages().LayoutAll();
    const TEasyPage &second = *editor.Pages().Items(1), &third = *editor.Pages().Items(2);
    // The selection starts one line into the second page and ends three lines into the third, so
    // it touches exactly these two. Both end lines count, hence to - from + 1 lines below.
    const int from = second.FStartLine + 1, to = third.FStartLine + 3;
    editor.SetSelection(TRect{0, from, 4, to}, TEasySelType::slStream);

    EasyPrintSettings().Scope = TEasyPrintScope::psSelectedText;
    EasyPrintSettings().Options += TEasyPrintOption::prWrapLines;
    preview.SetEditor(&editor);
    const QWidget &internal = *preview.InternalEditor();
    const QSize dpi(internal.logicalDpiX(), internal.logicalDpiY());
    ASSERT_EQ(preview.Setups().size(), 2u) << "the pages from the selection's start to its end";
    EXPECT_EQ(preview.Setups()[0].Paper, second.GetRealPageSize(dpi));
    EXPECT_EQ(preview.Setups()[1].Margins.right(), 300);
    EXPECT_EQ(preview.InternalEditor()->LineCount(), to - from + 1) << "the selected lines";
    ASSERT_GE(preview.PageCount(), 2);
    EXPECT_EQ(preview.Page(0).OuterRect.size(), second.GetRealPageSize(dpi));
    EXPECT_EQ(preview.Page(1).Margins.right(), 300);

    // Each page's rows fit its own text width; the wide page's rows are not cut to the
    // narrow one's.
    TCustomEasyEdit &ed = *preview.InternalEditor();
    QStringList rows;
    ed.GetWrapLines(rows);
    const int cw = ed.Painter().GetDefaultCharWidth();
    int widestOnFirst = 0;
    for (int i = 0; i < 2; ++i) {
        const TEasyPrintPage &p = preview.Page(i);
        // The characters that fit are the paper width less both margins and the text's left
        // offset, divided by the character width. With 1100 wide, margins of 50 and 300, an offset
        // of 30 and characters of 8, that is 720 / 8 = 90.
        const int columns =
            (p.OuterRect.width() - p.Margins.left() - p.Margins.right() - ed.TextRect().x()) / cw;
        for (int r = p.StartRow; r <= p.EndRow; ++r) {
            EXPECT_LE(rows[r].trimmed().size(), columns) << i << ": " << rows[r].toStdString();
            if (i == 0)
                widestOnFirst = std::max(widestOnFirst, int(rows[r].trimmed().size()));
        }
    }
    const TEasyPrintPage &narrow = preview.Page(1);
    // Some row on the wide first page must be longer than the narrow page allows, or both pages
    // would have been wrapped at the smaller width.
    EXPECT_GT(widestOnFirst, (narrow.OuterRect.width() - narrow.Margins.left() -
                              narrow.Margins.right() - ed.TextRect().x()) /
                                 cw);

    // On paper: the first sheet landscape, the second portrait.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("selection.pdf"));
    preview.Printer().setOutputFormat(QPrinter::PdfFormat);
    preview.Printer().setOutputFileName(pdf);
    preview.PrintEx(0, 1, 1, true);
    const QString info =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"),
                                        QStringLiteral("-l"), QStringLiteral("2"), pdf});
    const QRegularExpression size(QStringLiteral("Page\\s+(\\d) size:\\s+([\\d.]+) x ([\\d.]+)"));
    int sheets = 0;
    // pdfinfo reports one size line for each page asked for. Width above height must hold for page
    // 1 and fail for page 2.
    for (auto it = size.globalMatch(info); it.hasNext(); ++sheets) {
        const QRegularExpressionMatch m = it.next();
        const bool landscape = m.captured(2).toDouble() > m.captured(3).toDouble();
        EXPECT_EQ(landscape, m.captured(1) == QLatin1String("1")) << info.toStdString();
    }
    // Without this count the test would pass even if the expression matched no line and the loop
    // body did not run.
    EXPECT_EQ(sheets, 2) << info.toStdString();

    // The whole text takes every page of the source.
    preview.SetEditor(nullptr);
    EasyPrintSettings().Scope = TEasyPrintScope::psGlobal;
    preview.SetEditor(&editor);
    // The scope now takes in the whole text, so there is one set-up for each source page, and the
    // landscape page is back at index 1. dpi was copied as a value, so it can still be used after
    // the editor is set anew.
    EXPECT_EQ(int(preview.Setups().size()), editor.Pages().Count());
    EXPECT_EQ(preview.Page(1).OuterRect.size(), second.GetRealPageSize(dpi));
}
