/*
 * Carries out the commands that record, play, save and manage macros. A recording is made by the
 * edit source of one window; stopping copies its list into the shared RecordedMacro list, from
 * which playing and saving take it. The window pointer, the recording flag and the checked state
 * of the record action together describe a running recording, so they have to be changed together.
 * Saved macros are picked in the dialog and played in the active editor.
 */
#include "extensibility/macros/macrocommands.h"

#include "extensibility/macros/frmMacrosEdit.h"
#include "extensibility/macros/macrostore.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"

#include <QAction>
#include <QPointer>

namespace extensibility {

// Outlives the recording: it is cleared when the next one starts or on reset, so until then each
// RunCurrentMacro also saves the document.
bool MacroSavedWhileRecording = false;

namespace {

QPointer<documents::TChildForm> gMacroWindow;
// Kept apart from the pointer, which turns null when the window is destroyed. The flag stays set
// then, so the next RecordMacro ends the recording instead of starting another.
bool gRecordingWindowSet = false;

QAction *action(const char *Name)
{
    shell::TDataActions *a = shell::TDataActions::Instance();
    return a ? a->Action(QString::fromLatin1(Name)) : nullptr;
}

bool recordChecked()
{
    QAction *a = action("ActMacroRecord");
    return a && a->isChecked();
}

// The record button stays down and the other macro commands wait while a
// recording runs.
void updateMacroCommands()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    const bool recording = recordChecked();
    for (const char *name : {"ActMacroRun", "ActMacroSave", "ActMacroManager"})
        if (QAction *a = action(name))
            actions->SetRuleEnabled(a, !recording);
}

void setRecordChecked(bool Checked)
{
    if (QAction *a = action("ActMacroRecord"))
        a->setChecked(Checked);
}

// If the recorded window is gone, the copy is skipped and RecordedMacro keeps what it held before.
void stopRecording()
{
    // The button must come up before the message is cleared, since the status bar holds its
    // message while the command is checked.
    setRecordChecked(false);
    shell::SetStatusMessage(QString());
    documents::TChildForm *form = gMacroWindow.data();
    if (form && form->Editor) {
        if (const auto &show = documents::ShellHooks().ShowPanel)
            show(form);
        editor::TCustomEasyEditSource *source = form->Editor->EditSource();
        source->StopRecordingMacro();
        CopyMacroRecordList(source->MacroList(), RecordedMacro());
    }
    gMacroWindow.clear();
    gRecordingWindowSet = false;
}

void saveActive()
{
    if (QAction *save = action("ActFileSave"))
        save->trigger();
    else
        documents::SaveActiveDocument();
}

} // namespace

editor::TEasyUndoList &RecordedMacro()
{
    static editor::TEasyUndoList list;
    return list;
}

documents::TChildForm *CurrMacroWindow()
{
    return gMacroWindow.data();
}

void RecordMacro()
{
    // The flag decides, not the button, because a click has already toggled the button. The first
    // click finds the flag false and starts; the second finds it true and stops.
    if (gRecordingWindowSet) {
        stopRecording();
    } else if (documents::TChildForm *form = documents::GetActiveChild(); form && form->Editor) {
        // The status bar keeps its message while the command is checked, and
        // a click has checked it already.
        setRecordChecked(false);
        shell::SetStatusMessage(foundation::strMacroRecording, true);
        setRecordChecked(true);
        form->Editor->EditSource()->StartRecordingMacro();
        gMacroWindow = form;
        gRecordingWindowSet = true;
        MacroSavedWhileRecording = false;
    } else {
        // With no editor to record in, the check mark left by the click is taken back.
        setRecordChecked(false);
    }
    updateMacroCommands();
}

void RunCurrentMacro()
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e)
        return;
    editor::TCustomEasyEditSource *source = e->EditSource();
    if (source->MacroState() == editor::TEasyEditSourceMacroState::csRecordingMacro) {
        source->StopRecordingMacro();
        CopyMacroRecordList(source->MacroList(), RecordedMacro());
    }
    // The macro is loaded into the active editor's source before playing, so one recorded in one
    // document can be played in another.
    CopyMacroRecordList(RecordedMacro(), source->MacroList());
    source->PlayMacro();
    if (MacroSavedWhileRecording)
        saveActive();
}

void SaveMacro()
{
    // A running recording is ended first, so that its steps are in RecordedMacro before the count
    // is tested.
    if (gRecordingWindowSet && recordChecked()) {
        stopRecording();
        updateMacroCommands();
    }
    if (RecordedMacro().Count() == 0) {
        foundation::ShowMessage(QStringLiteral("No macro has been recorded yet."),
                                foundation::MessageKind::Information);
        return;
    }
    TMacrosCollection &store = MacroStore();
    QString name;
    // Repeats until the name is new or the user cancels; cancelling keeps the recorded macro for a
    // later try.
    for (;;) {
        if (!foundation::InputQuery(foundation::strEnterMacroName, foundation::strMacroName, name))
            return;
        if (!store.MacroExists(name))
            break;
        QWidget *window = shell::Mirovel();
        foundation::ShowMessage(foundation::strMacroExists, foundation::MessageKind::Information,
                                window ? window->windowTitle() : QString());
    }
    if (store.AddMacro(name, RecordedMacro(), MacroSavedWhileRecording))
        MacroSettings().gsMacroLastUsed = name;
}

// The run settings go into the dialog before exec and come back only if it was accepted. They are
// kept even when no editor is active and nothing is played.
void ManageMacros()
{
    TMacroSettings &s = MacroSettings();
    TfmMacrosEdit dialog(shell::Mirovel());
    dialog.gsLastUsed = s.gsMacroLastUsed;
    dialog.giRunTimes = s.giMacroRunTimes;
    dialog.gbRunTimes = s.gbMacroRunTimes;
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (editor::TCustomEasyEdit *e = documents::GetActiveEditor()) {
        CopyMacroRecordList(dialog.MacroList, e->EditSource()->MacroList());
        PlayEditorMacro(e, dialog.SpinValue(), dialog.UntilEndChecked());
        if (dialog.gbSaveMacroAfterExec)
            saveActive();
    }
    s.gsMacroLastUsed = dialog.gsLastUsed;
    s.giMacroRunTimes = dialog.giRunTimes;
    s.gbMacroRunTimes = dialog.gbRunTimes;
}

void InstallMacroCommands(shell::TDataActions &Actions)
{
    Actions.SetHandler(QStringLiteral("ActMacroRecord"), [](QAction *) { RecordMacro(); });
    Actions.SetHandler(QStringLiteral("ActMacroRun"), [](QAction *) { RunCurrentMacro(); });
    Actions.SetHandler(QStringLiteral("ActMacroSave"), [](QAction *) { SaveMacro(); });
    Actions.SetHandler(QStringLiteral("ActMacroManager"), [](QAction *) { ManageMacros(); });
    shell::SetMacroRecordingQuery(&recordChecked);
    documents::ShellHooks().NoteMacroSave = [](documents::TChildForm *Form) {
        // Only a save of the window being recorded counts. The test of Form matters because a null
        // one would equal a cleared window pointer.
        if (Form && Form == gMacroWindow.data() && recordChecked())
            MacroSavedWhileRecording = true;
    };
}

// Drops the recording state and removes the save hook and the recording query; the action handlers
// stay installed.
void ResetMacroCommands()
{
    gMacroWindow.clear();
    gRecordingWindowSet = false;
    MacroSavedWhileRecording = false;
    RecordedMacro().Clear();
    setRecordChecked(false);
    documents::ShellHooks().NoteMacroSave = nullptr;
    shell::SetMacroRecordingQuery(nullptr);
}

} // namespace extensibility
