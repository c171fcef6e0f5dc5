// Plug-in signals: every subscriber in connection order, values handed from
// one handler to the next and back to the program.

#include "PluginFixture.h"

#include "documents/completion/complists.h"
#include "editor/EasyEditSource.h"
#include "foundation/proclib.h"
#include "platform/KeyCodes.h"
#include "platform/KeyboardLayout.h"

#include <QTest>

using namespace extensibility;

namespace {

// Signals are fired straight from C++, or caused through a real editor window, and the scripts
// record what reached them in the status message or in a variable that a function of theirs
// returns. Handlers hand values back by assigning to their own parameters, which the host reads
// after the call and passes to the next handler and to the caller.
class PluginSignals : public PluginFixture {};

// A plug-in that logs every call of its handler into a list shared through
// the status pane, so the order across plug-ins shows.
QString logger(const QString &Tag, const QStringList &Signals)
{
    // Each call adds the tag, a colon, the arguments joined by slashes and a semicolon.
    // "arguments" is not a true array, so it is copied into one before join can be used.
    QString s = "function H() { var a = Array.prototype.slice.call(arguments);"
                " Script.Status = Script.Status + '" +
                Tag + ":' + a.join('/') + ';'; }\n";
    // Connecting follows the order of the list, and a name given twice is connected twice.
    for (const QString &signal : Signals)
        s += "Script.ConnectSignal('" + signal + "', 'H');\n";
    return s;
}

} // namespace

TEST_F(PluginSignals, EveryHandlerRunsInConnectionOrderAndNamesMatchExactly)
{
    // "First" also connects to "Ready" with a capital letter. If names were compared without
    // regard to case, tag 1 would show up twice for the "ready" signal.
    ASSERT_NE(start("First", logger("1", {"ready", "Ready", "exit"})), nullptr);
    ASSERT_NE(start("Second", logger("2", {"ready", "ready", "project_before_select"})), nullptr);
    ASSERT_NE(start("Third", logger("3", {"exit", "update_code_type"})), nullptr);
    shell::SetStatusMessage("");
    FireReadySignal();
    // "Ready" never hears "ready"; a function connected twice runs twice.
    EXPECT_EQ(shell::GetStatusMessage(), "1:;2:;2:;");
    shell::SetStatusMessage("");
    FireExitSignal();
    FireProjectSignal("project_before_select");
    // The exit signal reaches First and Third, in the order they were started, and the project
    // signal then reaches Second. Loggers append to the status text, so it is emptied before each
    // round.
    EXPECT_EQ(shell::GetStatusMessage(), "1:;3:;2:;");
    // "update_code_type" carries the code type and an empty second value.
    shell::SetStatusMessage("");
    shell::Hooks().Extensibility.FireSignal("update_code_type", "3");
    // Tag 3 received two arguments, "3" and an empty text, and joining them leaves the slash with
    // nothing after it.
    EXPECT_EQ(shell::GetStatusMessage(), "3:3/;");
}

TEST_F(PluginSignals, ASignalForOnePluginReachesNoOther)
{
    TPluginScript *first = start("First", logger("1", {"ready"}));
    ASSERT_NE(start("Second", logger("2", {"ready"})), nullptr);
    shell::SetStatusMessage("");
    QVariantList none;
    // The third argument narrows the signal to a single plug-in; Second is connected to the same
    // signal and stays silent.
    CallSignal("ready", none, first);
    EXPECT_EQ(shell::GetStatusMessage(), "1:;");
}

// The set of handlers to run is settled when a signal starts, so a handler that connects another
// does not lengthen the round in progress.
TEST_F(PluginSignals, HandlersConnectedDuringASignalWaitForTheNextOne)
{
    ASSERT_NE(start("Late", "function Connect() { Script.ConnectSignal('ready', 'Second');"
                            " Script.Status = Script.Status + 'first;'; }\n"
                            "function Second() { Script.Status = Script.Status + 'second;'; }\n"
                            "Script.ConnectSignal('ready', 'Connect');\n"),
              nullptr);
    shell::SetStatusMessage("");
    FireReadySignal();
    EXPECT_EQ(shell::GetStatusMessage(), "first;");
    shell::SetStatusMessage("");
    FireReadySignal();
    // Connect runs again in this round and connects Second once more. That new connection waits as
    // well, so Second is heard once here and not twice.
    EXPECT_EQ(shell::GetStatusMessage(), "first;second;");
}

TEST_F(PluginSignals, KeyHandlersChangeWhatTheNextHandlerAndTheEditorGet)
{
    ASSERT_NE(start("Upper", "Script.ConnectSignal('keypress', 'Up');\n"
                             "function Up(ch) { ch = ch.toUpperCase(); }\n"
                             "Script.ConnectSignal('keydown', 'Down');\n"
                             "function Down(key, shift) {\n"
                             "  if (key == 'q') key = '';\n"
                             "  else if (key == 'w') shift = 4;\n"
                             "  else if (key == 'e') key = 'r';\n"
                             "}\n"),
              nullptr);
    ASSERT_NE(start("Seen", "var seen = '';\n"
                            "Script.ConnectSignal('keypress', 'See');\n"
                            "function See(ch) { seen += ch; if (ch == 'B') ch = ''; }\n"
                            "function Seen() { return seen; }\n"),
              nullptr);
    QChar ch('a');
    FireKeyPressSignal(ch);
    // Upper turned "a" into "A", and Seen recorded it and left it alone, so the capital letter
    // arrives here.
    EXPECT_EQ(ch, QChar('A'));
    ch = 'b';
    FireKeyPressSignal(ch);
    // An empty text at the end keeps the typed character.
    EXPECT_EQ(ch, QChar('b'));
    QVariantList none;
    QVariant seen;
    running("Seen")->CallScript("Seen", none, &seen);
    // The second plug-in saw the character as the first left it.
    EXPECT_EQ(seen.toString(), "AB");

    // The handler compares lower-case letters although the codes are capitals. Q becomes an empty
    // text and so 0, W changes the shift state alone and keeps its key, E becomes R, and T matches
    // no branch.
    const struct {
        char Key;
        std::uint16_t Expected;
    } keys[] = {{'Q', 0}, {'W', 'W'}, {'E', 'R'}, {'T', 'T'}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.Key);
        std::uint16_t key = std::uint16_t(k.Key);
        FireKeyDownSignal(key, 0);
        EXPECT_EQ(key, k.Expected);
    }
    // Keys that type no character: a handler that changes nothing leaves them
    // as they were, and none becomes 0 (the editor would drop it).
    using namespace platform;
    // Function keys are numbered in sequence, so VK_F1 + 4 is F5.
    for (const int vk :
         {int(VK_LEFT), int(VK_DOWN), int(VK_HOME), int(VK_DELETE), VK_F1 + 4, int(VK_ESCAPE)}) {
        SCOPED_TRACE(vk);
        std::uint16_t key = std::uint16_t(vk);
        FireKeyDownSignal(key, 0);
        EXPECT_EQ(key, vk);
    }

    // In the editor the arrows and Delete still do their work while the
    // plug-ins listen.
    documents::TChildForm *doc = open("keys.css", "abc {}\n");
    ASSERT_NE(doc, nullptr);
    doc->Editor->setFocus();
    doc->Editor->EditSource()->JumpTo(0, 0);
    QTest::keyClick(doc->Editor, Qt::Key_Right);
    QTest::keyClick(doc->Editor, Qt::Key_Right);
    // Two steps right from the start of "abc {}" put the caret before the "c". Delete then removes
    // that letter, and one step left ends at column 1.
    EXPECT_EQ(doc->Editor->CurrentPosition(), QPoint(2, 0));
    QTest::keyClick(doc->Editor, Qt::Key_Delete);
    QTest::keyClick(doc->Editor, Qt::Key_Left);
    EXPECT_EQ(doc->Editor->EditSource()->Strings()[0], "ab {}");
    EXPECT_EQ(doc->Editor->CurrentPosition(), QPoint(1, 0));
}

TEST_F(PluginSignals, KeysOfTheLayoutInUseReachKeyDownHandlersByWhatTheyType)
{
    // A German keyboard: "ö" sits where US has ";", "ß" right of "0", "#" left of Enter.
    platform::setKeyboardLayout(platform::KeyboardLayout::fromNames("de"));
    // The layout is set for the whole process. The guard resets it when the test ends, also when
    // an ASSERT leaves early.
    struct Restore {
        ~Restore() { platform::setKeyboardLayout(nullptr); }
    } restore;
    ASSERT_NE(start("Keys", "var keys = [];\n"
                            "Script.ConnectSignal('keydown', 'Down');\n"
                            "function Down(key, shift) { keys.push(key); }\n"
                            "function Keys() { return keys.join(','); }\n"),
              nullptr);
    documents::TChildForm *doc = open("umlaut.css", "\n");
    ASSERT_NE(doc, nullptr);
    doc->Editor->setFocus();
    doc->Editor->EditSource()->JumpTo(0, 0);
    // The key events as X11 delivers them (with the key's XKB code) and as other
    // platforms do (the character alone).
    const struct {
        int QtKey;
        const char16_t *Text;
        quint32 ScanCode;
    } keys[] = {
        {Qt::Key_Odiaeresis, u"\x00F6", 47},
        {Qt::Key_Odiaeresis, u"\x00F6", 0},
        {Qt::Key_ssharp, u"\x00DF", 20},
        {Qt::Key_NumberSign, u"#", 51},
        {Qt::Key_Z, u"z", 29},
    };
    for (const auto &k : keys) {
        const QString text = QString::fromUtf16(k.Text);
        // The events are built by hand because the native scan code has to be set, which
        // QTest::keyClick does not offer.
        QKeyEvent press(QEvent::KeyPress, k.QtKey, Qt::NoModifier, k.ScanCode, 0, 0, text);
        QApplication::sendEvent(doc->Editor, &press);
        QKeyEvent release(QEvent::KeyRelease, k.QtKey, Qt::NoModifier, k.ScanCode, 0, 0, text);
        QApplication::sendEvent(doc->Editor, &release);
    }
    QVariantList none;
    QVariant seen;
    running("Keys")->CallScript("Keys", none, &seen);
    EXPECT_EQ(seen.toString(), QString::fromUtf16(u"\x00F6,\x00F6,\x00DF,#,z"));
    // The handler changed nothing, so the keys still reach the document: five key presses, five
    // characters.
    EXPECT_EQ(doc->Editor->EditSource()->Strings()[0], QString::fromUtf16(u"\x00F6\x00F6\x00DF#z"))
        << "the keys still type their characters";
}

TEST_F(PluginSignals, AGutterClickReachesPluginsAsAClickOnTheDocumentWithoutItsButton)
{
    ASSERT_NE(start("Clicks", "var clicks = [];\n"
                              "Script.ConnectSignal('click', 'Click');\n"
                              "function Click() { var a = Array.prototype.slice.call(arguments);"
                              " clicks.push(a.length + ':' + ExtractFileName(a[0].FileName)); }\n"
                              "function Clicks() { return clicks.join(','); }\n"),
              nullptr);
    documents::TChildForm *doc = open("gutter.css", "a {}\nb {}\n");
    ASSERT_NE(doc, nullptr);
    // Pending events are processed first so that the window is laid out before a point in its
    // viewport is worked out.
    QApplication::processEvents();
    // The point lies 3 pixels from the left edge, inside the gutter.
    const QPoint inGutter(3, doc->Editor->viewport()->height() / 4);
    QTest::mouseClick(doc->Editor->viewport(), Qt::LeftButton, Qt::ShiftModifier, inGutter);
    QTest::mouseClick(doc->Editor->viewport(), Qt::RightButton, Qt::NoModifier, inGutter);
    QVariantList none;
    QVariant clicks;
    running("Clicks")->CallScript("Clicks", none, &clicks);
    // The document window alone: neither the button nor the keys held.
    EXPECT_EQ(clicks.toString(), "1:gutter.css");
}

// Three signals pass several values at once, and the handlers change some of them. The values have
// to keep their types on the way into the script and back: texts, whole numbers and booleans.
TEST_F(PluginSignals, CompletionAndHintHandlersHandTheirValuesBack)
{
    ASSERT_NE(start("Complete",
                    "Script.ConnectSignal('auto_complete', 'List');\n"
                    "function List(code, kind, items, key, allow, images) {\n"
                    "  Script.Status = code + '/' + kind + '/' + items.Count + '/' + items.Get(1)"
                    " + '/' + key;\n"
                    "  allow = false; images = true;\n"
                    "}\n"
                    "Script.ConnectSignal('auto_complete_insert', 'Insert');\n"
                    "function Insert(kind, item, text, start, length, offset, handled) {\n"
                    "  text = text + '()'; start = start + 1; length = 0; offset = -1;"
                    " handled = true;\n"
                    "}\n"
                    "Script.ConnectSignal('show_hint', 'Hint');\n"
                    "function Hint(code, hint, key, show) { hint = 'color: <b>red</b>';"
                    " show = code == 3; }\n"),
              nullptr);
    documents::TCompletionItems items;
    items.add("alpha", "alpha");
    items.add("beta", "beta");
    bool allow = true, images = false;
    FireAutoCompleteSignal(3, 7, items, QChar('.'), allow, images);
    // Code 3, kind 7, two items, the item at index 1 and the key. Get counts from 0, so index 1 is
    // "beta".
    EXPECT_EQ(shell::GetStatusMessage(), "3/7/2/beta/.");
    EXPECT_FALSE(allow);
    EXPECT_TRUE(images);

    QString text = "fn";
    int start = 4, length = 2, offset = 0;
    bool handled = false;
    FireAutoCompleteInsertSignal(1, "fn", text, start, length, offset, handled);
    EXPECT_EQ(text, "fn()");
    // The start arrives in the script as a number, so 4 + 1 is 5; passed as text it would have
    // become "41".
    EXPECT_EQ(start, 5);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(offset, -1);
    EXPECT_TRUE(handled);

    QString hint;
    bool show = false;
    FireShowHintSignal(3, hint, QChar(','), show);
    EXPECT_EQ(hint, "color: <b>red</b>");
    // The handler sets show to the outcome of comparing the code with 3, which holds for this
    // call.
    EXPECT_TRUE(show);
}

// The four signals share one handler that notes file name and line count, so the recorded text
// shows their order as well as the state of the document when each one arrived.
TEST_F(PluginSignals, DocumentSignalsCarryTheWindowTheyHappenIn)
{
    ASSERT_NE(start("Docs", "var seen = [];\n"
                            "Script.ConnectSignal('document_open', 'Note');\n"
                            "Script.ConnectSignal('document_before_save', 'Note');\n"
                            "Script.ConnectSignal('document_after_save', 'Note');\n"
                            "Script.ConnectSignal('document_close', 'Note');\n"
                            "function Note(doc) { seen.push(ExtractFileName(doc.FileName) + "
                            "':' + doc.Editor.LineCount); }\n"
                            "function Seen() { return seen.join(','); }\n"),
              nullptr);
    documents::TChildForm *doc = open("one.css", "a {}\nb {}\n");
    ASSERT_NE(doc, nullptr);
    doc->Editor->SetSelText("c {}\n");
    ASSERT_TRUE(doc->SaveFile(doc->FName, 0, false));
    // With the modified mark off, CloseWindow finds no unsaved changes to ask about.
    doc->SetModified(false);
    EXPECT_TRUE(doc->CloseWindow());
    // Closing may leave the window waiting for deferred deletion. Sending those events carries it
    // out now, within the test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVariantList none;
    QVariant seen;
    running("Docs")->CallScript("Seen", none, &seen);
    // Two lines with a final line break count as 3, the empty last line included, and the inserted
    // line makes 4. The count is still 4 at closing, so the document's text can be read in that
    // handler.
    EXPECT_EQ(seen.toString(), "one.css:3,one.css:4,one.css:4,one.css:4")
        << seen.toString().toStdString();
}

// The editor's load-progress event reaches plug-ins that set a handler on
// their Editor object (a function or a function's name): from nothing read to
// the whole file, the bytes read rising, in every plug-in that listens.
TEST_F(PluginSignals, PluginsHearHowFarADocumentsFileIsRead)
{
    // A question mark is added when the sender is not the script's own Editor object, and that
    // would break the comparison of the first and last entries.
    ASSERT_NE(start("Progress",
                    "var seen = [];\n"
                    "Editor.OnFileLoad = function (sender, pos, size) {"
                    " seen.push(pos + '/' + size + (sender === Editor ? '' : '?')); };\n"
                    "function Seen() { return seen.join(','); }\n"),
              nullptr);
    ASSERT_NE(start("ByName", "var count = 0;\n"
                              "function Loading(sender, pos, size) { count++; }\n"
                              "Editor.OnFileLoad = 'Loading';\n"
                              "function Count() { return count; }\n"),
              nullptr);
    // This plug-in sets no handler. It is loaded so that the event also meets a listener-free
    // plug-in.
    ASSERT_NE(start("Deaf", "function Count() { return 0; }\n"), nullptr);
    // Three blocks of the reader's size and a bit: progress after each one.
    QByteArray text;
    // 9 << 20 is 9,437,184 bytes. Lines of 17 bytes are added until that is reached, which ends at
    // 9,437,193.
    while (text.size() < (9 << 20))
        text += "a { color: red }\n";
    const QString size = QString::number(text.size());
    ASSERT_NE(open("big.css", text), nullptr);
    QVariantList none;
    QVariant seen, count;
    running("Progress")->CallScript("Seen", none, &seen);
    const QStringList steps = seen.toString().split(u',');
    ASSERT_GE(steps.size(), 2) << seen.toString().toStdString();
    EXPECT_EQ(steps.first(), "0/" + size);
    EXPECT_EQ(steps.last(), size + "/" + size);
    // Starting at -1 lets the first position, 0, pass the strict comparison. Being strict, it also
    // rules out the same position reported twice.
    qint64 last = -1;
    for (const QString &step : steps) {
        const qint64 pos = step.section(u'/', 0, 0).toLongLong();
        EXPECT_GT(pos, last) << seen.toString().toStdString();
        last = pos;
    }
    running("ByName")->CallScript("Count", none, &count);
    // The handler given by name was called as often as the one given as a function, so both forms
    // receive the same events.
    EXPECT_EQ(count.toInt(), int(steps.size()));
}
