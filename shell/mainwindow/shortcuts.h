#pragma once

// The keyboard shortcuts of the whole program, decided in one order before
// the focused control sees the key: the file explorer's own keys, copy, cut
// and paste in the editor, closing a document, the user's own shortcuts
// (snippets, library items, macros), then the commands, list by list. While
// the focus is in a find window, go to anything, an AI prompt or a modal
// window, Enter and the editing keys belong to that window.

#include <QKeySequence>
#include <QString>

#include <functional>

class QAction;
class QObject;

namespace shell {

enum class TShortcutRoute {
    None,          // not a shortcut: the focused control gets the key
    FileExplorer,  // the file explorer's own key (F2, F5)
    Copy,          // copy in the editor (the selection, or the text at the caret)
    Cut,           // cut in the editor (the selection, or the word at the caret)
    Paste,         // paste into the editor (a new document first when none)
    CloseDocument, // Ctrl+F4
    UserShortcut,  // taken by the user's shortcut assignments
    Refused,       // the focused window keeps the key
    Command,       // a command of the action lists
};

// What the order asks about the moment the key comes.
struct TShortcutContext {
    bool FileExplorerExists = false;
    std::function<bool(const QKeySequence &Key)> FileExplorerTakes;
    bool EditorFocused = false;
    bool CompletionShown = false;
    std::function<bool(const QKeySequence &Key)> UserShortcutTakes;
    // The focus is in a find, go-to-anything or AI prompt window, or in a
    // modal window.
    bool FocusInPromptWindow = false;
    // The command that has Key, searched list by list; empty for none.
    std::function<QString(const QKeySequence &Key)> FindCommand;
};

// Where a key with its modifiers goes. Command names the command then.
TShortcutRoute RouteShortcut(const QKeySequence &Key, const TShortcutContext &Context,
                             QString *Command = nullptr);

// Enter or an editing key: the keys a prompt window keeps for itself.
bool IsPromptWindowKey(const QKeySequence &Key);

// The enabled command with Key as a shortcut, asked in the order
// alStandard, alTools, alMarkup, alCSS, alScript; null for none.
QAction *FindShortcutCommand(const QKeySequence &Key);

// Runs the order for every key of the program while Owner (the main window)
// lives.
void InstallShortcutOrder(QObject *Owner);

} // namespace shell
