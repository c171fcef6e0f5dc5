#pragma once

// The session a crash must not take away beside the unsaved text: the
// project the user worked in, the tool panels as they were arranged and the
// document that had the focus. Written into the recovery folder with each
// recovery step while documents are open (only when it changed), read back
// when the user accepts the recovered data at the next start.

#include <QString>

namespace shell {

class TMirovel;

// One step, after the documents' copies: writes the session files when they
// changed since the last step; with no document open there is nothing to
// recover and they are removed with the tab list.
void SaveRecoverySession(TMirovel &Window);
// Applies the session files of Folder: the panels and the project at once,
// the active document once the recovered documents have their places.
void LoadRecoverySession(const QString &Folder);
// Forgets what the last step wrote (a new run, a test).
void ResetRecoverySession();

} // namespace shell
