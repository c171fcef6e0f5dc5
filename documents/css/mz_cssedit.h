#pragma once

// The CSS procedures of the command set: insert rules laid out by the
// RuleFormat setting, set, replace or remove one property of the rule or
// style attribute at the caret keeping the rule's layout, create, duplicate
// and delete the rule at the caret, and find and visit the rules that style
// the tag at the caret. All act on the active document and do nothing
// without one.

#include "language/langutil_style.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

// The state of the CSS toolbar, one for the program.
struct TCSSSettings {
    QString CurrCSSTextColor;
    QString CurrCSSBgColor;
    QString CurrCSSLineH;
    language::TStyleSelectors ssRelatedStyles;
    bool FlagLockCSSEdit = false;
};
TCSSSettings &CSSSettings();

// Replaces the selection by a rule for Selector, or with Single false by one
// rule for every ";"-separated selector. An empty Body gives an empty rule
// with the caret where its first declaration goes.
void InsertCssRule(const QString &Selector, const QString &Body, bool EmptyLineBefore, bool Single);
// Sets Name to Value in the rule or style attribute at the caret, replacing
// the value it has (only a value starting with one of ValuePrefixes, when
// given), or adds the declaration; an empty Value removes it. The new value
// is left selected. False when the caret is in no rule, or nothing was there
// to remove.
bool SetCssRuleProperty(const QString &Name, const QString &Value,
                        const QStringList &ValuePrefixes = {});
// Deletes the rule holding the caret with the blank lines and comments
// before its selector.
void DeleteCssRuleAtCaret();
// Asks for selectors and inserts a copy of the rule at the caret after it.
void DuplicateCssRuleAtCaret();
// Asks for selectors and inserts empty rules after the rule at the caret, or
// at the caret when it is in no rule.
void CreateCssRuleAtCaret();
// Insert Braces: an empty rule at the caret, or after the rule holding it.
void InsertCssBraces();
// Fills the related styles with the rules that style the tag at the caret:
// the document's style blocks and the style sheets it links or imports.
bool FindRelatedStyles();
// Opens (or activates) the document of related rule Index and puts the caret
// just inside its "{".
void GotoRelatedStyle(int Index);

// The rules of the active document (style sheets parsed whole, other
// documents by their style blocks) and the index of the top-level rule whose
// braces hold SelStart (1-based); -1 when none.
int CssRuleAtCaretIndex(const language::TStyleSelectors &Rules, int SelStart);
// The language a document of type DocType named FileName is read in as a
// style sheet: Sass documents by their extension (the indented syntax for
// ".sass", the braced one otherwise), Less as Less, anything else as CSS.
language::TStyleDialect StyleDialectOfDocument(int DocType, const QString &FileName);

// Runs the New Selector dialog: on OK the selectors built there (joined by
// ", " for one rule, each followed by ";" for separate rules) and the
// single/separate choice. The default shows the dialog; tests answer.
using TNewSelectorDialog = std::function<bool(QString &Selector, bool &Single)>;
TNewSelectorDialog &NewSelectorDialogHook();
bool ShowNewSelectorDialog(QString &Selector, bool &Single);

} // namespace documents
