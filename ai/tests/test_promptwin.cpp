// The AI prompt window: its keys, its modes and model box, the windows the
// chat page opens for a reply or an edited message, and a prompt with two
// attached files going to the service fixture.

#include "AIFakes.h"
#include "AIFixture.h"

#include "ai/filepicker/frmAIAddFile.h"
#include "ai/promptwin/frmAIPrompt.h"
#include "ai/savedprompts/savedprompts.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using ai::json;

namespace {

// A test starts signed in, with a fixed model, no current conversation and the recently sent files
// cleared. SetUp and TearDown both reset the AI state, because the shared prompt window, the
// history and the file list live outside the fixture object and would carry over into the next
// test.
class PromptWindowTest : public aitest::AIServiceTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the account and the token below are made by the service it
        // provides.
        aitest::AIServiceTest::SetUp();
        foundation::AppFolders.Base = folder.path() + "/data/";
        foundation::Options.Tools.AIEngine = "ChatGPT 3.5";
        foundation::Options.Tools.AIShowPreview = false;
        foundation::Options.Tools.AICurrentConversationFile.clear();
        service.AddAccount({"ann@example.com", "pw", true, 50});
        // The windows open only for a signed-in user: with the token cleared,
        // WithoutAnAccountNoWindowOpens gets a question instead of a window.
        foundation::Options.Tools.AccountToken = service.IssueToken("ann@example.com");
        aitest::resetAIState();
        aitest::usePanel(panel);
        ai::ClearRecentlySentFiles();
    }
    void TearDown() override
    {
        // A test that stops at a failed ASSERT can leave its window open. Such windows are hidden
        // here, and the shared one is then deleted, so that the next test gets a new window and
        // not one with old text, mode and files.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<ai::TfmAIPrompt *>(w))
                w->hide();
        if (ai::TfmAIPrompt *w = ai::SharedPromptWindow())
            delete w;
        aitest::resetAIState();
        ai::ClearRecentlySentFiles();
        aitest::AIServiceTest::TearDown();
    }
    // Writes a file below the site folder, which the two-file test also uses as its project root,
    // and returns the full path. Name may hold subfolders, as in "css/site.css"; they are made
    // first, because QFile does not create missing folders. The text is flushed when f closes at
    // the end of the method, so the caller finds it on disk.
    QString writeFile(const QString &Name, const QByteArray &Text)
    {
        const QString path = folder.path() + "/site/" + Name;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Text);
        return path;
    }
    aitest::TFakePanel panel;
    aitest::TFakeDocument doc;
};

// Follows two callback windows through their whole life, one ended by Enter and one by Escape. The
// callback runs inside the key press, so the results can be checked right after it without
// waiting.
TEST_F(PromptWindowTest, EnterSubmitsShiftEnterBreaksTheLineEscapeCloses)
{
    QStringList sent;
    ai::TfmAIPrompt *w = ai::ShowAIPromptWithCallback(
        [&](const QString &Text, const QStringList &) { sent << Text; }, "Reply", "Your reply");
    ASSERT_TRUE(w);
    // A QPointer turns null when its object is destroyed, so the end of the window can be checked
    // without touching a dangling pointer.
    QPointer<ai::TfmAIPrompt> guard(w);
    EXPECT_EQ(w->windowTitle(), "Reply");
    EXPECT_EQ(w->edQuery->placeholderText(), "Your reply");
    EXPECT_TRUE(w->tbFollowup->isChecked());
    // Submit stays disabled while the memo is empty, and Enter has to obey the same rule.
    EXPECT_FALSE(w->btnSubmit->isEnabled());

    QTest::keyClick(w->edQuery, Qt::Key_Return);
    EXPECT_TRUE(sent.isEmpty()) << "Enter in an empty memo does nothing";
    EXPECT_TRUE(w->isVisible());

    QTest::keyClicks(w->edQuery, "first");
    QTest::keyClick(w->edQuery, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(w->edQuery, "second");
    EXPECT_EQ(w->edQuery->toPlainText(), "first\nsecond");
    QTest::keyClick(w->edQuery, Qt::Key_Return);
    EXPECT_EQ(sent, QStringList{"first\nsecond"});
    EXPECT_FALSE(w->isVisible());
    // The window is hidden but not yet destroyed, as its deletion waits for the event loop, so w
    // can still take a key. This second Enter must not call the callback again.
    QTest::keyClick(w->edQuery, Qt::Key_Return);
    EXPECT_EQ(sent.size(), 1) << "a window submits at most once";
    // Loading the prompts again reads what the submission stored. value(0) gives an empty entry if
    // the list is empty, so a missing prompt fails the comparison instead of crashing the test.
    ai::PromptStore().LoadPrompts();
    EXPECT_EQ(ai::PromptStore().RecentPrompts.value(0).Prompt, "first\nsecond");
    // No event loop is running in the test, so the posted deletion has to be delivered by hand
    // before the pointer can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull()) << "a callback window frees itself";

    ai::TfmAIPrompt *second = ai::ShowAIPromptWithCallback([&](auto &, auto &) { sent << "x"; });
    QPointer<ai::TfmAIPrompt> g2(second);
    QTest::keyClicks(second->edQuery, "never sent");
    QTest::keyClick(second->edQuery, Qt::Key_Escape);
    EXPECT_FALSE(second->isVisible());
    // The count is still 1 from the first window: Escape threw the typed text away without calling
    // the callback.
    EXPECT_EQ(sent.size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(g2.isNull());
}

// Opens the shared window twice. The first time there is neither history nor selection, the second
// time there are both, so the buttons must be worked out anew at each opening and not just when
// the window is created.
TEST_F(PromptWindowTest, ModesFollowTheTypeTheHistoryAndTheSelection)
{
    ai::ShowAIPrompt(ai::aiCustom);
    ai::TfmAIPrompt *w = ai::SharedPromptWindow();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->tbFollowup->isVisible()) << "no conversation to follow up";
    // The follow-up mode is checked although its button is hidden, so the checked state alone does
    // not tell what the user can see.
    EXPECT_TRUE(w->tbFollowup->isChecked());
    EXPECT_FALSE(w->tbModify->isEnabled()) << "nothing selected";

    doc.Selection = "a { color: red }";
    doc.install();
    ai::TAIMessage m;
    m.role = "user";
    m.content = "earlier";
    // One earlier message is enough to count as a conversation and bring the follow-up button
    // back.
    ai::SetAIHistory({m});
    ai::ShowAIPrompt(ai::aiModify);
    EXPECT_EQ(ai::SharedPromptWindow(), w) << "one shared window";
    EXPECT_TRUE(w->tbFollowup->isVisible());
    EXPECT_TRUE(w->tbModify->isEnabled());
    EXPECT_TRUE(w->tbModify->isChecked());
    EXPECT_FALSE(w->tbFollowup->isChecked());
}

TEST_F(PromptWindowTest, TheWindowOpensAtTheTopOfTheEditorCentredAcrossIt)
{
    QWidget editor;
    editor.setGeometry(200, 150, 900, 500);
    editor.show();
    doc.Editor = &editor;
    doc.install();
    ai::ShowAIPrompt(ai::aiAsk);
    ai::TfmAIPrompt *w = ai::SharedPromptWindow();
    ASSERT_TRUE(w);
    // The prompt is a top-level window and its position is in screen coordinates, so the editor's
    // corner has to be mapped before the two are compared.
    const QPoint origin = editor.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(w->pos(), QPoint(origin.x() + (900 - w->width()) / 2, origin.y()));

    // A narrower editor than the window: the left edge goes past the
    // editor's, truncating toward zero.
    delete w;
    // The old window was deleted so that the next call creates and places a new one. The odd width
    // shows the rounding: for a window 600 wide, (431 - 600) / 2 is -169 / 2, which gives -84 and
    // not -85.
    editor.setGeometry(200, 150, 431, 300);
    ai::ShowAIPrompt(ai::aiAsk);
    w = ai::SharedPromptWindow();
    ASSERT_TRUE(w);
    const QPoint narrow = editor.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(w->pos().x(), narrow.x() + (431 - w->width()) / 2);
    EXPECT_LT(w->pos().x(), narrow.x());
    // The editor is a local widget and is destroyed before doc is, so the document has to let go
    // of the pointer before the test ends.
    doc.Editor = nullptr;
    doc.install();
}

// The box shows "Claude Sonnet" for the stored "Claude Sonnet thinking". Choosing "Claude Opus"
// there stores "Claude Opus thinking", so the thinking variant survives a change of model that
// never mentions it.
TEST_F(PromptWindowTest, TheModelBoxShowsPlainNamesAndStoresTheThinkingOne)
{
    foundation::Options.Tools.AIEngine = "Claude Sonnet thinking";
    QString got;
    ai::TfmAIPrompt *w =
        ai::ShowAIPromptWithCallback([&](const QString &T, const QStringList &) { got = T; });
    ASSERT_TRUE(w);
    EXPECT_EQ(w->cbxAIEngine->currentText(), "Claude Sonnet");
    w->cbxAIEngine->setCurrentText("Claude Opus");
    // The text goes in before the click: the button is disabled while the memo is empty, and
    // click() does nothing on a disabled button.
    w->edQuery->setPlainText("hi");
    w->btnSubmit->click();
    EXPECT_EQ(got, "hi");
    EXPECT_EQ(foundation::Options.Tools.AIEngine, "Claude Opus thinking");
}

TEST_F(PromptWindowTest, WithoutAnAccountNoWindowOpens)
{
    foundation::Options.Tools.AccountToken.clear();
    QStringList asked;
    // The second handler answers the question in place of a dialog, which would otherwise wait for
    // a user. Cancel declines whatever is offered, so neither call may go on to open a window.
    foundation::ScopedPromptHandlers answers({}, [&](const QString &Text, foundation::MessageKind,
                                                     foundation::PromptButtons,
                                                     foundation::PromptAnswer, const QString &) {
        asked << Text;
        return foundation::PromptAnswer::Cancel;
    });
    ai::ShowAIPrompt(ai::aiAsk);
    EXPECT_EQ(asked.size(), 1);
    // Both outcomes are accepted: the shared window was not created at all, or it exists but stays
    // hidden.
    EXPECT_TRUE(!ai::SharedPromptWindow() || !ai::SharedPromptWindow()->isVisible());
    EXPECT_FALSE(ai::ShowAIPromptWithCallback([](auto &, auto &) {}));
}

TEST_F(PromptWindowTest, QuickActionsNeedASelection)
{
    ai::ShowAIPrompt(ai::aiExplain);
    // An ASSERT, because at(0) below needs the message to be there. No document was installed, so
    // there is no selection to explain, and the action must stop before a request is sent.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).Text, "Please select some text first.");
    EXPECT_EQ(service.Count(), 0);
}

// The number passed after the text decides the mode: 0 opens the window in Ask with the follow-up
// button hidden, 3 opens it as a follow-up.
TEST_F(PromptWindowTest, AnEditedMessageReopensWithItsFilesAndMode)
{
    const QString a = writeFile("a.css", "a{}");
    ai::TfmAIPrompt *first = ai::OpenEditMessageWindow("original", 0, {a}, [](auto &, auto &) {});
    EXPECT_TRUE(first->tbAsk->isChecked());
    EXPECT_FALSE(first->tbFollowup->isVisible());
    EXPECT_EQ(first->lbFilesAdded->text(), "1 file");
    EXPECT_EQ(first->edQuery->toPlainText(), "original");
    EXPECT_TRUE(first->btnSubmit->isEnabled());
    first->close();
    // The same path is passed twice on purpose: the label counts 2 files, so duplicates in a
    // restored list are not merged.
    ai::TfmAIPrompt *later = ai::OpenEditMessageWindow("later", 3, {a, a}, [](auto &, auto &) {});
    EXPECT_TRUE(later->tbFollowup->isChecked());
    EXPECT_TRUE(later->tbFollowup->isVisible());
    EXPECT_EQ(later->lbFilesAdded->text(), "2 files");
    later->close();
}

TEST_F(PromptWindowTest, ChangingTheProjectRebuildsTheWindowsPicker)
{
    const QString one = folder.path() + "/one";
    const QString two = folder.path() + "/two";
    QDir().mkpath(one);
    QDir().mkpath(two);
    QString current = "One";
    // The reader captures current by reference, so assigning "Two" further down changes the
    // project that the window sees the next time it asks.
    ai::SetAIProjectReader([&] {
        ai::TAIProject p;
        p.Name = current;
        p.RootFolder = current == "One" ? one : two;
        return std::optional<ai::TAIProject>(p);
    });
    ai::ShowAIPrompt(ai::aiAsk);
    ai::TfmAIPrompt *w = ai::SharedPromptWindow();
    w->EnsurePicker();
    ai::TfmAIAddFile *picker = w->Picker();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->ProjectName(), "One");
    w->EnsurePicker();
    EXPECT_EQ(w->Picker(), picker) << "kept for the same project";
    current = "Two";
    w->EnsurePicker();
    // The name is compared and not the pointer, since the first picker may be gone by now and a
    // new one could be given the same address.
    EXPECT_EQ(w->Picker()->ProjectName(), "Two");
}

TEST_F(PromptWindowTest, APromptWithTwoAttachedFilesReachesTheService)
{
    // The markers stand inside the files, so finding them in the request body proves that the
    // contents were sent and not just the names. They need no JSON escaping, which lets the body
    // be searched as plain bytes.
    const QString css = writeFile("css/site.css", "/* marker-site-css */ body { margin: 0 }");
    const QString js = writeFile("js/app.js", "// marker-app-js\nconsole.log(1);");
    ai::SetAIProjectReader([this] {
        ai::TAIProject p;
        p.Name = "Site";
        p.RootFolder = folder.path() + "/site";
        return std::optional<ai::TAIProject>(p);
    });
    json history = json::array({{{"role", "user"}, {"content", "q"}},
                                {{"role", "assistant"}, {"content", "Looks fine."}}});
    // A final answer needs these three members; without the history it would be read as a bad
    // answer.
    const json answer = {
        {"response", "Looks fine."}, {"history", history}, {"remaining_credits", 41}};
    service.Script("ai-prompt",
                   {aifixture::TStep::Answer(200, QByteArray::fromStdString(answer.dump()))});

    ai::ShowAIPrompt(ai::aiAsk);
    ai::TfmAIPrompt *w = ai::SharedPromptWindow();
    ASSERT_TRUE(w && w->isVisible());
    // The picker as the user meets it: the project's files arrive, two are
    // checked, OK.
    QTimer::singleShot(0, [&] {
        // This runs from a timer because btnAddFilesClick does not return until the picker is
        // closed. The timer is set before the click and fires in the picker's own event loop,
        // where it can check the files and accept.
        ai::TfmAIAddFile *picker = w->Picker();
        ASSERT_TRUE(aitest::waitFor([&] { return !picker->IsLoadingProject(); }));
        for (QTreeWidgetItem *n : picker->FileNodes(ai::TFileCategory::fcProject))
            n->setCheckState(0, Qt::Checked);
        picker->accept();
    });
    w->btnAddFilesClick();
    ASSERT_EQ(w->FilesToSend.size(), 2);
    EXPECT_EQ(w->lbFilesAdded->text(), "2 files");
    EXPECT_TRUE(w->lbFilesAdded->isVisible());

    QTest::keyClicks(w->edQuery, "Check these two files");
    QTest::keyClick(w->edQuery, Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
    ASSERT_TRUE(service.WaitForCount("ai-prompt", 1));
    // The request is known to have arrived by now, so first() has an element to return.
    const QByteArray body = service.Requests("ai-prompt").first().Body;
    EXPECT_TRUE(body.contains("marker-site-css")) << body.left(2000).toStdString();
    EXPECT_TRUE(body.contains("marker-app-js"));
    EXPECT_TRUE(body.contains("Check these two files"));
    ASSERT_TRUE(aitest::waitFor([&] { return panel.Log.contains("response: Looks fine."); }));
    const QStringList recent = ai::RecentlySentFiles();
    EXPECT_TRUE(recent.contains(css) && recent.contains(js));
}

// A request without tools (Write Code) is analysed first. An analysis that
// arrives unreadable is reported, and the request still goes out, as after
// any failed analysis.
TEST_F(PromptWindowTest, AnUnreadableAnalysisStillSendsTheRequest)
{
    // The status is 200, so the failure shows up only when the body is parsed and not as an HTTP
    // error.
    service.Script("ai-meta-analysis",
                   {aifixture::TStep::Answer(200, "<html>Service busy</html>")});
    service.Script("ai-prompt",
                   {aifixture::TStep::Answer(200, aitest::ServiceAnswer("Use flex."))});

    ai::ShowAIPrompt(ai::aiWrite);
    ai::TfmAIPrompt *w = ai::SharedPromptWindow();
    ASSERT_TRUE(w && w->isVisible());
    ASSERT_TRUE(w->tbWrite->isChecked());
    QTest::keyClicks(w->edQuery, "A centred flex box");
    // Write Code waits for its answer: Enter returns once both requests ended.
    QTest::keyClick(w->edQuery, Qt::Key_Return);
    EXPECT_EQ(service.Count("ai-meta-analysis"), 1);
    ASSERT_EQ(service.Count("ai-prompt"), 1) << panel.Log.join(u'\n').toStdString();
    const json body = json::parse(service.Requests("ai-prompt").first().Body.constData());
    // The prompt and the action go out as the user gave them, although the analysis added nothing
    // usable.
    EXPECT_EQ(body["batch_items"][0]["prompt"], "A centred flex box");
    EXPECT_EQ(body["batch_items"][0]["action"], "write");
    // The log holds both lines: the failed analysis is reported, and the answer to the request
    // itself still arrives.
    EXPECT_TRUE(panel.Log.contains("error: Server response error."));
    EXPECT_TRUE(panel.Log.contains("response: Use flex.")) << panel.Log.join(u'\n').toStdString();
}

} // namespace
