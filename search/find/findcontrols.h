#pragma once

// Pieces the Find window and the docked find bar build alike: the four
// action buttons, the history drop-down button of a field, the memos, and
// the text conversions between the single-line and multi-line fields.

#include "search/find/findengine.h"

#include <QList>
#include <QString>

#include <functional>
#include <initializer_list>

class QLineEdit;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace search {

enum class TSearchDialogLayout { sdlSingleFind, sdlSingleReplace, sdlMultiFind, sdlMultiReplace };

inline bool IsMultiLine(TSearchDialogLayout L)
{
    return L == TSearchDialogLayout::sdlMultiFind || L == TSearchDialogLayout::sdlMultiReplace;
}
inline bool IsReplaceLayout(TSearchDialogLayout L)
{
    return L == TSearchDialogLayout::sdlSingleReplace || L == TSearchDialogLayout::sdlMultiReplace;
}

// The fields a layout shows or hides.
struct TFindFieldSet {
    QLineEdit *Find, *Replace;
    QPlainTextEdit *Find2, *Replace2;
    // The replacement label and buttons: shown only in the replace layouts.
    QList<QWidget *> ReplaceOnly;
};
// Shows the fields of Layout. Leaving or entering the multi-line layouts
// keeps the texts: a memo's first line goes into its edit, an edit's text
// into its memo when the memo's first line differs. LockDropDown is held
// while the texts change, so no history list opens.
void ShowFieldsOfLayout(const TFindFieldSet &Fields, TSearchDialogLayout Old,
                        TSearchDialogLayout Layout, bool &LockDropDown);

struct TFindButtons {
    QPushButton *Find, *FindAll, *Replace, *ReplaceAll;
};
// "&Find Next" (default, disabled until there is a text), "F&ind All",
// "&Replace", "Replace &All", each running Run with its button.
TFindButtons MakeFindButtons(QWidget *Owner, const std::function<void(TFindButton)> &Run);

// Tab moves through Fields in the order given, then on to what followed the
// last of them; hidden ones are passed over. A bar adds its widgets to its
// grid row by row, so without this Tab went from the find field to the
// buttons beside it instead of to the replacement field below.
void ChainTabOrder(std::initializer_list<QWidget *> Fields);
// A drop-down button at the field's end that calls Drop.
void AddDropDownButton(QLineEdit *Field, const std::function<void()> &Drop);
// A memo without word wrap whose Tab key moves on; Filter sees its keys.
// A bar docked in the main window shares the window with the menu bar, whose
// Alt letters would win over its buttons' ("Replace &All" against "&AI"):
// while the keyboard is in Bar, the letters of its visible, enabled buttons
// press them, as they do in a window of their own.
void KeepButtonLetters(QWidget *Bar);
void SetUpMemo(QPlainTextEdit *Memo, QObject *Filter);

// The first line of a text (up to its first CR or LF).
QString FirstLineOf(const QString &S);
// A text as a memo holds it: LF breaks.
QString MemoText(const QString &S);

} // namespace search
