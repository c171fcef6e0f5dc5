// One table of keys for library snippets, macros and commands: its order,
// the conflicts each dialog refuses, and the keys running in the window.

#include "ReuseFixture.h"

#include "editor/EasyEditSource.h"
#include "foundation/datafiles.h"
#include "shell/services.h"
#include "testing/TestFolders.h"

#include <QTreeWidget>

using namespace extensibility;

namespace {

// Gives the table one known owner of each kind: a snippet on Ctrl+Alt+W, a macro on Ctrl+Alt+M and
// the save command on Ctrl+S. The cases check order, conflicts and running against these three.
class ShortcutTable : public ReuseFixture {
protected:
    void SetUp() override
    {
        ReuseFixture::SetUp();
        TFolderCollection &f = SnippetLibrary()->Folders();
        f.AddFolder("Web");
        f.Folder(0)->Snippets.AddSnippet("wrap", "[", "]", "", value("Ctrl+Alt+W"));
        documents::TChildForm *form = open("a.css", "x\n");
        e = form->Editor;
        // The macro is recorded by really typing into the document, so its first line is "mx" when
        // a case begins; the expected lines further down count on that.
        e->EditSource()->StartRecordingMacro();
        type(e, "m");
        e->EditSource()->StopRecordingMacro();
        MacroStore().AddMacro("emm", e->EditSource()->MacroList(), false);
        // AddMacro takes no key, so the macro gets its key by an update that keeps its name.
        MacroStore().UpdateMacro("emm", "emm", value("Ctrl+Alt+M"));
        action("ActFileSave")->setShortcut(QKeySequence("Ctrl+S"));
        // Built last, when the snippet, the macro and the command all have their keys.
        BuildKBShortcuts();
    }
    static int value(const char *Key) { return ShortcutValue(QKeySequence(Key)); }
    editor::TCustomEasyEdit *e = nullptr;
};

TEST_F(ShortcutTable, ValuesUseTheVirtualKeyWithTheModifierBits)
{
    // Ctrl is 0x4000, Shift 0x2000 and Alt 0x8000, joined to the key code in the low bits: Ctrl+A
    // is 0x4041 and Shift+Alt+F5 is 0xA074.
    EXPECT_EQ(value("Ctrl+A"), 0x4000 | 'A');
    EXPECT_EQ(value("Shift+Alt+F5"), 0x2000 | 0x8000 | 0x74);
    EXPECT_EQ(value(""), 0);
    for (const char *k : {"Ctrl+Alt+W", "Shift+F12", "Ctrl+Space", "Alt+Return"})
        EXPECT_EQ(ShortcutOfValue(value(k)), QKeySequence(k)) << k;
}

TEST_F(ShortcutTable, ConflictsAcrossSnippetsMacrosAndCommands)
{
    const struct {
        const char *key;
        bool free;
        const char *message;
    } cases[] = {
        {"Ctrl+Alt+W", false, "already assigned to the snippet \"wrap\""},
        {"Ctrl+Alt+M", false, "already assigned to the macro \"emm\""},
        {"Ctrl+S", false, "already assigned to the command \"Save\""},
        {"Ctrl+Alt+Shift+F11", true, ""},
    };
    for (const auto &c : cases) {
        messages.clear();
        // The check itself tells the user about a conflict, so the messages are emptied before it
        // and a taken key must leave exactly one.
        EXPECT_EQ(IsShortcutFree(value(c.key)), c.free) << c.key;
        if (c.free) {
            EXPECT_TRUE(messages.isEmpty()) << c.key;
        } else {
            ASSERT_EQ(messages.size(), 1) << c.key;
            EXPECT_TRUE(messages[0].contains(c.message)) << messages[0].toStdString();
            EXPECT_TRUE(messages[0].endsWith("Please enter a different key combination."));
        }
    }
    // Library snippets come first in the table, then macros, then commands.
    const auto &t = KBShortcuts();
    // At least three, as other commands may bring keys of their own; the asserted size also guards
    // the indexing below.
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0].AssignedType, TKBShortcutType::kbsLibrary);
    EXPECT_EQ(t[1].AssignedType, TKBShortcutType::kbsMacro);
    EXPECT_EQ(t[2].AssignedType, TKBShortcutType::kbsAction);
}

TEST_F(ShortcutTable, ShortcutsDialogRefusesSnippetAndMacroKeysButReassignsCommandKeys)
{
    shell::TfmShortcuts dialog;
    int row = -1;
    for (int i = 0; i < dialog.RowCount() && row < 0; ++i)
        if (dialog.RowAction(i) == "ActFileOpen")
            row = i;
    ASSERT_GE(row, 0);
    dialog.SelectRow(row);
    // The dialog is handed these in turn. The first two are refused with a message, the third
    // raises a question, and the fourth request finds the list empty and gets no key, which
    // cancels.
    QList<QKeySequence> keys = {QKeySequence("Ctrl+Alt+W"), QKeySequence("Ctrl+Alt+M"),
                                QKeySequence("Ctrl+S")};
    shell::TfmShortcuts::AskCombination() = [&](QWidget *, const QKeySequence &) {
        return keys.isEmpty() ? std::optional<QKeySequence>() : keys.takeFirst();
    };
    messages.clear();
    questions.clear();
    dialog.AssignShortcut(); // default answer No to the command question: asks again, then cancel
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages[0].contains("snippet \"wrap\""));
    EXPECT_TRUE(messages[1].contains("macro \"emm\""));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains("command \"Save\""));
    // Answering No must leave the row without the key that belongs to Save.
    EXPECT_NE(dialog.RowShortcut(row), shell::ShortCutToText(QKeySequence("Ctrl+S")));
}

TEST_F(ShortcutTable, SnippetAndMacroKeysRunInTheActiveDocument)
{
    // Between "m" and "x" of "mx". The snippet leaves the caret between its brackets, which is why
    // the macro's "m" then lands inside them.
    e->SetCurrentPosition(QPoint(1, 0));
    EXPECT_TRUE(ExecuteKBShortcut(value("Ctrl+Alt+W")));
    EXPECT_EQ(lines(e).at(0), "m[]x");
    EXPECT_TRUE(ExecuteKBShortcut(value("Ctrl+Alt+M")));
    EXPECT_EQ(lines(e).at(0), "m[m]x");
    EXPECT_FALSE(ExecuteKBShortcut(value("Ctrl+S"))) << "commands are left to the command lists";
    // Through the window's key order, as the user presses it.
    e->setFocus();
    // The caret now stands after the "m" inside the brackets, so the real key press nests a second
    // pair there.
    QTest::keyClick(e, Qt::Key_W, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(lines(e).at(0), "m[m[]]x");
}

TEST_F(ShortcutTable, AnEmptyTableIsBuiltOnTheFirstKey)
{
    ClearKBShortcuts();
    e->SetCurrentPosition(QPoint(0, 0));
    EXPECT_TRUE(ExecuteKBShortcut(value("Ctrl+Alt+W")));
    EXPECT_FALSE(KBShortcuts().empty());
}

} // namespace

TEST_F(ShortcutTable, AFirstStartOfANewVersionMovesTheOldSearchKeyToGoToAnything)
{
    const QString file = shell::KeyboardShortcutsFile();
    const struct {
        const char *Stored;
        bool FirstRun;
        const char *GotoAnything, *ToolbarSearch;
    } cases[] = {
        {"ActToolbarSearch=Ctrl+`\n", true, "Ctrl+`", "<none>"},
        // Not a new version, the user's own key kept, or another key: unchanged.
        {"ActToolbarSearch=Ctrl+`\n", false, "<none>", "Ctrl+`"},
        {"ActToolbarSearch=Ctrl+`\nActGotoAnything=Ctrl+P\n", true, "Ctrl+P", "Ctrl+`"},
        {"ActToolbarSearch=Ctrl+`\nActGotoAnything=\n", true, "", "Ctrl+`"},
        {"ActToolbarSearch=Ctrl+Shift+`\n", true, "<none>", "Ctrl+Shift+`"},
    };
    for (const auto &c : cases) {
        // The file is written anew for each row, so one migration cannot affect the next.
        testing_support::writeFile(file, QByteArray("[Shortcuts]\n") + c.Stored);
        MigrateKeyboardShortcuts(file, c.FirstRun);
        foundation::TMemDataFile ini(file);
        EXPECT_EQ(ini.ReadString("Shortcuts", "ActGotoAnything", "<none>"), c.GotoAnything)
            << c.Stored;
        EXPECT_EQ(ini.ReadString("Shortcuts", "ActToolbarSearch", "<none>"), c.ToolbarSearch)
            << c.Stored;
    }
    // Through the program's loading of the keys, the command gets the key.
    testing_support::writeFile(file, "[Shortcuts]\nActToolbarSearch=Ctrl+`\n");
    // The option is global to the program; it is put back before the assertions, so a failing one
    // cannot leave it changed for later tests.
    const bool firstRun = foundation::Options.FirstRunOfVersion;
    foundation::Options.FirstRunOfVersion = true;
    shell::Hooks().Extensibility.LoadKeyboardShortcuts();
    foundation::Options.FirstRunOfVersion = firstRun;
    ASSERT_NE(action("ActGotoAnything"), nullptr);
    EXPECT_EQ(action("ActGotoAnything")->shortcut(), QKeySequence("Ctrl+`"));
}
