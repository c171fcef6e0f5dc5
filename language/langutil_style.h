#pragma once

// Reading CSS without validating it: one declaration block (a rule body or a
// style attribute) and the outline of a whole style sheet. Positions are
// 1-based into the parsed text. Nothing here keeps state between calls, so the
// outline may run on any thread.

#include <QList>
#include <QString>
#include <QStringList>

namespace language {

struct TStyleData {
    int StyleStart = 0;
    int StyleEnd = 0;
    QString Style;
    QString SearchParam;
    QStringList SearchValueMatch;
    QString SearchValue;
    int SearchParamStart = 0;
    int SearchParamLength = 0;
    int SearchValueStart = 0;
    int SearchValueLength = 0;
    int LastParamEnd = 0;
    QStringList *Params = nullptr; // owned by the caller
    bool EndSemiColon = true;
    bool Multiline = false;
};

struct TCSSProperty {
    int PropertyNameStart = 0;
    int PropertyNameEnd = 0;
    int PropertyValueStart = 0;
    int PropertyValueEnd = 0;
    int PropertyValueAndSeparatorEnd = 0;
    QString ColumnSeparator;
    QString PropertyName;
    QString PropertyValue;
};
using TCSSProperties = QList<TCSSProperty>;

struct TCSSVariable {
    int VarStart = 0;
    int VarEnd = 0;
    QString VarName;
    bool IsRef = false;
};
using TCSSVariables = QList<TCSSVariable>;

struct TStyleSelector {
    QString Name;
    QString Media;
    int SType = 0;
    int BlankStart = 0;
    int Start = 0;
    int StyleStart = 0;
    int StyleEnd = 0;
    QString FileName;
    // Index (in the list returned) of the rule this one is nested in, or -1.
    int Parent = -1;
    TCSSProperties Properties;
    TCSSVariables Variables;
    QList<TStyleSelector> SubStyles;
};
using TStyleSelectors = QList<TStyleSelector>;

struct TCSSSelectorPart {
    QString TagName;
    QStringList ClassNames;
    QString ID;
    QString Relation;
};
using TCSSSelectorParts = QList<TCSSSelectorPart>;

// Per-rule limit of the outline's ordinary properties. Custom properties
// are all kept, since completion offers every one of them.
constexpr int kMaxRuleProperties = 200;

int FindRuleOpenBrace(const QString &text, int pos);
// caretPos -1 searches by name (data.SearchParam).
bool ParseStyleData(const QString &text, TStyleData &data, int caretPos);
void SetStyleProperty(QString &styleText, const QString &name, const QString &value);
QString GetStyleProperty(const QString &styleText, const QString &name);
void SplitCssValueBySpaces(const QString &value, QStringList &parts);
void SplitCssValueByCommas(const QString &value, QStringList &parts);

// Places: the declarations keep their places only, without their name,
// value and separator texts (an outline that shows the rules needs no more).
enum class TStyleTexts { Full, Places };
// The language a style sheet is written in. Sass (its braced syntax, .scss)
// and Less are read as CSS with their own constructs understood: an
// interpolation is text, "//" starts a comment, a variable, @include or
// mixin call is no property, and control directives are conditions. The
// indented syntax of Sass (.sass) is read by its indentation as the braced
// one; a rule's StyleStart is then its selector's last character and its
// StyleEnd where its "}" would stand, just after the last code of its block.
enum class TStyleDialect { Css, Scss, Less, Sass };
// The dialect a style sheet file is written in, by its extension.
TStyleDialect StyleDialectOfFile(const QString &fileName);
void ParseStyleSheet(const QString &text, bool splitGroups, TStyleSelectors &selectors,
                     TStyleTexts texts = TStyleTexts::Full,
                     TStyleDialect dialect = TStyleDialect::Css);
void ParseHtmlStyleBlocks(const QString &text, bool splitGroups, TStyleSelectors &selectors,
                          TStyleTexts texts = TStyleTexts::Full);
void CollectCssVariables(const TStyleSelectors &selectors, bool withOccurrences,
                         TStyleSelectors &variables);
void ParseCssSelector(const QString &selector, TCSSSelectorParts &parts);

} // namespace language

// Records of strings, numbers and lists only: safe to move in memory when
// the outline's lists grow.
Q_DECLARE_TYPEINFO(language::TCSSProperty, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(language::TCSSVariable, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(language::TStyleSelector, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(language::TCSSSelectorPart, Q_RELOCATABLE_TYPE);
