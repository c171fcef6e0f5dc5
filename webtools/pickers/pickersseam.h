#pragma once

// Where the colour and font pickers and the box dialog meet the rest of the
// program: the shell's swatches, the completion list's value choosers, the
// inspector's rows and the CSS commands open them.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace webtools {

// Sets the hooks. Called before the shell starts.
void InstallPickers();
// The commands, once the main window and the commands exist.
void InstallPickerCommands();

// The dialogs the commands run (tests answer in their place).
struct TPickerDialogs {
    std::function<bool(QWidget *Owner, QString &Colour, const QString &DocumentColours,
                       const QString &ProjectColours)>
        PickColor;
    std::function<bool(QWidget *Owner, QString &FontCode, QString &WebFontCode)> SelectCssFont;
    std::function<bool(QWidget *Owner, QString &Code)> EditCssBox;
};
TPickerDialogs &PickerDialogs();
void ResetPickerDialogs();

// The declarations of the rule at the caret (or of the style attribute of
// the tag there) as name=value lines; false when the caret is in neither.
bool DeclarationsAtCaret(QStringList &Params, bool &InTag);
// The commands' work on the active document.
void EditBoxPropertiesAtCaret();
void SetColorAtCaret(const QString &Property);
void SetFontAtCaret();
void InsertColorAtCaret();

} // namespace webtools
