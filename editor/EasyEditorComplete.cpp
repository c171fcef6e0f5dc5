// The editor's auto-complete list, code templates and popup hints.

#include "editor/EasyEditSourceScopes.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPopupForm.h"
#include "editor/EasyRtfImport.h"
#include "platform/KeyCodes.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

namespace editor {

namespace {

using MS = TEasyEditSourceMacroState;

// These markers surround the result of ReadCodeString(2) in the text of a filtered list, so that
// the OnBeforeInsertPopup handler can tell it from the rest.
const QString kItemTypeStart = QStringLiteral("#ITEMTYPESTART#");
const QString kItemTypeEnd = QStringLiteral("#ITEMTYPEEND#");

// Keeps TemplateInsFlag set while a template goes in; DoAutoComplete refuses to run during that
// time. The destructor writes false instead of the earlier value, so two of these must not be
// nested on one source.
struct TemplateFlag {
    TCustomEasyEditSource *S;
    explicit TemplateFlag(TCustomEasyEditSource *s) : S(s) { S->TemplateInsFlag = true; }
    ~TemplateFlag() { S->TemplateInsFlag = false; }
};

// The hyphen counts as part of a word, so "ab-lnk" is one word both for completion and for the
// template search.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-');
}

} // namespace

int TCustomEasyEdit::DefaultLineHeight() const
{
    return QFontMetrics(Font()).height() + 1;
}

// Created on first use. Code that only asks whether a list exists tests FPopupListBox itself,
// since calling this method would create one.
TEasyListBox *TCustomEasyEdit::PopupListBox()
{
    if (!FPopupListBox) {
        FPopupListBox = std::make_unique<TEasyListBox>(this);
        FPopupListBox->resize(FPopupWindow->Width, FPopupWindow->Height);
        FPopupListBox->hide();
    }
    return FPopupListBox.get();
}

TEasyHint *TCustomEasyEdit::PopupHint()
{
    // Created on first use, like the list box. ExecAutoComplete and HidePopupHint look at
    // FPopupHint directly, so that checking for a hint does not create it.
    if (!FPopupHint)
        FPopupHint = std::make_unique<TEasyHint>();
    return FPopupHint.get();
}

// --- scheduling ----------------------------------------------------------------------

void TCustomEasyEdit::StartAutoCompleteTimer()
{
    // Old connections are dropped first. Otherwise each start would add another handler, and one
    // timeout would run several requests.
    QObject::disconnect(&FAutoCompleteTimer, nullptr, nullptr, nullptr);
    QObject::connect(&FAutoCompleteTimer, &QTimer::timeout, this, [this] {
        // A QTimer repeats unless told otherwise, so it is stopped before the request runs, and
        // one start leads to one request.
        StopAutoCompleteTimer();
        DoAutoComplete();
    });
    FAutoCompleteTimer.start(FAutoCompletePause);
}

void TCustomEasyEdit::StopAutoCompleteTimer()
{
    FAutoCompleteTimer.stop();
}

bool TCustomEasyEdit::AutoCompleteTimerActive() const
{
    return FAutoCompleteTimer.isActive();
}

// Schedules a request for the key just typed, replacing one still pending. FPopupFlag together
// with an open popup means that this editor's own list is showing.
void TCustomEasyEdit::ExecAutoComplete(QChar key)
{
    const bool listShows = FPopupFlag && CurrentEasyPopup();
    const bool hintShows = FPopupHint && FPopupHint->Visible();
    // A showing list blocks a request only if there is a list handler, and a showing hint only if
    // there is a hint handler.
    const bool allowed = !((OnAutoComplete && listShows) || (OnDisplayHint && hintShows));
    // Every key typed schedules a request of its own, where it was typed: a letter typed
    // during the pause after "<" asks from after the letter, for the letter.
    FAutoCompleteWaiting = false;
    // The pending request is cancelled even when no new one may start.
    StopAutoCompleteTimer();
    if (!allowed)
        return;
    FAutoCompletePos = CurrentPosition();
    FAutoCompleteChar = key;
    // Position and key are remembered in any state, but the timer runs only while no macro is
    // being recorded or played.
    if (EditSource()->MacroState() == MS::csNoAction)
        StartAutoCompleteTimer();
}

void TCustomEasyEdit::ContinueAutoComplete()
{
    // The flag is read and cleared together, so a waiting request is resumed at most once. It is
    // dropped if the caret has left its line.
    const bool waiting = FAutoCompleteWaiting;
    FAutoCompleteWaiting = false;
    if (waiting && CurrentPosition().y() == FAutoCompletePos.y() &&
        EditSource()->MacroState() == MS::csNoAction)
        StartAutoCompleteTimer();
}

// Makes the request at once, without the pause. Unlike ExecAutoComplete it leaves a pending timer
// running when it is refused.
void TCustomEasyEdit::ExecAutoCompleteNow(QChar key)
{
    const bool listShows = FPopupFlag && CurrentEasyPopup();
    // The key '!' asks even while a hint is showing.
    const bool hintShows = FPopupHint && FPopupHint->Visible() && key != QLatin1Char('!');
    if ((OnAutoComplete && listShows) || (OnDisplayHint && hintShows))
        return;
    StopAutoCompleteTimer();
    FAutoCompletePos = CurrentPosition();
    FAutoCompleteChar = key;
    DoAutoComplete();
}

// Offers a list first and a hint second, and returns true if one of them was shown.
bool TCustomEasyEdit::DoAutoComplete()
{
    TCustomEasyEditSource *s = EditSource();
    if (s->MacroState() != MS::csNoAction || s->TemplateInsFlag)
        return false;
    const QPoint caret = CurrentPosition();
    const bool sameLine = caret.y() == FAutoCompletePos.y();
    const bool sameColumn = (OnAutoComplete || OnDisplayHint) && caret.x() == FAutoCompletePos.x();
    if (!sameLine && !sameColumn)
        return false;
    if (OnAutoComplete) {
        QStringList strings;
        bool allow = false, filter = false;
        // Cleared before the handler is called, so entries of an earlier list are gone and
        // anything the handler puts into the popup window stays.
        FPopupWindow->ClearStrings();
        OnAutoComplete(this, strings, FAutoCompleteChar, allow, filter);
        if (allow && !strings.isEmpty()) {
            // The position is not taken anew: the list belongs to the place where the request was
            // made, and letters typed since then are part of the word to replace.
            ShowPopupListBox(strings, false, filter);
            return true;
        }
    }
    // No list: the owner may have a hint for the place (a call's parameters).
    if (OnDisplayHint) {
        QString text;
        bool allow = false;
        OnDisplayHint(this, text, FAutoCompleteChar, allow);
        if (allow && !text.isEmpty()) {
            // Shown one line below the caret, so the hint does not cover the line being typed.
            const QPoint at = mapToGlobal(TextToPixelPoint(caret)) + QPoint(0, DefaultLineHeight());
            ShowPopupHintEx(text, at, false, true);
            return true;
        }
    }
    return false;
}

// --- the list --------------------------------------------------------------------------

void TCustomEasyEdit::ShowPopupListBox(const QStringList &strings, bool useCurrentPos,
                                       bool filterStrings, const std::vector<int> &objects)
{
    // A popup still open is closed without accepting its entry before the new strings are set.
    if (CurrentEasyPopup())
        CloseEasyPopup(false);
    if (useCurrentPos) {
        FAutoCompletePos = CurrentPosition();
        // The handler may shift the position, and the list is then placed there and replaces text
        // from there.
        DoGetHintPos(FAutoCompletePos);
    }
    TEasyPopupWindow &pw = *FPopupWindow;
    pw.SetStrings(strings, objects);
    pw.FFilterStrings = filterStrings;
    if (strings.isEmpty()) {
        // With nothing to show, AcceptPopupChoice will not run for this list, so the template flag
        // is reset here. Left set, it would make the next ordinary list insert a template.
        FInTemplateCallBack = false;
        return;
    }
    TEasyListBox *list = PopupListBox();
    list->SetImages(pw.Images());
    list->hide();
    list->Clear();

    // Parsing a long filtered list is the slow part: keep the parsed items for the
    // next time the same list is shown.
    const bool cacheValid = filterStrings && FAcItemsRtfCopy1 && FAcItemsRtfStrings == strings;
    // The cache counts only for a filtered list with exactly the same strings. Image indexes are
    // not part of that comparison, so they are set again even when the parsed items are reused.
    if (!cacheValid) {
        for (int i = 0; i < strings.size(); ++i)
            list->AddRtfString(strings[i], pw.GetImageIndex(i));
    } else {
        list->ImportExportList(*FAcItemsRtfCopy1, true, strings);
        for (int i = 0; i < strings.size(); ++i)
            list->SetImageIndex(i, pw.GetImageIndex(i));
    }
    // All items start visible again, which undoes the filtering of an earlier showing. The copy
    // for the cache is taken before FilterPopupList runs, so it holds the complete list.
    if (filterStrings) {
        for (int i = 0; i < strings.size(); ++i)
            pw.SetItemVisible(i, true);
        if (!cacheValid) {
            list->SimulateTAB(-1);
            FAcItemsRtfCopy1 = std::make_unique<TEasyRtfList>();
            list->ImportExportList(*FAcItemsRtfCopy1, false, {});
            FAcItemsRtfStrings = strings;
        }
    }
    list->SetRootNodeCount(int(list->Items().size()));
    const int ppi = EasyScreenPPI();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const int halfScreen = screen ? screen->size().width() / 2 : 512;
    int width;
    // A filtered list gets a fixed width, scaled by the screen resolution: 400 at 96 ppi, 600 at
    // 144 ppi, but at most half the screen. An unfiltered one follows its content plus 20, so a
    // content of 50 gives 70 and is raised to 90 at 96 ppi.
    if (filterStrings)
        width = std::min(400 * ppi / 96, halfScreen);
    else
        width = std::clamp(list->AdjustColumns() + 20, 90 * ppi / 96, std::max(halfScreen, 1));
    list->resize(width, list->height());
    list->SetSelectedIndex(0);
    list->OnKeyDown = [this](QObject *sender, int &key, Qt::KeyboardModifiers shift) {
        PopupListKeyDown(sender, key, shift);
    };
    list->OnKeyPress = [this](QObject *sender, QChar &key) { PopupListKeyPress(sender, key); };

    const int lineHeight = DefaultLineHeight();
    QPoint at = TextToPixelPoint(FAutoCompletePos) + QPoint(0, lineHeight);
    // A list that would pass the right edge of the desktop moves left by its own width: starting
    // at 1800 with a width of 300 and an edge at 1919, it starts at 1500 instead.
    if (screen && mapToGlobal(at).x() + width > screen->virtualGeometry().right())
        at.rx() -= width;

    // Marks the popup as this editor's list for the key handlers and the request checks.
    // AcceptPopupChoice clears it.
    FPopupFlag = true;
    ShowEasyPopup(
        list, this, at.x(),
        [this](QWidget *sender, bool accept) { AcceptPopupChoice(sender, accept); }, this,
        lineHeight, pw.CloseOnSingleClick, pw.SizeAble, at.y());
    if (TEasyPopup *p = CurrentEasyPopup())
        p->resize(width, p->height());
    // Comes after the popup is shown, because SizePopupList needs an open popup to resize.
    FilterPopupList(list);
    list->OnClick = [this](QObject *sender) { PopupListClick(sender); };
    DoPopupDropped();
}

void TCustomEasyEdit::HidePopupListBox()
{
    CloseEasyPopup(false);
}

// A handler decides alone: even an empty word from it is taken as the answer. The cast is needed
// because the event passes a non-const editor from this const method.
QString TCustomEasyEdit::WordForPopup() const
{
    QString word;
    if (OnGetACWord) {
        OnGetACWord(const_cast<TCustomEasyEdit *>(this), word);
        return word;
    }
    return CompletionWordAtCaret();
}

// Finds the whole word the caret touches, not just the part before it. Extra names further
// characters that count as part of a word for this call.
QString TCustomEasyEdit::CompletionWordAtCaret(QStringView Extra) const
{
    QString word;
    const TCustomEasyEditSource *s = EditSource();
    const QPoint caret = CurrentPosition();
    // A caret below the last line or beyond the end of the text touches no word.
    if (caret.y() >= s->Strings().Count() || caret.x() > s->Strings().Borrow(caret.y()).size())
        return {};
    // Character indexes of the stored line (tabs as tabs), as GetRealChar gives them.
    const QString line = s->Strings().GetStr(caret.y());
    const int x = std::min(s->GetRealChar(caret.y(), caret.x()), int(line.size()));
    const auto wordChar = [Extra](QChar c) { return IsWordChar(c) || Extra.contains(c); };
    auto wordAt = [&line, &wordChar](int i) {
        if (i < 0 || i >= line.size() || !wordChar(line[i]))
            return QString();
        int b = i, e = i + 1;
        while (b > 0 && wordChar(line[b - 1]))
            --b;
        while (e < line.size() && wordChar(line[e]))
            ++e;
        return QStringView(line).mid(b, e - b).toString(); // a copy: line is borrowed
    };
    // The word on the left has priority and the one on the right is the second choice. With the
    // caret after the dot in "a.bar" the left character is no word character, so "bar" is found;
    // in the middle of "foo" the result is all of "foo".
    word = wordAt(x - 1);
    if (word.isEmpty())
        word = wordAt(x);
    return word;
}

// If the owner's handler reports the search as handled, its index counts, even -1 for no entry.
// Otherwise the editor's own search decides.
int TCustomEasyEdit::FindPopupItem(const QStringList &strings, const QString &word)
{
    int index = -1;
    if (DoFindStringInPopup(strings, word, index))
        return index;
    return FindPopupItemIn(strings, word);
}

// Brings the list in line with the word at the caret. It runs when the list opens and again after
// typed keys, so the editor must have taken in the key before the call.
void TCustomEasyEdit::FilterPopupList(TEasyListBox *list)
{
    if (!list)
        return;
    TEasyPopupWindow &pw = *FPopupWindow;
    const QString word = WordForPopup();
    // Reset first, so that the test below tells only of changes made during this call.
    pw.FChanged = false;
    int select = 0;
    if (!pw.FFilterStrings) {
        // Code strings are searched only if there is one for each shown string. Otherwise an index
        // found in them could belong to another entry.
        const bool codes = pw.CodeStrings().size() == pw.Strings().size();
        select = FindPopupItem(codes ? pw.CodeStrings() : pw.Strings(), word);
        // Nothing typed yet: the first entry is the one Enter takes.
        if (select < 0 && word.isEmpty())
            select = 0;
    } else {
        FilterPopupItems(pw, *list, word);
        select = 0;
    }
    // When visibility changed in an unfiltered list, the list box is filled again with the visible
    // entries only. No strings at all closes the popup instead.
    if (!pw.FFilterStrings && pw.FChanged) {
        if (pw.Strings().isEmpty()) {
            HidePopupListBox();
            return;
        }
        list->Clear();
        for (int i = 0; i < pw.Strings().size(); ++i)
            if (pw.GetItemVisible(i))
                list->AddRtfString(pw.Strings()[i], pw.GetImageIndex(i));
        list->SetRootNodeCount(int(list->Items().size()));
    }
    list->SetSelectedIndex(select);
    if (list->isVisible())
        SizePopupList(list);
    list->ScrollIntoView(select >= 0 ? select : 0);
    // A single remaining entry is selected even if it did not match the word, so that Enter takes
    // it.
    if (list->RootNodeCount() == 1)
        list->SetSelectedIndex(0);
    if (pw.FFilterStrings && QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void TCustomEasyEdit::SizePopupList(TEasyListBox *list)
{
    TEasyPopup *popup = CurrentEasyPopup();
    if (!popup || !list)
        return;
    const QScreen *screen = QGuiApplication::screenAt(popup->pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const int itemHeight = list->ItemHeight();
    const int quarter = screen ? screen->size().height() / 4 : 200;
    // Each row counts as the item height plus 5, up to a quarter of the screen and never less than
    // one item. With items of 20 on a screen 1080 high, 4 rows give 100, while 50 rows would need
    // 1250 and get 270.
    const int h = std::max(itemHeight, std::min(quarter, list->RootNodeCount() * (itemHeight + 5)));
    popup->resize(popup->width(), h);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The check starts from
    // the popup's original position, and a list that does not fit below it opens upwards.
    if (screen && screen->geometry().bottom() + 1 < popup->OriginalPopupPos().y() + h)
        popup->SetPopupDirectionUp();
}

// The list has the focus while it is open, so keys arrive here and are passed on to the editor
// where needed. The owner's handler comes first, then the list, then the choice below; a key set
// to 0 on the way is taken as used up.
void TCustomEasyEdit::PopupListKeyDown(QObject *sender, int &key, Qt::KeyboardModifiers shift)
{
    if (OnPopupKeyDown)
        OnPopupKeyDown(sender, key, shift);
    if (FPopupListBox)
        FPopupListBox->DefaultKeyDown(sender, key, shift);
    // These keys belong to the list, and the editor does not get them.
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_End:
    case Qt::Key_Home:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case 0:
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Insert:
    case Qt::Key_Delete: {
        // These keys move the caret or edit at it, so the list closes first and the editor then
        // handles the key as usual.
        HidePopupListBox();
        std::uint16_t vk = platform::QtKeyToVirtualKey(key, shift);
        KeyDown(vk, platform::QtModifiersToShift(shift));
        key = 0;
        break;
    }
    default: {
        // Other keys go to the editor while the list stays open. A key with no virtual key code is
        // not passed on, but it is still marked as used.
        std::uint16_t vk = platform::QtKeyToVirtualKey(key, shift);
        if (vk)
            KeyDown(vk, platform::QtModifiersToShift(shift));
        key = 0;
        break;
    }
    }
    // Checked after the key has done its work. For a list opened at column 5, Backspace down to
    // column 4 closes it, as does a move to another line.
    const QPoint caret = CurrentPosition();
    if (CurrentEasyPopup() && FPopupFlag &&
        (caret.y() != FAutoCompletePos.y() || caret.x() < FAutoCompletePos.x()))
        HidePopupListBox();
}

// Typed characters go into the document while the list follows. Three cases differ: a character
// that ends the word, one typed over a selection, and one that extends the word.
void TCustomEasyEdit::PopupListKeyPress(QObject *, QChar &key)
{
    if (key.unicode() < 32) {
        // Backspace and the like did their work as keys; the list follows the word.
        if (FPopupFlag && CurrentEasyPopup())
            FilterPopupList(FPopupListBox.get());
        return;
    }
    if (IsCodeParamChar(key)) {
        // The list closes without accepting an entry, and the character is typed as it is.
        HidePopupListBox();
        KeyPress(key);
    } else if (SelType() != TEasySelType::slNone) {
        HidePopupListBox();
        KeyPress(key);
        // The list was made for the text before the selection was typed over, so it is closed and
        // a new one is requested at once from the new caret position.
        ExecAutoCompleteNow(QLatin1Char(' '));
    } else {
        // The character goes in before the filter runs, because the filter reads the word from the
        // document.
        KeyPress(key);
        FilterPopupList(FPopupListBox.get());
    }
}

void TCustomEasyEdit::PopupListClick(QObject *sender)
{
    if (OnPopupListChanged)
        OnPopupListChanged(sender);
}

// Runs when the popup closes, whether or not an entry was taken. The flags are reset and
// DoPopupClosed is called in both cases; text is inserted only for an accepted entry.
void TCustomEasyEdit::AcceptPopupChoice(QWidget *, bool accept)
{
    TEasyListBox *list = FPopupListBox.get();
    const int index = list ? list->GetSelectedIndex() : -1;
    FPopupFlag = false;
    if (accept && index >= 0) {
        TEasyPopupWindow &pw = *FPopupWindow;
        if (FInTemplateCallBack) {
            // For templates each list entry has its template's index in Objects at the same place,
            // and InsertTemplate does the replacing itself.
            if (index < int(pw.Objects().size()))
                InsertTemplate(pw.Objects()[size_t(index)]);
        } else {
            TCustomEasyEditSource *s = EditSource();
            // The text to replace runs from FAutoCompletePos to the caret as it stands now, so
            // letters typed while the list was open are included.
            FAutoCompletePosEnd = CurrentPosition();
            QString text;
            if (pw.FFilterStrings) {
                text = kItemTypeStart + list->ReadCodeString(2) + kItemTypeEnd +
                       list->ReadCodeString(3);
            } else if (pw.CodeStrings().size() == list->Items().size()) {
                // As the owner gave it: a code text's backslashes are its own.
                text = pw.CodeStrings()[index];
            } else {
                text = list->Items()[index];
            }
            UndoGroup undo(s);
            bool updatePos = false;
            DoBeforeInsertPopup(text, updatePos);
            // The item-type markers are for the handler; whatever it left of them
            // never reaches the document.
            const qsizetype start = text.indexOf(kItemTypeStart);
            if (start >= 0) {
                const qsizetype from = start + kItemTypeStart.size();
                const qsizetype end = text.indexOf(kItemTypeEnd, from);
                text = text.left(start) + text.mid(from, end < 0 ? -1 : end - from);
            }
            text.remove(kItemTypeEnd);

            const QPoint pos = FAutoCompletePos;
            // For a start at column 4, a caret at column 7 of the same line gives the range 4 to
            // 7. A caret on another line or left of the start gives an empty range, so nothing is
            // deleted.
            const int endCol = FAutoCompletePosEnd.y() == pos.y()
                                   ? std::max(FAutoCompletePosEnd.x(), pos.x())
                                   : pos.x();
            const QString line =
                pos.y() < s->Strings().Count() ? s->Strings().GetStr(pos.y()) : QString();
            // Lengths are counted in characters of the stored line, while positions are columns.
            // The two differ as soon as a tab stands before them.
            const int from = s->GetRealChar(pos.y(), pos.x());
            const int to = s->GetRealChar(pos.y(), endCol);
            const QString typed = line.mid(from, std::max(0, to - from));
            {
                SourceUpdate u(s, oprInsert);
                SetSelection(TRect{}, TEasySelType::slNone);
                // If the text is already there in full, the document stays unchanged and the caret
                // just moves behind it.
                if (typed != text) {
                    s->JumpTo(pos.x(), pos.y());
                    // The caret may stand beyond the end of the line. The limits keep the deletion
                    // within characters that exist.
                    if (to > from && from < line.size())
                        s->DeleteString(std::min(to, int(line.size())) - from);
                    s->InsertString(text);
                    s->JumpTo(s->GetRelativeChar(pos.y(), from + int(text.size())), pos.y());
                } else {
                    s->JumpTo(endCol, pos.y());
                }
            }
            DoAfterInsertPopup();
        }
    }
    // Reset after a cancelled list as well, so that the next list is not taken for one of
    // templates.
    FInTemplateCallBack = false;
    DoPopupClosed();
}

// --- templates -------------------------------------------------------------------------

// Word is the word the handler matched the templates against: the range
// replaced is exactly that word, whatever else the editor counts as part of a
// word ("ab-lnk" with "lnk" keeps "ab-").
void TCustomEasyEdit::SelectWordForTemplate(const QString &Word)
{
    const TCustomEasyEditSource *s = EditSource();
    const QPoint caret = CurrentPosition();
    if (caret.y() >= s->Strings().Count())
        return;
    // Character indexes of the stored line (tabs as tabs), as GetRealChar gives them.
    const QString line = s->Strings().GetStr(caret.y());
    const int x = std::min(s->GetRealChar(caret.y(), caret.x()), int(line.size()));
    // With a word character right after the caret nothing is selected, so a template goes in
    // without replacing part of a word.
    if (x < int(line.size()) && IsWordChar(line[x]))
        return; // inside a word
    int begin = x;
    // The given word is used if the text before the caret ends with it. Otherwise the range runs
    // back over word characters: "ab-lnk" without a given word is taken whole.
    if (!Word.isEmpty() && QStringView(line).left(x).endsWith(Word))
        begin = x - int(Word.size());
    else
        while (begin > 0 && IsWordChar(line[begin - 1]))
            --begin;
    if (begin == x)
        return;
    SetSelection(TRect{s->GetRelativeChar(caret.y(), begin), caret.y(), caret.x(), caret.y()},
                 TEasySelType::slStream);
}

void TCustomEasyEdit::ShowCodeTemplates(std::uint8_t)
{
    FCodeTemplates->PopupWindow = FPopupWindow.get();
    // Templates are offered where the caret stands; a handler may move the point.
    FAutoCompletePos = CurrentPosition();
    QStringList strings;
    // The handler comes first: it may load the templates on the first request.
    if (OnAutoComplete) {
        bool allow = true, filter = false;
        // Here the handler's strings are not list entries: joined together they form the prefix
        // the templates are matched against.
        OnAutoComplete(this, strings, QChar(0), allow, filter);
        if (!allow)
            return;
    }
    // Checked only after the handler, which may have loaded the templates just now.
    if (FCodeTemplates->Count() == 0)
        return;
    QString prefix = strings.join(QStringLiteral("\r\n"));
    // Takes off at most two break characters, enough for one CR LF at the end of the prefix.
    for (int i = 0;
         i < 2 && (prefix.endsWith(QLatin1Char('\n')) || prefix.endsWith(QLatin1Char('\r'))); ++i)
        prefix.chop(1);
    // Selects what was typed for the template; InsertTemplate later deletes a selection that lies
    // within one line.
    SelectWordForTemplate(prefix);
    // Stays set while the list is open, so that AcceptPopupChoice reads the choice as a template
    // index.
    FInTemplateCallBack = true;
    std::vector<int> objects;
    const int exact = FCodeTemplates->TemplateToStrings(strings, objects, prefix);
    // A single match with exact equal to 0 is inserted directly, without a list.
    if (strings.size() == 1 && exact == 0) {
        if (!prefix.isEmpty()) {
            // The handler may have moved the point. The caret goes there first, so InsertTemplate
            // finds both at the same place and removes only the selected prefix.
            if (CurrentPosition() != FAutoCompletePos)
                EditSource()->JumpTo(FAutoCompletePos.x(), FAutoCompletePos.y());
        } else {
            FAutoCompletePos = CurrentPosition();
        }
        InsertTemplate(objects[0]);
        FInTemplateCallBack = false;
        return;
    }
    // The position is taken from the caret once more, and objects carries the template index of
    // each entry.
    ShowPopupListBox(strings, true, false, objects);
}

void TCustomEasyEdit::TemplatesCustomSort()
{
    FCodeTemplates->CustomSort();
}

// Works in three steps: remove what was typed, insert the lines with an indent, then place the
// caret at the template's mark or after its last text. An index outside the template list is
// ignored.
void TCustomEasyEdit::InsertTemplate(int index)
{
    if (index < 0 || index >= FCodeTemplates->Count())
        return;
    TCustomEasyEditSource *s = EditSource();
    SourceUpdate u(s, oprInsertBlock);
    UndoGroup undo(s);
    QStringList lines = FCodeTemplates->Items(index).Code;
    if (OnBeforeInsertPopup) {
        // The handler gets the template as one text with CR LF breaks, and its result is split at
        // the same breaks. A lone LF that it adds does not start a new template line here.
        QString joined = lines.join(QStringLiteral("\r\n"));
        bool updatePos = false;
        DoBeforeInsertPopup(joined, updatePos);
        lines = joined.split(QStringLiteral("\r\n"));
    }
    // The code below takes at least one line for granted, so an empty template becomes one empty
    // line.
    if (lines.isEmpty())
        lines << QString();
    TemplateFlag flag(s);

    // What was typed for the template (or the word selected for it) goes.
    QPoint caret = CurrentPosition();
    // Applies when the caret has moved right of the starting point on the same line: the text
    // between them becomes the selection, which is deleted next.
    if (caret != FAutoCompletePos && caret.y() == FAutoCompletePos.y() &&
        caret.x() > FAutoCompletePos.x()) {
        SetSelection(TRect{FAutoCompletePos.x(), caret.y(), caret.x(), caret.y()},
                     TEasySelType::slStream);
        s->JumpTo(FAutoCompletePos.x(), FAutoCompletePos.y());
    }
    if (SelType() == TEasySelType::slStream) {
        const TRect r = SelRect();
        // Only a selection within one line is deleted. One over several lines is merely cleared
        // and its text stays.
        if (r.Top == r.Bottom && r.Right > r.Left && r.Top < s->Strings().Count()) {
            const int from = s->GetRealChar(r.Top, r.Left);
            const int to = s->GetRealChar(r.Top, r.Right);
            s->JumpTo(r.Left, r.Top);
            s->DeleteString(to - from);
        }
    }
    SetSelection(TRect{}, TEasySelType::slNone);

    const QPoint c = CurrentPosition();
    const QString line = c.y() < s->Strings().Count() ? s->Strings().GetStr(c.y()) : QString();
    const int realX = std::min(s->GetRealChar(c.y(), c.x()), int(line.size()));
    const QString before = line.left(realX);
    // If only tabs stand before the caret, later lines repeat those tabs. Otherwise they get as
    // many spaces as the caret's column: after "ab" that is two. A caret beyond the text of an
    // empty line at column 6 gives six spaces.
    const bool tabsOnly =
        !before.isEmpty() &&
        std::all_of(before.begin(), before.end(), [](QChar ch) { return ch == QLatin1Char('\t'); });
    // Later lines start where the first one did: under the caret's column.
    const QString indent = tabsOnly ? before : QString(c.x(), QLatin1Char(' '));

    // The character with code 1 marks where the caret shall end up. The search stops at the first
    // one.
    int markLine = -1, markCol = -1;
    for (int k = 0; k < lines.size() && markLine < 0; ++k) {
        const qsizetype at = lines[k].indexOf(QChar(1));
        if (at >= 0)
            markLine = k, markCol = int(at);
    }

    // y and x follow the insertion as line and character index. They are turned into columns just
    // before each jump, since the inserted text may hold tabs.
    int y = c.y();
    int x = realX; // character index where the next text goes
    int markX = -1;
    for (int k = 0; k < lines.size(); ++k) {
        QString text = lines[k];
        if (k > 0) {
            s->JumpTo(s->GetRelativeChar(y, x), y);
            // Breaking behind the inserted text pushes the rest of the old line down, and the next
            // text goes in front of it. Inserting "1" and "2" at column 2 of "abcd" gives "ab1"
            // and "  2cd".
            s->BreakString();
            ++y;
            x = 0;
            text = indent + text;
        }
        // On the first line the mark counts from the insertion point, on later ones from the
        // indent. With the caret at index 4, a mark at 3 lands at 7; on a second line with an
        // indent of 4, a mark at 2 lands at 6.
        if (k == markLine)
            markX = x + (k > 0 ? int(indent.size()) : 0) + markCol;
        s->JumpTo(s->GetRelativeChar(y, x), y);
        s->InsertString(text);
        x += int(text.size());
    }
    if (markLine >= 0) {
        const int my = c.y() + markLine;
        // The mark is removed only now, when all lines are in place, and the deletion leaves the
        // caret where the mark stood.
        s->JumpTo(s->GetRelativeChar(my, markX), my);
        s->DeleteString(1);
    } else {
        s->JumpTo(s->GetRelativeChar(y, x), y);
    }
    DoAfterInsertPopup();
}

// --- hints -----------------------------------------------------------------------------

void TCustomEasyEdit::ShowPopupHint(const QString &text, QPoint point, bool autoHide)
{
    ShowPopupHintEx(text, point, autoHide, true);
}

void TCustomEasyEdit::ShowPopupHintEx(const QString &text, QPoint point, bool autoHide,
                                      bool keepActive)
{
    // The keep flag and the hide mode are set before the hint appears, so they already hold for
    // this hint.
    FKeepHint = keepActive;
    PopupHint()->AutoHide = autoHide;
    PopupHint()->ActivateHintAtPos(point, text);
}

void TCustomEasyEdit::ShowPopupColorHint(int color, QPoint point, bool autoHide)
{
    ShowPopupColorHintEx(color, point, autoHide, true);
}

void TCustomEasyEdit::ShowPopupColorHintEx(int color, QPoint point, bool autoHide, bool keepActive)
{
    FKeepHint = keepActive;
    PopupHint()->AutoHide = autoHide;
    PopupHint()->ActivateColorHintAtPos(point, color);
}

void TCustomEasyEdit::HidePopupHint()
{
    if (FPopupHint && FPopupHint->Visible())
        FPopupHint->CancelHint();
    // Cleared even when no hint was visible, since IsCollapsedMarkAt sets it before a hint is
    // shown.
    FCollapsedHint = false;
}

void TCustomEasyEdit::DisplayHintAbove(const QString &text, bool autoHide, QPoint hintPos)
{
    const QPoint at = mapToGlobal(TextToPixelPoint(hintPos)) - QPoint(0, DefaultLineHeight());
    ShowPopupHint(text, at, autoHide);
}

void TCustomEasyEdit::DisplayColorHintAbove(int color, bool autoHide, QPoint hintPos)
{
    const QPoint at = mapToGlobal(TextToPixelPoint(hintPos)) - QPoint(0, 28);
    ShowPopupColorHint(color, at, autoHide);
}

void TCustomEasyEdit::StartHintTimer()
{
    QObject::disconnect(&FHintTimer, nullptr, nullptr, nullptr);
    QObject::connect(&FHintTimer, &QTimer::timeout, this, [this] {
        // StopHintTimer has to come before ShowFoldHint: it also hides the hint and clears
        // FCollapsedHint, and in the other order the new hint would vanish at once.
        StopHintTimer();
        ShowFoldHint();
    });
    FHintTimer.start(FHintPause);
}

void TCustomEasyEdit::StopHintTimer()
{
    FHintTimer.stop();
    // Stopping the timer also takes away a hint that is already visible, so one call ends both the
    // waiting and the showing.
    HidePopupHint();
}

// The mark fills the columns right after the text. On a line of 10 characters with "..." these are
// columns 10 to 12. A negative startChar tests the single column aChar; otherwise the answer is
// whether the range from startChar to aChar touches the mark, so 8 to 10 does and 8 to 9 does not.
bool TCustomEasyEdit::IsOnCollapsedMark(int line, int startChar, int aChar) const
{
    const TCustomEasyEditSource *s = EditSource();
    // Hidden lines, the painted mark and the fold hints all have to be switched on, or no place
    // counts as being on the mark.
    if (!s->HasOption(srAllowHiddenLines) ||
        !FCollapseOptions.has(TEasyCollapseOption::coPaintCollapsedButtons) ||
        !FCollapseOptions.has(TEasyCollapseOption::coShowCollapsedHints))
        return false;
    const TEasyStrings &strings = s->Strings();
    if (line < 0 || line >= strings.Count() || !strings.GetCollapsed(line))
        return false;
    const int len = int(strings[line].size());
    QString mark = strings.GetHiddenMark(line);
    if (mark.isEmpty())
        mark = QStringLiteral("...");
    const int markLen = int(mark.size());
    if (startChar < 0)
        return aChar >= len && aChar < len + markLen;
    return startChar < len + markLen && aChar >= len;
}

// More than a test: a hit also stores the position, which ShowFoldHint uses later when the hint
// timer runs out. A miss leaves the stored values alone.
bool TCustomEasyEdit::IsCollapsedMarkAt(QPoint clientPoint)
{
    const QPoint p = PixelToTextPoint(clientPoint);
    if (!IsOnCollapsedMark(p.y(), -1, p.x()))
        return false;
    FCollapseHintPos = p;
    FCollapsedHint = true;
    return true;
}

void TCustomEasyEdit::ShowFoldHint()
{
    const TEasyStrings &strings = EditSource()->Strings();
    const int folded = FCollapseHintPos.y();
    // The position was stored before the pause, and the document may have become shorter in the
    // meantime.
    if (folded < 0 || folded >= strings.Count())
        return;
    const int level = strings.GetHiddenLevel(folded);
    QStringList lines;
    for (int i = folded + 1; i < strings.Count(); ++i) {
        // The hidden lines directly below the fold are shown, up to the first visible one or one
        // of a lower level.
        if (strings.GetLineVisible(i) || strings.GetHiddenLevel(i) < level)
            break;
        // Shows 20 lines at most. Only when a 21st follows does the last one get "..." added, so
        // exactly 20 lines appear without it.
        if (lines.size() == 20) {
            lines.last() += QStringLiteral("...");
            break;
        }
        lines << strings[i];
    }
    if (lines.isEmpty())
        return;
    const QPoint at =
        mapToGlobal(TextToPixelPoint(FCollapseHintPos) + QPoint(0, DefaultLineHeight()));
    // The lines are shown as text, never read as formatting.
    ShowPopupHint(EscapeRtfText(lines.join(QStringLiteral("\r\n"))), at, false);
    FCollapsedHint = true;
}

bool TCustomEasyEdit::PopupListHasFocus() const
{
    return FPopupListBox && FPopupListBox->isVisible() && FPopupListBox->hasFocus();
}

bool TCustomEasyEdit::HasEditFocus() const
{
    // While the list is open the keyboard focus lies there, yet the user is still typing in the
    // editor, so the list's focus counts as the editor's own.
    return hasFocus() || PopupListHasFocus();
}

// --- events ----------------------------------------------------------------------------

void TCustomEasyEdit::DoBeforeInsertPopup(QString &text, bool &updatePos)
{
    if (OnBeforeInsertPopup)
        OnBeforeInsertPopup(this, text, updatePos);
}

void TCustomEasyEdit::DoAfterInsertPopup()
{
    if (OnAfterInsertPopup)
        OnAfterInsertPopup(this);
}

void TCustomEasyEdit::DoPopupClosed()
{
    if (OnPopupClosed)
        OnPopupClosed(this);
}

void TCustomEasyEdit::DoPopupDropped()
{
    if (OnPopupDropped)
        OnPopupDropped(this);
}

void TCustomEasyEdit::DoGetHintPos(QPoint &hintPos)
{
    if (OnGetHintPos)
        OnGetHintPos(this, hintPos);
}

bool TCustomEasyEdit::DoFindStringInPopup(const QStringList &strings, const QString &word,
                                          int &index)
{
    // Stays false without a handler, which tells FindPopupItem to do its own search.
    bool handled = false;
    if (OnFindStringInPopup)
        OnFindStringInPopup(this, strings, word, index, handled);
    return handled;
}

} // namespace editor
