#pragma once

// The light and the dark look of the program, as far as the highlighters
// and the editors follow it.

namespace shell {

// The dark interface style is in use; highlighters take their dark set.
extern bool DarkInterface;

// The interface style index of the dark look.
inline constexpr int kDarkInterfaceStyle = 2;

// Switches between the light and the dark look: the highlighters already
// loaded are loaded again in the new scheme and the editors take the new
// colours (not while the main window is being created: nothing is loaded
// then).
void SetDarkOrLight(bool Dark);

} // namespace shell
