#pragma once

// The objects through which a plug-in script reads and changes documents and
// drives the program's commands: `Editor`, `Document`, `Documents`, `Actions`
// and the option objects of `Script`. An object not bound to an editor or a
// window works on the active one at the moment of each call; with none, every
// call does nothing and reads give empty text, 0 or false.

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

namespace editor {
class TCustomEasyEdit;
}
namespace documents {
class TChildForm;
}

namespace extensibility {

class TScriptableEditor;

// A script that kept an object of a window, panel or page that has closed
// since gets an error it can catch ("The <What> this object stood for has
// been closed"), not a crash and not a silent nothing.
void RaiseObjectGone(const QObject *Object, const char *What);

// `Editor.Selection`: a snapshot of the selection that a script changes and
// assigns back. The rectangle fields (line and column) count when one of them
// was written last, the linear fields (start and length) otherwise.
class TScriptableEditorSelection : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SelStartLine READ SelStartLine WRITE SetSelStartLine)
    Q_PROPERTY(int SelStartCol READ SelStartCol WRITE SetSelStartCol)
    Q_PROPERTY(int SelEndLine READ SelEndLine WRITE SetSelEndLine)
    Q_PROPERTY(int SelEndCol READ SelEndCol WRITE SetSelEndCol)
    Q_PROPERTY(int SelStart READ SelStart WRITE SetSelStart)
    Q_PROPERTY(int SelLength READ SelLength WRITE SetSelLength)
    Q_PROPERTY(int SelStartColReal READ SelStartColReal WRITE SetSelStartColReal)
    Q_PROPERTY(int SelEndColReal READ SelEndColReal WRITE SetSelEndColReal)

public:
    explicit TScriptableEditorSelection(QObject *Parent = nullptr);

    int SelStartLine() const { return FSelStartLine; }
    void SetSelStartLine(int V);
    int SelStartCol() const { return FSelStartCol; }
    void SetSelStartCol(int V);
    int SelEndLine() const { return FSelEndLine; }
    void SetSelEndLine(int V);
    int SelEndCol() const { return FSelEndCol; }
    void SetSelEndCol(int V);
    int SelStart() const { return FSelStart; }
    void SetSelStart(int V);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int V);
    int SelStartColReal() const;
    void SetSelStartColReal(int V);
    int SelEndColReal() const;
    void SetSelEndColReal(int V);

    int FSelStartLine = 0, FSelStartCol = 0, FSelEndLine = 0, FSelEndCol = 0;
    int FSelStart = 0, FSelLength = 0;
    bool FSetBySelRect = false;
    QPointer<editor::TCustomEasyEdit> FEasyEditor;

private:
    int realChar(int Line, int Col) const;
    int relativeChar(int Line, int Index) const;
};

// Host methods whose original form hands values back through `var`
// parameters return them instead, as an object with those names: JavaScript
// passes arguments to the program by value.
class TScriptableEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString SelText READ SelText WRITE SetSelText)
    Q_PROPERTY(bool IsEditing READ IsEditing)
    Q_PROPERTY(int LineCount READ LineCount)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(int TopLine READ TopLine WRITE SetTopLine)
    Q_PROPERTY(QObject *Selection READ Selection WRITE SetSelection)
    // `Editor.Lines[i]` and `Editor.LinesAsDisplayed[i]`, read and written
    // through GetLine and SetLine.
    Q_PROPERTY(QJSValue Lines READ LinesProxy)
    Q_PROPERTY(QJSValue LinesAsDisplayed READ LinesAsDisplayedProxy)
    // The editor's load-progress event: a function, or the name of one, called
    // as a document window reads a file, with (Sender, Pos, Size): the bytes
    // read so far and the file's size, from 0 to Size.
    Q_PROPERTY(QJSValue OnFileLoad READ OnFileLoad WRITE SetOnFileLoad)

public:
    explicit TScriptableEditor(QObject *Parent = nullptr);
    ~TScriptableEditor() override;

    // Null: the active document's editor.
    void Bind(editor::TCustomEasyEdit *Editor, documents::TChildForm *Form);
    editor::TCustomEasyEdit *Target() const;

    Q_INVOKABLE void SelectAll();
    Q_INVOKABLE void BeginEditing();
    Q_INVOKABLE void EndEditing();
    Q_INVOKABLE void Focus();
    // {X, Y}: character and line of a linear position.
    Q_INVOKABLE QVariantMap TextPosToCursorPos(int TextPos);
    // The linear position of character X on line Y.
    Q_INVOKABLE int CursorPosToTextPos(int X, int Y);
    Q_INVOKABLE bool IsLineCollapsed(int Y);
    Q_INVOKABLE bool IsLineExpanded(int Y);
    Q_INVOKABLE void ToggleLineCollapse(int Y);
    // {SelStart, SelLen}: the selection as it would be with one-character
    // line breaks.
    Q_INVOKABLE QVariantMap GetSelectionForUnixNewlines();
    Q_INVOKABLE void ExecAutoCompleteNow(const QString &CharStr);
    Q_INVOKABLE QString GetLine(int Index);
    Q_INVOKABLE void SetLine(int Index, const QString &Value);
    Q_INVOKABLE QString GetLineAsDisplayed(int Index);

    // All lines, each followed by the document's line break, less one final
    // carriage return and line feed.
    QString Text() const;
    // Replaces the whole text as one undo step.
    void SetText(const QString &Value);
    QString SelText() const;
    void SetSelText(const QString &Value);
    bool IsEditing() const { return FIsEditing; }
    int LineCount() const;
    bool Modified() const;
    void SetModified(bool Value);
    int TopLine() const;
    void SetTopLine(int Value);
    QObject *Selection();
    void SetSelection(QObject *Value);
    QJSValue LinesProxy();
    QJSValue LinesAsDisplayedProxy();
    QJSValue OnFileLoad() const { return FOnFileLoad; }
    void SetOnFileLoad(const QJSValue &Value) { FOnFileLoad = Value; }

private:
    // The editor to work on; a bound editor that is gone raises a script
    // error (the script holds a closed document) and gives null.
    editor::TCustomEasyEdit *live() const;
    QJSValue linesProxy(bool Displayed);

    QPointer<editor::TCustomEasyEdit> FEditor;
    QPointer<documents::TChildForm> FForm;
    bool FBound = false;
    bool FIsEditing = false;
    TScriptableEditorSelection *FSel = nullptr;
    // The editor whose undo group BeginEditing opened.
    QPointer<editor::TCustomEasyEdit> FEditingEditor;
    QJSValue FOnFileLoad;
};

class TScriptableDocumentWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString FtpFileName READ FtpFileName WRITE SetFtpFileName)
    Q_PROPERTY(QObject *Editor READ Editor)
    Q_PROPERTY(bool IsActive READ IsActive)
    Q_PROPERTY(int DocType READ DocType)
    Q_PROPERTY(int CurrentCodeType READ CurrentCodeType)
    Q_PROPERTY(int Encoding READ Encoding WRITE SetEncoding)
    Q_PROPERTY(int PreviewTabIndex READ PreviewTabIndex WRITE SetPreviewTabIndex)

public:
    explicit TScriptableDocumentWindow(QObject *Parent = nullptr);

    // Null: the active document window.
    void Bind(documents::TChildForm *Form);
    documents::TChildForm *Target() const;

    Q_INVOKABLE void Activate();
    // Saves under FileName, or under the window's own name when it is empty.
    Q_INVOKABLE void Save(const QString &FileName);
    // Closes the window; NoSaving drops unsaved changes without asking.
    Q_INVOKABLE void Close(bool NoSaving);

    // The window's file when it exists on disk, else empty.
    QString FileName() const;
    void SetFileName(const QString &Value);
    QString FtpFileName() const;
    void SetFtpFileName(const QString &Value);
    QObject *Editor();
    bool IsActive() const;
    int DocType() const;
    int CurrentCodeType() const;
    int Encoding() const;
    void SetEncoding(int Value);
    int PreviewTabIndex() const;
    void SetPreviewTabIndex(int Value);

private:
    // Target(), raising a script error when the bound window has closed.
    documents::TChildForm *live() const;

    QPointer<documents::TChildForm> FChildForm;
    bool FBound = false;
    TScriptableEditor *FEditor;
};

class TScriptableDocumentWindows : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit TScriptableDocumentWindows(QObject *Parent = nullptr);

    Q_INVOKABLE void NewDocument(const QString &ext);
    Q_INVOKABLE void OpenDocument(const QString &FileName);
    Q_INVOKABLE QObject *TabByFileName(const QString &FileName);
    // The window at a tab position, null outside 0 .. Count - 1.
    Q_INVOKABLE QObject *Tab(int Index);
    int Count() const;

private:
    // One object per position, made once and bound anew on every access.
    QList<TScriptableDocumentWindow *> FDocumentWindows;
};

// The program's commands by name (letter case ignored); a name no command has
// makes every call do nothing.
class TScriptableActions : public QObject {
    Q_OBJECT

public:
    explicit TScriptableActions(QObject *Parent = nullptr);

    Q_INVOKABLE QStringList List() const;
    Q_INVOKABLE QString GetCaption(const QString &Actn) const;
    Q_INVOKABLE bool IsChecked(const QString &Actn) const;
    Q_INVOKABLE void SetChecked(const QString &Actn, bool Value);
    Q_INVOKABLE bool IsEnabled(const QString &Actn) const;
    Q_INVOKABLE void SetEnabled(const QString &Actn, bool Value);
    Q_INVOKABLE void Execute(const QString &Actn);
    // Icon is a bitmap of one of the command picture sizes (16, 24 or 32
    // pixels square); another size raises a script error naming the size
    // the toolbars use now.
    Q_INVOKABLE void SetIcon(const QString &Actn, QObject *Icon);
};

// `Script.Settings`: the editor options.
class TEditorSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(int TabSize READ TabSize)
    Q_PROPERTY(bool TabsToSpaces READ TabsToSpaces)
    Q_PROPERTY(int BlockIndent READ BlockIndent)
    Q_PROPERTY(bool TabIndent READ TabIndent)
    Q_PROPERTY(bool AutoIndent READ AutoIndent)
    Q_PROPERTY(bool CursorTraverse READ CursorTraverse)
    Q_PROPERTY(bool LeaveTrailSpaces READ LeaveTrailSpaces)
    Q_PROPERTY(bool LegacyWordNavigation READ LegacyWordNavigation WRITE SetLegacyWordNavigation)
    Q_PROPERTY(bool ShowNewlinesAsHiddenCharacters READ ShowNewlinesAsHiddenCharacters WRITE
                   SetShowNewlinesAsHiddenCharacters)

public:
    explicit TEditorSettings(QObject *Parent = nullptr);
    int TabSize() const;
    bool TabsToSpaces() const;
    int BlockIndent() const;
    bool TabIndent() const;
    bool AutoIndent() const;
    bool CursorTraverse() const;
    bool LeaveTrailSpaces() const;
    bool LegacyWordNavigation() const;
    void SetLegacyWordNavigation(bool Value);
    bool ShowNewlinesAsHiddenCharacters() const;
    void SetShowNewlinesAsHiddenCharacters(bool Value);
};

// `Script.ProjectSettings`: the current project, read on every access.
class TProjectSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString SelectedProjectName READ SelectedProjectName)
    Q_PROPERTY(QString SelectedProjectRoot READ SelectedProjectRoot)
    Q_PROPERTY(QString SelectedProjectFileTypes READ SelectedProjectFileTypes)
    Q_PROPERTY(QString SelectedProjectExcludeFilters READ SelectedProjectExcludeFilters)
    Q_PROPERTY(QString SelectedProjectAssetsBrowseDir READ SelectedProjectAssetsBrowseDir)

public:
    explicit TProjectSettings(QObject *Parent = nullptr);
    QString SelectedProjectName() const;
    QString SelectedProjectRoot() const;
    QString SelectedProjectFileTypes() const;
    QString SelectedProjectExcludeFilters() const;
    QString SelectedProjectAssetsBrowseDir() const;
};

// `Script.IdeOptions`: program options.
class TIdeOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString InterfaceLanguage READ InterfaceLanguage)

public:
    explicit TIdeOptions(QObject *Parent = nullptr);
    QString InterfaceLanguage() const;
};

// A string list handed to a signal handler (the completion list of
// "auto_complete"): read and changed in place by the handlers.
class TScriptableStrings : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString Text READ Text)

public:
    explicit TScriptableStrings(QStringList *Items, QObject *Parent = nullptr);
    Q_INVOKABLE QString Get(int Index) const;
    Q_INVOKABLE int IndexOf(const QString &S) const;
    int Count() const;
    QString Text() const;
    QStringList *Items() const { return FItems; }

private:
    QStringList *FItems;
};

} // namespace extensibility
