#pragma once
// Printing and print preview of an editor's text. The preview never touches the editor it
// is given: it copies the text and the look into an internal editor of its own, lays that
// out in pages and lets it paint each page into a picture, which is then drawn scaled onto
// the preview or onto the printer.

#include "editor/EasyEditorTypes.h"
#include "editor/EasySettings.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QMargins>
#include <QPicture>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace editor {

class TCustomEasyEdit;
class TEasyPrintPreview;

enum class TEasyPrintOption {
    prLineNumbers,
    prWrapLines,
    prPrintColor,
    prPrintHeader,
    prPageNumbers,
    prUsePrinterFont,
    prPrintSyntax,
    prDisplayProgress
};
using TEasyPrintOptions = TEasyFlags<TEasyPrintOption>;
enum class TEasyPrintScope { psGlobal, psSelectedText };
enum class TEasyScaleType { stPageWidth, stWholePage };

class TEasyPrintSettings : public TEasySettings {
public:
    // Loads the stored settings over the defaults.
    TEasyPrintSettings();
    // Saves them.
    ~TEasyPrintSettings() override;

    QString GetKey() const override { return QStringLiteral("PrintSettings"); }
    void DefineProperties(TEasyPropertyFiler &filer) override;
    // From another print settings object: options, scope and header (not indent or font).
    void Assign(const TEasyPrintSettings &source);

    TEasyPrintOptions Options;
    TEasyPrintScope Scope = TEasyPrintScope::psGlobal;
    QString Header;
    int Indent = 0;
    const QFont &Font() const { return FFont; }
    void SetFont(const QFont &value) { FFont = value; }

    static TEasyPrintOptions DefaultOptions();

private:
    QFont FFont;
};

// The one print settings object of the program, made on first use.
TEasyPrintSettings &EasyPrintSettings();

// Progress of a print job: stage 0 start, 2 page (page, count), 1 end. Answering false at
// a page stops that copy. Empty unless the application installs one.
using TEasyPrintProgress = std::function<bool(TEasyPrintPreview *, int stage, int a, int b)>;
extern TEasyPrintProgress EasyPrintProgress;

// Where the shown pages stand: the pages from pageIndex on, at most rows x columns and
// at most the pages left, each scaled by scale percent, PageInterval apart, the first at
// origin. Pure, so that the preview's painting and its scroll ranges share one walk.
struct TEasyPreviewGrid {
    std::vector<QRect> Pages; // indexes pageIndex, pageIndex + 1, ...
    QRect Extent;             // bounding rectangle of the shown pages
};
TEasyPreviewGrid PreviewGrid(const std::vector<QSize> &pageSizes, int pageIndex, int rows,
                             int columns, int scale, int interval, QPoint origin);
// The scale (percent) at which extent pixels of page fit into client pixels, leaving 16
// on both sides: one less when the division is not even, at least 1.
int PreviewFitScale(int client, int pageExtent);

// One page of the internal editor: its rectangle (editor pixels, not scrolled) and the
// stretch of text it holds: display rows (wrapped rows when lines wrap, else lines) and
// the lines those rows belong to.
struct TEasyPrintPage {
    QRect OuterRect;
    int StartLine = 0;
    int EndLine = -1;
    int StartRow = 0;
    int EndRow = -1;
    // The page's own set-up: its text margins, and the room above the text (the top
    // margin, at least a text line when a header or page number is printed).
    QMargins Margins;
    int HeaderHeight = 0;
    // Index of the set-up the page takes (its header and footer texts).
    int Setup = 0;
};

// The set-up a printed page takes from a page of the editor: paper size (editor pixels),
// text margins, and the header and footer texts (left, centre, right) with whether each
// is painted.
struct TEasyPrintSetup {
    QSize Paper;
    QMargins Margins;
    QStringList Header{QString(), QString(), QStringLiteral("[date]")};
    QStringList Footer{QString(), QStringLiteral("page [page] of [pages]"), QString()};
    bool PaintHeader = true, PaintFooter = true;
};

class TEasyPrintPreview : public QAbstractScrollArea {
public:
    explicit TEasyPrintPreview(QWidget *parent = nullptr);
    ~TEasyPrintPreview() override;

    TCustomEasyEdit *Editor() const { return FEditor; }
    void SetEditor(TCustomEasyEdit *value);
    TCustomEasyEdit *InternalEditor() const { return FInternalEditor.get(); }
    int PageIndex() const { return FPageIndex; }
    void SetPageIndex(int value);
    int Rows() const { return FRows; }
    void SetRows(int value);
    int Columns() const { return FColumns; }
    void SetColumns(int value);
    int Scale() const { return FScale; }
    void SetScale(int value);
    int PageInterval() const { return FPageInterval; }
    void SetPageInterval(int value);
    bool UseMagnifier() const { return FUseMagnifier; }
    void SetUseMagnifier(bool value);
    bool SmoothScroll() const { return FSmoothScroll; }
    void SetSmoothScroll(bool value);
    QPoint PageStart() const { return {FPageStartX, FPageStartY}; }
    void SetPageStart(QPoint value);
    int PageCount() const;
    const TEasyPrintPage &Page(int index) const { return FPages.at(size_t(index)); }
    // The set-ups of the printed pages, from the editor's pages: all of them, or for a
    // printed selection those from the page that holds its start to the one that holds
    // its end. Pages after them take the first one's set-up.
    const std::vector<TEasyPrintSetup> &Setups() const { return FSetups; }

    void FitPagesToWindow(const QRect &client);
    void ApplyScaleType(const QRect &client, TEasyScaleType scaleType);
    void CenterPages(const QRect &client);
    // The shown pages at the current settings, from the page start without scrolling.
    TEasyPreviewGrid Layout(QPoint origin) const;

    // The printer the jobs go to; the caller may set it up (output file, page size).
    QPrinter &Printer();
    void Print();
    // Prints pages first..last (all with range false), copies times (at least once).
    void PrintEx(int first, int last, int copies, bool range);

    // Draws page index into target at origin: for a printer scaled by its resolution
    // against the editor's, else by Scale. Returns the target rectangle (empty past the
    // last page).
    QRect DrawPage(int index, QPoint origin, QPainter &target, bool printing,
                   QSize printerDpi = QSize());

    std::function<void(TEasyPrintPreview *)> OnChange;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void prepareEditor();
    void layoutPages();
    void refreshLayout();
    void updateCursor();
    void editorGone();
    QSize editorDpi() const;
    std::vector<QSize> pageSizes() const;
    void paintPageContent(int index, QPainter &p, bool printing);
    // Writes the page's rows once more as invisible text, so that a printed document can
    // be searched and copied from; the rows themselves are drawn as glyphs only.
    void paintTextLayer(int index, QPainter &p, const QRect &text);

    QPointer<TCustomEasyEdit> FEditor;
    std::unique_ptr<TCustomEasyEdit> FInternalEditor;
    std::unique_ptr<QPrinter> FPrinter;
    QPicture FMetaFile;
    std::vector<TEasyPrintPage> FPages;
    QMetaObject::Connection FEditorGone;
    int FPageIndex = 0;
    int FRows = 1;
    int FColumns = 1;
    int FScale = 100;
    int FPageInterval = 8;
    bool FUseMagnifier = false;
    bool FSmoothScroll = true;
    int FPageStartX = 16;
    int FPageStartY = 16;
    QSize FPrinterCaps;
    QSize FEditorCaps;
    int FWheelDelta = 0;
    std::vector<TEasyPrintSetup> FSetups;
    void takeSetups(bool selection);
};

} // namespace editor
