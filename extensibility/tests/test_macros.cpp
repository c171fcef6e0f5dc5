// Recorded macros: the commands that record, run and save them, the store
// in macros.xml, replaying to the end of the file, and the manager dialog.

#include "ReuseFixture.h"

#include "extensibility/macros/frmMacrosEdit.h"
#include "extensibility/userfiles/userxmlfile.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyKeys.h"
#include "search/startup/searchseam.h"

#include "foundation/stringsu.h"
#include "shell/mainwindow/mz_status.h"

#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

using namespace extensibility;

namespace {

// Adds a recorder that goes through the menu command; cases that don't test the commands record
// through the edit source instead.
class Macros : public ReuseFixture {
protected:
    // Records what Steps do in the active document, with the commands.
    template <class F> void record(F Steps)
    {
        // One checkable command both starts and stops a recording, so it is triggered on either
        // side of the steps. A failed ASSERT here leaves this helper, not the test that called it.
        action("ActMacroRecord")->trigger();
        ASSERT_TRUE(action("ActMacroRecord")->isChecked());
        Steps();
        action("ActMacroRecord")->trigger();
        ASSERT_FALSE(action("ActMacroRecord")->isChecked());
    }
};

TEST_F(Macros, RecordedTypingSelectionAndCommandsReplayOnAnotherLine)
{
    documents::TChildForm *form = open("page.css", "alpha beta\nalpha beta\nalpha beta\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    e->SetCurrentPosition(QPoint(0, 0));
    // The steps append " x", go back to the start, select "al" and upper-case it, which makes
    // "ALpha beta x" of the first line.
    record([&] {
        key(e, Qt::Key_End);
        type(e, " x");
        key(e, Qt::Key_Home);
        key(e, Qt::Key_Right, Qt::ShiftModifier);
        key(e, Qt::Key_Right, Qt::ShiftModifier);
        // Called directly instead of through a key; the recorder must still pick it up, or the
        // replay would leave "alpha" in lower case.
        e->ProcessBlock(editor::kcUpperCaseBlock);
    });
    EXPECT_EQ(lines(e).at(0), "ALpha beta x");
    EXPECT_GT(RecordedMacro().Count(), 0);
    // While recording, the other macro commands wait; afterwards they are back.
    EXPECT_TRUE(action("ActMacroRun")->isEnabled());

    // The replay starts without the selection left by the recording, and in the middle of the
    // line. End and Home must therefore be replayed as moves, not as the positions they reached
    // while recording.
    e->SetSelection(editor::TRect{}, editor::TEasySelType::slNone);
    e->SetCurrentPosition(QPoint(3, 1));
    action("ActMacroRun")->trigger();
    EXPECT_EQ(lines(e).at(1), "ALpha beta x");
    EXPECT_EQ(lines(e).at(2), "alpha beta") << "replayed once";
}

TEST_F(Macros, AFindInARecordingReplaysAsASearchAndSurvivesTheFile)
{
    // The fixture does not install the search itself, and this case needs it.
    search::InstallSearch();
    documents::TChildForm *form =
        open("page.css", "color: red;\nmargin: 0;\ncolor: red;\nmargin: 1px;\ncolor: red;\n"
                         "margin: 2px;\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    // Points are column first and count from 0, so this is the second line; comments that name a
    // line count from 1.
    e->SetCurrentPosition(QPoint(2, 1)); // on "margin"
    record([&] {
        // The word found is left selected, so the typing that follows replaces it: "margin: 1px;"
        // becomes "padding: 1px;".
        search::QuickFind(false); // finds the next "margin", on line 4
        type(e, "padding");
    });
    EXPECT_EQ(lines(e).at(3), "padding: 1px;");
    ASSERT_GT(RecordedMacro().Count(), 0);
    EXPECT_EQ(RecordedMacro().At(0).Operation, editor::oprMacroFind)
        << "the search, not the caret moves and selection it made";

    // Replayed from line 4, the macro finds the following "margin".
    action("ActMacroRun")->trigger();
    // Index 5 is the sixth line, the next "margin" after the one already replaced. The second line
    // keeps its "margin", which shows that the replay searched onward from the caret.
    EXPECT_EQ(lines(e).at(5), "padding: 2px;");
    EXPECT_EQ(lines(e).at(1), "margin: 0;");

    // Stored and read back, the step keeps its text and options.
    ASSERT_TRUE(MacroStore().AddMacro("find", RecordedMacro(), false));
    // The store's file is set afresh and loaded again, so that the checks compare what was written
    // to disk, not the list handed to AddMacro.
    SetMacroStoreFile(QString());
    TMacrosCollection &store = MacroStore();
    store.LoadMacrosFromFile();
    QString title = "find";
    bool saveAfter = false;
    editor::TEasyUndoList read;
    ASSERT_TRUE(store.ReadMacro(title, -1, read, saveAfter));
    ASSERT_EQ(read.At(0).Operation, editor::oprMacroFind);
    // Asserted, not merely expected, because the next lines read through the pointer.
    ASSERT_NE(read.At(0).Data, nullptr);
    EXPECT_EQ(read.At(0).Data->AString, "margin");
    EXPECT_EQ(read.At(0).Data->Len, RecordedMacro().At(0).Data->Len);
}

TEST_F(Macros, RecordingDisablesTheOtherCommandsAndHoldsTheStatusMessage)
{
    open("a.css", "a\n");
    action("ActMacroRecord")->trigger();
    // Running, saving and managing are all held back during a recording and come back when the
    // second trigger ends it.
    for (const char *name : {"ActMacroRun", "ActMacroSave", "ActMacroManager"})
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    EXPECT_EQ(shell::GetStatusMessage(), foundation::strMacroRecording);
    // Another message set during the recording must not replace the notice that one is running.
    shell::SetStatusMessage("something else");
    EXPECT_EQ(shell::GetStatusMessage(), foundation::strMacroRecording);
    action("ActMacroRecord")->trigger();
    for (const char *name : {"ActMacroRun", "ActMacroSave", "ActMacroManager"})
        EXPECT_TRUE(action(name)->isEnabled()) << name;
}

TEST_F(Macros, SaveStopsTheRecordingAsksAgainForATakenNameAndStoresIt)
{
    documents::TChildForm *form = open("a.css", "one\ntwo\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    action("ActMacroRecord")->trigger();
    type(e, "ab");
    // One answer for the single name request that SaveMacro makes.
    answers = {"first"};
    SaveMacro(); // the command waits while recording; saving from elsewhere stops it
    EXPECT_FALSE(action("ActMacroRecord")->isChecked()) << "saving stops the recording";
    ASSERT_TRUE(MacroStore().MacroExists("first"));
    EXPECT_EQ(MacroSettings().gsMacroLastUsed, "first");
    EXPECT_TRUE(QFile::exists(macrosFile()));
    EXPECT_FALSE(QFile::exists(macrosFile() + ".bak")) << "the first save has nothing to keep";

    // "first" is taken by now, so the command reports it and asks again, and "second" is accepted.
    answers = {"first", "second"};
    inputs.clear();
    messages.clear();
    action("ActMacroSave")->trigger();
    // Entries read "prompt=proposal": the first request proposes nothing, the second proposes the
    // refused name so that the user can change it.
    EXPECT_EQ(inputs, (QStringList{"Macro Name:=", "Macro Name:=first"}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("A macro with the specified name already exists."));
    // Captioned as the main window is.
    ASSERT_FALSE(messageCaptions.isEmpty());
    EXPECT_EQ(messageCaptions.last(), window->windowTitle());
    EXPECT_TRUE(MacroStore().MacroExists("second"));
    EXPECT_TRUE(QFile::exists(macrosFile() + ".bak")) << "the second save keeps the first";

    // Cancelling the name must store nothing, so the count stays at the two macros saved above.
    answers = {"<cancel>"};
    action("ActMacroSave")->trigger();
    EXPECT_EQ(MacroStore().Count(), 2);
}

TEST_F(Macros, SavingTheRecordedDocumentMakesTheMacroSaveAfterRunning)
{
    documents::TChildForm *form = open("a.css", "one\ntwo\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    action("ActMacroRecord")->trigger();
    type(e, "z");
    // Saving in the middle of a recording is remembered in MacroSavedWhileRecording, and from
    // there the macro learns to save after it has run.
    documents::SaveActiveDocument();
    EXPECT_TRUE(MacroSavedWhileRecording);
    action("ActMacroRecord")->trigger();
    e->SetCurrentPosition(QPoint(0, 1));
    action("ActMacroRun")->trigger();
    EXPECT_EQ(lines(e).at(1), "ztwo");
    // Read from disk and not from the editor: the editor would show "ztwo" even if nothing had
    // been saved.
    QFile f(form->FName);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("ztwo")) << "Run Current Macro saved right after playing";
    answers = {"saving"};
    action("ActMacroSave")->trigger();
    QString title = "saving";
    // Starts as false, so the true checked below must come from the stored macro.
    bool saveAfter = false;
    editor::TEasyUndoList list;
    ASSERT_TRUE(MacroStore().ReadMacro(title, -1, list, saveAfter));
    EXPECT_TRUE(saveAfter);
}

TEST_F(Macros, StoredMacroRoundTripsThroughTheFile)
{
    documents::TChildForm *form = open("a.css", "line\nline\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    e->SetCurrentPosition(QPoint(2, 0));
    editor::TCustomEasyEditSource *s = e->EditSource();
    s->StartRecordingMacro();
    // These characters have a meaning in XML, so they come back unchanged only if writing escapes
    // them and reading undoes it.
    type(e, "<&\"q>");
    key(e, Qt::Key_Right, Qt::ShiftModifier);
    key(e, Qt::Key_Return);
    s->StopRecordingMacro();
    ASSERT_TRUE(MacroStore().AddMacro("typed", s->MacroList(), false));
    // A second macro of the same title and a macro without records are both refused with false.
    EXPECT_FALSE(MacroStore().AddMacro("typed", s->MacroList(), false)) << "duplicate title";
    editor::TEasyUndoList empty;
    EXPECT_FALSE(MacroStore().AddMacro("empty", empty, false));

    // The file lists each macro's and each operation's elements in their own
    // order, not sorted by name.
    QFile file(macrosFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The start of the file is compared character by character, including the spaces around the
    // equals sign, so a change of XML writer would show here.
    EXPECT_TRUE(text.startsWith("<?xml version = \"1.0\"?><Macros-list><Macros><prTitle>typed"))
        << text.left(80).toStdString();
    // The helper looks inside the first element of that name and takes its direct children, so the
    // fields of the nested operations don't appear in this list.
    EXPECT_EQ(childElements(text, "Macros"),
              QStringList({"prTitle", "prSaveAfterExec", "prShortCut", "prMacrosList"}));
    EXPECT_EQ(childElements(text, "MacroOp"),
              QStringList({"prOperation",       "prCode",       "prLock",        "prSingleOp",
                           "prMultiCharUndo",   "prDataIsNil",  "prDataAString", "prDataAData",
                           "prDataPtX",         "prDataPtY",    "prDataLen",     "prDataSel",
                           "prPPointIsNil",     "prPPointX",    "prPPointY",     "prDataCurSelType",
                           "prDataSelType",     "prDataCurPtX", "prDataCurPtY",  "prDataCode",
                           "prDataCurEndOfLine"}));

    // A fresh process reads the file.
    SetMacroStoreFile(QString());
    TMacrosCollection &store = MacroStore();
    store.LoadMacrosFromFile();
    QString title;
    // Starts as true, so the false expected below has to be set by ReadMacro.
    bool saveAfter = true;
    editor::TEasyUndoList read;
    // ReadMacro has two ways to look up a macro: with an empty title and a key value it goes by
    // shortcut, and with a title and -1 it goes by title.
    ASSERT_FALSE(store.ReadMacro(title, 77, read, saveAfter)) << "no macro has that shortcut";
    title = "typed";
    ASSERT_TRUE(store.ReadMacro(title, -1, read, saveAfter));
    EXPECT_FALSE(saveAfter);
    // The loop indexes both lists by the same number, so differing lengths must end the test here.
    ASSERT_EQ(read.Count(), s->MacroList().Count());
    for (int i = 0; i < read.Count(); ++i) {
        const editor::TEasyUndoRecord &a = s->MacroList().At(i), &b = read.At(i);
        EXPECT_EQ(a.Operation, b.Operation) << i;
        EXPECT_EQ(a.UpdateKind, b.UpdateKind) << i;
        EXPECT_EQ(bool(a.Data), bool(b.Data)) << i;
        // Where both records carry data, its fields are compared one by one; otherwise the plain
        // Value is what has to agree.
        if (a.Data && b.Data) {
            EXPECT_EQ(a.Data->AString, b.Data->AString) << i;
            EXPECT_EQ(a.Data->Pt, b.Data->Pt) << i;
            EXPECT_EQ(a.Data->Len, b.Data->Len) << i;
            EXPECT_EQ(a.Data->Sel, b.Data->Sel) << i;
            EXPECT_EQ(a.Data->DeltaX, b.Data->DeltaX) << i;
            EXPECT_TRUE(b.Data->AData.isEmpty()) << i;
        } else {
            EXPECT_EQ(a.Value, b.Value) << i;
        }
    }
    // Played from the file, it does what the recording did.
    CopyMacroRecordList(read, s->MacroList());
    e->SetCurrentPosition(QPoint(2, lines(e).size() - 2));
    // Taken before the replay. The recorded Return adds one line, and the typed text must then
    // stand twice in the document: once from the recording and once from the replay.
    const int before = lines(e).size();
    s->PlayMacro();
    EXPECT_EQ(lines(e).size(), before + 1);
    EXPECT_TRUE(lines(e).join("|").count("<&\"q>") == 2) << lines(e).join("|").toStdString();
}

TEST_F(Macros, UntilEndReplayStopsWhenTheCaretStopsOrTheBudgetEnds)
{
    const struct {
        const char *name;
        std::function<void(editor::TCustomEasyEdit *)> steps;
        QStringList expected;
    } cases[] = {
        // One line down per run: ten lines, at most ten runs; the caret
        // stops on the last line.
        {"down",
         [](editor::TCustomEasyEdit *e) {
             // Each run puts "#" before a line and moves to the start of the next. The recording
             // marks l0 and nine replays mark l1 to l9; the last of them cannot move down, so the
             // caret ends where that run began and the replay stops. One run more would give
             // "##l9".
             type(e, "#");
             key(e, Qt::Key_Left);
             key(e, Qt::Key_Down);
         },
         {}},
        // Deleting the current line: the line count falls with the budget.
        {"delete line",
         [](editor::TCustomEasyEdit *e) {
             // From the start of a line, Shift+Down selects up to the start of the next, so Delete
             // takes away the line with its break. The document shrinks while the replay goes on.
             key(e, Qt::Key_Home);
             key(e, Qt::Key_Down, Qt::ShiftModifier);
             key(e, Qt::Key_Delete);
         },
         {}},
    };
    for (const auto &c : cases) {
        QByteArray text;
        // Makes the lines l0 to l9. The last line break is chopped off when the file is opened, so
        // that there are exactly ten lines and no empty one after them.
        for (int i = 0; i < 10; ++i)
            text += "l" + QByteArray::number(i) + "\n";
        documents::TChildForm *form = open(QString("until-%1.css").arg(c.name), text.chopped(1));
        editor::TCustomEasyEdit *e = editorOf(form);
        e->setFocus();
        e->SetCurrentPosition(QPoint(0, 0));
        editor::TCustomEasyEditSource *s = e->EditSource();
        s->StartRecordingMacro();
        c.steps(e);
        s->StopRecordingMacro();
        // The last argument asks for replay to the end of the file, which here takes the place of
        // a number of runs.
        PlayEditorMacro(e, 0, true);
        const QStringList l = lines(e);
        if (QString(c.name) == "down") {
            ASSERT_EQ(l.size(), 10);
            EXPECT_EQ(l.filter(QRegularExpression("^#")).size(), 10) << l.join("|").toStdString();
            EXPECT_EQ(l[9], "#l9") << "on the last line the caret stops moving: replay ends";
        } else {
            // The text of one line, two characters, may remain, because on the last line
            // Shift+Down has no following line to reach.
            EXPECT_LE(l.join("").size(), 2) << l.join("|").toStdString();
        }
    }
}

TEST_F(Macros, PlayWithTimesZeroRunsOnce)
{
    documents::TChildForm *form = open("a.css", "\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    e->EditSource()->StartRecordingMacro();
    type(e, "x");
    e->EditSource()->StopRecordingMacro();
    // The recording itself typed the first "x". A count of 0 still plays once and gives "xx"; the
    // count of 3 then adds three more, five in all.
    PlayEditorMacro(e, 0, false);
    EXPECT_EQ(lines(e).at(0), "xx");
    PlayEditorMacro(e, 3, false);
    EXPECT_EQ(lines(e).at(0), "xxxxx");
}

TEST_F(Macros, DeletingEveryMacroWritesAnEmptyFileAndTheNextStartReadsTheBackup)
{
    documents::TChildForm *form = open("a.css", "\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    e->EditSource()->StartRecordingMacro();
    type(e, "x");
    e->EditSource()->StopRecordingMacro();
    // The first add writes a file with "one" alone, and the second add keeps that file as the
    // backup.
    ASSERT_TRUE(MacroStore().AddMacro("one", e->EditSource()->MacroList(), false));
    ASSERT_TRUE(MacroStore().AddMacro("two", e->EditSource()->MacroList(), false));
    MacroStore().DeleteByName("one");
    MacroStore().DeleteByName("two");
    // Frees the store so that the next call of MacroStore() begins anew, as at a program start.
    FreeMacroStore();
    QFile f(macrosFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Macros-list"));
    f.close();
    // The main file lists no macros, so the titles come from the backup. It still holds "one"
    // alone, the state before "two" was added; the deletions did not put a later state in its
    // place.
    TArrMacrosSignature titles = MacroStore().ReadMacrosTitles();
    ASSERT_EQ(titles.size(), 1u);
    EXPECT_EQ(titles[0].Name, "one");
}

TEST_F(Macros, DamagedMacroFileIsKeptAsideAndReported)
{
    // Well-formed up to the point where it breaks off inside a title, as a file cut short would
    // be.
    const QByteArray damaged = "<?xml version = \"1.0\"?><Macros-list><Macros><prTitle>half";
    writeFile("settings-copy", damaged);
    QDir().mkpath(QFileInfo(macrosFile()).path());
    // QFile::copy does not overwrite an existing file, so one already there has to go first, and
    // the folder must exist.
    QFile::remove(macrosFile());
    QFile::copy(dir.filePath("settings-copy"), macrosFile());
    messages.clear();
    EXPECT_TRUE(MacroStore().ReadMacrosTitles().empty());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("macros.xml.damaged")) << messages[0].toStdString();
    QFile aside(macrosFile() + ".damaged");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), damaged) << "the user's file is kept byte for byte";
    // The damaged file is moved out of the way, not just copied, so it is not found damaged again.
    EXPECT_FALSE(QFile::exists(macrosFile()));
}

TEST_F(Macros, ManagerRunsRenamesDeletesAndAssignsShortcuts)
{
    documents::TChildForm *form = open("a.css", "a\nb\nc\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    {
        // Lives in its own block, so it is gone before macros are added. Without a macro there is
        // nothing to act on, and all four buttons stay off.
        TfmMacrosEdit empty;
        EXPECT_FALSE(empty.btnRun->isEnabled());
        EXPECT_FALSE(empty.btnRename->isEnabled());
        EXPECT_FALSE(empty.btnDelete->isEnabled());
        EXPECT_FALSE(empty.btnAssign->isEnabled());
    }
    e->EditSource()->StartRecordingMacro();
    type(e, "-");
    e->EditSource()->StopRecordingMacro();
    ASSERT_TRUE(MacroStore().AddMacro("dash", e->EditSource()->MacroList(), false));
    ASSERT_TRUE(MacroStore().AddMacro("other", e->EditSource()->MacroList(), false));

    TfmMacrosEdit dialog;
    ASSERT_EQ(dialog.RowCount(), 2);
    auto *rows = dialog.findChild<QTreeWidget *>();
    ASSERT_NE(rows, nullptr);
    for (int i = 0; i < dialog.RowCount(); ++i)
        EXPECT_FALSE(rows->topLevelItem(i)->icon(0).isNull()) << "row " << i;
    dialog.SelectRow(0);
    // Renaming without a change is refused.
    answers = {"dash"};
    messages.clear();
    // The name already belongs to this macro, so the rename ends with one message and no change.
    dialog.Rename();
    ASSERT_EQ(messages.size(), 1);
    answers = {"dashes"};
    dialog.Rename();
    EXPECT_EQ(dialog.RowTitle(0), "dashes");
    EXPECT_TRUE(MacroStore().MacroExists("dashes"));

    // A command's key is refused with its owner named; a free one is taken.
    QList<QKeySequence> keys = {QKeySequence("Ctrl+S"), QKeySequence("Ctrl+Alt+F9")};
    shell::TfmShortcuts::AskCombination() = [&](QWidget *, const QKeySequence &) {
        return keys.isEmpty() ? std::optional<QKeySequence>() : keys.takeFirst();
    };
    action("ActFileSave")->setShortcut(QKeySequence("Ctrl+S"));
    // Needed after the command got its key, so that the table knows Ctrl+S as taken.
    BuildKBShortcuts();
    messages.clear();
    // Ctrl+S is refused with a message, the dialog asks again and takes Ctrl+Alt+F9, all within
    // this one call.
    dialog.AssignShortcut();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("already assigned to the command"))
        << messages[0].toStdString();
    EXPECT_EQ(dialog.RowShortcut(0), shell::ShortCutToText(QKeySequence("Ctrl+Alt+F9")));
    TKBShortcutData owner;
    // The test does not rebuild the table after the dialog, so assigning must have entered the key
    // itself, under the macro's new name.
    ASSERT_TRUE(FindKBShortcut(ShortcutValue(QKeySequence("Ctrl+Alt+F9")), owner));
    EXPECT_EQ(owner.AssignedType, TKBShortcutType::kbsMacro);
    EXPECT_EQ(owner.Description, "dashes");

    // Entering the run count chooses running a number of times.
    dialog.SetUntilEnd(true);
    // The dialog has to be visible and the events handled before the spin box really receives the
    // focus that switches the choice.
    dialog.show();
    dialog.findChild<QSpinBox *>()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(dialog.UntilEndChecked());
    // Set back to running until the end, so that gbRunTimes being true after Run shows the entered
    // count taking over again.
    dialog.SetUntilEnd(true);

    // Run: the dialog hands back the records and the run settings.
    dialog.SetSpinValue(2);
    dialog.Run();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.gsLastUsed, "dashes");
    EXPECT_EQ(dialog.giRunTimes, 2);
    EXPECT_TRUE(dialog.gbRunTimes);
    EXPECT_EQ(dialog.MacroList.Count(), e->EditSource()->MacroList().Count());

    // Deleting asks; answering Yes removes the macro and its key.
    foundation::ScopedPromptHandlers yes(
        [](const QString &, foundation::MessageKind, const QString &) {},
        [](const QString &, foundation::MessageKind, foundation::PromptButtons,
           foundation::PromptAnswer, const QString &) { return foundation::PromptAnswer::Yes; });
    // The handlers above answer Yes to the question that Delete asks; they stay in force until the
    // test ends.
    dialog.SelectRow(0);
    dialog.Delete();
    EXPECT_EQ(dialog.RowCount(), 1);
    // The key must leave the table along with the macro, or it would still count as taken.
    EXPECT_FALSE(FindKBShortcut(ShortcutValue(QKeySequence("Ctrl+Alt+F9")), owner));
}

TEST_F(Macros, MacroShortcutPlaysWithTheLastRunSettingsAndNotWhileRecording)
{
    documents::TChildForm *form = open("a.css", "\n");
    editor::TCustomEasyEdit *e = editorOf(form);
    e->setFocus();
    e->EditSource()->StartRecordingMacro();
    type(e, "k");
    e->EditSource()->StopRecordingMacro();
    ASSERT_TRUE(MacroStore().AddMacro("k", e->EditSource()->MacroList(), false));
    // The same value is stored with the macro and later passed to ExecuteKBShortcut, so the lookup
    // compares like with like.
    const int key = ShortcutValue(QKeySequence("Ctrl+Shift+F8"));
    ASSERT_TRUE(MacroStore().UpdateMacro("k", "k", key));
    BuildKBShortcuts();
    // The shortcut takes its number of runs from these settings: one "k" from the recording and
    // three from the replay make "kkkk".
    MacroSettings().giMacroRunTimes = 3;
    EXPECT_TRUE(ExecuteKBShortcut(key));
    EXPECT_EQ(lines(e).at(0), "kkkk");
    EXPECT_EQ(MacroSettings().gsMacroLastUsed, "k");
    e->EditSource()->StartRecordingMacro();
    EXPECT_FALSE(ExecuteKBShortcut(key)) << "a recording is not disturbed";
    e->EditSource()->StopRecordingMacro();
    // 0 is the value of an empty key sequence, so it must not run a macro or snippet that has no
    // key.
    EXPECT_FALSE(ExecuteKBShortcut(0));
}

} // namespace
