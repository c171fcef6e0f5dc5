// Find, replace and incremental search on the program-wide search settings.

#include "editor/EasyEditSourceScopes.h"
#include "editor/EasyEditor.h"

#include "foundation/prompts.h"

#include <QApplication>
#include <QLocale>

#include <algorithm>

namespace editor {

using foundation::AskQuestionAt;
using foundation::MessageKind;
using foundation::PromptAnswer;
using foundation::PromptButtons;
using foundation::ShowMessage;

namespace {

// Undoes a counter on every way out.
struct Raise {
    // Refers to the caller's counter rather than copying it, so the counter has to outlive this
    // object. Counting instead of setting a flag lets nested holders, such as doFind and
    // showFoundText, overlap without the inner one releasing the outer.
    int &c;
    bool on;
    Raise(int &counter, bool active = true) : c(counter), on(active)
    {
        if (on)
            ++c;
    }
    ~Raise()
    {
        if (on)
            --c;
    }
};

// Shows the wait cursor unless it is already shown (or the call is silent).
struct WaitCursor {
    // True only if this object pushed the override cursor. Qt stacks override cursors, so
    // restoring without having pushed would take away someone else's.
    bool on = false;
    explicit WaitCursor(bool silent)
    {
        if (silent || !qApp)
            return;
        // Inside a quiet replace-all the outer object already shows the wait cursor, and each
        // search in the loop leaves it alone.
        const QCursor *c = QApplication::overrideCursor();
        if (c && c->shape() == Qt::WaitCursor)
            return;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        on = true;
    }
    ~WaitCursor()
    {
        if (on)
            QApplication::restoreOverrideCursor();
    }
};

QString notFoundText(const QString &s)
{
    return QStringLiteral("Search string '%1' not found").arg(s);
}

// The whole-word tests come first, the first-letter test last. With the replacement "bar", the
// match "FOO" gives "BAR" and "Foo" gives "Bar", while "fOO" leaves it as typed.
QString preserveCase(const QString &match, QString r)
{
    const QLocale loc;
    if (match == loc.toUpper(match))
        return loc.toUpper(r);
    if (match == loc.toLower(match))
        return loc.toLower(r);
    if (!match.isEmpty() && !r.isEmpty()) {
        const QString first = match.left(1);
        if (first == loc.toUpper(first))
            r.replace(0, 1, loc.toUpper(r.left(1)));
    }
    return r;
}

} // namespace

// ---------------------------------------------------------------------------
// Points relative to the selection

QPoint TCustomEasyEdit::PointToSelPoint(QPoint p) const
{
    if (FSelType == TEasySelType::slNone)
        return p;
    const int y = p.y() - FSelRect.Top;
    int x = p.x();
    if (FSelType == TEasySelType::slBlock || y == 0)
        x -= FSelRect.Left;
    return QPoint(x, y);
}

// Inverse of PointToSelPoint. Here y is already relative, so the first selected line is the one
// with y equal to 0.
QPoint TCustomEasyEdit::SelPointToPoint(QPoint p) const
{
    if (FSelType == TEasySelType::slNone)
        return p;
    int x = p.x();
    if (FSelType == TEasySelType::slBlock || p.y() == 0)
        x += FSelRect.Left;
    return QPoint(x, p.y() + FSelRect.Top);
}

// ---------------------------------------------------------------------------
// One search

bool TCustomEasyEdit::doFind(int &len, bool silent, bool wrap)
{
    len = 0;
    TEasySearchSettings &ss = EasySearchSettings();
    TCustomEasyEditSource *s = EditSource();
    const bool hadSelection = FSelType != TEasySelType::slNone;
    Raise search(FSearchUpdateCount);
    // A search in selected text keeps the selection it searches through its caret moves,
    // so that the next search still has it.
    Raise sel(FSelUpdateCount, (FOptions.has(TEasyEditorOption::eoSelectFoundText) &&
                                (!hadSelection || ss.Scope == scGlobal)) ||
                                   ss.Scope == scSelectedText);
    // Leaves before an update is opened or the caret moves. The message is tied to the first
    // search, so repeating the search does not bring it up again.
    if (ss.Scope == scSelectedText && FSelStrings->Count() == 0) {
        if (!silent && ss.FirstSearch)
            ShowMessage(QStringLiteral("Tried to search selected text but no text is selected"));
        return false;
    }
    bool found = false;
    {
        SourceUpdate update(s, oprOther);
        // A regular expression is exempt because delimiters can be part of its syntax. The switch
        // is cleared in the shared settings, so it stays off after this search.
        if (ss.WholeWordsOnly && !ss.RegularExpr) {
            // A search text holding delimiters can never be a whole word: search it as a
            // plain substring (the text itself is kept as the user typed it).
            const TCharSet &d = s->Delimiters();
            if (std::any_of(ss.TextToFind.begin(), ss.TextToFind.end(),
                            [&](QChar c) { return d.Contains(c.unicode()); }))
                ss.WholeWordsOnly = false;
        }
        const bool forward = ss.Direction == srForward;
        QPoint pt;
        TEasyStrings selLines;
        const TEasyStrings *lines = Lines();
        if (ss.Scope == scSelectedText) {
            const QPoint caret = CurrentPosition();
            // A caret outside the selection has no meaningful place in the extracted lines, so a
            // first search from the cursor starts at the selection's beginning.
            if (ss.FirstSearch && ss.Origin == sgFromCursor && !InsideBlock(caret.x(), caret.y()))
                s->JumpTo(FSelRect.Left, FSelRect.Top);
            // The flag is up only while the selected lines are copied. The search then runs on
            // that local copy, and the start point must be converted to match it.
            FSelStrings->FDisplayFlag = true;
            FSelStrings->AssignTo(selLines);
            FSelStrings->FDisplayFlag = false;
            lines = &selLines;
            pt = PointToSelPoint(CurrentPosition());
        } else {
            pt = CurrentPosition();
        }
        // Search gets a column one higher than the caret's when going forward, and showFoundText
        // takes one off the column that comes back. A caret at column 4 is passed as 5; a match
        // returned at 9 is shown at 8.
        if (forward)
            pt.rx() += 1;
        try {
            // The cursor object lives inside the try block, so it is already destroyed when the
            // handler shows its message.
            WaitCursor cursor(silent);
            found = ss.Search(*lines, pt, len, s->Delimiters());
        } catch (const std::exception &e) {
            found = false;
            if (!silent)
                ShowMessage(QString::fromStdString(e.what()));
        }
        if (found) {
            showFoundText(ss.Scope, ss.Direction, forward, len, pt);
        } else if (wrap) {
            // The retry passes wrap as false, so it recurses once at most. The outer call skips
            // its own not-found branch, which leaves that message to the inner call.
            s->JumpTo(0, 0);
            found = doFind(len, silent, false);
        } else if (!silent && ss.ShowNotFound) {
            ShowMessage(notFoundText(ss.TextToFind));
        }
    }
    return found;
}

void TCustomEasyEdit::showFoundText(TEasySearchScope scope, TEasySearchDirection dir,
                                    bool caretAtEnd, int len, QPoint pt)
{
    Raise search(FSearchUpdateCount);
    const bool hadSelection = FSelType != TEasySelType::slNone;
    if (scope == scSelectedText)
        pt = SelPointToPoint(pt);
    if (pt.x() > 0)
        pt.rx() -= 1;
    const int x = pt.x(), y = pt.y();
    if (FOptions.has(TEasyEditorOption::eoEnableSearchHighlight))
        SetSearchRect(TRect{x, y, x + len, y});
    (void)dir; // the caret move below scrolls the match into view either way
    // A search in selected text never replaces the selection it searches.
    if (FOptions.has(TEasyEditorOption::eoSelectFoundText) && (!hadSelection || scope == scGlobal))
        SetSelection(TRect{x, y, x + len, y}, TEasySelType::slStream);
    // A caret at the end lets the next forward search go on behind the match. At the start it
    // serves a backward search, and also incremental typing, where a longer text may match at the
    // same place.
    EditSource()->JumpTo(caretAtEnd ? x + len : x, y);
}

// ---------------------------------------------------------------------------
// Commands

bool TCustomEasyEdit::FindEx(bool silent)
{
    TEasySearchSettings &ss = EasySearchSettings();
    ss.FirstSearch = true;
    ss.InReplace = false;
    int len = 0;
    return doFind(len, silent, false);
}

bool TCustomEasyEdit::ReplaceEx(int &count)
{
    TEasySearchSettings &ss = EasySearchSettings();
    ss.FirstSearch = true;
    ss.InReplace = true;
    return replaceRun(count, false);
}

bool TCustomEasyEdit::Replace()
{
    int count = 0;
    return ReplaceEx(count);
}

// The question about a match stands left-aligned with the match, on the line below it, so
// that the match stays in sight.
QPoint TCustomEasyEdit::promptPlace(QPoint caret, int len, bool forward) const
{
    // The match length counts characters of the string, so the sums are done on string indexes and
    // turned back into columns for the pixel positions. Going forward the caret is behind the
    // match: index 12 with length 5 gives a start of 7.
    const int at = GetRealChar(caret.y(), caret.x());
    const int start = forward ? std::max(0, at - len) : at;
    const QPoint left = TextToPixelPoint(QPoint(GetRelativeChar(caret.y(), start), caret.y()));
    const QPoint end = TextToPixelPoint(QPoint(GetRelativeChar(caret.y(), start + len), caret.y()));
    return viewport()->mapToGlobal(QPoint(left.x(), end.y() + rowHeight()));
}

// Finds one match and replaces it if allowed. True means the run may go on, which includes a match
// the user declined; false means nothing was found, the user cancelled, or an empty match ended
// the run.
bool TCustomEasyEdit::replaceStep(int &count, bool wrap, QPoint &lastEmpty)
{
    TEasySearchSettings &ss = EasySearchSettings();
    TCustomEasyEditSource *s = EditSource();
    int len = 0;
    if (!doFind(len, false, wrap))
        return false;
    const bool forward = ss.Direction == srForward;
    QPoint caret = CurrentPosition();
    if (len == 0) {
        // A pattern that matches the empty string would find the same place again
        // after every replacement: each empty match is taken once, and one past the
        // end of its line ends the run.
        const QPoint at(GetRealChar(caret.y(), caret.x()), caret.y());
        if (at == lastEmpty || at.x() > s->Strings().LineLength(at.y()))
            return false;
        lastEmpty = at;
    }
    PromptAnswer answer = PromptAnswer::Yes;
    if (ss.PromptOnReplace)
        answer =
            AskQuestionAt(promptPlace(caret, len, forward),
                          QStringLiteral("Replace this occurence of '%1'?").arg(ss.TextToFind),
                          PromptButtons::YesNoCancelAll, MessageKind::Question, PromptAnswer::Yes);
    if (answer == PromptAnswer::Cancel)
        return false;
    // The caret already stands where the search left it, so the next step continues from this
    // match without counting it.
    if (answer == PromptAnswer::No)
        return true;
    // The changed settings tell replaceRun to carry on without asking. The update opened here
    // outlives this call; FExtraReplaceUpdates records it so that replaceRun can close it.
    if (answer == PromptAnswer::All) {
        ss.PromptOnReplace = false;
        ss.ReplaceAll = true;
        s->BeginSourceUpdate(oprOther);
        ++FExtraReplaceUpdates;
    }
    SourceUpdate update(s, oprOther);
    caret = CurrentPosition();
    const QString line = s->Strings().GetStr(caret.y());
    const int ci = GetRealChar(caret.y(), caret.x());
    // Must be read before the deletion below. The caret is at the match's end going forward and at
    // its start going backward.
    const QString match = forward ? line.mid(std::max(0, ci - len), len) : line.mid(ci, len);
    QString r = ss.ReplaceWith;
    if (ss.PreserveCase)
        r = preserveCase(match, r);
    // Goes back to the start, replaces, and puts the caret behind the new text so that it is not
    // searched again. With the caret at index 12, a match of 5 and a replacement of 2 characters,
    // the start is 7 and the caret ends at 9.
    if (forward) {
        const int start = GetRelativeChar(caret.y(), std::max(0, ci - len));
        s->JumpTo(start, caret.y());
        s->DeleteString(len);
        if (!ss.ReplaceWith.isEmpty()) {
            s->InsertString(r);
            s->JumpTo(GetRelativeChar(caret.y(), std::max(0, ci - len) + int(r.size())), caret.y());
        }
        // The insertion moved the caret away from the recorded place. Recording the new one makes
        // another empty match found right there end the run.
        if (len == 0)
            lastEmpty = QPoint(std::max(0, ci - len) + int(r.size()), caret.y());
    } else {
        // The caret is already at the match's start, so no jump is needed before deleting.
        s->DeleteString(len);
        if (!r.isEmpty())
            s->InsertString(r);
    }
    ++count;
    SetSearchRect(TRect{});
    return true;
}

bool TCustomEasyEdit::replaceRun(int &count, bool wrap)
{
    // Set before the read-only test, so the caller gets a defined count even when nothing may be
    // changed.
    count = 0;
    if (ReadOnly())
        return false;
    TEasySearchSettings &ss = EasySearchSettings();
    TCustomEasyEditSource *s = EditSource();
    Raise sel(FSelUpdateCount);
    // The message is switched off after the first step, so a run reports only when its very first
    // search finds nothing. Both ways out restore the saved value, because the settings are
    // shared.
    const bool showNotFound = ss.ShowNotFound;
    FExtraReplaceUpdates = 0;
    QPoint lastEmpty(-1, -1);
    bool result = false;
    auto replaceAll = [&] {
        // Sampled once, because answering All in the middle of the loop clears PromptOnReplace.
        // Testing the setting again at the end would close an update that was never opened here.
        const bool quiet = !ss.PromptOnReplace;
        if (quiet)
            s->BeginSourceUpdate(oprOther);
        try {
            WaitCursor cursor(!quiet);
            do {
                result = replaceStep(count, wrap, lastEmpty);
                ss.ShowNotFound = false;
            } while (result);
        } catch (...) {
            if (quiet)
                s->EndSourceUpdate();
            throw;
        }
        if (quiet) {
            s->EndSourceUpdate();
            SetSearchRect(TRect{});
        }
    };
    try {
        if (ss.ReplaceAll) {
            replaceAll();
        } else {
            result = replaceStep(count, wrap, lastEmpty);
            ss.ShowNotFound = false;
            // ReplaceAll was off on entry to this branch, so finding it on means the user answered
            // All to the single prompt.
            if (result && ss.ReplaceAll)
                replaceAll();
        }
    } catch (...) {
        // Closes the updates that replaceStep left open, one for each counted; otherwise the
        // source would stay in its update state after an exception.
        for (; FExtraReplaceUpdates > 0; --FExtraReplaceUpdates)
            s->EndSourceUpdate();
        ss.ShowNotFound = showNotFound;
        throw;
    }
    for (; FExtraReplaceUpdates > 0; --FExtraReplaceUpdates)
        s->EndSourceUpdate();
    ss.ShowNotFound = showNotFound;
    // A run that replaced something succeeded even though its last search found nothing.
    return result || count > 0;
}

void TCustomEasyEdit::FindNextEx(int code, bool aRepeat)
{
    TEasySearchSettings &ss = EasySearchSettings();
    // Without selected text a repeat falls back to the whole text instead of failing on an empty
    // selection.
    if (FSelStrings->Count() == 0)
        ss.Scope = scGlobal;
    if (ss.FirstSearch)
        return;
    // Once a replace has begun, later repeats go on replacing whatever code they pass. In both
    // kinds of repeat aRepeat serves as the wrap argument.
    ss.InReplace = ss.InReplace || code == 27;
    if (ss.InReplace) {
        int count = 0;
        replaceRun(count, aRepeat);
    } else if (FInIncrementalSearch) {
        TCustomEasyEditSource *s = EditSource();
        const TRect oldRect = FSearchRect;
        const QPoint oldCaret = CurrentPosition();
        Raise search(FSearchUpdateCount);
        // Keeps CheckIncrementalSearch from ending the search because of the caret moves made
        // here. The guard is declared before the update, so the flag is still up when the update
        // is destroyed.
        FIncrSearchFlag = true;
        struct Flag {
            bool &f;
            ~Flag() { f = false; }
        } flag{FIncrSearchFlag};
        SourceUpdate update(s, oprNavigate);
        // A forward step leaves the caret at the match's start, where the same text would be found
        // again. With "for" at column 10 the search resumes from 13.
        if (!FIncrSearchString.isEmpty() && !IsNullRect(FSearchRect))
            s->JumpTo(oldCaret.x() + int(FIncrSearchString.size()), oldCaret.y());
        // An empty addition searches for the current string unchanged. On failure the caret and
        // the highlight go back to the match shown before.
        if (!IncrementalSearchStep(QString(), false)) {
            s->JumpTo(oldCaret.x(), oldCaret.y());
            SetSearchRect(oldRect);
            if (ss.ShowNotFound)
                ShowMessage(notFoundText(FIncrSearchString), MessageKind::Error);
        }
    } else {
        int len = 0;
        doFind(len, false, aRepeat);
    }
}

// Counts by running silent searches from the caret on, without wrapping, then clears the highlight
// and puts the caret back.
int TCustomEasyEdit::OccurrenceCount()
{
    TCustomEasyEditSource *s = EditSource();
    Raise sel(FSelUpdateCount);
    SourceUpdate update(s, oprNavigate);
    const QPoint caret = CurrentPosition();
    int n = 0, len = 0;
    // A backstop that ends the loop whatever the pattern does: 10 characters in 2 lines give a
    // limit of 14.
    const int limit = GetTextLen() + s->Strings().Count() + 2;
    QPoint last(-1, -1);
    while (n <= limit && doFind(len, true, false)) {
        // An empty match that stays put would count forever.
        if (len == 0 && CurrentPosition() == last)
            break;
        last = CurrentPosition();
        ++n;
    }
    SetSearchRect(TRect{});
    s->JumpTo(caret.x(), caret.y());
    return n;
}

void TCustomEasyEdit::GotoLine()
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint old = CurrentPosition();
    // The setting counts lines from 1 and the source from 0. The position saved before the jump
    // goes into the navigate-back mark.
    s->JumpToLine(EasySearchSettings().GotoLineNumber - 1);
    FMinimapWithText = true;
    const QPoint now = CurrentPosition();
    s->PlaceNavigateBackMark(now.y(), now.x(), old, false);
}

// ---------------------------------------------------------------------------
// Incremental search

void TCustomEasyEdit::FindNext(std::uint8_t code)
{
    FindNextEx(code, false);
}

void TCustomEasyEdit::InitIncrementalSearch(std::uint8_t)
{
    FInIncrementalSearch = true;
    // FindNextEx tests InReplace first, so a leftover replace would otherwise take over the
    // repeats of this search.
    EasySearchSettings().InReplace = false;
    TCustomEasyEditSource *s = EditSource();
    SourceUpdate update(s, oprOther);
    s->AddState(csIncrementalSearchChanged);
}

void TCustomEasyEdit::DoneIncrementalSearch()
{
    if (!FInIncrementalSearch)
        return;
    TCustomEasyEditSource *s = EditSource();
    SourceUpdate update(s, oprOther);
    FInIncrementalSearch = false;
    FIncrSearchString.clear();
    s->AddState(csIncrementalSearchChanged);
    SetSearchRect(TRect{});
}

void TCustomEasyEdit::CheckIncrementalSearch()
{
    // Ends the search unless the incremental search itself raised the flag around its own work.
    if (FInIncrementalSearch && !FIncrSearchFlag)
        DoneIncrementalSearch();
}

// Tries the text with the addition, or with its last character removed, and keeps it only if it is
// found. A typed letter that matches nothing is therefore not added.
bool TCustomEasyEdit::IncrementalSearchStep(const QString &text, bool backspace)
{
    const QString candidate =
        backspace ? FIncrSearchString.left(FIncrSearchString.size() - 1) : FIncrSearchString + text;
    const TEasySearchSettings &global = EasySearchSettings();
    if (!FIncrementalSettings)
        FIncrementalSettings = std::make_unique<TEasySearchSettings>();
    // Separate settings keep the typed text from overwriting the search text of the Find command;
    // only case sensitivity and direction are taken over.
    TEasySearchSettings &ss = *FIncrementalSettings;
    ss.CaseSensitive = global.CaseSensitive;
    ss.Direction = global.Direction;
    ss.TextToFind = candidate;
    ss.WholeWordsOnly = false;
    ss.InReplace = false;
    const bool forward = ss.Direction == srForward;
    QPoint pt = CurrentPosition();
    if (forward)
        pt.rx() += 1;
    int len = 0;
    bool found = false;
    // Deleting the last remaining character leaves nothing to search for and falls through to the
    // backspace branch, which clears the highlight.
    if (!candidate.isEmpty()) {
        try {
            found = ss.Search(*Lines(), pt, len, EditSource()->Delimiters());
        } catch (const std::exception &) {
            found = false;
        }
    }
    if (found) {
        FIncrSearchString = candidate;
        // The earlier value is put back rather than false, since FindNextEx may have raised the
        // flag already and still need it.
        const bool own = FIncrSearchFlag;
        FIncrSearchFlag = true;
        showFoundText(scGlobal, ss.Direction, !forward, len, pt);
        FIncrSearchFlag = own;
        return true;
    }
    if (backspace) {
        FIncrSearchString.clear();
        SetSearchRect(TRect{});
    }
    return false;
}

} // namespace editor
