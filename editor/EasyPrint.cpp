/*
 * Prints an editor's text and previews it. SetEditor copies the source editor into an internal one
 * that never appears on screen; prepareEditor configures it, takeSetups collects paper and
 * margins, and layoutPages cuts its display rows into FPages. Preview and printer share DrawPage,
 * which records a page as a picture in editor pixels and replays it scaled to the target. The
 * shared EasyPrintSettings() supplies font, color switch and scope when an editor is set, but the
 * header and page-number switches are read again at each painting. Changes to scale, grid or page
 * index go through refreshLayout, which resets the scroll ranges and repaints.
 */
#include "editor/EasyPrint.h"

#include "editor/EasyEditor.h"
#include "platform/ColorPalette.h"

#include <QApplication>
#include <QDate>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLocale>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>
#include <QTime>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>

namespace editor {

// ---- settings --------------------------------------------------------------------------

namespace {

// Constant data: the settings are written back by a static destructor at exit, after any
// function-local QStringList made later than them would already be gone.
constexpr const char *kOptionNames[] = {"prLineNumbers", "prWrapLines",      "prPrintColor",
                                        "prPrintHeader", "prPageNumbers",    "prUsePrinterFont",
                                        "prPrintSyntax", "prDisplayProgress"};
// An index into the table is cast directly to TEasyPrintOption, so the names have to stand in the
// enum's order.
constexpr int kOptionCount = int(std::size(kOptionNames));

int optionIndex(const QString &Name)
{
    for (int i = 0; i < kOptionCount; ++i)
        if (Name == QLatin1String(kOptionNames[i]))
            return i;
    return -1;
}

QFont defaultPrintFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSize(10);
    return f;
}

} // namespace

TEasyPrintOptions TEasyPrintSettings::DefaultOptions()
{
    return {TEasyPrintOption::prWrapLines,   TEasyPrintOption::prPrintColor,
            TEasyPrintOption::prPrintHeader, TEasyPrintOption::prPageNumbers,
            TEasyPrintOption::prPrintSyntax, TEasyPrintOption::prDisplayProgress};
}

TEasyPrintSettings::TEasyPrintSettings() : Options(DefaultOptions()), FFont(defaultPrintFont())
{
    ReadSettings();
}

TEasyPrintSettings::~TEasyPrintSettings()
{
    WriteSettings();
}

// Serves both directions: the values are handed to the filer, and Reading() tells whether they
// have to be taken back into the object. Word wrap and page numbers together are written as
// "prWrapLines,prPageNumbers".
void TEasyPrintSettings::DefineProperties(TEasyPropertyFiler &filer)
{
    // The option set is written as the names of the options it holds.
    QStringList held;
    for (int i = 0; i < kOptionCount; ++i)
        if (Options.has(TEasyPrintOption(i)))
            held << QLatin1String(kOptionNames[i]);
    QString options = held.join(QLatin1Char(','));
    filer.Prop("Options", options);
    if (filer.Reading()) {
        TEasyPrintOptions read;
        for (const QString &name : options.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const int i = optionIndex(name.trimmed());
            if (i >= 0)
                read += TEasyPrintOption(i);
        }
        // The set read replaces the old one instead of adding to it, and names not in the table
        // have been dropped.
        Options = read;
    }
    filer.PropEnum("Scope", Scope, {"psGlobal", "psSelectedText"});
    filer.Prop("Header", Header);
    filer.Prop("Indent", Indent);
    QString family = FFont.family();
    int size = FFont.pointSize();
    filer.Prop("FontName", family);
    filer.Prop("FontSize", size);
    if (filer.Reading()) {
        FFont.setFamily(family);
        // QFont::pointSize() is -1 for a font sized in pixels, so a stored size is used only when
        // positive.
        if (size > 0)
            FFont.setPointSize(size);
    }
}

void TEasyPrintSettings::Assign(const TEasyPrintSettings &source)
{
    Options = source.Options;
    Scope = source.Scope;
    Header = source.Header;
}

TEasyPrintSettings &EasyPrintSettings()
{
    static TEasyPrintSettings settings;
    return settings;
}

TEasyPrintProgress EasyPrintProgress;

namespace {

// With no handler installed printing goes on. PrintEx passes stage 0 when a document starts, 2 for
// pages and 1 when it is finished; a false result at a page stops the page loop.
bool progress(TEasyPrintPreview *preview, int stage, int a, int b)
{
    return EasyPrintProgress ? EasyPrintProgress(preview, stage, a, b) : true;
}

// Gives a * b / c rounded to the nearest integer, with 0 for a zero divisor. The product is formed
// in long double, so it cannot overflow an integer: 2160 * 96 / 254 gives 816.
int mulDiv(long long a, long long b, long long c)
{
    return c == 0 ? 0 : int(std::llround(static_cast<long double>(a) * b / c));
}

// Page geometry of the print layout: US Letter with 24-pixel margins, the page setup a
// new editor starts with.
constexpr int kPageWidthMm = 216, kPageHeightMm = 279, kIndent = 24;

// Copies the text and replaces [page], [pages], [date] and [time], in any letter case. Other
// bracketed names stay as written, and an opening bracket without a closing one ends the search
// with the rest copied. "page [Page] of [pages]" on page 2 of 5 gives "page 2 of 5".
QString expandMacros(const QString &text, int page, int pages)
{
    QString out;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), i);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char(']'), open);
        if (open < 0 || close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        const QString name = text.mid(open + 1, close - open - 1).toLower();
        if (name == QLatin1String("page"))
            out += QString::number(page);
        else if (name == QLatin1String("pages"))
            out += QString::number(pages);
        else if (name == QLatin1String("date"))
            out += QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
        else if (name == QLatin1String("time"))
            out += QLocale().toString(QTime::currentTime(), QLocale::ShortFormat);
        else
            out += text.mid(open, close - open + 1);
        // Scanning resumes after the bracket in the source, so inserted text is not itself
        // expanded.
        i = close + 1;
    }
    return out;
}

} // namespace

// ---- the grid of shown pages -----------------------------------------------------------

TEasyPreviewGrid PreviewGrid(const std::vector<QSize> &pageSizes, int pageIndex, int rows,
                             int columns, int scale, int interval, QPoint origin)
{
    TEasyPreviewGrid grid;
    // At least one column, since the column count is a divisor below.
    columns = std::max(1, columns);
    const int count = int(pageSizes.size());
    // The last screenful may be short: 2 rows of 3 with 10 pages from index 8 shows 2. An index
    // past the end gives 0 and an empty grid.
    const int shown = std::max(0, std::min(rows * columns, count - pageIndex));
    int x = origin.x(), y = origin.y(), bottom = origin.y();
    for (int k = 0; k < shown; ++k) {
        const QSize s = pageSizes[size_t(pageIndex + k)];
        const QRect r(x, y, s.width() * scale / 100, s.height() * scale / 100);
        grid.Pages.push_back(r);
        grid.Extent = k == 0 ? r : grid.Extent.united(r);
        // Pages may differ in height, so the next row starts below the lowest page placed so far.
        bottom = std::max(bottom, r.y() + r.height());
        if ((k + 1) % columns != 0) {
            x = r.x() + r.width() + interval;
        } else {
            x = origin.x();
            y = bottom + interval;
        }
    }
    return grid;
}

// Leaves 16 pixels on each side of the page. A division with a remainder goes one percent below
// the rounded-down result: client 800 and page 816 give 80000 / 848, that is 94 with a remainder,
// so 93; client 424 divides exactly and stays at 50. The result is never below 1.
int PreviewFitScale(int client, int pageExtent)
{
    const long long enlarged = pageExtent + 2 * 16;
    if (enlarged <= 0)
        return 1;
    long long s = 100LL * client / enlarged;
    if ((100LL * client) % enlarged != 0)
        --s;
    return int(std::max(1LL, s));
}

// ---- the preview -----------------------------------------------------------------------

TEasyPrintPreview::TEasyPrintPreview(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the viewport before painting with this attribute, so paintEvent has to
    // fill all of it.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

TEasyPrintPreview::~TEasyPrintPreview()
{
    // Dropped before the members are destroyed, so that editorGone cannot run on a preview that is
    // partly gone.
    disconnect(FEditorGone);
}

void TEasyPrintPreview::SetEditor(TCustomEasyEdit *value)
{
    if (FEditor == value)
        return;
    // The old editor's signal is dropped first; otherwise its later destruction would clear the
    // pages of the new one.
    disconnect(FEditorGone);
    FInternalEditor.reset();
    FPages.clear();
    FEditor = value;
    if (value) {
        // The source may go away while shown; the preview then lets it go.
        FEditorGone = connect(value, &QObject::destroyed, this, [this] { editorGone(); });
        prepareEditor();
    }
    FPageIndex = 0;
    refreshLayout();
}

void TEasyPrintPreview::editorGone()
{
    // The editor is half destroyed here (no longer a TCustomEasyEdit): its pointer is
    // dropped without being read as one.
    disconnect(FEditorGone);
    FEditor.clear();
    FInternalEditor.reset();
    FPages.clear();
    FPageIndex = 0;
    refreshLayout();
}

QSize TEasyPrintPreview::editorDpi() const
{
    if (FInternalEditor)
        return {FInternalEditor->logicalDpiX(), FInternalEditor->logicalDpiY()};
    return {96, 96};
}

void TEasyPrintPreview::prepareEditor()
{
    if (!FEditor)
        return;
    TEasyPrintSettings &settings = EasyPrintSettings();
    const TEasyPrintOptions opts = settings.Options;
    // A window of its own that is never put on screen: a hidden child would not take the
    // page size until its parent is shown, and pages are laid out before that.
    FInternalEditor = std::make_unique<TEasyEdit>();
    TCustomEasyEdit &ed = *FInternalEditor;
    ed.setAttribute(Qt::WA_DontShowOnScreen);
    ed.SetNeedPrint(true);
    ed.SetBorderStyle(TBorderStyle::bsNone);
    // Pages are recorded as pictures and replayed on devices of other resolutions; a font
    // sized in points would be sized again by each device, so it is pinned in pixels.
    QFont font = opts.has(TEasyPrintOption::prUsePrinterFont) ? settings.Font() : FEditor->Font();
    font.setPixelSize(std::max(1, QFontInfo(font).pixelSize()));
    ed.SetFont(font);
    ed.SetColor(platform::clWhite);
    ed.SetColorPrinting(opts.has(TEasyPrintOption::prPrintColor));
    ed.Colors().Assign(FEditor->Colors());
    TEasyEditorOptions edOpts = FEditor->Options();
    edOpts -= TEasyEditorOption::eoPaintGutter;
    edOpts -= TEasyEditorOption::eoPaintMargin;
    ed.SetOptions(edOpts);
    ed.Gutter().Assign(FEditor->Gutter());
    // An Indent of 0 keeps the source editor's own; any other value is set after Assign so that it
    // takes precedence.
    if (settings.Indent != 0)
        ed.Gutter().SetIndent(settings.Indent);
    ed.LineNumbers().Assign(FEditor->LineNumbers());
    TEasyLineNumbersOptions ln = ed.LineNumbers().Options();
    ln -= TEasyLineNumbersOption::lnPaintOnGutter;
    ed.LineNumbers().SetOptions(ln);
    ed.LineNumbers().SetVisible(opts.has(TEasyPrintOption::prLineNumbers));
    // Selected-text scope without a selection prints the whole text.
    const bool selection = settings.Scope == TEasyPrintScope::psSelectedText &&
                           FEditor->SelType() != TEasySelType::slNone;
    ed.AssignText(FEditor, selection);
    takeSetups(selection);
    if (opts.has(TEasyPrintOption::prPrintSyntax) && FEditor->Parser())
        ed.SetParser(FEditor->Parser());
    // The preview cuts the editor's rows into pages itself, each page painted as a view of
    // its rows; the editor shows them as a plain column of the page's text width.
    ed.SetPageType(TEasyPageType::ptNormal);
    ed.show();
    // Comes last: it measures with the font, text and options set above.
    layoutPages();
}

void TEasyPrintPreview::takeSetups(bool selection)
{
    FSetups.clear();
    if (!FEditor)
        return;
    const QSize dpi = editorDpi();
    TEasyPages &pages = FEditor->Pages();
    int first = 0, last = pages.Count() - 1;
    if (selection) {
        // The pages of the selection: from the one that holds its start to the one that
        // holds its end, in the source's own layout.
        const TRect r = FEditor->SelRect();
        const QPoint from(FEditor->GetRealChar(r.Top, r.Left), r.Top);
        const QPoint to(FEditor->GetRealChar(r.Bottom, r.Right), r.Bottom);
        // A negative lookup result becomes page 0, and the end is raised to the start when it
        // would come earlier.
        first = std::max(0, pages.GetPageIndexAt(from, true));
        last = std::min(pages.Count() - 1, std::max(first, pages.GetPageIndexAt(to, true)));
    }
    for (int i = first; i <= last && i < pages.Count(); ++i) {
        const TEasyPage &page = *pages.Items(i);
        FSetups.push_back(
            {page.GetRealPageSize(dpi), QMargins(page.LeftIndent(), page.TopIndent(),
                                                 page.RightIndent(), page.BottomIndent())});
    }
    // None: the set-up a new editor's page has.
    if (FSetups.empty())
        FSetups.push_back({QSize(mulDiv(kPageWidthMm * 10, dpi.width(), 254),
                                 mulDiv(kPageHeightMm * 10, dpi.height(), 254)),
                           QMargins(kIndent, kIndent, kIndent, kIndent)});
}

// Assigns display rows to pages. Size, wrap mode and row bands must be set before RebuildWrap, and
// RebuildWrap must run before the rows are counted, because the wrap decides how many rows there
// are.
void TEasyPrintPreview::layoutPages()
{
    FPages.clear();
    if (!FInternalEditor || FSetups.empty())
        return;
    TCustomEasyEdit &ed = *FInternalEditor;
    const TEasyPrintOptions opts = EasyPrintSettings().Options;
    const int textHeight = QFontMetrics(ed.Font()).height();
    // Used as a divisor below, so never zero.
    const int lh = std::max(1, ed.Painter().GetDefaultLineHeight());
    // Each printed page takes its own set-up; pages past the set-ups take the first's.
    struct Frame {
        QSize paper, text;
        QMargins margins;
        int header = 0;
        int rows = 1;
    };
    auto frameOf = [&](const TEasyPrintSetup &setup) {
        Frame f;
        f.paper = setup.Paper;
        f.margins = setup.Margins;
        // The band above the text is the top margin, raised to one text line if header or page
        // numbers are printed and the margin is smaller.
        f.header = f.margins.top();
        if (opts.has(TEasyPrintOption::prPrintHeader) || opts.has(TEasyPrintOption::prPageNumbers))
            f.header = std::max(f.header, textHeight);
        f.text = QSize(std::max(1, f.paper.width() - f.margins.left() - f.margins.right()),
                       std::max(1, f.paper.height() - f.header - f.margins.bottom()));
        // Only whole rows count: paper 1054 high with a 24-pixel header and bottom margin leaves
        // 1006, and at 17 pixels a line that holds 59 rows.
        f.rows = std::max(1, f.text.height() / lh);
        return f;
    };
    std::vector<Frame> frames;
    int widest = 0;
    for (const TEasyPrintSetup &setup : FSetups) {
        frames.push_back(frameOf(setup));
        widest = std::max(widest, frames.back().text.width());
    }
    // The view is as wide as the widest page's text and as high as one page of the first
    // set-up; each page paints its rows as a view of its own width.
    ed.resize(QSize(widest, frames.front().text.height()) + (ed.size() - ed.viewport()->size()));
    // Long lines wrap at the width of the page they fall on, so that nothing is cut at a
    // page's edge.
    ed.SetWordWrap(opts.has(TEasyPrintOption::prWrapLines));
    std::vector<TCustomEasyEdit::TRowBand> bands;
    for (const Frame &f : frames)
        bands.push_back({f.rows, f.text.width()});
    // The extra band repeats the first set-up for pages past the last one, as the choice of frame
    // in the loop below does.
    bands.push_back({frames.front().rows, frames.front().text.width()});
    ed.SetRowBands(bands);
    ed.RebuildWrap(0, INT_MAX, true);
    // An empty text still yields one row and so one page.
    const int rows = std::max(1, ed.DisplayRowCount());
    int y = 0;
    // Both row bounds are inclusive. With 59 rows a page, 130 rows give 0-58, 59-117 and 118-129;
    // the loop ends because each frame holds at least one row.
    for (int start = 0, i = 0; start < rows; ++i) {
        const Frame &f = frames[size_t(i) < frames.size() ? size_t(i) : 0];
        TEasyPrintPage page;
        page.OuterRect = QRect(QPoint(0, y), f.paper);
        page.StartRow = start;
        page.EndRow = std::min(rows, start + f.rows) - 1;
        page.StartLine = ed.PointOfRow(page.StartRow).y();
        page.EndLine = ed.PointOfRow(page.EndRow).y();
        page.Margins = f.margins;
        page.HeaderHeight = f.header;
        FPages.push_back(page);
        y += f.paper.height();
        start += f.rows;
    }
}

int TEasyPrintPreview::PageCount() const
{
    return FInternalEditor ? int(FPages.size()) : 0;
}

std::vector<QSize> TEasyPrintPreview::pageSizes() const
{
    std::vector<QSize> sizes;
    for (const TEasyPrintPage &p : FPages)
        sizes.push_back(p.OuterRect.size());
    return sizes;
}

// The origin is a parameter so that the scroll ranges can use the unscrolled position and
// paintEvent the scrolled one.
TEasyPreviewGrid TEasyPrintPreview::Layout(QPoint origin) const
{
    return PreviewGrid(pageSizes(), FPageIndex, FRows, FColumns, FScale, FPageInterval, origin);
}

void TEasyPrintPreview::SetPageIndex(int value)
{
    value = std::max(0, value);
    if (FPageIndex == value)
        return;
    FPageIndex = value;
    refreshLayout();
    if (OnChange)
        OnChange(this);
}

void TEasyPrintPreview::SetRows(int value)
{
    value = std::max(1, value);
    if (FRows != value) {
        FRows = value;
        refreshLayout();
    }
}

void TEasyPrintPreview::SetColumns(int value)
{
    value = std::max(1, value);
    if (FColumns != value) {
        FColumns = value;
        refreshLayout();
    }
}

void TEasyPrintPreview::SetScale(int value)
{
    value = std::max(1, value);
    if (FScale != value) {
        FScale = value;
        refreshLayout();
        updateCursor();
    }
}

void TEasyPrintPreview::SetPageInterval(int value)
{
    value = std::max(0, value);
    if (FPageInterval != value) {
        FPageInterval = value;
        refreshLayout();
    }
}

void TEasyPrintPreview::SetUseMagnifier(bool value)
{
    FUseMagnifier = value;
    updateCursor();
}

void TEasyPrintPreview::SetSmoothScroll(bool value)
{
    FSmoothScroll = value;
    // Without tracking Qt reports a dragged slider only on release, so the pages stay still during
    // the drag.
    verticalScrollBar()->setTracking(value);
}

void TEasyPrintPreview::SetPageStart(QPoint value)
{
    FPageStartX = value.x();
    FPageStartY = value.y();
    refreshLayout();
}

void TEasyPrintPreview::updateCursor()
{
    if (!FUseMagnifier)
        viewport()->unsetCursor();
    else
        // Zooming out at full size, in below it.
        viewport()->setCursor(FScale >= 100 ? Qt::SizeBDiagCursor : Qt::CrossCursor);
}

void TEasyPrintPreview::refreshLayout()
{
    const TEasyPreviewGrid grid = Layout(PageStart());
    const QRect e = grid.Extent;
    // QRect::right() is the last pixel inside, hence the + 1; the start offset is added again as
    // an equal border on the far side. A page 816 wide at 16 gives 831 + 1 + 16 = 848, and in a
    // viewport of 600 a range of 0 to 248.
    const int hRange = std::max(e.right() + 1 + FPageStartX, e.width());
    const int vRange = std::max(e.bottom() + 1 + FPageStartY, e.height());
    horizontalScrollBar()->setRange(0, std::max(0, hRange - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, std::max(0, vRange - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    viewport()->update();
}

void TEasyPrintPreview::CenterPages(const QRect &client)
{
    const QRect e = Layout(PageStart()).Extent;
    const int freeW = client.width() - e.width();
    const int freeH = client.height() - e.height();
    FPageStartX = freeW > 0 ? freeW / 2 : 16;
    FPageStartY = freeH > 0 ? freeH / 2 : 16;
    refreshLayout();
}

void TEasyPrintPreview::FitPagesToWindow(const QRect &client)
{
    if (FPageIndex >= PageCount())
        return;
    const QSize page = FPages[size_t(FPageIndex)].OuterRect.size();
    const QSize cell(page.width() * FScale / 100 + FPageInterval,
                     page.height() * FScale / 100 + FPageInterval);
    // Guards the divisions below: at a very small scale with no interval a cell can shrink to
    // zero.
    if (cell.width() <= 0 || cell.height() <= 0) {
        FColumns = 1;
        FRows = 1;
    } else {
        // At 50 percent with an interval of 10, a page of 816 x 1054 takes a cell of 418 x 537, so
        // a window of 1300 x 700 shows 3 columns and 1 row. The size of the current page stands
        // for all of them.
        FColumns = std::clamp(client.width() / cell.width(), 1, 10);
        FRows = std::clamp(client.height() / cell.height(), 1, 10);
    }
    FPageStartX = 0;
    FPageStartY = 0;
    CenterPages(client);
}

void TEasyPrintPreview::ApplyScaleType(const QRect &client, TEasyScaleType scaleType)
{
    if (FPageIndex >= PageCount())
        return;
    FColumns = 1;
    FRows = 1;
    FPageStartX = 16;
    FPageStartY = 16;
    const QSize page = FPages[size_t(FPageIndex)].OuterRect.size();
    const int h = PreviewFitScale(client.width(), page.width());
    const int v = PreviewFitScale(client.height(), page.height());
    SetScale(scaleType == TEasyScaleType::stPageWidth ? h : std::min(h, v));
    // SetScale does nothing when the scale is unchanged, but rows, columns and start were set
    // directly, so the layout is refreshed here regardless.
    refreshLayout();
}

// Draws the page's text once more over the painted rows, with a pen of zero alpha that leaves no
// visible mark. Each string is placed at the row's own baseline, counted from the page's first
// row.
void TEasyPrintPreview::paintTextLayer(int index, QPainter &p, const QRect &text)
{
    TCustomEasyEdit &ed = *FInternalEditor;
    const TEasyPrintPage &page = FPages[size_t(index)];
    const int lh = std::max(1, ed.Painter().GetDefaultLineHeight());
    const int base = ed.Painter().GetBaseLine();
    const int left = text.x() + ed.TextRect().x();
    // Characters that fit to the right of the text's left edge: 768 pixels at 8 a character give
    // 96. Used only for unwrapped lines.
    const int columns = std::max(0, text.width() - ed.TextRect().x()) /
                        std::max(1, ed.Painter().GetDefaultCharWidth());
    p.save();
    p.setClipRect(text);
    p.setFont(ed.Font());
    p.setPen(QColor(0, 0, 0, 0));
    for (int row = page.StartRow; row <= page.EndRow; ++row) {
        QString s;
        if (ed.WordWrap()) {
            const int i = ed.WrapList().IndexFromWrapPoint(QPoint(0, row));
            if (i < 0 || i >= ed.WrapList().Count())
                break;
            // A wrap row is a slice of its line; an EndChar of INT_MAX means up to the line's end,
            // for which mid() takes a length of -1. Characters 40 to 90 make a length of 50.
            const TEasyWrapRow &wr = ed.WrapList()[i];
            s = ed.PaintLineText(wr.Line).mid(
                wr.StartChar, wr.EndChar == INT_MAX ? -1 : wr.EndChar - wr.StartChar);
        } else {
            // Only what fits on the page: the rest of a long line is not printed.
            s = ed.PaintLineText(ed.PointOfRow(row).y()).left(columns);
        }
        if (!s.trimmed().isEmpty())
            p.drawText(QPoint(left, text.y() + (row - page.StartRow) * lh + base), s);
    }
    p.restore();
}

// Paints one page at its natural size with the origin at the paper's corner; DrawPage does the
// scaling. FPages must come from the current internal editor, whose rows are addressed by StartRow
// and EndRow.
void TEasyPrintPreview::paintPageContent(int index, QPainter &p, bool printing)
{
    TCustomEasyEdit &ed = *FInternalEditor;
    const TEasyPrintPage &page = FPages[size_t(index)];
    const TEasyPrintSettings &settings = EasyPrintSettings();
    const QSize size = page.OuterRect.size();
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    const QMargins &m = page.Margins;
    const QRect text(m.left(), page.HeaderHeight, std::max(1, size.width() - m.left() - m.right()),
                     (page.EndRow - page.StartRow + 1) *
                         std::max(1, ed.Painter().GetDefaultLineHeight()));
    // The view's top is a row under word wrap and a line otherwise.
    ed.PaintRowsTo(p, text, ed.WordWrap() ? page.StartRow : ed.PointOfRow(page.StartRow).y());
    if (printing)
        paintTextLayer(index, p, text);

    // Header and footer, each centred in the margin between the page edge and the text.
    QFont f = ed.Font();
    p.setFont(f);
    p.setPen(platform::toQColor(platform::clBtnShadow));
    const QFontMetrics fm(f);
    const int pages = PageCount();
    const QRect header(m.left(), 0, text.width(), page.HeaderHeight);
    const QRect footer(m.left(), size.height() - m.bottom(), text.width(), m.bottom());
    // A centred text makes the side texts keep to a third of the width: at 768 they get 256 - 8 =
    // 248 pixels, without it 760. The centre gives up one third when a side text is present.
    // Longer texts are shortened in the middle.
    auto drawRow = [&](const QRect &r, const QString &left, const QString &centre,
                       const QString &right) {
        const int w = r.width();
        const QString l = expandMacros(left, index + 1, pages);
        const QString c = expandMacros(centre, index + 1, pages);
        const QString rt = expandMacros(right, index + 1, pages);
        const int third = w / 3;
        if (!c.isEmpty())
            p.drawText(
                r, Qt::AlignHCenter | Qt::AlignVCenter,
                fm.elidedText(c, Qt::ElideMiddle, w - (l.isEmpty() && rt.isEmpty() ? 0 : third)));
        if (!l.isEmpty())
            p.drawText(r.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                       fm.elidedText(l, Qt::ElideMiddle, c.isEmpty() ? w - 8 : third - 8));
        if (!rt.isEmpty())
            p.drawText(r.adjusted(0, 0, -2, 0), Qt::AlignRight | Qt::AlignVCenter,
                       fm.elidedText(rt, Qt::ElideMiddle, c.isEmpty() ? w - 8 : third - 8));
    };
    if (settings.Options.has(TEasyPrintOption::prPrintHeader))
        drawRow(header, settings.Header, QString(), QStringLiteral("[date]"));
    if (settings.Options.has(TEasyPrintOption::prPageNumbers))
        drawRow(footer, QString(), QStringLiteral("page [page] of [pages]"), QString());
}

QRect TEasyPrintPreview::DrawPage(int index, QPoint origin, QPainter &target, bool printing,
                                  QSize printerDpi)
{
    if (!FInternalEditor || index < 0 || index >= PageCount())
        return {};
    const QSize size = FPages[size_t(index)].OuterRect.size();
    FMetaFile = QPicture();
    {
        // Recording is complete only when this painter is destroyed, so its block must close
        // before FMetaFile is drawn.
        QPainter mp(&FMetaFile);
        paintPageContent(index, mp, printing);
    }
    QSize scaled;
    if (printing) {
        const QSize ed = editorDpi();
        // Scales by the ratio of resolutions so that the paper size holds: 816 pixels at 96 dpi
        // become 5100 at 600.
        scaled = QSize(mulDiv(size.width(), printerDpi.width(), ed.width()),
                       mulDiv(size.height(), printerDpi.height(), ed.height()));
    } else {
        scaled = QSize(size.width() * FScale / 100, size.height() * FScale / 100);
    }
    const QRect r(origin, scaled);
    target.save();
    target.translate(r.topLeft());
    // Factors come from the rounded size, so the picture fills exactly the rectangle that is
    // returned.
    target.scale(double(scaled.width()) / size.width(), double(scaled.height()) / size.height());
    target.setClipRect(QRect(QPoint(0, 0), size));
    target.drawPicture(0, 0, FMetaFile);
    target.restore();
    return r;
}

void TEasyPrintPreview::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), FInternalEditor
                                       ? platform::toQColor(FInternalEditor->BorderColor())
                                       : palette().color(QPalette::Window));
    if (!FInternalEditor)
        return;
    const QPoint origin =
        PageStart() - QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const TEasyPreviewGrid grid = Layout(origin);
    for (size_t k = 0; k < grid.Pages.size(); ++k)
        DrawPage(FPageIndex + int(k), grid.Pages[k].topLeft(), p, false);
}

void TEasyPrintPreview::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    refreshLayout();
}

void TEasyPrintPreview::scrollContentsBy(int, int)
{
    // Positions are derived from the scroll bars at each painting, so a full repaint replaces
    // shifting the existing pixels.
    viewport()->update();
}

void TEasyPrintPreview::keyPressEvent(QKeyEvent *event)
{
    const int step = 8 * FScale / 100;
    switch (event->key()) {
    case Qt::Key_PageUp:
        SetPageIndex(std::max(0, FPageIndex - 1));
        break;
    case Qt::Key_PageDown:
        // In an empty preview the inner minimum is -1, which the outer maximum turns into 0.
        SetPageIndex(std::max(0, std::min(FPageIndex + 1, PageCount() - 1)));
        break;
    case Qt::Key_Up:
        verticalScrollBar()->setValue(verticalScrollBar()->value() - step);
        break;
    case Qt::Key_Down:
        verticalScrollBar()->setValue(verticalScrollBar()->value() + step);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TEasyPrintPreview::wheelEvent(QWheelEvent *event)
{
    FWheelDelta += event->angleDelta().y();
    // Fine wheels send parts of a notch, 120 units, so the rest is carried over: three steps of 50
    // add up to 150, scroll one notch and leave 30.
    const int notches = FWheelDelta / 120;
    FWheelDelta -= notches * 120;
    const int lines = std::max(1, QApplication::wheelScrollLines());
    verticalScrollBar()->setValue(verticalScrollBar()->value() -
                                  notches * lines * 8 * FScale / 100);
    event->accept();
}

void TEasyPrintPreview::mousePressEvent(QMouseEvent *event)
{
    if (focusPolicy() != Qt::NoFocus)
        setFocus(Qt::MouseFocusReason);
    if (FUseMagnifier) {
        // Toggles between two scales: 75 goes to 100, 100 to 50. The grid is then fitted anew,
        // because the number of pages that fit depends on the scale.
        SetScale(FScale < 100 ? 100 : 50);
        FitPagesToWindow(viewport()->rect());
    }
    if (OnChange)
        OnChange(this);
    QAbstractScrollArea::mousePressEvent(event);
}

QPrinter &TEasyPrintPreview::Printer()
{
    if (!FPrinter)
        // At the screen's resolution the recorded pages replay at the size they were
        // recorded; output stays vector, so nothing is lost on paper.
        FPrinter = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    // The pages carry their own margins and paper size.
    FPrinter->setPageSize(QPageSize(QSizeF(kPageWidthMm, kPageHeightMm), QPageSize::Millimeter));
    // Makes the paper's corner the coordinate origin, so the margins recorded in the page are not
    // added to the printer's own.
    FPrinter->setFullPage(true);
    return *FPrinter;
}

void TEasyPrintPreview::Print()
{
    PrintEx(0, PageCount() - 1, 1, false);
}

// Prints pages first to last, counted from 0 and both included, as one document per copy.
void TEasyPrintPreview::PrintEx(int first, int last, int copies, bool range)
{
    if (!FInternalEditor || PageCount() == 0)
        return;
    const bool showProgress = EasyPrintSettings().Options.has(TEasyPrintOption::prDisplayProgress);
    QPrinter &printer = Printer();
    // Each sheet takes its page's paper: pages of several set-ups print on their sizes.
    const QSize dpi = editorDpi();
    // Converts editor pixels to millimetres at 25.4 per inch: 816 at 96 dpi make 215.9.
    auto paperOf = [&](int index) {
        const QSize px = FPages[size_t(index)].OuterRect.size();
        return QPageSize(QSizeF(px.width() * 25.4 / dpi.width(), px.height() * 25.4 / dpi.height()),
                         QPageSize::Millimeter);
    };
    FPrinterCaps = QSize(printer.logicalDpiX(), printer.logicalDpiY());
    FEditorCaps = editorDpi();
    if (!range) {
        first = 0;
        last = PageCount() - 1;
    } else {
        first = std::max(0, first);
        last = std::min(last, PageCount() - 1);
    }
    const int pages = std::max(0, last - first + 1);
    const int jobs = std::max(1, copies);
    // Copies are made by the loop below, so the printer must not multiply them again.
    printer.setCopyCount(1);
    for (int job = 0; job < jobs; ++job) {
        // The size has to be known before begin(), which opens the first sheet; that is also why
        // newPage() is called only from the second page on.
        if (first <= last)
            printer.setPageSize(paperOf(first));
        QPainter p;
        if (!p.begin(&printer))
            return; // the printer cannot start a document
        if (showProgress)
            progress(this, 0, 0, 0);
        for (int i = first; i <= last; ++i) {
            if (i > first) {
                printer.setPageSize(paperOf(i)); // for the sheet newPage starts
                if (!printer.newPage())
                    break;
            }
            if (printer.printerState() == QPrinter::Aborted)
                break;
            if (showProgress && !progress(this, 2, i, pages))
                break;
            // The page is placed at the paper's printable origin.
            DrawPage(i, QPoint(0, 0), p, true, FPrinterCaps);
            if (printer.printerState() == QPrinter::Error)
                break;
        }
        progress(this, 2, pages, pages);
        p.end();
        if (showProgress)
            progress(this, 1, 0, 0);
    }
}

} // namespace editor
