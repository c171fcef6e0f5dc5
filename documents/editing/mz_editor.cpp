/*
 * Carries out editing commands on the active editor: inserting and wrapping text, snippets, the
 * clipboard, indenting, spell-check words and bookmarks. Commands that fetch the active editor
 * return quietly when there is none, while the word and bookmark helpers mostly take the editor as
 * an argument. Snippet text goes through the prompt hook first and then to InsertTextIndented or
 * WrapSelection. WrapSelection passes texts of several lines on to WrapSelectionIndented when the
 * line has an indent, and both forms end in wrapSpan.
 */
#include "documents/editing/mz_editor.h"

#include "documents/editing/edittext.h"
#include "documents/folding/foldstate.h"
#include "documents/hooks/dochooks.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyKeys.h"
#include "foundation/constants.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace documents {

using edit::kCrLf;

namespace {

// The indent of a point when the line holds only blanks before it: the text
// before the point, or as many blanks as its column when the point lies past
// an empty line's end. Empty when there is text before the point.
QString blankPrefixAt(const editor::TCustomEasyEdit &Editor, QPoint At)
{
    // Column 4 of an empty line gives four spaces, while column 0 gives an empty prefix, which
    // callers take as no indent to add.
    QString prefix = edit::LineTextBefore(Editor, At);
    if (prefix.isEmpty())
        prefix = QString(At.x(), u' ');
    return edit::IsBlankText(prefix) ? prefix : QString();
}

// Inserts Before at From and After at To (To at or after From) as one undo
// step, and selects the Length characters that started at From. The two texts
// go in one at a time, so the original text is found again whatever the
// editor did to the blanks at the ends of the lines it broke.
void wrapSpan(editor::TCustomEasyEdit &Editor, QPoint From, QPoint To, int Length,
              const QString &Before, const QString &After)
{
    QPoint start;
    {
        edit::TEditGroup group(Editor);
        edit::DropSelection(Editor);
        // After goes in first because text added at To leaves From where it was. Inserting Before
        // first would shift To whenever it held a line break or stood on the same line.
        if (!After.isEmpty()) {
            Editor.SetCurrentPosition(To);
            Editor.SetSelText(After);
        }
        Editor.SetCurrentPosition(From);
        if (!Before.isEmpty())
            Editor.SetSelText(Before);
        // The caret now stands just behind Before, which is where the original text begins.
        start = Editor.CurrentPosition();
    }
    // The point becomes an offset only after both inserts, so it counts the characters Before has
    // added.
    const int at = Editor.TextPointToPos(start);
    Editor.SetSelStart(at);
    Editor.SetSelLength(Length);
}

editor::TCustomEasyEdit *activeEditor()
{
    return GetActiveEditor();
}

void runBlockCommand(editor::TCustomEasyEdit &Editor, bool Indent)
{
    const bool spaces = foundation::Options.Settings.TabsToSpaces;
    QPoint from, to;
    // Without a selection the caret line stands in for one. Its end at column 1 keeps the column 0
    // rule below from applying.
    if (!edit::SelectionSpan(Editor, from, to)) {
        const int y = Editor.CurrentPosition().y();
        from = QPoint(0, y);
        to = QPoint(1, y);
    }
    if (Indent && to.x() == 0 && to.y() > from.y())
        to.ry() -= 1;
    const editor::TEasyStrings &lines = *Editor.Lines();
    // The selection is widened to whole lines, and its end is the display column that matches the
    // last line's length.
    const int endColumn = Editor.GetRelativeChar(to.y(), lines.LineLength(to.y()));
    Editor.SetSelection(editor::TRect{0, from.y(), endColumn, to.y()},
                        editor::TEasySelType::slStream);
    if (Editor.SelType() == editor::TEasySelType::slNone) {
        // An empty line selects nothing; the block commands still act on it.
        Editor.SetSelection(editor::TRect{0, from.y(), 0, to.y() + 1},
                            editor::TEasySelType::slStream);
    }
    // With TabsToSpaces on, the indent and unindent commands run; with it off, their tab
    // counterparts do.
    Editor.ProcessBlock(Indent ? (spaces ? editor::kcIndentBlock : editor::kcTabBlock)
                               : (spaces ? editor::kcUnindentBlock : editor::kcUntabBlock));
}

// Runs Work with the underscore as a word delimiter, putting the delimiters
// back afterwards, also when Work fails.
template <typename F> void withUnderscoreDelimiter(editor::TCustomEasyEdit &Editor, F &&Work)
{
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    // A copy taken before the change. If it already holds the underscore, the source's delimiters
    // are neither changed nor restored.
    const editor::TCharSet saved = source.Delimiters();
    const bool add = !saved.Contains(u'_');
    if (add) {
        editor::TCharSet d = saved;
        d.Include(u'_');
        source.SetDelimiters(d);
    }
    // The delimiters belong to the edit source, which several windows can share, so a failure must
    // not leave the underscore among them.
    try {
        Work();
    } catch (...) {
        if (add)
            source.SetDelimiters(saved);
        throw;
    }
    if (add)
        source.SetDelimiters(saved);
}

// Strict order by line, then by column: two equal points are not before each other, which
// FindAdjacentBookmark relies on to pass over a bookmark at its starting point.
bool pointBefore(QPoint A, QPoint B)
{
    return A.y() < B.y() || (A.y() == B.y() && A.x() < B.x());
}

} // namespace

// ---------------------------------------------------------------------------
// Inserting and wrapping

void InsertTextIndented(const QString &Text)
{
    editor::TCustomEasyEdit *e = activeEditor();
    if (!e)
        return;
    QString text = edit::NormalizeBreaks(Text);
    if (text.contains(kCrLf)) {
        // The position and its indent are read before SetSelText changes the line and moves the
        // caret.
        const QPoint at = edit::SelectionStartOrCaret(*e);
        const QString prefix = blankPrefixAt(*e, at);
        // The first line needs no prefix because it goes in at the caret. At column 4 of a blank
        // line, "a\nb" becomes "a", a break, four spaces and "b".
        if (!prefix.isEmpty() && at.x() > 0)
            text.replace(kCrLf, kCrLf + prefix);
    }
    e->SetSelText(text);
    edit::DropSelection(*e);
}

void WrapSelection(const QString &Before, const QString &After)
{
    editor::TCustomEasyEdit *e = activeEditor();
    if (!e)
        return;
    const QString before = edit::NormalizeBreaks(Before);
    const QString after = edit::NormalizeBreaks(After);
    // Texts without a line break need no indent and go straight to wrapSpan.
    if (before.contains(kCrLf) || after.contains(kCrLf)) {
        const QPoint at = edit::SelectionStartOrCaret(*e);
        const QString prefix = blankPrefixAt(*e, at);
        if (!prefix.isEmpty() && at.x() >= 1) {
            // The last argument is false because the insertion point already stands behind the
            // indent, so Before must not begin with it again.
            WrapSelectionIndented(before, after, prefix, false);
            return;
        }
    }
    QPoint from, to;
    if (!edit::SelectionSpan(*e, from, to))
        from = to = e->CurrentPosition();
    // The length is read here, before wrapSpan drops the selection it describes. Without a
    // selection both points are the caret and the two texts meet there.
    wrapSpan(*e, from, to, e->GetSelLength(), before, after);
}

void WrapSelectionIndented(const QString &Before, const QString &After, const QString &Indent,
                           bool AddIndentAndBreak)
{
    editor::TCustomEasyEdit *e = activeEditor();
    if (!e)
        return;
    QString before = edit::NormalizeBreaks(Before);
    QString after = edit::NormalizeBreaks(After);
    QPoint from, to;
    const bool selected = edit::SelectionSpan(*e, from, to);
    if (!selected)
        from = to = e->CurrentPosition();
    // Tested before the replacement below, after which Before would end with Indent and no longer
    // with a break.
    const bool emptyLineCase = before.endsWith(kCrLf) && !selected;
    before.replace(kCrLf, kCrLf + Indent);
    after.replace(kCrLf, kCrLf + Indent);
    // Done after the replacements, so the break added to After is not followed by Indent.
    if (AddIndentAndBreak) {
        before = Indent + before;
        after += kCrLf;
    }
    const int length = e->GetSelLength();
    // The column to return to is the starting one, or the length of Indent when starting from
    // column 0.
    const int target = from.x() > 0 ? from.x() : int(Indent.size());
    wrapSpan(*e, from, to, length, before, after);
    // When Before ends in a break and nothing was selected, the caret belongs on the new line at
    // the indent. Only the column is set here; the line is the one wrapSpan left it on.
    if (emptyLineCase)
        e->SetCurrentPosition(QPoint(target, e->CurrentPosition().y()));
}

QString TrimLinesRight(const QString &Text)
{
    QStringList lines = edit::NormalizeBreaks(Text).split(kCrLf);
    // "a \t\r\nb " becomes "a\r\nb". A line of blanks becomes empty but stays, so the number of
    // lines does not change.
    for (QString &line : lines) {
        qsizetype n = line.size();
        while (n > 0 && (line[n - 1] == u' ' || line[n - 1] == u'\t'))
            --n;
        line.truncate(n);
    }
    return lines.join(kCrLf);
}

// ---------------------------------------------------------------------------
// Snippets and code templates

void LoadCodeTemplates(editor::TCustomEasyEdit *Editor)
{
    std::vector<TSnippet> snippets;
    // Without the hook the list stays empty, and the editors below end up with no templates.
    if (const auto &get = PluginHooks().GetTemplateSnippets)
        snippets = get();
    std::vector<editor::TCustomEasyEdit *> targets;
    if (Editor) {
        targets.push_back(Editor);
    } else {
        TChildFormList &forms = FormManager();
        for (int i = 0, n = forms.GetFormCount(); i < n; ++i)
            if (TChildForm *f = forms.GetChild(i); f && f->TemplatesLoaded)
                targets.push_back(f->Editor);
    }
    for (editor::TCustomEasyEdit *e : targets) {
        editor::TEasyCodeTemplates &templates = e->CodeTemplates();
        // Cleared first, so that loading again replaces the templates instead of adding them
        // twice.
        templates.Clear();
        for (const TSnippet &s : snippets) {
            editor::TEasyCodeTemplate &t = templates.Add();
            t.Name = s.Callword;
            t.Desc = s.Title;
            // The character U+0001 marks where the first part ends and the second begins. It is
            // added even when the second part is empty.
            t.Code = edit::NormalizeBreaks(s.Contents1 + QChar(0x0001) + s.Contents2).split(kCrLf);
        }
        e->TemplatesCustomSort();
    }
}

void InsertSnippetItem(const TSnippet &Snippet)
{
    InsertSnippetText(Snippet.Contents1, Snippet.Contents2);
}

void InsertSnippetText(const QString &Before, const QString &After)
{
    // Checked before the prompts, so that the user is not asked for values that have nowhere to
    // go.
    if (!activeEditor())
        return;
    auto expand = [](const QString &Text, bool &Cancelled) {
        Cancelled = false;
        const auto &hook = PluginHooks().ExpandSnippetPrompts;
        // With no hook set, the text passes through unchanged and nothing counts as cancelled.
        return hook ? hook(Text, Cancelled) : Text;
    };
    bool cancelled = false;
    if (After.isEmpty()) {
        const QString text = expand(Before, cancelled);
        if (!cancelled)
            InsertTextIndented(text);
        return;
    }
    // Both parts are expanded in one call, joined by a null character that shows where to split
    // them again.
    const QString joined = expand(Before + QChar(0) + After, cancelled);
    if (cancelled)
        return;
    // "<b>" and "</b>" are cut at index 3, and the second part starts at 4. If the separator did
    // not survive the expansion, the whole text goes in as Before.
    const qsizetype cut = joined.indexOf(QChar(0));
    if (cut < 0)
        WrapSelection(joined, QString());
    else
        WrapSelection(joined.left(cut), joined.mid(cut + 1));
}

// ---------------------------------------------------------------------------
// Clipboard and block commands

void PasteIntoEditor()
{
    if (!activeEditor())
        NewDocument(QStringLiteral("*.") + foundation::Options.Settings.DocType.toLower(),
                    QString(), false);
    // Fetched again because NewDocument may have opened an editor. It can still be null, and then
    // nothing is pasted.
    editor::TCustomEasyEdit *e = activeEditor();
    if (!e)
        return;
    // Folds are dealt with before the text changes: with CodeCollapse2 the window is flagged for a
    // refresh, otherwise the open folds are removed at once.
    if (foundation::Options.Settings.CodeCollapse2) {
        if (TChildForm *f = GetActiveChild())
            f->FlagRefreshCollapseNeeded = true;
    } else {
        RemoveOpenFolds(*e);
    }
    e->ProcessBlock(editor::kcPaste);
}

void CopyFromEditor()
{
    editor::TCustomEasyEdit *e = activeEditor();
    if (!e)
        return;
    if (e->SelType() != editor::TEasySelType::slNone) {
        e->ProcessBlock(editor::kcCopy);
        return;
    }
    // The word is written to the clipboard directly, so copying it selects nothing. If
    // ClipboardWriter is not set, nothing is copied.
    const QString word = e->EditSource()->TextAtCursor();
    if (!word.isEmpty() && editor::TCustomEasyEdit::ClipboardWriter)
        editor::TCustomEasyEdit::ClipboardWriter(word);
}

void CutFromEditor()
{
    editor::TCustomEasyEdit *e = activeEditor();
    if (!e)
        return;
    // The cut command works on the selection, so the word at the caret is marked first.
    if (e->SelType() == editor::TEasySelType::slNone)
        e->MarkWord();
    e->ProcessBlock(editor::kcCut);
}

void IndentSelectedLines()
{
    if (editor::TCustomEasyEdit *e = activeEditor())
        runBlockCommand(*e, true);
}

void UnindentSelectedLines()
{
    if (editor::TCustomEasyEdit *e = activeEditor())
        runBlockCommand(*e, false);
}

void ExtendSelectionToLineStart()
{
    editor::TCustomEasyEdit *e = activeEditor();
    QPoint from, to;
    // A selection within one line, or one that already starts at column 0, is left alone.
    if (!e || !edit::SelectionSpan(*e, from, to) || to.y() == from.y() || from.x() <= 0)
        return;
    if (!edit::IsBlankText(edit::LineTextBefore(*e, from)))
        return;
    e->SetSelection(editor::TRect{0, from.y(), to.x(), to.y()}, editor::TEasySelType::slStream);
    e->SetSelPoints(QPoint(0, from.y()), to);
}

// ---------------------------------------------------------------------------
// Words for spell checking

bool GetWordAtPoint(editor::TCustomEasyEdit &Editor, QPoint Point, bool CheckWord, QString &Word)
{
    // Word is overwritten in either case; an empty result is reported as false.
    withUnderscoreDelimiter(Editor,
                            [&] { Word = Editor.EditSource()->GetTextAt(Point, CheckWord); });
    return !Word.isEmpty();
}

void MarkWordAtCaret(editor::TCustomEasyEdit &Editor)
{
    withUnderscoreDelimiter(Editor, [&] { Editor.MarkWord(); });
}

// ---------------------------------------------------------------------------
// Bookmarks

void RefreshBookmarkStyles(editor::TCustomEasyEdit &Editor)
{
    editor::TCustomEasyEditSource &source = *Editor.EditSource();
    // Style 0 is the bookmark style. Lines with another style are not collected, so they are not
    // cleared below.
    std::vector<int> styled;
    for (const editor::TEasyBookMark &b : source.LineStyles().Data())
        if (b.Number == 0)
            styled.push_back(b.Y);
    // With the setting off this stays empty, which clears every line collected above.
    std::vector<int> wanted;
    if (foundation::Options.Settings.HighlightBookmarked)
        for (int n = 0; n <= 9; ++n) {
            QPoint at;
            if (source.FindBookMark(n, at))
                wanted.push_back(at.y());
        }
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    // Nothing to do is the usual case (every edit that moves a bookmark asks).
    if (styled == wanted)
        return;
    {
        editor::TCustomEasyEditSource *s = &source;
        s->BeginSourceUpdate(editor::oprOther);
        try {
            // Clearing comes first, so a line in both lists drops to -1 and gets its style back.
            // The test for -1 spares lines that carry another style.
            for (int line : styled)
                s->SetLineStyle(line, -1);
            for (int line : wanted)
                if (s->GetLineStyle(line) == -1)
                    s->SetLineStyle(line, 0);
        } catch (...) {
            s->EndSourceUpdate();
            throw;
        }
        s->EndSourceUpdate();
    }
    // Other windows may show the same source, so each of them repaints, and then the editor passed
    // in, whether or not it is in the list.
    TChildFormList &forms = FormManager();
    for (int i = 0, n = forms.GetFormCount(); i < n; ++i)
        if (TChildForm *f = forms.GetChild(i); f && &f->EditSource() == &source)
            f->Editor->viewport()->update();
    Editor.viewport()->update();
}

int FindAdjacentBookmark(editor::TCustomEasyEdit &Editor, QPoint Point, bool Backward)
{
    const editor::TCustomEasyEditSource &source = *Editor.EditSource();
    int best = -1;
    QPoint bestAt;
    for (int n = 0; n <= 9; ++n) {
        QPoint at;
        if (!source.FindBookMark(n, at))
            continue;
        const bool qualifies = Backward ? pointBefore(at, Point) : pointBefore(Point, at);
        if (!qualifies)
            continue;
        const bool nearer =
            best < 0 || (Backward ? pointBefore(bestAt, at) : pointBefore(at, bestAt));
        if (nearer) {
            best = n;
            bestAt = at;
        }
    }
    return best;
}

void UpdateBookmarkActions()
{
    editor::TCustomEasyEdit *e = activeEditor();
    const auto &check = ShellHooks().CheckBookmarkAction;
    if (!e || !check)
        return;
    for (int n = 0; n <= 9; ++n) {
        QPoint at;
        // Only the returned flag matters here; the position is filled in because FindBookMark asks
        // for it.
        check(n, e->EditSource()->FindBookMark(n, at));
    }
}

} // namespace documents
