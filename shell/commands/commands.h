#pragma once

// The file, edit, search and navigation commands of the command module:
// their handlers, and the few routines other parts of the shell call.

#include <QString>

namespace shell {

class TDataActions;
class TMirovel;

// Gives the file, edit and search commands their handlers.
void InstallFileCommands(TDataActions &Actions);
void InstallEditCommands(TDataActions &Actions);
void InstallSearchCommands(TDataActions &Actions);
// What the commands need of the main window's menus and toolbars: the two
// bookmark submenus and the Search toolbar's find box.
void InstallSearchMenus(TMirovel &Window);

// ---- File commands ----

// True while Close Other runs (the dock panels' close handling reads it).
extern bool ClosingOtherDocuments;

// Close All and Close Other: the windows close from the last to the first and
// the batch stops at the first one the user keeps (its save question was
// cancelled). A modified document asks with No to All, which lets the rest
// close without asking. True when every window of the batch closed.
bool CloseAllDocuments();
bool CloseOtherDocuments();

// Moves the active document's file to the trash and closes its window. An
// untitled or vanished file, and a file the trash did not take, are reported
// and nothing is deleted. True when the file went to the trash.
bool DeleteActiveDocumentFile();

// Save As Template: the save-as dialog of the active document, starting in
// the user's templates folder.
void SaveActiveDocumentAsTemplate();

// ---- Edit commands ----

enum class TCaseChange { Upper, Lower, Capitalize, Toggle };
// Changes the case of the active editor's selection as one undo step. A
// column selection stays selected as the same rectangle; Capitalize leaves
// a column selection alone. Toggle cycles lower case, capitalised, upper case.
void ChangeSelectionCase(TCaseChange Change);

// Copy with Highlighting: the selection as plain text and as RTF with the
// highlighter's colours, both on the clipboard at once. False without a
// selection or when the clipboard did not take it.
bool CopyWithHighlighting();

// ---- Search and navigation commands ----

// Which bookmark submenu is open: 0 none, 1 "Toggle Bookmarks", 2 "Go to
// Bookmarks". The numbered bookmark commands toggle unless it is 2.
extern int BookmarkMenuMode;

// Toggle Bookmark: clears the caret line's bookmark, else sets the lowest
// free number there; with all ten in use it beeps and changes nothing.
void ToggleBookmark();
// A numbered bookmark command, as the open submenu decides.
void NumberedBookmark(int Number);

// Match Bracket: tag to partner tag in markup, "<?php" to the "?>" that
// closes it and back in PHP documents, else bracket to bracket. True when
// the caret moved.
bool MatchBracket();

// Navigate Back and Forward through the active editor's navigation marks.
bool NavigateHistory(bool Forward);

} // namespace shell
