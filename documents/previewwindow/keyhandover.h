#pragma once

// Keys typed right after a command brings up another window of the program
// belong to that window. The desktop makes a newly shown window the active one
// only a moment later (a round trip to the window manager, longer while it
// animates), and until then the keys still arrive at the window the command
// was given in: Page Down or Ctrl+= meant for the page just shown would move
// the caret or insert markup in the document behind it.
//
// A hand-over sends the keys that arrive at From to To instead, from its start
// until the keys arrive at To by themselves, the user clicks into From or
// switches back to it, To is hidden, or a short time has passed (a desktop
// that refuses to activate To must not take the keyboard from From for good).

#include <QPointer>
#include <QWidget>

namespace documents {

// Starts a hand-over of the keys from the window of From to the window of To,
// ending any other one.
void HandKeysOver(QWidget *From, QWidget *To);
// True while keys are being handed over: the editor must not take the focus
// back meanwhile.
bool KeysHandedOver();
// How long a hand-over lasts at most.
inline constexpr int kKeyHandOverMs = 2000;

} // namespace documents
