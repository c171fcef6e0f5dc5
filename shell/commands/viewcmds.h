#pragma once

// The View menu's own commands and the preview commands of the Tools menu:
// stepping through a document's views, opening the file manager on the
// document's folder, previews in outside browsers.

#include <QString>

namespace shell {

class TDataActions;

// The active document's view tabs, one back or on, wrapping round; tabs
// the document's type does not offer are passed over. Nothing happens
// while the tab bar is hidden.
void PreviousCodeView();
void NextCodeView();

// Opens the file manager on the active document's folder, or on the home
// folder when the document has none on disk.
void ExploreFolderOfActiveDocument();

// Previews the active document in the default preview browser chosen in
// Preferences, or the desktop's default browser when none is chosen.
void DefaultPreview();
// Previews it in one of the standard browsers ("FireFox", "Chrome",
// "Opera", "Edge"); a browser without a program says so and starts nothing.
void PreviewInBrowser(const QString &Browser);
// Previews it with a browser program or command line (a browser the user
// listed in Preferences); empty: the desktop's default browser.
void PreviewWithProgram(const QString &Program);

void InstallViewCommands(TDataActions &Actions);

} // namespace shell
