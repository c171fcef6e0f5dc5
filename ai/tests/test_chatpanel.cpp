// The chat panel with its real page in the embedded browser: what a reply
// may put in the page, two tool rounds against the service fixture with the
// user's consent given and refused, and the change preview taking an edited
// right side into an editor as one undo step.

#include "AIFakes.h"
#include "AIFixture.h"

#include "ai/chat/pnAIChat.h"
#include "ai/frontend/aifrontend.h"
#include "ai/preview/frmAIPreview.h"
#include "ai/promptwin/frmAIPrompt.h"
#include "ai/tools/aitoolbackend.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/pagehost.h"
#include "documents/tests/PageWaits.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserStyles.h"
#include "foundation/colorutils.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>

using ai::json;
using aifixture::TStep;

namespace {

// Gives each test a shown panel whose page has loaded, with its data folder inside the test's
// temporary folder. Options, tool backend and document access are global, so SetUp fixes the
// values the tests build on and TearDown puts the backend back.
class ChatPanel : public aitest::AIServiceTest {
protected:
    void SetUp() override
    {
        aitest::AIServiceTest::SetUp();
        // Folder, engine and tool options are set before the panel is made, so it never sees
        // values left over from another test.
        foundation::AppFolders.Base = folder.path() + "/data/";
        foundation::Options.Tools.AIEngine = "OpenAI GPT Luna";
        foundation::Options.Tools.AICurrentConversationFile.clear();
        foundation::Options.Tools.AIEnableTools = true;
        aitest::resetAIState();
        // Taken after the reset, so what TearDown restores is the clean backend.
        savedBackend = ai::AIToolBackend();
        panel = new ai::TpnAIChat;
        // The hook asks ai::ChatPanel() at each call instead of holding this test's pointer, which
        // dies in TearDown.
        ai::SetAIChatPanelHooks([] { return static_cast<ai::TAIChatPanel *>(ai::ChatPanel()); },
                                [](bool) {});
        panel->resize(700, 800);
        panel->show();
        ASSERT_TRUE(page_waits::waitUntil([&] { return panel->PageReady(); }, 30000))
            << "the chat page did not load from " << panel->DefaultUrl().toStdString();
        // The load end's own messages are in the page.
        ASSERT_TRUE(page_waits::waitUntil(
            [&] { return eval("typeof Mirovel_OnData") == QVariant("function"); }));
    }
    void TearDown() override
    {
        // The panel goes first, while the backend and the service it may still use exist.
        delete panel;
        ai::AIToolBackend() = savedBackend;
        aitest::resetAIState();
        aitest::AIServiceTest::TearDown();
    }
    QVariant eval(const QString &Script) { return page_waits::eval(panel->Browser(), Script); }
    // Waits until the selector finds an element in the page. The selector goes through JSON to
    // become a quoted script string, so quotes inside it cannot end the string early; the double
    // negation turns the element into a plain true or false.
    bool pageHas(const QString &Selector, int Ms = 20000)
    {
        return page_waits::waitUntil(
            [&] {
                return eval(
                           QStringLiteral("!!document.querySelector(%1)")
                               .arg(QString::fromUtf8(json(Selector.toStdString()).dump().c_str())))
                    .toBool();
            },
            Ms);
    }

    ai::TpnAIChat *panel = nullptr;
    // A copy, because AIToolBackend() hands out a reference and the tests overwrite single
    // functions in it with lambdas that capture their own locals.
    ai::TAIToolBackend savedBackend;
};

// Sends markup through three ways into the page: a reply, an error and the title of a tool
// request. Each attempt would store its own word in window.__pwned, so a failure names the way
// that ran. Harmless markup, the https link and the code block must survive.
TEST_F(ChatPanel, HostileReplyMarkupStaysInert)
{
    aitest::TFakeDocument doc;
    doc.install();
    panel->AddAIChatResponse("Here <script>window.__pwned='script'</script>\n\n"
                             "<img src=x onerror=\"window.__pwned='img'\">\n\n"
                             "[click](javascript:window.__pwned='link') and "
                             "<a href=\"javascript:window.__pwned='raw'\">raw</a> and "
                             "[fine](https://example.com/)\n\n"
                             "```css\na { color: red }\n```\n");
    panel->AddAIChatError("<img src=x onerror=\"window.__pwned='error'\"><b>Boom</b>"
                          "<a href=\"javascript:window.__pwned='error-link'\">x</a>");
    // A tool title carries the model's file name into the page.
    foundation::Options.Tools.AIToolsReadPermission = 1;
    // With read permission 1 the request waits for the user's consent, so its title is in the page
    // without the tool having run.
    panel->ProcessToolsRequest(QString::fromStdString(
        json::array({aitest::ToolCall(
                        "t1", "read_file",
                        {{"filename", "<img src=x onerror=\"window.__pwned='title'\">.css"}})})
            .dump()));
    // These waits are fatal on purpose: the checks below look for things that are absent and would
    // pass on an empty page.
    ASSERT_TRUE(pageHas(".response pre"));
    ASSERT_TRUE(pageHas(".error"));
    ASSERT_TRUE(pageHas(".round .slot-title"));
    // Clicking every link in the page runs nothing either.
    eval("document.querySelectorAll('.response a, .error a').forEach(function (a) { a.click(); })");
    // Image error handlers fire some time after the element is made, so they get a moment before
    // the check.
    QTest::qWait(300);
    // String() turns an unset variable into the text "undefined"; any other value appears in the
    // failure message.
    EXPECT_EQ(eval("String(window.__pwned)").toString(), "undefined");
    EXPECT_EQ(
        eval("document.querySelectorAll('#log script, #log img, #log [onerror]').length").toInt(),
        0);
    // Of the links sent, the https one alone still has an address. File links are left out of the
    // search because the page makes those itself.
    EXPECT_EQ(eval("Array.from(document.querySelectorAll('#log "
                   "a[href]:not(.file-link)')).map(function (a) "
                   "{ return a.getAttribute('href'); }).join(' ')")
                  .toString(),
              "https://example.com/");
    EXPECT_TRUE(eval("document.querySelector('.error b').textContent === 'Boom'").toBool())
        << "harmless markup is kept";
    EXPECT_TRUE(eval("document.querySelector('.round .slot-title').textContent.indexOf('onerror') "
                     ">= 0")
                    .toBool())
        << "the hostile name shows as text";

    // The code block's insert button sends the code to the editor.
    eval("document.querySelector('.code-bar button.insert').click()");
    // The click travels from the page to the panel in its own time, so the fake document is
    // polled.
    ASSERT_TRUE(page_waits::waitUntil([&] { return !doc.Replaced.isEmpty(); }));
    // The line break before the closing fence is not part of the inserted code.
    EXPECT_EQ(doc.Replaced, QStringList{"a { color: red }"});
}

// One highlighter as the options see it, with two styles.
class TStylesStub : public foundation::TParserStylesAccess {
public:
    explicit TStylesStub(QString Name) : FName(std::move(Name)) {}
    QString ComponentName() const override { return FName; }
    int RuleCount() const override { return 2; }
    QStringList TokenNames() const override { return {"Selector", "Comment"}; }
    // Fills Out as background, text colour and font flags. Any name but Selector gets the second
    // style.
    bool GetStyle(const QString &Name, foundation::TParserStyleColors &Out) const override
    {
        if (Name == "Selector")
            Out = {foundation::kNoColor, 0x2040C0,
                   foundation::kFontBold | foundation::kFontUnderline};
        else
            Out = {0xF0F0F0, 0x808080, foundation::kFontItalic | foundation::kFontStrikeOut};
        return true;
    }
    void SetStyle(const QString &, const foundation::TParserStyleColors &) override {}

private:
    QString FName;
};

// Puts two stub highlighters in place of the shell's and reads back the CSS variables a response
// leaves on the page's root element. XML comes first in the list, which shows that a highlighter
// is picked by its name and not by its place.
TEST_F(ChatPanel, TheEditorsColoursAndFontReachThePageWithEveryResponse)
{
    TStylesStub css("CSSParser"), xml("XMLParser");
    foundation::TShellServices &shell = foundation::ShellServices();
    // The replacement below captures the stubs by reference, so the saved function has to be back
    // before they go out of scope.
    const auto saved = shell.AllParsers;
    shell.AllParsers = [&] { return QList<foundation::TParserStylesAccess *>{&xml, &css}; };
    const QString savedFont = foundation::Options.Font.Name;
    foundation::Options.Font.Name = "Test Mono";

    panel->AddAIChatResponse("Colours follow.");
    // Reads a variable from the root element. The trim is there because a custom property may keep
    // the white space around its value.
    const auto var = [&](const QString &Name) {
        return eval("getComputedStyle(document.documentElement).getPropertyValue('" + Name +
                    "').trim()")
            .toString();
    };
    // One variable is waited for, and the others are read straight after it.
    ASSERT_TRUE(page_waits::waitUntil([&] { return !var("--css-Selector-text").isEmpty(); }));
    // Both sides go through ColorToHex, so this line does not settle the byte order of a colour;
    // the preview test further down does.
    EXPECT_EQ(var("--css-Selector-text"), foundation::ColorToHex(0x2040C0));
    EXPECT_EQ(var("--css-Selector-bold"), "bold");
    // A flag that is not set is sent too, as "normal" or "none".
    EXPECT_EQ(var("--css-Selector-italic"), "normal");
    EXPECT_EQ(var("--css-Selector-underline"), "underline");
    EXPECT_EQ(var("--css-Selector-strike"), "none");
    EXPECT_EQ(var("--css-Comment-background"), foundation::ColorToHex(0xF0F0F0));
    EXPECT_EQ(var("--css-Comment-italic"), "italic");
    EXPECT_EQ(var("--css-Comment-strike"), "line-through");
    // The browser gives the font's quotes back in its own form.
    EXPECT_EQ(var("--editor-font").replace('"', '\''), "'Test Mono',monospace");
    EXPECT_TRUE(var("--xml-Selector-text").isEmpty()) << "only the four chat languages";

    const QString script = ai::ChatEditorColorsScript();
    // The script first looks for the page's Mirovel_OnData function, the one SetUp waits for, and
    // the try block around it swallows errors.
    EXPECT_TRUE(script.startsWith("try { if (typeof Mirovel_OnData !== 'function')"));
    EXPECT_TRUE(script.endsWith("} catch(e) {}"));
    shell.AllParsers = saved;
    foundation::Options.Font.Name = savedFont;
}

// The service is scripted with three answers: the first asks for read_file, the second for glob,
// the third is plain text and ends the exchange. The user allows the first tool and refuses the
// second, and both outcomes must go back to the service in the next request.
TEST_F(ChatPanel, TwoToolRoundsWithConsentGivenAndRefused)
{
    QDir(folder.path()).mkpath("site");
    QFile f(folder.path() + "/site/a.css");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("body { margin: 0 }\n");
    f.close();
    // Records what the backend was really asked to do, so a tool run without consent shows up
    // here.
    QStringList ran;
    ai::TAIToolBackend &b = ai::AIToolBackend();
    // Reads the real file, so its content can be recognised in the next request. A file that
    // cannot be opened gives an empty text.
    b.ReadFile = [&](const QString &File, int, int) {
        ran << "read " + File;
        QFile in(folder.path() + "/site/" + File);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    };
    // Would report success at once if it were called; the test expects it never to be.
    b.GlobAsync = [&](const QString &Pattern, const QString &, const QStringList &, const QString &,
                      int, ai::TAIToolDone Done, bool, int) {
        ran << "glob " + Pattern;
        Done("a.css", true);
    };
    // With 1 for both permissions the page asks before it runs a tool.
    foundation::Options.Tools.AIToolsReadPermission = 1;
    foundation::Options.Tools.AIToolsBrowsePermission = 1;
    service.Script(
        "ai-prompt",
        {TStep::Answer(200, aitest::ServiceAnswer(
                                "Let me look.", json::array({aitest::ToolCall(
                                                    "t1", "read_file", {{"filename", "a.css"}})}))),
         TStep::Answer(200, aitest::ServiceAnswer("And the others.",
                                                  json::array({aitest::ToolCall(
                                                      "t2", "glob", {{"pattern", "*.js"}})}))),
         TStep::Answer(200, aitest::ServiceAnswer("The sheet sets **no margin**."))});

    // requestSubmit fires the form's submit event as a user's click would, while submit() would go
    // round the page's handler.
    eval("document.getElementById('input').value = 'What does a.css do?';"
         "document.getElementById('composer').requestSubmit();");
    ASSERT_TRUE(pageHas(".round .slot button.allow"));
    EXPECT_TRUE(ran.isEmpty()) << "nothing runs before the user allows it";
    eval("document.querySelector('.round .slot button.allow').click()");
    // The second request is the answer to the first round, so its arrival means that the tool has
    // run and the round is complete.
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 2, 20000));
    EXPECT_EQ(ran, QStringList{"read a.css"});
    // The list counts from 0, so at(1) is the second request. It must hold the call's id and the
    // content of the file.
    const QByteArray second = service.Requests("ai-prompt").at(1).Body;
    EXPECT_TRUE(second.contains("t1")) << second.toStdString();
    EXPECT_TRUE(second.contains("body { margin: 0 }")) << second.toStdString();

    // The first round is still in the page, now with the class closed. Without :not(.closed) the
    // selector could match inside the wrong round.
    ASSERT_TRUE(pageHas(".round:not(.closed) .slot button.deny"));
    eval("document.querySelector('.round:not(.closed) .slot button.deny').click()");
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 3, 20000));
    EXPECT_EQ(ran, QStringList{"read a.css"}) << "the refused glob never ran";
    const QByteArray third = service.Requests("ai-prompt").at(2).Body;
    // A refusal is reported to the service as the tool's result instead of being dropped, which is
    // what lets the conversation go on to the third answer.
    EXPECT_TRUE(third.contains("Request denied by user.")) << third.toStdString();

    // The two stars around the words must arrive as a strong element, so this waits for the
    // rendered answer and not for its raw text.
    ASSERT_TRUE(page_waits::waitUntil([&] {
        return eval("Array.from(document.querySelectorAll('.response strong')).some(function (s) "
                    "{ return s.textContent === 'no margin'; })")
            .toBool();
    }));
    // An allowed round and a refused one both end as closed.
    EXPECT_EQ(eval("document.querySelectorAll('.round.closed').length").toInt(), 2);
    EXPECT_FALSE(panel->HasOpenRound());
    EXPECT_EQ(ai::ChatHistory().GetConversationTitle(), "What does a.css do?")
        << "the history lists the conversation by its first question";
}

TEST_F(ChatPanel, TheChangePreviewTakesAnEditedRightSideAsOneUndoStep)
{
    editor::TEasyEdit e;
    e.SetLines({"a {", "  color: red;", "}"});
    // With everything selected, the replacement covers the whole text and the undo check can
    // compare whole texts.
    e.SelectAll();
    // The document functions work on a bare editor here. They capture it by reference and are good
    // only while e lives.
    ai::TAIDocumentAccess &d = ai::DocumentAccess();
    d.HasDocument = [] { return true; };
    d.SelectedText = [&] { return e.GetSelText(); };
    d.ActiveFileName = [] { return QStringLiteral("/site/a.css"); };
    d.ActiveCodeData = [] { return 3; };
    d.ActiveDocType = [] { return 3; };
    d.ReplaceSelection = [&](const QString &Text) { e.SetSelText(Text); };
    d.FocusEditor = [] {};
    const QString before = e.Lines()->GetTextAsStr(e.LineBreak());

    bool edited = false;
    // The page is driven as the user would: once the diff shows, the right
    // side's second line is changed by hand and OK is pressed.
    QTimer driver;
    // HandlePageCommand does not return until the preview has closed, so a timer has to work the
    // dialog from inside its event loop.
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<ai::TfmAIPreview *>(QApplication::activeModalWidget());
        // Ticks that come before the preview is ready do nothing, and the flag lets the edit
        // happen once.
        if (!preview || !preview->PageReady() || edited)
            return;
        const QVariant rows = page_waits::eval(preview->WebkitBrowser,
                                               "document.querySelectorAll('#rows td.r').length");
        // The right side will have at least three cells once the diff is drawn; fewer means that
        // the page is still empty.
        if (rows.toInt() < 3)
            return;
        // Set before the page is touched, so a tick that arrives during the script call or the
        // click does not repeat the edit.
        edited = true;
        // Index 1 is the second right-hand cell, which held the proposed "  color: blue;".
        page_waits::eval(preview->WebkitBrowser,
                         "document.querySelectorAll('#rows td.r')[1].textContent = "
                         "'  color: green;'");
        preview->btnOK->click();
    });
    driver.start();
    // The \n inside the raw string are JSON escapes, so the panel receives a text of four lines.
    panel->HandlePageCommand(
        R"({"command":"DiffText","text":"a {\n  color: blue;\n  margin: 0;\n}\n"})");
    driver.stop();
    ASSERT_TRUE(edited) << "the diff page never showed both sides";
    const QString after = e.Lines()->GetTextAsStr(e.LineBreak());
    // Three sources meet in the result: green was typed by hand, margin comes from the proposal,
    // and the proposed blue must be gone because the edit replaced it.
    EXPECT_TRUE(after.contains("color: green;")) << after.toStdString();
    EXPECT_TRUE(after.contains("margin: 0;")) << after.toStdString();
    EXPECT_FALSE(after.contains("blue")) << after.toStdString();
    // A single Undo has to bring back the starting text; a replacement made in several steps would
    // leave part of it behind.
    e.Undo();
    EXPECT_EQ(e.Lines()->GetTextAsStr(e.LineBreak()), before) << "one undo step restores it";
}

// The diff's right side is the code as it would be inserted: fitted to the
// indentation of the selected lines, under the selection and replacement titles.
TEST_F(ChatPanel, TheSelectionDiffShowsTheCodeAsItWouldBeInserted)
{
    documents::InstallDocumentServices();
    // Fixes the indentation the fitting works with, so the expected spaces do not depend on the
    // options in force.
    foundation::Options.Settings.TabsToSpaces = true;
    foundation::Options.Settings.BlockIndent = 4;
    const QString file = folder.path() + "/b.css";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("body {\n    .a {\n        color: red;\n    }\n}\n");
    }
    ASSERT_TRUE(documents::OpenFile(file, false));
    documents::TChildForm *form = documents::FindDocumentByFileName(file);
    ASSERT_TRUE(form);
    form->Show();
    editor::TEasyEdit &e = *form->Editor;
    e.SetSelection(editor::TRect{0, 1, 5, 3}, editor::TEasySelType::slStream);
    ASSERT_EQ(e.GetSelText().replace("\r\n", "\n"), "    .a {\n        color: red;\n    }");
    // The expected text is the original with one word changed, so a shifted indent or an extra
    // line break anywhere would show.
    const QString before = e.Lines()->GetTextAsStr().replace("red", "blue");
    ai::TAIDocumentAccess &d = ai::DocumentAccess();
    d.HasDocument = [] { return true; };
    d.SelectedText = [&] { return e.GetSelText(); };
    d.ActiveFileName = [&] { return file; };
    d.ActiveCodeData = [] { return 3; };
    d.ActiveDocType = [] { return 3; };
    d.ReplaceSelection = [&](const QString &Text) { e.SetSelText(Text); };
    d.FocusEditor = [] {};

    QString titles, right;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<ai::TfmAIPreview *>(QApplication::activeModalWidget());
        // right stays empty until the page has been read, so it also serves as the mark that the
        // work is done.
        if (!preview || !preview->PageReady() || !right.isEmpty())
            return;
        const auto js = [&](const char *Script) {
            return page_waits::eval(preview->WebkitBrowser, Script).toString();
        };
        if (js("String(document.querySelectorAll('#rows td.r').length)").toInt() < 3)
            return;
        titles = js("document.getElementById('title1').textContent + '|' + "
                    "document.getElementById('title2').textContent");
        // The cells are joined with '|', which makes both the number of lines and their leading
        // spaces visible in one comparison.
        right = js("Array.from(document.querySelectorAll('#rows td.r')).map(function (c) "
                   "{ return c.textContent; }).join('|')");
        preview->btnOK->click();
    });
    driver.start();
    // The proposal starts at column 0 and ends with a line break. Fitted to the selection, its
    // lines get four more spaces: 0 becomes 4 for ".a {" and "}", and 4 becomes 8 for the colour.
    // The final line break adds no fourth row.
    panel->HandlePageCommand(R"({"command":"DiffText","text":".a {\n    color: blue;\n}\n"})");
    driver.stop();
    EXPECT_EQ(titles, "Current selection|Replace with this");
    EXPECT_EQ(right.toStdString(), "    .a {|        color: blue;|    }");
    EXPECT_EQ(e.Lines()->GetTextAsStr().toStdString(), before.toStdString())
        << "only the colour changed";
    // Clears the modified mark before closing, as the test has changed the text and does not mean
    // to save it.
    form->SetModified(false);
    form->FormClose();
    // Objects given to deleteLater are normally removed by a running event loop; none runs here,
    // so the pending deletions are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(ChatPanel, AFileAcceptedFromTheDiffKeepsItsFinalLineBreak)
{
    // The user edits the proposal's new line on the diff's right side and accepts.
    int rows = -1, changed = -1;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<ai::TfmAIPreview *>(QApplication::activeModalWidget());
        // Once two rows have been seen the work is done, and later ticks leave the dialog alone.
        if (!preview || !preview->PageReady() || rows >= 2)
            return;
        rows =
            page_waits::eval(preview->WebkitBrowser, "document.querySelectorAll('#rows tr').length")
                .toInt();
        if (rows < 2)
            return;
        // Rows without the class same are the differing ones. The first line ends in \r\n on one
        // side and \n on the other and must still count as the same.
        changed = page_waits::eval(preview->WebkitBrowser,
                                   "document.querySelectorAll('#rows tr:not(.same)').length")
                      .toInt();
        // The second right-hand cell is the added line, "b{}" in the proposal.
        page_waits::eval(preview->WebkitBrowser,
                         "document.querySelectorAll('#rows td.r')[1].textContent = 'b { x: 1 }'");
        preview->btnAcceptFile->click();
    });
    driver.start();
    QString text, message;
    // The result is 0 for accepted, 1 for denied and 2 for denied with a message, as this test and
    // the next two show. text receives the accepted content.
    EXPECT_EQ(ai::ShowAIFilePreview("a.css", "a{}\r\n", "a{}\nb{}\n", false, text, message), 0);
    driver.stop();
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(changed, 1) << "only the added line differs";
    // The cells hold no line breaks, yet the text ends with one as the proposal did. The breaks
    // are \n like the proposal's, not the \r\n of the old text.
    EXPECT_EQ(text, "a{}\nb { x: 1 }\n");
}

// The review of a file with a 251-character name deep in its folders: the
// window grew wider than the screen (1,859 px on a 1,400 px screen, 32,767 px
// for a deep path), Accept and Deny out of reach, and that width was
// remembered for every later review. A width remembered too wide fits too.
TEST_F(ChatPanel, TheFileReviewStaysWithinTheScreen)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    // Starts from a remembered width of three screens, so the window has to be narrowed even
    // before the long name plays a part.
    foundation::Options.AIPreview = {free.left(), free.top(), free.width() * 3,
                                     free.height() / 2, false, true};
    // 247 letters and the four characters of ".css" make 251.
    const QString name = QString(247, u'n') + QStringLiteral(".css");
    QString folder;
    // Two hundred folders give a path of 1,890 characters: 200 times the 7 of "/folder", and 490
    // digits for the numbers 0 to 199.
    for (int i = 0; i < 200; ++i)
        folder += QStringLiteral("/folder%1").arg(i);
    QRect shown, accept;
    QString title;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<ai::TfmAIPreview *>(QApplication::activeModalWidget());
        // The geometry is taken once, on the first tick with the window visible. A default QRect
        // is not valid, so it marks that nothing has been measured yet.
        if (!preview || !preview->isVisible() || shown.isValid())
            return;
        // frameGeometry counts the window's borders and title bar, which have to fit the screen as
        // well.
        shown = preview->frameGeometry();
        // The button's position is relative to its parent, so it is mapped to screen coordinates
        // before being compared with the free area.
        accept = QRect(preview->btnAcceptFile->mapToGlobal(QPoint(0, 0)),
                       preview->btnAcceptFile->size());
        title = preview->windowTitle();
        preview->btnDenyFile->click();
    });
    driver.start();
    QString text, message;
    EXPECT_EQ(ai::ShowAIFilePreview(name, "a{}\n", "b{}\n", false, text, message, {}, false,
                                    folder + u'/' + name),
              1);
    driver.stop();
    ASSERT_TRUE(shown.isValid()) << "the review was not shown";
    EXPECT_LE(shown.width(), free.width());
    EXPECT_TRUE(free.contains(accept)) << "Accept lies out of reach";
    // The title names the file alone; the long folder path stays out of it.
    EXPECT_EQ(title, QStringLiteral("Update File: ") + name);
    // The width in the options after closing must have shrunk from the three screens set above, or
    // the next review would start too wide again.
    EXPECT_LE(foundation::Options.AIPreview.Width, free.width()) << "a width wider than the screen "
                                                                   "was remembered";
}

// "Deny with message" asks in the prompt window, which takes input while the
// preview waits; closing it unanswered gives the buttons back. The reason is
// a text alone: no model box, no files, and no account needed (a coding
// agent's review asks for it too).
TEST_F(ChatPanel, AFileDeniedWithAReasonAsksInThePromptWindow)
{
    // With no token and a coding agent as the engine, a window that insisted on an account would
    // put up a message, and asked would record it.
    foundation::Options.Tools.AccountToken.clear();
    foundation::Options.Tools.AIEngine = "OpenAI Codex";
    QStringList asked;
    // Catches message and question boxes for the length of this test. Left alone, a box would wait
    // for a click and hold up the driver.
    foundation::ScopedPromptHandlers answers(
        [&](const QString &Text, foundation::MessageKind, const QString &) { asked << Text; },
        [&](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
            foundation::PromptAnswer, const QString &) {
            asked << Text;
            return foundation::PromptAnswer::Cancel;
        });
    // step is the place in the script: 0 opens the reason window, 1 closes it unanswered, 2 waits
    // for the button to come back and opens it again, 3 types the reason, and 4 is the end.
    int step = 0, ticks = 0;
    bool reenabled = false, textOnly = false;
    QTimer driver;
    driver.setInterval(50);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<ai::TfmAIPreview *>(QApplication::activeModalWidget());
        if (!preview)
            return;
        // 400 ticks of 50 ms are about 20 seconds. After that the preview is rejected, so a run
        // that got stuck ends with a failed step check instead of hanging.
        if (++ticks > 400) {
            preview->reject();
            return;
        }
        // The reason window is a child of the preview. Before the first click there is none, and a
        // closed one may still be found, hence the checks for null and visibility below.
        auto *prompt = preview->findChild<ai::TfmAIPrompt *>();
        if (step == 0 || (step == 2 && preview->btnDenyWithMessage->isEnabled())) {
            // True only when the second click was reached, that is after the button was enabled
            // again by closing the window.
            reenabled = step == 2;
            preview->btnDenyWithMessage->click();
            ++step;
        } else if (step == 1 && prompt && prompt->isVisible()) {
            EXPECT_EQ(prompt->windowTitle(), "Deny Request");
            // While the reason is being asked for, Accept must be off, or the file could be
            // accepted and denied at once.
            EXPECT_FALSE(preview->btnAcceptFile->isEnabled());
            textOnly = !prompt->cbxAIEngine->isVisible() && !prompt->btnAddFiles->isVisible() &&
                       prompt->edQuery->isVisible() && prompt->btnSubmit->isVisible();
            prompt->close();
            ++step;
        } else if (step == 3 && prompt && prompt->isVisible()) {
            QTest::keyClicks(prompt->edQuery, "Keep the old colour");
            // Return in the query box sends the reason; no button is pressed for it.
            QTest::keyClick(prompt->edQuery, Qt::Key_Return);
            ++step;
        }
    });
    driver.start();
    QString text, message;
    // Blocks until the preview closes. The value 2 tells a denial with a reason from a plain one,
    // and message carries the reason.
    const int result =
        ai::ShowAIFilePreview("a.css", "a{}\n", "a{color:red}\n", false, text, message);
    driver.stop();
    EXPECT_EQ(step, 4);
    EXPECT_TRUE(textOnly) << "the reason window offers a model choice or files";
    EXPECT_TRUE(reenabled);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(message, "Keep the old colour");
    // The reason window shares its form with the ordinary prompt but must not change the chosen
    // engine.
    EXPECT_EQ(foundation::Options.Tools.AIEngine, "OpenAI Codex");
    EXPECT_TRUE(asked.isEmpty()) << asked.value(0).toStdString();
    // Carries out pending deletions now, while the objects this test set up still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The example's Copy takes the whole code when nothing is selected, else the selection.
TEST(ChangePreview, CopyTakesTheWholeExampleWithoutASelection)
{
    ai::TfmAIPreview preview;
    preview.SetPreview("a {\n  color: red;\n}", "css", false);
    // value(0) gives null for an empty list where at(0) would not be allowed, so the assertion
    // below can report a missing action.
    QAction *copy = preview.EditorExample->actions().value(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->text(), "Copy");
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "a {\n  color: red;\n}");
    preview.EditorExample->SetSelStart(0);
    // Three characters from position 0 are "a {", without the line break that follows.
    preview.EditorExample->SetSelLength(3);
    copy->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "a {");
}

namespace {

// The runs' style names of a text's first line as the diff page gets them.
QStringList firstLineStyles(const QString &Text, editor::TEasyEditorParser *Parser)
{
    QStringList styles;
    // The outer array has one entry per line, and a run is itself an array with the style's name
    // in second place. Entry 0 holds the runs of the first line.
    for (const QJsonValue &run : ai::DiffHighlightRuns(Text, Parser).at(0).toArray())
        styles << run.toArray().at(1).toString();
    return styles;
}

// The styles the options see for the CSS highlighter: a known property in
// red, a selector with no background, the default style on white (the
// editor's own) and a comment on grey.
class TCssColoursStub : public foundation::TParserStylesAccess {
public:
    QString ComponentName() const override { return QStringLiteral("CSSParser"); }
    int RuleCount() const override { return 2; }
    QStringList TokenNames() const override
    {
        return {"tcssresword", "tcssselector", "tnone", "tcsscomment"};
    }
    // Colours have red in the lowest byte, so 0x0000FF is red. Names not listed, tnone among them,
    // get black on white.
    bool GetStyle(const QString &Name, foundation::TParserStyleColors &Out) const override
    {
        if (Name == "tcssresword")
            Out = {0xFFFFFF, 0x0000FF, foundation::kFontBold};
        else if (Name == "tcssselector")
            Out = {foundation::kNoColor, 0x800000, 0};
        else if (Name == "tcsscomment")
            Out = {0xF0F0F0, 0x808080, foundation::kFontItalic};
        else
            Out = {0xFFFFFF, 0, 0};
        return true;
    }
    void SetStyle(const QString &, const foundation::TParserStyleColors &) override {}
};

} // namespace

// The example is shown by a read-only editor with a copy of the language's
// highlighter (PHP code starting in PHP, a PHP page in markup), and the diff
// page colours both sides in the highlighter's styles, the colours sent as
// the editor has them and backgrounds left out where they are the editor's.
TEST_F(ChatPanel, TheChangePreviewShowsTheCodeInTheHighlightersColours)
{
    // The first half looks at the example editor and the highlighter it uses, the second at the
    // computed styles in the diff page, with stub colours in place of the shell's.
    ai::TfmAIPreview preview;
    preview.SetPreview("a { color: red }\n", "css", false);
    ASSERT_TRUE(preview.Parser);
    // Editor and preview must share one highlighter object, since the styles below are taken from
    // preview.Parser and should be those the editor shows.
    EXPECT_EQ(preview.EditorExample->Parser(), preview.Parser);
    EXPECT_EQ(preview.Parser->objectName(), "CSSParser");
    EXPECT_TRUE(preview.EditorExample->ReadOnly());
    const QStringList css = firstLineStyles("a { color: red }", preview.Parser);
    EXPECT_TRUE(css.contains("tcssselector")) << css.join(' ').toStdString();
    EXPECT_TRUE(css.contains("tcssresword")) << css.join(' ').toStdString();

    preview.SetPreview("echo $name;", "php", false);
    // The same text is a PHP variable for "php" and plain markup for "php-template", as it has no
    // opening tag. Parser is read again after each SetPreview and not kept from before.
    EXPECT_TRUE(firstLineStyles("echo $name;", preview.Parser).contains("tphpvar"));
    preview.SetPreview("echo $name;", "php-template", false);
    EXPECT_FALSE(firstLineStyles("echo $name;", preview.Parser).contains("tphpvar"));

    TCssColoursStub colours;
    foundation::TShellServices &shell = foundation::ShellServices();
    const auto saved = shell.AllParsers;
    // Captures a local by reference, so the saved function goes back at the end of the test.
    shell.AllParsers = [&] { return QList<foundation::TParserStylesAccess *>{&colours}; };
    ai::TfmAIPreview diff;
    // The first line differs in its colour, and the comment exists on the right side alone; that
    // is why the comment's style is looked up there.
    diff.SetPreviewForFile("a { color: blue }\n", "a { color: red }\n/* note */\n", "css", false);
    diff.resize(900, 500);
    diff.show();
    const auto eval = [&](const QString &Script) {
        return page_waits::eval(diff.WebkitBrowser, Script).toString();
    };
    // The page loads and colours in its own time. Waiting for a span, not just for a cell, makes
    // sure that the highlighting has arrived.
    ASSERT_TRUE(page_waits::waitUntil([&] {
        return diff.PageReady() &&
               eval("String(document.querySelectorAll('#rows td.r span').length)").toInt() > 0;
    })) << "the diff page showed no highlighted code";
    // Gives one computed property of the first span with that style on the side l or r. A missing
    // span gives "none", which equals none of the values expected below.
    const auto styleOf = [&](const QString &Side, const QString &Style, const QString &What) {
        return eval(
            QStringLiteral("(function(){var s=document.querySelector('#rows td.%1 "
                           "span[data-style=%2]');return s?getComputedStyle(s).%3:'none';})()")
                .arg(Side, Style, What));
    };
    // Settles the byte order: the stub's 0x0000FF must come out as red, not blue.
    EXPECT_EQ(styleOf("r", "tcssresword", "color").toStdString(), "rgb(255, 0, 0)");
    EXPECT_EQ(styleOf("l", "tcssresword", "fontWeight").toStdString(), "700");
    EXPECT_EQ(styleOf("r", "tcsscomment", "backgroundColor").toStdString(), "rgb(240, 240, 240)");
    // No background, or the editor's own: the diff's marks of changed lines show.
    EXPECT_EQ(styleOf("r", "tcssselector", "backgroundColor").toStdString(), "rgba(0, 0, 0, 0)");
    // The stub gives this style a white background, which is the editor's own, so it has to arrive
    // as fully transparent instead of white.
    EXPECT_EQ(styleOf("r", "tcssresword", "backgroundColor").toStdString(), "rgba(0, 0, 0, 0)");
    const QString script = ai::DiffEditorColorsScript(0xFFFFFF);
    EXPECT_TRUE(script.startsWith("try { document.documentElement")) << "no reload guard";
    shell.AllParsers = saved;
}

// The page asks which of the paths it shows still name files of the project:
// the pieces come back exactly as sent, and none outside the project root.
TEST(ChatPageCommands, ValidatedPathsAreExistingFilesInsideTheProject)
{
    // The project root is the site folder one level down, which leaves room for a file that exists
    // but lies outside the project.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath("site/css"));
    const QString root = dir.path() + "/site";
    // The files stay empty, as only their existence matters.
    for (const QString &name :
         {root + "/css/main.css", root + "/index.html", dir.path() + "/secret.txt"}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The rows cover, in order: a leading slash read as relative to the root, and a missing file;
    // a backslash path and an empty piece; two ways out of the root; a folder, which is not a
    // file; and empty input. In the third, "css/../.." goes up from css to the root and then above
    // it, where secret.txt does exist.
    const struct {
        const char *Text, *Kept;
    } cases[] = {
        {"css/main.css|/index.html|missing.js", "css/main.css|/index.html"},
        {"css\\main.css||index.html", "css\\main.css|index.html"},
        {"../secret.txt|css/../../secret.txt", ""},
        {"css", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ai::ExistingProjectPaths(c.Text, root).toStdString(), c.Kept) << c.Text;
    // Without a root nothing can be inside the project, so even a plain name is dropped.
    EXPECT_EQ(ai::ExistingProjectPaths("index.html", QString()), QString()) << "no project root";
}

// The file tags of a reply are shown with their heading in the interface language.
TEST(ChatPageCommands, FileTagHeadingsFollowTheInterfaceLanguage)
{
    // The headings are global texts and are swapped here as a change of language would do it.
    foundation::strWritingFile = "Datei wird geschrieben:";
    foundation::strApplyingChangesTo = "Aenderungen an:";
    const QString shown = ai::ShowFileTags(
        "<write_to_ide_file_content name=\"a.css\">a{}</write_to_ide_file_content>"
        "<apply_diff_content name=\"b.css\"><diff>-b\n+c</diff></apply_diff_content>");
    // The texts are put back as soon as the result is in hand, before the checks, so no other test
    // sees the German words.
    foundation::ResetTexts();
    // The tag's name attribute becomes inline code after a bold heading, and the two kinds of tag
    // use different headings.
    EXPECT_TRUE(shown.contains("**Datei wird geschrieben:** `a.css`")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("**Aenderungen an:** `b.css`")) << shown.toStdString();
}
