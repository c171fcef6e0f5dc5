// The editor's coupling to its pages and rulers and a few small operations the program
// calls directly.

#include "editor/EasyEditor.h"

#include <QPainter>

#include <algorithm>
#include <climits>

namespace editor {

// Replaces this editor's text with a copy of another's, gathered line by line into a list before
// SetLines is called once. A null source or the editor itself leaves the text untouched, while a
// source without a Lines() object yields an empty list. With selectionOnly set but nothing
// selected, the whole text is taken.
void TCustomEasyEdit::AssignText(TCustomEasyEdit *editor, bool selectionOnly)
{
    if (!editor || editor == this)
        return;
    TEasyStrings *from = editor->Lines();
    QStringList lines;
    const int count = from ? from->Count() : 0;
    if (selectionOnly && editor->SelType() != TEasySelType::slNone) {
        TRect r = editor->SelRect();
        // A selection made backwards has its corners reversed; the line loop and the first and
        // last line tests below need the start to come first.
        if (r.Top > r.Bottom || (r.Top == r.Bottom && r.Left > r.Right))
            SwapRectCorners(r);
        // Both ends are clamped to existing lines, so a selection reaching past the text adds no
        // extra lines.
        for (int line = std::max(0, r.Top); line <= std::min(r.Bottom, count - 1); ++line) {
            const QString s = from->Get(line);
            if (editor->SelType() == TEasySelType::slBlock) {
                // A block can run down and to the left, so its columns are ordered separately from
                // its rows. Columns 7 and 3 give a = 3, b = 7 and four characters from each line;
                // a shorter line still contributes an entry, perhaps an empty one.
                const int a = std::min(r.Left, r.Right), b = std::max(r.Left, r.Right);
                lines << s.mid(a, b - a);
            } else {
                const int a = line == r.Top ? r.Left : 0;
                const int b = line == r.Bottom ? r.Right : int(s.size());
                lines << s.mid(a, std::max(0, b - a));
            }
        }
    } else {
        for (int line = 0; line < count; ++line)
            lines << from->Get(line);
    }
    SetLines(lines);
}

void TCustomEasyEdit::TempHighlightLineWithStyle(int index, const QString &styleName)
{
    // A negative index means the name is not among the line styles, and the request is then
    // dropped.
    const int style = FLineStyles->IndexOfName(styleName);
    if (style >= 0 && EditSource())
        EditSource()->TempHighlightLine(index, style);
}

void TCustomEasyEdit::PaintRowsTo(QPainter &p, const QRect &area, int firstLine)
{
    // The first line to paint is handed to paintView through FWindowLine, so the editor's own
    // scroll position is borrowed for the call and put back afterwards.
    const int oldLine = FWindowLine;
    FWindowLine = std::max(0, firstLine);
    p.save();
    p.translate(area.topLeft());
    // The clip is set after the translation, so it is given in the shifted coordinates, where the
    // area starts at (0, 0).
    p.setClipRect(QRect(QPoint(0, 0), area.size()));
    paintView(p, QRect(QPoint(0, 0), area.size()));
    p.restore();
    FWindowLine = oldLine;
}

} // namespace editor

namespace editor {

TEasyPage *TCustomEasyEdit::DefaultPage()
{
    return Pages().Count() > 0 ? Pages().Items(0) : nullptr;
}

void TCustomEasyEdit::SetDefaultPage(const TEasyPage &value)
{
    // The first page object stays in place and takes over the other's settings, so pointers to it
    // remain valid. Passing the first page itself does nothing.
    if (TEasyPage *first = DefaultPage(); first && first != &value)
        first->Assign(value);
}

TEasyPage *TCustomEasyEdit::CurrentPage()
{
    // The page at the caret is preferred, then the first page; the result is null only when
    // neither exists, so callers must check it.
    if (TEasyPage *page = Pages().GetPageAt(CurrentPosition(), true))
        return page;
    return DefaultPage();
}

TEasyPage *TCustomEasyEdit::AddPage()
{
    return Pages().Add();
}

void TCustomEasyEdit::SetRulers(TEasyRuler *horizontal, TEasyRuler *vertical)
{
    for (TEasyRuler *r : {horizontal, vertical})
        if (r)
            r->OnChange = [this](TEasyRuler *ruler, TEasyRulerItem *item) {
                RulerIndentChanged(ruler, item);
            };
    FHorzRuler = horizontal;
    FVertRuler = vertical;
    UpdateRulers();
}

TCustomEasyEdit::TEasyPainterClass TCustomEasyEdit::GetPainterClass() const
{
    // The painter class is represented by a factory; whoever calls it owns the painter it returns.
    return [](TCustomEasyEdit *editor) -> std::unique_ptr<TCustomEasyPainter> {
        return std::make_unique<TEasyPainter>(editor);
    };
}

void TCustomEasyEdit::SetColorPrinting(bool value)
{
    if (value == FColorPrinting)
        return;
    FColorPrinting = value;
    invalidateAll();
}

void TCustomEasyEdit::applyRulerSettings()
{
    const TEasyRulerOptions o = FRuler->Options();
    auto make = [this](QPointer<TEasyRuler> &own, QPointer<TEasyRuler> &shown, bool wanted,
                       TEasyRulerOrientation orientation) {
        if (wanted && !own) {
            own = new TEasyRuler(this);
            own->SetOrientation(orientation);
            own->show();
        } else if (!wanted && own) {
            // Only the editor's own ruler is withdrawn from view here; one supplied through
            // SetRulers stays in use when the option is off.
            if (shown == own)
                shown = nullptr;
            // The QPointer becomes null when the ruler is destroyed, so a later call that wants
            // the ruler creates a new one.
            delete own.data();
        }
        if (own)
            shown = own;
    };
    make(FOwnHorzRuler, FHorzRuler, o.has(TEasyRulerOption::roHorzRuler),
         TEasyRulerOrientation::roHorizontal);
    make(FOwnVertRuler, FVertRuler, o.has(TEasyRulerOption::roVertRuler),
         TEasyRulerOrientation::roVertical);
    // The handler is attached on each call because make may just have created a ruler or changed
    // which one is shown.
    for (TEasyRuler *r : {FHorzRuler.data(), FVertRuler.data()})
        if (r)
            r->OnChange = [this](TEasyRuler *ruler, TEasyRulerItem *item) {
                RulerIndentChanged(ruler, item);
            };
    // Characters are counted in the editor's own cells.
    if (FRuler->Units() == TEasyRulerUnits::erCharacters) {
        if (FHorzRuler)
            FHorzRuler->SetPixelsPerMark(std::max(1, charWidth()));
        if (FVertRuler)
            FVertRuler->SetPixelsPerMark(std::max(1, rowHeight()));
    }
    for (TEasyRuler *r : {FHorzRuler.data(), FVertRuler.data()})
        if (r)
            r->SetUnits(FRuler->Units());
    // UpdateRulers also places the rulers, but returns early when none is shown. This call is what
    // takes the viewport margins back to zero after the last ruler is removed.
    placeRulers();
    UpdateRulers();
}

void TCustomEasyEdit::placeRulers()
{
    // The rulers stand outside the viewport, so that every position inside it stays
    // what it is without them.
    const int top = FOwnHorzRuler ? FOwnHorzRuler->height() + FRuler->TopIndent() : 0;
    const int left = FOwnVertRuler ? FOwnVertRuler->width() + FRuler->LeftIndent() : 0;
    const QMargins want(left, top, 0, 0);
    // Changing the margins lays the viewport out again, so equal margins are not set a second
    // time.
    if (viewportMargins() != want)
        setViewportMargins(want);
    const QRect c = contentsRect();
    if (FOwnHorzRuler)
        FOwnHorzRuler->setGeometry(c.left(), c.top(), c.width(), FOwnHorzRuler->height());
    // The vertical ruler starts below the horizontal one and its indent. With a ruler height of 20
    // and a TopIndent of 4, it begins 24 pixels down and is 24 shorter than the contents.
    if (FOwnVertRuler)
        FOwnVertRuler->setGeometry(c.left(), c.top() + top, FOwnVertRuler->width(),
                                   std::max(0, c.height() - top));
}

void TCustomEasyEdit::UpdateRulers()
{
    using Opt = TEasyRuler::TEasyRulerOption;
    if (!FHorzRuler && !FVertRuler)
        return;
    placeRulers();
    TEasyPage *page = CurrentPage();
    if (!page)
        return;
    const bool layout = PageLayoutShown();
    const bool normal = FPageType == TEasyPageType::ptNormal;
    // In page layout the rulers span the whole sheet and shade its margins (gutter and
    // indents), so a dragged margin is measured from the sheet's edge, as the pages take it.
    const QRect r = page->PaintRect(false);
    // Page positions are the viewport's; each ruler counts from its own edge.
    auto along = [this](const TEasyRuler &ruler, QPoint p) {
        // The mapping goes through global coordinates because a ruler need not share a parent or
        // an origin with the viewport.
        return ruler.mapFromGlobal(viewport()->mapToGlobal(p));
    };
    if (FHorzRuler && !FHorzRuler->isHidden()) {
        TEasyRuler &h = *FHorzRuler;
        h.SetPageStart(along(h, QPoint(r.left(), 0)).x());
        // QRect::right() is the last pixel inside, so one is added to get the edge: a sheet at 10
        // with width 100 has right() 109 and ends at 110.
        h.SetPageEnd(normal ? viewport()->width() : along(h, QPoint(r.right() + 1, 0)).x());
        auto o = h.Options();
        if (HasVariableMetrics())
            o += Opt::roShowSliders;
        else
            o -= Opt::roShowSliders;
        if (layout) {
            o -= Opt::roFixedIndents;
            h.SetOptions(o);
            // RulerIndentChanged reverses this sum. With PagesTextLeft() at 40 and a left indent
            // of 30 the ruler shows 70; dragging it to 90 stores 50. The two must change together.
            h.SetLeftPageIndent(PagesTextLeft() + page->LeftIndent());
            h.SetRightPageIndent(page->RightIndent());
        } else {
            o += Opt::roFixedIndents;
            h.SetOptions(o);
            h.SetLeftPageIndent(0);
            h.SetRightPageIndent(0);
        }
    }
    if (FVertRuler && !FVertRuler->isHidden()) {
        TEasyRuler &v = *FVertRuler;
        if (!normal) {
            v.SetPageStart(along(v, QPoint(0, r.top())).y());
            v.SetPageEnd(along(v, QPoint(0, r.bottom() + 1)).y());
        } else {
            v.SetPageStart(0);
            v.SetPageEnd(viewport()->height());
        }
        auto o = v.Options();
        if (layout) {
            o -= Opt::roFixedIndents;
            v.SetOptions(o);
            // On the vertical ruler the left and right indents stand for the page's top and
            // bottom.
            v.SetLeftPageIndent(page->TopIndent());
            v.SetRightPageIndent(page->BottomIndent());
        } else {
            o += Opt::roFixedIndents;
            v.SetOptions(o);
            v.SetLeftPageIndent(0);
            v.SetRightPageIndent(0);
        }
    }
}

// Carries a dragged ruler indent over to the pages. Items that are not indentations are ignored,
// and so is a change while there are no pages, which also guarantees the clamps below a valid
// range.
void TCustomEasyEdit::RulerIndentChanged(TEasyRuler *ruler, TEasyRulerItem *item)
{
    auto *indentation = dynamic_cast<TEasyRulerIndentation *>(item);
    if (!ruler || !indentation || Pages().Count() == 0)
        return;
    // Without a selection the caret's page; with one every page it spans.
    int first, last;
    if (FSelType == TEasySelType::slNone) {
        TEasyPage *page = CurrentPage();
        first = last = page ? page->Index() : 0;
    } else {
        TRect r = FSelRect;
        if (r.Top > r.Bottom || (r.Top == r.Bottom && r.Left > r.Right))
            SwapRectCorners(r);
        first = Pages().GetPageIndexAt(QPoint(r.Left, r.Top), true);
        last = Pages().GetPageIndexAt(QPoint(r.Right, r.Bottom), true);
    }
    first = std::clamp(first, 0, Pages().Count() - 1);
    last = std::clamp(last, 0, Pages().Count() - 1);
    // The pages are collected once, so that the same ones receive BeginUpdate and EndUpdate.
    std::vector<TEasyPage *> pages;
    for (int i = first; i <= last; ++i)
        pages.push_back(Pages().Items(i));
    const bool fromEnd = indentation->Orientation() == TEasyIndentOrientation::ioRight;
    const int indent = indentation->Indent();
    const bool vertical = ruler->Orientation() == TEasyRulerOrientation::roVertical;
    for (TEasyPage *p : pages)
        p->BeginUpdate();
    try {
        for (TEasyPage *p : pages) {
            if (vertical)
                fromEnd ? p->SetBottomIndent(indent) : p->SetTopIndent(indent);
            else if (fromEnd)
                p->SetRightIndent(indent);
            else
                p->SetLeftIndent(PageLayoutShown() ? indent - PagesTextLeft() : indent);
        }
    } catch (...) {
        // The updates are closed before the exception goes on, otherwise the pages would be left
        // inside an open update.
        for (TEasyPage *p : pages)
            p->EndUpdate();
        throw;
    }
    for (TEasyPage *p : pages)
        p->EndUpdate();
    // Every line is wrapped again: in page layout rows wrap at the page's width.
    if (FWordWrap) {
        rewrapKeepingTop(); // EasyEditorWrap.cpp
        Pages().PageChanged(0);
    }
    viewport()->update();
}

// Finds the name for an unmatched special word near the caret. Type 1 looks forward for an opening
// word, type 2 backward for a closing one; other types, or no match, give an empty string. Both
// searches rely on the invalid indices following text order.
QString TCustomEasyEdit::GetMissingWordForInvalide(int wType) const
{
    const std::vector<TEasySpecialWordItem> &displayed = SpecialWordsDisplayed();
    const std::vector<int> invalid = SpecialWordsInvalid();
    if ((wType != 1 && wType != 2) || invalid.empty())
        return QString();
    const QPoint caret = CurrentPosition();
    auto atOrAfterCaret = [&](const TEasySpecialWordItem &w) {
        // A word the caret touches at its end still counts: at column 4 with length 5 it matches a
        // caret at column 9, but not at 10.
        return w.FPoint.y() > caret.y() ||
               (w.FPoint.y() == caret.y() && w.FPoint.x() + w.FLength >= caret.x());
    };
    const TEasySpecialWordItem *chosen = nullptr;
    for (int index : invalid) {
        const TEasySpecialWordItem &w = displayed[size_t(index)];
        if (wType == 1) {
            if (w.FOpen && atOrAfterCaret(w)) {
                chosen = &w;
                break;
            }
        } else if (!w.FOpen) {
            // The first closing word at or after the caret ends the search, leaving chosen at the
            // last one before it.
            if (atOrAfterCaret(w))
                break;
            chosen = &w;
        }
    }
    if (!chosen)
        return QString();
    // The name inside the word: a tag word begins with "<" or "</", which the
    // language's delimiters do not count as part of a name.
    const TCustomEasyEditSource *s = EditSource();
    const QString line = PaintLineText(chosen->FPoint.y());
    QPoint at = chosen->FPoint;
    const int end = std::min(int(line.size()), chosen->FPoint.x() + chosen->FLength);
    // Leading delimiters are skipped, but never past the word's last character. A word at column 4
    // with length 4 has end 8, so the position stops at 7 at the latest.
    while (at.x() < end - 1 && s->IsDelimiter(line, at.x() + 1))
        at.rx()++;
    return s->GetTextAt(at, true);
}

} // namespace editor
