#pragma once

// Completion in a document window: answers the editor's requests for a list
// (markup and style sheets from the definition files, other languages from
// the default items), searches the open list as the user types, decides which
// characters close it, and shapes the accepted entry by its kind: an attribute
// with its empty value, a property with ": ", a value with ";", a closing tag
// with ">", a value chooser through its dialog.

#include "documents/completion/complists.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

class TChildForm;
class TDocCompletion;

// The follow-up after an accepted entry, consumed at the next key or mouse release.
enum class TACAction { acaReject = 0, acaNoRestriction, acaDisplayAC, acaAddClosing, acaHint };

// The dialogs behind value choosers. Each edits Value and returns true when the
// user confirmed; an unset hook counts as cancelled (the value stays). Mode:
// 1 in style code, 2 in markup.
struct TValueChooserHooks {
    std::function<bool(QString &Value)> PickColor;
    std::function<bool(QString &Value)> SelectFontFamily;
    std::function<bool(QString &Value)> EditTextShadow;
    std::function<bool(QString &Value)> EditBoxShadow;
    std::function<bool(QString &Value)> EditCssGradient;
    // Mode 0 plain number, 1 with one of Units, 2 percentage.
    std::function<bool(QString &Value, int Mode, const QStringList &Units)> EditNumberValue;
    // A file for "Choose Image..." (Image true) or "Choose URL..."; empty when cancelled.
    std::function<QString(bool Image, const QString &StartFolder)> ChooseFile;
};
TValueChooserHooks &ValueChooserHooks();

// The plug-in signals of completion. Each is optional; an unset one leaves
// the list, the insertion and the hint as the window made them.
struct TCompletionPluginHooks {
    // "auto_complete": plug-ins may fill or change the list and both flags.
    std::function<void(TChildForm *Form, int LanguageCode, int ACType, TCompletionItems &Items,
                       QChar Key, bool &AllowPopup, bool &Images)>
        FireAutoComplete;
    // "auto_complete_insert": plug-ins may change the text, the replaced range
    // and set Handled (the caret then ends one character before the text's end).
    std::function<void(TChildForm *Form, int ACType, const QString &ListItemAtCursor, QString &S,
                       int &WordStart, int &WordLength, int &LineOffset, bool &Handled)>
        FireAutoCompleteInsert;
    // "show_hint": plug-ins supply the hint text and decide whether it shows.
    std::function<void(TChildForm *Form, int LanguageCode, QString &Hint, QChar Key,
                       bool &AllowPopup)>
        FireShowHint;
    // The font families the CSS toolbar offers (its first entry is a caption).
    std::function<QStringList()> CssFontList;
};
TCompletionPluginHooks &CompletionPluginHooks();

// Where the value the shadow builder edits ends, for a value starting at
// Start (0-based) of a style text: before the first line break, ",", ";" or
// "}", without the blanks before it; when a ":" comes first (the value is
// empty and the next declaration follows on the line), before that
// declaration's name.
int TextShadowValueEnd(const QString &Text, int Start);

// A local path as a file address: "file:///home/me/a.png".
QString LocalFileUrl(const QString &Path);
// The path of a file relative to a document's folder, with forward slashes; a
// file address when the document has no folder or the file is elsewhere on
// another root.
QString DocumentRelativeReference(const QString &DocumentPath, const QString &FilePath);

class TDocCompletion {
public:
    explicit TDocCompletion(TChildForm &Form);

    // Sets the editor's completion events.
    void Install();
    // The user asked for completion at once (Ctrl+Space).
    void ForceCompletion();

    // The editor's request; Key 0 asks for the code-template word.
    void EditorAutoComplete(QStringList &Strings, QChar Key, bool &AllowPopup, bool &Filter);
    // The entry the text typed since the list opened selects (-1 for none).
    int FindItem();
    // Turns an accepted code text into what the list's kind inserts, and sets
    // the range the editor replaces.
    void EditorBeforeInsertPopup(QString &S);
    // Caret correction after the insertion (between the quotes of a new value).
    void EditorAfterInsertPopup();
    // The follow-up at a key release (Enter asks for the list of a new line)
    // and a mouse release in the editor.
    void AfterKeyUp(bool Enter);
    void AfterMouseUp();
    // The editor asks for a hint when no list was shown.
    void EditorDisplayHint(QString &S, QChar Key, bool &AllowPopup);
    // The parameter hint at once (the command, and the automatic one after "(").
    void ShowParameterHint();
    // Keeps a visible parameter hint in step with the caret.
    void RefreshParameterHint();
    // Whether the completion list of this window is open: keys then belong to it.
    bool IsCompletionActive() const;
    // A caret move asks for the list the caret's place offers (a request as after
    // a typed space, so nothing shows where a space would not offer a list).
    void RequestAtCaret();

    // The value a chooser entry inserts (its caption for other entries).
    QString RunValueChooser(const QString &S, int Mode);

    // Completion state of the open list.
    int ACType = 0;
    int ACType0 = 0;
    QString ACItemType;
    int ACWordStart = 0; // 1-based
    int ACWordLength = 0;
    int ACLineOffset = 0;
    QString ListItemAtCursorAC;
    bool UserForcedAC = false;
    TCssUnitLists CSSNumberUnits;
    QString CurrentTemplateString;
    TACAction ActionAfterAC = TACAction::acaReject;
    bool ACSetCaretFlag = false;
    bool FlagAfterPopup = false;
    QString HintCache;
    // The entries of the last list, as the popup holds them.
    TCompletionItems Items;

private:
    void AutoCompleteHtml(QChar Key, bool &AllowPopup);
    void AutoCompleteCss(QChar Key, bool &AllowPopup);
    void AutoCompleteDefault(bool &AllowPopup);
    void AutoCompleteScript(int LanguageCode, bool &AllowPopup);
    void AutoCompleteTemplates(QStringList &Strings);
    void SetCompletionWordBounds();
    void FillFormIds();
    void FillCssValues(const QString &Property);
    void replaceWord();
    TMarkupListOptions markupOptions() const;
    // The request's lists show their pictures (names of tags, attributes,
    // properties, and the default lists; not values).
    bool FImages = false;

    TChildForm &FForm;
    editor::TCustomEasyEdit &FEditor;
    bool FChooserCancelled = false;
    // The names the open list's search prefers (its definition file's most used).
    QStringList FPreferred;
    std::unique_ptr<QObject> FReleaseFilter;
};

// For the features that follow the caret: the list the caret's place offers,
// after the typing pause, unless a list is already open.
void RequestCompletionAtCaret(TChildForm &Form);
// Whether a window's completion list is open (its keys belong to the list).
bool IsCompletionActive(const TChildForm &Form);

} // namespace documents
