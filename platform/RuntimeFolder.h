#pragma once

// The user's private runtime folder, where one running instance of the
// program is found by the next: its lock files and its hand-off socket.

#include <QString>

namespace platform {

// $XDG_RUNTIME_DIR/Vendrel-Corvane, or /tmp/Vendrel-Corvane-<uid> when the
// session has no runtime folder. The folder is created with mode 0700; an
// existing one must be a real folder (not a link) owned by this user, or the
// answer is empty and the program runs without single-instance support.
QString privateRuntimeFolder();

// A short name for one program set-up: the same user with the same settings
// folder gets the same name, so two portable copies with their own settings
// never hand files to each other.
QString instanceKey(const QString &settingsFolder);

// The login name of the user running the program.
QString currentUserName();

} // namespace platform
