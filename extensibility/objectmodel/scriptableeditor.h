#pragma once

// The objects through which a plug-in script reads and changes documents and
// drives the program's commands: `Editor`, `Document`, `Documents`, `Actions`
// and the option objects of `Script`. An object not bound to an editor or a
// window works on the active one at the moment of each call; with none, every
// call does nothing and reads give empty text, 0 or false.

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace editor {
class TCustomEasyEdit;
}
namespace documents {
class TChildForm;
}

namespace extensibility {

class TScriptableEditor : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString SelText READ SelText WRITE SetSelText)
    Q_PROPERTY(bool IsEditing READ IsEditing)
    Q_PROPERTY(int LineCount READ LineCount)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)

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

private:
    QPointer<editor::TCustomEasyEdit> FEditor;
    QPointer<documents::TChildForm> FForm;
    bool FBound = false;
    bool FIsEditing = false;
    // The editor whose undo group BeginEditing opened.
    QPointer<editor::TCustomEasyEdit> FEditingEditor;
};

class TScriptableDocumentWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName)
    Q_PROPERTY(QObject *Editor READ Editor)
    Q_PROPERTY(bool IsActive READ IsActive)
    Q_PROPERTY(int DocType READ DocType)

public:
    explicit TScriptableDocumentWindow(QObject *Parent = nullptr);

    // Null: the active document window.
    void Bind(documents::TChildForm *Form);
    documents::TChildForm *Target() const;

    Q_INVOKABLE void Activate();
    // Saves under FileName, or under the window's own name when it is empty.
    Q_INVOKABLE void Save(const QString &FileName);

    // The window's file when it exists on disk, else empty.
    QString FileName() const;
    QObject *Editor();
    bool IsActive() const;
    int DocType() const;

private:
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

public:
    explicit TProjectSettings(QObject *Parent = nullptr);
    QString SelectedProjectName() const;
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

private:
    QStringList *FItems;
};

} // namespace extensibility
