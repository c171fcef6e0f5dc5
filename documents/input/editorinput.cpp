/*
 * Gives one document window's editor its typing aids, mouse handling, context menu and drops. An
 * object parented to the window takes the editor's key callbacks and filters the events of both
 * the editor and its viewport. Key down goes through clipboard, Home, Tab, Enter and auto-replace
 * in turn, key press through type-over, closing tags and bracket pairs, and a step that uses up a
 * key clears it so that the editor does not act on it too. Hooks filled in from elsewhere are
 * tested before each call, so that the input works without them. The handlers are to be installed
 * after the window's editor exists and removed before the input object is deleted.
 */
#include "documents/input/editorinput.h"

#include "documents/completion/completion.h"
#include "documents/editing/editprocs.h"
#include "documents/editing/edittext.h"
#include "documents/editing/mz_editor.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/smart/frmSmart.h"
#include "documents/spelling/spelling.h"
#include "documents/typing/typingaids.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPopup.h"
#include "editor/EasyUtils.h"
#include "foundation/constants.h"
#include "platform/KeyCodes.h"
#include "platform/RegularFile.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

#include <optional>
#include <utility>

namespace documents {

// One table for all windows, made on the first call. Its entries may be empty, so the code here
// tests each one before calling it.
TInputHooks &InputHooks()
{
    static TInputHooks hooks;
    return hooks;
}

namespace {

// Drop handlers by MIME format. panelDragEvent looks a drag's formats up here, so a format has one
// handler at a time and a later registration replaces the earlier one.
QHash<QString, TPanelDrop> &panelDrops()
{
    static QHash<QString, TPanelDrop> drops;
    return drops;
}

} // namespace

// An entry with an empty Drop function removes the format instead of storing it. panelDragEvent
// relies on this: it calls the stored function without testing it.
void SetPanelDrop(const QString &Format, TPanelDrop Drop)
{
    if (Drop.Drop)
        panelDrops().insert(Format, std::move(Drop));
    else
        panelDrops().remove(Format);
}

namespace {

using editor::TCustomEasyEdit;
using editor::TShiftState;

const QString kInputCrLf = QStringLiteral("\r\n");

// Tells whether an abbreviation may begin right after C. Letters, digits, the underscore and both
// quotes are not in the set, so a rule "br" fires in "(br" but not in "abr" or "_br".
bool isAutoReplaceDelimiter(QChar C)
{
    const char16_t c = C.unicode();
    return c == u'\r' || c == u'\n' || c == u' ' || c == u'\t' || c == u'!' ||
           (c >= u'#' && c <= u'&') || (c >= u'(' && c <= u'/') || (c >= u':' && c <= u'?') ||
           c == u'@' || (c >= u'[' && c <= u'^') || c == u'{' || c == u'}';
}

// A line number outside the document gives an empty string, so callers need no range check before
// they look at the text.
QString lineAt(const TCustomEasyEdit &E, int Y)
{
    const editor::TEasyStrings &lines = *E.Lines();
    return Y >= 0 && Y < lines.Count() ? lines.GetStr(Y) : QString();
}

// The event filter and key handlers of one window; a child of the window.
class TEditorInput : public QObject {
public:
    // The window becomes the parent and so deletes this object with itself. The editor is bound as
    // a reference, so Form.Editor must be set before the object is made.
    explicit TEditorInput(TChildForm &Form) : QObject(&Form), F(Form), E(*Form.Editor) {}

    void Install();
    // The key handlers point at this object; the event filters go with it.
    void Uninstall()
    {
        E.OnKeyDown = nullptr;
        E.OnKeyPress = nullptr;
        E.OnKeyUp = nullptr;
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The key is passed by reference: a handler that has dealt with it writes 0 here, or a null
    // character in keyPress, and the editor then has nothing left to do.
    void keyDown(std::uint16_t &Key, TShiftState Shift);
    void keyPress(QChar &Key);
    void keyUp(std::uint16_t Key, TShiftState Shift);
    bool macroBusy() const;
    bool smartHome(TShiftState Shift);
    bool tabIndent(TShiftState Shift);
    bool unindentCaretLine();
    bool autoReplace(std::uint16_t &Key);
    void insertReplacement(const TAutoReplaceMatch &M, bool &Multiline, bool &HadCaretMark);
    bool typeOverCloser(QChar Key);
    void afterDoubleClick();
    void showPopup(QPoint ScreenPos);
    bool dragAccepts(const QMimeData *Data) const;
    QStringList droppedFiles(const QMimeData *Data) const;
    bool panelDragEvent(QDropEvent *Event);
    void smart(TSmartButtonType Type)
    {
        if (foundation::Options.Settings.SmartButton)
            fmSmart().ExecuteSmartTag(Type, TSmartButtonPos::sbpLowerRight, 0);
    }

    TChildForm &F;
    TCustomEasyEdit &E;
    // Carries a typed "/" from keyPress to the following keyUp, which sees only key codes and
    // cannot tell the character from them on every keyboard layout.
    bool FSlashTyped = false;
    // Where the caret stood when a panel's drag came over the editor: the
    // drag moves the caret along, a drop leaves a way back to it.
    std::optional<QPoint> FDragOrigin;
};

// The callbacks capture this object, which is why Uninstall has to clear them before it is
// deleted. Mouse and drag events arrive at the viewport and others at the editor itself, so both
// get the filter.
void TEditorInput::Install()
{
    E.OnKeyDown = [this](TCustomEasyEdit *, std::uint16_t &Key, TShiftState Shift) {
        keyDown(Key, Shift);
    };
    E.OnKeyPress = [this](TCustomEasyEdit *, QChar &Key) { keyPress(Key); };
    E.OnKeyUp = [this](TCustomEasyEdit *, std::uint16_t Key, TShiftState Shift) {
        keyUp(Key, Shift);
    };
    E.installEventFilter(this);
    E.viewport()->installEventFilter(this);
    E.viewport()->setAcceptDrops(true);
    InstallWordSpell(F);
}

// True in any macro state other than csNoAction. The typing aids then stand back and the keys
// reach the editor as they are.
bool TEditorInput::macroBusy() const
{
    const auto state = F.EditSource().MacroState();
    return state != editor::TEasyEditSourceMacroState::csNoAction;
}

// ---------------------------------------------------------------------------
// Key down

void TEditorInput::keyDown(std::uint16_t &Key, TShiftState Shift)
{
    // Done before the macro test, since any key may move the caret or change the text, and what
    // was cached about the code at the caret would no longer fit.
    F.ResetCodeDataCache();
    F.StopCountingIdle();
    if (macroBusy())
        return;
    // Only these three modifiers count, and the clipboard test below wants Ctrl alone:
    // Ctrl+Shift+V is not taken as the paste command.
    const TShiftState mods = Shift & (editor::ssShift | editor::ssCtrl | editor::ssAlt);

    // The program's clipboard commands take the place of the editor's own, so
    // that Copy without a selection copies the word at the caret. The key is
    // used up here: the editor must not copy, cut or paste a second time.
    if (mods == editor::ssCtrl && GetActiveEditor() == &E &&
        (Key == 'C' || Key == 'X' || Key == 'V')) {
        // Cutting and pasting change the text the open list was made for, so it is closed first.
        // Copying leaves the text alone and the list open.
        if (Key != 'C' && E.PopupWindowVisible())
            E.HidePopupListBox();
        if (Key == 'C')
            CopyFromEditor();
        else if (Key == 'X')
            CutFromEditor();
        else
            PasteIntoEditor();
        Key = 0;
        return;
    }

    // The hook works on a copy of the modifiers that is written back afterwards, so the steps
    // below go by what the hook left there. The clipboard keys above have already returned and do
    // not reach it.
    if (const auto &fire = InputHooks().FireKeyDown) {
        std::uint16_t shift = Shift;
        fire(&F, Key, shift);
        Shift = shift;
    }

    const foundation::TSettingsOptions &s = foundation::Options.Settings;
    if (Key == platform::VK_HOME && s.SmartHome && !(Shift & editor::ssCtrl) && smartHome(Shift)) {
        Key = 0;
        return;
    }
    // One press does one thing: a visible hint is closed first, and only without one is the
    // invalid syntax line cleared. Key is kept, so the editor still gets its Escape.
    if (Key == platform::VK_ESCAPE) {
        if (editor::TEasyHint *hint = E.PopupHint(); hint && hint->Visible())
            E.HidePopupHint();
        else if (const auto &clear = ShellHooks().ClearInvalidSyntaxLine)
            clear(F.FName);
    }
    // Indenting lines is tried first. When tabIndent declines, the Tab may still become blanks
    // below, and otherwise goes on to the editor.
    if (Key == platform::VK_TAB && !(Shift & (editor::ssCtrl | editor::ssAlt))) {
        if (s.TabIndent && tabIndent(Shift)) {
            Key = 0;
            return;
        }
        if (s.TabsToSpaces && !s.SmartTabs && !(Shift & editor::ssShift)) {
            // Keeps the removal of the selection and the insertion of the blanks together as one
            // edit.
            edit::TEditGroup group(E);
            if (E.SelType() != editor::TEasySelType::slNone && !E.GetSelText().isEmpty()) {
                E.SetSelText(QString());
                edit::DropSelection(E);
            }
            // Read after the selection has been deleted, because the deletion moves the caret.
            const int column = E.CurrentPosition().x();
            const int size = qMax(1, s.TabSize);
            // Fills up to the next tab stop and not by a fixed width: with size 4, column 6 gets 2
            // blanks and column 8 gets 4. The qMax above keeps a size of 0 from dividing by zero.
            E.SetSelText(QString(size - column % size, u' '));
            edit::DropSelection(E);
            Key = 0;
            return;
        }
    }
    // With the completion list open, Enter is left to the list. Otherwise a brace pair is tried
    // before a tag pair, so that at most one of the two splits happens for one key press.
    if (Key == platform::VK_RETURN && !(Shift & editor::ssCtrl) && !E.PopupWindowVisible()) {
        if (s.CurlyBracketAutoIndent && SplitBracesOnEnter(F)) {
            Key = 0;
            smart(TSmartButtonType::sbtCurlyBracketIndent);
        } else if (foundation::Options.HTML.AutoIndent && SplitTagOnEnter(F)) {
            Key = 0;
            smart(TSmartButtonType::sbtTagAutoIndent);
        }
    }
    // A split above has set Key to 0, so that Enter does not trigger a replacement as well.
    if ((Key == platform::VK_RETURN || Key == platform::VK_SPACE) &&
        !(Shift & (editor::ssCtrl | editor::ssAlt)) && s.AutoReplace)
        autoReplace(Key);
}

// Moves the caret to the first character after the indentation, extending the selection with
// Shift. Returns false when the caret is already there, so a second Home gets the editor's own
// behaviour: with four blanks of indentation, column 10 goes to 4, and the next press is passed
// on.
bool TEditorInput::smartHome(TShiftState Shift)
{
    const QPoint caret = E.CurrentPosition();
    const QString line = lineAt(E, caret.y());
    const QString indent = LineIndentation(line);
    // The indentation length is an index into the string, while caret positions are columns.
    // GetRelativeChar converts one into the other.
    const int d = E.GetRelativeChar(caret.y(), int(indent.size()));
    // A line without indentation is left to the editor's own Home, except under word wrap, where
    // the target of column 0 is handled here too.
    if (!(d > 0 || foundation::Options.Settings.WordWrap) || d == caret.x())
        return false;
    const QPoint target(d, caret.y());
    if (Shift & editor::ssShift) {
        // The anchor is the end of the selection that stays put. If the caret is at the start of
        // the span, that is its end; otherwise its start. Without a selection it is the caret
        // itself.
        QPoint anchor = caret;
        QPoint from, to;
        if (edit::SelectionSpan(E, from, to))
            anchor = from == caret ? to : from;
        // SetSelection is given its corners in text order, while SetSelPoints gets anchor and
        // target as they are, so that the direction survives. With the anchor at column 10 and the
        // target at 4 of the same line, the rectangle runs from 4 to 10 but the moving end is 4.
        const bool forward =
            anchor.y() < target.y() || (anchor.y() == target.y() && anchor.x() < target.x());
        const QPoint a = forward ? anchor : target, b = forward ? target : anchor;
        E.SetCurrentPosition(target);
        E.SetSelection(editor::TRect{a.x(), a.y(), b.x(), b.y()}, editor::TEasySelType::slStream);
        E.SetSelPoints(anchor, target);
    } else {
        edit::DropSelection(E);
        E.SetCurrentPosition(target);
    }
    return true;
}

// Takes one indent step off the caret's line. It returns true even when there is nothing to
// remove, so Shift+Tab is used up and never reaches the editor as a tab.
bool TEditorInput::unindentCaretLine()
{
    const int y = E.CurrentPosition().y();
    const QString line = lineAt(E, y);
    const QString indent = LineIndentation(line);
    if (indent.isEmpty())
        return true;
    // One indent step: a leading tab, or up to BlockIndent blanks.
    int remove = 0;
    if (indent.at(0) == u'\t') {
        remove = 1;
    } else {
        // Counting stops at the first character that is not a blank. With a BlockIndent of 4, six
        // blanks lose four, and two blanks followed by a tab lose only the two.
        const int unit = qMax(1, foundation::Options.Settings.BlockIndent);
        while (remove < unit && remove < indent.size() && indent.at(remove) == u' ')
            ++remove;
    }
    edit::TEditGroup group(E);
    E.SetCurrentPosition(QPoint(E.GetRelativeChar(y, remove), y));
    E.SetSelection(editor::TRect{0, y, E.GetRelativeChar(y, remove), y},
                   editor::TEasySelType::slStream);
    E.SetSelText(QString());
    edit::DropSelection(E);
    // The caret ends behind what is left of the indentation, wherever in the line it stood before.
    const int rest = int(indent.size()) - remove;
    E.SetCurrentPosition(QPoint(E.GetRelativeChar(y, rest), y));
    return true;
}

// Decides what Tab and Shift+Tab mean for the selection; false hands the key back to keyDown.
// Shift+Tab without a selection, or with one of blanks only, unindents the caret's line, while a
// plain Tab without a selection is declined.
bool TEditorInput::tabIndent(TShiftState Shift)
{
    const bool shift = Shift & editor::ssShift;
    QPoint from, to;
    const bool selected = edit::SelectionSpan(E, from, to) && from != to;
    const QString selText = selected ? E.GetSelText() : QString();
    if (shift && (!selected || selText.trimmed().isEmpty()))
        return unindentCaretLine();
    if (!selected)
        return false;
    // Both sides are trimmed before they are compared: on the line "  foo bar " a selection of
    // "foo bar" counts as the whole line and "foo" does not. A selection over several lines skips
    // this test and is always indented.
    if (from.y() == to.y()) {
        // A whole line selected indents; a part of a line is replaced by the tab.
        if (selText.trimmed().isEmpty() || selText.trimmed() != lineAt(E, from.y()).trimmed())
            return false;
    }
    if (shift)
        UnindentSelectedLines();
    else
        IndentSelectedLines();
    return true;
}

// ---------------------------------------------------------------------------
// Auto-replace

bool TEditorInput::autoReplace(std::uint16_t &Key)
{
    // Replaces the abbreviation before the caret when Space or Enter is pressed. Without the rules
    // hook, without rules or without a match it returns false and leaves the key alone.
    const auto &rules = InputHooks().AutoReplaceRules;
    if (!rules)
        return false;
    const TAutoReplaceRules list = rules();
    if (list.isEmpty())
        return false;
    const QPoint caret = E.CurrentPosition();
    const QString line = lineAt(E, caret.y());
    // The caret can stand to the right of the line's last character, so the index is cut down to
    // the line's length before the text is split there.
    const int index = qMin(E.GetRealChar(caret.y(), caret.x()), int(line.size()));
    TAutoReplaceMatch match;
    if (!FindAutoReplace(line.left(index), line.mid(index), list, match))
        return false;
    bool multiline = false, caretMark = false;
    insertReplacement(match, multiline, caretMark);
    // Space is always used up. Enter passes through only after a replacement of several lines
    // without a caret mark, and then adds its own line break behind the inserted text.
    if (Key == platform::VK_SPACE || caretMark || !multiline)
        Key = 0;
    // A replacement that ends in a blank, such as "<a ", opens completion as if that blank had
    // been typed. With a caret mark the caret is not at the end, so nothing is opened.
    const QString plain = QString(match.Replacement).remove(u'|');
    if (!caretMark && plain.endsWith(u' '))
        E.ExecAutoComplete(QChar(u' '));
    smart(TSmartButtonType::sbtAutoReplace);
    return true;
}

// Deletes the M.Length characters before the caret and puts the replacement in their place. A "|"
// in it marks where the caret goes. Both flags are set for autoReplace, which decides from them
// what becomes of the key.
void TEditorInput::insertReplacement(const TAutoReplaceMatch &M, bool &Multiline,
                                     bool &HadCaretMark)
{
    const QString value = M.Replacement;
    const int bar = int(value.indexOf(u'|'));
    HadCaretMark = bar >= 0;
    Multiline = value.contains(kInputCrLf);
    const QPoint caret = E.CurrentPosition();
    const int index = E.GetRealChar(caret.y(), caret.x());
    edit::TEditGroup group(E);
    // The abbreviation goes first.
    E.SetCurrentPosition(caret);
    // The length counts characters, so the start is worked out as an index and then turned into a
    // column: at index 7 with a length of 3, the selection starts at the column of index 4.
    E.SetSelection(editor::TRect{E.GetRelativeChar(caret.y(), index - M.Length), caret.y(),
                                 caret.x(), caret.y()},
                   editor::TEasySelType::slStream);
    E.SetSelText(QString());
    edit::DropSelection(E);
    E.SetCurrentPosition(QPoint(E.GetRelativeChar(caret.y(), index - M.Length), caret.y()));
    // One line is inserted as it is, and the caret placed by counting from the insertion position.
    // For "<b>|</b>" the bar is at 3, so "<b></b>" inserted at 10 leaves the caret at 13, between
    // the tags. Without a mark the caret goes to the end.
    if (!Multiline) {
        const QString plain = QString(value).remove(u'|');
        const int at = E.TextPointToPos(E.CurrentPosition());
        E.SetSelText(plain);
        edit::DropSelection(E);
        E.SetCurrentPosition(E.PosToTextPoint(at + (HadCaretMark ? bar : int(plain.size()))));
    } else if (!HadCaretMark) {
        InsertTextIndented(value);
    } else {
        // The abbreviation has been deleted and the selection dropped, so WrapSelection is called
        // with nothing selected; the text before and after the first "|" becomes its opening and
        // closing part.
        WrapSelection(value.left(bar), value.mid(bar + 1));
        edit::DropSelection(E);
    }
}

// ---------------------------------------------------------------------------
// Key press

bool TEditorInput::typeOverCloser(QChar Key)
{
    // When the character at the caret is the closer just typed, steps over it instead of inserting
    // a second one. Only the text is looked at, so a closer the user typed counts as well. Each
    // kind follows the setting that also inserts its pair, and a selection turns the step off.
    const foundation::TSettingsOptions &s = foundation::Options.Settings;
    const bool on = (Key == u']' && s.SquareBracketAutoComplete) ||
                    (Key == u'}' && s.CurlyBracketAutoComplete) ||
                    (Key == u')' && s.optRoundBracketAutoComplete) ||
                    (Key == u'\'' && s.SingleQuoteAutoComplete) ||
                    (Key == u'"' && s.DoubleQuoteAutoComplete);
    if (!on || (E.SelType() != editor::TEasySelType::slNone && !E.GetSelText().isEmpty()))
        return false;
    const QPoint caret = E.CurrentPosition();
    const QString line = lineAt(E, caret.y());
    const int index = E.GetRealChar(caret.y(), caret.x());
    // At the end of a line there is no character to compare with, and the key is typed normally.
    if (index < 0 || index >= line.size() || line.at(index) != Key)
        return false;
    // Forgets the pending pair, whose code keyPress compares with before it pairs a quote.
    F.Completion().ACType0 = -1;
    E.SetCurrentPosition(QPoint(E.GetRelativeChar(caret.y(), index + 1), caret.y()));
    return true;
}

void TEditorInput::keyPress(QChar &Key)
{
    // Set anew by each key press, so that a character typed after the slash clears it again.
    FSlashTyped = Key == u'/';
    if (Key.isNull())
        return;
    // Keys typed into an incremental search search; they type nothing to pair or close.
    if (!E.KeyProcessed() && !macroBusy() && !E.InIncrementalSearch()) {
        const foundation::TSettingsOptions &s = foundation::Options.Settings;
        // These characters end the word or value the open list was offered for, so the list is
        // closed before they take effect.
        if ((Key == u'"' || Key == u'\'' || Key == u':' || Key == u'=' || Key == u'>') &&
            E.PopupWindowVisible())
            E.HidePopupListBox();
        // Has to come before the pairing below, since a quote is its own closer: with the caret
        // between two double quotes, typing another one moves past the second and does not start a
        // new pair.
        bool swallowed = typeOverCloser(Key);
        if (!swallowed && Key == u'>' && foundation::Options.HTML.AutoComplete &&
            AutoCloseTag(F, true))
            swallowed = true;
        // Tried before the general brace pair. When it takes the key, swallowed keeps
        // InsertBracketPair from adding a second closing brace.
        if (!swallowed && Key == u'{' && foundation::Options.CSS.CompleteBraces &&
            CompleteCssBrace(F)) {
            swallowed = true;
            if (const auto &features = ShellHooks().InvokeCodeFeatures)
                features(32);
        }
        if (!swallowed) {
            int code = 0;
            TSmartButtonType button = TSmartButtonType::sbtCurlyBracketComplete;
            // A quote whose own code is still pending from completion is not paired a second time;
            // it goes to the editor as a single character.
            const int pending = F.Completion().ACType0;
            if (Key == u'{' && s.CurlyBracketAutoComplete)
                code = kPairCurly;
            else if (Key == u'[' && s.SquareBracketAutoComplete)
                code = kPairSquare, button = TSmartButtonType::sbtSquareBracketComplete;
            else if (Key == u'(' && s.optRoundBracketAutoComplete)
                code = kPairRound, button = TSmartButtonType::sbtRoundBracketComplete;
            else if (Key == u'\'' && s.SingleQuoteAutoComplete && pending != kPairSingleQuote)
                code = kPairSingleQuote, button = TSmartButtonType::sbtSingleQuoteComplete;
            else if (Key == u'"' && s.DoubleQuoteAutoComplete && pending != kPairDoubleQuote)
                code = kPairDoubleQuote, button = TSmartButtonType::sbtDoubleQuoteComplete;
            // InsertBracketPair may decline by returning false. The key is then not swallowed and
            // the editor types the plain character.
            if (code && InsertBracketPair(F, code)) {
                swallowed = true;
                if (Key == u'(')
                    F.Completion().ActionAfterAC = TACAction::acaHint;
                // class=" goes on to the class list the "=" asked for.
                if (code == kPairDoubleQuote || code == kPairSingleQuote)
                    E.ContinueAutoComplete();
                smart(button);
            }
        }
        // The hook below still runs for a swallowed key but is handed the null character, so it
        // cannot take it for typed text.
        if (swallowed)
            Key = QChar();
    }
    if (const auto &fire = InputHooks().FireKeyPress)
        fire(&F, Key);
}

// ---------------------------------------------------------------------------
// Key up

void TEditorInput::keyUp(std::uint16_t Key, TShiftState Shift)
{
    // When the lock is taken, the whole release is passed over: neither the code features nor the
    // hint nor the closing tag is looked at.
    if (const auto &take = InputHooks().TakeKeyUpLock; take && take())
        return;
    // Released with the key in the same batch of events: the features wait for the
    // paint of the move.
    if (Key == platform::VK_LEFT || Key == platform::VK_UP || Key == platform::VK_RIGHT ||
        Key == platform::VK_DOWN)
        F.InvokeCodeFeaturesLater(175);
    // A move of the caret may have led to another parameter or out of the call, so a visible hint
    // is brought up to date on each release.
    if (editor::TEasyHint *hint = E.PopupHint(); hint && hint->Visible())
        RefreshParameterHint(F);
    // The keypad's divide key is known by its code, and the other slash by the flag from keyPress.
    // The flag is cleared at once, so that a later key release does not count as a second slash.
    const bool slash = Key == platform::VK_DIVIDE || FSlashTyped;
    FSlashTyped = false;
    if (slash && !(Shift & editor::ssCtrl) && foundation::Options.HTML.AutoIndent &&
        ReindentClosingTag(F)) {
        smart(TSmartButtonType::sbtTagAutoIndent);
        E.ExecAutoComplete(QChar(u' '));
    }
}

// ---------------------------------------------------------------------------
// Mouse, context menu and drops

void TEditorInput::afterDoubleClick()
{
    // A double click on the digits of a colour takes its "#" along.
    QPoint from, to;
    // Needs a selection within one line, which the double click has made by the time the button is
    // released.
    if (!edit::SelectionSpan(E, from, to) || from.y() != to.y())
        return;
    const QString line = lineAt(E, from.y());
    const int start = E.GetRealChar(from.y(), from.x());
    // In "color: #ff0000" the digits start at index 8 and the "#" is at 7. A selection that starts
    // at the beginning of the line has no character before it to test.
    if (start < 1 || line.at(start - 1) != u'#')
        return;
    QString word;
    // Called for its effect on the cached code data: TokenPrev, read next, is to describe the
    // current caret. The word itself is not used.
    F.GetCodeData(word, false);
    const QString prev = F.CodeData().Cache().TokenPrev;
    if (prev != QLatin1String("tstring") && prev != QLatin1String("tcssinteger") &&
        prev != QLatin1String("tcsscolor") && !prev.contains(QLatin1String("color")))
        return;
    // Only the start moves, one character to the left; the end of the selection stays where the
    // double click put it.
    const QPoint hash(E.GetRelativeChar(from.y(), start - 1), from.y());
    E.SetSelection(editor::TRect{hash.x(), hash.y(), to.x(), to.y()},
                   editor::TEasySelType::slStream);
    E.SetSelPoints(hash, to);
}

// A ShowEditorPopup hook replaces the whole menu. The menu built here lives on the stack, and exec
// returns only once it is closed, so the actions that capture this object do not outlast the call.
void TEditorInput::showPopup(QPoint ScreenPos)
{
    if (const auto &show = InputHooks().ShowEditorPopup) {
        show(&F, ScreenPos);
        return;
    }
    // Without the main window's menu: the spelling items and the editing commands.
    QMenu menu(&E);
    const QList<QAction *> spelling = SpellingSuggestionActions(F, E.CurrentPosition(), &menu);
    if (!spelling.isEmpty()) {
        menu.addActions(spelling);
        menu.addSeparator();
    }
    QAction *undo =
        menu.addAction(QStringLiteral("&Undo"), &menu, [this] { F.EditSource().Undo(); });
    // The state is read once, as the menu opens, which is enough because the menu is built anew
    // each time.
    undo->setEnabled(F.EditSource().UndoAvailable());
    QAction *redo =
        menu.addAction(QStringLiteral("&Redo"), &menu, [this] { F.EditSource().Redo(); });
    redo->setEnabled(F.EditSource().RedoAvailable());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cu&t"), &menu, [] { CutFromEditor(); });
    menu.addAction(QStringLiteral("&Copy"), &menu, [] { CopyFromEditor(); });
    menu.addAction(QStringLiteral("&Paste"), &menu, [] { PasteIntoEditor(); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Select &All"), &menu, [this] { E.SelectAll(); });
    menu.exec(ScreenPos);
}

// The local paths among the dropped URLs. Web addresses, missing paths and folders are passed over
// one by one, so a mixed drop still yields its files, and an empty list means there is nothing to
// open.
QStringList TEditorInput::droppedFiles(const QMimeData *Data) const
{
    QStringList files;
    if (!Data || !Data->hasUrls())
        return files;
    // Whatever is not a folder: the open routine refuses a pipe or a device
    // with a message rather than the drop passing over it in silence.
    for (const QUrl &url : Data->urls()) {
        if (!url.isLocalFile())
            continue;
        const platform::FileKind kind = platform::fileKindOf(url.toLocalFile());
        if (kind != platform::FileKind::Missing && kind != platform::FileKind::Folder)
            files << url.toLocalFile();
    }
    return files;
}

bool TEditorInput::dragAccepts(const QMimeData *Data) const
{
    return !droppedFiles(Data).isEmpty();
}

// Handles a drag or drop whose data has a format registered with SetPanelDrop. True means the
// event is settled, even if it was refused; false means no such format, and the caller may try the
// data as files.
bool TEditorInput::panelDragEvent(QDropEvent *Event)
{
    const QMimeData *data = Event->mimeData();
    const TPanelDrop *drop = nullptr;
    // The formats are gone through in the order the data lists them, and the first registered one
    // decides, even if its Accepts then refuses the data.
    if (data)
        for (const QString &format : data->formats())
            if (auto it = panelDrops().constFind(format); it != panelDrops().constEnd()) {
                drop = &it.value();
                break;
            }
    if (!drop)
        return false;
    // Taken here either way: a row the document does not take must not go in
    // as the text or the file it also carries for other programs.
    if (E.ReadOnly() || (drop->Accepts && !drop->Accepts(*data))) {
        Event->ignore();
        // A refusal can come after earlier moves have carried the caret along. The exchange puts
        // it back and empties the origin in one step, so that the next drag records its own.
        if (FDragOrigin)
            E.SetCurrentPosition(*std::exchange(FDragOrigin, std::nullopt));
        return true;
    }
    // Worked out before the caret is touched below, as setting the caret may scroll the text under
    // the pointer.
    const QPoint at = E.PixelToTextPoint(Event->position().toPoint());
    if (Event->type() != QEvent::Drop) {
        // Recorded on the first event only; later moves would otherwise store a place the drag
        // itself had chosen.
        if (!FDragOrigin)
            FDragOrigin = E.CurrentPosition();
        E.setFocus(Qt::MouseFocusReason);
        if (at != E.CurrentPosition()) {
            edit::DropSelection(E);
            E.SetCurrentPosition(at);
        }
        Event->setDropAction(Qt::CopyAction);
        Event->accept();
        return true;
    }
    // The handler is given only the data and no window, so this window is made the active one
    // before it runs.
    if (FormManager().ActiveChild() != &F)
        FormManager().SetActiveChild(&F);
    E.setFocus(Qt::MouseFocusReason);
    // The caret goes back to its origin before JumpToPoint, so that the jump starts from where the
    // user was and not from the last place the drag showed.
    if (FDragOrigin)
        E.SetCurrentPosition(*std::exchange(FDragOrigin, std::nullopt));
    JumpToPoint(E, at, true);
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    // Copied: the panel may change while the drop is handled.
    const auto handler = drop->Drop;
    handler(*data);
    return true;
}

// Returning true stops the event here; a break lets it go on to the editor. The same filter serves
// two objects, so most cases first check that the event came from the viewport.
bool TEditorInput::eventFilter(QObject *Watched, QEvent *Event)
{
    const bool viewport = Watched == E.viewport();
    switch (Event->type()) {
    case QEvent::MouseButtonPress:
        if (viewport) {
            F.ResetCodeDataCache();
            F.StopCountingIdle();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (viewport && static_cast<QMouseEvent *>(Event)->button() == Qt::LeftButton &&
            !F.FlagClosed) {
            // Acted on at the release, and the flag is cleared first, so that one double click is
            // handled once.
            if (F.FlagDblClick) {
                F.FlagDblClick = false;
                afterDoubleClick();
            }
            if (editor::TEasyHint *hint = E.PopupHint(); hint && hint->Visible())
                RefreshParameterHint(F);
            if (const auto &features = ShellHooks().InvokeCodeFeatures)
                features(239);
        }
        break;
    case QEvent::ContextMenu: {
        auto *c = static_cast<QContextMenuEvent *>(Event);
        QPoint at = c->globalPos();
        if (c->reason() == QContextMenuEvent::Keyboard) {
            // The menu key opens the menu one line below the caret.
            const QPoint caret = E.CurrentPosition();
            at = E.viewport()->mapToGlobal(E.TextToPixelPoint(QPoint(caret.x(), caret.y() + 1)));
        } else if (viewport) {
            // A right click on a word outside the selection puts the caret there,
            // so that the menu's spelling items are about that word.
            const QPoint p = E.PixelToTextPoint(c->pos());
            QPoint from, to;
            // Orders two points as the text is read, by line and then by column.
            const auto before = [](QPoint a, QPoint b) {
                return a.y() < b.y() || (a.y() == b.y() && a.x() < b.x());
            };
            // The end of the selection counts as outside: with columns 4 to 8 selected, a click at
            // 4 or 7 keeps the selection and one at 8 moves the caret.
            const bool inSelection =
                edit::SelectionSpan(E, from, to) && !before(p, from) && before(p, to);
            if (!inSelection) {
                edit::DropSelection(E);
                E.SetCurrentPosition(p);
            }
        }
        showPopup(at);
        return true;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
        if (viewport) {
            // Qt derives its drag enter and drag move events from QDropEvent, so one cast serves
            // both and panelDragEvent can take either.
            auto *d = static_cast<QDropEvent *>(Event);
            if (panelDragEvent(d))
                return true;
            // Files come from the desktop; a drag of this program's own
            // (another panel's names) is no file to open, and asking it for
            // files may fetch remote ones.
            if (!d->source() && dragAccepts(d->mimeData())) {
                d->acceptProposedAction();
                return true;
            }
        }
        break;
    case QEvent::DragLeave:
        // The drag left without a drop, so the caret returns to where it stood.
        if (viewport && FDragOrigin)
            E.SetCurrentPosition(*std::exchange(FDragOrigin, std::nullopt));
        break;
    case QEvent::Drop:
        if (viewport) {
            auto *d = static_cast<QDropEvent *>(Event);
            if (panelDragEvent(d))
                return true;
            // A drag from within this program that no panel format claimed is left to the editor,
            // such as its own text being moved.
            if (d->source())
                break;
            const QStringList files = droppedFiles(d->mimeData());
            if (!files.isEmpty()) {
                d->acceptProposedAction();
                // Opened after the drop has finished, so that the source of the
                // drag is not left waiting on the new windows.
                QMetaObject::invokeMethod(
                    this,
                    [files] {
                        // The list is captured by value, since the drop's data is gone by the time
                        // this runs. With this object as context, Qt discards the queued call if
                        // the window has been closed in between.
                        for (const QString &file : files)
                            OpenFile(file, false);
                    },
                    Qt::QueuedConnection);
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(Watched, Event);
}

} // namespace

// Looks for a rule whose name ends LineBefore, trying the shortest ending first. Names are
// compared with their case. Match is written only when true is returned.
bool FindAutoReplace(const QString &LineBefore, const QString &LineAfter,
                     const TAutoReplaceRules &Rules, TAutoReplaceMatch &Match)
{
    QHash<QString, QString> rules;
    int longest = 0;
    for (const auto &[name, value] : Rules) {
        // Of two rules with the same name the first one counts, and an empty name is ignored
        // because it would fit everywhere.
        if (name.isEmpty() || rules.contains(name))
            continue;
        rules.insert(name, value);
        longest = qMax(longest, int(name.size()));
    }
    const int n = int(LineBefore.size());
    // The longest name bounds the search, however long the line is. For "x br" with rules "r" and
    // "br", "r" is rejected because a letter stands before it, and "br" is taken at length 2.
    for (int length = 1; length <= n && length <= longest; ++length) {
        const QString candidate = LineBefore.right(length);
        const auto it = rules.constFind(candidate);
        if (it == rules.constEnd())
            continue;
        const int start = n - length;
        // At the start of the line nothing stands before the name, and that is as good as a
        // delimiter.
        if (start > 0 && !isAutoReplaceDelimiter(LineBefore.at(start - 1)))
            continue;
        if (candidate.startsWith(u'<')) {
            // Inside a tag ("<a |>") the rule stays a typed text.
            const int gt = int(LineAfter.indexOf(u'>'));
            const int lt = int(LineAfter.indexOf(u'<'));
            // A ">" that comes before any "<" closes the tag the caret is in, as in " href>", and
            // the whole search ends. With " <b>" after the caret the "<" comes first, so the rule
            // applies.
            if (gt >= 0 && (lt < 0 || gt < lt))
                return false;
        }
        Match.Length = length;
        Match.Replacement = it.value();
        return true;
    }
    return false;
}

// Chooses how the editor finds the word to complete. The choice is made from DocType at the time
// of the call, so it has to be called again when the document's type changes.
void UpdateCompletionWordSource(TChildForm &Form)
{
    // Other documents keep the editor's own word: nothing is asked of the code at the caret.
    if (Form.DocType != dtPHP) {
        Form.Editor->OnGetACWord = nullptr;
        return;
    }
    // The language is asked for at each completion, because a PHP document also holds other code.
    // In PHP the backslash is passed along as a word character, so that a namespaced name is
    // completed as one word. The callback keeps a reference to Form, which must outlive it.
    Form.Editor->OnGetACWord = [&Form](TCustomEasyEdit *Editor, QString &Word) {
        QString code;
        const bool php = Form.GetCodeData(code, false) == TLanguageType::ltPhp;
        Word = Editor->CompletionWordAtCaret(php ? QStringView(u"\\") : QStringView());
    };
}

// Call it once per window: a second object would take over the key handlers while the first one's
// event filter went on working beside it.
void InstallEditorInput(TChildForm &Form)
{
    auto *input = new TEditorInput(Form);
    input->Install();
}

// Finds the input object by its type among the window's children and clears the key handlers
// before deleting it, as they would otherwise call into a deleted object. Without such a child
// nothing happens.
void RemoveEditorInput(TChildForm &Form)
{
    for (QObject *child : Form.children())
        if (auto *input = dynamic_cast<TEditorInput *>(child)) {
            input->Uninstall();
            delete input; // leaves Form.children(): stop here
            return;
        }
}

} // namespace documents
