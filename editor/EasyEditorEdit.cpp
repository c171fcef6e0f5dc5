// Typing, Enter with auto-indent, Tab with smart tab, deletions, block indent and the
// automatic correction of the word before a typed delimiter.

#include "editor/EasyEditSourceScopes.h"
#include "editor/EasyEditor.h"

#include <algorithm>
#include <climits>

namespace editor {

namespace {

using MS = TEasyEditSourceMacroState;

// Holds a recording macro in another state for the duration of a command, so that the
// command's inner edits are not recorded twice; the state returns also on failure.
struct MacroHold {
    TCustomEasyEditSource *S;
    // Sampled once at construction. A hold opened while another one is in force finds a state
    // other than recording, stays inactive and so can't switch recording back on too early.
    bool Active;
    MacroHold(TCustomEasyEditSource *s, MS hold)
        : S(s), Active(s->MacroState() == MS::csRecordingMacro)
    {
        if (Active)
            S->SetMacroState(hold);
    }
    ~MacroHold()
    {
        if (Active)
            S->SetMacroState(MS::csRecordingMacro);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Typing

void TCustomEasyEdit::InsertTypedText(const QString &text, QChar &key)
{
    TCustomEasyEditSource *s = EditSource();
    {
        SourceUpdate u(s, oprInsert);
        if (s->MacroState() == MS::csRecordingMacro) {
            MacroHold hold(s, MS::csRecordingMacroWaitingString);
            auto *d = new TEasyUndoData;
            // A null key means the text didn't come from a single key press, so the text itself is
            // recorded.
            d->AString = key.isNull() ? text : QString(key);
            d->Pt = CurrentPosition();
            s->AddMacroRecord(oprKeyPressDoInsertString, d, 0, 0);
        }
        if (NeedDeleteBlock())
            DeleteBlock();
        // Overwriting removes as many characters as are about to go in: two typed characters
        // replace two.
        if (OverwriteMode)
            s->DeleteString(int(text.size()));
        // Read after the deletions above, which can move the caret. AutoCorrectLastWord later
        // looks for a word ending exactly at this position, just before the typed text.
        const QPoint c = CurrentPosition();
        FAutoCorrectPos = c;
        s->InsertString(text, true);
        if (s->NeedTabs()) {
            // A tab is one character but may span several columns, so the text length can't be
            // added to the caret column. The column becomes a character index, the length is added
            // there, and the sum is turned back into a column.
            const int real = s->GetRealChar(c.y(), c.x());
            s->JumpToChar(s->GetRelativeChar(c.y(), real + int(text.size())));
        } else {
            s->Navigate(int(text.size()), 0);
        }
    }
    key = QChar();
}

// ---------------------------------------------------------------------------
// Enter, Escape, Tab, back tab

void TCustomEasyEdit::ProcessKey(std::uint8_t code)
{
    TCustomEasyEditSource *s = EditSource();
    if (s->MacroState() == MS::csRecordingMacro)
        s->AddMacroRecordEx2(oprMacroProcessKey, code, 0);
    switch (code) {
    case kcNewLine: {
        if (s->ReadOnly()) {
            // Enter in read-only text is a plain caret move to the start of the next line.
            Navigate(kcDown);
            Navigate(kcLineStart);
            return;
        }
        SourceUpdate u(s, oprBreak);
        MacroHold hold(s, MS::csRecordingMacroBlockingState);
        if (NeedDeleteBlock())
            DeleteBlock();
        // A line of blanks only, the caret at their end (the empty line of a
        // block just opened): the break trims them away, and the new line
        // keeps the indent the typist stood at.
        int standing = 0;
        QString standingBlanks;
        {
            const QPoint at = CurrentPosition();
            const QString line =
                at.y() < s->Strings().Count() ? s->Strings().GetStr(at.y()) : QString();
            if (!line.isEmpty() && line.trimmed().isEmpty() &&
                s->GetRealChar(at.y(), at.x()) >= line.size()) {
                // Kept both as a column, to compare with the computed indent, and as the raw
                // blanks, to insert again. The two differ with tabs: one tab is a single character
                // but can stand for eight columns.
                standing = s->GetRelativeChar(at.y(), int(line.size()));
                standingBlanks = line;
            }
        }
        {
            OptionScope beyond(s, srBeyondEol);
            // Insert mode splits the line at the caret. Overwrite mode leaves the text whole and
            // just moves down, except on the last line, where a break at the line's end first
            // creates a line to move to.
            if (!OverwriteMode) {
                s->BreakString();
            } else if (CurrentPosition().y() >= s->Strings().Count() - 1) {
                s->JumpToChar(lineColumns(CurrentPosition().y()));
                s->BreakString();
            }
        }
        // Raised just for the indent lookup, which may read many lines going upwards. The old
        // value is put back rather than false, so a setting made by a caller survives.
        const bool oldExpand = s->DoNotExpandLinesAutomatically;
        s->DoNotExpandLinesAutomatically = true;
        // Must run before the caret moves down. The lookup needs the caret's old column, and after
        // JumpTo(0, y) it would see column 0 and return 0.
        const int col = GetIndentColumn(false);
        s->DoNotExpandLinesAutomatically = oldExpand;
        const int y = CurrentPosition().y() + 1;
        s->JumpTo(0, y);
        // Example: the caret stood after 8 blanks and the nearest text above is indented by 4.
        // Then col is 4 and standing is 8, so the 8 blanks are inserted again; with text above at
        // 8, AutoIndent handles it.
        if ((s->Options() & srAutoIndent) && standing > col && !OverwriteMode) {
            // The same blanks, tabs as tabs.
            s->InsertString(standingBlanks);
            s->JumpTo(standing, y);
        } else if (s->Options() & srAutoIndent) {
            s->AutoIndent(!OverwriteMode, col);
        }
        FVertNavigateFlag = false;
        s->EditorActionHook(code);
        break;
    }
    case kcEscape:
        DoneIncrementalSearch();
        s->EditorActionHook(code);
        break;
    case kcTab:
        if (s->ReadOnly())
            return;
        // Block indent needs a selection that spans rows. A selection within one row is handled
        // like typing: it may be deleted, and a tab step goes in.
        if (FOptions.has(TEasyEditorOption::eoEnTabBlock) && FSelType != TEasySelType::slNone &&
            FSelRect.Top != FSelRect.Bottom) {
            EnTabBlock();
        } else {
            SourceUpdate u(s, oprInsert);
            if (NeedDeleteBlock())
                DeleteBlock();
            InsertTabStep();
        }
        break;
    case kcBackTab:
        if (FOptions.has(TEasyEditorOption::eoEnTabBlock) && FSelType != TEasySelType::slNone &&
            FSelRect.Top != FSelRect.Bottom) {
            if (!s->ReadOnly())
                DeTabBlock();
        } else {
            // Moves the caret to the previous tab stop without changing text, hence no read-only
            // check here.
            s->JumpToChar(s->TabStopList().GetPrev(CurrentPosition().x()));
        }
        break;
    default:
        break;
    }
}

void TCustomEasyEdit::InsertStr(std::uint8_t code)
{
    if (code == kcOpenLine)
        EditSource()->BreakString();
}

// Finds a column from the lines above. With smart false (Enter) it is the indent of the nearest
// non-blank line, from the caret's line upwards, that doesn't start right of the caret. With smart
// true (Tab) it is the next text start right of the caret, taken from the nearest line above that
// reaches past it. Hidden lines are skipped when folding is on.
int TCustomEasyEdit::GetIndentColumn(bool smart)
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint c = CurrentPosition();
    const int x = c.x();
    const int def = smart ? s->TabStopList().Get(x) : 0;
    const TEasySourceOptions o = s->Options();
    if (!((!smart && (o & srAutoIndent) && x > 0) || (smart && (o & srSmartTab))))
        return def;
    const bool folding = o & srAllowHiddenLines;
    const int count = s->Strings().Count();
    // Clamped to the last line because the caret may stand below the text. With no lines the loop
    // doesn't run and the default is returned.
    for (int y = std::min(smart ? c.y() - 1 : c.y(), count - 1); y >= 0; --y) {
        if (folding && !s->Strings().GetLineVisible(y))
            continue;
        // Indexes into t are compared directly with the caret column and just spaces count as
        // indent, so this relies on the text having its tabs already expanded.
        QString t = PaintLineText(y);
        int n = int(t.size());
        while (n > 0 && (t[n - 1] == u' ' || t[n - 1] == u'\t'))
            --n;
        if (n == 0)
            continue;
        t.truncate(n);
        int indent = 0;
        while (indent < n && t[indent] == u' ')
            ++indent;
        if (!smart) {
            // With the caret at column 4, a line indented by 8 is passed over and one above it
            // indented by 4 gives 4.
            if (x >= indent)
                return indent;
            continue;
        }
        if (x >= n)
            continue;
        // Left of the line's first character, the step goes to that character; further right it
        // goes on to the next word.
        if (x < indent)
            return indent;
        return wordRightColumn(t, x);
    }
    return def;
}

void TCustomEasyEdit::InsertTabStep()
{
    TCustomEasyEditSource *s = EditSource();
    FVertNavigateFlag = false;
    if (s->Options() & srUseTab) {
        s->InsertString(QStringLiteral("\t"));
        if (FHideCaret)
            Navigate(kcRight);
        else
            s->MoveRightEx(true);
        return;
    }
    // With the caret at 2 and the target column at 8, six spaces go in. No target right of the
    // caret means nothing is inserted.
    const int n = GetIndentColumn(true) - CurrentPosition().x();
    if (n <= 0)
        return;
    s->InsertString(QString(n, u' '));
    s->Navigate(n, 0);
}

// ---------------------------------------------------------------------------
// Deletions

void TCustomEasyEdit::DeleteStr(std::uint8_t code)
{
    TCustomEasyEditSource *s = EditSource();
    // Recorded before the hold below takes effect; once the state is blocking, this test would
    // fail and the command would be lost from the macro.
    if (s->MacroState() == MS::csRecordingMacro)
        s->AddMacroRecordEx2(oprMacroDelete, code, 0);
    MacroHold hold(s, MS::csRecordingMacroBlockingState);
    // Backspace during an incremental search takes back the last character searched for.
    if (code == kcLeft && FInIncrementalSearch && !FIncrSearchString.isEmpty()) {
        // Comes before the read-only check because it changes the search, not the text.
        IncrementalSearchStep(QString(), true); // EasyEditorFind.cpp
        return;
    }
    if (s->ReadOnly())
        return;
    // A selection takes precedence over the command: whichever code came in, just the block goes.
    // Persistent blocks are left alone and the command works at the caret.
    if (FSelType != TEasySelType::slNone && !FOptions.has(TEasyEditorOption::eoPersistentBlocks)) {
        DeleteBlock();
        return;
    }
    SourceUpdate u(s, oprDelete);
    const QPoint c = CurrentPosition();
    const int count = s->Strings().Count();
    switch (code) {
    case kcLeft:
        if (c.x() > 0) {
            // Past the end of the text there is nothing to delete, so Backspace brings the caret
            // back to the line's end: on a line of 5 columns without trailing blanks, from 9 to 5.
            // The row test comes first to keep lineColumns within the existing lines.
            if (c.y() < count && lineColumns(c.y()) >= c.x())
                s->DeleteLeft();
            else
                s->JumpToChar(lineEndColumn(c.y(), false));
        } else if (c.y() > 0 && c.y() < count) {
            // Joins at the last non-blank character of the line above, dropping its
            // trailing blanks unless they are kept.
            const int end = lineEndColumn(c.y() - 1, false);
            s->JumpTo(end, c.y() - 1);
            // INT_MAX stands for the whole rest of the line. Without this, "foo  " joined with
            // "bar" would keep the two blanks in the middle instead of giving "foobar".
            if (end < lineColumns(c.y() - 1))
                s->DeleteString(INT_MAX);
            s->JoinStrings();
        }
        break;
    case kcRight:
        // At or beyond the line's end, Delete removes the line break by pulling up the next line.
        if (c.x() < lineColumns(c.y()))
            s->DeleteString(1);
        else
            s->JoinStrings();
        break;
    case kcWordLeft:
    case kcWordRight:
    case kcLineStart:
        // These deletions reach exactly as far as the caret move with the same code, since that
        // move makes the selection that is then deleted.
        NavigateAndProcess(-1, code, false, kcDeleteSelection);
        break;
    case kcLineEnd:
        NavigateAndProcess(-1, kcLineEndRaw, false, kcDeleteSelection);
        break;
    case kcNextWord:
        if (c.x() < lineColumns(c.y()))
            NavigateAndProcess(-1, kcNextWord, false, kcDeleteSelection);
        else
            s->JoinStrings();
        break;
    case kcDeleteLine:
        NavigateAndProcess(kcSelectLine, -1, false, kcDeleteSelection);
        break;
    case kcDeleteAll:
        NavigateAndProcess(kcSelectAll, -1, false, kcDeleteSelection);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Block indent

void TCustomEasyEdit::EnTabBlock()
{
    processBlockWithIndent(kcIndentBlock);
}

void TCustomEasyEdit::DeTabBlock()
{
    processBlockWithIndent(kcUnindentBlock);
}

void TCustomEasyEdit::processBlockWithIndent(std::uint8_t command)
{
    // The block command reads the indent unit from FIndentStr, for this call only.
    struct Clear {
        // Clearing in a destructor also covers an early exit from ProcessBlock. A leftover string
        // would override FBlockIndent in later calls of IndentBlockLine and UnindentBlockLine.
        QString &S;
        ~Clear() { S.clear(); }
    } clear{FIndentStr};
    // The unit is one tab, or the spaces from the caret to its next smart column: caret at 0 and
    // column at 4 give four. If the distance is zero the string stays empty, and the line
    // functions fall back to FBlockIndent.
    FIndentStr = (EditSource()->Options() & srUseTab)
                     ? QStringLiteral("\t")
                     : QString(std::max(0, GetIndentColumn(true) - CurrentPosition().x()), u' ');
    ProcessBlock(command);
}

void TCustomEasyEdit::EnTabLine()
{
    NavigateAndProcess(kcSelectLine, -1, true, kcTabBlock);
}

void TCustomEasyEdit::DeTabLine()
{
    NavigateAndProcess(kcSelectLine, -1, true, kcUntabBlock);
}

// Empty lines stay empty, so indenting a block doesn't leave trailing blanks on them.
void TCustomEasyEdit::IndentBlockLine(QString &s)
{
    if (s.isEmpty())
        return;
    s.prepend(FIndentStr.isEmpty() ? QString(std::max(0, FBlockIndent), u' ') : FIndentStr);
}

void TCustomEasyEdit::UnindentBlockLine(QString &s)
{
    if (s.isEmpty())
        return;
    // A line indented less than one step loses only what it has; a tab counts as one.
    const int w = FIndentStr.isEmpty() ? FBlockIndent : int(FIndentStr.size());
    // Counts characters, not columns. With a step of 4, a line starting with two spaces loses
    // those two, and a line starting with text loses nothing.
    int k = 0;
    while (k < w && k < s.size() && s[k].unicode() <= 32)
        ++k;
    s.remove(0, k);
}

// ---------------------------------------------------------------------------
// Word correction

bool TCustomEasyEdit::DoWordAutoCorrect(const QString &word, QString &correctWord)
{
    // Without a handler the result is false and correctWord keeps what the caller put in.
    bool has = false;
    if (OnWordAutoCorrect)
        OnWordAutoCorrect(this, word, correctWord, has);
    return has;
}

// Replaces the word that ends right at FAutoCorrectPos, the place where InsertTypedText put the
// last text. The position may be out of date by now, so its row is checked first.
void TCustomEasyEdit::AutoCorrectLastWord()
{
    TCustomEasyEditSource *s = EditSource();
    const QPoint p = FAutoCorrectPos;
    if (p.y() < 0 || p.y() >= s->Strings().Count())
        return;
    // The word finder counts in the caret's columns (tab-expanded on a line with tabs).
    const int real = p.x();
    int b = 0, e = 0;
    {
        // GetWord takes its delimiters from the source, so they are widened with ASCII punctuation
        // for this one call and then restored. Apostrophe, underscore, backtick and tilde are
        // taken out, which keeps "don't" one word.
        const TCharSet saved = s->Delimiters();
        TCharSet d = saved;
        for (auto [a, z] : {std::pair{33, 38}, {40, 47}, {58, 64}, {91, 94}, {123, 125}})
            d.IncludeRange(unsigned(a), unsigned(z));
        d.Exclude(u'\'');
        d.Exclude(u'_');
        d.Exclude(u'`');
        d.Exclude(u'~');
        s->SetDelimiters(d);
        // b and e count from 1, both inclusive. For "teh" with a blank typed at column 3, the
        // search starts at column 2 and gives b = 1, e = 3.
        s->GetWord(QPoint(std::max(0, real - 1), p.y()), b, e, TEasyWordSelType::wsWord);
        s->SetDelimiters(saved);
    }
    // The word must touch the typed text. After a second blank in a row no word ends there, and
    // nothing is corrected.
    if (e <= 0 || e != real)
        return;
    const QString word =
        (s->LineTabs(p.y()) ? QStringView(s->Strings().Get(p.y())) : s->Strings().LineView(p.y()))
            .mid(b - 1, e - b + 1)
            .toString();
    if (word.isEmpty())
        return;
    // A word the spelling check accepts is left as typed; without a spelling handler it goes
    // straight to correction.
    if (s->OnWordSpell && s->DoWordSpell(word))
        return;
    QString correct = word;
    if (!DoWordAutoCorrect(word, correct))
        return;
    const QPoint caret = CurrentPosition();
    SourceUpdate u(s, oprOther);
    s->JumpTo(b - 1, p.y());
    s->DeleteString(int(word.size()));
    s->InsertString(correct, false);
    // On the corrected line the caret shifts by the change in length: "dont" to "don't" moves it
    // from 5 to 6. On another line, as after a line break, it returns to where it was.
    if (caret.y() == p.y())
        s->JumpTo(caret.x() + int(correct.size()) - int(word.size()), caret.y());
    else
        s->JumpTo(caret.x(), caret.y());
}

} // namespace editor
