// The script object model against the real main window, editor and
// documents: what a plug-in reads and changes through Editor, Document,
// Documents and Actions, the global functions, JSON objects and the
// completion services.

#include "PluginFixture.h"

#include "extensibility/objectmodel/autocompletelibrary.h"
#include "extensibility/objectmodel/scriptglobals.h"

#include "language/libraries/externalLibraryAPI_project.h"

#include "documents/completion/complists.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/registryAPI.h"

#include <QJSEngine>
#include <QProgressDialog>
#include <QTimer>

#include <sqlite3.h>

using namespace extensibility;

namespace {

// Each test gets a running plug-in of its own whose only function does nothing; the code under
// test is handed to it as text through eval. The window, the documents and the script engine are
// the real ones, so a test can act through the script and check on the C++ side, or the other way
// round.
class ObjectModel : public PluginFixture {
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        ps = start("Model", "function Noop() {}\n");
        ASSERT_NE(ps, nullptr);
    }
    // Code is run as a function body, so it must use return to give a result, and the result comes
    // back as text: numbers, booleans and null are compared as they print. A script error comes
    // back as text beginning with "error: ". A name assigned without var stays known to later
    // calls in the same plug-in.
    QString eval(const QString &Code) { return evalIn(ps, Code); }
    TPluginScript *ps = nullptr;
};

// One script and the text it must give.
struct TCase {
    const char *Script;
    const char *Expected;
};

} // namespace

TEST_F(ObjectModel, EditorCallsReadAndChangeTheActiveDocument)
{
    documents::TChildForm *doc = open("calls.css", "ab\r\ncd\r\nef");
    ASSERT_NE(doc, nullptr);
    // Each case starts from the same text, the caret at the start.
    const TCase cases[] = {
        {"return Editor.Text", "ab\r\ncd\r\nef"},
        {"return Editor.LineCount", "3"},
        {"return Editor.Lines[1] + '|' + Editor.Lines[3] + '|' + Editor.Lines.length", "cd||3"},
        {"Editor.Lines[1] = 'XY'; return Editor.Text", "ab\r\nXY\r\nef"},
        {"Editor.Lines[0] = 'a\\r\\nb'; return Editor.LineCount", "4"},
        {"Editor.SelectAll(); return Editor.SelText.length", "10"},
        {"Editor.Text = 'z'; return Editor.Text", "z"},
        {"var p = Editor.TextPosToCursorPos(4); return p.X + ',' + p.Y", "0,1"},
        {"return Editor.CursorPosToTextPos(1, 2)", "9"},
        // Nothing selected: the rectangle is the caret, the length 0, and
        // assigning it back leaves the caret where it was.
        {"var s = Editor.Selection; Editor.Selection = s;"
         "return [s.SelStartLine, s.SelStartCol, s.SelEndLine, s.SelEndCol, s.SelLength].join()",
         "0,0,0,0,0"},
        // Writing a rectangle field makes the assignment use the rectangle.
        {"var s = Editor.Selection; s.SelStartCol = 1; s.SelEndLine = 1; s.SelEndCol = 1;"
         "Editor.Selection = s; return Editor.SelText.replace(/\\r?\\n/, '~')",
         "b~c"},
        {"var s = Editor.Selection; s.SelStart = 4; s.SelLength = 2; Editor.Selection = s;"
         "return Editor.SelText",
         "cd"},
        // A selection on one line: its length in characters.
        {"var s = Editor.Selection; s.SelStart = 3 + 1; s.SelLength = 2; Editor.Selection = s;"
         "var r = Editor.Selection; return r.SelStartColReal + ',' + r.SelEndColReal + ',' + "
         "r.SelLength",
         "0,2,2"},
        // Breaks before the selection move its start, breaks inside shorten it.
        {"var s = Editor.Selection; s.SelStart = 4; s.SelLength = 6; Editor.Selection = s;"
         "var u = Editor.GetSelectionForUnixNewlines(); return u.SelStart + ',' + u.SelLen",
         "3,5"},
        {"Editor.BeginEditing(); Editor.SelText = 'q'; Editor.Lines[2] = 'w';"
         "var was = Editor.IsEditing; Editor.EndEditing(); return was + ',' + Editor.IsEditing",
         "true,false"},
        {"Editor.Modified = false; return Editor.Modified", "false"},
        {"return Document.FileName.endsWith('calls.css') + ',' + Document.IsActive + ',' + "
         "Document.DocType + ',' + Document.FtpFileName",
         "true,true,3,"},
        {"var e = Document.Encoding; Document.Encoding = 7; return Document.Encoding === e",
         "true"},
        {"Document.Encoding = 1; return Document.Encoding", "1"},
        {"return (Documents.Tab(0) !== null) + ',' + Documents.Tab(Documents.Count) + ',' + "
         "Documents.Tab(-1)",
         "true,null,null"},
        {"return Documents.TabByFileName(Document.FileName).FileName === Document.FileName",
         "true"},
        {"return Documents.TabByFileName('nope.css')", "null"},
        {"return Actions.List().indexOf('ActFileNew') >= 0", "true"},
        {"return Actions.GetCaption('nosuchaction') + '|' + Actions.IsEnabled('nosuchaction')",
         "|false"},
    };
    // A document with carriage-return and line-feed breaks: Text carries no
    // final break.
    doc->Editor->Lines()->SetLineBreak(editor::TEasyLineBreak::lbCRLF);
    // Only the text and the caret are reset between cases. The document's encoding carries over,
    // which is why the case that assigns 7 compares with the value it read itself rather than with
    // a fixed number.
    for (const TCase &c : cases) {
        doc->Editor->SetSelStart(0);
        doc->Editor->Lines()->SetText(QStringLiteral("ab\r\ncd\r\nef"));
        // The caret has to be back at the start because several cases read or extend the empty
        // selection there; the one expecting "0,0,0,0,0" depends on it directly.
        doc->Editor->SetCurrentPosition(QPoint(0, 0));
        EXPECT_EQ(eval(c.Script), c.Expected) << c.Script;
    }
    // The undo group: the two changes come back as one.
    doc->Editor->Lines()->SetText(QStringLiteral("ab\r\ncd\r\nef"));
    // BeginEditing and EndEditing bracket both line changes, so they must form a single undo step.
    eval("Editor.BeginEditing(); Editor.Lines[0] = '1'; Editor.Lines[1] = '2'; "
         "Editor.EndEditing();");
    EXPECT_EQ(eval("return Editor.Text"), "1\r\n2\r\nef");
    // One Undo has to restore both lines. Were the assignments two separate steps, it would take
    // back only the later one and the first line would still read "1".
    doc->Editor->Undo();
    EXPECT_EQ(eval("return Editor.Text"), "ab\r\ncd\r\nef");
}

// A JavaScript call cannot normally change a variable passed to it, yet plug-ins written for
// JScript expect x, y, p, s and n to be filled in by these calls. The functions are called here in
// that older form, with the receiving variables as extra arguments.
TEST_F(ObjectModel, JScriptVariablesReceiveWhatTheEditorsMethodsHandBack)
{
    documents::TChildForm *doc = open("vars.css", "ab\r\ncd\r\nef");
    ASSERT_NE(doc, nullptr);
    doc->Editor->Lines()->SetLineBreak(editor::TEasyLineBreak::lbCRLF);
    // The variables start at -1, a value none of the calls should give, so one that was never
    // filled shows up in the result.
    TPluginScript *vars = start("Vars", "function Get() {\n"
                                        "  var x = -1, y = -1, p = -1, s = -1, n = -1;\n"
                                        "  Editor.TextPosToCursorPos(4, x, y);\n"
                                        "  Editor.CursorPosToTextPos(1, 2, p);\n"
                                        "  Editor.SelectAll();\n"
                                        "  Editor.GetSelectionForUnixNewlines(s, n);\n"
                                        "  return [x, y, p, s, n].join();\n"
                                        "}\n");
    ASSERT_NE(vars, nullptr);
    EXPECT_EQ(vars->CallFunction("Get", {}).toString(), "0,1,9,0,8");
    // A script error in the plug-in would be written to the output, so the list must have stayed
    // empty.
    EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
}

TEST_F(ObjectModel, TextOfLineFeedDocumentKeepsItsOwnFinalBreak)
{
    documents::TChildForm *doc = open("lf.css", "a\nb\n");
    ASSERT_NE(doc, nullptr);
    doc->Editor->Lines()->SetLineBreak(editor::TEasyLineBreak::lbLF);
    // Assigning 'x' reads back with a line feed after it, unlike the document with carriage
    // returns above, where 'z' reads back as 'z'. JSON.stringify turns the break into a visible \n
    // so that it can be compared.
    EXPECT_EQ(eval("Editor.Text = 'x'; return JSON.stringify(Editor.Text)"), "\"x\\n\"");
}

TEST_F(ObjectModel, DocumentsOpenRunCommandsAndClose)
{
    const QString path = writeFile("second.html", "<p>two</p>");
    open("first.css", "a{}");
    // Counts are taken relative to what is open now, so the test does not depend on how many
    // documents the window starts with.
    const int n = eval("return Documents.Count").toInt();
    auto count = [&](int Delta) { return QString::number(n + Delta); };
    // The first opening adds a window and makes it the active one, which the next check relies on
    // when it reads Document.
    EXPECT_EQ(eval("Documents.OpenDocument('" + path + "'); return Documents.Count"), count(1));
    EXPECT_EQ(eval("return Document.FileName === '" + path + "'"), "true");
    // Opening it again activates its window.
    EXPECT_EQ(eval("Documents.OpenDocument('" + path + "'); return Documents.Count"), count(1));
    // Commands by name, letter case ignored.
    EXPECT_EQ(eval("Actions.Execute('actfilenew'); return Documents.Count"), count(2));
    // The argument names the kind of document; 3 is the number scripts know as dtCSS.
    EXPECT_EQ(eval("Documents.NewDocument('css'); return Documents.Count + ',' + Document.DocType"),
              count(3) + ",3");
    // Closing without saving asks nothing, and the program's own flag is
    // as it was afterwards.
    EXPECT_EQ(eval("Editor.Text = 'changed'; Document.Close(true); return Documents.Count"),
              count(2));
    // The fixture records each question put to the user; none may have been asked so far.
    EXPECT_TRUE(questions.isEmpty()) << questions.join(',').toStdString();
    EXPECT_FALSE(documents::ShellHooks().NoToAll);
    // Without NoSaving the question is asked, and a Cancel keeps the window.
    confirmAnswer = documents::kSaveConfirmCancel;
    // The tab is found by name and activated first, so that Editor and Document mean second.html.
    // It is changed to give Close something to ask about, and the count stays at two above the
    // start because the answer is Cancel.
    EXPECT_EQ(eval("Documents.TabByFileName('" + path +
                   "').Activate(); Editor.Text = 'changed'; Document.Close(false);"
                   "return Documents.Count"),
              count(2));
    // Exactly one question, since the earlier close was checked to have asked none.
    EXPECT_EQ(questions.size(), 1);
}

// A script can keep an object longer than its document lives. Each use of such an object must then
// end in a script error instead of reaching into a window that no longer exists.
TEST_F(ObjectModel, AnObjectOfAClosedDocumentAnswersWithAnError)
{
    open("keep.css", "k{}");
    open("gone.css", "g{}");
    // Both names are assigned without var so that the later eval calls can still use them. The
    // editor is held separately because it is an object of its own that outlives the document too.
    eval("held = Documents.TabByFileName(Document.FileName); heldEditor = held.Editor;");
    EXPECT_EQ(eval("return held.Editor.Text"), "g{}\n");
    eval("held.Close(true);");
    // Deletions put off with deleteLater happen only when their event is delivered. Delivering it
    // here makes sure the calls below meet a window that is gone and not one that is merely
    // closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Reads, a write, and methods. Those with no result of their own end in "return 1", so a call
    // that passed silently would give "1" and fail the check.
    const char *calls[] = {"return held.FileName",
                           "return heldEditor.Text",
                           "heldEditor.Lines[0] = 'x'; return 1",
                           "held.Save(''); return 1",
                           "return heldEditor.Selection.SelStart",
                           "held.Close(true); return 1"};
    for (const char *call : calls)
        EXPECT_TRUE(eval(call).startsWith("error: "))
            << call << " gave " << eval(call).toStdString();
    // The unbound objects go on with the active window.
    EXPECT_EQ(eval("return Editor.Text"), "k{}\n");
}

TEST_F(ObjectModel, GlobalFunctions)
{
    // The placeholder is written only to make the folder "files" exist; the encoding checks
    // further down save into it.
    const QString dir = writeFile("files/placeholder", "");
    const QString folder = QFileInfo(dir).absolutePath() + "/";
    // The first case finds three matches, each with the whole match and two groups, hence 3x3;
    // m[2][1] is the letter of the third match. Its digit stands at index 5 of 'a1b2c3' and is
    // reported as 6, so positions count from one. Without a match the caller's array keeps its
    // contents. A comparison function receives the list and two indexes, not two values, and may
    // be given by name or as a function. The text of a string list ends with a break, which
    // accounts for the last comma in "apple,fig,kiwi,pear,".
    const TCase cases[] = {
        {"var m = [], p = []; var r = RegexMatchAll('a1b2c3', '([a-z])(\\\\d)', false, m, p);"
         "return r + ':' + m.length + 'x' + m[0].length + ':' + _v(m, [2, 1]) + ':' + p[2][2]",
         "true:3x3:c:6"},
        {"var m = ['keep']; return RegexMatchAll('xyz', '\\\\d', false, m, []) + ':' + m",
         "false:keep"},
        {"return RegexMatchAll('x', '(', false, [], [])", "error: "},
        {"return RegexReplace('a-b-c', '-', '+', false) + RegexMatch('Hello', 'l+', false)",
         "a+b+cll"},
        {"return ExtractFileName('FTP::site\\\\dir|page.html') + ',' + "
         "ExtractFileExt('/a/b.min.css') + ',' + ExtractFilePath('/a/b.css')",
         "FTP::page.html,.css,/a/"},
        {"var out = {}; var ok = ExecuteCommand('echo \"two words\"', out);"
         "return ok + ':' + out.Value.trim()",
         "true:two words"},
        // No shell: a separator is an argument like any other.
        {"var out = {}; ExecuteCommand('echo a; echo b', out); return out.Value.trim()",
         "a; echo b"},
        {"var out = {Value: 'x'}; return ExecutePhpScript('', 'a.php', '', out) + ':' + "
         "out.Value + ':' + CheckIsPhpAvailable()",
         "false::false"},
        {"var l = ['pear', 'fig', 'apple']; function byLen(list, i, j) {"
         " return list[i].length - list[j].length; }"
         "this.byLen = byLen; CustomSortStringList(l, 'byLen'); return l.join()",
         "fig,pear,apple"},
        // A string list, as plug-ins make them; the comparison reads it by index.
        {"var sl = TStringList.Create(); ['pear', 'fig', 'apple', 'kiwi'].forEach(function (s) {"
         " sl.Add(s); }); function byLast(list, i, j) { var a = list.Get(i), b = list.Get(j);"
         " return a.charCodeAt(a.length - 1) - b.charCodeAt(b.length - 1); }"
         "this.byLast = byLast; CustomSortStringList(sl, 'byLast'); return "
         "sl.Text.split('\\n').join()",
         "apple,fig,kiwi,pear,"},
        {"var sl = TStringList.Create(); sl.Sorted = true; sl.Add('b'); sl.Add('a');"
         "CustomSortStringList(sl, function (l, i, j) { return j - i; }); return sl.Get(0)",
         "a"},
        {"return _t(null) + '|' + _t(5) + '|' + IsNull(null)", "|5|true"},
    };
    for (const TCase &c : cases) {
        const QString got = eval(c.Script);
        // An expected value of "error: " stands for any error, because the rest of the message
        // comes from the code that failed; other values must match in full.
        if (QString(c.Expected) == "error: ")
            EXPECT_TRUE(got.startsWith("error: ")) << c.Script << " gave " << got.toStdString();
        else
            EXPECT_EQ(got, c.Expected) << c.Script;
    }
    // Files in the four encodings: the byte-order mark only where it belongs,
    // and the detected encoding handed back.
    const QString f1 = folder + "bom.txt", f2 = folder + "nobom.txt";
    // The same letter is saved twice, with encoding 1, which writes a byte-order mark, and with
    // encoding 2, which does not.
    EXPECT_EQ(eval("return SaveStringToFile('\u00e9', '" + f1 +
                   "', 1) && SaveStringToFile("
                   "'\u00e9', '" +
                   f2 + "', 2)"),
              "true");
    EXPECT_TRUE(testing_support::readFile(f1).startsWith("\xEF\xBB\xBF"));
    // The whole content is compared, so a mark or an added line break would be noticed.
    EXPECT_EQ(testing_support::readFile(f2), QByteArray("\xC3\xA9"));
    // The file with the mark is recognised as encoding 1, handed back in e.Value, and the mark
    // itself must not appear in the text: only the letter and the number are expected.
    EXPECT_EQ(eval("var e = {}; var t = LoadStringFromFileDetectEncoding('" + f1 +
                   "', e); return t + e.Value"),
              QString::fromUtf8("\u00e91"));
    // A file that cannot be found gives empty text, not a script error.
    EXPECT_EQ(eval("return LoadStringFromFile('" + folder + "missing.txt', 1)"), "");
}

TEST_F(ObjectModel, AProgramRunsWhileTheWindowStaysLiveAndCanBeStopped)
{
    // The window goes on handling events while the program runs.
    int ticks = 0;
    // The timer can fire only if events are handled while ExecuteCommand is waiting. At 20 ms it
    // would tick about thirty times within the 600 ms limit; asking for more than five leaves room
    // for a slow machine.
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);

    // Stopped at the time limit, with what it wrote until then.
    SetCommandTimeLimit(std::chrono::milliseconds(600));
    QElapsedTimer clock;
    clock.start();
    // exec replaces the shell with sleep, so the process being stopped is the one that sleeps and
    // no child is left holding the output open. The result is false, but what was written before
    // the stop is still handed over.
    EXPECT_EQ(eval("var out = {}; var ok = ExecuteCommand("
                   "'sh -c \"echo started; exec sleep 25\"', out);"
                   "return ok + ':' + out.Value.trim()"),
              "false:started");
    // The program would sleep for 25 seconds, so finishing within five shows that it was cut
    // short.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GT(ticks, 5);

    // Stopped by the user from the progress window, which names the program.
    SetCommandTimeLimit(std::chrono::seconds(60));
    QString shown;
    // The test itself is held up inside ExecuteCommand, so the cancelling has to come from a timer
    // that fires while the command waits.
    QTimer stopper;
    QObject::connect(&stopper, &QTimer::timeout, [&] {
        // The progress window is created by the call under test and cannot be reached from here,
        // so it is looked for among the top-level windows, and left alone until it is visible.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *progress = qobject_cast<QProgressDialog *>(w);
                progress && progress->isVisible()) {
                // The label is copied before the cancel, while the window is still there to be
                // read.
                shown = progress->labelText();
                progress->cancel();
            }
    });
    stopper.start(100);
    clock.restart();
    // This program never ends by itself and the limit is 60 seconds, so an end within five can
    // only come from the cancel.
    EXPECT_EQ(eval("var out = {}; return ExecuteCommand('sleep infinity', out)"), "false");
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(shown.contains("sleep")) << shown.toStdString();
    // Cancelling the command stops the program alone; the script that started it goes on and
    // receives false.
    EXPECT_FALSE(ps->Engine().Stopped());
    SetCommandTimeLimit(std::chrono::seconds(60));
}

TEST_F(ObjectModel, JsonObjects)
{
    // Setting a key again moves it to the end, so "b" comes before "a". Numbers are kept as text
    // while true stays a boolean. A parse that fails, or whose top level is an array, leaves the
    // earlier content in place, which is why Count('') is still 2. GetValue follows a dotted path,
    // so 'o.p' gives 7, but HasKey looks for a key of exactly that name and answers false. Slashes
    // and non-ASCII letters are written escaped.
    const TCase cases[] = {
        {"var j = TScriptableJSON.Create(); j.SetValue('a', 1); j.SetValue('b', true);"
         "j.SetValue('a', 'x/y'); return j.Stringify()",
         "{\"b\":true,\"a\":\"x\\/y\"}"},
        {"var j = TScriptableJSON.Create(); j.SetValue('n', 2.5); return typeof j.GetValue('n') + "
         "':' + j.GetValue('n') + ':' + j.Stringify()",
         "string:2.5:{\"n\":\"2.5\"}"},
        {"var j = TScriptableJSON.Create(); "
         "j.Parse('{\"o\":{\"p\":7,\"q\":[1]},\"s\":\"\u00e9\"}');"
         "j.Parse('[1,2]'); j.Parse('not json');"
         "return [j.GetValue('o.p'), j.GetValue('o.q'), j.GetValue('none'), j.Count(''),"
         " j.Count('o'), j.Count('s'), j.Keys('o').join('+'), j.HasKey('o'), j.HasKey('o.p')]"
         ".join()",
         "7,,,2,2,0,p+q,true,false"},
        {"var j = TScriptableJSON.Create(); j.Parse('{\"s\":\"\u00e9\"}'); return j.Stringify()",
         "{\"s\":\"\\u00e9\"}"},
        {"var j = TScriptableJSON.Create(); j.SetValue('k', 1); j.DeleteKey('k');"
         "j.DeleteKey('never'); return j.Stringify() + j.Keys('k').length",
         "{}0"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(eval(c.Script), QString::fromUtf8(c.Expected)) << c.Script;
}

TEST_F(ObjectModel, CompletionLibraryKeepsOneListLineAndBindsItsValues)
{
    const QString list = foundation::SettingsFolder() + "library_data/libraries.ini";
    // Adding the same library again must not add a second line to the list.
    eval("AutoCompleteLibrary.AddPHPLibrary('Acme'); AutoCompleteLibrary.AddPHPLibrary('Acme');");
    const QString text = QString::fromUtf8(testing_support::readFile(list));
    EXPECT_EQ(text.count("PHP=Acme"), 1) << text.toStdString();
    // The file is read as raw bytes, so its carriage returns show and are part of what is
    // compared.
    EXPECT_TRUE(text.contains("[%Acme]\r\nfiletype=PHP\r\nentries=libraries.sqlite\r\n"
                              "objects=libraries.sqlite"))
        << text.toStdString();
    // A value that looks like SQL is stored as it stands.
    eval("AutoCompleteLibrary.AddPHPEntry('Acme', pitFunction, \"x'); DROP TABLE phpitems;--\","
         "'does x', '', pscPublic, true, '$a, $b', 'Acme', '', 'int');"
         "AutoCompleteLibrary.AddPHPEntry('Other', pitClass, 'Keep', '', '', pscPublic, false,"
         "'', '', '', '');");
    // Reads the database through a connection of its own, so it sees what was really stored. Each
    // row becomes one text with its fields joined by "|", and NULL is spelt out to keep it apart
    // from an empty text. A query that fails gives an empty list, which no comparison below
    // expects.
    auto rows = [](const char *Sql) {
        sqlite3 *db = nullptr;
        const QString file = foundation::SettingsFolder() + "library_data/libraries.sqlite";
        sqlite3_open(QFile::encodeName(file).constData(), &db);
        QStringList out;
        sqlite3_exec(
            db, Sql,
            [](void *Out, int n, char **Values, char **) {
                // SQLite takes a plain function pointer here, so the lambda may capture nothing
                // and the list reaches it through the void pointer. It must return 0, as any other
                // value would end the query after this row.
                QStringList row;
                for (int i = 0; i < n; ++i)
                    row << QString::fromUtf8(Values[i] ? Values[i] : "NULL");
                static_cast<QStringList *>(Out)->append(row.join('|'));
                return 0;
            },
            &out, nullptr);
        sqlite3_close(db);
        return out;
    };
    // The first name comes back unchanged, quote and all, and the table still exists to be read.
    // The leading numbers are the item types, 2 being pitClass, and the scope 2 is pscPublic. The
    // empty fields of the second row were stored as empty text, not NULL.
    EXPECT_EQ(
        rows("SELECT itemtype, libname, name, scope, static, contents, returns FROM "
             "phpitems ORDER BY id"),
        (QStringList{"3|Acme|x'); DROP TABLE phpitems;--|2|1|$a, $b|int", "2|Other|Keep|2|0||"}));
    // The list file is matched without regard to letter case: 'acme' removes Acme.
    eval("AutoCompleteLibrary.DeleteLibrary('acme');");
    EXPECT_FALSE(QString::fromUtf8(testing_support::readFile(list)).contains("Acme"));
    eval("AutoCompleteLibrary.DeleteLibrary('Acme');");
    // The rows are checked after the call with the exact spelling. Those of the other library must
    // remain.
    EXPECT_EQ(rows("SELECT libname FROM phpitems"), QStringList{"Other"});
}

TEST_F(ObjectModel, CompletionListIsFilledFromTheSignal)
{
    // The handler can report only through the status bar, so it joins all its answers into one
    // text there. It sets the image of "beta" after adding "zulu"; index 1 still holds because
    // "zulu" sorts after it, whereas an insertion further up would have shifted it.
    ASSERT_NE(start("Complete",
                    "Script.ConnectSignal('auto_complete', 'List');\n"
                    "function List(code, kind, items, key, allow, images) {\n"
                    "  var a = AutoComplete.AddItem(items, 'beta', 'Beta!');\n"
                    "  var b = AutoComplete.AddItem(items, 'zulu', 'Zulu!');\n"
                    "  AutoComplete.SetImageIndex(a, 9);\n"
                    "  Script.Status = a + ',' + b + ',' + AutoComplete.Count(items) + ','"
                    "    + AutoComplete.GetCodeWord(1) + ',' + AutoComplete.GetCodeWord(99)"
                    "    + ',' + AutoComplete.GetWordBeforeCursor('-') + ','"
                    "    + AutoComplete.GetWordBeforeCursor('');\n"
                    "}\n"),
              nullptr);
    documents::TChildForm *doc = open("word.css", "a { font-size");
    ASSERT_NE(doc, nullptr);
    // Column 13 is the end of the text: four characters before "font-size" and nine in it.
    doc->Editor->SetCurrentPosition(QPoint(13, 0));
    documents::TCompletionItems items;
    // The words are added in alphabetical order, the order the script's additions have to fit
    // into.
    items.add("Alpha", "alpha", 4);
    items.add("Gamma", "gamma", 5);
    bool allow = true, images = false;
    FireAutoCompleteSignal(3, 0, items, QChar('.'), allow, images);
    // "beta" goes to index 1 and "zulu" to 3, which makes four items. Index 99 is past the end and
    // gives an empty text. With '-' counted as part of a word the caret follows "font-size",
    // without it only "size".
    EXPECT_EQ(shell::GetStatusMessage(), "1,3,4,beta,,font-size,size");
    EXPECT_EQ(items.Code, (QStringList{"alpha", "beta", "gamma", "zulu"}));
    EXPECT_EQ(items.Display, (QStringList{"Alpha", "Beta!", "Gamma", "Zulu!"}));
    // The three lists run in parallel, so an insertion must move all of them together: "beta" has
    // the image set by the script, "zulu" the default 0, and the program's own items keep theirs.
    EXPECT_EQ(items.Images, (std::vector<int>{4, 9, 5, 0}));
    // Outside the signal the list is out of reach.
    EXPECT_EQ(eval("return AutoComplete.GetCodeWord(0) + AutoComplete.Count(null)"), "0");
}

TEST_F(ObjectModel, FunctionDataAndCallTips)
{
    documents::TChildForm *doc = open("call.js", "foo.bar(1, ");
    ASSERT_NE(doc, nullptr);
    // Column 11 is the end of the text, after the comma and the space, so the caret is in the
    // second argument.
    doc->Editor->SetCurrentPosition(QPoint(11, 0));
    // Param counts from zero: one comma before the caret gives 1.
    EXPECT_EQ(eval("var d = AutoComplete.GetFunctionData('JS'); return d.Name + ',' + d.ObjName + "
                   "',' + d.Param"),
              "bar,foo,1");
    // Only the presence of the parameter's name is checked; how the tip marks it is left open.
    EXPECT_TRUE(eval("return AutoComplete.FormatActiveParam('f(a, b)', 1)").contains("b"));
}

TEST_F(ObjectModel, TheMainWindowAndItsNamedComponentsAreScriptObjects)
{
    window->setWindowTitle("Corvane test");
    // Components made after the plug-in started are found by name.
    TPluginScript *late = start("Late", "function Noop() {}\n");
    ASSERT_NE(late, nullptr);
    // Components are reached by their own names as global objects, and their properties give the
    // live state: the title set above, the status text just written. FindComponent ignores letter
    // case but Name gives the real spelling, and an unknown name gives null, not an error.
    const TCase cases[] = {
        {"return Mirovel.Caption + '|' + Mirovel.ClassName", "Corvane test|TMirovel"},
        {"return dockPanelOutput.Caption + '|' + dockPanelOutput.ClassName",
         "Messages|TLMDDockPanel"},
        {"Script.Status = 'Busy'; return StatusPanelMain.Caption", "Busy"},
        {"return RecoveryTimer.Interval", "3000"},
        {"return Mirovel.FindComponent('barstandard').Name", "barStandard"},
        {"return Mirovel.FindComponent('no such thing')", "null"},
        {"return Mirovel.ComponentCount > 20 && Mirovel.Components(0) !== null", "true"},
        // The object model's own names stay what they are.
        {"return typeof Editor.SelectAll", "function"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(evalIn(late, c.Script), c.Expected) << c.Script;
    // The script hides and shows the panel, and the result is read from the Qt widget itself.
    evalIn(late, "dockPanelClipboard.Visible = false");
    EXPECT_FALSE(window->findChild<QDockWidget *>("dockPanelClipboard")->isVisible());
    evalIn(late, "dockPanelClipboard.Show()");
    EXPECT_TRUE(window->findChild<QDockWidget *>("dockPanelClipboard")->isVisible());

    // Through PascalScript, names in any case.
    const QString folder =
        plugin("pas", "name=Pas\nenabled=1\nentry=init.pas\n",
               "begin\n  DOCKPANELLIBRARY.caption := 'Snippets';\n"
               "  Script.Status := mirovel.findcomponent('StatusBar').ClassName;\n"
               "end.\n",
               "init.pas");
    // Loading the folder runs the main block of init.pas, so the new caption and the status text
    // are already there when the call returns.
    ASSERT_TRUE(LoadPluginFolder(folder, false, true));
    EXPECT_TRUE(outputLines().isEmpty()) << outputLines().join('\n').toStdString();
    EXPECT_EQ(window->findChild<QDockWidget *>("dockPanelLibrary")->windowTitle(), "Snippets");
    EXPECT_EQ(shell::GetStatusMessage(), "TStatusBar");

    // A component that is gone answers with an error.
    auto *made = new QTimer(window.get());
    // The component gets its name before the script looks for it, since FindComponent goes by the
    // object name.
    made->setObjectName("PluginTestTimer");
    EXPECT_EQ(evalIn(late, "held = Mirovel.FindComponent('PluginTestTimer'); return held.Name"),
              "PluginTestTimer");
    // Deleting the timer also takes it out of its parent, so the window will not delete it a
    // second time.
    delete made;
    // The script still holds its object, which has to notice that the timer is gone.
    EXPECT_TRUE(evalIn(late, "return held.Interval").startsWith("error: "));
}

TEST_F(ObjectModel, TheProjectSettingsAreReadFromTheCurrentProjectOnEveryAccess)
{
    const auto keep = language::CurrentProjectHook;
    // Puts the program's hook back however the test ends. The hook set below refers to local
    // variables of this test and must not be called once they are gone.
    struct TRestore {
        decltype(language::CurrentProjectHook) Hook;
        ~TRestore() { language::CurrentProjectHook = Hook; }
    } restore{keep};
    language::TProjectFolder project;
    project.RootFolder = "/work/shop";
    project.FileTypes = "*.css;*.html";
    project.ExcludeFilters = {"*.min.css", "dist"};
    project.AssetsBrowseDir = "/work/shop/img";
    bool selected = true;
    // Answers from the variables above at the time of the call, so a test step changes the project
    // simply by changing them. With no project selected it returns false and leaves both arguments
    // untouched.
    language::CurrentProjectHook = [&](QString &Name, language::TProjectFolder &Folder) {
        if (!selected)
            return false;
        Name = "Shop";
        Folder = project;
        return true;
    };
    const QString all = "var p = Script.ProjectSettings; return [p.SelectedProjectName, "
                        "p.SelectedProjectRoot, p.SelectedProjectFileTypes, "
                        "p.SelectedProjectExcludeFilters, p.SelectedProjectAssetsBrowseDir]"
                        ".join('|')";
    // The exclude filters arrive as one text with a carriage return between them, the other
    // settings as they stand.
    EXPECT_EQ(eval(all), "Shop|/work/shop|*.css;*.html|*.min.css\rdist|/work/shop/img");
    project.AssetsBrowseDir = "/work/shop/media"; // edited since: read anew
    EXPECT_TRUE(eval(all).endsWith("|/work/shop/media"));
    selected = false;
    // Without a project all five settings are empty, which leaves just the four separators.
    EXPECT_EQ(eval(all), "||||");
}

TEST_F(ObjectModel, EnumerationsCountFromZeroInTheirListedOrder)
{
    // Scripts see these names as plain numbers, both globally and through their type, as in
    // TDocType.dtSass. The number is the position in the list, so inserting or moving a name would
    // change what existing plug-ins pass and compare.
    const TCase cases[] = {
        {"return dtDefault + ',' + dtCSS + ',' + dtSVG + ',' + TDocType.dtSass", "0,3,22,19"},
        {"return ltHTML + ',' + ltCS + ',' + TCodeType.ltCSS", "1,11,3"},
        {"return pitClass + ',' + pitSourceTextItem + ',' + pscPublic + ',' + pscTrait", "2,7,2,6"},
        {"return enAnsi + ',' + enUtf8NoBom + ',' + TMyEncoding.enUcs2", "0,2,3"},
        {"return seBorder + ',' + pbPin + ',' + pbClose", "2,1,3"},
        {"return iaLeft + ',' + iaCenter + ',' + TImageAlignment.iaBottom", "0,4,3"},
    };
    for (const TCase &c : cases)
        EXPECT_EQ(eval(c.Script), c.Expected) << c.Script;
}
