#pragma once

// What the status bar's panes do when clicked: the position pane opens go
// to anything on a line number, the encoding pane the encoding menu, the
// project pane the project menu. The encoding menu changes the encoding the
// active document is saved in.

#include <QString>

namespace shell {

class TMirovel;

// Items of the encoding menu, in menu order.
enum class TEncodingItem { Ansi, Utf8, Utf8NoBom, Ucs2 };

// Fills the encoding menu and makes the panes clickable.
void InstallStatusBarHandlers(TMirovel &Window);
// Checks the menu's items for the active document's encoding.
void EncodingPopupPopup(TMirovel &Window);
// Sets the active document's encoding; its text is converted when saved.
void ExecChangeEncoding(TEncodingItem Item);
// A hint of a menu item or control becomes the status message.
void DisplayHint(const QString &Hint);

} // namespace shell
