// The editor's coupling to its pages and rulers and a few small operations the program
// calls directly.

#include "editor/EasyEditor.h"

#include <QPainter>

#include <algorithm>

namespace editor {

void TCustomEasyEdit::AssignText(TCustomEasyEdit *editor, bool selectionOnly)
{
    if (!editor || editor == this)
        return;
    TEasyStrings *from = editor->Lines();
    QStringList lines;
    const int count = from ? from->Count() : 0;
    if (selectionOnly && editor->SelType() != TEasySelType::slNone) {
        TRect r = editor->SelRect();
        if (r.Top > r.Bottom || (r.Top == r.Bottom && r.Left > r.Right))
            SwapRectCorners(r);
        for (int line = std::max(0, r.Top); line <= std::min(r.Bottom, count - 1); ++line) {
            const QString s = from->Get(line);
            if (editor->SelType() == TEasySelType::slBlock) {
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
    const int style = FLineStyles->IndexOfName(styleName);
    if (style >= 0 && EditSource())
        EditSource()->TempHighlightLine(index, style);
}

void TCustomEasyEdit::PaintRowsTo(QPainter &p, const QRect &area, int firstLine)
{
    const int oldLine = FWindowLine;
    FWindowLine = std::max(0, firstLine);
    p.save();
    p.translate(area.topLeft());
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
    if (TEasyPage *first = DefaultPage(); first && first != &value)
        first->Assign(value);
}

TEasyPage *TCustomEasyEdit::CurrentPage()
{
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

void TCustomEasyEdit::UpdateRulers()
{
    using Opt = TEasyRuler::TEasyRulerOption;
    TEasyPage *page = CurrentPage();
    if (!page)
        return;
    const bool layout = PageLayoutShown();
    const bool normal = FPageType == TEasyPageType::ptNormal;
    const QRect r = layout ? page->PageRect() : page->PaintRect(false);
    if (FHorzRuler && FHorzRuler->isVisible()) {
        TEasyRuler &h = *FHorzRuler;
        h.SetPageStart(r.left());
        h.SetPageEnd(normal ? viewport()->width() : r.right() + 1);
        auto o = h.Options();
        if (HasVariableMetrics())
            o += Opt::roShowSliders;
        else
            o -= Opt::roShowSliders;
        if (layout) {
            o -= Opt::roFixedIndents;
            h.SetOptions(o);
            h.SetLeftPageIndent(PagesTextLeft() + page->LeftIndent());
            h.SetRightPageIndent(page->RightIndent());
        } else {
            o += Opt::roFixedIndents;
            h.SetOptions(o);
            h.SetLeftPageIndent(0);
            h.SetRightPageIndent(0);
        }
    }
    if (FVertRuler && FVertRuler->isVisible()) {
        TEasyRuler &v = *FVertRuler;
        if (!normal) {
            v.SetPageStart(r.top() - v.y());
            v.SetPageEnd(r.bottom() + 1 - v.y());
        } else {
            v.SetPageStart(0);
            v.SetPageEnd(viewport()->height());
        }
        auto o = v.Options();
        if (layout) {
            o -= Opt::roFixedIndents;
            v.SetOptions(o);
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
        for (TEasyPage *p : pages)
            p->EndUpdate();
        throw;
    }
    for (TEasyPage *p : pages)
        p->EndUpdate();
    Pages().PageChanged(0);
    viewport()->update();
}

QString TCustomEasyEdit::GetMissingWordForInvalide(int wType) const
{
    if ((wType != 1 && wType != 2) || FSpecialWordsInvalid.empty())
        return QString();
    const QPoint caret = CurrentPosition();
    auto atOrAfterCaret = [&](const TEasySpecialWordItem &w) {
        return w.FPoint.y() > caret.y() ||
               (w.FPoint.y() == caret.y() && w.FPoint.x() + w.FLength >= caret.x());
    };
    const TEasySpecialWordItem *chosen = nullptr;
    for (int index : FSpecialWordsInvalid) {
        const TEasySpecialWordItem &w = FSpecialWordsDisplayed[size_t(index)];
        if (wType == 1) {
            if (w.FOpen && atOrAfterCaret(w)) {
                chosen = &w;
                break;
            }
        } else if (!w.FOpen) {
            if (atOrAfterCaret(w))
                break;
            chosen = &w;
        }
    }
    return chosen ? EditSource()->GetTextAt(chosen->FPoint, true) : QString();
}

} // namespace editor
