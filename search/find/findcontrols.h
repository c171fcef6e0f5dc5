#pragma once

// Pieces the Find window and the docked find bar build alike: the four
// action buttons, the history drop-down button of a field, the memos, and
// the text conversions between the single-line and multi-line fields.

#include "search/find/findengine.h"

#include <QString>

#include <functional>

class QLineEdit;
class QObject;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace search {

struct TFindButtons {
    QPushButton *Find, *FindAll, *Replace, *ReplaceAll;
};
// "&Find Next" (default, disabled until there is a text), "F&ind All",
// "&Replace", "Replace &All", each running Run with its button.
TFindButtons MakeFindButtons(QWidget *Owner, const std::function<void(TFindButton)> &Run);

// A drop-down button at the field's end that calls Drop.
void AddDropDownButton(QLineEdit *Field, const std::function<void()> &Drop);
// A memo without word wrap whose Tab key moves on; Filter sees its keys.
void SetUpMemo(QPlainTextEdit *Memo, QObject *Filter);

// The first line of a text (up to its first CR or LF).
QString FirstLineOf(const QString &S);
// A text as a memo holds it: LF breaks.
QString MemoText(const QString &S);

} // namespace search
