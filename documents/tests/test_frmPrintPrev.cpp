// The print preview window over the active document: paging with its clamps,
// zoom by menu and by clicks, and printing from it to a PDF that pdfinfo and
// pdftotext read back; the printer's page size and the dark-scheme question.

#include "DocFixture.h"

#include "documents/print/frmPrintPrev.h"
#include "documents/print/printdoc.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPages.h"
#include "editor/EasyPrint.h"
#include "editor/EasySettings.h"
#include "platform/ColorPalette.h"

#include <QAction>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace documents;

namespace {

// Returns the program's standard output decoded as UTF-8. The result is empty when the program
// cannot start or takes longer than 20 seconds, so a missing tool shows up as a failed content
// check in the calling test.
QString run(const QString &Program, const QStringList &Args)
{
    QProcess p;
    p.start(Program, Args);
    if (!p.waitForFinished(20000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Numbers run from 1 to Count, each line ending in CR LF. Tests pick Count to get the page count
// they need and find single lines again by number in the PDF's text.
QByteArray numberedLines(int Count)
{
    QByteArray text;
    for (int i = 1; i <= Count; ++i)
        text += "printed line " + QByteArray::number(i) + "\r\n";
    return text;
}

// The print settings, the current printer and the dialog hook are shared by the whole process.
// SetUp gives each test the same start, and TearDown puts back the options and clears the hook.
// The printer is not restored, only set anew by the next SetUp.
class PrintPreview : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        // The print settings persist themselves (also at exit): keep them
        // away from the user's own file.
        editor::SetEasySettingsFileName(QDir::tempPath() +
                                        QStringLiteral("/corvane-doc-print-tests-%1.txt")
                                            .arg(QCoreApplication::applicationPid()));
        // Must come before the defaults are assigned, or TearDown would restore the defaults
        // instead of the earlier options.
        savedOptions = editor::EasyPrintSettings().Options;
        editor::EasyPrintSettings().Options = editor::TEasyPrintSettings::DefaultOptions();
        // PDF output needs no real printer, and a fixed paper keeps page counts independent of the
        // machine's default printer.
        CurrentPrinter().setOutputFormat(QPrinter::PdfFormat);
        CurrentPrinter().setPageSize(QPageSize(QPageSize::A4));
        CurrentPrinter().setPageOrientation(QPageLayout::Portrait);
    }
    void TearDown() override
    {
        // The hooks capture the fixture or a test's local variables, so none may outlive the test.
        PrintDialogHook() = nullptr;
        editor::EasyPrintSettings().Options = savedOptions;
        DocFixture::TearDown();
    }

    // Open the document first, since the window previews the active one. The caller owns the
    // window. Events are processed so that the resize and show have taken effect before a test
    // reads scales or clicks.
    std::unique_ptr<TfmPrintPrev> showPreview()
    {
        auto w = std::make_unique<TfmPrintPrev>(nullptr);
        w->resize(1200, 800);
        w->show();
        QCoreApplication::processEvents();
        return w;
    }

    // The print dialog answered with a PDF file and the whole document.
    QString printToPdf()
    {
        const QString pdf = path("out.pdf");
        // The path is captured by value because the hook runs after this function has returned.
        // Returning true stands for an accepted dialog. Nothing is written until a test prints.
        PrintDialogHook() = [pdf, this](QPrinter &Printer, TPrintJob &Job) {
            ++dialogs;
            Printer.setOutputFormat(QPrinter::PdfFormat);
            Printer.setOutputFileName(pdf);
            Job.AllPages = true;
            return true;
        };
        return pdf;
    }

    editor::TEasyPrintOptions savedOptions;
    // Counts runs of the hook set by printToPdf; zero shows that printing stopped before the
    // dialog.
    int dialogs = 0;
};

} // namespace

TEST_F(PrintPreview, PagingClampsAtBothEndsAndNamesThePage)
{
    openShown("long.txt", numberedLines(200));
    auto w = showPreview();
    const int pages = w->PrintPreview->PageCount();
    // With at least three pages, the page reached by Next is neither the first nor the last, so
    // Last still has somewhere to go.
    ASSERT_GT(pages, 2);
    // The panel counts from 1 while PageIndex counts from 0, so the last index, pages - 1, is
    // shown as pages.
    EXPECT_EQ(w->PagePanel->text(), QStringLiteral(" Page: 1"));
    EXPECT_FALSE(w->FirstCmd->isEnabled());
    EXPECT_TRUE(w->LastCmd->isEnabled());
    w->PrevCmd->trigger(); // stays on the first page
    EXPECT_EQ(w->PrintPreview->PageIndex(), 0);
    w->NextCmd->trigger();
    EXPECT_EQ(w->PagePanel->text(), QStringLiteral(" Page: 2"));
    EXPECT_TRUE(w->FirstCmd->isEnabled());
    w->LastCmd->trigger();
    EXPECT_EQ(w->PrintPreview->PageIndex(), pages - 1);
    EXPECT_FALSE(w->LastCmd->isEnabled());
    w->NextCmd->trigger(); // stays on the last page
    EXPECT_EQ(w->PrintPreview->PageIndex(), pages - 1);
    EXPECT_EQ(w->PagePanel->text(), QStringLiteral(" Page: %1").arg(pages));
    w->FirstCmd->trigger();
    EXPECT_EQ(w->PrintPreview->PageIndex(), 0);

    // The hints: the part before "|" is the tooltip, the rest the long hint.
    EXPECT_EQ(w->NextCmd->toolTip(), QStringLiteral("Next"));
    EXPECT_EQ(w->NextCmd->statusTip(), QStringLiteral("Go to next page"));
}

TEST_F(PrintPreview, AOnePageDocumentHasNowhereToGo)
{
    openShown("short.txt", "one line\r\n");
    auto w = showPreview();
    EXPECT_EQ(w->PrintPreview->PageCount(), 1);
    EXPECT_EQ(w->PagePanel->text(), QStringLiteral(" Page: 1"));
    // The only page is both first and last, so both ends are disabled at once.
    EXPECT_FALSE(w->FirstCmd->isEnabled());
    EXPECT_FALSE(w->LastCmd->isEnabled());
}

TEST_F(PrintPreview, ClicksZoomWithinLimitsAndPageWidthFollowsResizes)
{
    openShown("z.txt", numberedLines(80));
    auto w = showPreview();
    // 400 is the upper limit: a left click leaves it there and a right click steps down by 50 to
    // 350. At the lower limit of 50 the directions swap: right stays, left gives 100.
    w->ZoomItemClick(400);
    EXPECT_TRUE(w->FFixedScale);
    QWidget *pages = w->PrintPreview->viewport();
    QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(w->PrintPreview->Scale(), 400);
    QTest::mouseClick(pages, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(w->PrintPreview->Scale(), 350);
    w->ZoomItemClick(50);
    QTest::mouseClick(pages, Qt::RightButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(w->PrintPreview->Scale(), 50);
    QTest::mouseClick(pages, Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
    EXPECT_EQ(w->PrintPreview->Scale(), 100);

    // Page Width after a fixed zoom: the scale follows the window's width.
    w->ZoomItemClick(-2);
    // Negative values choose a fitting mode instead of a percentage, which clears the fixed flag
    // and lets a resize change the scale.
    EXPECT_FALSE(w->FFixedScale);
    const int wide = w->PrintPreview->Scale();
    // A layout can refuse a width below its minimum, so the target is derived from that minimum.
    // The assertion below makes sure the window really shrank from 1200.
    w->resize(w->minimumSizeHint().width() + 10, 800);
    QCoreApplication::processEvents();
    ASSERT_LT(w->width(), 1100);
    EXPECT_LT(w->PrintPreview->Scale(), wide);
    // Whole Page fits the height too.
    w->ZoomItemClick(-1);
    // The page size is unscaled and Scale is a percentage: a height of 1000 at scale 60 takes 600
    // pixels, which must not exceed the viewport.
    const QSize page = w->PrintPreview->Page(0).OuterRect.size();
    EXPECT_LE(page.height() * w->PrintPreview->Scale() / 100,
              w->PrintPreview->viewport()->height());
}

TEST_F(PrintPreview, PrintGoesToAPdfWithEveryPageAndTheText)
{
    openShown("print.txt", numberedLines(150));
    auto w = showPreview();
    const int pages = w->PrintPreview->PageCount();
    ASSERT_GT(pages, 1);
    const QString pdf = printToPdf();
    w->PrintCmd->trigger();
    EXPECT_EQ(dialogs, 1);

    // The word boundary keeps an expected count of 3 from matching 30.
    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages))))
        << info.toStdString();
    // The editor's page took the printer's paper: A4.
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("Page size:\\s+59[0-9](\\.\\d+)? x 8[34][0-9]"))))
        << info.toStdString();
    // The "-" sends the text to standard output, where run() reads it.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("printed line 1\n"))) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("printed line 150")));
    // Every page's foot carries its bare number, the last one included.
    EXPECT_TRUE(
        text.contains(QRegularExpression(QStringLiteral("(^|\\n)%1\\s*(\\n|\\f|$)").arg(pages))))
        << text.right(300).toStdString();
}

TEST_F(PrintPreview, APageRangeAndACancelledDialogPrintWhatWasAsked)
{
    openShown("range.txt", numberedLines(150));
    const QString pdf = path("range.pdf");
    PrintDialogHook() = [&](QPrinter &Printer, TPrintJob &Job) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(pdf);
        EXPECT_GT(Job.MaxPage, 2);
        EXPECT_EQ(Job.ToPage, Job.MaxPage);
        // The range is one-based and includes both ends, so 2 to 2 prints a single page.
        Job.AllPages = false;
        Job.FromPage = 2;
        Job.ToPage = 2;
        return true;
    };
    PrintDocument(false);
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf})
                    .contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Empty output would pass this check as well; the next one proves that text was read, and that
    // the page keeps its document number 2 instead of restarting at 1.
    EXPECT_FALSE(text.contains(QStringLiteral("printed line 1\n")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("(^|\\n)2\\s*(\\n|\\f|$)"))))
        << text.right(300).toStdString();

    // The first print's file has to go, or the check after the cancelled dialog would find it.
    QFile::remove(pdf);
    PrintDialogHook() = [](QPrinter &, TPrintJob &) { return false; };
    PrintDocument(false);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(PrintPreview, ADarkSchemeAsksBeforePrintingWithoutColour)
{
    TChildForm *f = openShown("dark.txt", numberedLines(5));
    f->Editor->SetColor(platform::clBlack);
    const QString pdf = printToPdf();

    answers.push_back(foundation::PromptAnswer::No);
    PrintDocument(false);
    // Stops the test here if no question came, because the next check reads the first entry.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(
        questions[0].Text.startsWith(QStringLiteral("You have dark color scheme enabled.")));
    // The hook was installed, so a count of zero means that answering No ended the job before the
    // dialog.
    EXPECT_EQ(dialogs, 0);

    // From the preview's Print button the question was asked already.
    PrintDocument(true);
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(QFile::exists(pdf));
    // The job's colour choice does not change the stored print options.
    EXPECT_TRUE(editor::EasyPrintSettings().Options.has(editor::TEasyPrintOption::prPrintColor));

    // The light grey case shows that a background need not be pure white to count as light.
    EXPECT_TRUE(IsDarkBackground(QColor(40, 40, 40)));
    EXPECT_FALSE(IsDarkBackground(QColor(255, 255, 255)));
    EXPECT_FALSE(IsDarkBackground(QColor(200, 200, 200)));
}

TEST_F(PrintPreview, ThePrinterPaperBecomesTheEditorPage)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    int w = 0, h = 0;
    ASSERT_TRUE(GetPrinterPageSizeMm(printer, w, h));
    // Sizes come back as whole millimetres, hence the tolerance: Letter is 215.9 by 279.4 mm.
    EXPECT_NEAR(w, 210, 2);
    EXPECT_NEAR(h, 297, 2);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    ASSERT_TRUE(GetPrinterPageSizeMm(printer, w, h));
    EXPECT_NEAR(w, 216, 2);
    EXPECT_NEAR(h, 279, 2);

    TChildForm *f = openShown("page.txt", "x\r\n");
    // The paper changes after the document is open, so the editor page can only become A5 through
    // the call below, which takes its size from the current printer.
    CurrentPrinter().setPageSize(QPageSize(QPageSize::A5));
    ApplyPrinterPageSize(*f->Editor);
    EXPECT_NEAR(f->Editor->DefaultPage()->PageWidth(), 148, 2);
    EXPECT_NEAR(f->Editor->DefaultPage()->PageHeight(), 210, 2);
    EXPECT_TRUE(messages.isEmpty());
}
