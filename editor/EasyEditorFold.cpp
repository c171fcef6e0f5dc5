// Code folding: folds built from the highlighter's tokens, the fold button, and the
// mapping between document lines and display rows while lines are hidden.

#include "editor/EasyEditor.h"

#include <algorithm>
#include <map>

namespace editor {

// Folds runs of lines by setting marks, hidden levels and visibility in the line store, and
// translates between document lines and display rows. CollapseCode clears the old folds through
// UnCollapseCode, then runs the parser over a copy of the text and pairs start tokens with end
// tokens on a stack. ToggleFold flips a mark that is already there. When the source does not allow
// hidden lines, both translations return their argument unchanged.
bool TCustomEasyEdit::FoldingEnabled() const
{
    return SourceOptions() & srAllowHiddenLines;
}

int TCustomEasyEdit::RealLineToVisibleLine(int line) const
{
    return FoldingEnabled() ? EditSource()->Strings().RealLineToVisibleLine(line) : line;
}

int TCustomEasyEdit::VisibleLineToRealLine(int row) const
{
    return FoldingEnabled() ? EditSource()->Strings().VisibleLineToRealLine(row) : row;
}

// Returns false, with nothing changed, for a line that carries neither mark.
bool TCustomEasyEdit::ToggleFold(int line)
{
    TEasyStrings &l = EditSource()->Strings();
    if (l.GetExpanded(line))
        l.SetCollapsed(line, true);
    else if (l.GetCollapsed(line))
        l.SetExpanded(line, true);
    else
        return false;
    // Views rebuild their wrap lists from this notice; without word wrap the line
    // store's own announcement reaches them.
    if (FWordWrap)
        EditSource()->LinesCollapseChanged();
    return true;
}

void TCustomEasyEdit::UnCollapseCode()
{
    TCustomEasyEditSource *s = EditSource();
    TEasyStrings &l = s->Strings();
    s->BeginSourceUpdate(oprOther);
    l.BeginUpdate();
    // Each property is tested before it is reset, so a line that took no part in folding is not
    // written to.
    for (int y = 0, n = l.Count(); y < n; ++y) {
        if (l.GetItemState(y) & (istExpanded | istCollapsed))
            l.SetExpanded(y, false);
        if (l.GetItemState(y) & istHidden)
            l.SetVisible(y, true);
        if (!l.GetLineVisible(y))
            l.SetLineVisible(y, true);
        if (l.GetHiddenLevel(y) != 0)
            l.SetHiddenLevel(y, 0);
    }
    l.EndUpdate();
    s->EndSourceUpdate();
}

void TCustomEasyEdit::CollapseCode(const QStringList &startTokens, const QStringList &endTokens,
                                   const QStringList &tokenMarks, const std::vector<int> &tokens,
                                   bool caseSensitive, bool updateCaret, bool keepCollapsing,
                                   bool usePrevLine)
{
    TCustomEasyParser *parser = Parser();
    if (!parser)
        return;
    TCustomEasyEditSource *s = EditSource();
    TEasyStrings &l = s->Strings();
    std::vector<int> stack;
    s->BeginSourceUpdate(oprOther);
    const QStringList *oldStrings = parser->Strings();
    // The parser is about to read a local copy of the text, so its former strings must be put back
    // on every way out, exceptions included.
    struct Done {
        TCustomEasyEditSource *s;
        TCustomEasyParser *p;
        const QStringList *old;
        ~Done()
        {
            p->SetStrings(old);
            s->EndSourceUpdate();
        }
    } done{s, parser, oldStrings};

    // The states the user left, by line.
    std::map<int, TEasyItemStates> kept;
    // This has to come before UnCollapseCode, which wipes the states being saved.
    if (keepCollapsing)
        for (int y = 0, n = l.Count(); y < n; ++y) {
            const TEasyItemStates st = l.GetItemState(y);
            if (st & (istExpanded | istCollapsed))
                kept[y] = st & (istExpanded | istCollapsed);
        }
    UnCollapseCode();

    const QStringList lines = l.ToStringList();
    parser->SetStrings(&lines);
    parser->Reset();
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // Text and kind are matched by index, so entry i of either token list goes with tokens[i];
    // texts beyond the end of tokens never match. For a start token the index also picks its
    // hidden mark.
    auto matchIn = [&](const QStringList &texts, const QString &tok, int kind) {
        const int n = std::min<int>(int(texts.size()), int(tokens.size()));
        for (int i = 0; i < n; ++i)
            if (tokens[size_t(i)] == kind && texts[i].compare(tok, cs) == 0)
                return i;
        return -1;
    };
    const int last = l.Count() - 1;
    int depth = 0;
    // Fold marks are set with the store's announcements held back; the hidden lines
    // follow from the marks when it is released.
    l.BeginUpdate();
    try {
        while (!parser->EndOfSource()) {
            const int kind = parser->NextToken();
            const QString tok = parser->TokenString();
            int i = matchIn(startTokens, tok, kind);
            if (i >= 0) {
                ++depth;
                int line = parser->GetLineIndex();
                if (usePrevLine)
                    line = std::max(0, line - 1);
                if (line < 0 || line > last)
                    continue;
                // The first start token on a line decides its mark. A saved state wins; otherwise
                // only an outermost fold (empty stack) starts collapsed and nested ones start
                // expanded.
                if (!(l.GetItemState(line) & (istExpanded | istCollapsed))) {
                    auto k = kept.find(line);
                    bool collapsed;
                    if (k != kept.end())
                        collapsed = !(k->second & istExpanded) && (k->second & istCollapsed);
                    else
                        collapsed = stack.empty();
                    if (collapsed)
                        l.SetCollapsed(line, true);
                    else
                        l.SetExpanded(line, true);
                    l.SetHiddenMark(line, i < tokenMarks.size() ? tokenMarks[i] : QString());
                }
                // Pushed even when the line already had a mark, so that each end token pops its
                // own start.
                stack.push_back(line);
                continue;
            }
            i = matchIn(endTokens, tok, kind);
            if (i < 0)
                continue;
            --depth;
            if (stack.empty())
                continue;
            const int start = stack.back();
            stack.pop_back();
            const int end = std::min(parser->GetLineIndex(), last);
            // The start line stays visible and the end line is hidden: a fold from 3 to 7 hides 4
            // to 7, and one that ends on its own line hides nothing.
            for (int y = start + 1; y <= end; ++y) {
                // Again for lines an inner fold already marked: their line above may only
                // now have become hidden.
                l.SetVisible(y, false);
                // Inner folds close first and keep their deeper level. With one fold inside
                // another, the inner lines get 1 and the outer pass gives 0 to the rest.
                if (l.GetHiddenLevel(y) == 0)
                    l.SetHiddenLevel(y, std::max(depth, 0));
            }
        }
    } catch (...) {
        // Keeps the store's update calls balanced before the exception travels on.
        l.EndUpdate();
        throw;
    }
    l.EndUpdate();
    if (updateCaret) {
        // The caret may now be on a hidden line; its fold is opened so that it can be scrolled
        // into view.
        const int y = CurrentPosition().y();
        if (y < l.Count() && !l.GetLineVisible(y))
            l.ExpandEnclosingFold(y);
        EnsureCaretVisible();
    }
}

} // namespace editor
