#pragma once

// The CSS commands of the menus and the CSS toolbar that write or select CSS
// where the caret is: in a rule of a style sheet or a style block, in the
// style attribute of a tag, or around the selection in markup. Each change
// is one undo step.

#include <QString>

#include <functional>

class QWidget;

namespace webtools {

// Sets the hooks (the completion list's and the inspector's value dialogs)
// and chains the commands' installation. Called before the shell starts.
void InstallCssCommands();
// The commands, once the main window and the commands exist.
void InstallCssCommandHandlers();

// The dialogs the commands run (tests answer in their place).
struct TCssCommandDialogs {
    std::function<bool(QWidget *Owner, QString &Code, const QString &Css)> EditTextShadow;
    std::function<bool(QWidget *Owner, QString &Code)> EditCssGradient;
    std::function<bool(QWidget *Owner, QString &Value, int Mode, const QString &Units,
                       bool MatchUnit)>
        EditNumberValue;
    std::function<bool(QWidget *Owner, QString &Code)> EditCssParagraph;
    std::function<bool(QWidget *Owner, QString &Code)> EditMediaQuery;
    // A style sheet to import; empty when cancelled.
    std::function<QString(QWidget *Owner, const QString &StartFolder)> ChooseStyleSheet;
};
TCssCommandDialogs &CssCommandDialogs();
void ResetCssCommandDialogs();

// Where the caret is, as the formatting commands see it.
enum class TCssContext { Rule, Tag, Text };
TCssContext CssContextAtCaret();

// The commands' work on the active document.
void ToggleCssFormat(const QString &ActionName, const QString &Property, const QString &Value);
void SetCssAlignment(const QString &ActionName, const QString &Value);
void SetCssLineHeight();
void SelectCssProperties();
void SelectCssSelector();
void InsertCssImport();
void InsertCssMediaRule();
void SetCssGradientAtCaret();
void SetCssTextShadowAtCaret();
void SetCssParagraphAtCaret();

} // namespace webtools
