/*
 * Sends the active editor's text to paper, directly or by way of the preview window. Both routes
 * first settle whether colour is dropped for a dark background, and hold that choice in an object
 * that puts the shared print settings back on leaving. Direct printing then fits the editor's page
 * to the program's printer, counts pages, runs the replaceable dialog and prints through a preview
 * object of its own. The program's printer and the editor's print settings are shared state, so a
 * change to either outlives the call unless it is restored.
 */
#include "documents/print/printdoc.h"

#include "documents/open/mz_documents.h"
#include "documents/print/frmPrintPrev.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPages.h"
#include "editor/EasyPrint.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "platform/ColorPalette.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <cmath>
#include <memory>

namespace documents {

namespace {

// Job is written only after acceptance, so a cancelled dialog leaves the caller's values as they
// were.
bool runQtPrintDialog(QPrinter &Printer, TPrintJob &Job)
{
    QPrintDialog dialog(&Printer, QApplication::activeWindow());
    dialog.setMinMax(1, std::max(1, Job.MaxPage));
    dialog.setFromTo(Job.FromPage, Job.ToPage);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, Job.HasSelection);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Job.Selection = dialog.printRange() == QAbstractPrintDialog::Selection;
    Job.AllPages = dialog.printRange() == QAbstractPrintDialog::AllPages;
    // Qt reports 0 for a page limit that was not set; the range then opens at page 1 and ends at
    // the last page.
    Job.FromPage = dialog.fromPage() > 0 ? dialog.fromPage() : 1;
    Job.ToPage = dialog.toPage() > 0 ? dialog.toPage() : Job.MaxPage;
    Job.Copies = std::max(1, Printer.copyCount());
    return true;
}

// The preview prints on a printer of its own; it goes where the program's
// printer was pointed.
void copyDestination(const QPrinter &From, QPrinter &To)
{
    To.setOutputFormat(From.outputFormat());
    // Qt switches a printer to native output when it is given a valid printer name, so the name is
    // passed on only for native output and a PDF job stays PDF.
    if (From.outputFormat() == QPrinter::NativeFormat)
        To.setPrinterName(From.printerName());
    To.setOutputFileName(From.outputFileName());
    To.setColorMode(From.colorMode());
    To.setDuplex(From.duplex());
    To.setDocName(From.docName());
}

// The colour choice for one job; the stored print settings come back after it.
class TColorChoice {
public:
    explicit TColorChoice(bool Colorless) : FSaved(editor::EasyPrintSettings().Options)
    {
        if (Colorless)
            editor::EasyPrintSettings().Options -= editor::TEasyPrintOption::prPrintColor;
    }
    // The whole option set is put back, so other option changes made during the job are undone
    // too. Nested choices unwind in order: an inner one restores the colourless set it found.
    ~TColorChoice() { editor::EasyPrintSettings().Options = FSaved; }

private:
    editor::TEasyPrintOptions FSaved;
};

} // namespace

QPrinter &CurrentPrinter()
{
    // Built on first use, since Qt needs its application object before a printer can exist.
    static std::unique_ptr<QPrinter> printer;
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        if (QPrinterInfo::defaultPrinter().isNull()) {
            // Nothing to print on: the print dialog offers a PDF file.
            printer->setOutputFormat(QPrinter::PdfFormat);
        }
    }
    return *printer;
}

bool GetPrinterPageSizeMm(const QPrinter &Printer, int &Width, int &Height)
{
    // At 600 dpi, 600 / 25.4 = 23.6 rounds to 24 dots per millimetre, and a sheet 4960 dots wide
    // gives 4960 / 24 = 206. Below 12.7 dpi the result is 0, which is refused before it can
    // divide.
    const int dpmmX = int(std::lround(Printer.logicalDpiX() / 25.4));
    const int dpmmY = int(std::lround(Printer.logicalDpiY() / 25.4));
    if (dpmmX <= 0 || dpmmY <= 0)
        return false;
    const QRect paper = Printer.paperRect(QPrinter::DevicePixel).toRect();
    if (paper.width() <= 0 || paper.height() <= 0)
        return false;
    Width = paper.width() / dpmmX;
    Height = paper.height() / dpmmY;
    return true;
}

void ApplyPrinterPageSize(editor::TCustomEasyEdit &Editor)
{
    int w = 0;
    int h = 0;
    bool ok = false;
    // An exception counts as the same failure as a false result, so the user gets one message
    // either way.
    try {
        ok = GetPrinterPageSizeMm(CurrentPrinter(), w, h);
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        foundation::ShowMessage(QStringLiteral("Unexpected printer error."),
                                foundation::MessageKind::Warning);
        return;
    }
    if (editor::TEasyPage *page = Editor.DefaultPage()) {
        page->SetPageWidth(w);
        page->SetPageHeight(h);
    }
}

bool IsDarkBackground(const QColor &Background)
{
    // Mid grey (128, 128, 128) weighs 128 and is dark; pure yellow weighs about 226 and is not.
    return 0.299 * Background.red() + 0.587 * Background.green() + 0.114 * Background.blue() <
           190.0;
}

// False means do not print at all, not print in colour. Silent with a dark background goes
// straight to colourless.
bool DecideColorPrinting(const editor::TCustomEasyEdit &Editor, bool Silent, bool &Colorless)
{
    Colorless = false;
    if (!IsDarkBackground(platform::toQColor(Editor.Color())))
        return true;
    if (!Silent &&
        foundation::AskQuestion(foundation::strDarkPrintColorless, foundation::PromptButtons::YesNo,
                                foundation::MessageKind::Question,
                                foundation::PromptAnswer::Yes) != foundation::PromptAnswer::Yes)
        return false;
    Colorless = true;
    return true;
}

TPrintDialog &PrintDialogHook()
{
    static TPrintDialog hook = runQtPrintDialog;
    return hook;
}

void PrintDocument(bool Silent)
{
    editor::TCustomEasyEdit *active = GetActiveEditor();
    if (!active)
        return;
    bool colorless = false;
    if (!DecideColorPrinting(*active, Silent, colorless))
        return;
    const TColorChoice color(colorless);
    editor::TEasyPrintSettings &settings = editor::EasyPrintSettings();
    const editor::TEasyPrintScope scope = settings.Scope;
    // The page size must be set before the preview takes the editor, so that the page count
    // offered in the dialog fits this paper.
    ApplyPrinterPageSize(*active);
    // The dialog's page limit covers the whole document, whatever scope was stored.
    settings.Scope = editor::TEasyPrintScope::psGlobal;
    editor::TEasyPrintPreview preview;
    preview.SetEditor(active);

    TPrintJob job;
    job.MaxPage = std::max(1, preview.PageCount());
    job.ToPage = job.MaxPage;
    job.HasSelection = active->GetSelLength() > 0;
    QPrinter &printer = CurrentPrinter();
    const auto &dialog = PrintDialogHook();
    // An empty hook counts as a cancel; the stored scope goes back on this exit as well.
    if (!dialog || !dialog(printer, job)) {
        settings.Scope = scope;
        return;
    }
    // The selection makes pages of its own: count them again.
    settings.Scope =
        job.Selection ? editor::TEasyPrintScope::psSelectedText : editor::TEasyPrintScope::psGlobal;
    preview.SetEditor(nullptr);
    preview.SetEditor(active);
    // A From..To range applies only to a plain page range; otherwise everything just recounted is
    // printed.
    if (job.AllPages || job.Selection) {
        job.FromPage = 1;
        job.ToPage = preview.PageCount();
    }
    copyDestination(printer, preview.Printer());
    // The job counts pages from 1 and PrintEx from 0: pages 2 to 4 go in as 1 to 3.
    preview.PrintEx(job.FromPage - 1, job.ToPage - 1, job.Copies, true);
    settings.Scope = scope;
}

void ShowPrintPreview(QWidget *Owner)
{
    editor::TCustomEasyEdit *active = GetActiveEditor();
    if (!active)
        return;
    bool colorless = false;
    if (!DecideColorPrinting(*active, false, colorless))
        return;
    // Must outlive the modal exec below, so that the pages shown and anything printed from the
    // window follow the same colour choice.
    const TColorChoice color(colorless);
    TfmPrintPrev window(Owner);
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    window.exec();
}

} // namespace documents
