/*
 * Lets scripts read and change what is open in the program: the text and selection of an editor,
 * document windows, actions, options and string lists. Editor and window objects are either bound
 * to one document or follow the active one; live() settles which on each call and raises a script
 * error when a bound document is gone. Reading Selection fills a snapshot, and changes to it reach
 * the editor only when it is assigned back. Window objects are kept by tab position and bound
 * afresh at each lookup. Calls that may wait for the user hold a TScriptWaitGuard meanwhile.
 */
#include "extensibility/objectmodel/scriptableeditor.h"

#include "extensibility/objectmodel/scriptgraphics.h"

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
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"

#include <QAction>
#include <QFileInfo>
#include <QJSEngine>
#include <QTabBar>
#include <QToolBar>

namespace extensibility {

namespace {

// `Lines[i]` as JavaScript writes it: a proxy whose indexes read and write
// through the editor object.
const char kLinesProxy[] = R"JS((function (ed, displayed) {
    return new Proxy({}, {
        get: function (t, k) {
            if (k === 'length') return ed.LineCount;
            if (typeof k !== 'string' || !/^-?\d+$/.test(k)) return undefined;
            return displayed ? ed.GetLineAsDisplayed(+k) : ed.GetLine(+k);
        },
        set: function (t, k, v) {
            if (displayed) return false;
            ed.SetLine(+k, v === null || v === undefined ? '' : String(v));
            return true;
        }
    });
}))JS";

} // namespace

// Only records a ReferenceError in the engine and returns normally, so callers still have to stop
// by themselves. What is put into the sentence: "document" gives "The document this object stood
// for has been closed". An object that belongs to no engine raises nothing.
void RaiseObjectGone(const QObject *Object, const char *What)
{
    if (QJSEngine *engine = qjsEngine(Object))
        engine->throwError(QJSValue::ReferenceError,
                           QStringLiteral("The %1 this object stood for has been closed")
                               .arg(QLatin1String(What)));
}

// ---------------------------------------------------------------------------
// Selection

TScriptableEditorSelection::TScriptableEditorSelection(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

// FSetBySelRect tells SetSelection which description of the selection to apply. The line and
// column setters turn it on, SetSelStart and SetSelLength turn it off, so the setter used last
// decides.
void TScriptableEditorSelection::SetSelStartLine(int V)
{
    FSelStartLine = V;
    FSetBySelRect = true;
}

void TScriptableEditorSelection::SetSelStartCol(int V)
{
    FSelStartCol = V;
    FSetBySelRect = true;
}

void TScriptableEditorSelection::SetSelEndLine(int V)
{
    FSelEndLine = V;
    FSetBySelRect = true;
}

void TScriptableEditorSelection::SetSelEndCol(int V)
{
    FSelEndCol = V;
    FSetBySelRect = true;
}

void TScriptableEditorSelection::SetSelStart(int V)
{
    FSelStart = V;
    // A new start drops the old length, so a script has to set the start first. Setting the length
    // to 5 and then the start to 10 leaves an empty selection at 10.
    FSelLength = 0;
    FSetBySelRect = false;
}

void TScriptableEditorSelection::SetSelLength(int V)
{
    FSelLength = V;
    FSetBySelRect = false;
}

// Converts a column of the editor into an index in the line's text. The result is capped at the
// line's length: on a line of 10 characters a converted value of 14 gives 10. Without an editor
// the column comes back unchanged.
int TScriptableEditorSelection::realChar(int Line, int Col) const
{
    if (!FEasyEditor || !FEasyEditor->Lines())
        return Col;
    const int len = int(FEasyEditor->Lines()->Get(Line).size());
    return std::min(FEasyEditor->GetRealChar(Line, Col), len);
}

int TScriptableEditorSelection::relativeChar(int Line, int Index) const
{
    if (!FEasyEditor || !FEasyEditor->Lines())
        return Index;
    const int len = int(FEasyEditor->Lines()->Get(Line).size());
    // The reverse of realChar. Here the cap is applied before the conversion, because the index is
    // the side measured in characters.
    return FEasyEditor->GetRelativeChar(Line, std::min(Index, len));
}

int TScriptableEditorSelection::SelStartColReal() const
{
    return realChar(FSelStartLine, FSelStartCol);
}

void TScriptableEditorSelection::SetSelStartColReal(int V)
{
    // The conversion uses the start line as it stands now, so the line has to be set before the
    // real column.
    FSelStartCol = relativeChar(FSelStartLine, V);
    FSetBySelRect = true;
}

int TScriptableEditorSelection::SelEndColReal() const
{
    return realChar(FSelEndLine, FSelEndCol);
}

void TScriptableEditorSelection::SetSelEndColReal(int V)
{
    // Depends on the end line in the same way: set SelEndLine first, or the column is worked out
    // against another line's text.
    FSelEndCol = relativeChar(FSelEndLine, V);
    FSetBySelRect = true;
}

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
    // Kept apart from the pointer, because a null FEditor has two meanings: with FBound set the
    // document has been closed, without it the object follows the active editor. Binding to null
    // goes back to following.
    FBound = Editor != nullptr;
}

editor::TCustomEasyEdit *TScriptableEditor::Target() const
{
    return FBound ? FEditor.data() : documents::GetActiveEditor();
}

editor::TCustomEasyEdit *TScriptableEditor::live() const
{
    editor::TCustomEasyEdit *e = Target();
    // Having no active editor is a normal state for an unbound object, so that gives null without
    // an error and callers fall back to empty or zero results.
    if (!e && FBound)
        RaiseObjectGone(this, "document");
    return e;
}

void TScriptableEditor::SelectAll()
{
    if (editor::TCustomEasyEdit *e = live())
        e->SelectAll();
}

void TScriptableEditor::BeginEditing()
{
    editor::TCustomEasyEdit *e = live();
    // Groups do not nest: a second BeginEditing is ignored, and a single EndEditing closes the
    // group.
    if (FIsEditing || !e || !e->EditSource())
        return;
    e->EditSource()->LockUndo();
    // Remembered because an unbound object may stand for another editor by the time EndEditing is
    // called.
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
    // Reset even when the editor was closed meanwhile; otherwise BeginEditing would refuse to open
    // a group from then on.
    FEditingEditor = nullptr;
    FIsEditing = false;
}

void TScriptableEditor::Focus()
{
    if (editor::TCustomEasyEdit *e = live())
        e->setFocus(Qt::OtherFocusReason);
}

QString TScriptableEditor::Text() const
{
    editor::TCustomEasyEdit *e = live();
    if (!e || !e->Lines())
        return QString();
    QString text = e->Lines()->GetTextAsStr();
    // One closing break is taken off: "a\r\nb\r\n" reads as "a\r\nb". Further empty lines at the
    // end keep their breaks.
    if (text.endsWith(QLatin1String("\r\n")))
        text.chop(2);
    return text;
}

void TScriptableEditor::SetText(const QString &Value)
{
    editor::TCustomEasyEdit *e = live();
    if (!e || !e->EditSource())
        return;
    editor::TCustomEasyEditSource *source = e->EditSource();
    // Inside a group the script opened, the undo lock is left alone. Releasing it here would close
    // the script's group before its EndEditing.
    const bool opened = !FIsEditing;
    if (opened)
        source->LockUndo();
    // Ends the update first and then the undo lock, the reverse of the order in which they were
    // opened, and does so on every way out of the function.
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
    // The new text replaces a selection of everything, and the last call leaves nothing selected.
    e->SelectAll();
    e->SetSelText(Value);
    e->SetSelLength(0);
}

QString TScriptableEditor::SelText() const
{
    editor::TCustomEasyEdit *e = live();
    return e ? e->GetSelText() : QString();
}

void TScriptableEditor::SetSelText(const QString &Value)
{
    if (editor::TCustomEasyEdit *e = live())
        e->SetSelText(Value);
}

int TScriptableEditor::LineCount() const
{
    editor::TCustomEasyEdit *e = live();
    return e ? e->LineCount() : 0;
}

bool TScriptableEditor::Modified() const
{
    editor::TCustomEasyEdit *e = live();
    return e && e->Modified();
}

void TScriptableEditor::SetModified(bool Value)
{
    editor::TCustomEasyEdit *e = live();
    if (!e)
        return;
    e->SetModified(Value);
    // The active editor need not belong to the active document window, so the panel is refreshed
    // only when the form really holds the editor that was changed.
    documents::TChildForm *form = FBound ? FForm.data() : documents::GetActiveChild();
    if (form && form->Editor == e)
        documents::UpdateDocumentPanel(form, 1);
}

QVariantMap TScriptableEditor::TextPosToCursorPos(int TextPos)
{
    // Both keys are filled with 0 first, so a script can read X and Y even when there is no
    // editor.
    QVariantMap r{{QStringLiteral("X"), 0}, {QStringLiteral("Y"), 0}};
    if (editor::TCustomEasyEdit *e = live()) {
        const QPoint p = e->PosToTextPoint(TextPos);
        r[QStringLiteral("X")] = p.x();
        r[QStringLiteral("Y")] = p.y();
    }
    return r;
}

int TScriptableEditor::CursorPosToTextPos(int X, int Y)
{
    editor::TCustomEasyEdit *e = live();
    return e ? e->TextPointToPos(QPoint(X, Y)) : 0;
}

bool TScriptableEditor::IsLineCollapsed(int Y)
{
    editor::TCustomEasyEdit *e = live();
    return e && e->Lines() && e->Lines()->GetCollapsed(Y);
}

bool TScriptableEditor::IsLineExpanded(int Y)
{
    editor::TCustomEasyEdit *e = live();
    return e && e->Lines() && e->Lines()->GetExpanded(Y);
}

void TScriptableEditor::ToggleLineCollapse(int Y)
{
    editor::TCustomEasyEdit *e = live();
    if (!e || !e->EditSource() || !e->Lines() ||
        !e->EditSource()->HasOption(editor::srAllowHiddenLines))
        return;
    editor::TEasyStrings *lines = e->Lines();
    // A line can be neither collapsed nor expanded. Such a line is left alone, and the source is
    // told of a change only when a state was really switched.
    if (lines->GetCollapsed(Y))
        lines->SetExpanded(Y, true);
    else if (lines->GetExpanded(Y))
        lines->SetCollapsed(Y, true);
    else
        return;
    e->EditSource()->LinesCollapseChanged();
}

// Converts the selection to offsets that count each line break as one character. With the lines
// "ab", "cd", "ef", a selection at 4 of length 5 covers "cd", a break and "e". The break at 2 lies
// before it and moves the start to 3; the break at 6 lies inside and cuts the length to 4.
QVariantMap TScriptableEditor::GetSelectionForUnixNewlines()
{
    int selStart = 0, selLen = 0;
    if (editor::TCustomEasyEdit *e = live()) {
        selStart = e->GetSelStart();
        selLen = e->GetSelLength();
        // Offsets count every break as two characters whatever the
        // document's own breaks; each break before the selection moves its
        // start, each inside it shortens it.
        const int start = selStart;
        // Summed in 64 bits, so start plus length cannot overflow an int.
        const qint64 upto = qint64(start) + selLen;
        editor::TEasyStrings *lines = e->Lines();
        qint64 cr = 0; // 0-based offset of the next break's first character
        // The last line has no break after it, so the loop stops one line short.
        for (int i = 0, n = lines->Count(); i + 1 < n; ++i) {
            cr += lines->Get(i).size();
            // cr + 1 is the second character of the break. A break counts only if both characters
            // lie before the selection's end, and as later breaks lie further on, the walk can
            // stop here.
            if (cr + 1 >= upto)
                break;
            if (cr + 1 < start)
                --selStart;
            else
                --selLen;
            cr += 2;
        }
    }
    return {{QStringLiteral("SelStart"), selStart}, {QStringLiteral("SelLen"), selLen}};
}

void TScriptableEditor::ExecAutoCompleteNow(const QString &CharStr)
{
    // An empty string has no first character to take, so '!' is passed in its place. Of a longer
    // string only the first character counts.
    if (editor::TCustomEasyEdit *e = live())
        e->ExecAutoCompleteNow(CharStr.isEmpty() ? QChar('!') : CharStr.at(0));
}

QString TScriptableEditor::GetLine(int Index)
{
    editor::TCustomEasyEdit *e = live();
    // An index outside the document gives an empty string and no error. The Lines proxy relies on
    // this, since it passes on negative and too large indexes unchecked.
    if (!e || !e->Lines() || Index < 0 || Index >= e->Lines()->Count())
        return QString();
    return e->Lines()->GetStr(Index);
}

QString TScriptableEditor::GetLineAsDisplayed(int Index)
{
    editor::TCustomEasyEdit *e = live();
    if (!e || !e->Lines() || Index < 0 || Index >= e->Lines()->Count())
        return QString();
    return e->Lines()->Get(Index);
}

void TScriptableEditor::SetLine(int Index, const QString &Value)
{
    editor::TCustomEasyEdit *e = live();
    if (!e || !e->Lines() || Index < 0 || Index >= e->Lines()->Count())
        return;
    // Replacing a line moves the caret to it and gives up the selection the user had.
    e->SetCurrentPosition(QPoint(0, Index));
    // Measured on the same form of the line that GetLine returns. The selection starts and ends on
    // this line, so the break after it is not replaced.
    const int len = int(e->Lines()->GetStr(Index).size());
    e->SetSelection(editor::TRect{0, Index, len, Index}, editor::TEasySelType::slStream);
    e->SetSelText(Value);
}

int TScriptableEditor::TopLine() const
{
    editor::TCustomEasyEdit *e = live();
    // The window counts lines as they are shown, while scripts count lines of the document. The
    // two differ once lines are hidden, so TopLine converts in one direction and SetTopLine in the
    // other.
    return e ? e->VisibleLineToRealLine(e->WindowLine()) : 0;
}

void TScriptableEditor::SetTopLine(int Value)
{
    if (editor::TCustomEasyEdit *e = live())
        e->SetWindowLine(e->RealLineToVisibleLine(Value));
}

QObject *TScriptableEditor::Selection()
{
    // Made once and refilled on each read, so a script that kept the object from an earlier read
    // sees its values change.
    if (!FSel)
        FSel = new TScriptableEditorSelection(this);
    editor::TCustomEasyEdit *e = live();
    FSel->FEasyEditor = e;
    FSel->FSetBySelRect = true;
    if (!e) {
        FSel->FSelStartLine = FSel->FSelStartCol = FSel->FSelEndLine = FSel->FSelEndCol = 0;
        FSel->SetSelStart(0);
        return FSel;
    }
    if (e->GetSelLength() > 0) {
        const editor::TRect &r = e->SelRect();
        FSel->FSelStartLine = r.Top;
        FSel->FSelStartCol = r.Left;
        FSel->FSelEndLine = r.Bottom;
        FSel->FSelEndCol = r.Right;
    } else {
        // With nothing selected, both ends are taken from the caret instead of the selection
        // rectangle.
        const QPoint caret = e->CurrentPosition();
        FSel->FSelStartLine = FSel->FSelEndLine = caret.y();
        FSel->FSelStartCol = FSel->FSelEndCol = caret.x();
    }
    // The start goes first, because setting it clears the length. Both calls leave FSetBySelRect
    // off, so a selection assigned back unchanged is applied by offsets.
    FSel->SetSelStart(e->GetSelStart());
    FSel->SetSelLength(e->GetSelLength());
    // Within one line the length is counted in characters of the text: real columns 3 and 8 give
    // 5. The field is written directly, and a selection over several lines keeps the editor's own
    // count.
    if (FSel->FSelStartLine == FSel->FSelEndLine && FSel->FSelLength > 0)
        FSel->FSelLength = FSel->SelEndColReal() - FSel->SelStartColReal();
    return FSel;
}

void TScriptableEditor::SetSelection(QObject *Value)
{
    // Gives null for null and for objects of another type, and the assignment is then ignored.
    auto *s = qobject_cast<TScriptableEditorSelection *>(Value);
    editor::TCustomEasyEdit *e = live();
    if (!s || !e)
        return;
    // From here on reading Selection refills the object the script assigned, not the one made
    // earlier.
    if (s != FSel) {
        // The object stays the script's; the editor only reads it.
        FSel = s;
    }
    if (s->FSetBySelRect) {
        const QPoint start(s->FSelStartCol, s->FSelStartLine);
        const QPoint end(s->FSelEndCol, s->FSelEndLine);
        e->SetCurrentPosition(start);
        // Equal ends mean just a caret, and the call before has already placed it.
        if (start == end)
            return;
        e->SetSelection(editor::TRect{start.x(), start.y(), end.x(), end.y()},
                        editor::TEasySelType::slStream);
        return;
    }
    e->SetSelStart(s->FSelStart);
    e->SetSelLength(s->FSelLength);
}

QJSValue TScriptableEditor::linesProxy(bool Displayed)
{
    QJSEngine *engine = qjsEngine(this);
    // An object that was not yet handed to an engine has none, and without an engine no proxy can
    // be made.
    if (!engine)
        return QJSValue();
    // The function that builds proxies is compiled once per engine and kept as a global property;
    // if that no longer holds a function, it is compiled again. Each call builds a new proxy
    // around this editor, whose reads and writes go through GetLine, GetLineAsDisplayed and
    // SetLine with their range checks.
    QJSValue make = engine->globalObject().property(QStringLiteral("__corvane_lines"));
    if (!make.isCallable()) {
        make = engine->evaluate(QString::fromLatin1(kLinesProxy));
        engine->globalObject().setProperty(QStringLiteral("__corvane_lines"), make);
    }
    return make.call({engine->newQObject(this), Displayed});
}

QJSValue TScriptableEditor::LinesProxy()
{
    return linesProxy(false);
}

QJSValue TScriptableEditor::LinesAsDisplayedProxy()
{
    return linesProxy(true);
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
    // The editor object is bound along with the window, so both stand for the same document, or
    // both follow the active one when Form is null.
    FEditor->Bind(Form ? Form->Editor : nullptr, Form);
}

documents::TChildForm *TScriptableDocumentWindow::Target() const
{
    return FBound ? FChildForm.data() : documents::GetActiveChild();
}

documents::TChildForm *TScriptableDocumentWindow::live() const
{
    documents::TChildForm *f = Target();
    // The window still exists at this point but counts as gone. A bound object then raises the
    // error, an unbound one just gets null.
    if (f && f->FlagClosed)
        f = nullptr; // closing: freed at the next turn of the event loop
    if (!f && FBound)
        RaiseObjectGone(this, "document");
    return f;
}

void TScriptableDocumentWindow::Activate()
{
    if (documents::TChildForm *f = live())
        f->Show();
}

void TScriptableDocumentWindow::Save(const QString &FileName)
{
    // A save may ask the user (a name, an encoding): the script's clock
    // stands still meanwhile, as for every host call that may wait for them.
    TScriptWaitGuard waiting;
    // An empty name saves the document under the name it already has.
    if (documents::TChildForm *f = live())
        f->SaveFile(FileName.isEmpty() ? f->FName : FileName, 0, false);
}

QString TScriptableDocumentWindow::FileName() const
{
    documents::TChildForm *f = live();
    // A name counts only when a file of that name is on the disk, so a document that was never
    // saved gives an empty string. FTP names are read through FtpFileName.
    return f && QFileInfo(f->FName).isFile() ? f->FName : QString();
}

QObject *TScriptableDocumentWindow::Editor()
{
    return FEditor;
}

bool TScriptableDocumentWindow::IsActive() const
{
    documents::TChildForm *f = live();
    return f && f == documents::GetActiveChild();
}

int TScriptableDocumentWindow::DocType() const
{
    documents::TChildForm *f = live();
    return f ? f->DocType : 0;
}

void TScriptableDocumentWindow::Close(bool NoSaving)
{
    documents::TChildForm *f = live();
    if (!f)
        return;
    TScriptWaitGuard waiting; // the close may ask about unsaved changes
    documents::TShellHooks &hooks = documents::ShellHooks();
    // NoToAll is shared by the whole program. It is put back on every way out, so closing one
    // document without saving does not carry over to later closings.
    const bool keep = hooks.NoToAll;
    struct TRestore {
        documents::TShellHooks &Hooks;
        bool Value;
        ~TRestore() { Hooks.NoToAll = Value; }
    } restore{hooks, keep};
    if (NoSaving)
        hooks.NoToAll = true;
    f->CloseWindow();
}

void TScriptableDocumentWindow::SetFileName(const QString &Value)
{
    documents::TChildForm *f = live();
    if (!f)
        return;
    // Only the open document is renamed, no file is written. FileName() therefore stays empty
    // after this until a file with the new name exists.
    f->FName = Value;
    f->FCaption = foundation::GetDisplayFileName(Value);
    f->InitDocType(true);
    documents::UpdateDocumentPanel(f, 1);
}

QString TScriptableDocumentWindow::FtpFileName() const
{
    documents::TChildForm *f = live();
    return f && foundation::IsFtpFileName(f->FName) ? f->FName : QString();
}

void TScriptableDocumentWindow::SetFtpFileName(const QString &Value)
{
    // Local and FTP names share one field, so setting either replaces the other.
    SetFileName(Value);
}

int TScriptableDocumentWindow::CurrentCodeType() const
{
    documents::TChildForm *f = live();
    if (!f)
        return 0;
    QString word;
    return int(f->GetCodeData(word, false));
}

int TScriptableDocumentWindow::Encoding() const
{
    documents::TChildForm *f = live();
    if (!f)
        return 0;
    // Scripts see the encoding as a number, the document keeps its own type. Encoding and
    // SetEncoding translate between the two, and only numbers from 0 to 3 are accepted back;
    // others are ignored.
    return foundation::GetMyEncoding(f->TextEncoding, foundation::Options.Files.DefaultEncoding);
}

void TScriptableDocumentWindow::SetEncoding(int Value)
{
    documents::TChildForm *f = live();
    if (!f || Value < 0 || Value > 3)
        return;
    f->TextEncoding = foundation::GetTextEncoding(Value);
    // The hook is optional, so it is tested before the call.
    if (documents::ShellHooks().SetStatusEncoding)
        documents::ShellHooks().SetStatusEncoding(f->TextEncoding);
}

int TScriptableDocumentWindow::PreviewTabIndex() const
{
    documents::TChildForm *f = live();
    return f && f->TabSet ? f->TabIndex() : 0;
}

void TScriptableDocumentWindow::SetPreviewTabIndex(int Value)
{
    documents::TChildForm *f = live();
    // Requests that cannot be met, such as an index of 3 with three tabs, are ignored without an
    // error.
    if (!f || !f->TabSet || !f->CanUsePreviewTabs() || Value < 0 || Value >= f->TabSet->count())
        return;
    f->TabSet->setCurrentIndex(Value);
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
    // Without a name the user picks the files in a dialog, which is one reason for the guard
    // above.
    if (FileName.isEmpty())
        documents::OpenFilesWithDialog();
    else
        documents::OpenFile(FileName, false);
}

QObject *TScriptableDocumentWindows::TabByFileName(const QString &FileName)
{
    for (int i = 0; i < Count(); ++i) {
        // Tab binds each window object to the document now at that position, so the search also
        // renews the bindings. Names have to match exactly, including case.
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
    // Window objects are made up to the wanted position and then kept, so the same index gives the
    // same object again.
    while (FDocumentWindows.size() <= Index)
        FDocumentWindows.append(new TScriptableDocumentWindow(this));
    TScriptableDocumentWindow *w = FDocumentWindows.at(Index);
    // The object belongs to the position, not to the document. If the first tab is closed, an
    // object kept from Tab(0) stands for the document that moved up once Tab(0) is called again.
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
    // An empty name is refused at once, because the search below would match it with any action
    // that has no object name.
    if (!actions || Name.isEmpty())
        return nullptr;
    // The direct lookup goes first. Only if it fails are all lists searched without regard to
    // case, and the first match wins.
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
    // Covers these five lists and names starting with "Act". findAction searches every list, so an
    // action missing here can still be reached by its name.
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
    // text() returns a copy, so removing the & that marks the keyboard letter does not change the
    // action itself.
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
        // Only a checkable action can show a check mark, so it is made checkable first. It stays
        // so even when Value is false.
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

void TScriptableActions::SetIcon(const QString &Actn, QObject *Icon)
{
    TScriptableBitmap *bitmap = BitmapOf(Icon);
    // Without a bitmap the empty QSize is -1 by -1. That is square but not an accepted size, so a
    // missing icon ends in the error below and bitmap is not null after it.
    const QSize picture = bitmap ? bitmap->Image().size() : QSize();
    const bool fits = picture.width() == picture.height() &&
                      (picture.width() == 16 || picture.width() == 24 || picture.width() == 32);
    if (!fits) {
        // Used for the error text only: a toolbar icon width of 28 gives "expected 24x24", and no
        // toolbar gives 16. All three sizes are accepted whatever the toolbar uses.
        int inUse = 16;
        if (shell::TMirovel *main = shell::Mirovel())
            if (main->barStandard)
                inUse = main->barStandard->iconSize().width() >= 32   ? 32
                        : main->barStandard->iconSize().width() >= 24 ? 24
                                                                      : 16;
        if (QJSEngine *engine = qjsEngine(this))
            engine->throwError(
                QStringLiteral("Invalid action icon size, expected %1x%1").arg(inUse));
        return;
    }
    if (QAction *a = findAction(Actn))
        a->setIcon(QIcon(QPixmap::fromImage(bitmap->Image())));
}

void TScriptableActions::Execute(const QString &Actn)
{
    QAction *a = findAction(Actn);
    shell::TDataActions *actions = shell::TDataActions::Instance();
    // An unknown, disabled or unavailable action is passed over without an error, so a script
    // cannot tell from this call whether the command ran.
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
    // Read from the program's options on each call, as in the getters that follow. No copy is
    // kept, so a change made elsewhere shows at the next read.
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
    // An unchanged value returns early, which spares a refresh of all open editors.
    // ShowNewlinesAsHiddenCharacters does the same.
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

namespace {

// The current project's record, read anew on every access.
bool currentProject(language::TProjectFolder &Folder)
{
    QString name;
    // The hook may be unset, so it is tested before it is called. Folder is meant to be used only
    // when the result is true, which also needs a project name that is not empty.
    return language::CurrentProjectHook && language::CurrentProjectHook(name, Folder) &&
           !name.isEmpty();
}

} // namespace

QString TProjectSettings::SelectedProjectRoot() const
{
    language::TProjectFolder f;
    return currentProject(f) ? f.RootFolder : QString();
}

QString TProjectSettings::SelectedProjectFileTypes() const
{
    language::TProjectFolder f;
    return currentProject(f) ? f.FileTypes : QString();
}

QString TProjectSettings::SelectedProjectExcludeFilters() const
{
    language::TProjectFolder f;
    if (!currentProject(f))
        return QString();
    QStringList parts;
    for (const QString &x : f.ExcludeFilters)
        parts << x;
    // The filters are separated by a lone carriage return: "a" and "b" give "a\rb". An empty
    // string means either no project or no filters.
    return parts.join(QLatin1Char('\r'));
}

QString TProjectSettings::SelectedProjectAssetsBrowseDir() const
{
    language::TProjectFolder f;
    return currentProject(f) ? f.AssetsBrowseDir : QString();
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
    // value() gives an empty string for an index out of range, so scripts need no bounds check.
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
    // Every line gets a break, the last one too: "a" and "b" give "a\r\nb\r\n". An empty list
    // gives no text at all, which sets it apart from a list with one empty string.
    return FItems->join(QLatin1String("\r\n")) + QLatin1String("\r\n");
}

} // namespace extensibility
