// The plug-in script host: the sample plug-in end to end, command names,
// settings, messages, timers, and scripts that throw, loop or recurse.

#include "PluginFixture.h"

#include "editor/EasyEditor.h"
#include "foundation/prompts.h"
#include "platform/CrashReporter.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <stdexcept>

using namespace extensibility;

namespace {

// The tests here put small scripts into plug-in folders, load them through start() or
// LoadPluginFolder, and judge the host by what it leaves behind: lines and title of the output
// window, the status message, values in plugin.ini, and commands looked up by name. Where a
// plug-in is taken down for looping, or unloaded with a timer pending, settle() comes before the
// lookup with running(). Scripts are written with explicit line breaks because several
// expectations quote a script line number.
class PluginHost : public PluginFixture {};

// The output window carries this title while it lists script errors, and "Messages" while it lists
// Script.Message text, so comparing titles tells which of the two lists is showing.
QString errorsTitle()
{
    return QStringLiteral("Script Errors and Warnings");
}

} // namespace

// One plug-in is taken through load, use, disabling, forced enabling and uninstalling. The stages
// depend on each other: the folder, the action pointer and the command name are reused, and the
// count of 2 in properties.ini comes from the two triggers made here.
TEST_F(PluginHost, TheSamplePluginRegistersItsCommandSettingAndHandlersAndUnloadsCleanly)
{
    const QString folder = copyTestPlugin("sample", "sample");
    ASSERT_TRUE(LoadPluginFolder(folder, false, true));
    TPluginScript *ps = running("Sample Tools");
    ASSERT_NE(ps, nullptr);
    // The output must be empty before a document is opened; otherwise the "Opened page.html" line
    // looked for further down could not be credited to the document_open handler.
    EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();

    // The command, in its category's submenu of the Plugins menu, enabled
    // once a document is open.
    const QString name = "ActPluginSample_Tools__Sample__Insert_Greeting";
    QAction *insert = command(name);
    ASSERT_NE(insert, nullptr);
    EXPECT_EQ(ps->RegisteredMenuActions(), QStringList{name});
    auto *submenu = window->findChild<QMenu *>("CmdPluginCategory__Sample");
    ASSERT_NE(submenu, nullptr);
    EXPECT_TRUE(submenu->actions().contains(insert));
    EXPECT_TRUE(
        window->findChild<QMenu *>("PluginsMenu")->actions().contains(submenu->menuAction()));
    EXPECT_EQ(TDataActions::Tag(insert), 0); // a document command

    // "document_open" reached the handler; the command edits the document
    // as one undo step and keeps its count in properties.ini.
    documents::TChildForm *doc = open("page.html", "<p>x</p>\n");
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(outputLines().contains("Opened page.html"))
        << outputLines().join('\n').toStdString();
    EXPECT_EQ(outputTitle(), "Messages");
    // Triggering a disabled QAction does nothing, so a command that is still disabled has to stop
    // the test here rather than show up as a puzzling text mismatch.
    ASSERT_TRUE(insert->isEnabled());
    doc->Editor->SetSelStart(0);
    insert->trigger();
    insert->trigger();
    // The greeting is 29 characters long. Two of them take 58, so the first 60 characters end with
    // "<p", the start of the original text.
    EXPECT_EQ(doc->Editor->Lines()->GetTextAsStr().left(60),
              QString("<!-- Hello from a plug-in --><!-- Hello from a plug-in --><p"));
    // A single Undo takes back one greeting of the two, which shows that the two runs were not
    // merged into one undo step.
    doc->Editor->Undo();
    EXPECT_TRUE(doc->Editor->Lines()->GetTextAsStr().startsWith("<!-- Hello from a plug-in --><p"));
    foundation::TMemDataFile props(folder + "properties.ini");
    // The count stays at 2 after the Undo: undoing the document's text does not reach the settings
    // the plug-in has written.
    EXPECT_EQ(props.ReadString("Values", "Uses", ""), "2");
    EXPECT_EQ(shell::GetStatusMessage(), "Greeting inserted 2 time(s)");

    // A "keypress" handler hands a changed character back.
    QChar ch('`');
    // The character is passed by reference, and the handler's replacement, an apostrophe for a
    // backtick, comes back in the same variable.
    FireKeyPressSignal(ch);
    EXPECT_EQ(ch, QChar('\''));

    // Disabled: the handlers are gone, the command stays in the menu but runs
    // nothing, and plugin.ini says so for the next start.
    UnloadPlugin(ps, true, false, false);
    // From here on ps is not used again; the plug-in is looked up by name, since unloading ends
    // the script object's useful life.
    EXPECT_EQ(running("Sample Tools"), nullptr);
    EXPECT_TRUE(PluginScripts().isEmpty());
    EXPECT_TRUE(SignalEvents().isEmpty());
    // Comparing pointers shows that the very same QAction survives disabling, so a menu or toolbar
    // that holds it keeps a valid entry.
    ASSERT_EQ(command(name), insert);
    EXPECT_FALSE(insert->isEnabled());
    EXPECT_FALSE(TDataActions::Instance()->Available(insert));
    EXPECT_EQ(iniValue(folder, "enabled"), "0");
    EXPECT_EQ(iniValue(folder, "loading"), "0");
    // The first call left an apostrophe in ch, so the backtick has to be put back. It now comes
    // through unchanged because no handler is connected.
    ch = '`';
    FireKeyPressSignal(ch);
    EXPECT_EQ(ch, QChar('`'));

    // Enabled again by force; uninstalled, its menu entries go too.
    ASSERT_TRUE(LoadPluginFolder(folder, true, true));
    // The folder's plugin.ini said enabled=0 at this point. Loading with the second argument true
    // starts the plug-in all the same and writes the 1 back.
    EXPECT_EQ(iniValue(folder, "enabled"), "1");
    ASSERT_NE(running("Sample Tools"), nullptr);
    EXPECT_TRUE(command(name)->isEnabled());
    UnloadPlugin(running("Sample Tools"), false, true, false);
    EXPECT_EQ(command(name), nullptr);
    // The category submenu held the plug-in's command and goes away with it, so uninstalling
    // leaves no empty submenu behind.
    EXPECT_EQ(window->findChild<QMenu *>("CmdPluginCategory__Sample"), nullptr);
    EXPECT_EQ(IndexOfPlugin("Sample Tools"), -1);
    // Uninstalling through UnloadPlugin takes the plug-in out of the list and the menus but leaves
    // its script on disk.
    EXPECT_TRUE(QFileInfo::exists(folder + "init.js"));
}

// A command name is "ActPlugin" followed by plug-in name, category and caption, joined by double
// underscores. Spaces become underscores, and so does the leading digit of "3D". With an empty
// category the two separators meet, so "3D" with caption "Go" gives "_D", four underscores and
// "Go".
TEST_F(PluginHost, CommandNamesFollowThePluginCategoryAndCaption)
{
    TPluginScript *css = start("CSS Tools", "function Run() {}");
    TPluginScript *three = start("3D", "function Run() {}");
    ASSERT_TRUE(css && three);
    // The last two rows lack a caption or a method. RegisterAction refuses both and returns an
    // empty name instead of a command name.
    const struct {
        TPluginScript *PS;
        const char *Category, *Caption, *Method, *Name;
    } cases[] = {
        {css, "Format", "Sort Properties", "Run", "ActPluginCSS_Tools__Format__Sort_Properties"},
        {three, "", "Go", "Run", "ActPlugin_D____Go"},
        {css, "Format", "", "Run", ""},
        {css, "", "No method", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.PS->RegisterAction(c.Category, c.Caption, "", c.Method), c.Name);
    }
    EXPECT_NE(window->findChild<QMenu *>("CmdPluginCategory__Format"), nullptr);
    // A command without a category is placed directly in the Plugins menu, with no submenu in
    // between.
    EXPECT_TRUE(window->findChild<QMenu *>("PluginsMenu")
                    ->actions()
                    .contains(command("ActPlugin_D____Go")));
    // The list is kept per plug-in: the command that "CSS Tools" registered in the same loop does
    // not appear here.
    EXPECT_EQ(three->RegisteredMenuActions(), QStringList{"ActPlugin_D____Go"});
}

// Two registrations with the same caption and category produce the same command name, so the later
// one has to take over the method. The registrations run while the script loads and may name
// functions declared further down, because the method is given as text.
TEST_F(PluginHost, RegisteringACaptionAgainReplacesItsCommand)
{
    TPluginScript *ps = start("Twice", "var calls = [];\n"
                                       "Script.RegisterAction('', 'Do', '', 'First');\n"
                                       "Script.RegisterAction('', 'Do', '', 'Second');\n"
                                       "function First() { Script.Message('first'); }\n"
                                       "function Second() { Script.Message('second'); }\n"
                                       "function Missing() { Script.RegisterAction('', 'Gone', "
                                       "'', 'NoSuchFunction'); }\n");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->RegisteredMenuActions(), QStringList{"ActPluginTwice____Do"});
    command("ActPluginTwice____Do")->trigger();
    // One trigger gives one line. If the first registration were still connected, "first" would be
    // listed as well.
    EXPECT_EQ(outputLines(), QStringList{"second"});
    // A command whose method the script lacks reports it when run.
    QVariantList none;
    ps->CallScript("Missing", none);
    // Registering "Gone" succeeds although NoSuchFunction does not exist; the method name is
    // resolved when the command runs, and that is where the error appears.
    command("ActPluginTwice____Gone")->trigger();
    EXPECT_EQ(outputTitle(), errorsTitle());
    // The error is in the first row, so the earlier "second" message has been replaced. value(0)
    // yields an empty string for an empty list, which turns a missing report into a failed
    // expectation instead of an out-of-range access.
    EXPECT_TRUE(outputLines().value(0).contains("NoSuchFunction"))
        << outputLines().value(0).toStdString();
}

// The properties file decides whether a plug-in has settings at all. Without it a read returns the
// caller's default and a write is dropped: it neither creates the file nor is remembered for the
// next read.
TEST_F(PluginHost, SettingsNeedAPropertiesFile)
{
    TPluginScript *ps = start("NoOptions", "");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->ReadSetting("Colour", "red"), "red");
    ps->WriteSetting("Colour", "blue");
    EXPECT_FALSE(QFileInfo::exists(ps->PropertiesIniFile));
    EXPECT_EQ(ps->ReadSetting("Colour", "red"), "red");

    // The file appears after reads that found none, and the next read returns "green" without a
    // cache reset. The absence of the file is therefore not cached, only its contents once read.
    testing_support::writeFile(ps->PropertiesIniFile, "[Values]\nColour=green\n");
    // Read once and kept, until the cache is reset (the options dialog does).
    EXPECT_EQ(ps->ReadSetting("Colour", "red"), "green");
    testing_support::writeFile(ps->PropertiesIniFile, "[Values]\nColour=yellow\n");
    // The file now says yellow while the cache still answers green. Edits made outside
    // WriteSetting stay unseen until ResetSettingsCache.
    EXPECT_EQ(ps->ReadSetting("Colour", "red"), "green");
    ps->ResetSettingsCache();
    EXPECT_EQ(ps->ReadSetting("Colour", "red"), "yellow");
    ps->WriteSetting("Colour", "black");
    // With the file present a write goes to disk at once; no unload or flush comes between the
    // call and this check.
    EXPECT_TRUE(testing_support::readFile(ps->PropertiesIniFile).contains("Colour=black"));
}

// Messages and errors share one output window but not one list: whichever kind arrives after the
// other starts afresh under its own title.
TEST_F(PluginHost, MessagesShowAtOnceAndAScriptErrorStartsItsOwnList)
{
    TPluginScript *ps = start("Talk", "Script.Message('one');\nScript.Message('two');\n"
                                      "function Fail() {\n  undefinedCall();\n}\n"
                                      "function Clear() { Script.ClearMessages(); }\n");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(outputTitle(), "Messages");
    // Both messages were sent from the script's top level, so they are already listed when start()
    // returns.
    EXPECT_EQ(outputLines(), (QStringList{"one", "two"}));
    EXPECT_TRUE(outputShown());
    QVariantList none;
    // The script's exception does not cross into C++; CallScript turns it into a status and a line
    // in the output window.
    EXPECT_EQ(ps->CallScript("Fail", none), TScriptStatus::Error);
    EXPECT_EQ(outputTitle(), errorsTitle());
    EXPECT_EQ(outputLines(),
              QStringList{"Plugin \"Talk\": Line 4: ReferenceError: undefinedCall is not defined"});
    ps->CallScript("Clear", none);
    // Clearing removes the columns too, so the list is left without headings and not merely
    // without rows.
    EXPECT_EQ(search::pnOutput()->lvOutput->columnCount(), 0);
}

TEST_F(PluginHost, ErrorsDuringStartUpWaitForTheEndOfStartUp)
{
    // This is the state during start-up that the test needs: no output window exists yet when the
    // broken script is loaded.
    ASSERT_EQ(search::pnOutput(), nullptr);
    const QString folder = plugin("Broken", "name=Broken\nenabled=1\n", "var a = 1;\nvar b = ;\n");
    // The last argument is false here, where the other loads in this class pass true, and marks a
    // load during start-up. The result is still true although the script does not compile.
    EXPECT_TRUE(LoadPluginFolder(folder, false, false));
    EXPECT_FALSE(outputShown());
    // The error is stored in the list, but showing the window is put off; this flag asks the main
    // window to do it when start-up is over.
    EXPECT_TRUE(window->MustShowOutputWindowAfterInitialization);
    // In "var b = ;" the semicolon is the ninth character of the second line, hence 2:9.
    EXPECT_TRUE(outputLines().value(0).startsWith("Plugin \"Broken\": Line 2:9:  Compile error:"))
        << outputLines().value(0).toStdString();
    // The plug-in stays listed and running, as one whose script failed.
    EXPECT_NE(running("Broken"), nullptr);
    // The loading mark in plugin.ini is back to 0 after a failed compile, just as it is after a
    // good load.
    EXPECT_EQ(iniValue(folder, "loading"), "0");
}

// The same throwing function is reached in two ways, by its command and by the "ready" signal.
// Both report the error, and neither costs the plug-in its place or disables its command.
TEST_F(PluginHost, AThrowingPluginIsReportedWithItsNameAndLineAndKeepsRunning)
{
    TPluginScript *ps = start("Thrower", "Script.RegisterAction('', 'Throw', '', 'Throw');\n"
                                         "Script.ConnectSignal('ready', 'Throw');\n"
                                         "function Throw() {\n"
                                         "  Editor.BeginEditing();\n"
                                         "  throw new Error('out of cheese');\n"
                                         "}\n");
    ASSERT_NE(ps, nullptr);
    // The document makes the command available and gives BeginEditing an editor to work on.
    open("a.css", "a {}\n");
    command("ActPluginThrower____Throw")->trigger();
    EXPECT_EQ(outputLines().value(0), "Plugin \"Thrower\": Line 5: Error: out of cheese");
    // The undo group the command opened was closed.
    EXPECT_FALSE(ps->Ed->IsEditing());
    FireReadySignal();
    // The second error is added below the first: errors that follow each other share one list,
    // unlike an error that follows plain messages.
    EXPECT_EQ(outputLines().size(), 2);
    EXPECT_NE(running("Thrower"), nullptr);
    EXPECT_TRUE(command("ActPluginThrower____Throw")->isEnabled());
}

// Looper is started first, so its handler runs before Other's in the same signal. That order
// matters: "seen 1" shows that the signal went on to the next handler after the loop had been
// stopped.
TEST_F(PluginHost, ALoopingPluginIsStoppedAndOffForTheRunWhileOthersGoOn)
{
    TPluginScript *looper =
        start("Looper", "Script.ConnectSignal('project_after_select', 'Spin');\n"
                        "Script.RegisterAction('', 'Spin', '', 'Spin');\n"
                        "function Spin() {\n"
                        "  var turns = 0;\n"
                        "  for (;;) { turns++; }\n"
                        "}\n");
    TPluginScript *other = start("Other", "var seen = 0;\n"
                                          "Script.ConnectSignal('project_after_select', 'Seen');\n"
                                          "function Seen() { seen++; Script.Status = "
                                          "'seen ' + seen; }\n");
    ASSERT_TRUE(looper && other);
    QElapsedTimer clock;
    clock.start();
    FireProjectSignal("project_after_select");
    const qint64 limit = extensibility::ScriptTimeLimit().count();
    // The bound moves with the host's own limit and adds 4600 ms of slack. It tells a stopped loop
    // from an endless one and does not measure how exact the limit is.
    EXPECT_LT(clock.elapsed(), 4600 + limit);
    EXPECT_TRUE(outputLines().value(0).startsWith(
        QStringLiteral("Plugin \"Looper\": Line 5: the script ran longer than %1 ms and was "
                       "stopped")
            .arg(limit)))
        << outputLines().value(0).toStdString();
    EXPECT_EQ(shell::GetStatusMessage(), "seen 1");
    // Other's handler is checked before this point and Looper's removal after it, so the removal
    // may take place once the signal has returned.
    settle();
    EXPECT_EQ(running("Looper"), nullptr);
    EXPECT_FALSE(command("ActPluginLooper____Spin")->isEnabled());
    // Only for this run: the next start loads it again.
    EXPECT_EQ(iniValue(pluginsFolder() + "Looper/", "enabled"), "1");
    FireProjectSignal("project_after_select");
    EXPECT_EQ(shell::GetStatusMessage(), "seen 2");
    // The second signal added no line, so the stopped handler was not run again; Other counted on
    // to 2.
    EXPECT_EQ(outputLines().size(), 1);
}

// Breaking off by key differs from running into the time limit: the call ends with an error, but
// the plug-in stays loaded and its variables keep their values.
TEST_F(PluginHost, CtrlPauseBreaksOffTheRunningCallAndThePluginGoesOn)
{
    TPluginScript *looper = start("Breakable", "var calls = 0;\n"
                                               "function Spin() {\n"
                                               "  calls++;\n"
                                               "  for (;;) {}\n"
                                               "}\n"
                                               "function Calls() { return calls; }\n");
    ASSERT_NE(looper, nullptr);
    // The keys as the watch reads them: held from the start of the call.
    std::atomic<bool> held{true};
    SetScriptBreakQuery([&] { return held.load(); });
    // The query refers to the local flag. Being declared after it, this object is destroyed first
    // and removes the query while the flag still exists, also when an ASSERT leaves the test
    // early.
    struct TRestore {
        ~TRestore() { SetScriptBreakQuery(nullptr); }
    } restore;
    QVariantList none;
    EXPECT_EQ(looper->CallScript("Spin", none), TScriptStatus::Error);
    EXPECT_EQ(outputLines().value(0),
              "Plugin \"Breakable\": Line 4: the script was stopped with Ctrl+Pause");
    // Only that call was broken off: the plug-in runs on.
    held = false;
    QVariant calls;
    // The flag has to be false before this call, or the query would still report the keys as held
    // while it runs.
    EXPECT_EQ(looper->CallScript("Calls", none, &calls), TScriptStatus::Ok);
    // The increment made before the endless loop is kept, so the engine went on with its state and
    // was not restarted.
    EXPECT_EQ(calls.toInt(), 1);
    EXPECT_NE(running("Breakable"), nullptr);
}

TEST_F(PluginHost, ACrashReportInsideAPluginCallNamesThePluginAndItsLine)
{
    // The folder is declared before the guard below, so the reporter is uninstalled before the
    // folder is deleted.
    QTemporaryDir reports;
    platform::installCrashReporter(reports.path(), "test build");
    struct TRestore {
        ~TRestore() { platform::uninstallCrashReporter(); }
    } restore;
    TPluginScript *ps = start("CrashyPlugin_WithLongName", "function Boom() {\n"
                                                           "  var x = 1;\n"
                                                           "  Alert('now');\n"
                                                           "}\n");
    ASSERT_NE(ps, nullptr);
    // What the program records while the script waits in its message box.
    QString inside;
    // Alert reaches this handler while Boom is still on the call stack, so the report written here
    // is one made from inside a plug-in call.
    foundation::ScopedPromptHandlers record(
        [&](const QString &, foundation::MessageKind, const QString &) {
            inside = platform::recordCaughtException(
                         std::make_exception_ptr(std::runtime_error("probe")), "test")
                         .File;
        },
        nullptr);
    QVariantList none;
    ASSERT_EQ(ps->CallScript("Boom", none), TScriptStatus::Ok);
    ps->CallScript("Boom", none); // the second call knows where the first went
    // Both calls wrote a report, and the variable holds the file of the second one.
    ASSERT_FALSE(inside.isEmpty());
    const QString text = platform::readCrashReport(inside);
    // The name is cut to 12 characters, "CrashyPlugin". The text up to there is 39 characters long
    // and is padded with 15 spaces to 54, where the line number starts. It is 1, the line where
    // Boom begins, and not 3, the line of the Alert.
    const QString note = QStringLiteral("00000000 +000 PLUGIN       CrashyPlugin") +
                         QString(54 - 39, u' ') + "1"; // the function entered last
    EXPECT_TRUE(text.contains("Stack:\n" + note + "\n")) << text.toStdString();
    // A report whose stack does not pass through the plug-in host has no such line.
    const QString outside =
        platform::recordCaughtException(std::make_exception_ptr(std::runtime_error("x")), "test")
            .File;
    EXPECT_FALSE(platform::readCrashReport(outside).contains("PLUGIN"));
}

// The entry script is under the same time limit as later calls. Its first line has already
// registered a command when the loop starts, so stopping the plug-in must also disable what a
// half-run script left behind.
TEST_F(PluginHost, AnEntryScriptThatLoopsIsStoppedWhileLoading)
{
    const QString folder = plugin("Stuck", "name=Stuck\nenabled=1\n",
                                  "Script.RegisterAction('', 'Never', '', 'Never');\n"
                                  "while (true) {}\nfunction Never() {}\n");
    EXPECT_TRUE(LoadPluginFolder(folder, false, true));
    EXPECT_TRUE(outputLines().value(0).startsWith("Plugin \"Stuck\": Line 2: the script ran "
                                                  "longer than"))
        << outputLines().value(0).toStdString();
    // The loading mark is checked before settle(), so it is already cleared when LoadPluginFolder
    // returns and does not wait for the plug-in's removal.
    EXPECT_EQ(iniValue(folder, "loading"), "0");
    settle();
    EXPECT_EQ(running("Stuck"), nullptr);
    EXPECT_FALSE(command("ActPluginStuck____Never")->isEnabled());
}

// Two different guards are tried in one plug-in: the script engine's own stack limit for Down, and
// the host's count of nested calls for Again, whose recursion leaves the script and comes back
// through Actions.Execute.
TEST_F(PluginHost, RecursionEndsInAnErrorInsteadOfACrash)
{
    // Script recursion, and a command that runs itself again through the
    // program, without end.
    TPluginScript *ps = start("Deep", "function Down(n) {\n"
                                      "  return Down(n + 1);\n"
                                      "}\n"
                                      "Script.RegisterAction('', 'Again', '', 'Again');\n"
                                      "var depth = 0;\n"
                                      "function Again() {\n"
                                      "  depth++;\n"
                                      "  Actions.Execute('ActPluginDeep____Again');\n"
                                      "}\n"
                                      "function Depth() { return depth; }\n");
    ASSERT_NE(ps, nullptr);
    QVariantList args{0};
    EXPECT_EQ(ps->CallScript("Down", args), TScriptStatus::Error);
    EXPECT_TRUE(outputLines().value(0).startsWith("Plugin \"Deep\": Line 2: RangeError"))
        << outputLines().value(0).toStdString();

    command("ActPluginDeep____Again")->trigger();
    QVariantList none;
    QVariant depth;
    ASSERT_EQ(ps->CallScript("Depth", none, &depth), TScriptStatus::Ok);
    // Depth counts how often Again was entered. The limit applies to nested script calls, so the
    // refusal may come at the limit itself or one call earlier; both are accepted.
    EXPECT_GE(depth.toInt(), kMaxScriptNesting - 1);
    EXPECT_LE(depth.toInt(), kMaxScriptNesting);
    // The last line is taken because the RangeError from Down is already in the list and errors
    // are appended.
    EXPECT_TRUE(outputLines().last().contains("nested more than"))
        << outputLines().last().toStdString();
    EXPECT_NE(running("Deep"), nullptr);
}

// The delays are 40, 5 and 10 ms, set in that order, so the expected result follows the delays and
// not the order of the calls. Slow also calls Kill again on the timer killed earlier, so the
// script's object has to outlast its timer.
TEST_F(PluginHost, TimersFireOnceInTheirOrderAndDieWithThePlugin)
{
    TPluginScript *ps = start("Timers", "var order = [];\n"
                                        "Script.TimeOut(40, 'Slow');\n"
                                        "Script.TimeOut(5, 'Fast');\n"
                                        "var killed = Script.TimeOut(10, 'Killed');\n"
                                        "killed.Kill();\n"
                                        "function Slow() { order.push('slow'); killed.Kill(); }\n"
                                        "function Fast() { order.push('fast'); }\n"
                                        "function Killed() { order.push('killed'); }\n"
                                        "function Order() { return order.join(','); }\n"
                                        "function Later() { Script.TimeOut(1, 'Fast'); }\n");
    ASSERT_NE(ps, nullptr);
    QVariantList none;
    QVariant order;
    QElapsedTimer clock;
    clock.start();
    // Timers need the event loop to fire. The wait ends as soon as both have run and gives up
    // after 3 seconds; had the killed timer fired, the text would be "fast,killed,slow" and the
    // loop would run to its end.
    while (clock.elapsed() < 3000) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        ps->CallScript("Order", none, &order);
        if (order.toString() == "fast,slow")
            break;
    }
    EXPECT_EQ(order.toString(), "fast,slow");
    // A timer still pending when the plug-in goes never calls into it.
    ps->CallScript("Later", none);
    UnloadPlugin(ps, false, false, false);
    // The 1 ms timer was still pending at the unload, since no events were processed after it was
    // set. Running the event loop now gives it the chance to fire.
    settle();
    EXPECT_EQ(running("Timers"), nullptr);
}

// Missing returns the number of names, a colon and the names that are not functions, so a failure
// spells out what is absent. It looks the names up on "this", which has to be the global object,
// and passes it on to filter for that reason.
TEST_F(PluginHost, EveryGlobalFunctionIsThereInJScriptToo)
{
    // The global functions of the plug-in interface, and the common
    // routines the other two syntaxes have always offered.
    const QStringList names =
        QStringLiteral(
            "RegexReplace RegexMatch RegexMatchAll Replace LoadFileToBitmap Alert Prompt "
            "Confirm ExecuteFile ExecuteCommand ExecuteCommandAnsi CheckIsPhpAvailable "
            "ExecutePhpScript BrowseForFolder ExtractFileName ExtractFileExt ExtractFilePath "
            "FileExists DirectoryExists _t _v IsNull DateSeparator TimeSeparator "
            "ShortDateFormat LongTimeFormat CustomSortStringList SaveStringToFile "
            "LoadStringFromFile LoadStringFromFileDetectEncoding IntToStr StrToInt "
            "StrToIntDef FloatToStr StrToFloat IntToHex UpperCase LowerCase Trim Copy Pos "
            "Length Chr Ord Format StringReplace ShowMessage CompareText BoolToStr")
            .split(u' ');
    TPluginScript *ps = start(
        "Globals", "function Missing(names) { return names.length + ':' + names.filter("
                   "function (n) { return typeof this[n] !== 'function'; }, this).join(' ');"
                   " }\n"
                   "function Use() { return UpperCase('ab') + IntToStr(4.7) + Copy('xyz', 2, 1)"
                   " + Pos('c', 'abc'); }\n");
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->CallFunction("Missing", {names}).toString(), QString::number(names.size()) + ':');
    // The parts are "AB", then 4 because IntToStr cuts 4.7 instead of rounding it, then "y"
    // because Copy counts from 1, and 3 because Pos does too.
    EXPECT_EQ(ps->CallFunction("Use", {}).toString(), "AB4y3");
    EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
}
