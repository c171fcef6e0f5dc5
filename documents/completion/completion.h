#pragma once

// Completion in a document window: answers the editor's requests for a list
// (markup and style sheets from the definition files, other languages from
// the default items), searches the open list as the user types, decides which
// characters close it, and shapes the accepted entry by its kind: an attribute
// with its empty value, a property with ": ", a value with ";", a closing tag
// with ">", a value chooser through its dialog.

#include "documents/completion/complists.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace editor {
class TCustomEasyEdit;
}

namespace documents {

class TChildForm;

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
    // The follow-up at a key or mouse release.
    void AfterKeyUp(bool Enter);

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
    void AutoCompleteTemplates(QStringList &Strings);
    void SetCompletionWordBounds();
    void FillFormIds();
    void FillCssValues(const QString &Property);
    void replaceWord();
    TMarkupListOptions markupOptions() const;

    TChildForm &FForm;
    editor::TCustomEasyEdit &FEditor;
    bool FChooserCancelled = false;
};

} // namespace documents
