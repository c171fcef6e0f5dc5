#pragma once

// One table of every key combination the user gave to a library snippet, a
// saved macro or a command, built lazily in that order; running the
// snippet and macro keys when the main window gets them; telling dialogs
// whether a combination is free.

#include <QKeySequence>
#include <QString>

#include <vector>

namespace extensibility {

// A shortcut value: the virtual key in the low byte, plus 0x2000 Shift,
// 0x4000 Ctrl, 0x8000 Alt; 0 for none.
int ShortcutValue(const QKeySequence &Key);
QKeySequence ShortcutOfValue(int Value);
QString ShortcutValueText(int Value);

enum class TKBShortcutType { kbsSnippet, kbsLibrary, kbsMacro, kbsAction };

struct TKBShortcutData {
    int Shortcut = 0;
    TKBShortcutType AssignedType = TKBShortcutType::kbsAction;
    QString Description;
    // For library snippets: the folder path and the title, looked up again
    // when the key runs, so a table built before an edit never reaches a
    // snippet that is gone.
    QString LinkFolder;
};

void BuildKBShortcuts();
void EnsureKBShortcuts();
void ClearKBShortcuts();
const std::vector<TKBShortcutData> &KBShortcuts();
bool FindKBShortcut(int Shortcut, TKBShortcutData &Data);
// The conflict message for a combination owned by Data.
QString ShortcutTakenMessage(const TKBShortcutData &Data);
// True when nobody owns Shortcut; otherwise shows who does and is false.
bool IsShortcutFree(int Shortcut);
bool ExecuteKBShortcut(int Shortcut);

// On the first start of a new program version: the Ctrl+` that older
// versions gave the toolbar search box moves to Go to Anything, unless the
// user already gave that command a key. FileName is keyboard.ini.
void MigrateKeyboardShortcuts(const QString &FileName, bool FirstRunOfVersion);
bool PlayMacroByShortcut(int Shortcut);

} // namespace extensibility
