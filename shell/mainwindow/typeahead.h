#pragma once

// Keys typed ahead of a closing window. The window system sends each key to
// the window that had the keyboard when the key was pressed, so keys typed
// right after the Enter that closes a small window (Go To, a tag dialog, a
// message box) still come addressed to that window after it has closed, or
// after it is gone. They are handed, in the order typed, to where the
// keyboard went once it closed: the editor, as a key typed there, or a menu
// command when the key is one. To that end a window that has the keyboard
// hands it to the window below it before it is hidden, so that no key finds
// the keyboard nowhere.
//
// Keys typed right after a command's key (F8, then Enter for the colour
// picker it opens) have all been sent to the window the command was typed in
// by the time the command runs; a dialog it opens blocks that window, and
// they would be lost. When the window system says keys are typed behind a
// command's key, the key and those behind it wait, and are handed on one by
// one from the event loop: the command runs, and the keys after it go where
// the keyboard is then, the dialog while it is up.

class QObject;

namespace shell {

// Hands the keys on while Owner (the main window) lives.
void InstallTypeAheadKeys(QObject *Owner);

} // namespace shell
