/*
 * Shows a small popup beside the caret that offers to switch off an automatic editing feature and,
 * for a re-indented paste, to take its effect back. ExecuteSmartTag records the feature, places
 * the window and starts the close timer; the menu handlers then act on that recorded type and end
 * in CloseSmart. For the paste, CacheUndoPos has to run before ExecuteSmartTag, because the undo
 * handler relies on the editor, undo position and lines it stored. One window, held by instance(),
 * is reused for successive offers.
 */
#include "documents/smart/frmSmart.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/stringsu.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace documents {

namespace {

constexpr int kCloseMs = 4000;

// Made on first use and kept until FreeSmartTag; a popup still alive when the
// process ends is left to it (a widget must not outlive the application
// object, so no static destructor may free it).
QPointer<TfmSmart> &instance()
{
    static QPointer<TfmSmart> form;
    return form;
}

// The shell's hook takes precedence over focusing the active editor directly; with neither
// present, focus stays where it is.
void focusEditor()
{
    if (const auto &focus = ShellHooks().SetEditorFocus)
        focus();
    else if (editor::TCustomEasyEdit *e = GetActiveEditor())
        e->setFocus(Qt::OtherFocusReason);
}

} // namespace

// The switch has no default, so a value outside the listed ones falls through to an empty caption.
QString SmartOptionCaption(TSmartButtonType Type)
{
    switch (Type) {
    case TSmartButtonType::sbtTagAutoComplete:
        return foundation::strSMTagAutoComplete;
    case TSmartButtonType::sbtCSSBraceComplete:
        return foundation::strSMBraceAutoComplete;
    case TSmartButtonType::sbtCurlyBracketComplete:
        return foundation::strSMCurlyBracketAutoComplete;
    case TSmartButtonType::sbtRoundBracketComplete:
        return foundation::strSMRoundBracketAutoComplete;
    case TSmartButtonType::sbtSquareBracketComplete:
        return foundation::strSMSquareBracketAutoComplete;
    case TSmartButtonType::sbtSingleQuoteComplete:
        return foundation::strSMSingleQuoteAutoComplete;
    case TSmartButtonType::sbtDoubleQuoteComplete:
        return foundation::strSMDoubleQuoteAutoComplete;
    case TSmartButtonType::sbtCurlyBracketIndent:
        return foundation::strSMCurlyBracketAutoIndent;
    case TSmartButtonType::sbtAutoReplace:
        return foundation::strDisableAutoReplace;
    case TSmartButtonType::sbtTagAutoIndent:
        return foundation::strSMTagAutoIndent;
    case TSmartButtonType::sbtReindentOnPaste:
        return foundation::strSMReindentOnPaste;
    }
    return QString();
}

// Returns a reference into the live options, so assigning to the result changes the setting
// itself. Re-indent on paste shares the final return with unlisted values, because a reference
// must always be returned.
bool &SmartSetting(TSmartButtonType Type)
{
    foundation::TProgramOptions &o = foundation::Options;
    switch (Type) {
    case TSmartButtonType::sbtTagAutoComplete:
        return o.HTML.AutoComplete;
    case TSmartButtonType::sbtCSSBraceComplete:
        return o.CSS.CompleteBraces;
    case TSmartButtonType::sbtCurlyBracketComplete:
        return o.Settings.CurlyBracketAutoComplete;
    case TSmartButtonType::sbtRoundBracketComplete:
        return o.Settings.optRoundBracketAutoComplete;
    case TSmartButtonType::sbtSquareBracketComplete:
        return o.Settings.SquareBracketAutoComplete;
    case TSmartButtonType::sbtSingleQuoteComplete:
        return o.Settings.SingleQuoteAutoComplete;
    case TSmartButtonType::sbtDoubleQuoteComplete:
        return o.Settings.DoubleQuoteAutoComplete;
    case TSmartButtonType::sbtCurlyBracketIndent:
        return o.Settings.CurlyBracketAutoIndent;
    case TSmartButtonType::sbtAutoReplace:
        return o.Settings.AutoReplace;
    case TSmartButtonType::sbtTagAutoIndent:
        return o.HTML.AutoIndent;
    case TSmartButtonType::sbtReindentOnPaste:
        break;
    }
    return o.Settings.ReindentOnPaste;
}

// The window flags and WA_ShowWithoutActivating keep the popup from taking focus, so typing can go
// on in the editor while it is shown.
TfmSmart::TfmSmart()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("fmSmart"));
    setWindowTitle(QStringLiteral("Smart Tag"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tbMenu = new QToolButton(this);
    tbMenu->setObjectName(QStringLiteral("tbMenu"));
    tbMenu->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    tbMenu->setAutoRaise(true);
    tbMenu->setPopupMode(QToolButton::InstantPopup);
    tbMenu->setToolTip(QStringLiteral("Smart Tag"));
    Menu = new QMenu(tbMenu);
    tbOption = Menu->addAction(QStringLiteral("&Disable This Feature"));
    tbUndo = Menu->addAction(style()->standardIcon(QStyle::SP_ArrowBack),
                             QStringLiteral("&Undo This Feature"));
    tbUndo->setVisible(false);
    Menu->addSeparator();
    tbDisable = Menu->addAction(QStringLiteral("Disable &Smart Button"));
    Menu->addSeparator();
    tbClose = Menu->addAction(QStringLiteral("&Close"));
    tbMenu->setMenu(Menu);
    layout->addWidget(tbMenu);
    QObject::connect(Menu, &QMenu::aboutToShow, this, [this] { tbMenuPopup(); });
    QObject::connect(tbOption, &QAction::triggered, this, [this] { tbOptionClick(); });
    QObject::connect(tbUndo, &QAction::triggered, this, [this] { tbUndoClick(); });
    QObject::connect(tbDisable, &QAction::triggered, this, [this] { tbDisableClick(); });
    QObject::connect(tbClose, &QAction::triggered, this, [this] { tbCloseClick(); });
    CloseTimer.setInterval(kCloseMs);
    QObject::connect(&CloseTimer, &QTimer::timeout, this, [this] { CloseTimerTimer(); });
    adjustSize();
}

TfmSmart::~TfmSmart() = default;

// Treats Caret as the top of the text line: lower positions clear the line's height, upper ones
// the popup's own. With caret (100, 200), line height 16, size 24x24 and offset 2, lower right
// gives (102, 218) and upper left gives (74, 174).
QPoint TfmSmart::PlaceFor(QPoint Caret, int LineHeight, QSize Size, TSmartButtonPos Pos, int Offset)
{
    const bool lower =
        Pos == TSmartButtonPos::sbpLowerLeft || Pos == TSmartButtonPos::sbpLowerRight;
    const bool right =
        Pos == TSmartButtonPos::sbpUpperRight || Pos == TSmartButtonPos::sbpLowerRight;
    QPoint p = Caret;
    if (lower)
        p.ry() += LineHeight + Offset;
    else
        p.ry() -= Size.height() + Offset;
    if (right)
        p.rx() += Offset;
    else
        p.rx() -= Size.width() + Offset;
    return p;
}

void TfmSmart::ExecuteSmartTag(TSmartButtonType Type, TSmartButtonPos Pos, int Offset)
{
    // The earlier offer only gives way: the lines a re-indented paste cached
    // just before this call stay for its Undo.
    CloseTimer.stop();
    hide();
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e)
        return;
    // Remembered for the menu: tbOptionClick uses it to pick the setting to clear, tbUndoClick to
    // decide whether undo applies.
    SmartButtonType = Type;
    // The popup is a top-level window, so the caret's viewport position is converted to screen
    // coordinates.
    const QPoint caret = e->viewport()->mapToGlobal(e->TextToPixelPoint(e->CurrentPosition()));
    const int lineHeight = QFontMetrics(e->Font()).height();
    // The window is reused, so an undo entry shown for an earlier paste must be hidden again
    // before this type is looked at.
    tbUndo->setVisible(false);
    tbOption->setText(SmartOptionCaption(Type));
    if (Type == TSmartButtonType::sbtReindentOnPaste) {
        tbUndo->setText(foundation::strSMUndoReindentOnPaste);
        tbUndo->setVisible(true);
    }
    // The new caption and the undo entry are in place by now; sizing must come before the move, as
    // PlaceFor works from size().
    adjustSize();
    move(PlaceFor(caret, lineHeight, size(), Pos, Offset));
    // A new offer starts with the flag cleared, so the timer may close it even if the previous
    // offer's menu was opened.
    MenuUsed = false;
    show();
    raise();
    CloseTimer.start();
    focusEditor();
}

// CurItem is the undo list's count to roll back to, and SL holds the lines to paste once that is
// done.
void TfmSmart::CacheUndoPos(editor::TCustomEasyEdit *Editor, int CurItem, const QStringList &SL)
{
    CachedEditor = Editor;
    CachedUndoPos = CurItem;
    CachedSL = SL;
}

void TfmSmart::tbOptionClick()
{
    SmartSetting(SmartButtonType) = false;
    try {
        foundation::SaveSettings();
    } catch (...) {
        // The setting holds for this run even when the store refuses it.
    }
    CloseSmart();
}

// Rolls the editor back to the cached undo count, then pastes the cached lines with re-indenting
// off. If the editor is gone or no longer the active one, the popup just closes and no text
// changes.
void TfmSmart::tbUndoClick()
{
    editor::TCustomEasyEdit *e = CachedEditor.data();
    if (SmartButtonType != TSmartButtonType::sbtReindentOnPaste || !e || GetActiveEditor() != e) {
        CloseSmart();
        return;
    }
    editor::TCustomEasyEditSource &source = *e->EditSource();
    // With a cached position of 5 and 8 entries in the list, this undoes until 5 or fewer remain.
    // One Undo may remove several entries, so the count is read afresh on each pass.
    while (e->CanUndo() && source.UndoList().Count() > CachedUndoPos) {
        const int before = source.UndoList().Count();
        e->Undo();
        if (source.UndoList().Count() >= before)
            break; // nothing more to take back
    }
    bool &reindent = foundation::Options.Settings.ReindentOnPaste;
    const bool saved = reindent;
    // The paste works from a local copy, so a CloseSmart during it cannot empty the lines being
    // inserted.
    const QStringList lines = CachedSL;
    // Off just for this paste, so that the lines go in as cached. Both the normal and the throwing
    // path put back the previous value, which may already have been false.
    reindent = false;
    try {
        if (!lines.isEmpty())
            e->PasteStrings(lines, editor::TEasySelType::slStream);
    } catch (...) {
        reindent = saved;
        throw;
    }
    reindent = saved;
    CloseSmart();
    focusEditor();
}

void TfmSmart::tbDisableClick()
{
    // Turns off the popup feature as a whole and leaves the editing feature it was offered for
    // unchanged. As in tbOptionClick, a failed save still leaves the new value in force for this
    // run.
    foundation::Options.Settings.SmartButton = false;
    try {
        foundation::SaveSettings();
    } catch (...) {
    }
    CloseSmart();
}

// Once the menu has been used the timer no longer closes the popup; it then stays until a menu
// action, CloseSmartTag or a new offer.
void TfmSmart::CloseTimerTimer()
{
    if (!MenuUsed)
        CloseSmart();
}

// Drops the cached lines as well as hiding, so an offer that must keep them, as in
// ExecuteSmartTag, hides the window itself instead of calling this.
void TfmSmart::CloseSmart()
{
    CloseTimer.stop();
    CachedSL.clear();
    hide();
}

// The QPointer turns null when the widget is deleted, so a call after FreeSmartTag builds a new
// one.
TfmSmart &fmSmart()
{
    QPointer<TfmSmart> &form = instance();
    if (!form)
        form = new TfmSmart;
    return *form;
}

// Looks at instance() rather than fmSmart(), so closing never creates the popup. A hidden one is
// left alone, along with any lines cached for an offer about to be shown.
void CloseSmartTag()
{
    if (TfmSmart *form = instance().data(); form && form->isVisible())
        form->CloseSmart();
}

// Deleting null does nothing, so this may be called when no popup was made, or twice. It has to
// run while the application object still exists.
void FreeSmartTag()
{
    delete instance().data();
}

} // namespace documents
