#pragma once

// The dialogs behind the value choosers of the completion lists. The web
// tools install their own before the main window is made; the toolkit's
// standard dialogs fill only the choosers still empty then (the colour, font,
// number and file choosers), never one the web tools installed.

namespace shell {

void InstallValueChoosers();

} // namespace shell
