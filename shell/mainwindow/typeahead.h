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

class QObject;

namespace shell {

// Hands the keys on while Owner (the main window) lives.
void InstallTypeAheadKeys(QObject *Owner);

} // namespace shell
