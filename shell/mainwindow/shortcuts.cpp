/*
 * Catches key presses before the focused control or Qt's own shortcut handling acts on them, and
 * decides who gets each one. An application-wide event filter looks at the ShortcutOverride event
 * that Qt sends ahead of a key press, fills a context from the active editor, the hooks and the
 * focus, and asks the routing function for a route. The routing itself only reads that context and
 * calls its callbacks, so the order can be followed without any window. When a route is carried
 * out here, the filter remembers the combination and drops the key press that follows.
 */
#include "shell/mainwindow/shortcuts.h"

#include "documents/editing/mz_editor.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace shell {

namespace {

// Only the first chord of a sequence counts: Ctrl+K, Ctrl+C is judged as Ctrl+K. An empty sequence
// gives the default combination, Qt::Key_unknown without modifiers, which matches none of the
// fixed keys.
QKeyCombination combinationOf(const QKeySequence &Key)
{
    return Key.isEmpty() ? QKeyCombination() : Key[0];
}

bool isFunctionKey(Qt::Key Key)
{
    return Key >= Qt::Key_F1 && Key <= Qt::Key_F12;
}

// The commands that have Key, enabled ones only, list by list.
QList<QAction *> commandsWith(const QKeySequence &Key)
{
    // The list order is the priority, since callers take the first entry. Disabled commands drop
    // out, so a key shared by one enabled and one disabled command yields a single entry.
    QList<QAction *> found;
    TDataActions *actions = TDataActions::Instance();
    if (!actions)
        return found;
    for (TActionListId id :
         {TActionListId::alStandard, TActionListId::alTools, TActionListId::alMarkup,
          TActionListId::alCSS, TActionListId::alScript})
        for (QAction *a : actions->List(id)->Actions())
            if (a->isEnabled() && a->shortcuts().contains(Key))
                found << a;
    return found;
}

// Applies the order to the keys of the program's own windows.
class TShortcutFilter : public QObject {
public:
    explicit TShortcutFilter(QObject *Owner) : QObject(Owner) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // A default-constructed FSwallow means that nothing is pending.
        if (Event->type() == QEvent::KeyPress && FSwallow != QKeyCombination()) {
            // The key press that follows a shortcut the order ran.
            const auto *key = static_cast<QKeyEvent *>(Event);
            if (key->keyCombination() == FSwallow) {
                FSwallow = QKeyCombination();
                return true;
            }
        }
        if (Event->type() != QEvent::ShortcutOverride)
            return QObject::eventFilter(Watched, Event);
        // A new key makes the remembered one stale. Without this reset, a press that never arrived
        // would cause a later, unrelated press of the same combination to be lost.
        FSwallow = QKeyCombination();
        auto *widget = qobject_cast<QWidget *>(Watched);
        if (!widget || !isProgramWindow(widget->window()))
            return false;
        auto *event = static_cast<QKeyEvent *>(Event);
        const QKeySequence key(event->keyCombination());
        // Plain typing leaves here, before any context is built. Shift+A or F5 goes on to the
        // order, while a bare A or Delete does not.
        if (event->modifiers() == Qt::NoModifier && !isFunctionKey(Qt::Key(event->key())))
            return false;
        TShortcutContext context;
        editor::TCustomEasyEdit *edit = documents::GetActiveEditor();
        context.EditorFocused = edit && edit->hasFocus();
        context.CompletionShown = edit && edit->PopupWindowVisible();
        // An empty hook stays empty in the context, and the routing tests for that before calling
        // it.
        const auto &user = Hooks().Extensibility.RunUserShortcut;
        context.UserShortcutTakes = user;
        const auto &findFocus = Hooks().Search.FindFormHasFocus;
        context.FocusInPromptWindow =
            QApplication::activeModalWidget() != nullptr || (findFocus && findFocus());
        // Qt runs an unambiguous command by itself; the order only chooses
        // between commands that share a key.
        context.FindCommand = [](const QKeySequence &K) {
            const QList<QAction *> all = commandsWith(K);
            return all.size() > 1 ? all.first()->objectName() : QString();
        };
        QString command;
        switch (RouteShortcut(key, context, &command)) {
        case TShortcutRoute::Copy:
            documents::CopyFromEditor();
            break;
        case TShortcutRoute::Cut:
            // The editor needs no null test: Cut is routed only when EditorFocused or
            // CompletionShown is true, and both require an editor.
            edit->HidePopupListBox();
            documents::CutFromEditor();
            break;
        case TShortcutRoute::Paste:
            if (edit)
                edit->HidePopupListBox();
            documents::PasteIntoEditor();
            break;
        case TShortcutRoute::CloseDocument:
            if (edit && edit->PopupWindowVisible())
                edit->HidePopupListBox();
            if (TDataActions *actions = TDataActions::Instance())
                actions->Action(QStringLiteral("ActClose"))->trigger();
            break;
        // The hook was already called while the route was being chosen, and its true result led
        // here, so only the swallowing below remains.
        case TShortcutRoute::UserShortcut:
            break;
        case TShortcutRoute::Command:
            if (TDataActions *actions = TDataActions::Instance())
                actions->Action(command)->trigger();
            break;
        case TShortcutRoute::Refused:
            // The focused window gets the key as a key press.
            event->accept();
            // Returns without setting FSwallow, unlike the routes that end below, because this key
            // press has to reach the focused window.
            return true;
        case TShortcutRoute::FileExplorer:
        case TShortcutRoute::None:
            return false;
        }
        // Accepting the override keeps Qt from running a shortcut for the key, but Qt then
        // delivers it as an ordinary key press, which FSwallow has to stop. It is set after the
        // command has run, because keys handled in an event loop opened by the command would reset
        // it.
        event->accept();
        FSwallow = event->keyCombination();
        return true;
    }

private:
    static bool isProgramWindow(QWidget *Top)
    {
        TMirovel *w = Mirovel();
        if (!Top || !w)
            return false;
        return Top == w || ChildFormManager().IsHostWindow(Top);
    }

    QKeyCombination FSwallow;
};

} // namespace

bool IsPromptWindowKey(const QKeySequence &Key)
{
    const QKeyCombination k = combinationOf(Key);
    // The keypad flag is removed so that keypad keys compare like those of the main block.
    const Qt::KeyboardModifiers mods = k.keyboardModifiers() & ~Qt::KeypadModifier;
    switch (k.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // Ctrl and Shift may be held, Alt may not: Ctrl+Left belongs to the prompt window,
        // Alt+Left does not.
        return !(mods & Qt::AltModifier);
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Z:
    case Qt::Key_Y:
        // Needs Ctrl and nothing else, so Ctrl+Z is kept but Ctrl+Shift+Z can still reach a
        // command.
        return mods == Qt::ControlModifier;
    default:
        return false;
    }
}

// The first matching step wins, so moving a step changes who gets a key. Ctrl+F4, for example,
// closes the document before the user's shortcuts are asked. UserShortcutTakes may act on the key
// as well as answer, so call this once per key. Command is written only for the Command route.
TShortcutRoute RouteShortcut(const QKeySequence &Key, const TShortcutContext &Context,
                             QString *Command)
{
    const QKeyCombination k = combinationOf(Key);
    const Qt::Key key = k.key();
    const Qt::KeyboardModifiers mods = k.keyboardModifiers() & ~Qt::KeypadModifier;
    // 2.
    if (Context.FileExplorerExists && mods == Qt::NoModifier &&
        (key == Qt::Key_F5 || key == Qt::Key_F2))
        return Context.FileExplorerTakes && Context.FileExplorerTakes(Key)
                   ? TShortcutRoute::FileExplorer
                   : TShortcutRoute::None;
    // 3. and 4.: Ctrl alone, not with Shift or Alt.
    if (mods == Qt::ControlModifier) {
        // Copy needs the focus in the editor, whereas cut and paste also apply while just the
        // completion list is shown. Otherwise Ctrl+C falls through to the later steps.
        if (key == Qt::Key_C && Context.EditorFocused)
            return TShortcutRoute::Copy;
        if ((key == Qt::Key_X || key == Qt::Key_V) &&
            (Context.EditorFocused || Context.CompletionShown))
            return key == Qt::Key_X ? TShortcutRoute::Cut : TShortcutRoute::Paste;
        // 5.
        if (key == Qt::Key_F4)
            return TShortcutRoute::CloseDocument;
    }
    // 6.
    if ((mods != Qt::NoModifier || (key >= Qt::Key_F1 && key <= Qt::Key_F12)) &&
        Context.UserShortcutTakes && Context.UserShortcutTakes(Key))
        return TShortcutRoute::UserShortcut;
    // 7.
    if (Context.FocusInPromptWindow && IsPromptWindowKey(Key))
        return TShortcutRoute::Refused;
    // 8.
    const QString command = Context.FindCommand ? Context.FindCommand(Key) : QString();
    if (command.isEmpty())
        return TShortcutRoute::None;
    if (Command)
        *Command = command;
    return TShortcutRoute::Command;
}

QAction *FindShortcutCommand(const QKeySequence &Key)
{
    // Unlike the filter's lookup, this also reports a command that is alone in having the key.
    const QList<QAction *> all = commandsWith(Key);
    return all.isEmpty() ? nullptr : all.first();
}

void InstallShortcutOrder(QObject *Owner)
{
    // The filter is a child of Owner, so the pointer becomes null when Owner is destroyed and a
    // later call can install a new one. Until then further calls do nothing, even with another
    // Owner.
    static QPointer<TShortcutFilter> filter;
    if (filter)
        return;
    filter = new TShortcutFilter(Owner);
    qApp->installEventFilter(filter);
}

} // namespace shell
