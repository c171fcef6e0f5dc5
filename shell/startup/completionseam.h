#pragma once

// The dialogs behind the value choosers of the completion lists. The web
// tools' own dialogs take over where they are installed; until then the
// toolkit's standard dialogs stand in, so a chooser entry always does what it
// says.

namespace shell {

void InstallValueChoosers();

} // namespace shell
