#include "extensibility/objectmodel/scriptableeditor.h"

#include "extensibility/script/scriptengine.h"
#include "extensibility/script/scriptwatchdog.h"

#include "documents/decorations/decorations.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/actions/dmActions.h"

#include <QAction>
#include <QFileInfo>

namespace extensibility {

// ---------------------------------------------------------------------------
// Editor

TScriptableEditor::TScriptableEditor(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

TScriptableEditor::~TScriptableEditor()
{
    // An undo group the script left open is closed with the object.
    EndEditing();
}

void TScriptableEditor::Bind(editor::TCustomEasyEdit *Editor, documents::TChildForm *Form)
{
    FEditor = Editor;
    FForm = Form;
    FBound = Editor != nullptr;
}

editor::TCustomEasyEdit *TScriptableEditor::Target() const
{
    return FBound ? FEditor.data() : documents::GetActiveEditor();
}

void TScriptableEditor::SelectAll()
{
    if (editor::TCustomEasyEdit *e = Target())
        e->SelectAll();
}

void TScriptableEditor::BeginEditing()
{
    editor::TCustomEasyEdit *e = Target();
    if (FIsEditing || !e || !e->EditSource())
        return;
    e->EditSource()->LockUndo();
    FEditingEditor = e;
    FIsEditing = true;
}

void TScriptableEditor::EndEditing()
{
    if (!FIsEditing)
        return;
    // The group closes on the editor it was opened on, wherever the focus
    // went meanwhile.
    if (FEditingEditor && FEditingEditor->EditSource())
        FEditingEditor->EditSource()->UnlockUndo();
    FEditingEditor = nullptr;
    FIsEditing = false;
}

void TScriptableEditor::Focus()
{
    if (editor::TCustomEasyEdit *e = Target())
        e->setFocus(Qt::OtherFocusReason);
}

QString TScriptableEditor::Text() const
{
    editor::TCustomEasyEdit *e = Target();
    if (!e || !e->Lines())
        return QString();
    QString text = e->Lines()->GetTextAsStr();
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

void TScriptableEditor::SetText(const QString &Value)
{
    editor::TCustomEasyEdit *e = Target();
    if (!e || !e->EditSource())
        return;
    editor::TCustomEasyEditSource *source = e->EditSource();
    const bool opened = !FIsEditing;
    if (opened)
        source->LockUndo();
    struct TClose {
        editor::TCustomEasyEditSource *Source;
        bool Unlock;
        ~TClose()
        {
            Source->EndSourceUpdate();
            if (Unlock)
                Source->UnlockUndo();
        }
    };
    source->BeginSourceUpdate(editor::oprOther);
    TClose close{source, opened};
    e->SelectAll();
    e->SetSelText(Value);
    e->SetSelLength(0);
}

QString TScriptableEditor::SelText() const
{
    editor::TCustomEasyEdit *e = Target();
    return e ? e->GetSelText() : QString();
}

void TScriptableEditor::SetSelText(const QString &Value)
{
    if (editor::TCustomEasyEdit *e = Target())
        e->SetSelText(Value);
}

int TScriptableEditor::LineCount() const
{
    editor::TCustomEasyEdit *e = Target();
    return e ? e->LineCount() : 0;
}

bool TScriptableEditor::Modified() const
{
    editor::TCustomEasyEdit *e = Target();
    return e && e->Modified();
}

void TScriptableEditor::SetModified(bool Value)
{
    editor::TCustomEasyEdit *e = Target();
    if (!e)
        return;
    e->SetModified(Value);
    documents::TChildForm *form = FBound ? FForm.data() : documents::GetActiveChild();
    if (form && form->Editor == e)
        documents::UpdateDocumentPanel(form, 1);
}

// ---------------------------------------------------------------------------
// Document windows

TScriptableDocumentWindow::TScriptableDocumentWindow(QObject *Parent)
    : QObject(Parent), FEditor(new TScriptableEditor(this))
{
    KeepProgramOwnership(this);
}

void TScriptableDocumentWindow::Bind(documents::TChildForm *Form)
{
    FChildForm = Form;
    FBound = Form != nullptr;
    FEditor->Bind(Form ? Form->Editor : nullptr, Form);
}

documents::TChildForm *TScriptableDocumentWindow::Target() const
{
    return FBound ? FChildForm.data() : documents::GetActiveChild();
}

void TScriptableDocumentWindow::Activate()
{
    if (documents::TChildForm *f = Target())
        f->Show();
}

void TScriptableDocumentWindow::Save(const QString &FileName)
{
    // A save may ask the user (a name, an encoding): the script's clock
    // stands still meanwhile, as for every host call that may wait for them.
    TScriptWaitGuard waiting;
    if (documents::TChildForm *f = Target())
        f->SaveFile(FileName.isEmpty() ? f->FName : FileName, 0, false);
}

QString TScriptableDocumentWindow::FileName() const
{
    documents::TChildForm *f = Target();
    return f && QFileInfo(f->FName).isFile() ? f->FName : QString();
}

QObject *TScriptableDocumentWindow::Editor()
{
    return FEditor;
}

bool TScriptableDocumentWindow::IsActive() const
{
    documents::TChildForm *f = Target();
    return f && f == documents::GetActiveChild();
}

int TScriptableDocumentWindow::DocType() const
{
    documents::TChildForm *f = Target();
    return f ? f->DocType : 0;
}

TScriptableDocumentWindows::TScriptableDocumentWindows(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

void TScriptableDocumentWindows::NewDocument(const QString &ext)
{
    TScriptWaitGuard waiting;
    documents::NewDocumentOfType(ext);
}

void TScriptableDocumentWindows::OpenDocument(const QString &FileName)
{
    TScriptWaitGuard waiting;
    if (FileName.isEmpty())
        documents::OpenFilesWithDialog();
    else
        documents::OpenFile(FileName, false);
}

QObject *TScriptableDocumentWindows::TabByFileName(const QString &FileName)
{
    for (int i = 0; i < Count(); ++i) {
        auto *w = static_cast<TScriptableDocumentWindow *>(Tab(i));
        if (w && w->FileName() == FileName)
            return w;
    }
    return nullptr;
}

QObject *TScriptableDocumentWindows::Tab(int Index)
{
    if (Index < 0 || Index >= Count())
        return nullptr;
    while (FDocumentWindows.size() <= Index)
        FDocumentWindows.append(new TScriptableDocumentWindow(this));
    TScriptableDocumentWindow *w = FDocumentWindows.at(Index);
    w->Bind(documents::FormManager().GetChild(Index));
    return w;
}

int TScriptableDocumentWindows::Count() const
{
    return documents::FormManager().GetFormCount();
}

// ---------------------------------------------------------------------------
// Actions

namespace {

QAction *findAction(const QString &Name)
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions || Name.isEmpty())
        return nullptr;
    if (QAction *a = actions->Action(Name))
        return a;
    for (shell::TActionList *list : actions->Lists())
        for (QAction *a : list->Actions())
            if (a->objectName().compare(Name, Qt::CaseInsensitive) == 0)
                return a;
    return nullptr;
}

} // namespace

TScriptableActions::TScriptableActions(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

QStringList TScriptableActions::List() const
{
    QStringList names;
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return names;
    for (shell::TActionListId id : {shell::TActionListId::alStandard, shell::TActionListId::alTools,
                                    shell::TActionListId::alMarkup, shell::TActionListId::alCSS,
                                    shell::TActionListId::alScript})
        for (QAction *a : actions->List(id)->Actions())
            if (a->objectName().startsWith(QLatin1String("Act")))
                names << a->objectName();
    return names;
}

QString TScriptableActions::GetCaption(const QString &Actn) const
{
    QAction *a = findAction(Actn);
    return a ? a->text().remove(QLatin1Char('&')) : QString();
}

bool TScriptableActions::IsChecked(const QString &Actn) const
{
    QAction *a = findAction(Actn);
    return a && a->isChecked();
}

void TScriptableActions::SetChecked(const QString &Actn, bool Value)
{
    if (QAction *a = findAction(Actn)) {
        a->setCheckable(true);
        a->setChecked(Value);
    }
}

bool TScriptableActions::IsEnabled(const QString &Actn) const
{
    QAction *a = findAction(Actn);
    return a && a->isEnabled();
}

void TScriptableActions::SetEnabled(const QString &Actn, bool Value)
{
    if (QAction *a = findAction(Actn))
        a->setEnabled(Value);
}

void TScriptableActions::Execute(const QString &Actn)
{
    QAction *a = findAction(Actn);
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (a && a->isEnabled() && actions && actions->Available(a)) {
        TScriptWaitGuard waiting; // a command may show a dialog
        a->trigger();
    }
}

// ---------------------------------------------------------------------------
// Options

TEditorSettings::TEditorSettings(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

int TEditorSettings::TabSize() const
{
    return foundation::Options.Settings.TabSize;
}

bool TEditorSettings::TabsToSpaces() const
{
    return foundation::Options.Settings.TabsToSpaces;
}

int TEditorSettings::BlockIndent() const
{
    return foundation::Options.Settings.BlockIndent;
}

bool TEditorSettings::TabIndent() const
{
    return foundation::Options.Settings.TabIndent;
}

bool TEditorSettings::AutoIndent() const
{
    return foundation::Options.Settings.AutoIndent;
}

bool TEditorSettings::CursorTraverse() const
{
    return foundation::Options.Settings.CursorTraverse;
}

bool TEditorSettings::LeaveTrailSpaces() const
{
    return foundation::Options.Settings.LeaveTrailSpaces;
}

bool TEditorSettings::LegacyWordNavigation() const
{
    return documents::LegacyWordNavigation;
}

void TEditorSettings::SetLegacyWordNavigation(bool Value)
{
    if (documents::LegacyWordNavigation == Value)
        return;
    documents::LegacyWordNavigation = Value;
    documents::RefreshAllEditors();
}

bool TEditorSettings::ShowNewlinesAsHiddenCharacters() const
{
    return documents::ShowNewlinesAsHiddenCharacters;
}

void TEditorSettings::SetShowNewlinesAsHiddenCharacters(bool Value)
{
    if (documents::ShowNewlinesAsHiddenCharacters == Value)
        return;
    documents::ShowNewlinesAsHiddenCharacters = Value;
    documents::RefreshAllEditors();
}

TProjectSettings::TProjectSettings(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

QString TProjectSettings::SelectedProjectName() const
{
    return language::CurrentProjectName();
}

TIdeOptions::TIdeOptions(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

QString TIdeOptions::InterfaceLanguage() const
{
    return foundation::Options.InterfaceLanguage;
}

// ---------------------------------------------------------------------------
// String lists

TScriptableStrings::TScriptableStrings(QStringList *Items, QObject *Parent)
    : QObject(Parent), FItems(Items)
{
    KeepProgramOwnership(this);
}

QString TScriptableStrings::Get(int Index) const
{
    return FItems ? FItems->value(Index) : QString();
}

int TScriptableStrings::IndexOf(const QString &S) const
{
    return FItems ? int(FItems->indexOf(S)) : -1;
}

int TScriptableStrings::Count() const
{
    return FItems ? int(FItems->size()) : 0;
}

QString TScriptableStrings::Text() const
{
    if (!FItems || FItems->isEmpty())
        return QString();
    return FItems->join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

} // namespace extensibility
