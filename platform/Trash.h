#pragma once

#include <QString>

namespace platform {

// Moves a file or folder to the desktop's trash so that a file manager can
// restore it: the item goes to "files/" of a trash folder and a ".trashinfo"
// beside it under "info/" records where it came from (the path URL-escaped)
// and when.
//
// The trash is the user's ($XDG_DATA_HOME/Trash) when the item lives on the
// same file system; otherwise the one at the top of the item's mount
// ("$topdir/.Trash/$uid" when the administrator set one up, else
// "$topdir/.Trash-$uid"). The item is only ever renamed, never copied and
// removed: when no trash on its own file system takes it, nothing is deleted,
// the call returns false and Error says why.
//
// TrashedPath receives where the item now is.
bool moveToTrash(const QString &Path, QString *TrashedPath = nullptr, QString *Error = nullptr);

} // namespace platform
