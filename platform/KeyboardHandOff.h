#pragma once
// Handing the keyboard from a closing window to the one below it without
// losing a key typed meanwhile. On X11 the server sends each key to the
// window that has the input focus at that instant: a key typed while a
// focused window is unmapped, before another window asked for the focus, goes
// to whatever lies under the mouse pointer, or nowhere; and a key already sent
// to a window that is then destroyed (Qt destroys a window's X window as soon
// as it closes, and a dialog run on the stack when it returns) is thrown away
// by Qt, which no longer knows the window; and a key sent to a window that a
// dialog has blocked is dropped by Qt too. Elsewhere these do nothing beyond
// asking for the activation.

#include <functional>

class QKeyEvent;
class QRect;
class QWindow;

namespace platform {

// Keys the window system sent to a window of ours that no longer exists go to
// Receiver()'s window instead, in the order they came; without a receiver
// they are dropped as before. And keys sent to a window that a dialog blocks,
// in the moment between the dialog's showing and its getting the keyboard,
// go to the dialog once it has it, with the keys typed after them (should it
// not get it within two seconds, they are dropped, as before). Installed
// once; a later call replaces Receiver.
void ReaddressKeysOfDestroyedWindows(std::function<QWindow *()> Receiver);

// How many key presses the window system has already sent behind Key (a key
// press or its shortcut override, as the program is given it) that the
// program has not been given yet: keys typed ahead, which the program reads
// in one go but hands out one by one. 0 where the window system does not say
// (not X11), or before ReaddressKeysOfDestroyedWindows has been called.
int KeysPressedBehind(const QKeyEvent &Key);

// Gives Target the keyboard at once, so that a window hidden right after it
// never leaves the keyboard nowhere: on X11 the input focus is set before
// anything asked later (an unmap) is done, with or without a window manager,
// which is also asked to activate Target.
void GiveKeyboardTo(QWindow *Target);

// Waits until the window system has done everything asked of it so far (a window hidden
// is then off the screen). Nothing elsewhere.
void SyncWithWindowSystem();

// Target has drawn Area (its own coordinates) anew after a window above it was hidden and
// the window system waited for (SyncWithWindowSystem): the exposure of that area, still on
// its way, asks for nothing more, and is dropped rather than have the area drawn once again
// in a frame of its own. Only the exposures of the next quarter second, and only while
// they fall inside Area; nothing elsewhere.
void DropExposuresDrawn(QWindow *Target, const QRect &Area);

} // namespace platform
