/*
 * Lays out and draws short rich-text strings, and builds a list box and a hint window on them. A
 * painter parses each string into a linked chain, a header holding the totals followed by one node
 * per run, and both widgets pass such chains to PaintToCanvas. The list box keeps texts, chain
 * pointers and the painter's list parallel by index, while a separate node count decides how many
 * rows exist. The hint is driven by a polling timer that steps through waiting, shown and hiding
 * states.
 */
#include "editor/EasyPopup.h"

#include "editor/EasyFontMan.h"
#include "platform/ColorPalette.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace editor {

// Logical, not physical, resolution of the primary screen; 96 stands in when there is no screen.
int EasyScreenPPI()
{
    if (QScreen *s = QGuiApplication::primaryScreen())
        return qRound(s->logicalDotsPerInch());
    return 96;
}

// The column is 50 pixels at 96 PPI and scales with integer division: 120 PPI gives 6000 / 96 =
// 62.
int EasyTabColumnWidth()
{
    // Fixed once per run, like the screen it is derived from.
    static const int width = EasyScreenPPI() * 50 / 96;
    return width;
}

static QColor paletteColor(int color)
{
    return platform::toQColor(color);
}

// --- chains -----------------------------------------------------------------

TEasyRtfInfo::~TEasyRtfInfo()
{
    // Unlinks the chain in a loop. Left to the default, each node would destroy its successor from
    // within its own destructor, and a long chain would recurse once per node.
    std::unique_ptr<TEasyRtfInfo> next = std::move(Next);
    while (next)
        next = std::move(next->Next);
}

// Makes a deep copy in the same order, appending through a raw pointer to the last node so that
// the copy needs no second walk. A null header gives a null chain.
TEasyRtfChain CopyRtfChain(const TEasyRtfInfo *header)
{
    if (!header)
        return nullptr;
    TEasyRtfChain result;
    TEasyRtfInfo *last = nullptr;
    for (const TEasyRtfInfo *p = header; p; p = p->Next.get()) {
        auto e = std::make_unique<TEasyRtfInfo>();
        // Fields are copied one by one, so a field added to TEasyRtfInfo needs a line here or it
        // is lost on import and export.
        e->Width = p->Width;
        e->Height = p->Height;
        e->BaseLine = p->BaseLine;
        e->FColor = p->FColor;
        e->FFontColor = p->FFontColor;
        e->FStyle = p->FStyle;
        e->FString = p->FString;
        e->ImageIndex = p->ImageIndex;
        e->NaturalWidth = p->NaturalWidth;
        // Taken before the move, because e is empty afterwards.
        TEasyRtfInfo *raw = e.get();
        if (last)
            last->Next = std::move(e);
        else
            result = std::move(e);
        last = raw;
    }
    return result;
}

// A null chain stays in the copy as a null entry, so indexes match those of the source list.
TEasyRtfList CopyRtfList(const TEasyRtfList &list)
{
    TEasyRtfList copy;
    copy.reserve(list.size());
    for (const auto &c : list)
        copy.push_back(CopyRtfChain(c.get()));
    return copy;
}

// Looks for an entry with the same name, size, style and colour, and adds one if none matches.
// Entries are allocated separately, so a returned reference stays valid when the vector grows.
const QFont &TEasyRtfFontManager::FindFont(const QString &name, int size, TFontStyles style,
                                           int color)
{
    for (const auto &e : FFontList)
        if (e->Size == size && e->Style == style && e->Color == color && e->Name == name)
            return e->Font;
    TEasyFont f;
    f.Name = name;
    f.Size = size;
    f.Style = style;
    f.Color = color;
    FFontList.push_back(std::make_unique<Entry>(Entry{name, size, style, color, f.toQFont()}));
    return FFontList.back()->Font;
}

// --- painter ----------------------------------------------------------------

TEasyRtfPainter::TEasyRtfPainter()
    : FParser(std::make_unique<TEasyRtfImporter>()),
      FFontManager(std::make_unique<TEasyRtfFontManager>())
{
    // The importer reports text through this callback while ParseString runs; text that comes
    // without attributes is dropped.
    FParser->OnParseText = [this](TCustomEasyImporter *, const QString &text,
                                  TCustomEasyEditorAttributes *attributes, TCustomEasyParagraph *,
                                  TCustomEasyEditorObject *) {
        if (attributes)
            ParseText(text, attributes);
    };
}

TEasyRtfPainter::~TEasyRtfPainter() = default;

// Sets the default for strings parsed from now on. Existing chains keep the fonts, colours and
// widths they were measured with.
void TEasyRtfPainter::AssignFont(const QFont &font, int color)
{
    FParser->SetDefaultFont(TEasyFont::fromQFont(font, color));
}

// Appends one run to the chain that Parse is building and folds its size into the header: widths
// add up, height and baseline take the maximum. Runs of 30 by 12 and 20 by 16 give a header of 50
// by 16.
void TEasyRtfPainter::ParseText(const QString &text, TCustomEasyEditorAttributes *a)
{
    // FInfo is set only while Parse is running; at other times there is no chain to append to.
    if (!FInfo)
        return;
    const QFont &font = FFontManager->FindFont(a->Name(), a->Size(), a->Style(), a->Color());
    auto run = std::make_unique<TEasyRtfInfo>();
    const TEasyFontInfo *info = nullptr;
    run->Width =
        text.isEmpty() ? 0 : GetTextWidthInfo(font, text.constData(), int(text.size()), info);
    // Empty text is not measured and so yields no metrics. They are fetched here so that an empty
    // run still has a height.
    if (!info)
        info = GetFontMetrics(font);
    run->Height = info->FontHeight;
    run->BaseLine = info->Ascent;
    // SimulateTab and AdjustColumns change Width later; this keeps the measured value for repeated
    // layouts.
    run->NaturalWidth = run->Width;
    run->FColor = a->BkColor();
    run->FFontColor = a->Color();
    run->FStyle = a->Style();
    run->FString = text;

    FInfo->Width += run->Width;
    FInfo->BaseLine = std::max(FInfo->BaseLine, run->BaseLine);
    FInfo->Height = std::max(FInfo->Height, run->Height);
    TEasyRtfInfo *raw = run.get();
    FPInfo->Next = std::move(run);
    FPInfo = raw;
}

// Points both cursors at a fresh header, lets the importer feed ParseText, then hands the chain to
// the caller. The header carries no text itself: the first run becomes its Next. An empty result
// is therefore a header alone, not null.
TEasyRtfChain TEasyRtfPainter::Parse(const QString &s)
{
    auto header = std::make_unique<TEasyRtfInfo>();
    FInfo = header.get();
    FPInfo = header.get();
    try {
        FParser->ParseString(s);
    } catch (...) {
        // The header is destroyed as the exception unwinds, so the cursors are cleared first to
        // avoid dangling.
        FInfo = FPInfo = nullptr;
        throw;
    }
    FInfo = FPInfo = nullptr;
    return header;
}

// The returned header is owned by the list. It stays put when the list grows and lives until its
// string is deleted, the list is cleared or another list is imported.
TEasyRtfInfo *TEasyRtfPainter::AddRtfString(const QString &s)
{
    FList.push_back(Parse(s));
    return FList.back().get();
}

TEasyRtfInfo *TEasyRtfPainter::InsertRtfString(int index, const QString &s)
{
    // An out-of-range index is pulled to the nearest end: -3 inserts at the front, and Count() or
    // more appends.
    index = std::clamp(index, 0, Count());
    auto it = FList.insert(FList.begin() + index, Parse(s));
    return it->get();
}

void TEasyRtfPainter::DeleteRtfString(int index)
{
    if (index >= 0 && index < Count())
        FList.erase(FList.begin() + index);
}

void TEasyRtfPainter::ClearRtfStrings()
{
    FList.clear();
}

// Widens the first run to a full tab column and the header by the same amount, so the header stays
// the sum of its runs. With a tab of 50, a first run of 30 gains 20. A run already that wide is
// left alone, so a second call changes nothing. Index -1 treats all strings.
void TEasyRtfPainter::SimulateTab(int index)
{
    const int tab = EasyTabColumnWidth();
    auto treat = [tab](TEasyRtfInfo *h) {
        if (!h || !h->Next)
            return;
        TEasyRtfInfo *first = h->Next.get();
        if (first->Width < tab) {
            const int d = tab - first->Width;
            first->Width += d;
            h->Width += d;
        }
    };
    if (index == -1) {
        for (auto &c : FList)
            treat(c.get());
    } else {
        treat(Chain(index));
    }
}

// Copies in either direction, so the two lists share no nodes. Importing frees the painter's
// former chains, and header pointers obtained earlier end with them.
void TEasyRtfPainter::ImportExportList(TEasyRtfList &list, bool import)
{
    if (import)
        FList = CopyRtfList(list);
    else
        list = CopyRtfList(FList);
}

// The offset counts the header as 1, so 2 returns the first run and 3 the second. An offset below
// 2 or past the last run gives an empty string.
QString TEasyRtfPainter::ReadCodeString(int itemIndex, int offset) const
{
    if (offset < 2)
        return {};
    const TEasyRtfInfo *p = Chain(itemIndex);
    for (int i = 0; p && i < offset - 1; ++i)
        p = p->Next.get();
    return p ? p->FString : QString();
}

// Draws the runs from left to right, starting after the header. The canvas brush serves as the
// background colour, and the font and pen are left changed on return.
void TEasyRtfPainter::PaintToCanvas(QPainter &canvas, const QRect &rect, bool imageBox,
                                    bool selected, bool fillBackground, const TEasyRtfInfo *header)
{
    if (!header)
        return;
    QRect area = rect;
    const QColor brush = canvas.brush().style() == Qt::NoBrush ? paletteColor(platform::clWindow)
                                                               : canvas.brush().color();
    // Room for a square image plus a gap of 4: a row 18 high starting at 0 has its text begin at
    // 22.
    if (imageBox) {
        area.setLeft(rect.left() + rect.height() + 4);
        if (fillBackground) {
            const QColor strip = selected ? paletteColor(platform::clWindow) : brush;
            const int w = std::max(0, 2 - rect.left());
            canvas.fillRect(QRect(rect.left(), rect.top(), w, rect.height()), strip);
            canvas.fillRect(QRect(rect.left() + rect.height() + 2, rect.top(), w, rect.height()),
                            strip);
            canvas.fillRect(area, brush);
        }
    } else if (fillBackground) {
        canvas.fillRect(area, brush);
    }
    QFont font = canvas.font();
    int left = area.left();
    for (const TEasyRtfInfo *r = header->Next.get(); r; r = r->Next.get()) {
        font.setBold(r->FStyle.contains(fsBold));
        font.setItalic(r->FStyle.contains(fsItalic));
        font.setUnderline(r->FStyle.contains(fsUnderline));
        font.setStrikeOut(r->FStyle.contains(fsStrikeOut));
        canvas.setFont(font);
        QColor color;
        // Selected text ignores the colours of its runs so that it contrasts with the highlight.
        // Otherwise -1 stands for the default text colour.
        if (selected)
            color = paletteColor(platform::clHighlightText);
        else
            color = paletteColor(r->FFontColor == -1 ? platform::clWindowText : r->FFontColor);
        const QRect cell(left, area.top(), r->Width, area.height());
        // Separators draw nothing but still advance the position below, which is how AdjustColumns
        // opens gaps between columns.
        if (!r->IsSeparator() && !r->FString.isEmpty()) {
            canvas.setPen(color);
            canvas.drawText(
                QRect(cell.left(), cell.top(), std::max(cell.width(), 1), cell.height()),
                Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip | Qt::TextSingleLine, r->FString);
        }
        left += r->Width;
    }
}

// Centres the image without scaling: 16 wide in a box of 20 starts 2 pixels in, and a larger image
// overhangs on both sides. An index out of range draws nothing.
void TEasyImageList::Draw(QPainter &canvas, const QRect &box, int index) const
{
    if (index < 0 || index >= Count())
        return;
    const QPixmap &p = FImages[size_t(index)];
    const QPoint at(box.left() + (box.width() - p.width()) / 2,
                    box.top() + (box.height() - p.height()) / 2);
    canvas.drawPixmap(at, p);
}

// --- list box ---------------------------------------------------------------

TEasyListBox::TEasyListBox(QWidget *owner)
    : QAbstractScrollArea(owner), FPainter(std::make_unique<TEasyRtfPainter>())
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without this, Qt may merge quick key presses into one event, and the key handlers would see
    // fewer presses than were made.
    setAttribute(Qt::WA_KeyCompression, false);
    FPainter->AssignFont(font());
    FNodeHeight = std::max(ItemHeight(), 1);
    // The default behaviour sits in the same slot the owner uses, so assigning another handler
    // replaces it unless that handler calls DefaultKeyDown.
    OnKeyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        DefaultKeyDown(sender, key, shift);
    };
}

TEasyListBox::~TEasyListBox() = default;

// Adds to the three parallel lists but leaves the node count alone; the row shows only once
// SetRootNodeCount covers it.
int TEasyListBox::AddRtfString(const QString &s, int imageIndex)
{
    TEasyRtfInfo *h = FPainter->AddRtfString(s);
    h->ImageIndex = imageIndex;
    FItems.append(s);
    FItemChains.push_back(h);
    return int(FItems.size()) - 1;
}

int TEasyListBox::InsertRtfString(int index, const QString &s, int imageIndex)
{
    index = std::clamp(index, 0, int(FItems.size()));
    TEasyRtfInfo *h = FPainter->InsertRtfString(index, s);
    h->ImageIndex = imageIndex;
    FItems.insert(index, s);
    FItemChains.insert(FItemChains.begin() + index, h);
    return index;
}

void TEasyListBox::DeleteItem(int index)
{
    if (index < 0 || index >= int(FItems.size()))
        return;
    // The pointer leaves FItemChains before the painter frees the chain, so the list never holds a
    // dead pointer.
    FItems.removeAt(index);
    FItemChains.erase(FItemChains.begin() + index);
    FPainter->DeleteRtfString(index);
    if (FNodeCount > int(FItems.size()))
        SetRootNodeCount(int(FItems.size()));
    viewport()->update();
}

void TEasyListBox::Clear()
{
    // The rows go first, so that none refers to a chain while the chains are being freed.
    SetRootNodeCount(0);
    FPainter->ClearRtfStrings();
    FItems.clear();
    FItemChains.clear();
    FFocused = -1;
    FSelected = false;
    viewport()->update();
}

// On import, strings must match the list index by index, since each text is paired with the chain
// at its position. The painter has to import first: Chain(i) is then one of the new chains.
// Strings are not used on export, and the node count changes in neither direction.
void TEasyListBox::ImportExportList(TEasyRtfList &list, bool import, const QStringList &strings)
{
    FPainter->ImportExportList(list, import);
    if (!import)
        return;
    FItems.clear();
    FItemChains.clear();
    for (int i = 0; i < strings.size(); ++i) {
        FItems.append(strings[i]);
        FItemChains.push_back(FPainter->Chain(i));
    }
}

QString TEasyListBox::ReadCodeString(int offset) const
{
    const int i = GetSelectedIndex();
    return i < 0 ? QString() : FPainter->ReadCodeString(i, offset);
}

// Aligns columns in two passes: the first finds the widest text before each separator, the second
// stretches the separators to fill up. With 20 and 35 pixels before the first separator, the
// column is 35 wide and the separators become 15 and 0, so the next column starts at 35 in both
// rows.
int TEasyListBox::AdjustColumns()
{
    std::vector<int> cols;
    auto widen = [&cols](size_t j, int w) {
        if (cols.size() <= j)
            cols.resize(j + 1, 0);
        cols[j] = std::max(cols[j], w);
    };
    const bool images = FImages != nullptr;
    for (TEasyRtfInfo *h : FItemChains) {
        if (!h)
            continue;
        size_t j = 0;
        int sum = 0;
        for (TEasyRtfInfo *r = h->Next.get(); r; r = r->Next.get()) {
            if (r->IsSeparator()) {
                widen(j++, sum);
                // The natural width is used because an earlier call may have stretched Width;
                // repeated calls thus give the same result.
                sum = r->NaturalWidth;
            } else {
                sum += r->Width;
            }
        }
        // Room for the image and its gap, estimated from the text height and added to the last
        // column alone.
        if (images)
            sum += h->Height + 4;
        widen(j, sum);
    }
    int total = 0;
    for (int w : cols)
        total += w;
    // Caps the returned width at 400 pixels for 96 PPI, or 600 for 144. The columns themselves are
    // not narrowed.
    total = std::min(total, 400 * EasyScreenPPI() / 96);

    for (TEasyRtfInfo *h : FItemChains) {
        if (!h)
            continue;
        size_t j = 0;
        int sum = 0;
        for (TEasyRtfInfo *r = h->Next.get(); r; r = r->Next.get()) {
            if (r->IsSeparator()) {
                r->Width = std::max(0, cols[j++] - sum);
                sum = 0;
            } else {
                sum += r->Width;
            }
        }
    }
    viewport()->update();
    return total;
}

int TEasyListBox::ItemHeight() const
{
    const TEasyFontInfo *info = GetFontMetrics(font());
    return info->Ascent + info->Descent;
}

// A focused row counts only if it is also selected and still within the node count; otherwise the
// result is -1.
int TEasyListBox::GetSelectedIndex() const
{
    return FSelected && FFocused >= 0 && FFocused < FNodeCount ? FFocused : -1;
}

// A negative index clears the selection, and one past the last row is ignored, keeping the current
// selection. Unlike FocusRow, this does not scroll.
void TEasyListBox::SetSelectedIndex(int index)
{
    if (index <= -1) {
        FFocused = -1;
        FSelected = false;
    } else if (index < FNodeCount) {
        FFocused = index;
        FSelected = true;
    }
    viewport()->update();
}

int TEasyListBox::GetImageIndex(int index) const
{
    const TEasyRtfInfo *h = ItemChain(index);
    return h ? h->ImageIndex : -1;
}

void TEasyListBox::SetImageIndex(int index, int value)
{
    if (TEasyRtfInfo *h = ItemChain(index))
        h->ImageIndex = value;
}

// With nothing selected, Page Down first takes row 0. The key is left set, so keyPressEvent then
// moves on by one page from there.
void TEasyListBox::DefaultKeyDown(QObject *, int &key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_PageDown && GetSelectedIndex() < 0 && FNodeCount > 0)
        FocusRow(0);
}

void TEasyListBox::ScaleForPPI(int newPPI)
{
    // Avoids a division by zero when no earlier resolution was recorded. A row height of 20 scaled
    // from 96 to 144 becomes 30.
    if (PreviousPPI == 0)
        PreviousPPI = 96;
    SetDefaultNodeHeight(FNodeHeight * newPPI / PreviousPPI);
}

void TEasyListBox::SetImages(TEasyImageList *images)
{
    FImages = images;
    viewport()->update();
}

// Sets the number of rows independently of the stored items. A focus on a row that no longer
// exists is dropped together with the selection, and the scroll range is recomputed.
void TEasyListBox::SetRootNodeCount(int count)
{
    FNodeCount = std::max(0, count);
    if (FFocused >= FNodeCount) {
        FFocused = -1;
        FSelected = false;
    }
    UpdateScrollBar();
    viewport()->update();
}

void TEasyListBox::SetDefaultNodeHeight(int height)
{
    // The height is a divisor in RowAt, ScrollIntoView and UpdateScrollBar, so it must never reach
    // zero.
    FNodeHeight = std::max(1, height);
    UpdateScrollBar();
    viewport()->update();
}

int TEasyListBox::TopIndex() const
{
    // The scroll bar counts rows, not pixels, so its value is directly the first visible row.
    return verticalScrollBar()->value();
}

// Scrolls no further than needed. With 5 visible rows and row 0 on top, asking for row 7 makes row
// 3 the top one; a row already in view moves nothing.
void TEasyListBox::ScrollIntoView(int index)
{
    if (index < 0 || index >= FNodeCount)
        return;
    const int visible = std::max(1, viewport()->height() / FNodeHeight);
    QScrollBar *sb = verticalScrollBar();
    if (index < sb->value())
        sb->setValue(index);
    else if (index >= sb->value() + visible)
        sb->setValue(index - visible + 1);
}

void TEasyListBox::UpdateScrollBar()
{
    const int visible = std::max(1, viewport()->height() / FNodeHeight);
    // The largest value puts the last row at the bottom: 20 rows with 5 visible scroll from 0 to
    // 15.
    verticalScrollBar()->setRange(0, std::max(0, FNodeCount - visible));
    verticalScrollBar()->setPageStep(visible);
    verticalScrollBar()->setSingleStep(1);
}

int TEasyListBox::RowAt(int y) const
{
    const int row = TopIndex() + y / FNodeHeight;
    // The test on y is needed because integer division rounds towards zero: -5 / 20 is 0 and would
    // otherwise hit the top row.
    return y >= 0 && row < FNodeCount ? row : -1;
}

void TEasyListBox::FocusRow(int row)
{
    if (FNodeCount == 0)
        return;
    // Clamping lets the key handler pass positions beyond either end; movement stops at the first
    // or last row and does not wrap.
    row = std::clamp(row, 0, FNodeCount - 1);
    FFocused = row;
    FSelected = true;
    ScrollIntoView(row);
    viewport()->update();
}

void TEasyListBox::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QColor window = paletteColor(platform::clWindow);
    p.fillRect(viewport()->rect(), window);
    p.setFont(font());
    const int top = TopIndex();
    for (int row = top; row < FNodeCount; ++row) {
        const int y = (row - top) * FNodeHeight;
        if (y >= viewport()->height())
            break;
        if (row >= int(FItemChains.size()))
            break; // a node past the last item is not drawn
        QRect cell(0, y, viewport()->width(), FNodeHeight);
        const bool selected = FSelected && row == FFocused;
        if (selected) {
            // Blended selection: the highlight laid over the window colour.
            QColor h = paletteColor(platform::clHighlight);
            h.setAlpha(200);
            p.fillRect(cell, h);
        }
        // Text starts one pixel lower, while the selection fill covers the full row.
        QRect content = cell.adjusted(0, 1, 0, 0);
        p.setBrush(window);
        TEasyRtfPainter::PaintToCanvas(p, content, FImages != nullptr, selected, false,
                                       FItemChains[size_t(row)]);
        const int image = FItemChains[size_t(row)] ? FItemChains[size_t(row)]->ImageIndex : -1;
        if (FImages && image >= 0 && image < FImages->Count()) {
            // Painted after the text so that the image stands on the window colour even in a
            // selected row.
            p.fillRect(QRect(0, cell.top(), content.left() + FNodeHeight + 1, cell.height()),
                       window);
            FImages->Draw(p, QRect(content.left(), cell.top(), FNodeHeight, FNodeHeight), image);
        }
    }
}

bool TEasyListBox::event(QEvent *e)
{
    // The owner's key handler sees Tab too, as the list's own key-down would.
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            // Reporting the event as handled keeps Qt from using Tab to move the focus.
            return true;
        }
    }
    return QAbstractScrollArea::event(e);
}

void TEasyListBox::keyPressEvent(QKeyEvent *e)
{
    // Passed to the handler by reference: setting it to 0 swallows the key, and setting another
    // code redirects the navigation below.
    int key = e->key();
    if (OnKeyDown)
        OnKeyDown(this, key, e->modifiers());
    if (key == 0)
        return; // handled by the owner
    const int page = std::max(1, viewport()->height() / FNodeHeight);
    const int cur = FFocused;
    switch (key) {
    case Qt::Key_Up:
        FocusRow(cur < 0 ? 0 : cur - 1);
        break;
    case Qt::Key_Down:
        FocusRow(cur < 0 ? 0 : cur + 1);
        break;
    case Qt::Key_PageUp:
        FocusRow(cur < 0 ? 0 : cur - page);
        break;
    case Qt::Key_PageDown:
        FocusRow(cur < 0 ? 0 : cur + page);
        break;
    case Qt::Key_Home:
        FocusRow(0);
        break;
    case Qt::Key_End:
        FocusRow(FNodeCount - 1);
        break;
    default: {
        const QString text = e->text();
        if (OnKeyPress && !text.isEmpty()) {
            for (QChar c : text) {
                // The handler gets a copy, so changing the character has no effect here. It is
                // called once per UTF-16 unit of the text.
                QChar ch = c;
                OnKeyPress(this, ch);
            }
        }
        break;
    }
    }
}

void TEasyListBox::mousePressEvent(QMouseEvent *e)
{
    const int row = RowAt(int(e->position().y()));
    // The row is focused before OnClick runs, so the handler already sees the new selection.
    if (row >= 0)
        FocusRow(row);
    if (OnClick && row >= 0)
        OnClick(this);
}

void TEasyListBox::mouseReleaseEvent(QMouseEvent *e)
{
    if (OnMouseUp)
        OnMouseUp(this, e->button(), e->modifiers(), e->position().toPoint());
}

void TEasyListBox::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (RowAt(int(e->position().y())) >= 0 && OnDblClick)
        OnDblClick(this);
}

void TEasyListBox::resizeEvent(QResizeEvent *e)
{
    QAbstractScrollArea::resizeEvent(e);
    UpdateScrollBar();
}

void TEasyListBox::changeEvent(QEvent *e)
{
    // Only strings added afterwards use the new font; existing chains and the row height stay as
    // they are.
    if (e->type() == QEvent::FontChange)
        FPainter->AssignFont(font());
    QAbstractScrollArea::changeEvent(e);
}

// --- timer ------------------------------------------------------------------

TEasyTimer::TEasyTimer()
{
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Timer(); });
}

void TEasyTimer::SetEnabled(bool value)
{
    if (value != FEnabled) {
        FEnabled = value;
        UpdateTimer();
    }
}

void TEasyTimer::SetInterval(unsigned value)
{
    if (value != FInterval) {
        FInterval = value;
        UpdateTimer();
    }
}

void TEasyTimer::SetOnTimer(std::function<void()> handler)
{
    FOnTimer = std::move(handler);
    UpdateTimer();
}

void TEasyTimer::UpdateTimer()
{
    // Always stops first, so any change of setting starts a full new period. The timer runs only
    // with a nonzero interval, the enabled flag and a handler, and the interval is capped because
    // QTimer takes an int.
    FTimer.stop();
    if (FInterval != 0 && FEnabled && FOnTimer)
        FTimer.start(int(std::min<unsigned>(FInterval, unsigned(INT_MAX))));
}

void TEasyTimer::Timer()
{
    if (!FOnTimer)
        return;
    // Standard exceptions must not escape into Qt's event loop. Without an ExceptionHandler they
    // are dropped.
    try {
        FOnTimer();
    } catch (const std::exception &e) {
        if (ExceptionHandler)
            ExceptionHandler(e);
    }
}

// --- hint window ------------------------------------------------------------

TEasyHintWindow::TEasyHintWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      FPainter(std::make_unique<TEasyRtfPainter>())
{
    // Showing the hint must not take activation from the window being typed in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    FPainter->AssignFont(font(), platform::clInfoText);
}

TEasyHintWindow::~TEasyHintWindow() = default;

// Besides measuring, this rebuilds the chains that paintEvent draws, so it must run for each new
// text. The width is that of the widest line, the heights add up, and empty lines take no space.
// Colour mode keeps no chains and has a fixed size.
QSize TEasyHintWindow::CalcHintSize(const QString &text)
{
    FPainter->ClearRtfStrings();
    FStrings.clear();
    if (FMode == ehwmColor)
        return {20, 20};
    int w = 0, h = 0;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        TEasyRtfInfo *c = FPainter->AddRtfString(line);
        FStrings.append(line);
        h += c->Height;
        w = std::max(w, c->Width);
    }
    return {w, h};
}

void TEasyHintWindow::SetText(const QString &text)
{
    FText = text;
    const QSize s = CalcHintSize(text);
    // The margin of 8 matches TEasyHint::GetSize, so both arrive at the same window size.
    if (!FDisableUpdate)
        resize(s.width() + 8, s.height() + 8);
    update();
}

void TEasyHintWindow::ActivateHint(const QRect &rect, const QString &text)
{
    // An unchanged text keeps its parsed chains and is only placed again.
    FDisableUpdate = text == FText;
    if (FDisableUpdate) {
        if (FStrings.isEmpty() && FMode == ehwmHint)
            CalcHintSize(text); // measured once at least, even for an unchanged text
    } else {
        SetText(text);
    }
    FDisableUpdate = false;
    QRect r = rect;
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect primary = screen->geometry();
        const QRect desktop = screen->virtualGeometry();
        // QRect::bottom() is one less than the real edge, hence the + 1. On a screen 1080 high, a
        // hint 40 high that would end at 1100 is moved up to start at 1040.
        if (r.bottom() + 1 > primary.height())
            r.moveTop(primary.height() - r.height());
        if (r.right() + 1 > desktop.width())
            r.moveLeft(primary.width() - r.width());
        // Checked last, so a hint too wide for the screen loses its right end rather than its
        // beginning.
        if (r.left() < desktop.left())
            r.moveLeft(desktop.left());
    }
    setGeometry(r);
    show(); // a tool-tip window stays on top by itself
    repaint();
}

void TEasyHintWindow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), paletteColor(platform::clInfoBk));
    if (FMode == ehwmColor) {
        p.setPen(QPen(paletteColor(12632256), 1));
        p.setBrush(paletteColor(FHintColor));
        // The outline adds one pixel to the rectangle, so a window of 28 shows a swatch of 20,
        // centred within margins of 4.
        p.drawRect(rect().adjusted(4, 4, -5, -5));
    } else {
        QRect area = rect().adjusted(4, 2, 0, 0);
        p.setFont(font());
        for (int i = 0; i < FPainter->Count(); ++i) {
            const TEasyRtfInfo *c = FPainter->Chain(i);
            TEasyRtfPainter::PaintToCanvas(p, area, false, false, false, c);
            // Moves on by the height of this line, since lines may differ in height.
            area.setTop(area.top() + c->Height);
        }
    }
    // Raised outer edge.
    const QRect r = rect();
    p.setPen(paletteColor(platform::sysColor(platform::COLOR_3DLIGHT)));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(paletteColor(platform::sysColor(platform::COLOR_3DDKSHADOW)));
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

void TEasyHintWindow::changeEvent(QEvent *e)
{
    if (e->type() == QEvent::FontChange) {
        FPainter->AssignFont(font(), platform::clInfoText);
        // The chains hold widths measured with the old font, so the text is parsed and sized
        // again.
        SetText(FText);
    }
    QWidget::changeEvent(e);
}

// --- hint -------------------------------------------------------------------

TEasyHint::TEasyHint() : FHintWindow(std::make_unique<TEasyHintWindow>())
{
    FTimer.SetEnabled(false);
    FTimer.SetInterval(50);
    FTimer.SetOnTimer([this] { Tick(); });
    CursorPos = [] { return QCursor::pos(); };
}

TEasyHint::~TEasyHint()
{
    // Stopped before the members are destroyed, because Tick uses the hint window.
    FTimer.SetEnabled(false);
    FTimer.SetOnTimer(nullptr);
}

void TEasyHint::ActivateHint(const QString &text)
{
    ActivateHintAtPos(CursorPos(), text);
    // Set after the call, which resets it to 0. Tick adds it to the vertical position, so a hint
    // shown after the pause appears 20 pixels below the pointer.
    FHintDelta = 20;
}

// Prepares the rectangle and the state and leaves the showing to Tick, which runs at once only in
// immediate mode. An empty text cancels the current hint.
void TEasyHint::ActivateHintAtPos(QPoint point, const QString &text)
{
    if (text.isEmpty()) {
        CancelHint();
        return;
    }
    // The mode must be set before GetSize, which would otherwise return the fixed size of the
    // colour swatch.
    FHintWindow->SetMode(ehwmHint);
    const QSize s = GetSize(text);
    FHintRect = QRect(point, s);
    FTimer.SetEnabled(true);
    FHintState = hstOnShow;
    SetCaption(text);
    FHintDelta = 0;
    if (Immediate)
        Tick();
}

void TEasyHint::ActivateColorHintAtPos(QPoint point, int color)
{
    FHintWindow->SetMode(ehwmColor);
    FHintWindow->SetHintColor(color);
    // The swatch of 20 plus the margin of 8 that text hints get from GetSize.
    FHintRect = QRect(point, QSize(28, 28));
    FCaption.clear();
    FTimer.SetEnabled(true);
    FHintState = hstOnShow;
    FHintDelta = 0;
    if (Immediate)
        Tick();
}

// Hides at once and stops the timer without raising OnVisibleChanged, unlike HideHintWindow.
void TEasyHint::CancelHint()
{
    FHintWindow->hide();
    FTimerDelay = 0;
    FTimer.SetEnabled(false);
}

void TEasyHint::HideHintWindow()
{
    if (FHintWindow->isVisible())
        FHintWindow->hide();
    DoVisibleChanged();
}

QSize TEasyHint::GetSize(const QString &text)
{
    const QSize s = FHintWindow->CalcHintSize(text);
    return {s.width() + 8, s.height() + 8};
}

bool TEasyHint::Visible() const
{
    return FHintWindow->isVisible();
}

void TEasyHint::SetVisible(bool value)
{
    if (value == Visible())
        return;
    if (value)
        ActivateHint(FCaption);
    else
        CancelHint();
}

void TEasyHint::SetCaption(const QString &value)
{
    if (value == FCaption)
        return;
    FCaption = value;
    // A visible window takes the new text at once; a hidden one receives it from Tick when it is
    // shown.
    if (Visible())
        FHintWindow->SetText(value);
}

void TEasyHint::DoVisibleChanged()
{
    if (OnVisibleChanged)
        OnVisibleChanged(this);
}

bool TEasyHint::IsMouseInHint(const QRect &rect, QPoint point) const
{
    if (!UseHintRect)
        return true;
    // Extends the area upwards by one hint height, so the pointer may rest just above the hint: a
    // top of 100 and a height of 20 give 80.
    const int top = 2 * rect.top() - (rect.bottom() + 1);
    return point.x() >= rect.left() && point.x() <= rect.right() && point.y() >= top &&
           point.y() <= rect.bottom();
}

// Runs one step of the hint's life per timer period. FTimerDelay counts the periods spent in the
// current state, so 10 ticks of 50 ms make 500 ms, and it returns to 0 when the window is shown or
// hidden.
void TEasyHint::Tick()
{
    const int elapsed = int(FTimer.Interval()) * FTimerDelay;
    const bool inside = IsMouseInHint(FHintRect, CursorPos());
    switch (FHintState) {
    case hstOnShow:
        if (AutoHide && !inside) {
            FHintState = hstHide;
        } else {
            const bool wasVisible = Visible();
            // A hint that replaces a visible one needs only the short pause.
            const int pause = UseShortPause || wasVisible ? HintShortPause : HintPause;
            if (Immediate || elapsed >= pause) {
                FHintWindow->ActivateHint(FHintRect.translated(0, FHintDelta), FCaption);
                if (!wasVisible)
                    DoVisibleChanged();
                FTimerDelay = 0;
                FHintState = hstShow;
            } else {
                ++FTimerDelay;
            }
        }
        break;
    case hstShow:
        if (AutoHide && (!inside || elapsed > HintHidePause)) {
            // Hides at once but leaves the OnVisibleChanged call to the hstHide step on the next
            // tick.
            FHintWindow->hide();
            FTimerDelay = 0;
            FHintState = hstHide;
        } else {
            ++FTimerDelay;
        }
        break;
    case hstHide:
        HideHintWindow();
        FTimerDelay = 0;
        // The timer keeps running while the pointer rests inside the area and stops once it has
        // left.
        if (!inside)
            FTimer.SetEnabled(false);
        break;
    }
}

} // namespace editor
