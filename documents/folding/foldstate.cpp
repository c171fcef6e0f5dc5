#include "documents/folding/foldstate.h"

#include "documents/editing/edittext.h"
#include "documents/hooks/dochooks.h"
#include "editor/EasyEditor.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace documents {

namespace {

// Holds the edit source's and the line store's announcements until the folds
// are complete, also when building them fails; the views then rebuild their
// rows once.
class TFoldUpdate {
public:
    explicit TFoldUpdate(editor::TCustomEasyEdit &Editor)
        : FSource(*Editor.EditSource()), FLines(FSource.Strings())
    {
        FSource.BeginSourceUpdate(editor::oprOther);
        FLines.BeginUpdate();
    }
    ~TFoldUpdate()
    {
        FLines.EndUpdate();
        FSource.EndSourceUpdate();
        FSource.LinesCollapseChanged();
    }
    TFoldUpdate(const TFoldUpdate &) = delete;
    TFoldUpdate &operator=(const TFoldUpdate &) = delete;
    editor::TEasyStrings &Lines() { return FLines; }

private:
    editor::TCustomEasyEditSource &FSource;
    editor::TEasyStrings &FLines;
};

bool foldingOn(const editor::TCustomEasyEdit &Editor)
{
    return Editor.SourceOptions() & editor::srAllowHiddenLines;
}

// The line store sets the in-fold mark together with the shown state of the
// line (hidden after a hidden or closed line); here the mark is wanted alone.
void markInRegion(editor::TEasyStrings &Lines, int Line)
{
    const bool shown = Lines.GetLineVisible(Line);
    Lines.SetVisible(Line, false);
    if (Lines.GetLineVisible(Line) != shown)
        Lines.SetLineVisible(Line, shown);
}

// Documents longer than this fold with the collapse words parsed so far rather
// than being parsed whole on the first mouse move (the editor's own limit for
// matching special words).
constexpr int kMaxLinesParsedForFolds = 300000;

// A comma-separated list of line numbers, read in order.
class TLineList {
public:
    explicit TLineList(const QString &Text)
    {
        for (const QString &item : Text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            bool ok = false;
            const int v = item.trimmed().toInt(&ok);
            if (ok)
                FItems.push_back(v);
        }
    }
    // True when Line is the next entry; entries before Line are passed over.
    bool Next(int Line)
    {
        while (FPos < FItems.size() && FItems[FPos] < Line)
            ++FPos;
        if (FPos < FItems.size() && FItems[FPos] == Line) {
            ++FPos;
            return true;
        }
        return false;
    }
    bool UsedUp() const { return FPos >= FItems.size(); }

private:
    std::vector<int> FItems;
    size_t FPos = 0;
};

void discardOpenFolds(editor::TCustomEasyEdit &Editor);

void append(QString &List, int Line)
{
    if (!List.isEmpty())
        List += QLatin1Char(',');
    List += QString::number(Line);
}

} // namespace

// ---------------------------------------------------------------------------

void TCollapsedList::AddItem(int Line, editor::TEasyItemStates State)
{
    Add(TCollapsedInfo{State, Line});
}

editor::TEasyItemStates TCollapsedList::StateOf(int Line) const
{
    int i = 0;
    return FindByKey(Line, i) ? Items(i).State : editor::TEasyItemStates(0);
}

// ---------------------------------------------------------------------------

void SetHiddenLineFolding(editor::TCustomEasyEdit &Editor, bool Enable, bool KeepRegions)
{
    editor::TEasySourceOptions o = Editor.SourceOptions();
    if (Enable) {
        Editor.SetSourceOptions(o | editor::srAllowHiddenLines);
        Editor.LineNumbers().SetLeftIndent(ScaleForDPI(16) - 6);
        Editor.UnCollapseCode();
        if (!KeepRegions)
            RebuildWordFolds(Editor);
    } else {
        Editor.SetSourceOptions(o & ~editor::srAllowHiddenLines);
        Editor.LineNumbers().SetLeftIndent(0);
    }
}

void UpdateSelectionFold(editor::TCustomEasyEdit &Editor, bool DiscardOpenFirst)
{
    if (!foldingOn(Editor))
        return;
    if (DiscardOpenFirst)
        RemoveOpenFolds(Editor);
    QPoint from, to;
    if (edit::SelectionSpan(Editor, from, to) && to.y() > from.y())
        AddSelectionFold(Editor);
}

void AddSelectionFold(editor::TCustomEasyEdit &Editor)
{
    QPoint from, to;
    if (!foldingOn(Editor) || !edit::SelectionSpan(Editor, from, to))
        return;
    editor::TEasyStrings &probe = *Editor.Lines();
    const int top = from.y();
    const int last = std::min(to.y(), probe.Count() - 1);
    if (top < 0 || top >= probe.Count() || probe.GetExpanded(top) || probe.GetCollapsed(top))
        return;
    TFoldUpdate update(Editor);
    editor::TEasyStrings &l = update.Lines();
    for (int y = top + 1; y <= last; ++y) {
        l.SetHiddenLevel(y, l.GetHiddenLevel(y) + 1);
        markInRegion(l, y);
    }
    if (last > top)
        l.SetExpanded(top, true);
}

void RemoveOpenFolds(editor::TCustomEasyEdit &Editor)
{
    if (!foldingOn(Editor))
        return;
    // Every key release asks for this: once a walk left nothing open, the next walk is
    // needed only when a fold or shown state was set since, or lines came or went.
    static constexpr char settledStamp[] = "corvaneOpenFoldsSettledStamp";
    static constexpr char settledCount[] = "corvaneOpenFoldsSettledCount";
    const editor::TEasyStrings &probe = *Editor.Lines();
    if (Editor.property(settledStamp).toULongLong() == probe.FoldStamp() &&
        Editor.property(settledCount).toInt() == probe.Count())
        return;
    discardOpenFolds(Editor);
    Editor.setProperty(settledStamp, QVariant::fromValue(Editor.Lines()->FoldStamp()));
    Editor.setProperty(settledCount, Editor.Lines()->Count());
}

namespace {

void discardOpenFolds(editor::TCustomEasyEdit &Editor)
{
    TFoldUpdate update(Editor);
    editor::TEasyStrings &l = update.Lines();
    bool insideClosed = false;
    for (int y = 0, n = l.Count(); y < n; ++y) {
        const bool shown = l.GetLineVisible(y);
        if (!l.GetVisible(y) && shown) {
            l.SetHiddenLevel(y, 0);
            l.SetVisible(y, true);
        }
        if (shown)
            insideClosed = false;
        if (!insideClosed && l.GetHiddenLevel(y) > 0) {
            l.SetHiddenLevel(y, 0);
            l.SetVisible(y, true);
            l.SetLineVisible(y, true);
        }
        if (l.GetCollapsed(y))
            insideClosed = true;
    }
    for (int y = 0, n = l.Count(); y < n; ++y)
        if (l.GetHiddenLevel(y) == 0 && l.GetExpanded(y))
            l.SetExpanded(y, false);
}

} // namespace

void ExtendSelectionOverFold(editor::TCustomEasyEdit &Editor, int Line)
{
    QPoint from, to;
    if (!foldingOn(Editor) || !edit::SelectionSpan(Editor, from, to) || from.y() != Line ||
        to.y() != Line)
        return;
    const editor::TEasyStrings &l = *Editor.Lines();
    if (!l.GetCollapsed(Line))
        return;
    int next = Line + 1;
    while (next < l.Count() && !l.GetLineVisible(next))
        ++next;
    if (next >= l.Count()) {
        // The fold runs to the end of the text: its last line's end closes it.
        const int last = l.Count() - 1;
        Editor.SetSelection(
            editor::TRect{0, Line, Editor.GetRelativeChar(last, l.LineLength(last)), last},
            editor::TEasySelType::slStream);
        return;
    }
    Editor.SetSelection(editor::TRect{0, Line, 0, next}, editor::TEasySelType::slStream);
}

// ---------------------------------------------------------------------------
// Word folds

namespace {

// One walk over the collapse words: regions open at opening words and close
// at closing words; a close waits until the next word (or the end), so that a
// closing word followed on its line by an opening one closes first.
class TWordFoldBuilder {
public:
    TWordFoldBuilder(editor::TEasyStrings &Lines, const TCollapsedList &Kept)
        : FLines(Lines), FKept(Kept)
    {
    }

    void Open(int Line)
    {
        ApplyPending();
        ++FLevel;
        int state = 1;
        if (const editor::TEasyItemStates kept = FKept.StateOf(Line)) {
            if (kept & editor::istExpanded) {
                FLines.SetExpanded(Line, true);
            } else if (kept & editor::istCollapsed) {
                FLines.SetCollapsed(Line, true);
                state = 2;
            }
            FFlagged.push_back(Line);
        }
        FHeaders.push_back(Line);
        FStates.push_back(state);
    }

    void Close(int Line)
    {
        ApplyPending();
        FPending = Line;
    }

    // Closes the last pending region; headers that ended up heading no line
    // lose their fold mark (a fold that hides nothing has no button).
    void Finish()
    {
        ApplyPending();
        std::sort(FSpanning.begin(), FSpanning.end());
        for (int line : FFlagged)
            if (!std::binary_search(FSpanning.begin(), FSpanning.end(), line))
                FLines.SetExpanded(line, false);
    }

private:
    void ApplyPending()
    {
        if (FPending < 0)
            return;
        const int c = FPending;
        FPending = -1;
        if (FHeaders.empty())
            return;
        const int h = FHeaders.back();
        const bool shown = std::find(FStates.begin(), FStates.end(), 2) == FStates.end();
        const int last = std::min(c, FLines.Count() - 1);
        if (h < last) {
            if (!FLines.GetCollapsed(h)) {
                FLines.SetExpanded(h, true);
                FFlagged.push_back(h);
            }
            FSpanning.push_back(h);
        }
        // Inner regions were closed first: their lines keep their deeper level.
        for (int y = h + 1; y <= last; ++y) {
            if (FLines.GetHiddenLevel(y) != 0)
                continue;
            FLines.SetVisible(y, false);
            FLines.SetHiddenLevel(y, FLevel);
            FLines.SetLineVisible(y, shown);
        }
        FHeaders.pop_back();
        FStates.pop_back();
        FLevel = std::max(0, FLevel - 1);
    }

    editor::TEasyStrings &FLines;
    const TCollapsedList &FKept;
    std::vector<int> FHeaders;
    std::vector<int> FStates; // 1 open, 2 closed
    std::vector<int> FFlagged;
    std::vector<int> FSpanning;
    int FLevel = 1; // the lines of an outermost region get level 2
    int FPending = -1;
};

} // namespace

void RebuildWordFolds(editor::TCustomEasyEdit &Editor)
{
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    editor::TEasySpecialWordsList *words = source.SpecialCollapseWords();
    if (!words)
        return;
    editor::TEasyStrings &probe = source.Strings();
    const int count = probe.Count();
    // The words are collected while lines are parsed; folds need all of them.
    if (source.Parser() && count <= kMaxLinesParsedForFolds)
        source.ParseTo(count - 1);
    {
        const int from = words->FindFirstGreater(QPoint(0, count), false);
        if (from < words->Count())
            words->DeleteRange(from, words->Count() - from);
    }

    {
        TFoldUpdate update(Editor);
        editor::TEasyStrings &l = update.Lines();
        TCollapsedList kept;
        for (int y = 0; y < count; ++y) {
            const editor::TEasyItemStates st = l.GetItemState(y);
            if (st & editor::istCollapsed)
                kept.AddItem(y, editor::istCollapsed);
            else if (st & editor::istExpanded)
                kept.AddItem(y, editor::istExpanded);
            if (st & (editor::istExpanded | editor::istCollapsed))
                l.SetExpanded(y, false);
            if (st & editor::istHidden)
                l.SetVisible(y, true);
            if (l.GetHiddenLevel(y) != 0)
                l.SetHiddenLevel(y, 0);
            if (!l.GetLineVisible(y))
                l.SetLineVisible(y, true);
        }

        TWordFoldBuilder builder(l, kept);
        const int n = words->Count();
        for (int i = 0; i < n;) {
            const int line = words->Items(i).FPoint.y();
            int end = i, balance = 0;
            for (; end < n && words->Items(end).FPoint.y() == line; ++end)
                balance += words->Items(end).FOpen ? 1 : -1;
            if (balance == 0) {
                // A whole block on one line (or "} else {") starts no fold.
                i = end;
                continue;
            }
            for (; i < end; ++i) {
                if (words->Items(i).FOpen)
                    builder.Open(line);
                else
                    builder.Close(line);
            }
        }
        builder.Finish();
    }
    // The caret never stays on a line that a rebuilt closed fold now hides.
    editor::TEasyStrings &l = source.Strings();
    const int caretLine = Editor.CurrentPosition().y();
    if (caretLine < l.Count() && !l.GetLineVisible(caretLine))
        l.ExpandEnclosingFold(caretLine);
}

// ---------------------------------------------------------------------------

TFoldState SaveFoldState(editor::TCustomEasyEdit &Editor)
{
    RemoveOpenFolds(Editor);
    TFoldState s;
    const editor::TEasyStrings &l = *Editor.Lines();
    const int n = l.Count();
    int prevLevel = 0;
    bool prevInRegion = false;
    bool prevShown = true;
    for (int y = 0; y < n; ++y) {
        const int level = l.GetHiddenLevel(y);
        if (level > prevLevel)
            append(s.IncCollapse, y - 1);
        else if (level < prevLevel)
            append(s.DecCollapse, y - 1);
        const bool inRegion = !l.GetVisible(y);
        if (inRegion != prevInRegion)
            append(s.sVisible, y);
        const bool shown = l.GetLineVisible(y);
        if (shown != prevShown)
            append(s.sLineVisible, y);
        if (l.GetExpanded(y))
            append(s.sExpanded, y);
        prevLevel = level;
        prevInRegion = inRegion;
        prevShown = shown;
    }
    if (n > 0 && prevLevel > 0) {
        for (int k = 0; k < prevLevel; ++k)
            append(s.DecCollapse, n - 1);
        append(s.sVisible, n);
        append(s.sLineVisible, n);
    }
    return s;
}

void LoadFoldState(editor::TCustomEasyEdit &Editor, const TFoldState &State)
{
    if (!foldingOn(Editor))
        return;
    TFoldUpdate update(Editor);
    editor::TEasyStrings &l = update.Lines();
    TLineList inc(State.IncCollapse), dec(State.DecCollapse), visible(State.sVisible),
        lineVisible(State.sLineVisible), expanded(State.sExpanded);
    int level = 0;
    bool inRegion = false;
    bool shown = true;
    for (int y = 0, n = l.Count(); y < n; ++y) {
        l.SetHiddenLevel(y, level);
        if (visible.Next(y))
            inRegion = !inRegion;
        else if (visible.UsedUp())
            inRegion = false;
        if (lineVisible.Next(y))
            shown = !shown;
        else if (lineVisible.UsedUp())
            shown = true;
        l.SetVisible(y, !inRegion);
        l.SetLineVisible(y, shown);
        l.SetExpanded(y, false);
        if (inc.Next(y)) {
            if (expanded.Next(y))
                l.SetExpanded(y, true);
            else
                l.SetCollapsed(y, true);
            ++level;
        } else if (expanded.Next(y)) {
            l.SetExpanded(y, true);
        }
        if (dec.Next(y))
            level = std::max(0, level - 1);
    }
}

} // namespace documents
