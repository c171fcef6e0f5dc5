#pragma once

// Keys typed ahead of a closing window. The window system sends each key to
// the window that had the keyboard when the key was pressed, so keys typed
// right after the Enter that closes a small window (Go To, a tag dialog)
// still come addressed to that window after it has closed. They are handed,
// in the order typed, to where the keyboard went once it closed: the editor,
// as a key typed there, or a menu command when the key is one. To that end a
// closing window hands the keyboard to the main window before it goes, and
// is deleted only after a moment, since the window system drops keys for a
// window that no longer exists.

class QObject;

namespace shell {

// Hands the keys on while Owner (the main window) lives.
void InstallTypeAheadKeys(QObject *Owner);

} // namespace shell
