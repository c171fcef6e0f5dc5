#pragma once

// Screen scaling from the 96 dots per inch the dialogs are laid out for, and
// the indentation the editor options ask for.

#include <QString>

namespace foundation {
class TCustomImageList;
}

namespace shell {

// The screen's logical dots per inch (96 when there is no screen). Widget
// coordinates are logical, so a screen the toolkit scales by its device
// pixel ratio still counts as 96 here.
int PixelsPerInch();
// Tests pretend another screen; 0 puts the real one back.
void SetPixelsPerInchOverride(int Dpi);

// Value x PixelsPerInch / 96, to the nearest integer.
int ScaleForDPI(int Value);
bool IsHighDPI();
double ScreenScale();

// The variant of an image list for the screen: a list whose name ends in
// "16" or "32" is swapped for the one ending in "32"/"64" from 200 % and
// "24"/"48" from 150 %, looked up among the objects of the list's owner and
// then of the main data module. Any other name, a scale below 150 % or a
// variant that does not exist gives the list itself.
// Nothing calls it: the program's icons carry every size and scale with the
// screen, and no image list of ours is named by its size.
foundation::TCustomImageList *GetDPIImageList(foundation::TCustomImageList *ImageList);

// One indent unit: BlockIndent spaces with TabsToSpaces, else a tab.
QString GetIndentText();
// The length of Text with every tab counted as TabSize characters.
int ExpandedTextLength(const QString &Text);

} // namespace shell
