#pragma once

// The Insert commands that run the tag dialogs (hyperlink, image, horizontal
// line, table, cell): insert mode for a new element, edit mode on the element
// at the caret, Shift for an empty element without the dialog.

#include "foundation/mz_tagdialogs.h"

#include <QString>

namespace editor {
class TCustomEasyEdit;
}

namespace webtools {

// The tag at the caret of the active document with its attribute list as
// the dialogs read it (name=value lines, each ending in CR LF); false when the
// caret is in no tag.
struct TCaretTag {
    QString Name; // lower case
    QString Attributes;
    int Start = 0; // 0-based offset of "<"
    int End = 0;   // 0-based offset just after ">"
};
bool TagAtCaret(TCaretTag &Tag);
// One attribute's value from such a list (names compared without case).
QString TagAttributeValue(const QString &Attributes, const QString &Name);
// Edit mode for an element the dialog may rename (cells, lists): the
// dialog's attributes applied and, when it chose another element (TextC),
// the opening and closing tag renamed, as one undo step.
void EditElementRenaming(editor::TCustomEasyEdit &E, const TCaretTag &Tag,
                         const foundation::TTagDialogFunc &Dialog, const QString &Attributes);

// What a mail link keeps of its old query when its address and subject
// change in the dialog: the parameters after the subject ("&body=...").
QString KeepMailParameters(const QString &NewTag, const QString &OldHref);

void InstallTagDialogCommands();
// Installed before the shell starts; the commands get their handlers once
// the main window has them.
void InstallTagDialogs();

} // namespace webtools
