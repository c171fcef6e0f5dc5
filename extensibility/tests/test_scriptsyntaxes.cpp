// The same plug-ins, written in JScript, PascalScript and C++Script,
// installed in the running program: a command on the selection with a
// document signal, a timer with a dock panel, a command that runs a program
// and fills an image list, and one whose command fails.
// They must behave the same whatever their syntax, and their errors name
// the plug-in's own lines.

#include "PluginFixture.h"

#include "editor/EasyEditor.h"

#include <QDockWidget>

using namespace extensibility;

namespace {

// One syntax to run the suite with. Folder picks the directory under syntaxes/, selects the inline
// scripts in the tests below and ends the test names; Entry is the script's file name, and Name is
// what compile errors call the syntax.
struct TSyntax {
    const char *Folder;
    const char *Entry;
    const char *Name;
};

// Each TEST_P below runs once for every TSyntax listed at the instantiation, with the same
// expectations, so a difference between the syntaxes shows up as a failure of one variant.
class ScriptSyntaxes : public PluginFixture, public ::testing::WithParamInterface<TSyntax> {
protected:
    // Copies the variant of a plug-in written in the current syntax, for example
    // syntaxes/pas/clock for install("clock"), and returns what copyTestPlugin gives, which the
    // tests pass to LoadPluginFolder. The copy has the same folder name in all syntaxes.
    QString install(const char *Plugin)
    {
        return copyTestPlugin(QStringLiteral("syntaxes/%1/%2")
                                  .arg(QLatin1String(GetParam().Folder), QLatin1String(Plugin)),
                              QLatin1String(Plugin));
    }
    QString errorLine(const QString &Plugin, const QString &Rest) const
    {
        return QStringLiteral("Plugin \"%1\": %2").arg(Plugin, Rest);
    }
};

} // namespace

TEST_P(ScriptSyntaxes, ACommandOnTheSelectionAndADocumentSignal)
{
    // The plug-in is loaded before any document is opened, because the two lines expected below
    // come from its document signal.
    ASSERT_TRUE(LoadPluginFolder(install("selection"), false, true));
    ASSERT_NE(running("Selection Tools"), nullptr);
    EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();

    documents::TChildForm *first = open("page.html", "abc def\n");
    ASSERT_NE(first, nullptr);
    open("style.css", "p {}\n");
    EXPECT_EQ(outputLines(), (QStringList{"Opened page.html (1)", "Opened style.css (2)"}));

    // style.css was opened last, so page.html is brought back to the front before its text is
    // selected; the command's change is looked for in this editor.
    first->Show();
    QApplication::processEvents();
    // Offsets count from 0, so start 4 and length 3 select "def" in "abc def". The status message
    // below reports the same 3 characters.
    first->Editor->SetSelStart(4);
    first->Editor->SetSelLength(3);
    // A command's name is ActPlugin, the plug-in's name, its group and its caption, joined by
    // double underscores, with spaces turned into single ones: "Selection Tools" becomes
    // Selection_Tools.
    QAction *upper = command("ActPluginSelection_Tools__Text__Upper_Selection");
    ASSERT_NE(upper, nullptr);
    ASSERT_TRUE(upper->isEnabled());
    upper->trigger();
    EXPECT_EQ(first->Editor->Lines()->Get(0), QString("abc DEF"));
    EXPECT_EQ(shell::GetStatusMessage(), "Changed 3 characters");
    // A single Undo has to bring the old text back, so the plug-in's replacement must reach the
    // editor as one undo step.
    first->Editor->Undo();
    EXPECT_EQ(first->Editor->Lines()->Get(0), QString("abc def"));
}

TEST_P(ScriptSyntaxes, ATimerThatCountsInADockPanel)
{
    ASSERT_TRUE(LoadPluginFolder(install("clock"), false, true));
    ASSERT_NE(running("Clock Panel"), nullptr);
    FireReadySignal();
    // Ticks arrive through the event loop, so the test waits for the plug-in's closing message
    // instead of counting time itself. The panel is examined only after that, when its title
    // should hold the last tick.
    ASSERT_TRUE(waitFor([] { return outputLines().contains("Clock stopped after 3 ticks"); }))
        << outputLines().join('\n').toStdString();
    auto *panel = window->findChild<QDockWidget *>("ScriptDockClock");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), "Tick 3");
    EXPECT_TRUE(panel->isVisible());
    // The closing message must be the only line, which also rules out an error reported by one of
    // the ticks.
    EXPECT_EQ(outputLines().size(), 1) << outputLines().join('\n').toStdString();
}

TEST_P(ScriptSyntaxes, AProgramsOutputAnImageListsIconsAndItsChangesComeOutTheSame)
{
    // A var output of ExecuteCommand, UpperCase, IntToStr, an icon put into
    // an image list and read back, and the list's OnChange handler.
    ASSERT_TRUE(LoadPluginFolder(install("toolbox"), false, true));
    ASSERT_NE(running("Toolbox"), nullptr);
    EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
    QAction *report = command("ActPluginToolbox__Toolbox__Report");
    ASSERT_NE(report, nullptr);
    report->trigger();
    // The whole line is compared, so number and Boolean formatting must agree too: all three
    // syntaxes have to print True with a capital letter.
    EXPECT_EQ(outputLines(), QStringList{"HELLO 2 icons, 2 changes, 16 px, True"});
    // Again: the count starts afresh, the output is the program's again.
    report->trigger();
    // The second report is added below the first. It must say 2 changes again, not 4.
    EXPECT_EQ(outputLines(), (QStringList{"HELLO 2 icons, 2 changes, 16 px, True",
                                          "HELLO 2 icons, 2 changes, 16 px, True"}));
}

TEST_P(ScriptSyntaxes, AFailingCommandNamesItsLineAndStaysRegistered)
{
    ASSERT_TRUE(LoadPluginFolder(install("failing"), false, true));
    EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
    QAction *fail = command("ActPluginFailing__Fail__Break");
    ASSERT_NE(fail, nullptr);
    fail->trigger();
    ASSERT_EQ(outputTitle(), "Script Errors and Warnings");
    ASSERT_EQ(outputLines().size(), 1);
    EXPECT_TRUE(outputLines().first().startsWith(errorLine("Failing", "Line 7: ")))
        << outputLines().first().toStdString();
    EXPECT_TRUE(outputLines().first().contains("Division by zero"));
    // The next run fails the same way: the command is still there (its
    // message started a fresh list, which the error replaced again).
    const QString error = outputLines().first();
    fail->trigger();
    EXPECT_EQ(outputLines(), QStringList{error});
}

TEST_P(ScriptSyntaxes, AnEntryScriptThatDoesNotCompileNamesItsLine)
{
    // Each breaks on line 3; the plug-in stays listed, its earlier lines
    // registered nothing.
    const QString broken = QString::fromLatin1(GetParam().Folder) == "js"
                               ? "// broken\nvar a = 1;\nvar b = (a;\n"
                           : QString::fromLatin1(GetParam().Folder) == "pas"
                               ? "var a: Integer;\nbegin\n  a := (1;\nend.\n"
                               : "int a = 1;\n\nint b = (a;\n";
    const QString folder = plugin(
        "broken", "name=Broken\nenabled=1\nentry=" + QString::fromLatin1(GetParam().Entry) + "\n",
        broken, QString::fromLatin1(GetParam().Entry));
    // The load returns true although the script does not compile: the result tells that the
    // plug-in was taken in, not that its entry script ran. The failure is seen only in the output.
    ASSERT_TRUE(LoadPluginFolder(folder, false, true));
    ASSERT_EQ(outputLines().size(), 1);
    const QString line = outputLines().first();
    EXPECT_TRUE(line.startsWith(errorLine("Broken", "Line 3"))) << line.toStdString();
    EXPECT_TRUE(line.contains("Compile error")) << line.toStdString();
    // Each names the column too, and says which file and syntax.
    EXPECT_TRUE(
        line.contains(QStringLiteral(" (%1, %2)")
                          .arg(QLatin1String(GetParam().Entry), QLatin1String(GetParam().Name))))
        << line.toStdString();
    // The column is left open because it differs between the syntaxes; only the line is the same.
    // Two spaces separate the position from the message.
    EXPECT_TRUE(line.contains(QRegularExpression("Line 3:\\d+:  Compile error: ")))
        << line.toStdString();
    EXPECT_EQ(iniValue(folder, "loading"), "0");
}

TEST_P(ScriptSyntaxes, AnEndlessLoopIsStoppedAtItsOwnLine)
{
    const QString folder = QString::fromLatin1(GetParam().Folder);
    const QString script =
        folder == "js"    ? "function Spin(Sender) {\n  var n = 0;\n\n  while (true) n++;\n}\n"
                            "Script.RegisterAction('Loop', 'Spin', '', 'Spin');\n"
        : folder == "pas" ? "procedure Spin(Sender: TObject);\nvar N: Integer;\nbegin\n"
                            "  while True do N := N + 1;\nend;\n"
                            "begin Script.RegisterAction('Loop', 'Spin', '', 'Spin'); end.\n"
                          : "void Spin(TObject sender)\n{\n  int n = 0;\n  while (true) n++;\n}\n"
                            "Script.RegisterAction(\"Loop\", \"Spin\", \"\", \"Spin\");\n";
    const QString dir = plugin(
        "spin", "name=Spin\nenabled=1\nentry=" + QString::fromLatin1(GetParam().Entry) + "\n",
        script, QString::fromLatin1(GetParam().Entry));
    ASSERT_TRUE(LoadPluginFolder(dir, false, true));
    QAction *spin = command("ActPluginSpin__Loop__Spin");
    ASSERT_NE(spin, nullptr);
    // This call returns only because the running script is interrupted; without the time limit the
    // test would hang here.
    spin->trigger();
    settle();
    ASSERT_EQ(outputLines().size(), 1) << outputLines().join('\n').toStdString();
    EXPECT_TRUE(outputLines().first().startsWith("Plugin \"Spin\": Line 4: the script ran longer"))
        << outputLines().first().toStdString();
}

// The last argument names the variants js, pas and cpp; googletest wants these names unique and
// made of letters, digits or underscores. A further syntax also needs its own plug-in folders
// under syntaxes/ and its own branch in the two tests that choose a script by folder.
INSTANTIATE_TEST_SUITE_P(AllThree, ScriptSyntaxes,
                         ::testing::Values(TSyntax{"js", "init.js", "JScript"},
                                           TSyntax{"pas", "init.pas", "PascalScript"},
                                           TSyntax{"cpp", "main.cpp", "C++Script"}),
                         [](const auto &Info) { return std::string(Info.param.Folder); });

TEST_F(PluginFixture, AutoCompleteHandlersAddEntriesToTheEditorsList)
{
    // In a script document the program's own list is empty at "."; the
    // plug-in's entries make the list, sorted by what they insert.
    const QString folder = plugin("complete", "name=Complete\nenabled=1\nentry=init.pas\n",
                                  "procedure List(Code, Kind: Integer; Items: TStrings; Key: "
                                  "string; var Allow, Images: Boolean);\n"
                                  "begin\n"
                                  "  AutoComplete.AddItem(Items, 'zeta', 'zeta()');\n"
                                  "  AutoComplete.AddItem(Items, 'alpha', 'alpha');\n"
                                  "  Allow := True;\n"
                                  "end;\n"
                                  "begin Script.ConnectSignal('auto_complete', 'List'); end.\n",
                                  "init.pas");
    ASSERT_TRUE(LoadPluginFolder(folder, false, true));
    ASSERT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
    documents::TChildForm *doc = open("code.js", "var a = b.\n");
    ASSERT_NE(doc, nullptr);
    doc->Show();
    // The point is column and line, both from 0: column 10 is just behind the dot of "var a = b.",
    // where the list is asked for.
    doc->Editor->SetCurrentPosition(QPoint(10, 0));
    doc->Editor->ExecAutoCompleteNow(QChar('.'));
    QApplication::processEvents();
    EXPECT_TRUE(doc->Editor->PopupWindowVisible());
    // AddItem's second argument is the text to insert and its third the text shown. The handler
    // adds zeta first, so this order proves the sorting, and both lists must be sorted together to
    // keep their entries paired.
    EXPECT_EQ(doc->Editor->PopupWindow().CodeStrings(), (QStringList{"alpha", "zeta"}));
    EXPECT_EQ(doc->Editor->PopupWindow().Strings(), (QStringList{"alpha", "zeta()"}));
    EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
}
