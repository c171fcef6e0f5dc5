#pragma once

// Notices when another program changes the file of an open document: the
// files of the open windows are watched, and a change runs the document's
// changed-on-disk check (TChildForm::OnActivateTimer) when it is the active
// one; a window in the background is checked when it is next activated, and
// the active one again whenever the program becomes the active application.

namespace documents {

// Brings the watched files in step with the open windows (after a window is
// created, renamed by Save As or closed).
void RefreshWatchedFiles();

// Stops watching (tests, and the end of the run).
void ResetFileWatcher();

} // namespace documents
