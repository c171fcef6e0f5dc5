#pragma once

// Printing the active document: the printer the program prints to, its page
// size handed to the editor's page layout, the dark-scheme rule that keeps
// ink off the paper, and the print routine behind "Print..." and the print
// preview's Print button.

#include <QColor>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

// The program's printer: the system's default printer, or a PDF file when
// the system has none. Kept for the whole run so a chosen printer stays.
QPrinter &CurrentPrinter();

// The printer's page size in whole millimetres (dots div dots per
// millimetre, the resolution rounded per millimetre). False for a printer
// error, which includes a resolution that rounds to 0 dots per millimetre.
bool GetPrinterPageSizeMm(const QPrinter &Printer, int &Width, int &Height);
// Sets the editor's default page to the program printer's paper; reports
// "Unexpected printer error." once when the printer cannot say, and the page
// keeps the size it had.
void ApplyPrinterPageSize(editor::TCustomEasyEdit &Editor);

// A background this dark (0.299 R + 0.587 G + 0.114 B below 190) would print
// as a block of ink.
bool IsDarkBackground(const QColor &Background);
// The dark-scheme rule: with a dark editor background, asks (unless Silent)
// whether to print without colour; No answers false. Colorless comes back
// true when the job must leave colour out.
bool DecideColorPrinting(const editor::TCustomEasyEdit &Editor, bool Silent, bool &Colorless);

// What the print dialog settles. Range: the pages, 1-based, From..To.
struct TPrintJob {
    int FromPage = 1;
    int ToPage = 1;
    int MaxPage = 1;
    bool HasSelection = false; // the selection may be printed on its own
    bool Selection = false;    // print the selected text only
    bool AllPages = true;
    int Copies = 1;
};
// Runs the print dialog on the program's printer; false when cancelled. The
// default is Qt's print dialog; tests install an answerer.
using TPrintDialog = std::function<bool(QPrinter &Printer, TPrintJob &Job)>;
TPrintDialog &PrintDialogHook();

// Prints the active document through the print dialog; Silent skips the
// question about colour printing (the print preview asked it already).
void PrintDocument(bool Silent);

// The Print Preview command: the dark-scheme question, then the preview
// window, modal, owned by Owner.
void ShowPrintPreview(QWidget *Owner);

} // namespace documents
