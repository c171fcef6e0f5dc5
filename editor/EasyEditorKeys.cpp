// Keys of the editor: the key table lookup with its chord states, the Qt key events
// turned into virtual keys, and the small commands (overwrite, undo, dialogs, bookmarks).

#include "editor/EasyEditor.h"
#include "editor/EasyKeyMap.h"
#include "editor/EasyPopupForm.h"
#include "platform/KeyCodes.h"

#include <QDialog>
#include <QKeyEvent>

namespace editor {

TEasyKeyboardMethod TCustomEasyEdit::keyMethod(TEasyKeyProc proc)
{
    // Virtual procedures are called through the object, so a descendant's override is
    // what the keys run.
    switch (proc) {
    case TEasyKeyProc::kpNavigate:
        return [this](std::uint8_t c) { Navigate(c); };
    case TEasyKeyProc::kpSelectStreamBlock:
        return [this](std::uint8_t c) { SelectStreamBlock(c); };
    case TEasyKeyProc::kpSelectSquareBlock:
        return [this](std::uint8_t c) { SelectSquareBlock(c); };
    case TEasyKeyProc::kpDeleteStr:
        return [this](std::uint8_t c) { DeleteStr(c); };
    case TEasyKeyProc::kpInsertStr:
        return [this](std::uint8_t c) { InsertStr(c); };
    case TEasyKeyProc::kpProcessKey:
        return [this](std::uint8_t c) { ProcessKey(c); };
    case TEasyKeyProc::kpProcessBlock:
        return [this](std::uint8_t c) { ProcessBlock(c); };
    case TEasyKeyProc::kpToggle:
        return [this](std::uint8_t c) { Toggle(c); };
    case TEasyKeyProc::kpUndoOrRedo:
        return [this](std::uint8_t c) { UndoOrRedo(c); };
    case TEasyKeyProc::kpExecuteDialog:
        return [this](std::uint8_t c) { ExecuteDialog(c); };
    case TEasyKeyProc::kpFindNext:
        return [this](std::uint8_t c) { FindNext(c); };
    case TEasyKeyProc::kpToggleBookMark:
        return [this](std::uint8_t c) { ToggleBookMark(c); };
    case TEasyKeyProc::kpGoToBookMark:
        return [this](std::uint8_t c) { GoToBookMark(c); };
    case TEasyKeyProc::kpShowCodeTemplates:
        return [this](std::uint8_t c) { ShowCodeTemplates(c); };
    case TEasyKeyProc::kpFindBracket:
        return [this](std::uint8_t c) { FindBracket(c); };
    case TEasyKeyProc::kpInitIncrementalSearch:
        return [this](std::uint8_t c) { InitIncrementalSearch(c); };
    case TEasyKeyProc::kpToggleSelectionVisible:
        return [this](std::uint8_t c) { ToggleSelectionVisible(c); };
    case TEasyKeyProc::kpNone:
    case TEasyKeyProc::kpCustom:
        break;
    }
    return {};
}

std::unique_ptr<TEasyKeyList> TCustomEasyEdit::makeKeyList()
{
    auto keys = std::make_unique<TEasyKeyList>();
    ApplyKeyMapping(*keys, TEasyKeyMapping::kmDefault,
                    [this](TEasyKeyProc p) { return keyMethod(p); });
    return keys;
}

void TCustomEasyEdit::SetKeyMapping(TEasyKeyMapping value)
{
    if (value == FKeyMapping)
        return;
    FKeyMapping = value;
    ApplyKeyMapping(*FKeys, value, [this](TEasyKeyProc p) { return keyMethod(p); });
}

// ---------------------------------------------------------------------------
// Key handlers

bool TCustomEasyEdit::IsCodeParamShortCut(std::uint16_t key, TShiftState shift)
{
    bool hit = false;
    if (FCodeParamShortCut != 0) {
        TShiftState want = 0;
        if (FCodeParamShortCut & scShift)
            want |= ssShift;
        if (FCodeParamShortCut & scCtrl)
            want |= ssCtrl;
        if (FCodeParamShortCut & scAlt)
            want |= ssAlt;
        hit = key == (FCodeParamShortCut & 0xFF) && MaskShiftState(shift) == want;
    }
    if (OnCodeParamShortCut)
        OnCodeParamShortCut(this, key, shift, hit);
    return hit;
}

void TCustomEasyEdit::KeyDown(std::uint16_t &key, TShiftState shift)
{
    // A modifier pressed on its own (the Shift before a quote or a capital)
    // is no key of the typist's word: the request it waits for goes on.
    const bool modifierOnly = key == platform::VK_SHIFT || key == platform::VK_CONTROL ||
                              key == platform::VK_MENU || key == platform::VK_CAPITAL;
    if (!modifierOnly) {
        FAutoCompleteWaiting = AutoCompleteTimerActive();
        StopAutoCompleteTimer();
    }
    FCodeParamKeyDown = IsCodeParamShortCut(key, shift);
    if (FCodeParamKeyDown) {
        key = 0;
        return;
    }
    if (OnKeyDown)
        OnKeyDown(this, key, shift);
    FKeyProcessed = false;
    if (key == platform::VK_TAB || key == platform::VK_RETURN)
        FLastKey = key == platform::VK_TAB ? QChar(u'\t') : QChar(u'\r');
    // Left or Right without Shift collapses a stream selection onto its near end.
    if (FSelType == TEasySelType::slStream && !(shift & ssShift) &&
        (key == platform::VK_LEFT || key == platform::VK_RIGHT)) {
        const QPoint p = key == platform::VK_LEFT ? QPoint(FSelRect.Left, FSelRect.Top)
                                                  : QPoint(FSelRect.Right, FSelRect.Bottom);
        SetCurrentPosition(p);
        SetSelection(TRect{}, TEasySelType::slNone);
        FKeyProcessed = true;
        return;
    }
    if ((key == platform::VK_RETURN && !FWantReturns) || (key == platform::VK_TAB && !FWantTabs)) {
        if (!(shift & ssCtrl))
            return; // the key belongs to the form
        shift = 0;
    }
    if (key == 0) {
        FKeyProcessed = true;
        return;
    }
    const TEasyKeyData *d = FKeys->FindKeyData(key, shift, std::int8_t(FKeyState));
    if (!d) {
        // A key that ends a pending chord without a binding types nothing either; a
        // modifier key only ends the chord.
        if (FKeyState != 0 && key != platform::VK_SHIFT && key != platform::VK_CONTROL &&
            key != platform::VK_MENU)
            FKeyProcessed = true;
        FKeyState = 0;
        return;
    }
    key = 0;
    FKeyProcessed = true;
    FKeyState = d->LeaveState;
    // The entry may be replaced by the command it runs; keep what is needed.
    const TEasyKeyboardMethod action = d->ActionCode;
    const std::uint8_t param = d->Param;
    if (action)
        action(param);
}

void TCustomEasyEdit::KeyUp(std::uint16_t key, TShiftState shift)
{
    if (OnKeyUp)
        OnKeyUp(this, key, shift);
    FKeyProcessed = false;
    TCustomEasyEditSource *s = EditSource();
    if ((s->Options() & srAutoCorrect) && !FLastKey.isNull()) {
        const QChar k = FLastKey;
        if (k == u'\t' || k == u'\n' || k == u'\r' ||
            FAutoCorrectDelims.contains(k, Qt::CaseInsensitive))
            AutoCorrectLastWord();
        FLastKey = QChar();
    }
}

void TCustomEasyEdit::KeyPress(QChar &key)
{
    if (OnKeyPress)
        OnKeyPress(this, key);
    if (FKeyProcessed) {
        FKeyProcessed = false;
        key = QChar();
        return;
    }
    if (key.isNull() || FKeyState != 0 || key.unicode() < 32 || key.unicode() == 127) {
        key = QChar();
        return;
    }
    TCustomEasyEditSource *s = EditSource();
    if (s->ReadOnly() && !FInIncrementalSearch)
        return;
    FLastKey = key;
    // Decided before the insert: a list or hint already up for a handler keeps
    // typing from scheduling another one.
    const bool listShows = OnAutoComplete && FPopupFlag && CurrentEasyPopup();
    const bool hintShows = OnDisplayHint && FPopupHint && FPopupHint->Visible();
    const bool autoPopup = IsPopupChar(key) && !listShows && !hintShows;
    StopAutoCompleteTimer();
    if (!FKeepHint) {
        StopHintTimer();
        HidePopupHint();
    }
    if (FInIncrementalSearch) {
        // The characters typed go to the search text, not into the document; nothing
        // was typed there for the word correction to look at.
        FLastKey = QChar();
        IncrementalSearchStep(QString(key), false); // EasyEditorFind.cpp
        key = QChar();
        return;
    }
    const QChar typed = key;
    InsertTypedText(QString(key), key);
    if (autoPopup)
        ExecAutoComplete(typed);
}

void TCustomEasyEdit::KeyPressChar(QChar key)
{
    InsertTypedText(QString(key), key);
}

namespace {

// The right Alt key, which types the third level of the layout (AltGr): Qt's own key,
// or an Alt key whose native code is the right one (VK_RMENU, Alt_R).
bool isRightAltKey(const QKeyEvent *e)
{
    if (e->key() == Qt::Key_AltGr)
        return true;
    const quint32 native = e->nativeVirtualKey();
    return e->key() == Qt::Key_Alt && (native == 0xA5 || native == 0xFFEA);
}

} // namespace

void TCustomEasyEdit::keyPressEvent(QKeyEvent *event)
{
    FLastInput.start();
    if (isRightAltKey(event))
        FRightAltDown = true;
    std::uint16_t key =
        platform::QtKeyToVirtualKey(event->key(), event->modifiers(), event->nativeScanCode());
    const TShiftState shift = platform::QtModifiersToShift(event->modifiers());
    const bool wasKey = key != 0;
    // With the right Alt key held and no chord pending, a key types what the layout
    // puts on it (AltGr+Q is "@" on many layouts) instead of running a Ctrl+Alt binding.
    const bool altGr = (FRightAltDown || (event->modifiers() & Qt::GroupSwitchModifier)) &&
                       FKeyState == 0 && !isRightAltKey(event);
    if (altGr) {
        FKeyProcessed = false;
    } else if (wasKey) {
        FCodeParamKeyDown = false;
        KeyDown(key, shift);
        // The template parameter key types nothing; the character it would have typed
        // schedules the jump to the next parameter instead.
        if (FCodeParamKeyDown) {
            if (!event->text().isEmpty())
                StartAutoCompleteTimer();
            event->accept();
            return;
        }
        if (!FKeyProcessed && ((key == platform::VK_RETURN && !FWantReturns) ||
                               (key == platform::VK_TAB && !FWantTabs))) {
            event->ignore();
            return;
        }
    }
    // The characters the key typed go to typing unless the binding took the key.
    const QString text = event->text();
    bool typed = false;
    for (QChar ch : text) {
        QChar c = ch;
        KeyPress(c);
        typed = true;
    }
    if (!typed)
        FKeyProcessed = false;
    if (wasKey || typed)
        event->accept();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void TCustomEasyEdit::keyReleaseEvent(QKeyEvent *event)
{
    if (event->isAutoRepeat())
        return;
    if (isRightAltKey(event))
        FRightAltDown = false;
    KeyUp(platform::QtKeyToVirtualKey(event->key(), event->modifiers(), event->nativeScanCode()),
          platform::QtModifiersToShift(event->modifiers()));
    event->accept();
}

bool TCustomEasyEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's enabled commands come first, as a menu shortcut does for any focused
        // control: Ctrl+O opens a file even though the key map makes it a chord prefix. A key
        // that no enabled command holds still reaches the key map as a key press. Once a chord
        // has begun, though, its second stroke is the editor's (Ctrl+K then Ctrl+B must not turn
        // into a bold command), and so is an unbound one, which only ends the chord.
        if (FKeyState != 0) {
            event->accept();
            return true;
        }
    }
    return GuardInput(event, [&] { return QAbstractScrollArea::event(event); });
}

void TCustomEasyEdit::bindMacroReplay()
{
    // Several views may show the source and any may go away first: the steps go to the
    // view that owns the caret when they run, and to none when no view is left.
    TCustomEasyEditSource *s = EditSource();
    s->OnExecuteMacroOperation = [s](int id, int code, const TEasyUndoData *d) {
        if (TCustomEasyEdit *e = ActiveEditOf(s))
            e->ExecuteMacroOperation(id, code, d);
    };
    // Text that an undo brings back is selected, so the user sees what returned.
    s->OnUndoSelection = [s](QPoint, int length) {
        TCustomEasyEdit *e = ActiveEditOf(s);
        if (!e)
            return;
        e->SetSelection(TRect{}, TEasySelType::slNone);
        if (length > 0)
            e->SetSelLength(length);
    };
}

bool TCustomEasyEdit::focusNextPrevChild(bool next)
{
    // With WantTabs the Tab key is the editor's.
    if (FWantTabs)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---------------------------------------------------------------------------
// Small commands

void TCustomEasyEdit::Toggle(std::uint8_t code)
{
    switch (code) {
    case kcToggleOverwrite:
        SetOverwrite(!Overwrite());
        break;
    case kcToggleCaseSensitive:
        EasySearchSettings().CaseSensitive = !EasySearchSettings().CaseSensitive;
        break;
    case kcToggleRegExpr:
        EasySearchSettings().RegularExpr = !EasySearchSettings().RegularExpr;
        break;
    default:
        break;
    }
}

void TCustomEasyEdit::UndoOrRedo(std::uint8_t code)
{
    TCustomEasyEditSource *s = EditSource();
    if (code == kcUndo)
        s->Undo();
    else if (code == kcRedo)
        s->Redo();
}

void TCustomEasyEdit::ToggleBookMark(std::uint8_t number)
{
    EditSource()->ToggleBookMark(number, CurrentPosition());
}

void TCustomEasyEdit::GoToBookMark(std::uint8_t number)
{
    const int oldTop = TopRow();
    EditSource()->GoToBookmark(number);
    EnsureCaretVisible();
    if (PageLayoutShown())
        return; // the view scrolls in pixels there
    // A bookmark reached by scrolling keeps a quarter of the window between it and the
    // edge it came in from; one already in view does not scroll.
    const int newTop = TopRow();
    const int rows = RowsShown();
    const int quarter = rows / 4;
    const int row = RowOfPoint(CurrentPosition(), false);
    if (newTop < oldTop && row - newTop < quarter)
        SetTopRow(std::max(0, row - quarter));
    else if (newTop > oldTop && newTop + rows - row < quarter)
        SetTopRow(std::max(0, row + quarter - rows));
}

void TCustomEasyEdit::ExecuteDialog(std::uint8_t code)
{
    ShowDialog(code);
}

void TCustomEasyEdit::takeSearchTextAtCaret()
{
    if (!FOptions.has(TEasyEditorOption::eoFindTextAtCursor))
        return;
    TEasySearchSettings &ss = EasySearchSettings();
    if (FSelType != TEasySelType::slNone) {
        QString text = GetSelText();
        for (int i = 0; i < 2 && (text.endsWith(u'\r') || text.endsWith(u'\n')); ++i)
            text.chop(1);
        ss.TextToFind = text;
    } else {
        ss.TextToFind = EditSource()->TextAtCursor();
    }
}

void TCustomEasyEdit::ShowDialog(std::uint8_t code)
{
    QWidget *form = nullptr;
    QWidget *owner = window();
    bool modal = true, handled = false;
    if (OnBeforeCreateDialog)
        OnBeforeCreateDialog(this, code, form, owner, modal, handled);
    if (!handled) {
        switch (code) {
        case kcFind:
        case kcFindEx:
        case kcReplace:
        case kcReplaceEx:
        case kcReplaceAll:
        case kcReplaceAllEx:
            takeSearchTextAtCaret();
            break;
        case kcGotoLine:
            EasySearchSettings().GotoLineNumber = CurrentPosition().y() + 1;
            break;
        default:
            break;
        }
    }
    if (!form)
        return; // no dialog of our own: the application supplies them
    // The form decides how it is shown; one that does not answer is shown modally.
    auto *answering = dynamic_cast<TEasyEditorDialog *>(form);
    modal = !answering || answering->EditorDialogStart(this, code) == 0;
    if (OnAfterCreateDialog)
        OnAfterCreateDialog(this, code, form);
    auto *dlg = qobject_cast<QDialog *>(form);
    if (!modal || !dlg) {
        form->show();
        return;
    }
    const int result = dlg->exec();
    if (result != QDialog::Rejected && answering)
        answering->EditorDialogAccepted(this, code);
    dlg->deleteLater();
    if (result == QDialog::Rejected)
        return;
    TEasySearchSettings &ss = EasySearchSettings();
    switch (code) {
    case kcFind:
        Find();
        break;
    case kcReplace:
        Replace();
        break;
    case kcGotoLine:
        GotoLine();
        break;
    case kcFindEx:
        DialogHook1();
        break;
    case kcReplaceEx:
        ss.ReplaceAll = false;
        DialogHook2();
        break;
    case kcReplaceAll:
        ss.ReplaceAll = true;
        Replace();
        break;
    case kcReplaceAllEx:
        ss.ReplaceAll = true;
        DialogHook2();
        break;
    default:
        break;
    }
}

void TCustomEasyEdit::replaySelection(std::uint8_t code, const TEasyUndoData *data)
{
    // A recorded keyboard selection step, rebuilt where the macro plays: from the end of
    // the selection away from the caret (or from the caret when nothing is selected), the
    // caret moves by the recorded code and the selection of the recorded type follows it.
    const QPoint caret = CurrentPosition();
    QPoint anchor = caret;
    if (FSelType != TEasySelType::slNone) {
        const QPoint start(FSelRect.Left, FSelRect.Top), end(FSelRect.Right, FSelRect.Bottom);
        anchor = caret == start ? end : start;
    }
    TEasySelType type = TEasySelType::slStream;
    bool lineEnd = FLineEnd.FPos;
    if (data) {
        if (data->Sel == int(TEasySelType::slBlock))
            type = TEasySelType::slBlock;
        lineEnd = data->DeltaY != 0;
    }
    FSelStart = anchor; // keyboard selection goes on from here after the macro
    SelectBlock(
        false, type, &lineEnd, [this, code] { Navigate(code); }, anchor);
}

std::function<void(TCustomEasyEdit *, const QString &, int)> &MacroFindHook()
{
    static std::function<void(TCustomEasyEdit *, const QString &, int)> hook;
    return hook;
}

void TCustomEasyEdit::ExecuteMacroOperation(int id, int code, const TEasyUndoData *data)
{
    const auto c = std::uint8_t(code);
    switch (id) {
    case 1:
        Navigate(c);
        break;
    case 2:
        replaySelection(c, data);
        break;
    case 3:
        ProcessBlock(c);
        break;
    case 4:
        DeleteStr(c);
        break;
    case 5:
        ProcessKey(c);
        break;
    case 6:
        SetSelection(FSelRect, TEasySelType(code));
        break;
    case 7:
        if (data) {
            QChar k = data->AString.isEmpty() ? QChar() : data->AString[0];
            InsertTypedText(data->AString, k);
        }
        break;
    case 8:
        if (data && MacroFindHook())
            MacroFindHook()(this, data->AString, data->Len);
        break;
    default:
        break;
    }
}

} // namespace editor
